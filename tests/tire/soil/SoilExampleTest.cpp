// The soil example end to end: the loaded wheel let down onto the plane soil sinks in and comes to rest where the
// soil carries its weight (100 kg, 980.665 N), and leaves a lasting sinkage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tests/tire/soil/SoilRunFixture.h"
#include "tests/support/TempDir.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

class SoilExampleTest : public SoilRunFixture {};

}  // namespace

TEST_F(SoilExampleTest, TheWheelComesToRestOnTheSoil)
{
    const auto examples = mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    std::string text = mekvora::test::readFile(examples / "soil.mlr");
    ASSERT_FALSE(text.empty());
    // The model is read from memory: its property file is named with its folder.
    const std::string file = "\"soil-loam.txt\"";
    const auto at = text.find(file);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, file.size(), "\"" + (examples / "soil-loam.txt").string() + "\"");
    ASSERT_EQ(Read(text), 0) << Last();
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
    auto* hp = dynamic_cast<dmsSensor*>(store->FindByName("W.hp"));
    ASSERT_NE(rz, nullptr);
    ASSERT_NE(hp, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 100u);
    EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
    const double weight = 100 * 9.80665;
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        ASSERT_TRUE(std::isfinite(frames.probes[i])) << frames.times[i];
        if (frames.times[i] >= 0.4) {
            sum += frames.probes[i];
            ++count;
        }
    }
    EXPECT_NEAR(sum / count, weight, 0.02 * weight);
    // At rest the wheel stands lower than where it started, below the tire's free radius.
    EXPECT_LT(frames.positions.back().z, 0.3);
    EXPECT_GT(frames.positions.back().z, 0.2);
}

// After a run the results window shows a frame of it: the soil takes the heights saved there. A run started then
// begins on the undeformed soil all the same, and ends where the first run did.
TEST_F(SoilExampleTest, ARunAfterAFrameWasShownStartsOnTheUndeformedSoil)
{
    const auto examples = mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    std::string text = mekvora::test::readFile(examples / "soil.mlr");
    const std::string file = "\"soil-loam.txt\"";
    const auto at = text.find(file);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, file.size(), "\"" + (examples / "soil-loam.txt").string() + "\"");
    ASSERT_EQ(Read(text), 0) << Last();
    auto* soil = dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"));
    ASSERT_NE(soil, nullptr);
    // The run's last frame, as the results keep it.
    std::vector<std::uint8_t> frame;
    BodyFrames first;
    first.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    currentModelTime = 0;
    SetRunServices(&first);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(Dynamics()->Execute()) << Last();
    soil->SaveState(frame);
    store->ReleaseModel();
    ASSERT_GT(frame.size(), 4u);  // points were pressed
    std::size_t offset = 0;
    soil->RestoreState(frame, offset);
    int lowered = 0;
    for (const auto& p : soil->Computational().geometry->points)
        lowered += p->position.z < p->initialPosition.z;
    ASSERT_GT(lowered, 0);

    BodyFrames second;
    second.body = first.body;
    currentModelTime = 0;
    ASSERT_TRUE(RunRecorded(second)) << Last();
    ASSERT_EQ(second.positions.size(), first.positions.size());
    EXPECT_EQ(second.positions.back().z, first.positions.back().z);
}

// The example's wheel let down from 5 mm above soils raised by 5 cm (a micro-profile soil whose table, along or
// over the soil, is 5 cm high everywhere, and the plane soil on a node 5 cm up, also on one turned about Z so that
// the soil runs across the wheel) settles 5 cm higher than on the plane soil of the example: the soil's points are
// where its heights put them.
TEST_F(SoilExampleTest, ASoilRaisedByItsProfileOrItsNodeCarriesTheWheelAsHighAboveIt)
{
    const auto examples = mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    const std::string base = mekvora::test::readFile(examples / "soil.mlr");
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "h.tbl", "2\nx[m] z[m]\n-1 0.05\n3 0.05\n");
    mekvora::test::writeFile(dir / "h.tb2", "2\nz [mm]\nx [mm] 0 2000\ny [mm]\n-500  50 50\n500  50 50\n");
    struct Case {
        const char* name;
        std::string prelude, soil;
        double lift;
    };
    const Case cases[] = {
        {"plane", "", "soil S = plane(N, 2 [m], 1 [m], T, step = 0.02 [m]);", 0.0},
        {"table", "function hp = tablePieceLine(\"" + (dir / "h.tbl").string() + "\");\n",
         "soil S = microprofile(N, 2 [m], 1 [m], hp, T, step = 0.02 [m]);", 0.05},
        {"table2", "function hp = table2File(\"" + (dir / "h.tb2").string() + "\");\n",
         "soil S = microprofile(N, 2 [m], 1 [m], hp, T, step = 0.02 [m]);", 0.05},
        {"node", "",
         "point up = point(-1 [m], 0 [m], 0.05 [m]);\nnode NU = node(up, 0, 0, 0);\nbody base < (NU);\n"
         "soil S = plane(NU, 2 [m], 1 [m], T, step = 0.02 [m]);",
         0.05},
        {"turnedNode", "",
         "point side = point(0 [m], -1 [m], 0.05 [m]);\n"
         "node NT = node(side, 0 [rad], 0 [rad], 1.5707963267948966 [rad]);\nbody base < (NT);\n"
         "soil S = plane(NT, 2 [m], 1 [m], T, step = 0.02 [m]);",
         0.05},
    };
    double reference = NAN;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string text = base;
        const std::string file = "\"soil-loam.txt\"";
        text.replace(text.find(file), file.size(), "\"" + (examples / "soil-loam.txt").string() + "\"");
        const std::string soil = "soil S = plane(N, 2 [m], 1 [m], T, step = 0.02 [m]);";
        text.replace(text.find(soil), soil.size(), c.prelude + c.soil);
        char centre[80];
        std::snprintf(centre, sizeof centre, "point centre = point(0 [m], 0 [m], %.17g [m]);", 0.305 + c.lift);
        const std::string old = "point centre = point(0 [m], 0 [m], 0.305 [m]);";
        text.replace(text.find(old), old.size(), centre);
        text.replace(text.find("constRK4(0.5 [s]"), 16, "constRK4(0.2 [s]");
        ASSERT_EQ(Read(text), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        const double z = frames.positions.back().z - c.lift;
        if (std::isnan(reference))
            reference = z;
        EXPECT_NEAR(z, reference, 1e-4) << z;
    }
}
