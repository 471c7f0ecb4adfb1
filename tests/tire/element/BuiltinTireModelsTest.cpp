// The built-in standard models of the tire family read from their embedded texts: the tire geometry with its
// parameter block, the tire on a rim and the loaded wheel, which runs its own command and settles where its
// tire carries its weight. Expected values: the block's millimetres in metres, the profile radius
// width / 2 + side wall = 0.17 m, and the wheel's weight 25 kg * g.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "project/library/ModelLibrary.h"
#include "tests/support/TireRunFixture.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

using Out = Mekvora::Tire::SensorValues;

class BuiltinTireModelsTest : public TireRunFixture {
protected:
    static void SetUpTestSuite()
    {
        TireRunFixture::SetUpTestSuite();
        InstallModelLibraryLookups();  // the class strings name built-in models
    }

    // Reads the embedded text of a built-in model as the whole model; the reader's code.
    int ReadBuiltin(const char* name)
    {
        const auto entry = ModelLibrary::FindBuiltinEntry(name);
        EXPECT_TRUE(entry && entry->hasText) << name;
        if (!entry)
            return -1;
        return Read(std::string(entry->text));
    }
};

TEST_F(BuiltinTireModelsTest, TheGeometryTakesItsParameterBlock)
{
    ASSERT_EQ(ReadBuiltin(":moduleW/parts/geomTire"), 0) << Last();
    auto* g = dynamic_cast<dmsTireGeom*>(store->FindByName("geometry"));
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->width, 0.3, 1e-12);
    EXPECT_NEAR(g->freeRadius, 0.45, 1e-12);
    EXPECT_NEAR(g->seatRadius, 0.254, 1e-12);
    EXPECT_NEAR(g->profileRadius, 0.17, 1e-12);
    EXPECT_TRUE(g->Fixation()) << Last();
}

TEST_F(BuiltinTireModelsTest, TheTireOnItsRimTouchesTheRoadUnloaded)
{
    ASSERT_EQ(ReadBuiltin(":moduleW/tire"), 0) << Last();
    auto* tire = dynamic_cast<dmsTireRoadCommon*>(store->FindByName("contact"));
    ASSERT_NE(tire, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(tire->ComputeForces());
    // The rim's centre stands at the free radius: no deflection, no load.
    EXPECT_NEAR(tire->outputs[Out::ForceZ], 0.0, 1e-6);
    EXPECT_NEAR(tire->outputs[Out::Deflection], 0.0, 1e-9);
    ASSERT_TRUE(store->ReleaseModel());
}

TEST_F(BuiltinTireModelsTest, TheWheelRunsAndItsTireCarriesItsWeight)
{
    ASSERT_EQ(ReadBuiltin(":moduleW/wheel"), 0) << Last();
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("contact.Rz"));
    ASSERT_NE(rz, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("hub"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GE(frames.probes.size(), 10u);
    const double weight = 25 * 9.80665;
    EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
    EXPECT_NEAR(frames.probes.back(), weight, 0.01 * weight);
}

// The program's root loader opens the wheel by its library name, as it opens a project file, and the wheel runs.
TEST_F(BuiltinTireModelsTest, TheWheelOpensByItsLibraryNameAndRuns)
{
    store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    ASSERT_TRUE(LoadRootModel(*store, ":moduleW/wheel", 0, nullptr)) << Last();
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("contact.Rz"));
    ASSERT_NE(rz, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("hub"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    const double weight = 25 * 9.80665;
    EXPECT_NEAR(frames.probes.back(), weight, 0.01 * weight);
}

}  // namespace
