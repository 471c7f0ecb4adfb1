// Bodies from the generators checked against closed forms of their mass properties.
#include "KernelFixture.h"

#include <functional>

using namespace kerneltest;

namespace {

// Integrals over an axis-aligned box: volume, first and second moments.
struct BoxIntegrals {
    double v = 0, x = 0, y = 0, z = 0, xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
    static BoxIntegrals of(Vector3D a, Vector3D b)
    {
        auto i1 = [](double p, double q) { return q - p; };
        auto i2 = [](double p, double q) { return (q * q - p * p) / 2; };
        auto i3 = [](double p, double q) { return (q * q * q - p * p * p) / 3; };
        const double lx = i1(a.x(), b.x()), ly = i1(a.y(), b.y()), lz = i1(a.z(), b.z());
        BoxIntegrals r;
        r.v = lx * ly * lz;
        r.x = i2(a.x(), b.x()) * ly * lz;
        r.y = lx * i2(a.y(), b.y()) * lz;
        r.z = lx * ly * i2(a.z(), b.z());
        r.xx = i3(a.x(), b.x()) * ly * lz;
        r.yy = lx * i3(a.y(), b.y()) * lz;
        r.zz = lx * ly * i3(a.z(), b.z());
        r.xy = i2(a.x(), b.x()) * i2(a.y(), b.y()) * lz;
        r.xz = i2(a.x(), b.x()) * ly * i2(a.z(), b.z());
        r.yz = lx * i2(a.y(), b.y()) * i2(a.z(), b.z());
        return r;
    }
    BoxIntegrals operator+(const BoxIntegrals& o) const
    {
        return {v + o.v, x + o.x, y + o.y, z + o.z, xx + o.xx, yy + o.yy, zz + o.zz, xy + o.xy, xz + o.xz, yz + o.yz};
    }
    BoxIntegrals operator-(const BoxIntegrals& o) const
    {
        return {v - o.v, x - o.x, y - o.y, z - o.z, xx - o.xx, yy - o.yy, zz - o.zz, xy - o.xy, xz - o.xz, yz - o.yz};
    }
};

void expectIntegrals(const Math::MassInertialProperties& p, const BoxIntegrals& e, double rho, double tol)
{
    EXPECT_NEAR(p.GetMass(), rho * e.v, tol);
    expectNear(p.GetCenterOfMass(), {e.x / e.v, e.y / e.v, e.z / e.v}, tol);
    expectNear(p.GetAxialMoments(), Vector3D(e.yy + e.zz, e.xx + e.zz, e.xx + e.yy) * rho, tol);
    expectNear(p.GetCentrifugalMoments(), Vector3D(e.xy, e.xz, e.yz) * rho, tol);
}

}  // namespace

class BodyBuilders : public ::testing::Test {
protected:
    Common::Context c = makeContext();
};

TEST_F(BodyBuilders, PrimitivesHaveClosedFormMassProperties)
{
    const double pi = M_PI;
    struct Case {
        const char* name;
        std::function<Topols::Body(const Common::Context&)> make;
        double density, mass;
        Vector3D centre, axial, centrifugal;
    };
    const double mSphere = 3.0 * 4.0 / 3.0 * pi * 8.0;
    const double mCyl = 2.0 * pi * 2.0;
    const Case cases[] = {
        {"box at its corner",
         [](auto& c) {
             return box(c, {0, 0, 0}, {1, 2, 3});
         },
         1.0,
         6.0,
         {0.5, 1, 1.5},
         {26, 20, 10},
         {3, 4.5, 9}},
        {"sphere off the origin",
         [](auto& c) {
             return sphere(c, {1, 0, 0}, 2.0);
         },
         3.0,
         mSphere,
         {1, 0, 0},
         {0.4 * mSphere * 4, 0.4 * mSphere * 4 + mSphere, 0.4 * mSphere * 4 + mSphere},
         {0, 0, 0}},
        {"cylinder on the z axis",
         [](auto& c) {
             Geometry::Cylinder cyl;
             EXPECT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D(), 1.0, cyl), Common::Success);
             Generators::PrimitiveGenerator::CylinderData d(0, cyl, 0.0, 2.0);
             Generators::BodyReport r;
             EXPECT_EQ(Generators::PrimitiveGenerator::CreateCylinder(c, d, r), Common::Success);
             return r.GetBody();
         },
         2.0,
         mCyl,
         {0, 0, 1},
         {mCyl * (0.25 + 4.0 / 3.0), mCyl * (0.25 + 4.0 / 3.0), mCyl * 0.5},
         {0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto p = props(c, k.make(c), k.density);
        EXPECT_NEAR(p.GetMass(), k.mass, 1e-6 * k.mass);
        expectNear(p.GetCenterOfMass(), k.centre, 1e-7);
        expectNear(p.GetAxialMoments(), k.axial, 1e-6 * k.axial.Length());
        expectNear(p.GetCentrifugalMoments(), k.centrifugal, 1e-6);
    }
}

TEST_F(BodyBuilders, UnionOfOverlappingBoxesHasTheIntegralsOfItsParts)
{
    const Vector3D a0(0, 0, 0), a1(2, 1, 1), b0(0, 0.5, 0), b1(1, 3, 1.5);
    Generators::Boolean::Data data(0, box(c, a0, a1 - a0), box(c, b0, b1 - b0), Generators::Boolean::Function::Unite);
    Generators::BodyReport report;
    ASSERT_EQ(Generators::Boolean::Run(c, data, report), Common::Success);
    const BoxIntegrals overlap = BoxIntegrals::of({0, 0.5, 0}, {1, 1, 1});
    const BoxIntegrals expected = BoxIntegrals::of(a0, a1) + BoxIntegrals::of(b0, b1) - overlap;
    const auto p = props(c, report.GetBody(), 2.5);
    expectIntegrals(p, expected, 2.5, 1e-9);
    // The parts do not share a symmetry plane: products of inertia about the centre are not zero.
    EXPECT_GT(std::fabs(expected.xy - expected.x * expected.y / expected.v), 0.1);
}

TEST_F(BodyBuilders, BooleanFunctionsGiveTheVolumesOfTheirSets)
{
    struct Case {
        Generators::Boolean::Function f;
        double volume;
    };
    const Case cases[] = {{Generators::Boolean::Function::Unite, 8 + 8 - 1},
                          {Generators::Boolean::Function::Subtract, 8 - 1},
                          {Generators::Boolean::Function::Intersect, 1}};
    for (const auto& k : cases) {
        Generators::Boolean::Data data(0, box(c, {0, 0, 0}, {2, 2, 2}), box(c, {1, 1, 1}, {2, 2, 2}), k.f);
        Generators::BodyReport report;
        ASSERT_EQ(Generators::Boolean::Run(c, data, report), Common::Success);
        EXPECT_NEAR(props(c, report.GetBody()).GetVolume(), k.volume, 1e-9);
    }
    Generators::Boolean::Data apart(0, box(c, {0, 0, 0}, {1, 1, 1}), box(c, {5, 0, 0}, {1, 1, 1}),
                                    Generators::Boolean::Function::Intersect);
    Generators::BodyReport report;
    EXPECT_EQ(Generators::Boolean::Run(c, apart, report), Common::EmptyObject);
}

TEST_F(BodyBuilders, ExtrudedCircleIsACylinder)
{
    const Topols::Body profile = disc(c, {0, 0, 0}, {0, 0, 1}, 1.5);
    EXPECT_EQ(profile.GetBodyType(), Topols::Body::Sheet);
    EXPECT_NEAR(props(c, profile).GetArea(), M_PI * 2.25, 1e-9);
    Generators::Extrusion::Data data(0, profile, {0, 0, 2}, 3.0);
    Generators::BodyReport report;
    ASSERT_EQ(Generators::Extrusion::Run(c, data, report), Common::Success);
    EXPECT_EQ(report.GetBody().GetBodyType(), Topols::Body::Solid);
    const auto p = props(c, report.GetBody());
    EXPECT_NEAR(p.GetVolume(), M_PI * 2.25 * 3.0, 1e-8);
    expectNear(p.GetCenterOfMass(), {0, 0, 1.5}, 1e-9);
}

TEST_F(BodyBuilders, SweepOfACircleAlongALine)
{
    const Topols::Body profile = disc(c, {0, 0, 0}, {0, 0, 1}, 1.0);
    const Topols::Body path = wire(c, {{0, 0, 0}, {0, 0, 4}});
    Math::ScalarFunctionByCurve twist, grow;
    ASSERT_EQ(Math::ScalarFunctionByCurve::Create(c, {{0, 0}, {0.5, 0.7}, {1, 1.5}}, twist), Common::Success);
    ASSERT_EQ(Math::ScalarFunctionByCurve::Create(c, {{0, 1}, {1, 2}}, grow), Common::Success);
    struct Case {
        const char* name;
        std::optional<Math::ScalarFunctionByCurve> twist, scale;
        double volume, tolerance;
    };
    const Case cases[] = {
        {"plain", {}, {}, 4 * M_PI, 1e-7},
        {"twisted (a circle turned stays the cylinder)", twist, {}, 4 * M_PI, 2e-3},
        {"scaled 1 to 2 (a frustum)", {}, grow, M_PI * 4 * (1 + 2 + 4) / 3.0, 1e-2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Generators::Sweep::Data data(0, profile, path);
        if (k.twist)
            data.SetTwistLaw(*k.twist);
        if (k.scale)
            data.SetScaleLaw(*k.scale);
        Generators::BodyReport report;
        ASSERT_EQ(Generators::Sweep::Run(c, data, report), Common::Success);
        ASSERT_EQ(report.GetBody().GetBodyType(), Topols::Body::Solid);
        EXPECT_NEAR(props(c, report.GetBody()).GetVolume(), k.volume, k.tolerance * k.volume);
    }
}

TEST_F(BodyBuilders, RevolvedRectangleIsATube)
{
    // Rectangle [1, 2] x [0, 1] in the XZ plane, turned about Z.
    std::vector<Vector3D> corners{{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    Geometry::Plane plane;
    ASSERT_EQ(Geometry::Plane::CreateByNormalAndPoint(c, {0, -1, 0}, {0, 0, 0}, plane), Common::Success);
    Generators::SheetBodyCreator::SurfaceData sheet(0, plane, true);
    for (int i = 0; i < 4; ++i) {
        Geometry::Line l;
        Geometry::Line::CreateByTwoPoints(c, corners[i], corners[i + 1], l);
        sheet.AddCurveData(l, Math::Interval(0, 1), true);
    }
    Generators::BodyReport sr;
    ASSERT_EQ(Generators::SheetBodyCreator::Create(c, sheet, sr), Common::Success);
    struct Case {
        double a1, a2, fraction;
    };
    for (const Case& k : {Case{2 * M_PI, 0, 1.0}, Case{M_PI / 2 + 0.3, 0.3, 0.25}}) {
        Generators::Rotation::Data data(0, sr.GetBody(), Math::Axis3D({0, 0, 0}, {0, 0, 1}), k.a1, k.a2);
        Generators::BodyReport report;
        ASSERT_EQ(Generators::Rotation::Run(c, data, report), Common::Success);
        EXPECT_NEAR(props(c, report.GetBody()).GetVolume(), 3 * M_PI * k.fraction, 1e-7);
    }
}

TEST_F(BodyBuilders, DegenerateInputIsRefusedBeforeTheKernelBuildsAnything)
{
    Generators::BodyReport report;
    EXPECT_EQ(Generators::PrimitiveGenerator::CreateBox(c, {0, Math::LCS3D(), {1, 0, 1}}, report),
              Common::DegenerateGeometry);
    Geometry::Sphere s;
    EXPECT_EQ(Geometry::Sphere::Create(c, Math::LCS3D(), 0.0, s), Common::DegenerateGeometry);
    Geometry::Cylinder cyl;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D(), 1.0, cyl), Common::Success);
    EXPECT_EQ(Generators::PrimitiveGenerator::CreateCylinder(c, {0, cyl, 0.0, -1.0}, report),
              Common::DegenerateGeometry);
    EXPECT_EQ(Generators::Extrusion::Run(c, {0, disc(c, {}, {0, 0, 1}, 1), {0, 0, 1}, 0.0}, report),
              Common::DegenerateGeometry);
    EXPECT_EQ(report.GetBodyCount(), 0u);
    EXPECT_NE(Common::ResultToString(Common::DegenerateGeometry).find("zero"), std::string::npos);
}

TEST_F(BodyBuilders, AffineTransformsScaleTheVolume)
{
    const Topols::Body unit = box(c, {0, 0, 0}, {1, 1, 1});
    struct Case {
        double m[12];
        double volume;
    };
    const Case cases[] = {
        {{2, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0}, 2.0},   // stretched along x
        {{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1.0},  // mirrored
        {{0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}, 1.0},  // turned and moved
    };
    for (const auto& k : cases) {
        Math::AffineMap3D map;
        ASSERT_EQ(map.SetMap(k.m, 12, 1e-7), Common::Success);
        Generators::BodyReport report;
        ASSERT_EQ(Generators::BodyTransformer::Transform(c, {0, unit, map}, report), Common::Success);
        const auto p = props(c, report.GetBody());
        EXPECT_NEAR(p.GetVolume(), k.volume, 1e-9);
        expectNear(p.GetCenterOfMass(), map.Apply({0.5, 0.5, 0.5}), 1e-9);
    }
}

TEST_F(BodyBuilders, SheetFromAClockwiseLoopAsksForTheOtherOrientation)
{
    // Square drawn clockwise seen from +Z: the face of the +Z plane needs it reversed.
    std::vector<Vector3D> p{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    Geometry::Plane plane;
    Geometry::Plane::CreateByNormalAndPoint(c, {0, 0, 1}, {0, 0, 0}, plane);
    for (bool forward : {true, false}) {
        Generators::SheetBodyCreator::SurfaceData data(0, plane, true);
        for (int i = 0; i < 4; ++i) {
            Geometry::Line l;
            Geometry::Line::CreateByTwoPoints(c, p[i], p[i + 1], l);
            data.AddCurveData(l, Math::Interval(0, 1), forward);
        }
        Generators::BodyReport report;
        const Common::Result r = Generators::SheetBodyCreator::Create(c, data, report);
        EXPECT_EQ(r, forward ? Common::OrientationMismatch : Common::Success);
        if (r == Common::Success) {
            EXPECT_NEAR(props(c, report.GetBody()).GetArea(), 1.0, 1e-12);
            Vector3D n;
            report.GetBody().GetFace(0).GetSurface().EvaluateNormal(c, 0.2, 0.2, n);
            EXPECT_EQ(report.GetBody().GetFace(0).GetOrientation(), true);
        }
    }
    // Asked for the opposite sense, the clockwise loop is right as drawn.
    Generators::SheetBodyCreator::SurfaceData opposite(0, plane, false);
    for (int i = 0; i < 4; ++i) {
        Geometry::Line l;
        Geometry::Line::CreateByTwoPoints(c, p[i], p[i + 1], l);
        opposite.AddCurveData(l, Math::Interval(0, 1), true);
    }
    Generators::BodyReport reversed;
    ASSERT_EQ(Generators::SheetBodyCreator::Create(c, opposite, reversed), Common::Success);
    EXPECT_FALSE(reversed.GetBody().GetFace(0).GetOrientation());
    EXPECT_NEAR(props(c, reversed.GetBody()).GetArea(), 1.0, 1e-12);
    // An open chain is not a section.
    Generators::SheetBodyCreator::SurfaceData open(0, plane, true);
    Geometry::Line l;
    Geometry::Line::CreateByTwoPoints(c, p[0], p[1], l);
    open.AddCurveData(l, Math::Interval(0, 1), true);
    Generators::BodyReport report;
    EXPECT_EQ(Generators::SheetBodyCreator::Create(c, open, report), Common::ContourNotClosed);
}

TEST_F(BodyBuilders, SewnFacesOfACubeCloseIntoASolid)
{
    const Topols::Body cube = box(c, {0, 0, 0}, {1, 1, 1});
    std::vector<Topols::Body> faces;
    for (const auto& f : cube.GetFaces()) {
        Generators::BodyReport r;
        ASSERT_EQ(Generators::SheetBodyCreator::Create(c, Generators::SheetBodyCreator::FaceData(0, f), r),
                  Common::Success);
        faces.push_back(r.GetBody());
    }
    Generators::BodyReport report;
    ASSERT_EQ(Generators::Sewing::Run(c, {0, faces, 1e-6, true, true, true}, report), Common::Success);
    EXPECT_EQ(report.GetBody().GetBodyType(), Topols::Body::Solid);
    EXPECT_NEAR(props(c, report.GetBody()).GetVolume(), 1.0, 1e-9);
}

TEST_F(BodyBuilders, LoftBetweenTwoPolesAndACircleIsClosed)
{
    const Topols::Body middle = disc(c, {0, 0, 0}, {0, 0, 1}, 1.0);
    auto pole = [&](double z) {
        Generators::BodyReport r;
        Generators::AcornBodyCreator::Create(c, {0, {0, 0, z}}, r);
        return r.GetBody();
    };
    const Topols::Body top = pole(1), bottom = pole(-1);
    Generators::Loft::Data data(
        1, {{bottom, bottom.GetVertex(0)}, {middle, middle.GetVertex(0)}, {top, top.GetVertex(0)}});
    Generators::BodyReport report;
    ASSERT_EQ(Generators::Loft::Run(c, data, report), Common::Success);
    ASSERT_EQ(report.GetBody().GetBodyType(), Topols::Body::Solid);
    const double v = props(c, report.GetBody()).GetVolume();
    // Between the double cone (2 pi / 3) and the cylinder around it (2 pi).
    EXPECT_GT(v, 2 * M_PI / 3);
    EXPECT_LT(v, 2 * M_PI);
}
