// Shared set-up of the kernel tests: a session with its main context, and small body makers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/geomkernel/Generators.h"
#include "platform/geomkernel/Topols.h"

namespace kerneltest {

using namespace RGK;
using Math::Vector3D;

// The session is created through the started instance and the context from that session, so the
// calls must keep this order. The session is limited to two threads.
inline Common::Context makeContext()
{
    Common::Instance::Start();
    Common::Session session;
    Common::Instance::CreateSessionData data;
    data.SetMaxThreads(2);
    Common::Instance::CreateSession(data, session);
    Common::Context context;
    session.CreateMainContext(context);
    return context;
}

// The corner is the one with the smallest coordinates, and the sizes run along the axes from it:
// corner (-1, -1, -1) with sizes (2, 2, 2) spans -1 to 1 on each axis.
inline Topols::Body box(const Common::Context& c, const Vector3D& corner, const Vector3D& sizes)
{
    Generators::PrimitiveGenerator::BoxData data(0, Math::LCS3D(corner), sizes);
    Generators::BodyReport report;
    EXPECT_EQ(Generators::PrimitiveGenerator::CreateBox(c, data, report), Common::Success);
    return report.GetBody();
}

inline Topols::Body sphere(const Common::Context& c, const Vector3D& centre, double r)
{
    Geometry::Sphere s;
    EXPECT_EQ(Geometry::Sphere::Create(c, Math::LCS3D(centre), r, s), Common::Success);
    Generators::PrimitiveGenerator::SphereData data(0, s);
    Generators::BodyReport report;
    EXPECT_EQ(Generators::PrimitiveGenerator::CreateSphere(c, data, report), Common::Success);
    return report.GetBody();
}

// A disc of radius r in the plane through the centre with the given normal.
inline Topols::Body disc(const Common::Context& c, const Vector3D& centre, const Vector3D& normal, double r)
{
    // The circle and the plane share centre and normal, so the boundary curve lies in the surface
    // it trims.
    Geometry::Circle circle;
    EXPECT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, centre, normal, r, circle), Common::Success);
    Geometry::Plane plane;
    EXPECT_EQ(Geometry::Plane::CreateByNormalAndPoint(c, normal, centre, plane), Common::Success);
    Math::Interval i;
    // The circle's full interval is taken, so a single curve closes the boundary.
    circle.GetInterval(i);
    Generators::SheetBodyCreator::SurfaceData data(0, plane, true);
    data.AddCurveData(circle, i, true);
    Generators::BodyReport report;
    EXPECT_EQ(Generators::SheetBodyCreator::Create(c, data, report), Common::Success);
    return report.GetBody();
}

// Joins consecutive points by straight edges: n points give n - 1 edges, so two points make a wire
// with one edge. Writing the condition as i + 1 < size() keeps an empty list from wrapping the
// unsigned count; with fewer than two points no curve is added.
inline Topols::Body wire(const Common::Context& c, const std::vector<Vector3D>& polyline)
{
    Generators::WireBodyCreator::CurveData data(0);
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
        Geometry::Line line;
        EXPECT_EQ(Geometry::Line::CreateByTwoPoints(c, polyline[i], polyline[i + 1], line), Common::Success);
        // The interval treats the line's parameter as the distance from its first point, so a
        // segment from (0, 0, 0) to (3, 4, 0) uses 0 to 5.
        data.AddCurve(line, Math::Interval(0, polyline[i].DistanceTo(polyline[i + 1])), true);
    }
    Generators::BodyReport report;
    EXPECT_EQ(Generators::WireBodyCreator::Create(c, data, report), Common::Success);
    return report.GetBody();
}

// With the default density of 1 the mass of a solid equals its volume in number.
inline Math::MassInertialProperties props(const Common::Context& c, const Topols::Body& b, double density = 1.0)
{
    Math::MassInertialProperties p;
    EXPECT_EQ(Topols::Part::EvaluateMassInertialProperties(c, b, density, Mesh::FacetData(), p), Common::Success);
    return p;
}

// Compares each coordinate by itself, so two points that pass may be up to sqrt(3) * tol apart. A
// tol of 0 demands equal coordinates.
inline void expectNear(const Vector3D& a, const Vector3D& b, double tol)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// The curve ends where it starts.
inline void expectEndsMeet(const Common::Context& c, const Geometry::Curve& curve, double tol)
{
    Math::Interval i;
    curve.GetInterval(i);
    Vector3D a, b;
    curve.EvaluatePoint(c, i.GetStart(), a);
    curve.EvaluatePoint(c, i.GetEnd(), b);
    expectNear(a, b, tol);
}

}  // namespace kerneltest
