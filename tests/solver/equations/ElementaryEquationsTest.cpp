// The elementary equations checked against finite differences of their own residuals: the global rows
// against displacements of the attachment points and small rotations of the bodies, the atom rows
// against moves of the atom origins, the velocity errors against the time derivative of the position
// errors and the acceleration terms against the time derivative of the velocity errors, along a motion
// with constant atom velocities.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

Matrix3 Rot(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

struct Body {
    AtomRigid atom;
    Part part;
    Vector3 origin;
    Matrix3 axes = Matrix3::identity();
    Vector3 velocity;
    Vector3 omega;
};

// Two bodies A and B, each a one-part atom, joined by one equation object.
struct Pair {
    VDCBase object;
    Body bodies[2];

    Pair(int equations, const CoordinateFrame& partA, const CoordinateFrame& attachA, const CoordinateFrame& partB,
         const CoordinateFrame& attachB)
    {
        object.Init(2, equations);
        const CoordinateFrame* parts[2] = {&partA, &partB};
        const CoordinateFrame* attach[2] = {&attachA, &attachB};
        for (int k = 0; k < 2; ++k) {
            Body& b = bodies[k];
            VDCBodyBlock& block = object.Block(k);
            b.part.atom = &b.atom;
            b.part.indexInAtom = 0;
            b.part.Motion().frameInAtom = *parts[k];
            b.part.Motion().currentFrameInAtom = *parts[k];
            b.part.blocks.push_back(&block);
            b.atom.AddPart(&b.part);
            block.part = &b.part;
            block.frameInPart = *attach[k];
            block.Rows().atomFrame = CoordinateFrame::Compose(*parts[k], *attach[k]);
        }
    }

    void Apply()
    {
        for (Body& b : bodies) {
            b.atom.SetFrame({b.origin, b.axes});
            b.atom.SetVelocities(b.velocity, b.omega);
        }
    }

    // Moves both bodies along their constant twists for the time t from the stored pose.
    void ApplyAt(double t)
    {
        for (Body& b : bodies) {
            b.atom.SetFrame({b.origin + b.velocity * t, Rot(b.omega * t) * b.axes});
            b.atom.SetVelocities(b.velocity, b.omega);
        }
    }

    // Attachment axes of block k in global axes.
    Matrix3 Axes(int k) const { return object.Block(k).globalFrame().axes; }
};

// One family: how many equations, and its four operations with the body-fixed vectors taken from the
// current attachment frames.
struct Family {
    std::string name;
    int equations;
    std::function<void(Pair&)> jacobian, position, velocity, acceleration;
    // The configuration: B's attachment frame against A's.
    Matrix3 relative;
    bool exactJacobian = true;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

Vector3 Col(const Matrix3& m, int k) { return m.column(k); }

std::vector<Family> Families()
{
    std::vector<Family> f;
    f.push_back({"PointCoincidence", 3, [](Pair& p) { p.object.JacobianPointCoincidence(0, 0, 1); },
                 [](Pair& p) { p.object.PositionErrorPointCoincidence(0, 0, 1); },
                 [](Pair& p) { p.object.VelocityErrorPointCoincidence(0, 0, 1); },
                 [](Pair& p) { p.object.AccelerationTermPointCoincidence(0); }, Rot({0.3, -0.2, 0.5})});
    auto u = [](Pair& p) { return Col(p.Axes(0), 1) * 2.5; };
    f.push_back({"AlongAxis", 1, [u](Pair& p) { p.object.JacobianAlongAxis(0, 0, u(p), 1); },
                 [u](Pair& p) { p.object.PositionErrorAlongAxis(0, 0, u(p), 1); },
                 [u](Pair& p) { p.object.VelocityErrorAlongAxis(0, 0, u(p), 1); },
                 [u](Pair& p) { p.object.AccelerationTermAlongAxis(0, 0, u(p), 1); }, Rot({0.3, -0.2, 0.5})});
    auto n = [](Pair& p) { return Col(p.Axes(0), 2) * 1.5; };
    f.push_back({"AxisRotationVector", 1, [n](Pair& p) { p.object.JacobianAxisRotation(0, 0, n(p), 1); },
                 [n](Pair& p) { p.object.PositionErrorAxisRotationVector(0, 0, n(p), 1); },
                 [n](Pair& p) { p.object.VelocityErrorAxisRotation(0, 0, n(p), 1); },
                 [n](Pair& p) { p.object.AccelerationTermAxisRotation(0, 0, n(p), 1); }, Matrix3::identity()});
    auto unit = [](Pair& p) { return Col(p.Axes(0), 2); };
    f.push_back({"AxisRotationAngle", 1, [unit](Pair& p) { p.object.JacobianAxisRotation(0, 0, unit(p), 1); },
                 [unit](Pair& p) { p.object.PositionErrorAxisRotationAngle(0, 0, unit(p), 1, 0); },
                 [unit](Pair& p) { p.object.VelocityErrorAxisRotation(0, 0, unit(p), 1); },
                 [unit](Pair& p) { p.object.AccelerationTermAxisRotation(0, 0, unit(p), 1); },
                 // B turned about A's z axis: its x axis still lies in A's xy plane.
                 Rot({0, 0, 0.5})});
    f.push_back({"LockedRotation", 3, [](Pair& p) { p.object.JacobianLockedRotation(0, 0, 1); },
                 [](Pair& p) { p.object.PositionErrorLockedRotation(0, 0, 1); },
                 [](Pair& p) { p.object.VelocityErrorLockedRotation(0, 0, 1); },
                 [](Pair& p) { p.object.AccelerationTermPointCoincidence(0); }, Matrix3::identity()});
    auto ea = [](Pair& p) { return Col(p.Axes(0), 0); };
    auto eb = [](Pair& p) { return Col(p.Axes(1), 1); };
    f.push_back({"Cardan", 1, [=](Pair& p) { p.object.JacobianCardan(0, 0, 1, cross(ea(p), eb(p))); },
                 [=](Pair& p) { p.object.PositionErrorCardan(0, ea(p), eb(p)); },
                 [=](Pair& p) { p.object.VelocityErrorCardan(0, 0, 1, cross(ea(p), eb(p))); },
                 [=](Pair& p) { p.object.AccelerationTermCardan(0, 0, ea(p), 1, eb(p)); },
                 // Turned about A's y axis: the fork axes x_A and y_B stay perpendicular.
                 Rot({0, 0.7, 0})});
    auto za = [](Pair& p) { return Col(p.Axes(0), 2); };
    auto zb = [](Pair& p) { return Col(p.Axes(1), 2); };
    f.push_back({"BisectorRotation", 1, [=](Pair& p) { p.object.JacobianBisectorRotation(0, 0, za(p), 1, zb(p)); },
                 [=](Pair& p) { p.object.PositionErrorBisectorRotation(0, 0, za(p), 1, zb(p)); },
                 [=](Pair& p) { p.object.VelocityErrorBisectorRotation(0, 0, za(p), 1, zb(p)); },
                 [=](Pair& p) { p.object.AccelerationTermBisectorRotation(0, 0, za(p), 1, zb(p)); },
                 Matrix3::identity()});
    f.push_back({"Bearing", 5, [](Pair& p) { p.object.JacobianBearing(0, 0, 1); },
                 [](Pair& p) { p.object.PositionErrorBearing(0, 0, 1); },
                 [](Pair& p) { p.object.VelocityErrorBearing(0, 0, 1); },
                 [](Pair& p) { p.object.AccelerationTermBearing(0, 0, 1); },
                 // B turned about the bearing's own axis (A's x): the angles about y and z hold at zero.
                 Rot({0.5, 0, 0})});
    return f;
}

class ElementaryEquations : public ::testing::TestWithParam<Family> {
protected:
    // A at a general pose; B placed so that its attachment frame stands at `relative` against A's,
    // 0.4 m away; both with general twists.
    std::unique_ptr<Pair> Make(const Family& fam)
    {
        const CoordinateFrame partA{{0.2, -0.1, 0.3}, Rot({0.1, 0.2, -0.3})};
        const CoordinateFrame attachA{{0.5, 0.25, -0.15}, Rot({-0.4, 0.1, 0.2})};
        const CoordinateFrame partB{{-0.3, 0.2, 0.1}, Rot({0.2, -0.5, 0.1})};
        const CoordinateFrame attachB{{0.1, -0.35, 0.45}, Rot({0.3, 0.3, -0.2})};
        auto made = std::make_unique<Pair>(fam.equations, partA, attachA, partB, attachB);
        Pair& p = *made;
        Body& a = p.bodies[0];
        Body& b = p.bodies[1];
        a.origin = {1.0, -0.5, 0.7};
        a.axes = Rot({0.6, -0.3, 0.9});
        a.velocity = {0.3, -0.8, 0.5};
        a.omega = {0.9, -0.4, 1.3};
        b.velocity = {-0.6, 0.2, 0.4};
        b.omega = {-0.7, 1.1, 0.35};
        // Attachment frame of A in global axes, and B's wanted one.
        const CoordinateFrame aInAtom = CoordinateFrame::Compose(partA, attachA);
        const CoordinateFrame aGlobal = CoordinateFrame::Compose({a.origin, a.axes}, aInAtom);
        CoordinateFrame bGlobal{aGlobal.origin + Vector3{0.1, 0.3, -0.25}, aGlobal.axes * fam.relative};
        const CoordinateFrame bInAtom = CoordinateFrame::Compose(partB, attachB);
        const CoordinateFrame bAtom = CoordinateFrame::Compose(bGlobal, CoordinateFrame::Inverse(bInAtom));
        b.origin = bAtom.origin;
        b.axes = bAtom.axes;
        p.Apply();
        return made;
    }

    static std::vector<double> Errors(Pair& p, const Family& fam, bool velocity)
    {
        (velocity ? fam.velocity : fam.position)(p);
        const auto& v = velocity ? p.object.velocityError : p.object.positionError;
        return {v.begin(), v.begin() + fam.equations};
    }
};

TEST_P(ElementaryEquations, GlobalRowsMatchDisplacementsOfThePointsAndRotationsOfTheBodies)
{
    const Family& fam = GetParam();
    auto made = Make(fam);
    Pair& p = *made;
    fam.jacobian(p);
    const double h = 1e-6;
    for (int body = 0; body < 2; ++body)
        for (int c = 0; c < 6; ++c) {
            std::vector<double> plus, minus;
            for (double s : {h, -h}) {
                auto other = Make(fam);
                Pair& q = *other;
                Body& b = q.bodies[body];
                Vector3 d;
                d.element(static_cast<std::uint8_t>(c % 3)) = s;
                // Translate the attachment point, or turn the body about it.
                const Vector3 point = q.object.Block(body).globalPoint();
                const Vector3 rho = point - b.origin;
                if (c < 3) {
                    b.origin += d;
                } else {
                    const Matrix3 r = Rot(d);
                    b.axes = r * b.axes;
                    b.origin = point - r * rho;
                }
                q.Apply();
                (s > 0 ? plus : minus) = Errors(q, fam, false);
            }
            for (int e = 0; e < fam.equations; ++e) {
                const double fd = (plus[static_cast<std::size_t>(e)] - minus[static_cast<std::size_t>(e)]) / (2 * h);
                EXPECT_NEAR(p.object.Block(body).GlobalRow(e)[c], fd, 1e-7)
                    << fam.name << " equation " << e << " body " << body << " column " << c;
            }
        }
}

TEST_P(ElementaryEquations, AtomRowsMatchMovesOfTheAtomOrigins)
{
    const Family& fam = GetParam();
    auto made = Make(fam);
    Pair& p = *made;
    fam.jacobian(p);
    const double h = 1e-6;
    for (int body = 0; body < 2; ++body)
        for (int c = 0; c < 6; ++c) {
            std::vector<double> plus, minus;
            for (double s : {h, -h}) {
                auto other = Make(fam);
                Pair& q = *other;
                Body& b = q.bodies[body];
                Vector3 d;
                d.element(static_cast<std::uint8_t>(c % 3)) = s;
                // Local displacement of the atom origin, or a local rotation about it.
                if (c < 3)
                    b.origin += b.axes * d;
                else
                    b.axes = b.axes * Rot(d);
                q.Apply();
                (s > 0 ? plus : minus) = Errors(q, fam, false);
            }
            for (int e = 0; e < fam.equations; ++e) {
                const double fd = (plus[static_cast<std::size_t>(e)] - minus[static_cast<std::size_t>(e)]) / (2 * h);
                EXPECT_NEAR(p.object.Block(body).AtomRow(e)[c], fd, 1e-7)
                    << fam.name << " equation " << e << " body " << body << " column " << c;
            }
        }
}

TEST_P(ElementaryEquations, VelocityErrorsAreTheRatesOfThePositionErrors)
{
    const Family& fam = GetParam();
    auto made = Make(fam);
    Pair& p = *made;
    const std::vector<double> v = Errors(p, fam, true);
    const double h = 1e-5;
    p.ApplyAt(h);
    const std::vector<double> plus = Errors(p, fam, false);
    p.ApplyAt(-h);
    const std::vector<double> minus = Errors(p, fam, false);
    for (int e = 0; e < fam.equations; ++e) {
        const auto ue = static_cast<std::size_t>(e);
        EXPECT_NEAR(v[ue], (plus[ue] - minus[ue]) / (2 * h), 1e-8) << fam.name << " equation " << e;
    }
}

TEST_P(ElementaryEquations, AccelerationTermsAreTheVelocityProductPartOfTheSecondDerivative)
{
    const Family& fam = GetParam();
    auto made = Make(fam);
    Pair& p = *made;
    fam.jacobian(p);
    fam.acceleration(p);
    // With constant atom twists the attachment points accelerate by ω × (ω × r); the rows carry that
    // share, the acceleration term the rest.
    std::vector<double> expected(static_cast<std::size_t>(fam.equations));
    for (int e = 0; e < fam.equations; ++e) {
        double pointShare = 0;
        for (int body = 0; body < 2; ++body) {
            const Body& b = p.bodies[body];
            const Vector3 r = p.object.Block(body).globalPoint() - b.origin;
            const Vector3 a = cross(b.omega, cross(b.omega, r));
            const double* row = p.object.Block(body).GlobalRow(e);
            pointShare += row[0] * a.x + row[1] * a.y + row[2] * a.z;
        }
        expected[static_cast<std::size_t>(e)] = p.object.accelerationTerm[static_cast<std::size_t>(e)] + pointShare;
        EXPECT_EQ(p.object.accelerationOffset[static_cast<std::size_t>(e)], 0.0);
    }
    const double h = 1e-5;
    p.ApplyAt(h);
    const std::vector<double> plus = Errors(p, fam, true);
    p.ApplyAt(-h);
    const std::vector<double> minus = Errors(p, fam, true);
    for (int e = 0; e < fam.equations; ++e) {
        const auto ue = static_cast<std::size_t>(e);
        EXPECT_NEAR(expected[ue], (plus[ue] - minus[ue]) / (2 * h), 1e-7) << fam.name << " equation " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ElementaryEquations, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& info) { return info.param.name; });

}  // namespace

namespace {

// The angle about an axis is exact down to the smallest turns: B turned by θ about A's z axis (from a
// general pose) reads θ, where an arc cosine of the axes' dot product read 0 below about 1e-8 rad. A
// turn about the axis itself along n reads 0.
TEST(AxisRotationAngle, SmallTurnsAreMeasuredExactly)
{
    const Matrix3 base = Rot({0.3, -0.2, 0.5});
    const Vector3 origin{0.1, 0.2, 0.3};
    for (double theta : {-0.7, 1e-3, 1e-7, -3e-9, 2e-11, 1e-12, -5e-12, 0.0}) {
        Pair p(1, {}, {}, {}, {});
        p.bodies[0].origin = origin;
        p.bodies[0].axes = base;
        p.bodies[1].origin = origin;
        p.bodies[1].axes = base * Rot({0, 0, theta});
        p.Apply();
        const Vector3 n = base.column(2);
        p.object.PositionErrorAxisRotationAngle(0, 0, n, 1, 0);
        EXPECT_NEAR(p.object.positionError[0], theta, 1e-15 + 1e-14 * std::fabs(theta)) << theta;
        // The x axes along n: no angle about it.
        p.object.PositionErrorAxisRotationAngle(0, 0, base.column(0), 1, 0);
        EXPECT_EQ(p.object.positionError[0], 0) << theta;
    }
}

// A turning joint's bearing reads its two angles (about A's y and z axes, of the x axes) in one call: the
// values of the angle about each axis alone, bit for bit, which for B turned by φ about A's y axis are φ
// about y and, about z, 0 while the x axes point alike and π once they point apart. B turned about the
// joint's own x axis reads exactly zero on both.
TEST(AxisRotationAngle, BearingAnglesAreTheSingleAnglesOfBothAxes)
{
    const Matrix3 base = Rot({0.3, -0.2, 0.5});
    const Vector3 origin{0.1, 0.2, 0.3};
    struct Case {
        Vector3 turn;  // B against A, in A's axes
        double aboutY, aboutZ;
    };
    const double pi = std::acos(-1.0);
    const Case cases[] = {{{0, 1e-9, 0}, 1e-9, 0},  {{0, -0.4, 0}, -0.4, 0}, {{0, 2.5, 0}, 2.5, pi},
                          {{0.7, 0, 0}, 0, 0},      {{-2.9, 0, 0}, 0, 0},    {{0.2, -0.3, 0.4}, NAN, NAN},
                          {{0, 0, 3e-12}, 0, 3e-12}};
    for (const Case& c : cases) {
        Pair p(2, {}, {}, {}, {});
        p.bodies[0].origin = p.bodies[1].origin = origin;
        p.bodies[0].axes = base;
        p.bodies[1].axes = base * Rot(c.turn);
        if (c.turn.y == 0 && c.turn.z == 0) {
            // About x written out, so that B's x axis is A's to the bit.
            Matrix3 aboutX = Matrix3::identity();
            aboutX.element(1, 1) = aboutX.element(2, 2) = std::cos(c.turn.x);
            aboutX.element(2, 1) = std::sin(c.turn.x);
            aboutX.element(1, 2) = -std::sin(c.turn.x);
            p.bodies[1].axes = base * aboutX;
        }
        p.Apply();
        p.object.PositionErrorAxisRotationAngle(0, 0, base.column(1), 1, 0);
        p.object.PositionErrorAxisRotationAngle(1, 0, base.column(2), 1, 0);
        const double y = p.object.positionError[0], z = p.object.positionError[1];
        p.object.positionError[0] = p.object.positionError[1] = 99;
        p.object.PositionErrorBearingAngles(0, 0, 1);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(p.object.positionError[0]), std::bit_cast<std::uint64_t>(y));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(p.object.positionError[1]), std::bit_cast<std::uint64_t>(z));
        if (std::isnan(c.aboutY))
            continue;
        EXPECT_NEAR(y, c.aboutY, 1e-15 + 1e-14 * std::fabs(c.aboutY)) << c.turn.x << " " << c.turn.y;
        EXPECT_NEAR(std::fabs(z), std::fabs(c.aboutZ), 1e-15 + 1e-14 * std::fabs(c.aboutZ)) << c.turn.z;
        if (c.turn.y == 0 && c.turn.z == 0) {
            EXPECT_TRUE(y == 0 && z == 0) << c.turn.x;
        }
    }
}

}  // namespace

namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The bearing's five equations are, bit for bit, those of point coincidence and of the rotations about A's
// attachment axes 1 and 2 (the angles about each axis alone) written one at a time, with B on a moving atom and A on
// none (a body of the ground: identity atom axes).
TEST(Bearing, EquationsAreTheSingleEquationsBitForBit)
{
    const CoordinateFrame partB{{-0.3, 0.2, 0.1}, Rot({0.2, -0.5, 0.1})};
    const CoordinateFrame attachA{{0.5, 0.25, -0.15}, Rot({-0.4, 0.1, 0.2})};
    const CoordinateFrame attachB{{0.1, -0.35, 0.45}, Rot({0.3, 0.3, -0.2})};
    for (bool groundA : {false, true}) {
        Pair single(5, {}, attachA, partB, attachB), joint(5, {}, attachA, partB, attachB);
        for (Pair* p : {&single, &joint}) {
            p->bodies[0].origin = {1.0, -0.5, 0.7};
            p->bodies[0].axes = groundA ? Matrix3::identity() : Rot({0.6, -0.3, 0.9});
            p->bodies[0].omega = groundA ? Vector3{} : Vector3{0.9, -0.4, 1.3};
            p->bodies[1].origin = {0.8, -0.2, 0.4};
            p->bodies[1].axes = Rot({-0.7, 0.4, 0.25});
            p->bodies[1].velocity = {-0.6, 0.2, 0.4};
            p->bodies[1].omega = {-0.7, 1.1, 0.35};
            p->Apply();
            if (groundA)
                p->bodies[0].part.atom = nullptr;
        }
        VDCBase& s = single.object;
        const Vector3 y = single.Axes(0).column(1), z = single.Axes(0).column(2);
        s.JacobianPointCoincidence(0, 0, 1);
        s.JacobianAxisRotation(3, 0, y, 1);
        s.JacobianAxisRotation(4, 0, z, 1);
        s.VelocityErrorPointCoincidence(0, 0, 1);
        s.VelocityErrorAxisRotation(3, 0, y, 1);
        s.VelocityErrorAxisRotation(4, 0, z, 1);
        s.AccelerationTermPointCoincidence(0);
        s.AccelerationTermAxisRotation(3, 0, y, 1);
        s.AccelerationTermAxisRotation(4, 0, z, 1);
        s.PositionErrorPointCoincidence(0, 0, 1);
        s.PositionErrorAxisRotationAngle(3, 0, y, 1, 0);
        s.PositionErrorAxisRotationAngle(4, 0, z, 1, 0);
        VDCBase& j = joint.object;
        j.JacobianBearing(0, 0, 1);
        j.PositionErrorBearing(0, 0, 1);
        j.VelocityErrorBearing(0, 0, 1);
        j.AccelerationTermBearing(0, 0, 1);
        for (int e = 0; e < 5; ++e) {
            const auto ue = static_cast<std::size_t>(e);
            EXPECT_EQ(Bits(j.positionError[ue]), Bits(s.positionError[ue])) << e;
            EXPECT_EQ(Bits(j.velocityError[ue]), Bits(s.velocityError[ue])) << e;
            EXPECT_EQ(Bits(j.accelerationTerm[ue]), Bits(s.accelerationTerm[ue])) << e;
            EXPECT_EQ(Bits(j.accelerationOffset[ue]), Bits(s.accelerationOffset[ue])) << e;
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < 6; ++c) {
                    EXPECT_EQ(Bits(j.Block(k).GlobalRow(e)[c]), Bits(s.Block(k).GlobalRow(e)[c]))
                        << groundA << " block " << k << " equation " << e << " column " << c;
                    EXPECT_EQ(Bits(j.Block(k).AtomRow(e)[c]), Bits(s.Block(k).AtomRow(e)[c]))
                        << groundA << " block " << k << " equation " << e << " column " << c;
                }
        }
    }
}

}  // namespace
