// Contact elements in dynamic runs read from model text: a ball settling on a ground box under gravity through
// "contactMB" with a Kelvin-Voigt template. At rest the spring carries the weight, so the compression is m g / k.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/GroovePipeElements.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SweptPlaneElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

constexpr double kG = 9.80665;

// Records the z of one body at every frame.
struct HeightRecorder : RunServices {
    const Part* body = nullptr;
    std::vector<double> heights;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        heights.push_back(body->atom->position.z);
        return true;
    }
};

class ContactRun : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterSweptPlaneElements();
        RegisterGroovePipeElements();
        RegisterMultibodyElement();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }

    void TearDown() override
    {
        SetRunServices(nullptr);
        CommandTest::TearDown();
    }

    // Reads the scene, fixes it and runs its command "run", recording the named body.
    bool Run(const std::string& text, const char* body)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName(body));
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        if (!recorder.body || !run)
            return false;
        SetRunServices(&recorder);
        if (!store->FixModel())
            return false;
        const bool result = run->Execute();
        store->ReleaseModel();
        return result;
    }

    HeightRecorder recorder;
};

// A 1 kg ball of radius 0.1 whose lowest point starts 1 mm above the plane z = 0, pressed down by gravity; the
// ground side and the element come from the case.
std::string RestingBall(const std::string& ground, const std::string& element)
{
    return "body G = body();\n"
           "body Ball = body();\n"
           "point C = point(0 [m], 0 [m], 0.101 [m]);\n"
           "solid S = sphere(C, 0.1 [m], mass = 1 [kg]);\n"
           "point A = point(-2 [m], 0 [m], 0 [m]);\n"
           "point B = point(2 [m], 0 [m], 0 [m]);\n"
           "list AB = list(A, B);\n"
           "line L = polyLine(AB);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "plane Top = plane(ez, 0, l1 = 4 [m], l2 = 4 [m]);\n"
           "set ground = G;\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "template T = contactParams(100000 [N/m], 400 [N s/m], 0.3);\n"
           "list both = list(G, Ball);\n" +
           ground + element + "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
}

TEST_F(ContactRun, ABallRestsWithTheStaticCompression)
{
    const double k = 1e5;
    const struct {
        const char* name;
        std::string ground;
        std::string element;
    } cases[] = {
        // Every object of both bodies in contact: the sphere on the plane sheet.
        {"contactMB", "body G < (Top);\nbody Ball < (S);\n", "force F = contactMB(both, T);\n"},
        // The ball's centre with RC = 0.1 against the strip the segment sweeps along y.
        {"contactPLplane", "body G < (A, B, L, ey);\nbody Ball < (S, C);\n",
         "force F = contactPLplane(C, L, ey, T, RC = 0.1 [m]);\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        recorder.heights.clear();
        ASSERT_TRUE(Run(RestingBall(c.ground, c.element), "Ball")) << c.name << ": " << Last();
        ASSERT_GT(recorder.heights.size(), 10u);
        // The centre ends at the radius less m g / k (the damping has long taken the motion out).
        EXPECT_NEAR(recorder.heights.back(), 0.1 - kG / k, 1e-9) << c.name;
        TearDown();
    }
}

}  // namespace
