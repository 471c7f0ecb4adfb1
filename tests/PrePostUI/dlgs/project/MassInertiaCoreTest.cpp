// The sums, frame changes, value texts and report of the mass-inertia dialogs, against closed forms.
#include <gtest/gtest.h>

#include "PrePostUI/dlgs/project/MassInertiaCore.h"

namespace {

using namespace vd::window;

MassInertia pointMass(double m, double x, double y, double z)
{
    MassInertia p;
    p.mass = m;
    p.cx = x;
    p.cy = y;
    p.cz = z;
    return p;
}

void expectTensor(const MassInertia& r, double xx, double yy, double zz, double xy, double xz, double yz)
{
    EXPECT_NEAR(r.Ixx, xx, 1e-12);
    EXPECT_NEAR(r.Iyy, yy, 1e-12);
    EXPECT_NEAR(r.Izz, zz, 1e-12);
    EXPECT_NEAR(r.Ixy, xy, 1e-12);
    EXPECT_NEAR(r.Ixz, xz, 1e-12);
    EXPECT_NEAR(r.Iyz, yz, 1e-12);
}

TEST(MassInertiaCore, TwoPointMassesInTheGlobalSystemAndInATurnedNode)
{
    const MassInertia a = pointMass(2, 0, 0, 0), b = pointMass(2, 2, 0, 0);
    // About the common centre (1, 0, 0): each mass is 1 away along x, so yy = zz = 2 * 1 + 2 * 1.
    const MassInertia c = combinedMassInertia({&a, &b}, nullptr, false);
    EXPECT_DOUBLE_EQ(c.mass, 4);
    EXPECT_DOUBLE_EQ(c.cx, 1);
    EXPECT_DOUBLE_EQ(c.cy, 0);
    expectTensor(c, 0, 4, 4, 0, 0, 0);
    // About the global origin: 0 + 2 * 2^2 = 8 for yy and zz.
    expectTensor(combinedMassInertia({&a, &b}, nullptr, true), 0, 8, 8, 0, 0, 0);
    // A node at the origin turned +90 degrees about z: its x axis is the global y axis.
    SystemFrame turned;
    const double axes[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(std::begin(axes), std::end(axes), turned.axes);
    const MassInertia t = combinedMassInertia({&a, &b}, &turned, false);
    EXPECT_NEAR(t.cx, 0, 1e-15);
    EXPECT_NEAR(t.cy, -1, 1e-15);
    EXPECT_NEAR(t.cz, 0, 1e-15);
    expectTensor(t, 4, 0, 4, 0, 0, 0);
    // A shifted node: the centre is taken from its origin; about the origin (0, 0, 3) the steiner terms grow.
    SystemFrame shifted;
    shifted.origin[2] = 3;
    const MassInertia s = combinedMassInertia({&a, &b}, &shifted, true);
    EXPECT_DOUBLE_EQ(s.cz, -3);
    // d = (-1, 0, 3): xx += 4 * 9, yy += 4 * (1 + 9), zz += 4 * 1, xz -= 4 * (-1) * 3.
    expectTensor(s, 36, 44, 8, 0, 12, 0);
    // Null entries and an empty list give zeros.
    const MassInertia none = combinedMassInertia({nullptr}, &turned, true);
    EXPECT_EQ(none.mass, 0);
    expectTensor(none, 0, 0, 0, 0, 0, 0);
}

TEST(MassInertiaCore, UnitsThresholdAndLabels)
{
    MassInertia m = pointMass(12.5, 0.1, 5e-11, 1e-10);
    m.Ixx = 2;
    applyZeroThreshold(m, 1e-10);
    EXPECT_EQ(m.cy, 0);                    // below the threshold
    EXPECT_EQ(m.cz, 1e-10);                // equal to it: kept
    convertToDisplayUnits(m, 1e-3, 1e-2);  // grams and centimetres
    EXPECT_DOUBLE_EQ(m.mass, 12500);
    EXPECT_DOUBLE_EQ(m.cx, 10);
    EXPECT_DOUBLE_EQ(m.Ixx, 2 / (1e-4 * 1e-3));
    EXPECT_EQ(exponentText(12.5, 3) + " [kg]", "1.250e+01 [kg]");
    EXPECT_EQ(valueLabelText(0.1, 3), " 1.000e-01");
    EXPECT_EQ(valueLabelText(-0.1, 3), "-1.000e-01");
    EXPECT_EQ(valueLabelText(0, 6), " 0.000000e+00");
    EXPECT_EQ(exponentText(12.3456, 6), "1.234560e+01");
}

TEST(MassInertiaCore, ReportHasFourteenLinesAndNoFinalLineEnd)
{
    MassInertiaReport r;
    r.objects = {"a.b", "c"};
    r.system = "Проект";
    r.mass = "1.0e+00 [kg]";
    r.centre[0] = " 1.0e+00";
    r.centre[1] = " 2.0e+00";
    r.centre[2] = " 3.0e+00";
    r.xx = "XX";
    r.yy = "YY";
    r.zz = "ZZ";
    r.xy = "XY";
    r.xz = "XZ";
    r.yz = "YZ";
    r.lengthUnit = " [m]";
    r.inertiaUnit = " [kg m2]";
    r.reference = "относительно центра масс";
    const std::string text = massInertiaReportText(r);
    EXPECT_EQ(text, "Список объектов:\n\ta.b, c\nСистема координат:\n\tПроект\nМасса:\n\t1.0e+00 [kg]\nЦентр масс:\n"
                    "\tx =  1.0e+00  [m]\n\ty =  2.0e+00  [m]\n\tz =  3.0e+00  [m]\n"
                    "Тензор инерции (относительно центра масс):\n"
                    "\tXX  [kg m2]\t\tXY  [kg m2]\t\tXZ  [kg m2]\n\tXY  [kg m2]\t\tYY  [kg m2]\t\tYZ  [kg m2]\n"
                    "\tXZ  [kg m2]\t\tYZ  [kg m2]\t\tZZ  [kg m2]");
    r.objects.clear();
    const std::string empty = massInertiaReportText(r);
    EXPECT_EQ(empty.substr(0, std::string("Список объектов:\n\t\n").size()), "Список объектов:\n\t\n");
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 13);
}

}  // namespace
