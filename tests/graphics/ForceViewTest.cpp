// The force view's loads on a model fixed for a calculation: a 2 kg mass hanging at rest from a hinge (weight
// 2 g down at its centre of mass, the hinge's force 2 g up, no inertia force), a reduction point moving the
// moment by (p - r) x F, the inertia force of a spinning body in closed form, the bodies that carry no body
// loads, a switched-off element, and the arrows' lengths, limits and cut. Expected values from closed forms.
#include <gtest/gtest.h>

#include <osg/LineStipple>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/DrawingKit.h"
#include "graphics/ForceView.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "tests/support/RunFixture.h"

using namespace Mekvora::Graphics;
using namespace Mekvora::Graphics::ForceView;

namespace {

constexpr double kG = 9.80665;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The arm hangs straight down from the hinge at the origin with its 2 kg mass 1 m below; a spring from the
// base to the mass is switched off; the point R lies 0.5 m beside the hinge.
const char* const kHanging = "body base = body();\nbody arm = body();\n"
                             "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                             "point top = point(0 [m], 0 [m], 0.5 [m]);\n"
                             "body base < (pivot, axis, top);\n"
                             "point centre = point(0 [m], 0 [m], -1 [m]);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(cm, 2 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                             "joint hinge = rotational(base, arm, pivot, axis);\n"
                             "force idle = spring(base, top, arm, centre, 1000 [N/m], s0 = 1 [m], work = off:);\n"
                             "point R = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "command run = constRK4(0.01 [s], 0.001 [s]);\n"
                             "set ground = base;\n";
const char* const kGravity = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";

struct NoFrames : RunServices {};

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The model point an arrow's transform chain puts the local point (x, 0, 0) at.
osg::Vec3d Along(const osg::Matrixd& outer, const osg::Matrixd& inner, double x)
{
    return osg::Vec3d(x, 0, 0) * inner * outer;
}

double ShaftLength(const ForceArrowGraphic& arrow)
{
    return (*static_cast<const osg::Vec3Array*>(arrow.shaft->getVertexArray()))[1].x();
}

class ForceViewTest : public RunFixture {
protected:
    void TearDown() override
    {
        data.reset();
        RunFixture::TearDown();
    }
    // Reads the model, fixes it and runs 10 ms, leaving it fixed.
    void FixAndRun(const std::string& text)
    {
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        SetRunServices(&frames);
        ASSERT_TRUE(Dynamics()->Execute()) << Last();
        ASSERT_TRUE(store->IsFixed());
        data = std::make_unique<DataImpl>(new osg::Group);
    }
    Body* BodyNamed(const char* name)
    {
        for (const auto& b : data->bodies)
            if (b->name == QLatin1String(name))
                return b.get();
        return nullptr;
    }
    Force* ForceNamed(Body* body, const char* name)
    {
        for (const auto& f : body->force_list())
            if (f->name == QLatin1String(name))
                return f.get();
        return nullptr;
    }

    NoFrames frames;
    std::unique_ptr<DataImpl> data;
};

}  // namespace

TEST_F(ForceViewTest, AHangingMassCarriesItsWeightAndTheHingesForce)
{
    FixAndRun(std::string(kHanging) + kGravity);
    ASSERT_EQ(data->bodies.size(), 2u);
    EXPECT_EQ(data->bodies[0]->name, QStringLiteral("base"));
    EXPECT_EQ(data->bodies[1]->name, QStringLiteral("arm"));
    for (const auto& b : data->bodies) {
        EXPECT_FALSE(b->selected);
        EXPECT_FALSE(b->forces.has_value());  // built on first need
    }
    Body* arm = BodyNamed("arm");
    ASSERT_NE(arm, nullptr);
    QStringList names;
    std::vector<int> kinds;
    std::vector<bool> shown;
    for (const auto& f : arm->force_list()) {
        names << f->name;
        kinds.push_back(f->kind);
        shown.push_back(f->shown);
    }
    EXPECT_EQ(names.join(' '), QStringLiteral("inertia gravity hinge idle"));
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 2, 1}));
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true}));

    for (const auto& f : arm->force_list())
        f->compute();
    auto* weight = dynamic_cast<Gravity*>(ForceNamed(arm, "gravity"));
    auto* inertia = dynamic_cast<Inertia*>(ForceNamed(arm, "inertia"));
    auto* hinge = dynamic_cast<Interaction*>(ForceNamed(arm, "hinge"));
    auto* idle = dynamic_cast<Interaction*>(ForceNamed(arm, "idle"));
    ASSERT_TRUE(weight && inertia && hinge && idle);
    expectNear(weight->force, {0, 0, -2 * kG}, 1e-9);
    EXPECT_NEAR(weight->force_magnitude, 2 * kG, 1e-9);
    EXPECT_EQ(weight->moment_magnitude, 0);
    expectNear(weight->centre_of_mass(), {0, 0, -1}, 1e-9);
    // At rest: no inertia force.
    EXPECT_NEAR(inertia->force_magnitude, 0, 1e-6);
    // The hinge holds the mass up, at the hinge's point; the weight's line passes through it: no moment.
    expectNear(hinge->force, {0, 0, 2 * kG}, 1e-6);
    EXPECT_NEAR(hinge->moment_magnitude, 0, 1e-6);
    expectNear(hinge->application_point, {0, 0, 0}, 1e-9);
    EXPECT_FALSE(hinge->has_reduction_point);
    // The switched-off spring has nothing and is hidden whatever the lengths.
    EXPECT_EQ(idle->force_magnitude, 0);
    EXPECT_EQ(idle->moment_magnitude, 0);
    idle->update_arrows(1, 1, 0, kInf);
    EXPECT_EQ(idle->transform->getNodeMask(), 0u);
    // The arrows take the body's colour; the inertia force is drawn dashed.
    const std::uint32_t c = dynamic_cast<dmsBody*>(arm->model_body())->cachedColor;
    EXPECT_EQ(weight->color, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    auto* stipple = dynamic_cast<osg::LineStipple*>(
        inertia->arrow.shaft->getStateSet()->getAttribute(osg::StateAttribute::LINESTIPPLE));
    ASSERT_NE(stipple, nullptr);
    EXPECT_EQ(stipple->getPattern(), 0xFFF0);

    // The ground carries no weight and no inertia force, only the hinge's and the spring's loads.
    Body* base = BodyNamed("base");
    ASSERT_NE(base, nullptr);
    names.clear();
    for (const auto& f : base->force_list())
        names << f->name;
    EXPECT_EQ(names.join(' '), QStringLiteral("hinge idle"));
    Force* reaction = ForceNamed(base, "hinge");
    reaction->compute();
    expectNear(static_cast<Interaction*>(reaction)->force, {0, 0, -2 * kG}, 1e-6);
}

TEST_F(ForceViewTest, AReductionPointMovesTheMomentByItsLever)
{
    FixAndRun(std::string(kHanging) + kGravity);
    auto* hinge = dynamic_cast<Interaction*>(ForceNamed(BodyNamed("arm"), "hinge"));
    ASSERT_NE(hinge, nullptr);
    dmsPassport* r = store->FindByName("R");
    ASSERT_NE(r, nullptr);
    hinge->set_reduction_point(r);
    EXPECT_TRUE(hinge->has_reduction_point);
    EXPECT_EQ(hinge->reduction_point_name, QStringLiteral("R"));
    hinge->compute();
    // F = (0, 0, 2g) at p = 0, r = (0.5, 0, 0): M = (p - r) x F = (0, g, 0), |M| = |F| d.
    expectNear(hinge->moment, {0, kG, 0}, 1e-6);
    EXPECT_NEAR(hinge->moment_magnitude, 2 * kG * 0.5, 1e-6);
    expectNear(hinge->application_point, {0.5, 0, 0}, 1e-12);
    // A reduction point on the attachment point leaves the moment alone.
    hinge->set_reduction_point(store->FindByName("pivot"));
    hinge->compute();
    EXPECT_NEAR(hinge->moment_magnitude, 0, 1e-6);
    hinge->set_reduction_point(nullptr);
    EXPECT_FALSE(hinge->has_reduction_point);
    EXPECT_TRUE(hinge->reduction_point_name.isEmpty());
}

TEST_F(ForceViewTest, ArrowsAreScaledHiddenBelowTheMinimumAndCutAtTheMaximum)
{
    FixAndRun(std::string(kHanging) + kGravity);
    Body* arm = BodyNamed("arm");
    auto* weight = dynamic_cast<Gravity*>(ForceNamed(arm, "gravity"));
    auto* hinge = dynamic_cast<Interaction*>(ForceNamed(arm, "hinge"));
    ASSERT_TRUE(weight && hinge);
    const double f = 2 * kG;
    // s f = 0.5: the weight's arrow runs 0.5 down from the centre of mass.
    weight->update_arrows(0.5 / f, 1, 0.01, 10);
    EXPECT_EQ(weight->transform->getNodeMask(), ~0u);
    EXPECT_NEAR(ShaftLength(weight->arrow), 0.5, 1e-6);
    EXPECT_FALSE(weight->arrow.cross_shown);
    const osg::Vec3d tip = Along(weight->transform->getMatrix(), osg::Matrixd(), 0.5);
    EXPECT_NEAR((tip - osg::Vec3d(0, 0, -1.5)).length(), 0, 1e-6);
    // Over the maximum: cut there, with the cross for a head.
    weight->update_arrows(20 / f, 1, 0.01, 10);
    EXPECT_NEAR(ShaftLength(weight->arrow), 10, 1e-6);
    EXPECT_TRUE(weight->arrow.cross_shown);
    EXPECT_EQ(weight->arrow.scale->getNumChildren(), 1u);
    // Below the minimum: hidden.
    weight->update_arrows(0.001 / f, 1, 0.01, 10);
    EXPECT_EQ(weight->transform->getNodeMask(), 0u);

    // The hinge with the reduction point: a force of 2g and a moment of g.
    hinge->set_reduction_point(store->FindByName("R"));
    hinge->compute();
    hinge->update_arrows(1 / f, 1 / kG, 0.01, 10);
    EXPECT_EQ(hinge->transform->getNodeMask(), ~0u);
    EXPECT_EQ(hinge->transform->getMatrix().getTrans(), osg::Vec3d(0.5, 0, 0));
    EXPECT_NEAR(ShaftLength(hinge->force_arrow), 1, 1e-6);
    EXPECT_NEAR(ShaftLength(hinge->moment_arrow), 1, 1e-6);
    // The force arrow points up, the moment arrow along +y.
    const osg::Vec3d up = Along(hinge->transform->getMatrix(), hinge->force_transform->getMatrix(), 1);
    EXPECT_NEAR((up - osg::Vec3d(0.5, 0, 1)).length(), 0, 1e-6);
    const osg::Vec3d side = Along(hinge->transform->getMatrix(), hinge->moment_transform->getMatrix(), 1);
    EXPECT_NEAR((side - osg::Vec3d(0.5, 1, 0)).length(), 0, 1e-6);
    // The force below the minimum, the moment above it: only the moment arrow.
    hinge->update_arrows(0.001 / f, 1 / kG, 0.01, 10);
    EXPECT_EQ(hinge->transform->getNodeMask(), ~0u);
    EXPECT_EQ(hinge->force_transform->getNodeMask(), 0u);
    EXPECT_EQ(hinge->moment_transform->getNodeMask(), ~0u);
    // Both below: the whole group goes.
    hinge->update_arrows(0.001 / f, 0.001 / kG, 0.01, 10);
    EXPECT_EQ(hinge->transform->getNodeMask(), 0u);

    // Highlight is pure red; unhighlight gives the colour back.
    weight->highlight();
    auto colour = [](const ForceArrowGraphic& a) {
        return (*static_cast<const osg::Vec4Array*>(a.head->getColorArray()))[0];
    };
    EXPECT_EQ(colour(weight->arrow), osg::Vec4(1, 0, 0, 1));
    weight->unhighlight();
    const QColor& c = weight->color;
    EXPECT_EQ(colour(weight->arrow), osg::Vec4(float(c.redF()), float(c.greenF()), float(c.blueF()), 1));
}

TEST_F(ForceViewTest, AZeroLoadIsHiddenEvenWithoutAMinimum)
{
    // Without gravity the mass at rest has neither weight nor inertia force; a minimum of 0 must not turn an
    // arrow onto a zero vector.
    FixAndRun(kHanging);
    Body* arm = BodyNamed("arm");
    QStringList names;
    for (const auto& f : arm->force_list())
        names << f->name;
    EXPECT_EQ(names.join(' '), QStringLiteral("inertia hinge idle"));  // no gravity object: no weight
    auto* inertia = dynamic_cast<Inertia*>(ForceNamed(arm, "inertia"));
    ASSERT_NE(inertia, nullptr);
    inertia->update_arrows(1, 1, 0, kInf);
    EXPECT_EQ(inertia->force_magnitude, 0);
    EXPECT_EQ(inertia->transform->getNodeMask(), 0u);
    const osg::Matrixd m = inertia->transform->getMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FALSE(std::isnan(m(i, j)));
}

TEST_F(ForceViewTest, TheInertiaForceOfAMovingBodyIsItsMassTimesTheNegatedAccelerationOfItsCentre)
{
    // The mass 1 m below the body's origin (the body frame is the global one at the start), m = 2 kg.
    FixAndRun(std::string(kHanging) + kGravity);
    auto* arm = dynamic_cast<dmsBody*>(store->FindByName("arm"));
    ASSERT_NE(arm, nullptr);
    Inertia inertia(arm);
    const ::MassInertia mi = arm->BodyMassInertia();
    ASSERT_NEAR(mi.mass, 2, 1e-12);
    const Vector3 c{mi.cx, mi.cy, mi.cz};
    const double w = 3, alpha = 4;
    const struct {
        Vector3 omega, a0, epsilon;
        Matrix3 R;
    } cases[] = {
        {{0, 0, w}, {}, {}, Matrix3::identity()},         // spinning about z through the origin
        {{0, 0, 0}, {1, 2, 3}, {}, Matrix3::identity()},  // translating
        {{0, 0, 0}, {}, {0, alpha, 0}, Matrix3::identity()},
        {{w, 0, 0}, {0, 0, 1}, {alpha, 0, 0}, Matrix3::identity()},
    };
    for (const auto& k : cases) {
        arm->Motion().globalFrame.axes = k.R;
        arm->Motion().angularVelocity = k.omega;
        arm->Motion().acceleration = k.a0;
        arm->Motion().angularAcceleration = k.epsilon;
        inertia.compute();
        const Vector3 r = k.R * c;
        const Vector3 expected = (k.a0 + cross(k.epsilon, r) + cross(k.omega, cross(k.omega, r))) * -2.0;
        expectNear(inertia.force, expected, 1e-9);
    }
    // Spinning about z with the centre at (0, 0, -1) on the axis: nothing; moved off the axis along x the
    // centrifugal force points away from it, m w^2 d.
    arm->Motion().angularVelocity = {0, 0, w};
    arm->Motion().acceleration = {};
    arm->Motion().angularAcceleration = {};
    arm->Motion().globalFrame.origin = {0.5, 0, 0};
    inertia.compute();
    expectNear(inertia.force, {0, 0, 0}, 1e-9);  // r = R c lies on the spin axis through the origin
    arm->Motion().globalFrame.axes = Matrix3::identity();
    arm->Motion().angularVelocity = {0, w, 0};
    inertia.compute();
    // r = (0, 0, -1): w x (w x r) = -w^2 r, so -m w x (w x r) = m w^2 r: away from the y axis (down).
    expectNear(inertia.force, {0, 0, -2 * w * w}, 1e-9);
}

TEST_F(ForceViewTest, ShowingABodyComputesItsLoadsAndDrawsTheShownOnes)
{
    FixAndRun(std::string(kHanging) + kGravity);
    Body* arm = BodyNamed("arm");
    Body* base = BodyNamed("base");
    data->set_body_shown(*arm, true);
    ASSERT_EQ(data->computed.size(), 4u);
    ASSERT_EQ(data->drawn.size(), 3u);  // the inertia force is not shown
    EXPECT_EQ(data->group->getNumChildren(), 3u);
    data->set_body_shown(*base, true);
    EXPECT_EQ(data->computed.size(), 6u);
    EXPECT_EQ(data->drawn.size(), 5u);
    Force* inertia = ForceNamed(arm, "inertia");
    data->set_force_shown(*inertia, true, *arm);
    EXPECT_EQ(data->drawn.size(), 6u);
    EXPECT_TRUE(data->group->containsNode(inertia->transform.get()));
    data->set_force_shown(*inertia, true, *arm);  // unchanged: nothing
    EXPECT_EQ(data->drawn.size(), 6u);
    data->set_body_shown(*arm, false);
    EXPECT_EQ(data->computed.size(), 2u);
    EXPECT_EQ(data->drawn.size(), 2u);
    EXPECT_EQ(data->group->getNumChildren(), 2u);
    // A load shown on a hidden body waits for its body.
    data->set_force_shown(*ForceNamed(arm, "gravity"), false, *arm);
    EXPECT_EQ(data->drawn.size(), 2u);
    data->update();
    for (Force* f : data->drawn)
        EXPECT_EQ(f->body, base->model_body());
}
