// Sensors named through a list element or a member of one: the path gives the sensor, which runs with
// the values of the same sensor named directly, keeps its path when the model is written back and read
// again, and a path to an object of another kind is still refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flexbody/FlexBodyParts.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/flexbody/ThreePointMasses.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;

// A 1 kg slider on a spring of 100 N/m whose free length is 1 cm short of the start: the joint
// coordinate is s = -0.01 (1 - cos 10t). `extra` names the sensors.
std::string SliderText(const std::string& extra)
{
    return testmodels::SliderAlongX("1 [kg]",
                                    "force K = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\n"
                                    "list J = list(slide);\n" +
                                        extra +
                                        "set ground = base;\n"
                                        "command run = constRK4(0.3 [s], 0.01 [s]);\n");
}

class ElementPathTest : public sensorrun::SensorRunTest {
protected:
    static void SetUpTestSuite()
    {
        InstallFlexibleBodyTemplates();
        sensorrun::SensorRunTest::SetUpTestSuite();
    }

    void Fresh()
    {
        TearDown();
        SetUp();
        frames = {};
    }

    std::string Messages() const
    {
        std::string all;
        for (const std::string& line : Logged())
            all += line + "\n";
        return all;
    }

    std::string Written()
    {
        modeltext::InstallModelTextWriter();
        std::string text;
        EXPECT_TRUE(modeltext::WriteModelText(text, *root, false));
        return text;
    }

    // A free flexible body B of three point masses and two modes, falling under gravity.
    std::string FlexText(const std::string& extra)
    {
        AtomFlexData d = ThreePointMasses({1, 2, 3});
        d.interfaceNodeCount = 1;
        d.interfaceNodeIndices = {0};
        for (int id : {3, 5, 6, 7, 8, 9, 10, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        EXPECT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
        return "template T = FEModel(\"" + (dir / "beam.mfb").string() +
               "\");\n"
               "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
               "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
               "flexBody B = flexBody(T, N0);\n"
               "body G = body();\nset ground = G;\n"
               "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n" +
               extra + "command run = constRK4(0.2 [s], 0.01 [s]);\n";
    }

    mekvora::test::TempDir dir;
};

}  // namespace

// J[1].s is the slider's coordinate, as slide.s: both follow s = -0.01 (1 - cos 10t), and so does a sensor
// that is itself an element of a list.
TEST_F(ElementPathTest, SensorOfAListElementRunsAsTheSensorNamedDirectly)
{
    const std::string text = SliderText("sensor x = J[1].s;\nsensor direct = slide.s;\n"
                                        "list S = list(direct);\nsensor y = S[1];\n");
    const std::vector<std::string> names = {"x", "direct", "y"};
    ASSERT_TRUE(Run(text, names)) << Messages();
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        for (std::size_t k = 0; k < names.size(); ++k)
            ASSERT_TRUE(frames.valid[i][k]) << names[k];
        EXPECT_NEAR(frames.values[i][1], -0.01 * (1 - std::cos(10 * t)), 2e-6);
        EXPECT_EQ(frames.values[i][0], frames.values[i][1]);
        EXPECT_EQ(frames.values[i][2], frames.values[i][1]);
    }

    // Written back and read again, the paths stay paths and run as before.
    const std::vector<std::vector<double>> first = frames.values;
    const std::string written = Written();
    EXPECT_NE(written.find("J[1].s"), std::string::npos) << written;
    EXPECT_NE(written.find("S[1]"), std::string::npos) << written;
    Fresh();
    ASSERT_EQ(Read(written), 0) << Messages() << "\n" << written;
    EXPECT_EQ(Written(), written);
    for (const std::string& name : names)
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecorded()) << Messages();
    ASSERT_EQ(frames.values.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(frames.values[i], first[i]) << frames.times[i];
}

// The body's kinetic energy through a list of bodies, and the first mode's sensor through the modes list,
// follow the same sensors named directly through a fall.
TEST_F(ElementPathTest, SensorsOfAFlexibleBodyThroughItsElements)
{
    const std::string text =
        FlexText("list L = list(B);\nsensor e = L[1].Ek;\nsensor ek = B.Ek;\nsensor q = B.modes[1].w;\n");
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->ModeShapeObjects().empty());
    auto* w = dynamic_cast<dmsSensor*>(body->ModeShapeObjects()[0]->FindChild("w"));
    ASSERT_NE(w, nullptr);
    for (const char* name : {"e", "ek", "q"})
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    frames.sensors.push_back(w);
    ASSERT_TRUE(RunRecorded()) << Messages();
    ASSERT_EQ(frames.times.size(), 21u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_TRUE(frames.valid[i][k]) << k;
        EXPECT_EQ(frames.values[i][0], frames.values[i][1]);
        EXPECT_EQ(frames.values[i][2], frames.values[i][3]);
    }
    // Falling, the body gains kinetic energy.
    EXPECT_GT(frames.values.back()[1], 0.0);

    const std::string written = Written();
    EXPECT_NE(written.find("L[1].Ek"), std::string::npos) << written;
    EXPECT_NE(written.find("B.modes[1].w"), std::string::npos) << written;
    Fresh();
    ASSERT_EQ(Read(written), 0) << Messages() << "\n" << written;
    EXPECT_EQ(Written(), written);
}

// A path to a sensor where a point is asked for, as a statement's value or as a parameter, is refused as
// a reference to an undefined object (17); so is a member the element does not have.
TEST_F(ElementPathTest, PathToAnObjectOfAnotherKindIsRefused)
{
    const struct {
        const char* extra;
        int code;
    } cases[] = {
        {"point p = J[1].s;\n", 17},
        {"force K2 = spring(base, J[1].s, slider, centre, 100 [N/m]);\n", 17},
        {"sensor x = J[1].noSuchMember;\n", 17},
        // A sensor in a scalar's expression, refused as when it is named.
        {"scalar a = 2 * J[1].s;\n", 21},
        {"scalar b = 2 * slide.s;\n", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        Fresh();
        EXPECT_EQ(Read(SliderText(c.extra)), c.code);
    }
    Fresh();
    EXPECT_EQ(Read(FlexText("point p = B.modes[1].w;\n")), 17);
}
