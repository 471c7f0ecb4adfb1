// Surfaces and distance entities carried by maps that scale, stretch or shear.
#include "KernelFixture.h"

#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Utils.h"

using namespace kerneltest;

namespace {

// One test maps surfaces and compares them point by point with the mapped originals; the other
// hands the map to a distance entity and compares with distances known by hand. Both write their
// maps as three columns and a translation and turn them into kernel maps through the helper.
class ScaledMaps : public ::testing::Test {
protected:
    Common::Context c = makeContext();
    Math::AffineMap3D map(const std::array<double, 12>& m)
    {
        Math::AffineMap3D a;
        EXPECT_EQ(a.SetMap(m.data(), 12, 1e-7), Common::Success);
        return a;
    }
};

// Checks both the kind of the result and its position. The first map, for example, takes the
// sphere about (1, 0, 0) with radius 1.5 to one about (3, 2, 3) with radius 3.
TEST_F(ScaledMaps, MappedSurfaceHoldsTheImageOfEveryPoint)
{
    Geometry::Sphere sphere;
    ASSERT_EQ(Geometry::Sphere::Create(c, Math::LCS3D({1, 0, 0}), 1.5, sphere), Common::Success);
    Geometry::Plane plane;
    ASSERT_EQ(Geometry::Plane::CreateByNormalAndPoint(c, {1, 1, 1}, {0, 0, 1}, plane), Common::Success);
    struct Case {
        const char* name;
        // The table holds references, so the sphere and the plane declared above must outlive it.
        const Geometry::Surface& surface;
        std::array<double, 12> m;
        // Equal scaling, mirrored or not, keeps a sphere a sphere; stretching or shearing makes an
        // ellipsoid, which is expected as a spline. A plane stays a plane even when sheared.
        int type;  // expected kind of the result
    } cases[] = {
        {"sphere scaled by 2 and moved stays a sphere",
         sphere,
         {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3},
         Geometry::TypeSphere},
        {"sphere scaled by 3 and mirrored", sphere, {-3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}, Geometry::TypeSphere},
        {"sphere stretched along x becomes a spline",
         sphere,
         {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         Geometry::TypeNURBSSurface},
        {"sphere sheared", sphere, {1, 0, 0, 0.5, 1, 0, 0, 0, 1, 0, 0, 0}, Geometry::TypeNURBSSurface},
        {"plane sheared stays a plane", plane, {1, 0, 0, 2, 1, 0, 0, 0, 1, 0, 0, 4}, Geometry::TypePlane},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Math::AffineMap3D a = map(k.m);
        Geometry::Surface mapped;
        ASSERT_EQ(k.surface.Transform(c, a, 1e-7, mapped, false), Common::Success);
        EXPECT_EQ(mapped.GetType(), k.type);
        for (double u : {0.3, 1.7, 4.0})
            for (double v : {-1.0, 0.2, 1.1}) {
                Vector3D p;
                ASSERT_EQ(k.surface.EvaluatePoint(c, u, v, p), Common::Success);
                // The expected point is computed by mapping the original surface's point,
                // independently of the mapped surface.
                const Vector3D image = a.Apply(p);
                Math::Vector2D uv;
                // The mapped surface need not keep the original's parameters, as when a sphere
                // becomes a spline, so the point is searched for instead of evaluated at the same
                // u and v.
                ASSERT_EQ(mapped.FindNearestPoint(c, {image, image, 1e-9}, uv), Common::Success);
                Vector3D q;
                mapped.EvaluatePoint(c, uv.x(), uv.y(), q);
                EXPECT_LT(q.DistanceTo(image), 1e-7);
            }
    }
    // An unbounded curved surface has no finite spline form to carry through a stretch.
    Geometry::Cylinder cylinder;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D({0, 0, 0}), 1.0, cylinder), Common::Success);
    Geometry::Surface mapped;
    // Doubling x alone would turn the circular section into an ellipse, so the result could not
    // remain a cylinder; the refusal must come back as a result code.
    EXPECT_EQ(cylinder.Transform(c, map({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}), 1e-7, mapped, false),
              Common::NotSupported);
}

// The body itself is left as it is, and the map travels with the entity given to the calculator.
TEST_F(ScaledMaps, DistanceToAScaledOrStretchedBody)
{
    const Topols::Body unit = box(c, {0, 0, 0}, {1, 1, 1});
    // In each successful case the point faces one side of the mapped cube squarely, so the
    // distance is a difference along one axis. Stretched along z, the top rises to 4 * 1 + 1 = 5,
    // and from z = 7 that leaves 2. The last map has a zero third column, which loses z, so an
    // error is expected and its distance is a filler.
    struct Case {
        const char* name;
        std::array<double, 12> m;
        Vector3D from;
        double distance;
        Common::Result result;
    } cases[] = {
        {"scaled by 2: the box reaches x = 2",
         {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0},
         {5, 0.5, 0.5},
         3.0,
         Common::Success},
        {"stretched by 3 along x", {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {5, 0.5, 0.5}, 2.0, Common::Success},
        {"stretched along z, seen from above",
         {1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 1},
         {0.5, 0.5, 7},
         2.0,
         Common::Success},
        {"flattened to nothing", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {5, 0.5, 0.5}, 0.0, Common::DegenerateGeometry},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Utils::DistanceCalculator::Report report;
        const Utils::DistanceCalculator::Data data(Utils::DistanceCalculator::Entity(unit, map(k.m)),
                                                   Utils::DistanceCalculator::Entity(k.from), 1e-7);
        ASSERT_EQ(Utils::DistanceCalculator::FindGlobal(c, data, report), k.result);
        // The distance is compared only where success is expected, since the flattened case has
        // none to check.
        if (k.result == Common::Success) {
            EXPECT_NEAR(report.GetDistance(), k.distance, 1e-7);
        }
    }
}

}  // namespace
