// Registration of the point family with the dictionary and the object factory.
#include "geometry/construction/PointFamily.h"

void RegisterPointFamily() { RegisterClassFamily(dmsClassFamily::Point, &RegisterPointClasses); }
