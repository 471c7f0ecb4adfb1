// The fixture of the runs of wheels on soils read from model text: the kernel, the soils' and tires' templates and
// classes, the tire-soil element and the soils' contact pairs registered once for the suite.
#pragma once

#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

class SoilRunFixture : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        RegisterTireTemplates();
        RegisterTireSoilElement();
        Mekvora::Soil::RegisterSoilContactPairs();
        RunFixture::SetUpTestSuite();
    }
};
