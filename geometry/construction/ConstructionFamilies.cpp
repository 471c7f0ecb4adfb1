#include "geometry/construction/ConstructionFamilies.h"

#include "geometry/cad/RGKXMLFile.h"
#include "geometry/construction/DefaultParameterObject.h"
#include "geometry/construction/NodeFamily.h"
#include "geometry/construction/PlaneFamily.h"
#include "geometry/construction/PointFamily.h"
#include "geometry/construction/VectorFamily.h"
#include "geometry/lines/LineFamily.h"
#include "geometry/mass/InertiaTensor.h"
#include "geometry/mass/dmsMIP.h"
#include "geometry/solids/SolidFamily.h"
#include "geometry/surfaces/SurfaceFamily.h"

// One line per family: its Register<Family>Family() from geometry/construction/<Family>Family.h.
// Every registration ignores a repeat, so calling this more than once is harmless.
void InstallConstructionFamilies()
{
    RegisterPointFamily();
    RegisterVectorFamily();
    RegisterNodeFamily();
    RegisterPlaneFamily();
    RegisterTensorFamily();
    RegisterMipFamily();
    RegisterLineFamily();
    RegisterSolidFamily();
    RegisterSurfaceFamily();
    InstallDefaultParameterMaker();
    RegisterRGKXMLFileClass();
    InstallExpressionGeometry();
}
