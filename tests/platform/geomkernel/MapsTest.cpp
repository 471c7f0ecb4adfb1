// Affine maps: the twelve-value exchange form, composition order, inverse, and boxes under maps.
#include "KernelFixture.h"

using namespace kerneltest;

// Pins down the layout that the other kernel tests rely on when they write maps as twelve numbers,
// and checks that the count passed along selects what is read back.
TEST(KernelMaps, ExchangeFormIsColumnsThenTranslation)
{
    const double values[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};  // x -> y, y -> -x
    Math::AffineMap3D map;
    ASSERT_EQ(map.SetMap(values, 12, 1e-7), Common::Success);
    // (1, 0, 0) picks the first column (0, 1, 0), and adding the translation (5, 6, 7) gives (5,
    // 7, 7).
    expectNear(map.Apply({1, 0, 0}), {5, 7, 7}, 1e-15);
    expectNear(map.Apply({0, 1, 0}), {4, 6, 7}, 1e-15);
    double back[12], t[3];
    ASSERT_EQ(map.GetMap(back, 12), Common::Success);
    // Asking for three values returns the translation alone; a count of nine is refused by SetMap
    // below.
    ASSERT_EQ(map.GetMap(t, 3), Common::Success);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back[i], values[i]);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(map.SetMap(values, 9, 1e-7), Common::InvalidArgument);
}

// Each case builds a map step by step, then checks one point forwards and back through the
// inverse.
TEST(KernelMaps, CompositionAppliesTheExistingMapFirst)
{
    struct Case {
        const char* name;
        std::function<void(Math::AffineMap3D&)> build;
        Vector3D from, to;
    };
    const Case cases[] = {
        {"turn about z through (1,0,0), then shift",
         [](auto& m) {
             // The turn takes (2, 0, 0) to (1, 1, 0), and the shift lifts it to (1, 1, 3).
             m.Rotate({1, 0, 0}, {0, 0, 1}, M_PI / 2, 1e-7);
             m.Transfer({0, 0, 3});
         },
         {2, 0, 0},
         {1, 1, 3}},
        {"shift, then mirror in x = 0",
         [](auto& m) {
             // This case tells the order apart: shifting first gives (2, 2, 3) and then (-2, 2,
             // 3), while mirroring first would give (0, 2, 3).
             m.Transfer({1, 0, 0});
             m.Reflect({0, 0, 0}, {1, 0, 0}, 1e-7);
         },
         {1, 2, 3},
         {-2, 2, 3}},
        {"mirror, then the turn given as a second map",
         [](auto& m) {
             m.Reflect({0, 0, 0}, {0, 0, 1}, 1e-7);
             Math::AffineMap3D turn;
             turn.Rotate({0, 0, 0}, {1, 0, 0}, M_PI, 1e-7);
             // The mirror gives (1, 2, -3), and the half turn about x then gives (1, -2, 3).
             m.MultiplySelf(turn, 1e-7, 1e-9);
         },
         {1, 2, 3},
         {1, -2, 3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Math::AffineMap3D m;
        k.build(m);
        expectNear(m.Apply(k.from), k.to, 1e-12);
        Math::AffineMap3D inv;
        ASSERT_EQ(m.InvMap(inv), Common::Success);
        expectNear(inv.Apply(k.to), k.from, 1e-12);
    }
    Math::AffineMap3D flat;
    // The zero second column drops y, so many points share one image and no inverse exists.
    const double singular[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    flat.SetMap(singular, 12, 1e-7);
    Math::AffineMap3D none;
    EXPECT_EQ(flat.InvMap(none), Common::DegenerateGeometry);
}

TEST(KernelMaps, BoxesUnderMapsAndUnions)
{
    Math::BoundingBox empty;
    EXPECT_TRUE(empty.IsEmpty());
    Math::BoundingBox a({0, 0, 0}, {1, 2, 3});
    // An empty box must add nothing to a union; were it treated as a point at the origin, boxes
    // away from the origin would grow.
    Math::BoundingBox u = Math::BoundingBox::Union(empty, a);
    expectNear(u.GetMax(), {1, 2, 3}, 0);
    // The norm is the length of the diagonal: 1 + 4 + 9 = 14 under the root.
    EXPECT_NEAR(u.GetNorm(1e-7, 0), std::sqrt(14.0), 1e-15);
    Math::AffineMap3D turn;
    turn.Rotate({0, 0, 0}, {0, 0, 1}, M_PI / 2, 1e-7);
    // The box is changed in place. The quarter turn sends (x, y) to (-y, x), so y from 0 to 2
    // becomes x from -2 to 0, and the corners must be sorted again into minimum and maximum.
    a.SelfMapping(turn);
    expectNear(a.GetMin(), {-2, 0, 0}, 1e-12);
    expectNear(a.GetMax(), {0, 1, 3}, 1e-12);
    // 1.5 lies a quarter of the way from 1 to 3, and a quarter of the way from 10 to 20 is 12.5.
    EXPECT_DOUBLE_EQ(Math::Interval::ConvertParamFromInterval1ToInterval2(1.5, {1, 3}, {10, 20}), 12.5);
}
