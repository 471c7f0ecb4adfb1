// Classification of kernel faces (plane, cylinder, revolution, extrusion, general) and the swept faces in their
// own frames, checked against the kernel's evaluation of the same faces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <set>

#include "contact/geometry/FaceGeometry.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/SweptFaces.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "tests/contact/KernelShapes.h"

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Topology;
namespace G = Mekvora::Contact::Geometry;
using RGK::Math::Vector3D;

namespace {

constexpr double pi = std::numbers::pi;

// Each test gets its own kernel session, opened before its body runs and closed after it. The
// helpers build kernel bodies through context(), which reads the live session, so none of them can
// be called before the constructor has set it. The tests then compare what the contact geometry
// says about a body with what the kernel evaluates on the same faces.
class SweptFaces : public ::testing::Test {
protected:
    SweptFaces()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
    }
    ~SweptFaces() override { ru::close_session(session); }
    const RGK::Common::Context& context() const { return session->mainContext; }

    RGK::Geometry::Line line(const Vector3D& a, const Vector3D& b)
    {
        RGK::Geometry::Line l;
        EXPECT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), a, b, l), 0);
        return l;
    }
    // A closed polygon of straight curves.
    void polygon(const std::vector<Vector3D>& pts, ru::RgkCurves& curves, ru::RgkIntervals& intervals)
    {
        // The index wraps, so the last point is joined back to the first and n points give n
        // curves. The interval 0 to |ab| relies on a line's parameter being the distance from a:
        // the edge of the cone from (1, 0, 0) to (0, 0, 1) gets 0 to about 1.414. An interval of
        // another length would leave the corners of the polygon open.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vector3D& a = pts[i];
            const Vector3D& b = pts[(i + 1) % pts.size()];
            curves.push_back(line(a, b));
            intervals.emplace_back(0.0, a.DistanceTo(b));
        }
    }
    RGK::Topols::Body revolve(const ru::RgkCurves& curves, const ru::RgkIntervals& intervals)
    {
        RGK::Topols::Body b;
        ru::RotationWireframeData wf;
        EXPECT_EQ(ru::make_rotate_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 1}, std::nullopt,
                                                      2 * pi, b, wf),
                  0);
        return b;
    }
    // The edge from (0, 0, 1) back to the origin lies on the axis of revolution and sweeps no
    // surface, so three edges give two faces: the base disc at z = 0 and the slanted side.
    RGK::Topols::Body cone()
    {
        ru::RgkCurves c;
        ru::RgkIntervals i;
        polygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, c, i);
        return revolve(c, i);
    }
    // The circle's normal is y, so it lies in the xz plane, which contains the axis. Its radius
    // 0.5 is less than the distance 2 of its centre from the axis, so the swept tube does not meet
    // itself.
    RGK::Topols::Body torus()
    {
        RGK::Geometry::Circle circle;
        EXPECT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {2, 0, 0}, {0, 1, 0}, 0.5, circle), 0);
        return revolve({circle}, {RGK::Math::Interval(0, 2 * pi)});
    }
    RGK::Topols::Body extrudedSpline() { return ContactTests::ExtrudedSplineSheet(context()); }
    // A 4 by 4 grid of points with x = i and y = j, i running fastest. The waves in both
    // directions and the twist 0.1 * i * j keep the patch from being a plane, a sweep or a
    // revolution.
    RGK::Topols::Body nurbsPatch()
    {
        std::vector<Vector3D> pts;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                pts.emplace_back(i, j, 0.3 * std::sin(1.3 * i) * std::cos(0.9 * j) + 0.1 * i * j);
            }
        }
        RGK::Topols::Body b;
        EXPECT_EQ(ru::make_sheet_body_from_nurbs_surface_from_points(context(), 4, 4, pts, 3, 3, b), 0);
        return b;
    }
    // The later checks compare local points with kernel points with no transform between them, so
    // the body is built with a default frame. A null result is recorded here without stopping the
    // test, which is why callers assert on the pointer before using it.
    std::shared_ptr<ContactRGKBody> topology(const RGK::Topols::Body& b)
    {
        auto t = MakeRGKBodyTopology(b, CoordinateFrame{});
        EXPECT_TRUE(t);
        return t;
    }
    // The result is a set, so faces of equal kind collapse into one entry: the six faces of a box
    // give one element. Its size therefore tells how many kinds occur, not how many faces there
    // are.
    std::set<std::int32_t> kinds(const RGK::Topols::Body& b)
    {
        std::set<std::int32_t> out;
        for (const auto& f : b.GetFaces()) {
            RGK::Math::UVBox box;
            EXPECT_EQ(f.FindUVBox(box), 0);
            const auto cls = G::ClassifySurface(context(), f.GetSurface(), box);
            EXPECT_TRUE(cls.valid);
            out.insert(cls.kind);
        }
        return out;
    }

    // The buffer the session is created with. It is released after the destructor body has run, so
    // close_session still finds it in place.
    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
};

// True if at least one of the kinds is present; others in the set do not matter. This suits the
// cylinder, whose flat caps add their own kind, and shapes that may come out as either the 0 or
// the 1 variant.
bool anyOf(const std::set<std::int32_t>& s, std::initializer_list<std::int32_t> kinds)
{
    for (auto k : kinds) {
        if (s.count(k)) {
            return true;
        }
    }
    return false;
}

// Points on a face at random own parameters lie on the kernel surface, with the kernel's normal there.
void expectOnKernelSurface(const RGK::Common::Context& c, const G::ParameterizedSurface& s,
                           const RGK::Geometry::Surface& ks, bool orientation, const G::ParameterRange& ru,
                           const G::ParameterRange& rv)
{
    // The fixed seed repeats the same samples from run to run, so a failure can be reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> U(ru.lo, ru.hi), V(rv.lo, rv.hi);
    const double h = 1e-6;
    for (int i = 0; i < 100; ++i) {
        const double u = U(rng), v = V(rng);
        const Vector3 p = s.LocalPointAt(u, v);
        RGK::Math::Vector2D uv;
        // The face's own parameters need not agree with the kernel's, so the point is projected to
        // find the kernel's uv, and the kernel is evaluated there. A failed ASSERT leaves this
        // function but not the test that called it.
        ASSERT_EQ(ks.FindNearestPoint(c, {G::ToKernel(p), G::ToKernel(p), 1e-10}, uv), 0);
        RGK::Math::Vector3D kp, kn;
        ASSERT_EQ(ks.EvaluatePoint(c, uv.x(), uv.y(), kp), 0);
        ASSERT_EQ(ks.EvaluateNormal(c, uv.x(), uv.y(), kn), 0);
        EXPECT_NEAR(length(p - G::ToVector3(kp)), 0.0, 1e-9);
        const Vector3 n = s.LocalNormalAt(u, v);
        EXPECT_NEAR(length(n), 1.0, 1e-12);
        // The kernel normal is divided by its length, so the product is the cosine of the angle
        // between the two. A face whose orientation is false has its normal against that of its
        // surface, hence -1.
        EXPECT_NEAR(dot(n, G::ToVector3(kn)) / kn.Length(), orientation ? 1.0 : -1.0, 1e-7);
        Vector3 tu, tv;
        s.LocalTangentsAt(u, v, tu, tv);
        // Central differences check the tangents against LocalPointAt itself, independently of the
        // kernel. A sample within h of the end of a range is evaluated slightly outside it, so the
        // surface has to accept that. The tolerance grows with the derivative: a length of 3
        // allows an error of 4e-5.
        const Vector3 du = (s.LocalPointAt(u + h, v) - s.LocalPointAt(u - h, v)) * (0.5 / h);
        const Vector3 dv = (s.LocalPointAt(u, v + h) - s.LocalPointAt(u, v - h)) * (0.5 / h);
        EXPECT_NEAR(length(tu - du), 0.0, 1e-5 * (1 + length(du)));
        EXPECT_NEAR(length(tv - dv), 0.0, 1e-5 * (1 + length(dv)));
    }
}

}  // namespace

TEST_F(SweptFaces, ClassificationTable)
{
    RGK::Topols::Body box, cylinder;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({0, 0, 0}), {1, 2, 3}, box), 0);
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, 0}), 0.5, 2.0, cylinder), 0);
    using namespace G::GeometryKind;
    EXPECT_EQ(kinds(box), std::set<std::int32_t>{RGKPlane});
    EXPECT_TRUE(anyOf(kinds(cylinder), {RGKCylinder0, RGKCylinder1}));
    // The revolved triangle gives two surfaces of revolution: the cone and the disc of its base.
    const auto coneKinds = kinds(cone());
    EXPECT_EQ(coneKinds.size(), 1u);
    EXPECT_TRUE(anyOf(coneKinds, {RGKRevolution0, RGKRevolution1}));
    // Both families of iso-curves of a torus are circles, which the sampling rules leave to the general form.
    EXPECT_EQ(kinds(torus()), std::set<std::int32_t>{RGKSurface});
    EXPECT_TRUE(anyOf(kinds(extrudedSpline()), {RGKExtrusion0, RGKExtrusion1}));
    EXPECT_EQ(kinds(nurbsPatch()), std::set<std::int32_t>{RGKSurface});
}

TEST_F(SweptFaces, RevolutionFacesAgainstTheKernel)
{
    // A body added to this list must also yield exactly two revolution faces. The torus would
    // yield none, as it is classified as a general surface.
    for (const RGK::Topols::Body& b : {cone()}) {
        auto body = topology(b);
        ASSERT_TRUE(body);
        int revolutions = 0;
        for (const auto& face : body->faces) {
            const RGK::Topols::Face& k = body->faceMap.right.at(face);
            // The two variants are unrelated types to the cast, so each is tried in turn. A face
            // that is neither passes unchecked, and the count after the loop is what catches it.
            if (auto r0 = std::dynamic_pointer_cast<G::RGKRevolution<0>>(face->geometry)) {
                ++revolutions;
                EXPECT_EQ(r0->AngleRange().kind, G::ParameterRange::Periodic);
                expectOnKernelSurface(context(), *r0, k.GetSurface(), k.GetOrientation(), r0->ownU, r0->ownV);
            } else if (auto r1 = std::dynamic_pointer_cast<G::RGKRevolution<1>>(face->geometry)) {
                ++revolutions;
                EXPECT_EQ(r1->AngleRange().kind, G::ParameterRange::Periodic);
                expectOnKernelSurface(context(), *r1, k.GetSurface(), k.GetOrientation(), r1->ownU, r1->ownV);
            }
        }
        EXPECT_EQ(revolutions, 2);
    }
}

TEST_F(SweptFaces, ExtrusionFaceAgainstTheKernel)
{
    auto body = topology(extrudedSpline());
    ASSERT_TRUE(body);
    ASSERT_EQ(body->faces.size(), 1u);
    const auto& face = body->faces.front();
    const RGK::Topols::Face& k = body->faceMap.right.at(face);
    // Generic, because the two extrusion variants are separate types with the same members.
    auto check = [&](auto& e) {
        // The frame is orthonormal and the sweep range is centred on 0.
        const Matrix3 m = e.frame.axes.transposed() * e.frame.axes;
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(m.m[i], Matrix3::identity().m[i], 1e-12);
        }
        // ProfileRange() refers to either ownU or ownV, so comparing addresses tells which
        // parameter runs along the profile; the other one is the sweep. Comparing values would not
        // do, as the two ranges could be equal. The sweep of 1.5 centred on 0 gives -0.75 to 0.75.
        const G::ParameterRange& sweep =
            e.ProfileRange().kind == e.ownU.kind && &e.ProfileRange() == &e.ownU ? e.ownV : e.ownU;
        EXPECT_NEAR(sweep.lo, -0.75, 1e-9);
        EXPECT_NEAR(sweep.hi, 0.75, 1e-9);
        expectOnKernelSurface(context(), e, k.GetSurface(), k.GetOrientation(), e.ownU, e.ownV);
        // The root finder puts the foot of a point off the face on its profile.
        const double pu = 0.5 * (e.ProfileRange().lo + e.ProfileRange().hi);
        double u = &e.ProfileRange() == &e.ownU ? pu : 0.2, v = &e.ProfileRange() == &e.ownU ? 0.2 : pu;
        // The target is lifted 0.05 along the normal, so its foot is the starting point (u, v) and
        // the answer is known. The solver starts 0.02 away along the profile, with the sweep
        // parameter already exact, and has to return to within 1e-7.
        const Vector3 target = e.LocalPointAt(u, v) + e.LocalNormalAt(u, v) * 0.05;
        double su = u, sv = v;
        (&e.ProfileRange() == &e.ownU ? su : sv) += 0.02;
        ASSERT_TRUE(e.SolveFootParameters(target, su, sv));
        EXPECT_NEAR(su, u, 1e-7);
        EXPECT_NEAR(sv, v, 1e-7);
    };
    if (auto e0 = std::dynamic_pointer_cast<G::RGKExtrusion<0>>(face->geometry)) {
        check(*e0);
    } else if (auto e1 = std::dynamic_pointer_cast<G::RGKExtrusion<1>>(face->geometry)) {
        check(*e1);
    } else {
        FAIL() << "kind " << face->geometry->Kind();
    }
}

// The side of a kernel cylinder and of circles extruded along their axis, the circle turning either way about it:
// on the face's own parameters, points on the kernel surface with the face's normal, out of the solid. The side of
// an extruded circle had its normal into the solid.
TEST_F(SweptFaces, CylinderFacesAgainstTheKernel)
{
    std::vector<std::pair<const char*, RGK::Topols::Body>> bodies;
    RGK::Topols::Body made;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, 0}), 0.5, 2.0, made), 0);
    bodies.emplace_back("kernel cylinder", made);
    // Reversing the circle's normal reverses the way its parameter runs while the extrusion still
    // goes along +z. That flips the handedness of the two surface directions, yet the face normal
    // must point outwards in both cases.
    for (const double turn : {1.0, -1.0}) {
        RGK::Geometry::Circle circle;
        ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {0, 0, 0}, {0, 0, turn}, 0.5, circle), 0);
        RGK::Topols::Body extruded;
        ASSERT_EQ(
            ru::make_extrude(context(), {circle}, {RGK::Math::Interval(0, 2 * pi)}, {0, 0, 0}, {0, 0, 2}, extruded), 0);
        bodies.emplace_back(turn > 0 ? "circle turning about +z, extruded along +z"
                                     : "circle turning about -z, extruded along +z",
                            extruded);
    }
    for (const auto& [name, b] : bodies) {
        SCOPED_TRACE(name);
        auto body = topology(b);
        ASSERT_TRUE(body);
        int sides = 0;
        for (const auto& face : body->faces) {
            const RGK::Topols::Face& k = body->faceMap.right.at(face);
            auto check = [&](const auto& c) {
                ++sides;
                expectOnKernelSurface(context(), c, k.GetSurface(), k.GetOrientation(), c.ownU, c.ownV);
                // Out of the solid: away from the axis, the z axis.
                const double u = 0.5 * (c.ownU.lo + c.ownU.hi), v = 0.5 * (c.ownV.lo + c.ownV.hi);
                const Vector3 p = c.LocalPointAt(u, v);
                // With z dropped, the vector from the axis to p has length 0.5, so an outward unit
                // normal gives 0.5 and an inward one -0.5. For p = (0.5, 0, 1) and normal (1, 0,
                // 0) the product is 0.5. The comparison with the kernel's normal alone would not
                // show which side is outside.
                EXPECT_NEAR(dot(c.LocalNormalAt(u, v), Vector3{p.x, p.y, 0.0}), 0.5, 1e-9);
            };
            if (auto c0 = std::dynamic_pointer_cast<G::RGKCylinder<0>>(face->geometry)) {
                check(*c0);
            } else if (auto c1 = std::dynamic_pointer_cast<G::RGKCylinder<1>>(face->geometry)) {
                check(*c1);
            }
        }
        // The flat caps match neither cast and are not counted. A side classified as anything but
        // a cylinder would leave the count at 0.
        EXPECT_EQ(sides, 1);
    }
}
