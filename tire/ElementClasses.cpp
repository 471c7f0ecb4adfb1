#include "tire/ElementClasses.h"

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/FlexibleSoilElement.h"
#include "contact/elements/GroovePipeElements.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SoilElements.h"
#include "contact/elements/SurfaceElements.h"
#include "contact/elements/SweptPlaneElements.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/dmsFEMModel.h"
#include "tire/road/dmsRoad.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

void InstallContactTireAndSoilClasses()
{
    RegisterContactTemplates();
    InstallSoilContactElements();
    InstallFlexibleSoilElement();
    InstallFlexMeshSensors();
    InstallFlexibleBodyTemplates();
    Mekvora::Contact::Model::InstallContactDistanceServices();
    RegisterContactElements();
    RegisterSweptPlaneElements();
    RegisterGroovePipeElements();
    RegisterMultibodyElement();
    RegisterRoadClassConstructors();
    RegisterOpenCrgRoad();
    RegisterTireTemplates();
    RegisterSoilTemplates();
    RegisterSoilClassConstructors();
    RegisterTireRoadElements();
    RegisterTireSoilElement();
    Mekvora::Soil::RegisterSoilContactPairs();
}
