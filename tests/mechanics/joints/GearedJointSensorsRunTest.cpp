// The coordinate sensors of a rack and a screw in a real run: a rack falls under gravity and turns its
// pinion through many turns, a nut runs down a screw. The rack's "gamma" is the pinion's turn followed
// across full turns and R times it is the rack's travel; the screw's "s" is the nut's travel and step/2π
// times the nut's turn.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/core/dmsModelLists.h"
#include "model/variables/dmsSensor.h"
#include "tests/support/RunFixture.h"

namespace {

struct Frames : RunServices {
    std::vector<const Part*> bodies;
    std::vector<dmsSensor*> sensors;
    std::vector<std::vector<CoordinateFrame>> frames;
    std::vector<std::vector<double>> values;
    bool RecordFrame() override
    {
        std::vector<CoordinateFrame> f;
        for (const Part* body : bodies) {
            if (!body || !body->atom)
                return false;
            f.push_back(body->atom->Frame());
        }
        std::vector<double> v;
        for (dmsSensor* sensor : sensors) {
            double x = NAN;
            if (!sensor || !sensor->Value(x))
                x = NAN;
            v.push_back(x);
        }
        frames.push_back(std::move(f));
        values.push_back(std::move(v));
        return true;
    }
};

// The turn about an axis from frame to frame, unwrapped (the frames are far closer than π apart): the
// angle of the axes' column `c` in the plane of columns c and s.
std::vector<double> Unwrapped(const std::vector<std::vector<CoordinateFrame>>& frames, int body, int c, int s)
{
    std::vector<double> out;
    double turned = 0, previous = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Matrix3& m = frames[i][static_cast<std::size_t>(body)].axes;
        const double angle = std::atan2(m.element(s, c), m.element(c, c));
        if (i > 0) {
            double d = angle - previous;
            d -= 2 * std::numbers::pi * std::round(d / (2 * std::numbers::pi));
            turned += d;
        }
        previous = angle;
        out.push_back(turned);
    }
    return out;
}

class GearedJointSensorsRun : public RunFixture {
protected:
    Frames recorder;
};

// Ground H. Pinion A turns about y through O; rack B (1 kg) slides along z, R = 0.05 m, so it falls with
// g / (1 + I/(m R²)) = g / 1.4 and the pinion makes about ten turns in the second. Nut C (1 kg, 1e-3 kg m²
// about its axis) runs down the screw on z through (2, 0, 0) with a 20 mm step.
TEST_F(GearedJointSensorsRun, RackAndScrewSensorsFollowTheirCouplings)
{
    const double radius = 0.05, step = 0.02;
    const std::string text = "body H = body();\n"
                             "body A = body();\n"
                             "body B = body();\n"
                             "body C = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P = point(0.05 [m], 0 [m], 0 [m]);\n"
                             "point S = point(2 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body H < (O, P, S, ey, ez);\n"
                             "node na = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP wheel = massNode(na, 1 [kg], ia);\n"
                             "body A < (na, wheel);\n"
                             "node nb = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ib = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bar = massNode(nb, 1 [kg], ib);\n"
                             "body B < (nb, bar);\n"
                             "node nc = node(S, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ic = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP nut = massNode(nc, 1 [kg], ic);\n"
                             "body C < (nc, nut);\n"
                             "scalar R = 0.05 [m];\n"
                             "scalar step = 20 [mm];\n"
                             "joint gear = rack(H, A, B, O, ey, P, ez, R);\n"
                             "joint thread = screw(H, C, S, ez, step);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = H;\n"
                             "command run = constRK4(1 [s], 0.0005 [s]);\n";
    ASSERT_EQ(Read(text), 0);
    for (const char* body : {"A", "B", "C"}) {
        recorder.bodies.push_back(dynamic_cast<const Part*>(store->FindByName(body)));
        ASSERT_NE(recorder.bodies.back(), nullptr) << body;
    }
    dmsPassport* gear = store->FindByName("gear");
    dmsPassport* thread = store->FindByName("thread");
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(thread, nullptr);
    recorder.sensors = {dynamic_cast<dmsSensor*>(gear->FindChild("gamma")),
                        dynamic_cast<dmsSensor*>(thread->FindChild("s"))};
    ASSERT_NE(recorder.sensors[0], nullptr);
    ASSERT_NE(recorder.sensors[1], nullptr);
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute());
    store->ReleaseModel();

    ASSERT_GT(recorder.frames.size(), 100u);
    // The pinion turns about y (its x axis measured toward z), the nut about z (its x axis toward y).
    const std::vector<double> pinion = Unwrapped(recorder.frames, 0, 0, 2);
    const std::vector<double> nutTurn = Unwrapped(recorder.frames, 2, 0, 1);
    const Vector3 rack0 = recorder.frames[0][1].origin, nut0 = recorder.frames[0][2].origin;
    double largestTurn = 0, largestNutTurn = 0;
    for (std::size_t i = 0; i < recorder.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const double gamma = recorder.values[i][0], s = recorder.values[i][1];
        ASSERT_TRUE(std::isfinite(gamma));
        ASSERT_TRUE(std::isfinite(s));
        // The pinion's turn about +y is the negative of the angle from x toward z.
        ASSERT_NEAR(gamma, -pinion[i], 1e-9);
        ASSERT_NEAR(recorder.frames[i][1].origin.z - rack0.z, radius * gamma, 1e-9);
        ASSERT_NEAR(s, recorder.frames[i][2].origin.z - nut0.z, 1e-12);
        ASSERT_NEAR(s, step / (2 * std::numbers::pi) * nutTurn[i], 1e-9);
        largestTurn = std::max(largestTurn, std::abs(gamma));
        largestNutTurn = std::max(largestNutTurn, std::abs(nutTurn[i]));
    }
    EXPECT_GT(largestTurn, 4 * 2 * std::numbers::pi);
    EXPECT_GT(largestNutTurn, 2 * std::numbers::pi);
}

}  // namespace
