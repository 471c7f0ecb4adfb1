// The wheel example end to end: the loaded wheel let down onto the road swings about the deflection at which
// the tire carries its weight (4000 N) and settles there; a copy whose tire parameters ask for 1.5 contact
// points is refused with (33,25), naming the parameter template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tests/support/TempDir.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

class WheelExampleTest : public TireRunFixture {
protected:
    static std::string ExampleText()
    {
        return mekvora::test::readFile(mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" /
                                       "wheel.mlr");
    }
};

TEST_F(WheelExampleTest, TheWheelSettlesWhereTheTireCarriesItsWeight)
{
    const std::string text = ExampleText();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Read(text), 0) << Last();
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
    ASSERT_NE(rz, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 100u);
    EXPECT_NEAR(frames.times.back(), 2.0, 1e-9);
    // The swing about the weight dies down: its amplitude over the last quarter second is a fraction of the
    // first, and the force averaged over the last second is the weight.
    double first = 0, last = 0, sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i], excess = std::abs(frames.probes[i] - 4000);
        ASSERT_TRUE(std::isfinite(frames.probes[i])) << t;
        if (t <= 0.25)
            first = std::max(first, excess);
        if (t >= 1.75)
            last = std::max(last, excess);
        if (t >= 1.0) {
            sum += frames.probes[i];
            ++count;
        }
    }
    EXPECT_GT(first, 500.0);  // let down from 10 mm above its nominal deflection
    EXPECT_LT(last, 0.5 * first);
    EXPECT_NEAR(sum / count, 4000, 0.02 * 4000);
}

TEST_F(WheelExampleTest, ACopyAskingForAFractionalContactPointCountIsRefused)
{
    std::string text = ExampleText();
    const std::string good = "50000 [N/rad])";
    const auto at = text.find(good);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, good.size(), "50000 [N/rad], tireNc = 1.5)");
    EXPECT_NE(Read(text), 0);
    const auto& entries = MessageLog::instance().entries();
    const bool refused = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.group == 33 && e.code == 25 && !e.args.empty() && e.args[0] == "P";
    });
    EXPECT_TRUE(refused);
}

}  // namespace
