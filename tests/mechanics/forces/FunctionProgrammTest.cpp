// A function computed by its creator's code: its smoothness follows the callables it was given, and
// each evaluation answers what its callable answers, or false when there is none.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/functions/dmsFunctionProgramm.h"
#include "tests/mechanics/forces/TwoBodyElement.h"

TEST(FunctionProgramm, SmoothnessFollowsTheCallablesGiven)
{
    ReadModel m;
    ASSERT_EQ(m.Read("scalar a = 1;"), 0);
    auto* f = new dmsFunctionProgramm(m.root, Unit{}, {Unit{}});
    EXPECT_TRUE(f->IsInternal());
    const auto& children = m.root->GetChildren();
    EXPECT_NE(std::find(children.begin(), children.end(), f), children.end());

    double out = -1;
    EXPECT_EQ(f->Smoothness(), 0);
    EXPECT_FALSE(f->Calc(&out, 2, 0, 0, 0, 0));
    // x³ with its derivatives.
    f->value = [](double& o, double x, double, double, double, double) {
        o = x * x * x;
        return true;
    };
    EXPECT_EQ(f->Smoothness(), 0);
    ASSERT_TRUE(f->Calc(&out, 2, 0, 0, 0, 0));
    EXPECT_EQ(out, 8);
    EXPECT_FALSE(f->CalcD1(&out, 0, 2, 0, 0, 0, 0));
    f->firstDerivative = [](double& o, unsigned, double x, double, double, double, double) {
        o = 3 * x * x;
        return true;
    };
    f->secondDerivative = [](double& o, unsigned, double x, double, double, double, double) {
        o = 6 * x;
        return x >= 0;
    };
    EXPECT_EQ(f->Smoothness(), 2);
    ASSERT_TRUE(f->CalcD1(&out, 0, 2, 0, 0, 0, 0));
    EXPECT_EQ(out, 12);
    ASSERT_TRUE(f->CalcD2(&out, 0, 2, 0, 0, 0, 0));
    EXPECT_EQ(out, 12);
    // The callable's own failure is the answer.
    EXPECT_FALSE(f->CalcD2(&out, 0, -1, 0, 0, 0, 0));
    EXPECT_FALSE(f->CalcD3(&out, 0, 0, 0, 2, 0, 0, 0, 0));

    // A third derivative alone makes the smoothness 3.
    auto* g = new dmsFunctionProgramm(m.root, Unit{}, {Unit{}});
    g->thirdDerivative = [](double& o, unsigned, unsigned, unsigned, double, double, double, double, double) {
        o = 6;
        return true;
    };
    EXPECT_EQ(g->Smoothness(), 3);
    ASSERT_TRUE(g->CalcD3(&out, 0, 0, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(out, 6);
}
