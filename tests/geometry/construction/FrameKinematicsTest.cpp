// Frame kinematics helpers, the curve data of table functions and the node registry of load files.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/construction/FrameKinematics.h"
#include "geometry/construction/TableCurveData.h"
#include "model/tables/Table.h"

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Times(const Matrix3& m, const Vector3& v)
{
    return {m.element(0, 0) * v.x + m.element(0, 1) * v.y + m.element(0, 2) * v.z,
            m.element(1, 0) * v.x + m.element(1, 1) * v.y + m.element(1, 2) * v.z,
            m.element(2, 0) * v.x + m.element(2, 1) * v.y + m.element(2, 2) * v.z};
}

Matrix3 RotationZ(double a)
{
    Matrix3 r;
    r.element(0, 0) = std::cos(a);
    r.element(0, 1) = -std::sin(a);
    r.element(1, 0) = std::sin(a);
    r.element(1, 1) = std::cos(a);
    r.element(2, 2) = 1;
    return r;
}

}  // namespace

TEST(FrameKinematics, CrossMatrixOfTheIdentityIsTheCrossProductMatrix)
{
    const Vector3 p{1, 2, 3};
    Matrix3 out;
    CrossMatrixMul(Matrix3::identity(), p, out);
    const double expected[9] = {0, -3, 2, 3, 0, -1, -2, 1, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(out.m[k], expected[k]) << k;
    CrossMatrixMul(RotationZ(0.4), Vector3{0, 0, 0}, out);
    for (double v : out.m)
        EXPECT_EQ(v, 0.0);
}

TEST(FrameKinematics, SpinAboutZGivesTheCentripetalField)
{
    FrameAccelerationRecord out;
    FrameAcceleration(Matrix3::identity(), {0, 0, 1}, {7, 8, 9}, {0, 0, 0}, out);
    const double expected[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(out.M.m[k], expected[k]) << k;
    EXPECT_EQ(out.a.x, 7);
    EXPECT_EQ(out.a.z, 9);
    // Neither spin nor angular acceleration: M = 0.
    FrameAcceleration(RotationZ(1.0), {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, out);
    for (double v : out.M.m)
        EXPECT_EQ(v, 0.0);
}

TEST(FrameKinematics, FieldMatchesTheRigidBodyFormulaAndKeepsItsOwnOriginAcceleration)
{
    const Matrix3 R = RotationZ(0.5236);
    const Vector3 w{1, 2, 3}, e{0.5, -1, 2}, r{0.3, 0.7, -0.2};
    FrameAccelerationRecord out;
    out.a = {4, 5, 6};
    FrameAcceleration(R, w, out.a, e, out);  // the output's own record as origin acceleration
    EXPECT_EQ(out.a.x, 4);
    EXPECT_EQ(out.a.y, 5);
    EXPECT_EQ(out.a.z, 6);
    const Vector3 g = Times(R, r);
    const Vector3 expected = Cross(e, g) + Cross(w, Cross(w, g));
    const Vector3 got = Times(out.M, r);
    EXPECT_NEAR(got.x, expected.x, 1e-12);
    EXPECT_NEAR(got.y, expected.y, 1e-12);
    EXPECT_NEAR(got.z, expected.z, 1e-12);
}

TEST(FrameKinematics, LengthWithToleranceFrameAndLoad)
{
    EXPECT_EQ(VectorLength({3, 4, 0}, 1e-8), 5.0);
    EXPECT_EQ(VectorLength({1e-9, 0, 0}, 1e-8), 0.0);
    CoordinateFrame f;
    Matrix3 axes = RotationZ(0.3);
    ComposeFrame(f, {1, 2, 3}, axes);
    EXPECT_EQ(f.origin.y, 2);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(f.axes.m[k], axes.m[k]);
    LoadRecord load{1, 2, 3, 4, 5, 6};
    for (double v : ZeroLoad(load))
        EXPECT_EQ(v, 0.0);
}

TEST(TableCurveData, ColumnsBecomeAbscissaeAndOneSeries)
{
    Table table(3, 0, false);
    table.AddRow(std::vector<double>{0, 10, 100});
    table.AddRow(std::vector<double>{1, 11, 101});
    table.AddRow(std::vector<double>{2, 12, 102});
    const PieceLineData data = PieceLineData::FromTableColumns(table, 0, 2);
    EXPECT_EQ(data.x, (std::vector<double>{0, 1, 2}));
    ASSERT_EQ(data.ys.size(), 1u);
    EXPECT_EQ(data.ys[0], (std::vector<double>{100, 101, 102}));
    const PieceLineData none = PieceLineData::FromTableColumns(Table(2, 0, false), 0, 1);
    EXPECT_TRUE(none.x.empty());
    ASSERT_EQ(none.ys.size(), 1u);
    EXPECT_TRUE(none.ys[0].empty());
    const PieceLineData copied({1, 2}, {3, 4});
    EXPECT_EQ(copied.ys, (std::vector<std::vector<double>>{{3, 4}}));
}

TEST(FlexNodeRegistry, RepeatedNodesCountOnceAndLevelsFillTheLowerSets)
{
    FlexNodeRegistry registry;
    int file_a = 0, file_b = 0;
    registry.RegisterLoadFile(&file_a, {5, 3, 5}, 0);
    ASSERT_NE(registry.FileSet(&file_a), nullptr);
    EXPECT_EQ(registry.FileSet(&file_a)->size(), 2u);
    EXPECT_EQ(registry.UseCount({5, 0}), 1);
    EXPECT_EQ(registry.LevelNodes(0), (std::set<int>{3, 5}));
    EXPECT_TRUE(registry.LevelNodes(1).empty());

    registry.RegisterLoadFile(&file_b, {7}, 2);
    EXPECT_EQ(registry.LevelNodes(0), (std::set<int>{3, 5, 7}));
    EXPECT_EQ(registry.LevelNodes(1), (std::set<int>{7}));
    EXPECT_EQ(registry.LevelNodes(2), (std::set<int>{7}));
    registry.RegisterLoadFile(&file_b, {8}, 4);  // no level set for level 4
    EXPECT_EQ(registry.LevelNodes(0).count(8), 0u);
    EXPECT_EQ(registry.UseCount({8, 4}), 1);

    // Registering again replaces the file's set and counts its nodes again.
    registry.RegisterLoadFile(&file_a, {5}, 0);
    EXPECT_EQ(registry.FileSet(&file_a)->size(), 1u);
    EXPECT_EQ(registry.UseCount({5, 0}), 2);
    EXPECT_EQ(registry.UseCount({3, 0}), 1);
    EXPECT_EQ(registry.FileSet(&file_b)->size(), 1u);
}

// The registry the flexible body's mesh keeps for its load files and sensors: single requests add to a set,
// a negative index names no node, and each level keeps its nodes in the order they entered it.
TEST(FlexNodeRegistry, SingleRequestsAddAndLevelsKeepTheirOrder)
{
    FlexNodeRegistry registry;
    int file = 0, sensor = 0;
    registry.RegisterLoadFile(&file, {9, -1, 4}, 0);
    EXPECT_EQ(registry.FileSet(&file)->size(), 2u);
    EXPECT_EQ(registry.UseCount({-1, 0}), 0);
    EXPECT_EQ(registry.LevelOrder(0), (std::vector<int>{4, 9}));  // set order: by node

    registry.Register(&sensor, {2, 1});
    registry.Register(&sensor, {9, 2});
    registry.Register(&sensor, {2, 1});
    EXPECT_EQ(*registry.FileSet(&sensor), (std::set<FlexNodeRegistry::NodeLevel>{{2, 1}, {9, 2}}));
    EXPECT_EQ(registry.UseCount({2, 1}), 2);
    EXPECT_EQ(registry.LevelOrder(0), (std::vector<int>{4, 9, 2}));
    EXPECT_EQ(registry.LevelOrder(1), (std::vector<int>{2, 9}));
    EXPECT_EQ(registry.LevelOrder(2), (std::vector<int>{9}));
    EXPECT_TRUE(registry.LevelOrder(3).empty());

    registry.Clear();
    EXPECT_TRUE(registry.Empty());
    EXPECT_TRUE(registry.LevelNodes(0).empty() && registry.LevelOrder(1).empty());
}
