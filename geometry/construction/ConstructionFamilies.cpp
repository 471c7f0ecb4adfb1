#include "geometry/construction/ConstructionFamilies.h"

// One line per family: its Register<Family>Family() from geometry/construction/<Family>Family.h.
// Every registration ignores a repeat, so calling this more than once is harmless.
void InstallConstructionFamilies() {}
