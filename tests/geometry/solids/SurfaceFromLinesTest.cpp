// Surfaces made from lines — extruded, revolved and swept — with their areas against closed forms
// (Pappus for the revolved ones) and the checks of their inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/ru/Queries.h"
#include "geometry/surfaces/SurfaceFromLines.h"
#include "model/core/KernelSession.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

constexpr const char* kBase = "point O = point(0, 0, 0);\npoint Top = point(0, 0, 1);\n"
                              "point C = point(1, 0, 0);\npoint C2 = point(1, 0, 2);\npoint R = point(2, 0, 0);\n"
                              "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "list OT = list(O, Top);\nline Axis = polyLine(OT);\n"
                              "list CC2 = list(C, C2);\nline Side = polyLine(CC2);\n"
                              "line Small = circle(O, ez, 0.05 [m]);\nline Ring = circle(R, ey, 0.5 [m]);\n"
                              "line Section = circle(C, ey, 0.1 [m]);\n";

// The area and the area centre (in the global frame) of a surface.
struct AreaOf {
    double area = 0;
    Vector3 centre;
};

AreaOf Area(dmsSurface* surface)
{
    AreaOf out;
    EXPECT_TRUE(surface);
    if (!surface)
        return out;
    EXPECT_TRUE(surface->BringUpToDate());
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    MassInertia mip;
    EXPECT_EQ(ru::get_mip_and_area(*context, surface->m_rgk_body_in_LSK, 1.0, mip, out.area), 0);
    const CoordinateFrame& f = surface->m_LSK_in_SKP;
    out.centre = f.axes * Vector3{mip.cx, mip.cy, mip.cz} + f.origin;
    return out;
}

// A segment at distance 1 turned about z: the cylinder's side 2π·1·2 (half of it for a half turn);
// a circle r = 0.5 about (2, 0, 0) turned: the torus 4π²Rr. Extruded circle: 2πrh; a circle swept
// along a line: the same.
TEST(SurfaceFromLines, AreasMatchTheirClosedForms)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "surface Cyl = revolve(Side, ez);\n"
                                              "surface Half = revolve(Side, ez, spinFis = 180 [deg]);\n"
                                              "surface Tor = revolve(Ring, ez);\n"
                                              "surface Ex = extrude(Small, ez, 0.2 [m]);\n"
                                              "surface Sw = sweep(Small, Axis);\n"),
              0)
        << model.Messages();
    EXPECT_TRUE(model.Codes().empty()) << model.Messages();
    EXPECT_NEAR(Area(model.Find<dmsSurface>("Cyl")).area, 4 * M_PI, 1e-5);
    EXPECT_NEAR(Area(model.Find<dmsSurface>("Half")).area, 2 * M_PI, 1e-5);
    EXPECT_NEAR(Area(model.Find<dmsSurface>("Tor")).area, 4 * M_PI * M_PI * 2 * 0.5, 1e-4);
    const AreaOf ex = Area(model.Find<dmsSurface>("Ex"));
    EXPECT_NEAR(ex.area, 2 * M_PI * 0.05 * 0.2, 1e-6);
    EXPECT_NEAR(ex.centre.z, 0.1, 1e-6);
    EXPECT_NEAR(Area(model.Find<dmsSurface>("Sw")).area, 2 * M_PI * 0.05, 1e-4);
}

// The start vector is a direction in space. A circle r = 0.1 at distance 1 in the plane through
// the z axis, turned a quarter about z (so its own frame is turned), is revolved half about z from
// the start vector: from ex it spans y > 0, from ey (where the circle lies) x < 0. The area centre lies
// (2R² + r²)/(πR) from the axis along the middle of the half.
TEST(SurfaceFromLines, RevolveStartVectorIsADirectionInSpace)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "line Turned = rotate(Section, ez, 90 [deg]);\n"
                                              "surface Hx = revolve(Turned, ez, spinFis = 180 [deg], spinV0s = ex);\n"
                                              "surface Hy = revolve(Turned, ez, spinFis = 180 [deg], spinV0s = ey);\n"),
              0)
        << model.Messages();
    const double R = 1, r = 0.1, d = (2 * R * R + r * r) / (M_PI * R);
    const AreaOf hx = Area(model.Find<dmsSurface>("Hx"));
    const AreaOf hy = Area(model.Find<dmsSurface>("Hy"));
    EXPECT_NEAR(hx.area, 2 * M_PI * M_PI * R * r, 1e-4);
    EXPECT_NEAR(hx.centre.x, 0, 1e-4);
    EXPECT_NEAR(hx.centre.y, d, 1e-4);
    EXPECT_NEAR(hy.centre.x, -d, 1e-4);
    EXPECT_NEAR(hy.centre.y, 0, 1e-4);
}

struct CheckCase {
    const char* statement;
    int group;
    int code;
};

TEST(SurfaceFromLines, FaultyInputsAreReported)
{
    const CheckCase cases[] = {
        {"surface X = revolve(Side, ez, spinFis = 0);", 14, 15},
        {"surface X = revolve(Side, ez, spinFis = 7);", 14, 15},
        {"surface X = revolve(Side, ez, spinV0s = ez);", 14, 16},
        {"surface X = extrude(Small, ez, 1 [kg]);", 5, 103},
        {"surface X = sweep(Small, Axis, sweepScaleLaw = grow);", 14, 20},
        {"surface X = sweep(Small, Axis, sweepScaleMode = scaleSize:);", 14, 20},
        {"surface X = sweep(Small, Axis, sweepScaleLaw = grow, sweepScaleMode = scalePosition:);", 14, 19},
        {"surface X = sweep(Small, Axis, sweepScaleLaw = dip, sweepScaleMode = scaleAll:);", 14, 18},
        {"surface X = sweep(Section, Ring, sweepTwist = half);", 14, 21},
        {"surface X = sweep(Section, Ring, sweepScaleLaw = grow, sweepScaleMode = scaleAll:);", 14, 22},
    };
    for (const CheckCase& c : cases) {
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(std::string(kBase) + "function grow(t[]) = 1 + #t;\n"
                                                  "function dip(t[]) = 1 - 3 * #t;\n"
                                                  "function half(t[]) = 0.5 [rad] * #t;\n"),
                  0)
            << model.Messages();
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
    // A whole turn and a little under the zero tolerance more is accepted.
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "surface Full = revolve(Side, ez, spinFis = 6.283185307179587);\n"), 0)
        << model.Messages();
    EXPECT_TRUE(model.Codes().empty()) << model.Messages();
}

}  // namespace
