// Atoms and parts: reading and writing the state block, the quaternion rate, the change measures, the
// gathered wrenches, and the rigid atom's frame, mass, start momentum and matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

// A body with given mass properties, placed in the global frame.
struct ModelBody : Part {
    ::MassInertia props;
    std::string name;
    ModelBody(double m, const Vector3& c, const Vector3& j, std::string n) : name(std::move(n))
    {
        props.mass = m;
        props.cx = c.x;
        props.cy = c.y;
        props.cz = c.z;
        props.Ixx = j.x;
        props.Iyy = j.y;
        props.Izz = j.z;
    }
    void MassInertia(::MassInertia& out) const override { out = props; }
    void FullName(std::string& out) const override { out = name; }
};

std::vector<double> Block13(double w, double x = 0, double y = 0, double z = 0)
{
    return {1, 2, 3, w, x, y, z, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
}

TEST(Atom, StateIsReadWithANormalisedQuaternion)
{
    AtomRigid atom;
    const std::vector<double> state = Block13(2);
    ASSERT_TRUE(atom.SetState(state.data()));
    EXPECT_EQ(atom.quaternion.w, 1.0);
    EXPECT_EQ(atom.orientation, Matrix3::identity());
    EXPECT_EQ(atom.velocity, (Vector3{0.1, 0.2, 0.3}));
    std::vector<double> back(13);
    atom.GetState(back.data());
    EXPECT_EQ(back, Block13(1));
    EXPECT_EQ(atom.StateSize(), 13);
    EXPECT_EQ(atom.VelocitySize(), 6);
}

TEST(Atom, UnreadableStatesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> state;
        const char* what;
    };
    std::vector<Case> cases = {{Block13(1), "position 1e101"},
                               {Block13(1), "NaN position"},
                               {Block13(0), "zero quaternion"},
                               {Block13(nan), "NaN quaternion"},
                               {Block13(1e200, 1e200), "quaternion too long to measure"}};
    cases[0].state[0] = 1e101;
    cases[1].state[2] = nan;
    for (const Case& c : cases) {
        AtomRigid atom;
        EXPECT_FALSE(atom.SetState(c.state.data())) << c.what;
        EXPECT_EQ(atom.orientation, Matrix3::identity()) << c.what;
    }
}

TEST(Atom, StateWithoutOrientationParameters)
{
    AtomRigid atom;
    atom.noOrientationParameters = 1;
    atom.stateIndex = 2;
    const std::vector<double> state = {9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(atom.SetState(state.data()));
    EXPECT_EQ(atom.velocity, (Vector3{4, 5, 6}));
    EXPECT_EQ(atom.StateSize(), 9);
}

TEST(Atom, QuaternionRateOfASpinAboutZ)
{
    AtomRigid atom;
    atom.angularVelocity = {0, 0, 1};
    std::vector<double> d(13);
    atom.GetStateDerivative(d.data());
    EXPECT_EQ(std::vector<double>(d.begin() + 3, d.begin() + 7), (std::vector<double>{0, 0, 0, 0.5}));
}

TEST(Atom, ChangeMeasures)
{
    AtomRigid atom;
    atom.inertia.SetDiagonal(1, 1, 1, 1);
    atom.SaveReference();
    atom.SaveStepPose();
    atom.position = {5, 0, 0};
    EXPECT_EQ(atom.ChangeSinceReference(), 0.0);
    atom.position = {};
    axisRotationMatrix(2, kPi, atom.orientation);
    EXPECT_NEAR(atom.MotionSinceStepPose(), 2.0, 1e-12);
    EXPECT_NEAR(atom.ChangeSinceReference(), 2.0, 1e-12);
}

// A constant-mass atom's reference keeps the inertia it took; a new preparation composes the mass again, and the
// change is measured against the reference's mass: 2·|3 − 2| / (3 + 2) = 0.4 (the moments, and so their trace and
// the axes, stay).
TEST(AtomRigid, ANewPreparationIsMeasuredAgainstTheReferencesMass)
{
    ModelBody body(2, {}, {1, 2, 3}, "m.b");
    AtomRigid atom;
    body.atom = &atom;
    atom.AddPart(&body);
    ASSERT_TRUE(atom.PrepareRun(1e-9));
    atom.SaveReference();
    atom.SaveReference();
    EXPECT_EQ(atom.ChangeSinceReference(), 0.0);
    body.props.mass = 3;
    ASSERT_TRUE(atom.PrepareRun(1e-9));
    EXPECT_NEAR(atom.ChangeSinceReference(), 0.4, 1e-15);
    atom.SaveReference();
    EXPECT_EQ(atom.ChangeSinceReference(), 0.0);
}

TEST(Atom, PartsArrayGrowsByDoubling)
{
    AtomRigid atom;
    std::vector<Part> parts(5);
    for (Part& p : parts)
        atom.AddPart(&p);
    EXPECT_EQ(atom.parts.capacity(), 8u);
}

TEST(Atom, GatheredForceGivesItsMomentAboutTheAtomOrigin)
{
    AtomRigid atom;
    Part part;
    part.atom = &atom;
    atom.AddPart(&part);
    atom.GatherForces();
    EXPECT_EQ(atom.appliedWrench.force, (Vector3{}));

    VDCBase element;
    element.Init(1, 0);
    element.Block(0).part = &part;
    part.blocks.push_back(&element.Block(0));
    element.Block(0).frameInPart.origin = {0, 1, 0};
    element.Block(0).Motion().appliedWrench.force = {1, 0, 0};
    atom.SetFrame({{2, 0, 0}, Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}});
    atom.GatherForces();
    // The point lies at (2, 0, 0) + R (0, 1, 0) = (1, 0, 0): moment (−1, 0, 0) × (1, 0, 0) = 0 about
    // the origin, force Rᵀ (1, 0, 0) = (0, −1, 0) in atom axes.
    EXPECT_NEAR(atom.appliedWrench.force.y, -1, 1e-15);
    element.Block(0).Motion().appliedWrench.force = {0, 2, 0};
    atom.GatherForces();
    // (−1, 0, 0) × (0, 2, 0) = (0, 0, −2); z is kept by R.
    EXPECT_NEAR(atom.appliedWrench.moment.z, -2, 1e-15);
}

// A part places itself and its blocks two numbers at a time: each frame is the product
// CoordinateFrame::ComposeInto forms, bit for bit, signed zeros and sums that cancel exactly included, and
// each block moves as VDCBodyBlock::SetVelocities moves it. A block listed with the part but bound to
// another part takes that part's axes.
TEST(Part, PlacesAndMovesItsBlocksAsTheCompositionDoes)
{
    auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    auto expectSame = [&](const CoordinateFrame& got, const CoordinateFrame& want) {
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(bits(got.axes.m[k]), bits(want.axes.m[k])) << "axes " << k;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bits(got.origin.element(static_cast<std::uint8_t>(k))),
                      bits(want.origin.element(static_cast<std::uint8_t>(k))))
                << "origin " << k;
    };
    Matrix3 turned;
    rotationVectorToMatrix({0.3, -1.1, 0.7}, turned);
    // Negative zeros and entries whose products cancel to a zero of either sign.
    const Matrix3 signedZeros{{-0.0, 1, -0.0, -1, -0.0, 0.0, 0.0, -0.0, -1}};
    const Matrix3 cancelling{{0.5, -0.5, 0.25, 0.5, 0.5, -0.0, -0.25, 0.0, 1}};
    const CoordinateFrame atomFrames[] = {
        {{1, -2, 0.5}, turned}, {{-0.0, 0.0, -0.0}, signedZeros}, {{0.1, 0, -0.0}, cancelling}};
    const CoordinateFrame inAtom[] = {
        {{0.2, 0.3, -0.4}, signedZeros}, {{-0.0, 0.0, 0.0}, Matrix3::identity()}, {{1, 1, -1}, turned}};
    for (const CoordinateFrame& atomFrame : atomFrames)
        for (const CoordinateFrame& frameInAtom : inAtom) {
            Part part, other;
            VDCBase element;
            element.Init(3, 0);
            const CoordinateFrame blockFrames[] = {
                {{0.5, -0.0, 2}, cancelling}, {{-0.0, 0.0, -0.0}, signedZeros}, {{3, 0.25, -1}, turned}};
            for (int b = 0; b < 3; ++b) {
                VDCBodyBlock& block = element.Block(b);
                block.frameInPart = blockFrames[b];
                block.part = b == 2 ? &other : &part;
                part.blocks.push_back(&block);
            }
            part.Motion().frameInAtom = frameInAtom;
            other.Motion().globalFrame.axes = cancelling;
            part.UpdateGlobalFrame(atomFrame);
            CoordinateFrame global;
            CoordinateFrame::ComposeInto(atomFrame, frameInAtom, global);
            expectSame(part.globalFrame(), global);
            for (int b = 0; b < 3; ++b) {
                CoordinateFrame want;
                CoordinateFrame::ComposeInto(global, blockFrames[b], want);
                expectSame(element.Block(b).globalFrame(), want);
            }

            AtomRigid atom;
            atom.orientation = atomFrame.axes;
            part.atom = &atom;
            const Vector3 v{0.5, -0.0, 2}, omega{-0.0, 1.5, -2};
            part.UpdateVelocities(v, omega);
            // The part's lever is turned by its atom's axes; a part on no atom takes it as it stands.
            auto expectMotion = [&](const Vector3& lever, const Vector3& v, const Vector3& omega) {
                const Vector3 pv = v + cross(omega, lever);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(bits(part.velocity().element(static_cast<std::uint8_t>(k))),
                              bits(pv.element(static_cast<std::uint8_t>(k))));
                for (int b = 0; b < 3; ++b) {
                    const Matrix3& axes = (b == 2 ? other : part).globalFrame().axes;
                    const Vector3 want = pv + cross(omega, axes * blockFrames[b].origin);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(bits(element.Block(b).globalVelocity().element(static_cast<std::uint8_t>(k))),
                                  bits(want.element(static_cast<std::uint8_t>(k))))
                            << "block " << b;
                    EXPECT_EQ(element.Block(b).angularVelocity(), omega);
                }
            };
            auto expectVelocities = [&](const Vector3& lever) { expectMotion(lever, v, omega); };
            expectVelocities(atomFrame.axes * frameInAtom.origin);
            // The pose and the velocities in one pass give the same values, from cleared motions.
            for (Part* on : {&part, static_cast<Part*>(nullptr)}) {
                part.atom = on ? &atom : nullptr;
                part.Motion() = {};
                part.Motion().frameInAtom = frameInAtom;
                for (int b = 0; b < 3; ++b)
                    element.Block(b).Motion() = {};
                part.UpdateGlobalFrameAndVelocities(atom, atomFrame, v, omega);
                expectSame(part.globalFrame(), global);
                for (int b = 0; b < 3; ++b) {
                    CoordinateFrame want;
                    CoordinateFrame::ComposeInto(global, blockFrames[b], want);
                    expectSame(element.Block(b).globalFrame(), want);
                }
                expectVelocities(on ? atomFrame.axes * frameInAtom.origin : frameInAtom.origin);
                // Other velocities at the frames just placed, from the levers the placing kept: the same values
                // as UpdateVelocities forms.
                const Vector3 v2{-1.25, 0.0, -0.0}, omega2{0.75, -0.0, 3};
                part.UpdateVelocitiesAtPlacedFrames(atom, v2, omega2);
                expectMotion(on ? atomFrame.axes * frameInAtom.origin : frameInAtom.origin, v2, omega2);
            }
        }
}

TEST(AtomRigid, ConstantMassPutsTheFrameOnTheCentreAndPrincipalAxes)
{
    ModelBody body(2, {1, 0, 0}, {1, 2, 3}, "m.b");
    body.Motion().globalFrame.origin = {0, 5, 0};
    AtomRigid atom;
    body.atom = &atom;
    atom.AddPart(&body);
    ASSERT_TRUE(atom.PrepareRun(1e-9));
    EXPECT_NEAR(atom.position.x, 1, 1e-15);
    EXPECT_NEAR(atom.position.y, 5, 1e-15);
    EXPECT_EQ(atom.inertia.kind(), SpatialInertia::Diagonal);
    EXPECT_EQ(atom.inertia.mass(), 2.0);
    const Vector3 j = atom.inertia.moments();
    EXPECT_NEAR(j.x + j.y + j.z, 6, 1e-12);
    EXPECT_NEAR(j.x * j.y * j.z, 6, 1e-12);
    // The body's origin seen from the atom frame, whichever way the principal axes point.
    EXPECT_NEAR(length(body.frameInAtom().origin), 1, 1e-12);
    EXPECT_NEAR(length(atom.orientation * body.frameInAtom().origin - Vector3{-1, 0, 0}), 0, 1e-12);
    // Moving the atom moves the body with it.
    std::vector<double> state(13);
    atom.GetState(state.data());
    ASSERT_TRUE(atom.SetState(state.data()));
    EXPECT_NEAR(length(body.globalFrame().origin - Vector3{0, 5, 0}), 0, 1e-12);
}

TEST(AtomRigid, StartVelocityConservesTheMomentum)
{
    ModelBody a(1, {}, {0.1, 0.1, 0.1}, "a"), b(1, {}, {0.1, 0.1, 0.1}, "b");
    b.Motion().globalFrame.origin = {2, 0, 0};
    a.Motion().velocity = {0, 1, 0};
    AtomRigid atom;
    for (ModelBody* p : {&a, &b}) {
        p->atom = &atom;
        atom.AddPart(p);
    }
    ASSERT_TRUE(atom.PrepareRun(1e-9));
    EXPECT_NEAR(atom.position.x, 1, 1e-15);
    EXPECT_NEAR(atom.velocity.y, 0.5, 1e-12);
    // The momentum about the centre makes the pair turn: H = 1·1 about z from a's offset −1,
    // J = 2·1² + 0.2 → ω = −1/2.2 about z.
    EXPECT_NEAR(atom.angularVelocity.z, -1 / 2.2, 1e-12);
}

TEST(AtomRigid, BodiesBelowTheMinimumAreNamed)
{
    struct Case {
        double mass;
        Vector3 moments;
        int count;
        const char* names;
    };
    const std::vector<Case> cases = {
        {1e-10, {1, 1, 1}, 1, "m.light"}, {1, {0, 0, 0}, 1, "m.light"}, {1e-11, {1, 1, 1}, 3, "m.light, m.b2, m.b3"}};
    for (const Case& c : cases) {
        ModelBody bodies[3] = {{c.mass, Vector3{}, c.moments, "m.light"},
                               {1e-12, Vector3{}, c.moments, "m.b2"},
                               {1e-12, Vector3{}, c.moments, "m.b3"}};
        AtomRigid atom;
        for (int k = 0; k < c.count; ++k) {
            bodies[k].atom = &atom;
            atom.AddPart(&bodies[k]);
        }
        const std::uint64_t before = messageCount();
        EXPECT_FALSE(atom.PrepareRun(1e-9)) << c.names;
        ASSERT_EQ(messageCount(), before + 1);
        EXPECT_NE(lastMessageText(true).find(std::string("< ") + c.names + " >"), std::string::npos)
            << lastMessageText(true);
    }
}

// A body whose moments (1e-3 about its centre, 1 m from its origin) are far above the limit is not
// refused as an inertia below it when a mass of 1e300 kg swamps them in rounding: the message names the
// body and the mass.
TEST(AtomRigid, AMassThatSwampsTheMomentsIsNamedWithItsValue)
{
    ModelBody heavy(1e300, {0, 0, -1}, {1e-3, 1e-3, 1e-3}, "m.arm");
    AtomRigid atom;
    heavy.atom = &atom;
    atom.AddPart(&heavy);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(atom.PrepareRun(1e-9));
    ASSERT_EQ(messageCount(), before + 1);
    const std::string text = lastMessageText(true);
    EXPECT_NE(text.find("< m.arm >"), std::string::npos) << text;
    EXPECT_NE(text.find("1e+300"), std::string::npos) << text;
}

// The same message in a model written in another unit system gives the mass and the distance in its units:
// 1e300 kg is 1e303 g or 1e300 / 9.80665 kgf s2/m, 1 m is 100 cm.
TEST(AtomRigid, AMassThatSwampsTheMomentsIsNamedInTheModelsUnits)
{
    const bool built = !unitSystemList().empty();
    buildUnitSystems();
    struct Case {
        const char* system;
        const char* mass;
        const char* distance;
    };
    const Case cases[] = {
        {"SI", "1e+300 [kg]", "1 [m]"},
        {"CGS", "1e+303 [g]", "100 [cm]"},
        {"US", "2.204622622e+300 [lb]", "39.37007874 [in]"},
        {"MKGFS", "1.019716213e+299 [kgf s2 / m]", "1 [m]"},
    };
    for (const Case& c : cases) {
        selectUnitSystem(c.system);
        ModelBody heavy(1e300, {0, 0, -1}, {1e-3, 1e-3, 1e-3}, "m.arm");
        AtomRigid atom;
        heavy.atom = &atom;
        atom.AddPart(&heavy);
        EXPECT_FALSE(atom.PrepareRun(1e-9));
        const std::string text = toUtf8(lastMessageText(true));
        EXPECT_NE(text.find(std::string("масса ") + c.mass + " слишком велика"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("на расстоянии ") + c.distance + " от начала"), std::string::npos) << text;
    }
    if (built)
        selectUnitSystem("SI");
    else
        clearUnitSystems();
}

// A pendulum's bob, a point mass given the least inertia the solver takes (1e-9 about every axis), on a
// link that has turned: its central moments come back from the moments about the origin a few roundings
// off the limit, which is no shortfall of the model's. It is taken at every angle.
TEST(AtomRigid, ABobAtTheLeastInertiaIsTakenAtEveryTurn)
{
    for (int k = 0; k < 72; ++k) {
        const double angle = k * kPi / 36;
        for (const double radius : {1.0, 0.7, 3.0}) {
            ModelBody bob(1, {}, {1e-9, 1e-9, 1e-9}, "m.bob");
            bob.Motion().globalFrame.origin = {radius * std::cos(angle), radius * std::sin(angle), 0};
            axisRotationMatrix(2, angle, bob.Motion().globalFrame.axes);
            AtomRigid atom;
            bob.atom = &atom;
            atom.AddPart(&bob);
            EXPECT_TRUE(atom.PrepareRun(1e-9))
                << "turned " << k * 5 << " degrees, r = " << radius << ": " << toUtf8(lastMessageText(true));
            const Vector3 j = atom.inertia.moments();
            EXPECT_NEAR(std::min({j.x, j.y, j.z}), 1e-9, 1e-14);
        }
    }
}

// Moments truly below the limit stay refused, however they are placed.
TEST(AtomRigid, MomentsBelowTheLimitStayRefusedWhenTurned)
{
    ModelBody bob(1, {}, {0.99e-9, 0.99e-9, 0.99e-9}, "m.bob");
    bob.Motion().globalFrame.origin = {0, -1, 0};
    axisRotationMatrix(2, -kPi / 2, bob.Motion().globalFrame.axes);
    AtomRigid atom;
    bob.atom = &atom;
    atom.AddPart(&bob);
    EXPECT_FALSE(atom.PrepareRun(1e-9));
}

TEST(AtomRigid, VariableMassKeepsTheLeadingBodysFrame)
{
    ModelBody lead(1, {0.5, 0, 0}, {1, 1, 1}, "a"), other(1, {}, {1, 1, 1}, "b");
    axisRotationMatrix(2, 0.3, lead.Motion().globalFrame.axes);
    lead.Motion().globalFrame.origin = {1, 2, 3};
    other.Motion().globalFrame.origin = {1, 2, 4};
    AtomRigid atom;
    atom.constantMass = 0;
    atom.bodiesMassVaries = 1;
    for (ModelBody* p : {&lead, &other}) {
        p->atom = &atom;
        atom.AddPart(p);
    }
    ASSERT_TRUE(atom.PrepareRun(1e-9));
    ASSERT_TRUE(atom.UpdateMassProperties());
    EXPECT_EQ(atom.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(atom.orientation, lead.globalFrame().axes);
    EXPECT_EQ(atom.inertia.kind(), SpatialInertia::General);
    EXPECT_EQ(atom.inertia.mass(), 2.0);
    EXPECT_NEAR(other.frameInAtom().origin.z, 1, 1e-15);
}

TEST(AtomRigid, InertialWrenchVanishesWithoutSpinAndAboutAPrincipalAxis)
{
    AtomRigid atom;
    atom.inertia.SetDiagonal(1, 1, 2, 3);
    atom.ComputeInertialForces();
    EXPECT_EQ(atom.inertialWrench.moment, (Vector3{}));
    atom.angularVelocity = {0, 4, 0};
    atom.ComputeInertialForces();
    EXPECT_EQ(atom.inertialWrench.moment, (Vector3{}));
}

TEST(AtomRigid, FreeBodyAccelerationsFromTheTotalWrench)
{
    AtomRigid atom;
    atom.inertia.SetDiagonal(2, 1, 2, 3);
    atom.inertia.ComputeInverse();
    atom.mass = 2;
    atom.gravityAcceleration = {0, 0, -9.81};
    atom.ComputeGravityForces();
    atom.appliedWrench.moment = {0, 0, 6};
    atom.SumForcesAndSolve();
    EXPECT_TRUE(atom.CommitAccelerations(1e8));
    EXPECT_NEAR(atom.acceleration.z, -9.81, 1e-15);
    EXPECT_NEAR(atom.angularAcceleration.z, 2, 1e-15);
    EXPECT_FALSE(atom.CommitAccelerations(1.0));
    EXPECT_NEAR(atom.acceleration.z, -9.81, 1e-15);

    std::vector<double> d(13), out(6);
    const double error = atom.AccelerationResidual(1e-6, 1e-3, d.data(), out.data());
    EXPECT_NEAR(out[2], -9.81, 1e-15);
    EXPECT_NEAR(error, 9.81 / (9.81e-3 + 1e-6), 1e-6);
}

TEST(AtomRigid, AccelerationResidualsForTwoTolerancesInOnePass)
{
    // Residual d = a − derivative per velocity entry, weighted error |d| / (|a|·rel + abs), the largest of six.
    AtomRigid atom;
    atom.acceleration = {1, -2, 0};
    atom.angularAcceleration = {0, 4, -8};
    std::vector<double> derivative(13, 0.0);
    // The velocity entries of the derivative start after the position (3) and the quaternion (4).
    derivative[7 + 1] = -1;  // d = -1 against |a| = 2
    derivative[7 + 2] = 3;   // d = -3 against |a| = 0
    derivative[7 + 5] = -8;  // d = 0
    const double rel = 0.5;
    struct Case {
        double absA, absB;
    };
    for (const Case c : {Case{1e-6, 1e-3}, Case{2, 0.25}, Case{100, 1e-12}}) {
        // Entry by entry: |d| / (|a|·rel + abs).
        const auto expected = [&](double abs) {
            const double terms[6] = {1 / (1 * rel + abs), 1 / (2 * rel + abs), 3 / abs, 0, 4 / (4 * rel + abs), 0};
            return *std::max_element(terms, terms + 6);
        };
        std::vector<double> out(6, 99.0);
        double a = -1, b = -1;
        atom.AccelerationResiduals(c.absA, c.absB, rel, derivative.data(), out.data(), a, b);
        EXPECT_DOUBLE_EQ(a, expected(c.absA));
        EXPECT_DOUBLE_EQ(b, expected(c.absB));
        const double residual[6] = {1, -1, -3, 0, 4, 0};
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(out[static_cast<std::size_t>(j)], residual[j]) << j;
        // Each the same as the single-tolerance residual.
        EXPECT_EQ(a, atom.AccelerationResidual(c.absA, rel, derivative.data(), out.data()));
        EXPECT_EQ(b, atom.AccelerationResidual(c.absB, rel, derivative.data(), out.data()));
    }
}

TEST(AtomRigid, ShiftMatricesAtTheOriginAreTheIdentity)
{
    AtomRigid atom;
    Part part;
    VDCBodyBlock block;
    DenseMatrix m;
    for (int which = 0; which < 3; ++which) {
        if (which == 0)
            atom.WrenchTransferMatrix(block, m);
        else if (which == 1)
            atom.PointVelocityJacobian(block, m);
        else
            atom.PartVelocityJacobian(part, m);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(m(i, j), i == j ? 1.0 : 0.0) << which;
    }
    // A point off the origin: the transfer gives the moment r × F.
    block.Rows().atomFrame.origin = {0, 1, 0};
    atom.WrenchTransferMatrix(block, m);
    EXPECT_EQ(m(5, 0), -1.0);  // (0, 1, 0) × (1, 0, 0) = (0, 0, −1)
}

TEST(AtomRigid, GroundIsPlacedAtItsLeadingBodyAtRest)
{
    ModelBody base(1, {}, {1, 1, 1}, "g"), fixed(1, {}, {1, 1, 1}, "f");
    base.Motion().globalFrame.origin = {0, 0, 1};
    fixed.Motion().globalFrame.origin = {0, 3, 1};
    fixed.Motion().velocity = {7, 7, 7};
    AtomRigid ground;
    ground.ground = 1;
    for (ModelBody* p : {&base, &fixed}) {
        p->atom = &ground;
        ground.AddPart(p);
    }
    ground.PlaceGround();
    EXPECT_EQ(ground.position, (Vector3{0, 0, 1}));
    EXPECT_EQ(fixed.velocity(), (Vector3{}));
    EXPECT_EQ(fixed.frameInAtom().origin, (Vector3{0, 3, 0}));
}

TEST(AtomRigid, QuaternionStaysContinuousAcrossAHalfTurn)
{
    AtomRigid atom;
    Quaternion previous = atom.quaternion;
    for (int k = 1; k <= 40; ++k) {
        Matrix3 r;
        axisRotationMatrix(2, 0.2 * k, r);
        atom.SetFrame({{}, r});
        const Quaternion& q = atom.quaternion;
        EXPECT_GT(q.w * previous.w + q.x * previous.x + q.y * previous.y + q.z * previous.z, 0.9) << k;
        previous = q;
    }
}

TEST(Part, KineticEnergyOfASpinningOffsetBody)
{
    ModelBody body(2, {1, 0, 0}, {0.5, 0.5, 0.5}, "b");
    body.Motion().velocity = {0, 0, 0};
    body.Motion().angularVelocity = {0, 0, 3};
    // The centre moves at 3 m/s: ½·2·9 + ½·0.5·9.
    EXPECT_NEAR(body.KineticEnergy(), 9 + 2.25, 1e-12);
}

}  // namespace

namespace {

TEST(AtomRigid, MassBlockIsTheInertiaInGlobalAxes)
{
    AtomRigid atom;
    atom.inertia.SetDiagonal(2, 1, 2, 3);
    axisRotationMatrix(2, kPi / 2, atom.orientation);
    BlockSparseMatrix m;
    m.AddBlockRow(6);
    m.AddBlockColumn(6);
    const int block = m.AddBlock(0, 0);
    m.FinishStructure();
    atom.WriteMassBlock(block, m);
    const double* v = m.BlockValues(block);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[14], 2.0);
    // A quarter turn about z swaps the x and y moments.
    EXPECT_NEAR(v[21], 2.0, 1e-15);
    EXPECT_NEAR(v[28], 1.0, 1e-15);
    EXPECT_NEAR(v[35], 3.0, 1e-15);
    EXPECT_NEAR(v[3], 0.0, 1e-15);
}

}  // namespace
