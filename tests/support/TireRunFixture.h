// Dynamic runs of models with roads and tires: the run fixture with the kernel session, the road classes,
// the tire templates and the tire elements registered before the vocabulary is built.
#pragma once

#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

class TireRunFixture : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        RegisterRoadClassConstructors();
        RegisterTireTemplates();
        RegisterTireRoadElements();
        RunFixture::SetUpTestSuite();
    }
};
