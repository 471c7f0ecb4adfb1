// Minima that lie on a clamping bound of the design variables, or beyond it, where the minimum of the
// bounded problem is on the bound: every method that follows a gradient must end there with success, and a
// minimum inside the box must still be found from a start on the bound.
#include "solver/nlsolver/OptimizerFactory.h"
#include "solver/nlsolver/RandomSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Mekvora::NLSolver {
namespace {

using Triple = std::tuple<double, std::vector<double>, std::vector<double>>;

// f = a (x − cx)² + 2 b (x − cx)(y − cy) + d (y − cy)², or a (x − cx)² without y; x in [xLower, xUpper],
// y in [−yBound, yBound].
struct BoundCase {
    const char* name;
    int n;
    double a, b, d, cx, cy;
    double xLower, xUpper, yBound;
    Eigen::Vector2d start;
    // By hand: on the face x = bound, ∂f/∂y = 2 b (bound − cx) + 2 d (y − cy) = 0.
    Eigen::Vector2d answer;
};

ObjectiveData Quadratic(const BoundCase& c)
{
    return [c](const Eigen::VectorXd& x) {
        const double dx = x[0] - c.cx;
        const double dy = c.n > 1 ? x[1] - c.cy : 0.0;
        return Triple{c.a * dx * dx + 2.0 * c.b * dx * dy + c.d * dy * dy, {}, {}};
    };
}

TEST(BoundOptima, EachMethodEndsOnTheBoundWithSuccess)
{
    // On the face x = -1 of the unit box: y = cy - b (-1 - cx) / d.
    const double yLeft = -1.1815 + 0.2395 * (-1 + 1.3177) / 0.2682;
    // On the face x = 1: y = cy - b (1 - cx) / d.
    const double yRight = -0.2487 + 0.3610 * (1 - 1.5523) / 0.8261;
    // Minima beyond a corner of the unit box, their optimum on a face near that corner.
    const double yNearLeftTop = 0.9984 - 0.2885 * (-1 + 1.2712) / 0.8166;
    const double xNearRightTop = 0.7245 + 0.1379 * (1 - 1.1470) / 0.3157;
    const double yNearRightBottom = -0.7954 - 0.0274 * (1 - 1.5314) / 0.5888;
    const BoundCase cases[] = {
        {"(x-3)^2 + (y-1)^2, x <= 2", 2, 1, 0, 1, 3, 1, -10, 2, 10, {0, 0}, {2, 1}},
        {"(x-3)^2 + (y-1)^2, x <= 2, from (1.5, 1.5)", 2, 1, 0, 1, 3, 1, -10, 2, 10, {1.5, 1.5}, {2, 1}},
        {"(x+3)^2 + (y-1)^2, x >= -2", 2, 1, 0, 1, -3, 1, -2, 10, 10, {0, 0}, {-2, 1}},
        {"(x-3)^2, x <= 2", 1, 1, 0, 0, 3, 0, -10, 2, 10, {0, 0}, {2, 0}},
        {"(x+3)^2, x >= -2", 1, 1, 0, 0, -3, 0, -2, 10, 10, {0, 0}, {-2, 0}},
        {"coupled, x <= 2", 2, 2, 1, 2, 3, 1, -10, 2, 10, {0, 0}, {2, 1.5}},
        {"coupled, x >= -2", 2, 2, -1, 2, -3, 1, -2, 10, 10, {0, 0}, {-2, 1.5}},
        {"coupled, x <= 2, from the bound", 2, 2, 1, 2, 3, 1, -10, 2, 10, {2, -3}, {2, 1.5}},
        {"corner (2, 10)", 2, 1, 0, 1, 3, 12, -10, 2, 10, {0, 0}, {2, 10}},
        {"minimum inside, from the bound", 2, 1, 0, 1, 1, 1, -10, 2, 10, {2, 0}, {1, 1}},
        {"coupled minimum inside, from the bound", 2, 2, 1, 2, 1, 1, -10, 2, 10, {2, 0}, {1, 1}},
        {"minimum inside, from the lower bound", 2, 1, 0, 1, 1, 1, -10, 2, 10, {-10, 0}, {1, 1}},
        {"unit box, x = -1", 2, 0.3168, -0.2395, 0.2682, -1.3177, -1.1815, -1, 1, 1, {0.6123, -0.7723}, {-1, yLeft}},
        {"unit box, x = 1", 2, 0.2202, -0.3610, 0.8261, 1.5523, -0.2487, -1, 1, 1, {-0.8867, -0.5697}, {1, yRight}},
        {"unit box, x = -1 near (-1, 1)",
         2,
         0.5455,
         0.2885,
         0.8166,
         -1.2712,
         0.9984,
         -1,
         1,
         1,
         {-0.2413, -0.5249},
         {-1, yNearLeftTop}},
        {"unit box, y = 1 near (1, 1)",
         2,
         0.3157,
         -0.1379,
         0.6668,
         0.7245,
         1.1470,
         -1,
         1,
         1,
         {0.0362, -0.8698},
         {xNearRightTop, 1}},
        {"unit box, x = 1 near (1, -1)",
         2,
         0.3212,
         0.0274,
         0.5888,
         1.5314,
         -0.7954,
         -1,
         1,
         1,
         {-0.8382, -0.1068},
         {1, yNearRightBottom}},
    };
    for (const BoundCase& c : cases) {
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            SeedRandomSource(1, 1);
            auto opt = CreateOptimizer(kind, Quadratic(c), c.n, 0, 0);
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-5;
            opt->maxEvaluations = 100000;
            opt->maxIterations = 10000;
            opt->bounds[0] = {1, c.xLower, c.xUpper};
            if (c.n > 1)
                opt->bounds[1] = {1, -c.yBound, c.yBound};
            // The interior-point method has its own entry point (it needs no constraint handler).
            const Eigen::VectorXd start = c.start.head(c.n);
            const auto [ok, message, x, measure] =
                kind == 12 ? opt->UnconstrainedMinimize(start) : opt->Minimize(start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            // The covariance-adapting and the simplex method stop on the spread of their values, which
            // bounds the distance only by its square root.
            const double accuracy = kind == 8 || kind == 10 ? 1e-2 : 1e-3;
            EXPECT_LT((x - c.answer.head(c.n)).norm(), accuracy) << x.transpose();
        }
    }
}

}  // namespace
}  // namespace Mekvora::NLSolver
