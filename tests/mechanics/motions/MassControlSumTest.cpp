// The current mass of point, mirror and variable masses while the model is fixed: the initial mass plus the
// integrals of the switched-on mass controls that act on the object itself, summed again on the body.
#include "base/CalcSettings.h"
#include "geometry/mass/VariableMIP.h"
#include "mechanics/bodies/ControlMIC.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/motions/MotionTestSupport.h"

namespace {

class MassControlSum : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        ASSERT_EQ(Read("body G = body();\n"
                       "body K = body();\n"
                       "point P = point(1 [m], 0 [m], 0 [m]);\n"
                       "MIP m = massPoint(P, 10 [kg]);\n"
                       "vector ex = vector(1, 0, 0);\n"
                       "plane YZ = plane(ex, 0);\n"
                       "MIP mm = mirror(m, YZ);\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\n"
                       "node N = node(O, 0, 0, 0);\n"
                       "function xc(m[kg]) = 0.1 [m/kg] * #m;\n"
                       "function ix(m[kg]) = 0.5 [m2] * #m;\n"
                       "function ip(m[kg]) = 0.25 [m2] * #m;\n"
                       "MIP mv = varMIP_1(N, 4 [kg], xc, ix, ip);\n"
                       "body K < (P, m);\n"
                       "set ground = G;\n"),
                  0)
            << error.code << " at " << error.line << ":" << error.column;
        point = Mip("m");
        mirror = Mip("mm");
        variable = Mip("mv");
        body = dynamic_cast<dmsBody*>(Find("K"));
        ASSERT_NE(body, nullptr);
    }

    void TearDown() override
    {
        if (store->IsFixed())
            store->ReleaseModel();
        MotionTest::TearDown();
    }

    dmsMIP* Mip(const char* name)
    {
        auto* mip = dynamic_cast<dmsMIP*>(Find(name));
        EXPECT_NE(mip, nullptr) << name;
        return mip;
    }

    // A mass control of the object, its one integral set by hand (as the integrator would have advanced it).
    ControlMIC* Control(dmsMIP* mip, bool on)
    {
        auto* c = Adopt(new ControlMIC(), "control");
        c->SetParam(0, mip);
        c->SetSwitchedOn(on);
        return c;
    }

    static void Set(ControlMIC* c, double integral)
    {
        ASSERT_FALSE(c->values.empty());
        c->values[0] = integral;
    }

    static double MassNow(dmsMIP* mip)
    {
        EXPECT_TRUE(mip->Recalculate());
        return mip->Mass();
    }

    dmsMIP* point = nullptr;
    dmsMIP* mirror = nullptr;
    dmsMIP* variable = nullptr;
    dmsBody* body = nullptr;
};

TEST_F(MassControlSum, SwitchedOnControlsOfTheObjectItselfAddTheirIntegrals)
{
    ControlMIC* gain = Control(point, true);
    ControlMIC* idle = Control(point, false);
    ControlMIC* ofMirror = Control(mirror, true);
    ControlMIC* ofVariable = Control(variable, true);
    ASSERT_TRUE(store->FixModel()) << LastSince(0).first << "," << LastSince(0).second;
    // 0.5 kg/s for 4 s; the switched-off control's integral is not counted.
    Set(gain, 0.5 * 4);
    Set(idle, 5);
    Set(ofMirror, 3);
    Set(ofVariable, -1);

    EXPECT_DOUBLE_EQ(MassNow(point), 12.0);
    // The mirror starts from its source's mass; its own control does not reach the source.
    EXPECT_DOUBLE_EQ(MassNow(mirror), 13.0);
    // 3 kg: x_c = 0.3 m, I_x = 1.5 kg m2, I_p = 0.75 kg m2 in the node's (global) axes.
    EXPECT_DOUBLE_EQ(MassNow(variable), 3.0);
    const MassInertia v = variable->MassInertiaIn(CoordinateFrame{});
    EXPECT_NEAR(v.cx, 0.3, 1e-12);
    EXPECT_NEAR(v.Ixx, 1.5, 1e-12);
    EXPECT_NEAR(v.Iyy, 0.75, 1e-12);
    EXPECT_NEAR(v.Izz, 0.75, 1e-12);

    // The body carries the point mass only: 10 kg plus the 2 kg its control added.
    EXPECT_NEAR(body->GlobalMassInertia().mass, 12.0, 1e-12);

    // Released, every mass is its initial mass again.
    ASSERT_TRUE(store->ReleaseModel());
    EXPECT_DOUBLE_EQ(point->Mass(), 10.0);
    EXPECT_DOUBLE_EQ(mirror->Mass(), 10.0);
    EXPECT_DOUBLE_EQ(variable->Mass(), 4.0);
}

TEST_F(MassControlSum, AMassTakenToZeroWithinTheToleranceIsExactlyZero)
{
    ControlMIC* loss = Control(point, true);
    ASSERT_TRUE(store->FixModel()) << LastSince(0).first << "," << LastSince(0).second;
    Set(loss, -10.0 + 0.5 * zeroTolerance());
    EXPECT_EQ(MassNow(point), 0.0);
    Set(loss, -10.0 + 2 * zeroTolerance());
    EXPECT_GT(MassNow(point), 0.0);
}

TEST_F(MassControlSum, OutsideAFixedModelTheControlsChangeNothing)
{
    ControlMIC* gain = Control(point, true);
    Set(gain, 2);
    EXPECT_DOUBLE_EQ(MassNow(point), 10.0);
}

TEST_F(MassControlSum, OnlySwitchedOnControlsMakeAMassVariableUnlessSwitchedOffOnesAreAskedFor)
{
    Control(point, false);
    EXPECT_FALSE(point->HasVariableMass(false));
    EXPECT_TRUE(point->HasVariableMass(true));
    Control(point, true);
    EXPECT_TRUE(point->HasVariableMass(false));
}

TEST_F(MassControlSum, AMirrorCountsItsOwnControlsAlwaysAndItsSourcesOnlyWhileFree)
{
    // The mirror's own control counts even when it is switched off.
    ControlMIC* own = Control(mirror, false);
    EXPECT_TRUE(mirror->HasVariableMass(false));
    ASSERT_TRUE(store->DeleteObject(own));

    // A free mirror answers as its source does.
    Control(point, true);
    EXPECT_TRUE(mirror->HasVariableMass(false));

    // Fixed on a body, it no longer follows the source's mass.
    auto* classic = dynamic_cast<dmsBodyClassic*>(body);
    ASSERT_NE(classic, nullptr);
    ASSERT_TRUE(classic->AddFixable(dynamic_cast<IFixable*>(mirror)));
    EXPECT_FALSE(mirror->HasVariableMass(false));
}

}  // namespace
