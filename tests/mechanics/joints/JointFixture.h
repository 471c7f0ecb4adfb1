// Joints read from model text into a fresh store with the mechanics families: three bodies, a few
// points, vectors and scalars to build them on, and the (group, code) of what a check reported.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/MessageLog.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/JointClasses.h"
#include "tests/model/language/ReaderFixture.h"

class JointTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        ReaderTest::SetUpTestSuite();
    }

    // Bodies G, A, B and H; points O (origin), P (1, 2, 3), Q (4, 6, 3) and D (0, 0, -1); unit vectors ex,
    // ey, ez and mz = -ez, the skew vector w (1, 1, 0); scalars step (20 mm), heavy (2 kg), R (0.05 m),
    // zero (0 m) and minus (-0.05 m).
    static std::string Scene()
    {
        return "body G = body();\nbody A = body();\nbody B = body();\nbody H = body();\n"
               "point O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 2 [m], 3 [m]);\n"
               "point Q = point(4 [m], 6 [m], 3 [m]);\npoint D = point(0 [m], 0 [m], -1 [m]);\n"
               "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
               "vector mz = vector(0, 0, -1);\nvector w = vector(1, 1, 0);\n"
               "scalar step = 20 [mm];\nscalar heavy = 2 [kg];\nscalar R = 0.05 [m];\nscalar zero = 0 [m];\n"
               "scalar minus = -0.05 [m];\n";
    }

    // Reads the scene and "joint J = <definition>;". The joint (null when the reading failed) and the
    // (group, code) of the last message logged meanwhile, (0, 0) when none was.
    std::pair<dmsJointConstraint*, std::pair<int, int>> Joint(const std::string& definition)
    {
        const std::uint64_t before = messageCount();
        const int code = Read(Scene() + "joint J = " + definition + ";\n");
        std::pair<int, int> message{0, 0};
        if (messageCount() > before) {
            const LogMessage& last = MessageLog::instance().entries().back();
            message = {last.group, last.code};
        }
        auto* joint = code == 0 ? dynamic_cast<dmsJointConstraint*>(Find("J")) : nullptr;
        return {joint, message};
    }

    dmsBody* Body(const std::string& name) { return dynamic_cast<dmsBody*>(Find(name)); }
};

inline void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
