// The body builders of the ru layer: frames, Booleans on copies, sections, extrusions, rotations,
// sphere lines and directional spheres, and the refusal of degenerate input.
#include "RuFixture.h"

#include "geometry/ru/CharacteristicPoints.h"

using RGK::Math::Vector3D;
using RGK::Topols::Body;

class RuBuilders : public RuTest {};

TEST_F(RuBuilders, DegenerateInputIsRefusedAndTheOutputKept)
{
    Body keep;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D(), {1, 1, 1}, keep), 0);
    const Body before = keep;
    ru::ExtrudeWireframeData wf;
    ru::RotationWireframeData rwf;
    ru::RgkCurves curves;
    ru::RgkIntervals intervals;
    polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, curves, intervals);
    RGK::Geometry::Plane plane;
    RGK::Geometry::Plane::CreateByNormalAndPoint(context(), {0, 0, 1}, {0, 0, 0}, plane);
    const std::vector<std::pair<const char*, RGK::Common::Result>> cases = {
        {"box of zero height", ru::make_box(context(), RGK::Math::LCS3D(), {1, 1, 0}, keep)},
        {"cylinder of zero radius", ru::make_cylinder(context(), RGK::Math::LCS3D(), 0.0, 1.0, keep)},
        {"cylinder of negative height", ru::make_cylinder(context(), RGK::Math::LCS3D(), 1.0, -1.0, keep)},
        {"sphere of negative radius", ru::make_sphere(context(), {0, 0, 0}, -1.0, keep)},
        {"plane sheet of zero size", ru::make_plane_sheet_body(context(), 0.0, 1.0, keep)},
        {"extrusion between equal points", ru::make_extrude(context(), curves, intervals, {1, 1, 1}, {1, 1, 1}, keep)},
        {"extrusion of zero thickness", ru::make_extrude_with_projection_plane_and_wireframe_data(
                                            context(), curves, intervals, plane, {0, 0, 1}, 0.0, keep, wf)},
        {"rotation about a zero axis",
         ru::make_rotate_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 0}, {}, 1.0, keep, rwf)},
        {"sphere line of zero radius", ru::make_sphere_line(context(), 0.0, 2.0, keep)},
    };
    for (const auto& [name, result] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result, RGK::Common::DegenerateGeometry);
        EXPECT_TRUE(keep == before);
    }
}

TEST_F(RuBuilders, BooleanOnCopiesAccumulatesIntoTheTarget)
{
    Body acc, tool;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({0, 0, 0}), {1, 1, 1}, acc), 0);
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({0.5, 0, 0}), {1, 1, 1}, tool), 0);
    ASSERT_EQ(ru::make_boolean_copy_inputs(context(), acc, tool, RGK::Generators::Boolean::Function::Unite, acc), 0);
    EXPECT_NEAR(volume(acc), 1.5, 1e-9);
    EXPECT_NEAR(volume(tool), 1.0, 1e-9);
    ASSERT_EQ(ru::make_boolean_copy_inputs(context(), acc, tool, RGK::Generators::Boolean::Function::Subtract, acc), 0);
    EXPECT_NEAR(volume(acc), 0.5, 1e-9);
}

TEST_F(RuBuilders, FrameTransforms)
{
    Body unit;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D(), {1, 1, 1}, unit), 0);
    CoordinateFrame sk;
    sk.origin = {1, 2, 3};
    sk.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    auto centre = [&](const Body& b) {
        MassInertia mip;
        EXPECT_EQ(ru::get_mip_with_bbox_precision(context(), b, 1.0, mip), 0);
        return Vector3D(mip.cx, mip.cy, mip.cz);
    };
    Body same, inverse, global;
    ASSERT_EQ(ru::transform_body_from_SK1_to_SK2_copy_inputs(context(), unit, sk, sk, same), 0);
    expectNear3(centre(same), {0.5, 0.5, 0.5}, 1e-9);
    // From the identity into sk: global point g -> R^T (g - o).
    ASSERT_EQ(ru::transform_body_from_SK1_to_SK2_copy_inputs(context(), unit, CoordinateFrame{}, sk, inverse), 0);
    expectNear3(centre(inverse), {-1.5, 0.5, -2.5}, 1e-9);
    ASSERT_EQ(ru::transform_body_from_LSK_to_SKP_copy_inputs(context(), unit, sk, global), 0);
    expectNear3(centre(global), {0.5, 2.5, 3.5}, 1e-9);
    Body copy;
    ASSERT_EQ(ru::transform_body_from_LSK_to_SKP_copy_inputs(context(), unit, CoordinateFrame{}, copy), 0);
    EXPECT_FALSE(copy == unit);  // an independent copy
    expectNear3(centre(copy), {0.5, 0.5, 0.5}, 1e-12);
}

TEST_F(RuBuilders, SectionsOnAPlane)
{
    RGK::Geometry::Plane z0;
    RGK::Geometry::Plane::CreateByNormalAndPoint(context(), {0, 0, 1}, {0, 0, 0}, z0);
    auto area = [&](const Body& b) {
        MassInertia mip;
        double a = 0;
        EXPECT_EQ(ru::get_mip_and_area(context(), b, 1.0, mip, a), 0);
        return a;
    };
    {
        const auto c = circle({0, 0, 0}, {0, 0, 1}, 2.0);
        RGK::Math::Interval i;
        c.GetInterval(i);
        Body disc;
        ASSERT_EQ(ru::make_section_on_surface(context(), z0, {c}, {i}, disc), 0);
        EXPECT_NEAR(area(disc), 4 * M_PI, 1e-9);
        EXPECT_EQ(disc.GetEdgeCount(), 1u);  // no closing segment
    }
    {
        // Half circle from (2,0) over the top to (-2,0): closed by the diameter.
        const auto c = circle({0, 0, 0}, {0, 0, 1}, 2.0);
        Body half;
        ASSERT_EQ(ru::make_section_on_surface(context(), z0, {c}, {RGK::Math::Interval(0, M_PI)}, half), 0);
        EXPECT_NEAR(area(half), 2 * M_PI, 1e-9);
        EXPECT_EQ(half.GetEdgeCount(), 2u);
    }
    {
        // A chain whose end misses its start by less than the precision is closed already.
        ru::RgkCurves curves;
        ru::RgkIntervals intervals;
        polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1e-9, 0}}, curves, intervals);
        curves.push_back(circle({5, 5, 0}, {0, 0, 1}, 1.0));  // no interval: left out
        Body square;
        ASSERT_EQ(ru::make_section_on_surface(context(), z0, curves, intervals, square), 0);
        EXPECT_EQ(square.GetEdgeCount(), 4u);
        EXPECT_NEAR(area(square), 1.0, 1e-8);
    }
}

TEST_F(RuBuilders, ExtrusionWithWireframeData)
{
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        ru::RgkCurves curves;
        ru::RgkIntervals intervals;
        std::vector<Vector3D> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
        if (clockwise)
            std::reverse(square.begin(), square.end());
        polygon(square, curves, intervals);
        ru::ExtrudeWireframeData wf;
        Body solid;
        ASSERT_EQ(ru::make_extrude_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 2}, solid, wf),
                  0);
        expectNear3(wf.direction, {0, 0, 1}, 1e-15);
        EXPECT_EQ(wf.length, 2.0);
        EXPECT_EQ(wf.profile_body.GetBodyType(), RGK::Topols::Body::Sheet);
        EXPECT_NEAR(volume(solid), 2.0, 1e-9);
        RGK::Math::BoundingBox box;
        solid.FindBoundingBox(context(), box);
        // Boxes may exceed the body by the linear precision.
        expectNear3(box.GetMin(), {0, 0, 0}, 1e-6);
        expectNear3(box.GetMax(), {1, 1, 2}, 1e-6);
    }
}

TEST_F(RuBuilders, RotationsAndTheirStartAngle)
{
    ru::RgkCurves curves;
    ru::RgkIntervals intervals;
    polygon({{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}}, curves, intervals);
    ru::RotationWireframeData wf;
    wf.start_angle = 123.0;
    Body tube, quarter;
    ASSERT_EQ(
        ru::make_rotate_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 1}, {}, 2 * M_PI, tube, wf),
        0);
    EXPECT_NEAR(volume(tube), 3 * M_PI, 1e-7);
    EXPECT_EQ(wf.start_angle, 123.0);
    EXPECT_EQ(wf.angle, 2 * M_PI);
    // Spin base along +Y: the quarter starts at the Y axis and turns on to -X.
    ASSERT_EQ(ru::make_rotate_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 1}, Vector3D(0, 1, 0),
                                                  M_PI / 2, quarter, wf),
              0);
    EXPECT_NEAR(wf.start_angle, M_PI / 2, 1e-12);
    MassInertia mip;
    ASSERT_EQ(ru::get_mip_with_bbox_precision(context(), quarter, 1.0, mip), 0);
    EXPECT_LT(mip.cx, -0.5);
    EXPECT_GT(mip.cy, 0.5);
    Body surface;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), curves, intervals, {0, 0, 0}, {0, 0, 1}, {},
                                                            2 * M_PI, surface, wf),
              0);
    EXPECT_EQ(wf.profile_body.GetBodyType(), RGK::Topols::Body::Wire);
    EXPECT_EQ(surface.GetBodyType(), RGK::Topols::Body::Sheet);
}

TEST_F(RuBuilders, SphereLineIsACapsule)
{
    Body capsule;
    ASSERT_EQ(ru::make_sphere_line(context(), 1.0, 4.0, capsule), 0);
    RGK::Math::BoundingBox box;
    ASSERT_EQ(capsule.FindBoundingBox(context(), box), 0);
    EXPECT_NEAR(box.GetMin().x(), -3.0, 1e-6);
    EXPECT_NEAR(box.GetMax().x(), 3.0, 1e-6);
    EXPECT_NEAR(box.GetSizeY(), 2.0, 1e-6);
    EXPECT_NEAR(volume(capsule), M_PI * 4.0 + 4.0 / 3.0 * M_PI, 1e-6);
}

TEST_F(RuBuilders, DirectionalSpheres)
{
    RGK::Geometry::Line line;
    RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {3, 0, 0}, line);
    Body capsule;
    ASSERT_EQ(ru::make_sphere_directional(context(), line, RGK::Math::Interval(0, 3), 0.5, capsule), 0);
    EXPECT_NEAR(volume(capsule), M_PI * 0.25 * 3 + 4.0 / 3.0 * M_PI * 0.125, 1e-6);
    const auto ring = circle({0, 0, 0}, {0, 0, 1}, 2.0);
    RGK::Math::Interval full;
    ring.GetInterval(full);
    Body torus;
    ASSERT_EQ(ru::make_sphere_directional(context(), ring, full, 0.5, torus), 0);
    EXPECT_NEAR(volume(torus), 2 * M_PI * M_PI * 2.0 * 0.25, 1e-4);  // no end spheres
}

TEST_F(RuBuilders, NonPlanarCurvesLieOnTheLowestBoxFace)
{
    ru::RgkCurves curves;
    ru::RgkIntervals intervals;
    polygon({{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0}}, curves, intervals);
    Body sheet;
    ASSERT_EQ(ru::make_sheet_body_from_non_planar_curves(context(), curves, intervals, sheet), 0);
    RGK::Math::BoundingBox box;
    sheet.FindBoundingBox(context(), box);
    EXPECT_NEAR(box.GetSizeZ(), 0.0, 1e-6);
    EXPECT_NEAR(box.GetMin().z(), 0.0, 1e-6);
}

TEST_F(RuBuilders, SurfaceThroughPointsAndSuperellipsoid)
{
    std::vector<Vector3D> grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            grid.push_back({double(i), double(j), 0.0});
    Body sheet;
    ASSERT_EQ(ru::make_sheet_body_from_nurbs_surface_from_points(context(), 3, 4, grid, 2, 2, sheet), 0);
    MassInertia mip;
    double area = 0;
    ASSERT_EQ(ru::get_mip_and_area(context(), sheet, 1.0, mip, area), 0);
    EXPECT_NEAR(area, 6.0, 1e-7);

    std::vector<std::vector<Vector3D>> rows{{{0, 0, -1}}};
    for (double z : {-0.5, 0.0, 0.5}) {
        std::vector<Vector3D> row;
        const double r = std::sqrt(1 - z * z);
        for (int k = 0; k < 16; ++k)
            row.push_back({r * std::cos(k * M_PI / 8), r * std::sin(k * M_PI / 8), z});
        rows.push_back(row);
    }
    rows.push_back({{0, 0, 1}});
    Body blob;
    ASSERT_EQ(ru::make_superellipsoid(context(), rows, blob), 0);
    EXPECT_EQ(blob.GetBodyType(), RGK::Topols::Body::Solid);
    EXPECT_NEAR(volume(blob), 4.0 / 3.0 * M_PI, 0.1);
}

TEST_F(RuBuilders, CharacteristicPoints)
{
    auto points = [&](const Body& b) {
        std::vector<Vector3> out;
        EXPECT_EQ(ru::get_characteristic_points(context(), b, out), 0);
        return out;
    };
    Body cube, cyl, dot, arc;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D(), {1, 1, 1}, cube), 0);
    EXPECT_EQ(points(cube).size(), 8u);
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D(), 1.0, 2.0, cyl), 0);
    const auto c = points(cyl);  // two centres and the two ends of the seam
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(c[1], (Vector3{0, 0, 2}));
    ASSERT_EQ(ru::make_point_body(context(), {1, 2, 3}, dot), 0);
    EXPECT_EQ(points(dot), (std::vector<Vector3>{{1, 2, 3}}));
    ASSERT_EQ(ru::make_wire_body_from_curves(context(), {circle({0, 0, 0}, {0, 0, 1}, 1.0)},
                                             {RGK::Math::Interval(0, M_PI)}, arc),
              0);
    const auto a = points(arc);  // centre and both ends, sorted by x
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NEAR(a[0].x, -1.0, 1e-12);
    EXPECT_NEAR(a[1].x, 0.0, 1e-12);
    EXPECT_NEAR(a[2].x, 1.0, 1e-12);

    // The same arc as a free-form curve (a map that stretches z turns it into a spline): found by
    // its constant curvature.
    RGK::Math::AffineMap3D stretch;
    const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    stretch.SetMap(m, 12, 1e-7);
    RGK::Geometry::Curve spline;
    ASSERT_EQ(circle({0, 0, 0}, {0, 0, 1}, 1.0).Transform(context(), stretch, 1e-7, spline), 0);
    ASSERT_NE(spline.GetType(), RGK::Geometry::TypeCircle);
    Body freeForm;
    ASSERT_EQ(ru::make_wire_body_from_curves(context(), {spline}, {RGK::Math::Interval(0, M_PI)}, freeForm), 0);
    const auto f = points(freeForm);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(f[1].x, 0.0, 1e-7);
    EXPECT_NEAR(f[1].y, 0.0, 1e-7);
}

TEST_F(RuBuilders, EdgePlanarity)
{
    std::vector<Vector3D> helix;
    for (int k = 0; k < 12; ++k)
        helix.push_back({std::cos(0.5 * k), std::sin(0.5 * k), 0.2 * k});
    RGK::Geometry::NURBSCurve spline;
    std::vector<double> knots;
    ASSERT_EQ(
        RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(context(), helix, {}, knots, spline, 3, false, 0, false, 1), 0);
    RGK::Math::Interval i;
    spline.GetInterval(i);
    Body wire;
    ASSERT_EQ(ru::make_wire_body_from_curves(context(), {spline}, {i}, wire), 0);
    bool planar = true;
    ASSERT_EQ(ru::check_is_edge_planar(context(), wire.GetEdge(0), planar), 0);
    EXPECT_FALSE(planar);
    std::vector<Vector3> pts;
    ASSERT_EQ(ru::get_characteristic_points(context(), wire, pts), 0);
    EXPECT_EQ(pts.size(), 2u);  // a space curve offers its ends only
}
