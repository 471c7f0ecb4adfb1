// The built-ins on points, nodes and vectors: coordinates in the model, in a node's frame, and the
// distance of two points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/MessageLog.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

// A node at (1, 2, 3) m whose x axis is the global y axis and whose y axis is the global -x axis (its z
// axis stays the global z axis), a point Q at (4, 6, 3) m and the unit vectors of the global axes.
const char* const kModel = "point P = point(1 [m], 2 [m], 3 [m]);\n"
                           "point Q = point(4 [m], 6 [m], 3 [m]);\n"
                           "vector ex = vector(1, 0, 0);\n"
                           "vector ey = vector(0, 1, 0);\n"
                           "vector mx = vector(-1, 0, 0);\n"
                           "node N = nodeXY(P, ey, mx);\n"
                           "scalar s = 2;\n";

class GeometryBuiltins : public ReaderTest {};

TEST_F(GeometryBuiltins, CoordinatesAndDistancesFollowTheClosedForms)
{
    // Q - P = (3, 4, 0): in N's frame x = ey·(3, 4, 0) = 4, y = -ex·(3, 4, 0) = -3, z = 0.
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"worldX(P)", 1},
        {"worldY(P)", 2},
        {"worldZ(P)", 3},
        {"worldX(N)", 1},
        {"worldZ(N)", 3},
        {"worldX(ex)", 1},
        {"worldY(ex)", 0},
        {"localX(N, Q)", 4},
        {"localY(N, Q)", -3},
        {"localZ(N, Q)", 0},
        {"localX(N, N)", 0},
        {"localY(N, P)", 0},
        // a vector turns with the frame and ignores its origin
        {"localX(N, ex)", 0},
        {"localY(N, ex)", -1},
        {"localX(N, ey)", 1},
        {"distancePP(P, Q)", 5},
        {"distancePP(Q, N)", 5},
        {"distancePP(P, P)", 0},
        {"distancePP(P, N)", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string text = std::string(kModel) + "scalar r = " + c.expression + ";";
        ASSERT_EQ(Read(text), 0) << c.expression << " (col " << error.column << ")";
        dmsBaseVariable* r = AsVariable(Find("r"));
        ASSERT_NE(r, nullptr) << c.expression;
        double value = NAN;
        ASSERT_TRUE(r->CurrentValue(value)) << c.expression;
        EXPECT_NEAR(value, c.expected, 1e-12) << c.expression;
        // every result is a length
        EXPECT_EQ(r->VariableUnit().exponents[kLength], 1) << c.expression;
    }
}

TEST_F(GeometryBuiltins, ObjectsOfAnotherKindAreRefused)
{
    const struct {
        const char* expression;
        int code;
    } cases[] = {
        {"worldX(s)", 82},    {"worldY(2)", 82},         {"localX(P, Q)", 82},  // the frame must be a node
        {"localX(N, s)", 82}, {"distancePP(P, ex)", 83}, {"distancePP(s, P)", 83},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = Mark();
        EXPECT_NE(Read(std::string(kModel) + "scalar r = " + c.expression + ";"), 0) << c.expression;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.expression;
    }
}

}  // namespace
