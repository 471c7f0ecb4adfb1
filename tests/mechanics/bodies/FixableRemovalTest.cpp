// Taking an object off its body by force (the way deletion and the release of a sub-model's objects do)
// leaves the body's list and the object's own link agreeing, also when the body refuses to be left without
// it: 12 kg with a hole of -1 kg taken out is 11 kg; without the 12 kg the body would weigh -1 kg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/IFixable.h"
#include "model/core/dmsModelLists.h"
#include "model/variables/dmsSensor.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class FixableRemoval : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        ASSERT_EQ(Read("body K = body();\n"
                       "body J = body();\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\n"
                       "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor inertia = mainTensor(10 [kg m2], 10 [kg m2], 10 [kg m2]);\n"
                       "MIP whole = massNode(N, 12 [kg], inertia);\n"
                       "point H = point(0.5 [m], 0 [m], 0 [m]);\n"
                       "MIP hole = massPoint(H, -1 [kg]);\n"
                       "body K < (O, N, whole, H, hole);\n"
                       "list L = list(K);\n"
                       "sensor_array S = MIP(N, L);\n"),
                  0);
    }

    // How many times the body's list holds the object's fixable part.
    long Held(const char* body, const char* object)
    {
        auto* b = dynamic_cast<dmsBodyClassic*>(Find(body));
        IFixable* f = Find(object)->GetFixable();
        return std::count(b->Fixables().begin(), b->Fixables().end(), f);
    }

    double Mass()
    {
        double v = NAN;
        auto* sensor = dynamic_cast<dmsSensor*>(Find("S.mass"));
        sensor->Invalidate();
        EXPECT_TRUE(sensor && sensor->Value(v));
        return v;
    }
};

// Forced off a body whose check then fails, the object is off both its list and its link: it may be fixed
// on another body at once, and the first one no longer counts it.
TEST_F(FixableRemoval, ForcedOffABodyThatRefusesToLoseIt)
{
    IFixable* whole = Find("whole")->GetFixable();
    Bodies().RemoveFixable(Find("K"), whole);
    EXPECT_EQ(whole->body, nullptr);
    EXPECT_EQ(Held("K", "whole"), 0);
    ASSERT_TRUE(Bodies().AddFixable(Find("K"), whole));
    EXPECT_EQ(whole->body, Find("K"));
    EXPECT_EQ(Held("K", "whole"), 1);
    EXPECT_NEAR(Mass(), 11, 1e-12);
}

// Deleting the 12 kg, which the body's check lets go: the body no longer holds it (it held the deleted object
// before, which its next recount of the mass read), and the -1 kg left are refused with (17,0) when the model
// is fixed.
TEST_F(FixableRemoval, DeletedMassLeavesItsBodysList)
{
    IFixable* whole = Find("whole")->GetFixable();
    ASSERT_TRUE(store->DeleteObject(Find("whole")));
    auto* k = dynamic_cast<dmsBodyClassic*>(Find("K"));
    ASSERT_EQ(std::count(k->Fixables().begin(), k->Fixables().end(), whole), 0);
    EXPECT_EQ(k->Fixables().size(), 4u);
    EXPECT_NEAR(Mass(), -1, 1e-12);
}

}  // namespace
