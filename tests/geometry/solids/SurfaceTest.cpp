// Surfaces read from model text: the function surface passes through f at its grid and its kernel
// sheet has the closed-form area of the plane it samples; copies move only the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/ru/Queries.h"
#include "geometry/surfaces/SurfaceConstructions.h"
#include "model/core/KernelSession.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;

std::string ReadFixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "solids.mlr"); }

TEST(SurfaceText, FunctionSurfacePassesThroughItsGridAndHasThePlaneArea)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    auto* w = model.Find<dmsSurfaceFunctionXY>("W");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->BringUpToDate());
    EXPECT_EQ(w->m_N1, 3u);
    EXPECT_EQ(w->m_N2, 5u);
    EXPECT_EQ(w->m_surface_style, 2);
    ASSERT_EQ(w->points.size(), 15u);
    // x outer from -1 by 1, y inner from -1 by 0.5; z = x / 2.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 5; ++j) {
            const Vector3& p = w->points[i * 5 + j];
            EXPECT_NEAR(p.x, -1.0 + i, 1e-12);
            EXPECT_NEAR(p.y, -1.0 + 0.5 * j, 1e-12);
            EXPECT_NEAR(p.z, p.x * 0.5, 1e-12);
        }
    // The plane z = x/2 over 2 × 2: area 4·√(1 + 1/4).
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    ASSERT_TRUE(context);
    MassInertia mip;
    double area = 0;
    ASSERT_EQ(ru::get_mip_and_area(*context, w->m_rgk_body_in_LSK, 1.0, mip, area), 0);
    EXPECT_NEAR(area, 4.0 * std::sqrt(1.25), 1e-6);
}

TEST(SurfaceText, CopiesMoveTurnAndMirrorTheFrame)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    auto* moved = model.Find<dmsSurface>("WM");
    ASSERT_TRUE(moved && moved->BringUpToDate());
    ExpectNear(moved->m_LSK_in_SKP.origin, {0, 0, 1});
    auto* turned = model.Find<dmsSurface>("WR");
    ASSERT_TRUE(turned && turned->BringUpToDate());
    ExpectNear(turned->m_LSK_in_SKP.axes.column(0), {0, 1, 0});
    auto* mirrored = model.Find<dmsSurface>("WMi");
    ASSERT_TRUE(mirrored && mirrored->BringUpToDate());
    ExpectNear(mirrored->m_LSK_in_SKP.axes.column(0), {-1, 0, 0});
    ExpectNear(mirrored->m_LSK_in_SKP.axes.column(1), {0, 1, 0});
}

TEST(SurfaceText, GridCountBelowTwoAndConstructionsNotBuiltYet)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\nfunction f(x[m], y[m]) = #x;\n"), 0)
        << model.Messages();
    model.ClearCodes();
    model.Read("surface S = functionXY(C, f, n1 = 1);\n");
    EXPECT_TRUE(model.Logged(12, 5)) << model.Messages();
    model.ClearCodes();
    model.Read("string path = \"points.tbl\";\nsurface T = tableSurface(C, path);\n");
    EXPECT_NE(model.Messages().find("< T >"), std::string::npos) << model.Messages();
}

}  // namespace
