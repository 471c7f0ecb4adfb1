// The same wheel at its nominal deflection on three flat roads of one height: the plane z = 0, a surface road on
// the function surface z = 0 and an OpenCRG road whose heights are all zero. The one-point model of the plane
// and the equivalent-volume model of the other two must agree: the tire 0.2/0.3/0.2/0.15 carries its nominal
// load 4000 N at its nominal deflection 0.02 m, so Rz and hzR of every road are the plane's within 0.5 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/core/dmsObjectStore.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/support/TireRunFixture.h"
#include "tests/support/TempDir.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

using Out = Mekvora::Tire::SensorValues;

// A wheel on a vertical slider, its centre 0.28 m above the road node's height 0 unless said (the free radius 0.3
// less the nominal deflection 0.02); prelude declares what the road's definition needs, parameters the tire's
// template P (the M1 tire unless said).
const char* const kM1Parameters = "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n";

std::string FlatWheel(const std::string& prelude, const std::string& road,
                      const std::string& parameters = kM1Parameters, double height = 0.28)
{
    char centre[96];
    std::snprintf(centre, sizeof centre, "point centre = point(0 [m], 0 [m], %.17g [m]);\n", height);
    char mass[64];
    std::snprintf(mass, sizeof mass, "%.12g", 4000.0 / 9.80665);
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n" +
           prelude +
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n" +
           std::string(centre) +
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           mass +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = " +
           road +
           ";\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n" +
           parameters +
           "force W = tire(R, centre, ey, list(wheel), P);\n"
           "set ground = base;\n";
}

// A flat OpenCRG road: the reference line starts at (-5, 0, 0) heading along x, u from 0 to 20 m by 0.1 m,
// v from -2 to 2 m by 0.25 m, every height zero. Whether the road places it from its node or as it stands,
// the wheel at x = 0 is well inside.
mekvora::test::CrgFile FlatCrg()
{
    mekvora::test::CrgFile f;
    f.kind = "LDFI";
    f.road = {"REFERENCE_LINE_START_U = 0.0",   "REFERENCE_LINE_END_U = 20.0",  "REFERENCE_LINE_INCREMENT = 0.1",
              "REFERENCE_LINE_START_X = -5.0",  "REFERENCE_LINE_START_Y = 0.0", "REFERENCE_LINE_START_Z = 0.0",
              "REFERENCE_LINE_START_PHI = 0.0", "LONG_SECTION_V_RIGHT = -2.0",  "LONG_SECTION_V_LEFT = 2.0",
              "LONG_SECTION_V_INCREMENT = 0.25"};
    const int nv = 17, nu = 201;
    for (int j = 0; j < nv; ++j)
        f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    for (int i = 0; i < nu; ++i)
        f.records.emplace_back(nv, 0.0);
    return f;
}

// An OpenCRG road 10 m long from the origin along x, u by 0.1 m, v from -2 to 2 m in `sections` long sections,
// every height zero and the reference line's `tilt` ("slope" or "banking", m/m) the same `value` all along.
mekvora::test::CrgFile TiltedCrg(const std::string& tilt, int sections, double value)
{
    char increment[48];
    std::snprintf(increment, sizeof increment, "LONG_SECTION_V_INCREMENT = %g", 4.0 / (sections - 1));
    mekvora::test::CrgFile f;
    f.kind = "LDFI";
    f.road = {"REFERENCE_LINE_START_U = 0.0",   "REFERENCE_LINE_END_U = 10.0",
              "REFERENCE_LINE_INCREMENT = 0.1", "REFERENCE_LINE_START_X = 0.0",
              "REFERENCE_LINE_START_Y = 0.0",   "REFERENCE_LINE_START_Z = 0.0",
              "REFERENCE_LINE_START_PHI = 0.0", "LONG_SECTION_V_RIGHT = -2.0",
              "LONG_SECTION_V_LEFT = 2.0",      increment};
    f.channels.push_back("D:reference line " + tilt + ",m/m");
    for (int j = 0; j < sections; ++j)
        f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    for (int i = 0; i < 101; ++i) {
        f.records.emplace_back(sections + 1, 0.0);
        f.records.back()[0] = value;
    }
    return f;
}

// The tire template P of the example's Pacejka wheel (its PAC89 file: free radius 0.3 m).
std::string Pac89Parameters()
{
    const std::string file =
        (mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" / "wheel-pac89.tir").string();
    return "template P = pacejkaTireParameters(\"" + file + "\");\n";
}

class TireFlatRoadsTest : public TireRunFixture {
protected:
    static void SetUpTestSuite()
    {
        RegisterOpenCrgRoad();
        TireRunFixture::SetUpTestSuite();
    }

    struct Loads {
        int index = -1;
        double rz = NAN, hzR = NAN, mx = NAN, camber = NAN;
        Vector3 force{NAN, NAN, NAN};                         // on the wheel, in model coordinates
        Vector3 point{NAN, NAN, NAN}, normal{NAN, NAN, NAN};  // of the contact frame
    };

    // Reads the wheel on the road, fixes it, evaluates the tire once at the starting pose and answers the
    // model index with Rz and hzR.
    Loads Measure(const std::string& prelude, const std::string& road, const std::string& parameters = kM1Parameters,
                  double height = 0.28)
    {
        TearDown();
        SetUp();
        Loads loads;
        EXPECT_EQ(Read(FlatWheel(prelude, road, parameters, height)), 0) << Last();
        auto* tire = dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W"));
        EXPECT_NE(tire, nullptr);
        if (!tire)
            return loads;
        loads.index = tire->TemplateIndex();
        EXPECT_TRUE(store->FixModel()) << Last();
        EXPECT_NE(tire->Model(), nullptr);
        EXPECT_TRUE(tire->ComputeForces()) << Last();
        loads.rz = tire->outputs[Out::ForceZ];
        loads.hzR = tire->outputs[Out::Deflection];
        loads.mx = tire->outputs[Out::MomentX];
        loads.camber = tire->outputs[Out::Camber];
        loads.force = tire->Model()->Data().bodyWrenches.back().force;
        loads.point = tire->Model()->Data().contactFrame.origin;
        loads.normal = tire->Model()->Data().contactFrame.axes.column(2);
        store->ReleaseModel();
        return loads;
    }
};

TEST_F(TireFlatRoadsTest, FlatSurfaceAndOpenCrgRoadsCarryThePlanesLoad)
{
    const Loads plane = Measure("", "plane(N, 10 [m], 4 [m])");
    EXPECT_EQ(plane.index, 1);  // the one-point model
    EXPECT_NEAR(plane.rz, 4000.0, 0.005 * 4000.0);
    EXPECT_NEAR(plane.hzR, 0.02, 0.03 * 0.02);

    mekvora::test::TempDir dir;
    const std::string crg = FlatCrg().write(dir, "flat.crg").string();
    const struct {
        const char* name;
        std::string prelude, road;
    } cases[] = {
        {"surface",
         "point S0 = point(0 [m], 0 [m], 0 [m]);\nnode SC = node(S0, 0, 0, 0);\n"
         "function level(x[m], y[m]) = 0 * #x;\n"
         "surface S = functionXY(SC, level, l1 = 30 [m], l2 = 4 [m], n1 = 31, n2 = 9);\n",
         "surface(N, S)"},
        {"OpenCRG", "string F = \"" + crg + "\";\n", "openCRG(N, F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loads flat = Measure(c.prelude, c.road);
        EXPECT_EQ(flat.index, 0);  // the equivalent volume
        EXPECT_NEAR(flat.rz, plane.rz, 0.005 * std::abs(plane.rz));
        EXPECT_NEAR(flat.hzR, plane.hzR, 0.005 * std::abs(plane.hzR));
    }
}

// The wheel on a plane road tilted about x by -0.05 and by +0.05 rad through the point under it (the road node turned
// about its x axis), its centre 0.28 m from the road square to it: cambered by 0.05 rad to one side or to the other,
// a tire that is the same either side of its plane carries the same load, and turns the wheel over by moments of
// one size and opposite signs. The one-point contact of the M1 tire (profile radius 0.15 m) meets the road at the
// lowest point of its tread, the circle of radius 0.3 - 0.15 = 0.15 m of the profile centres turned by the camber:
// its lever about the centre along the road is 0.15 sin(0.05), and the load's moment about the wheel's heading is
// that lever times the load. The Keldysh tire on the same one-point contact carries one load either way too.
TEST_F(TireFlatRoadsTest, ACamberEitherWayCarriesOneLoadAndMirrorsTheMoment)
{
    const std::string keldysh = "template P = keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], "
                                "2e4 [N m/rad], 0.5, 0.1 [m], 3 [1/m rad], 4 [1/m^2], 5 [1/m rad]);\n";
    const double gamma = 0.05, centre = 0.28 / std::cos(gamma);
    for (const std::string& parameters : {std::string(kM1Parameters), keldysh}) {
        SCOPED_TRACE(parameters);
        Loads sides[2];
        for (int k = 0; k < 2; ++k) {
            char node[160];
            std::snprintf(node, sizeof node,
                          "node NT = node(roadStart, %.17g [rad], 0 [rad], 0 [rad]);\nbody base < (NT);\n",
                          k == 0 ? -gamma : gamma);
            std::string text = std::string(node);
            sides[k] = Measure(text, "plane(NT, 10 [m], 4 [m])", parameters, centre);
            ASSERT_EQ(sides[k].index, 1) << k;  // the one-point contact
        }
        EXPECT_GT(sides[0].rz, 3000.0);
        EXPECT_NEAR(sides[1].rz, sides[0].rz, 1e-9 * sides[0].rz);
        EXPECT_LT(sides[0].rz, 4000.0);  // the camber lifts the tread: less deflection than at 0.28 upright
        if (parameters == kM1Parameters) {
            EXPECT_NEAR(sides[1].mx, -sides[0].mx, 1e-9 * std::abs(sides[0].mx));
            EXPECT_NEAR(std::abs(sides[0].mx), sides[0].rz * 0.15 * std::sin(gamma), 0.02 * sides[0].rz * 0.15 * gamma);
        }
    }
}

// The wheel over OpenCRG roads that are not level at zero carries its nominal load where its centre stands 0.28 m
// above the height the file gives under it: the road raised by its grid's heights, by the reference line's start
// height or by the file's offset; turned on a node that is turned about Z and raised; and a sine wave of 5 cm
// and 20 m along u in every payload kind, the wheel at crests, slopes and troughs (over the patch, 0.22 m long,
// the wave departs from its tangent by 0.05 (2 pi / 20)^2 0.11^2 / 2 = 3e-5 m, within the tolerance).
TEST_F(TireFlatRoadsTest, AWheelOnAnOpenCrgRoadCarriesItsLoadAtTheFilesHeight)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile grid = FlatCrg(), start = FlatCrg(), offset = FlatCrg();
    for (auto& record : grid.records)
        std::fill(record.begin(), record.end(), 0.05);
    for (auto& line : start.road)
        if (line.starts_with("REFERENCE_LINE_START_Z"))
            line = "REFERENCE_LINE_START_Z = 0.05";
    offset.modifiers = {"REFLINE_OFFSET_Z = 0.05"};
    const std::string turned = "point O2 = point(0 [m], 0 [m], 0.05 [m]);\n"
                               "node N2 = node(O2, 0 [rad], 0 [rad], 1.5707963267948966 [rad]);\nbody base < (N2);\n";
    const struct {
        std::string name, prelude, road;
    } raised[] = {
        {"grid", "string F = \"" + grid.write(dir, "grid.crg").string() + "\";\n", "openCRG(N, F)"},
        {"start", "string F = \"" + start.write(dir, "start.crg").string() + "\";\n", "openCRG(N, F)"},
        {"offset", "string F = \"" + offset.write(dir, "offset.crg").string() + "\";\n", "openCRG(N, F)"},
        {"turned", "string F = \"" + FlatCrg().write(dir, "flat.crg").string() + "\";\n" + turned, "openCRG(N2, F)"},
    };
    for (const auto& c : raised) {
        SCOPED_TRACE(c.name);
        const Loads loads = Measure(c.prelude, c.road, kM1Parameters, 0.33);
        EXPECT_NEAR(loads.rz, 4000.0, 0.01 * 4000.0);
        EXPECT_NEAR(loads.hzR, 0.02, 0.03 * 0.02);
    }

    const double pi = 3.14159265358979323846;
    for (const char* kind : {"LRFI", "LDFI", "KRBI", "KDBI"}) {
        mekvora::test::CrgFile wave = FlatCrg();
        wave.kind = kind;
        for (std::size_t i = 0; i < wave.records.size(); ++i)
            std::fill(wave.records[i].begin(), wave.records[i].end(),
                      0.05 * std::sin(2 * pi * 0.1 * static_cast<double>(i) / 20));
        const std::string path = wave.write(dir, std::string("wave-") + kind + ".crg").string();
        for (const double u : {2.5, 5.0, 10.0, 13.75, 15.0}) {
            SCOPED_TRACE(std::string(kind) + " at u = " + std::to_string(u));
            // The road's node 5 - u behind the wheel: its line, starting 5 m behind the node, has u under the wheel.
            char node[160];
            std::snprintf(node, sizeof node,
                          "point O2 = point(%.17g [m], 0 [m], 0 [m]);\nnode N2 = node(O2, 0, 0, 0);\n"
                          "body base < (N2);\n",
                          5.0 - u);
            const double height = 0.05 * std::sin(2 * pi * u / 20);
            const Loads loads =
                Measure("string F = \"" + path + "\";\n" + node, "openCRG(N2, F)", kM1Parameters, height + 0.28);
            EXPECT_NEAR(loads.rz, 4000.0, 0.01 * 4000.0);
        }
    }
}

// The wheel at its nominal deflection over roads made of pieces, every piece level: composites of two plane roads
// that meet under the wheel (under its axle, behind it and ahead of it), that overlap there at one height (each ray
// meets the nearer road once: the load is not counted twice), and a lower and a higher one in either order (the higher
// carries the wheel); and micro-profiles raised by 0.05 m whose profile is level, of the length only, of the width only
// and over both (also on a node turned about Z). Where its centre stands 0.28 m above the top surface under it, each
// carries the load of the same tire on one plane road. The composite roads take the M2 tire, which works with several
// road bodies.
TEST_F(TireFlatRoadsTest, CompositeAndMicroProfileRoadsCarryTheLoadAtTheirTopSurface)
{
    const std::string m2 = "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = M2:);\n";
    const std::string pieces = "point P0 = point(0 [m], 0 [m], 0 [m]);\nnode N0 = node(P0, 0, 0, 0);\n"
                               "point PH = point(-5 [m], 0 [m], 0.05 [m]);\nnode NH = node(PH, 0, 0, 0);\n"
                               "body base < (N0, NH);\n";
    // The seam 7 cm behind the axle and 5 cm ahead of it, under the patch (about 0.22 m long).
    const std::string behind = "point PB = point(-0.07 [m], 0 [m], 0 [m]);\nnode NB = node(PB, 0, 0, 0);\n"
                               "body base < (NB);\n",
                      ahead = "point PF = point(0.05 [m], 0 [m], 0 [m]);\nnode NF = node(PF, 0, 0, 0);\n"
                              "body base < (NF);\n";
    const struct {
        const char* name;
        std::string prelude, road, parameters;
        double top;
    } cases[] = {
        {"meeting", pieces + "road A = plane(N, 5 [m], 4 [m]);\nroad B = plane(N0, 5 [m], 4 [m]);\n",
         "complex(list(A, B))", m2, 0.0},
        {"meetingBehind",
         pieces + behind + "road A = plane(N, 4.93 [m], 4 [m]);\nroad B = plane(NB, 5.07 [m], 4 [m]);\n",
         "complex(list(A, B))", m2, 0.0},
        {"meetingAhead", pieces + ahead + "road A = plane(N, 5.05 [m], 4 [m]);\nroad B = plane(NF, 4.95 [m], 4 [m]);\n",
         "complex(list(A, B))", m2, 0.0},
        {"overlapping", pieces + "road A = plane(N, 10 [m], 4 [m]);\nroad B = plane(N, 10 [m], 4 [m], mu_s = 0.8);\n",
         "complex(list(A, B))", m2, 0.0},
        {"lowerAndHigher", pieces + "road A = plane(N, 10 [m], 4 [m]);\nroad B = plane(NH, 10 [m], 4 [m]);\n",
         "complex(list(A, B))", m2, 0.05},
        {"higherAndLower", pieces + "road A = plane(NH, 10 [m], 4 [m]);\nroad B = plane(N, 10 [m], 4 [m]);\n",
         "complex(list(A, B))", m2, 0.05},
        {"level", "", "microprofile(N, 10 [m], 4 [m], 0.05 [m])", kM1Parameters, 0.05},
        {"alongX", "function f(x[m]) = 0.05 [m] + 1e-9 * #x;\n", "microprofile(N, 10 [m], 4 [m], f)", kM1Parameters,
         0.05},
        {"acrossY", "function f(x[m], y[m]) = 0.05 [m] + 1e-9 * #y;\n", "microprofile(N, 10 [m], 4 [m], f)",
         kM1Parameters, 0.05},
        {"overXY", "function f(x[m], y[m]) = 0.05 [m] + 1e-9 * #x * #y / 1 [m];\n",
         "microprofile(N, 10 [m], 4 [m], f, Smax = 0.1 [m])", kM1Parameters, 0.05},
        // The same on a node turned about Z and carried 5 m to the side: the road runs along Y under the wheel.
        {"overXYTurned",
         "function f(x[m], y[m]) = 0.05 [m] + 1e-9 * #x * #y / 1 [m];\npoint PT = point(0 [m], -5 [m], 0 [m]);\n"
         "node NT = node(PT, 0 [rad], 0 [rad], 1.5707963267948966 [rad]);\nbody base < (NT);\n",
         "microprofile(NT, 10 [m], 4 [m], f, Smax = 0.1 [m])", kM1Parameters, 0.05},
    };
    const Loads m1Plane = Measure("", "plane(N, 10 [m], 4 [m])");
    const Loads m2Plane = Measure("", "plane(N, 10 [m], 4 [m])", m2);
    ASSERT_NEAR(m2Plane.rz, 4000.0, 0.01 * 4000.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loads& plane = c.parameters == m2 ? m2Plane : m1Plane;
        const Loads loads = Measure(c.prelude, c.road, c.parameters, 0.28 + c.top);
        EXPECT_NEAR(loads.rz, plane.rz, 0.01 * plane.rz);
        EXPECT_NEAR(loads.hzR, plane.hzR, 0.02 * plane.hzR);
    }
}

// A road on a node turned by 0.1 rad about its Y axis (the wheel's axle), so that it climbs along x with the normal
// n = (sin 0.1, 0, cos 0.1) through the node's origin (-5, 0, 0): the wheel carries its nominal load 4000 N at its
// nominal deflection 0.02 m where its centre (0, 0, h) stands 0.28 m above the road along n, 5 sin 0.1 + h cos 0.1
// = 0.28 plus the road's height above the node's XY plane: the plane road, a micro-profile of constant height
// 0.1 m (a scalar, a profile along x and one over x and y) and a flat OpenCRG road.
TEST_F(TireFlatRoadsTest, AWheelOnASlopedRoadStandsOnItAlongTheRoadsNormal)
{
    mekvora::test::TempDir dir;
    const double slope = 0.1;
    const std::string prelude = "node NT = node(roadStart, 0 [rad], 0.1 [rad], 0 [rad]);\nbody base < (NT);\n"
                                "function fx(x[m]) = 0.1 [m] + 0 * #x;\n"
                                "function fxy(x[m], y[m]) = 0.1 [m] + 0 * #x + 0 * #y;\n"
                                "string F = \"" +
                                FlatCrg().write(dir, "flat.crg").string() + "\";\n";
    const struct {
        const char* road;
        double lift;
    } roads[] = {{"plane(NT, 10 [m], 4 [m])", 0.0},
                 {"microprofile(NT, 10 [m], 4 [m], 0.1 [m])", 0.1},
                 {"microprofile(NT, 10 [m], 4 [m], fx)", 0.1},
                 {"microprofile(NT, 10 [m], 4 [m], fxy)", 0.1},
                 {"openCRG(NT, F)", 0.0}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        const double h = (0.28 + r.lift - 5 * std::sin(slope)) / std::cos(slope);
        const Loads loads = Measure(prelude, r.road, kM1Parameters, h);
        EXPECT_NEAR(loads.rz, 4000.0, 0.005 * 4000.0);
        EXPECT_NEAR(loads.hzR, 0.02, 0.01 * 0.02);
    }
}

// A Pacejka wheel (the example's PAC89 file: free radius 0.3 m) standing upright with its centre 0.284 m from a road
// that descends along x at 0.1 rad, its normal n = (sin 0.1, 0, cos 0.1): the plane road on a node turned about Y
// and, on the level node, a micro-profile z = -x tan 0.1 along x and over x and y, and an OpenCRG file whose
// reference line slopes by -tan 0.1. The road pushes the wheel along n, the tangent of the force's angle from the
// vertical Fx / Fz = tan 0.1, with no camber. On the roads whose slope their node does not show, the force stood
// vertical: a wheel free to roll stayed where it was put.
TEST_F(TireFlatRoadsTest, APacejkaWheelStandsOnASlopeItsNodeDoesNotShowAlongTheRoadsNormal)
{
    mekvora::test::TempDir dir;
    const double slope = 0.1, radius = 0.284;
    const mekvora::test::CrgFile crg = TiltedCrg("slope", 9, -std::tan(slope));
    const std::string pacejka = Pac89Parameters();
    const std::string prelude = "node NT = node(roadStart, 0 [rad], 0.1 [rad], 0 [rad]);\nbody base < (NT);\n"
                                "function fx(x[m]) = -0.10033467208545055 * #x;\n"
                                "function fxy(x[m], y[m]) = -0.10033467208545055 * #x + 0 * #y;\n"
                                "string F = \"" +
                                crg.write(dir, "sloped.crg").string() + "\";\n";
    // Every road lies 5 m along x of the wheel's foot below the node: the centre stands at r / cos a - 5 tan a.
    const double height = radius / std::cos(slope) - 5 * std::tan(slope);
    for (const char* road : {"plane(NT, 10 [m], 4 [m])", "microprofile(N, 10 [m], 4 [m], fx)",
                             "microprofile(N, 10 [m], 4 [m], fxy)", "openCRG(N, F)"}) {
        SCOPED_TRACE(road);
        const Loads loads = Measure(prelude, road, pacejka, height);
        ASSERT_GT(loads.force.z, 1000.0);
        EXPECT_NEAR(loads.force.x / loads.force.z, std::tan(slope), 2e-3);
        EXPECT_NEAR(loads.force.y, 0.0, 1e-6 * loads.force.z);
        EXPECT_NEAR(loads.camber, 0.0, 1e-9);
    }
}

// The same Pacejka wheel upright, its centre 0.284 m from a road banked by 0.1 rad, rising towards +y with the
// normal n = (0, -sin 0.1, cos 0.1): the plane road on a node turned about X and, on the level node, a micro-profile
// z = y tan 0.1 and an OpenCRG file whose banking is tan 0.1. On the road the wheel leans by the bank: its camber
// is asin(n . y) = -0.1 and the road pushes it along n, Fy / Fz = -tan 0.1. On the roads whose bank their node
// does not show the camber was 0 and the force vertical.
TEST_F(TireFlatRoadsTest, APacejkaWheelOnARoadBankedUnderItsNodeLeansWithTheBank)
{
    mekvora::test::TempDir dir;
    const double bank = 0.1, radius = 0.284;
    const mekvora::test::CrgFile crg = TiltedCrg("banking", 17, std::tan(bank));
    const std::string pacejka = Pac89Parameters();
    const std::string prelude = "node NB = node(roadStart, 0.1 [rad], 0 [rad], 0 [rad]);\nbody base < (NB);\n"
                                "function fxy(x[m], y[m]) = 0 * #x + 0.10033467208545055 * #y;\n"
                                "string F = \"" +
                                crg.write(dir, "banked.crg").string() + "\";\n";
    for (const char* road : {"plane(NB, 10 [m], 4 [m])", "microprofile(N, 10 [m], 4 [m], fxy)", "openCRG(N, F)"}) {
        SCOPED_TRACE(road);
        const Loads loads = Measure(prelude, road, pacejka, radius / std::cos(bank));
        ASSERT_GT(loads.force.z, 1000.0);
        EXPECT_NEAR(loads.camber, -bank, 1e-3);
        EXPECT_NEAR(loads.force.y / loads.force.z, -std::tan(bank), 2e-3);
        EXPECT_NEAR(loads.force.x, 0.0, 1e-3 * loads.force.z);
    }
}

}  // namespace

// A wheel standing over the sine road z = 0.05 sin(pi x / 2) m (a micro-profile of wavelength 4 m), its centre
// 0.284 m straight above the road, at six places of the wave from its crest to its trough: the contact point lies
// on the road, its height that of the profile at the point's own x within 0.2 mm (at the crest and the trough the
// road bends away from the flat contact's plane by A k^2 x^2 / 2 over the patch, on average A k^2 a^2 / 10, 0.12 mm
// for its half-length a of 0.1 m), and the contact normal is the road's, (-z', 0, 1) normalised,
// z' = 0.05 (pi / 2) cos(pi x / 2) at the centre's foot, within 0.003 (the contact takes the slope over its patch).
// For the M1 and M2 tires on their equivalent volume and the Pacejka one on the volume of its file's shape.
TEST_F(TireFlatRoadsTest, OverASineRoadTheContactPointFollowsTheProfile)
{
    const double amplitude = 0.05, k = M_PI / 2;
    const std::string m2 = "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = M2:);\n";
    for (const std::string& parameters : {std::string(kM1Parameters), m2, Pac89Parameters()}) {
        SCOPED_TRACE(parameters);
        for (const double x : {4.8, 5.0, 5.5, 6.0, 6.5, 7.0}) {
            SCOPED_TRACE(x);
            // The road's node x metres behind the wheel, so that the wheel stands over the profile's x.
            char node[200];
            std::snprintf(node, sizeof node,
                          "point waveStart = point(%.17g [m], 0 [m], 0 [m]);\n"
                          "node NW = node(waveStart, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (NW);\n",
                          -x);
            const std::string prelude =
                std::string(node) + "function wave(x[m]) = 0.05 [m] * sin(1.5707963267948966 [1/m] * #x);\n";
            const Loads loads = Measure(prelude, "microprofile(NW, 10 [m], 4 [m], wave, Smax = 0.06 [m])", parameters,
                                        amplitude * std::sin(k * x) + 0.284);
            ASSERT_GT(loads.rz, 2000.0);
            const double along = loads.point.x + x;
            EXPECT_NEAR(loads.point.z, amplitude * std::sin(k * along), 2e-4);
            EXPECT_NEAR(loads.point.y, 0.0, 1e-9);
            const double slope = amplitude * k * std::cos(k * x);
            EXPECT_NEAR(loads.normal.x, -slope / std::hypot(1.0, slope), 0.003);
            EXPECT_NEAR(loads.normal.y, 0.0, 1e-9);
        }
    }
}

// The wheel's road from an OpenCRG file whose heights are in millimetres, where the format's data are in metres:
// the road is refused as it is read, with the message of a CRG file that cannot be read naming the road, rather than
// taking its numbers for metres.
TEST_F(TireFlatRoadsTest, AnOpenCrgRoadInMillimetresIsRefusedRatherThanReadAsMetres)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile file = FlatCrg();
    file.channels[0] = "D:long section 1,mm";
    const std::string path = file.write(dir, "millimetres.crg").string();
    EXPECT_NE(Read(FlatWheel("string F = \"" + path + "\";\n", "openCRG(N, F)")), 0);
    EXPECT_NE(Last().find("В дороге < R > произошла ошибка чтения CRG-файла"), std::string::npos) << Last();
}
