// Solids spun from a closed profile about the z axis (their ends discs of revolution, their sides a cylinder or a
// cone) standing on their base on a level plane of the ground through "contactGG" (Kelvin-Voigt k 1e5, 1 kg,
// restitution 0.5, Coulomb 0.5), released 0.1 mm above it. They stay standing and settle on the plane: the
// centre of mass comes to rest at its height less the static compression m g / k, and the solid keeps its pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::TurnAngle;

constexpr double kG = 9.80665;

// A named point statement at p.
std::string Point(const char* name, const Vector3& p)
{
    using kernel_contact_run::Number;
    return std::string("point ") + name + " = point(" + Number(p.x) + " [m], " + Number(p.y) + " [m], " + Number(p.z) +
           " [m]);\n";
}

// The height of the centre of mass and the turn of the body at every frame.
struct StandingFrames : RunServices {
    const Part* body = nullptr;
    Vector3 centreInBody;
    // An axis of the body, and how far it has tilted from the vertical at every frame.
    Vector3 axisInBody{0, 0, 1};
    std::vector<double> times, heights, turns, tilts;
    // Where the axis points in the level plane (radians from the x axis), and the centre of mass.
    std::vector<double> headings;
    std::vector<Vector3> centres;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        const CoordinateFrame& frame = body->globalFrame();
        times.push_back(currentModelTime);
        heights.push_back((frame.origin + frame.axes * centreInBody).z);
        turns.push_back(TurnAngle(frame.axes));
        tilts.push_back(std::acos(std::clamp((frame.axes * axisInBody).z, -1.0, 1.0)));
        const Vector3 axis = frame.axes * axisInBody;
        headings.push_back(std::atan2(axis.y, axis.x));
        centres.push_back(frame.origin + frame.axes * centreInBody);
        return true;
    }
};

class SpunSolids : public KernelContactRun {
protected:
    // The profile's corners, closed round to the first, spun whole about the axis (model text over the corner points
    // K0, K1, ...); the centre of mass where it starts.
    bool Run(const std::vector<Vector3>& corners, const Vector3& centre, double endTime,
             const std::string& axis = "vector(0, 0, 1)", const std::string& more = "",
             const Vector3& axisInBody = {0, 0, 1})
    {
        std::string text;
        std::string list = "list L = list(";
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const std::string name = "K" + std::to_string(i);
            text += "point " + name + " = point(" + kernel_contact_run::Number(corners[i].x) + " [m], 0 [m], " +
                    kernel_contact_run::Number(corners[i].z) + " [m]);\n";
            list += name + ", ";
        }
        text += list + "K0);\nline Profile = polyLine(L);\nvector ez = " + axis +
                ";\nsolid S = spin(Profile, ez, mass = 1 [kg]);\n" + more;
        return RunSolid(text, centre, endTime, axisInBody, !more.empty());
    }

    // A solid S of 1 kg made by the text, its centre of mass where it starts, on a level plane; the initial
    // conditions in the text solved first when `conditions`.
    bool RunSolid(const std::string& solid, const Vector3& centre, double endTime, const Vector3& axis = {0, 0, 1},
                  bool conditions = false)
    {
        TearDown();
        SetUp();
        frames = StandingFrames{};
        frames.centreInBody = centre;
        frames.axisInBody = axis;
        const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                                 "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n" +
                                 solid +
                                 "body B < (S);\ntemplate Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                                 "template F = coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(Law, frictionParameters = F);\n"
                                 "force K = contactGG(S, P, T);\nvector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\ncommand run = constRK4(" +
                                 kernel_contact_run::Number(endTime) + " [s], 0.0001 [s], stepOut = 100);\n";
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        return frames.body && (conditions ? RunRecordedWithConditions(frames) : RunRecorded(frames));
    }

    StandingFrames frames;
};

// A cylinder and a cone of radius 0.2 and height 0.3, their base 0.1 mm above the plane, for 0.5 s. The cylinder
// rocked on its base ever more, rising by 0.4 mm; the cone, standing on one point at the centre of its base and on
// the seam where the profile closes, tipped by 0.1 rad and sank 5 cm.
TEST_F(SpunSolids, StandOnTheirBase)
{
    const double lift = 1e-4;
    const struct {
        const char* name;
        std::vector<Vector3> corners;
        double centreHeight;
    } cases[] = {
        {"cylinder", {{0, 0, lift}, {0.2, 0, lift}, {0.2, 0, 0.3 + lift}, {0, 0, 0.3 + lift}}, 0.15 + lift},
        // The centre of mass of a cone a quarter of its height over its base.
        {"cone", {{0, 0, lift}, {0.2, 0, lift}, {0, 0, 0.3 + lift}}, 0.075 + lift},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run(c.corners, {0, 0, c.centreHeight}, 0.5)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
        const double rest = c.centreHeight - lift - kG / 1e5;
        double turn = 0, off = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            turn = std::max(turn, frames.turns[i]);
            if (frames.times[i] > 0.2)
                off = std::max(off, std::abs(frames.heights[i] - rest));
        }
        // Held by the whole base, the solid stays upright and rests m g / k deep.
        EXPECT_LT(turn, 1e-6);
        EXPECT_LT(off, 1e-6);
    }
}

// A cone of radius r and height h (half angle alpha) lying on its side, the line of its side from the tip to the rim
// along x, lift over the plane: its tip, its axis, the centre of its base and the direction across the axis down to
// that line.
struct LyingCone {
    double lift = 1e-4, r = 0.2, h = 0.3;
    double alpha = std::atan2(r, h);
    Vector3 tip{0, 0, lift};
    Vector3 axis{std::cos(alpha), 0, std::sin(alpha)};
    Vector3 base = tip + axis * h;
    Vector3 down{std::sin(alpha), 0, -std::cos(alpha)};
};

// A cone (radius 0.2, height 0.3, 1 kg) lying on its side, a line of its side from the tip to the rim 0.1 mm above
// the plane, for 0.5 s; the profile it is spun from lies along that line (the seam on it) or along the top. The run
// stopped at landing: the line touching the plane ends at the tip, where the side had no normal. With the seam on
// top the cone then fell through the plane: its base, turned away from the plane, was measured from the plane's
// points behind it, and its rim lost the plane. It lands and rests on that line: the centre of mass, on the axis
// three quarters of the height from the tip, comes to rest (3 h / 4) sin(alpha) over the plane (alpha the half
// angle) less a compression of m g / k at most.
TEST_F(SpunSolids, AConeLiesOnItsSide)
{
    const LyingCone cone;
    const double r = cone.r, h = cone.h, alpha = cone.alpha;
    const Vector3 &tip = cone.tip, &axis = cone.axis, &base = cone.base, &down = cone.down;
    const struct {
        const char* name;
        Vector3 rim;  // the profile's corner on the rim
    } cases[] = {
        {"seam on the line", base + down * r},
        {"seam on top", base - down * r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run({tip, c.rim, base}, tip + axis * (0.75 * h), 0.5, "vectorPP(K0, K2)")) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
        const double lying = 0.75 * h * std::sin(alpha);
        double low = lying, high = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            if (frames.times[i] > 0.2) {
                low = std::min(low, frames.heights[i]);
                high = std::max(high, frames.heights[i]);
            }
        }
        EXPECT_GT(low, lying - kG / 1e5 - 1e-6);
        EXPECT_LT(high, lying);
    }
}

// A cylinder (radius 0.2, height 0.3, 1 kg) released tilted on its base (0.2 to 20 deg), the lowest point of its rim
// 0.1 mm above the plane, for 1.5 s: a cylinder solid, a circle extruded along the axis, a rectangle spun about it. The
// cylinder solid's base rocked as a rounded rocker, the swing undiminished for as long as it ran; the side of the
// other two, reaching through the plane at the base, was measured 0.2 m deep and threw them up and over. A flat base
// rocks on its rim and loses energy at every impact of the rim (for a rigid block on a rigid base the angular speed
// falls at each impact to 1 - 3/2 sin^2 of the angle of the diagonal, here 0.04 of it): the rocking dies out, and the
// cylinder comes to rest flat, its centre of mass h / 2 less m g / k over the plane.
TEST_F(SpunSolids, ATiltedCylinderRocksDownToRestFlat)
{
    const double lift = 1e-4, r = 0.2, h = 0.3;
    const struct {
        const char* name;
        // The model text of the solid S between the centres E1 and E2 of its ends, E1 at the base; u points from
        // the axis out along the plane of the tilt.
        std::string (*text)(const std::string& ends, const std::string& rims);
    } kinds[] = {
        {"cylinder solid",
         [](const std::string& ends, const std::string&) {
             return ends + "solid S = cylinder(E1, E2, 0.2 [m], mass = 1 [kg]);\n";
         }},
        {"extruded circle",
         [](const std::string& ends, const std::string&) {
             return ends + "vector along = vectorPP(E1, E2);\nline Ci = circle(E1, along, 0.2 [m]);\n"
                           "solid S = extrude(Ci, E1, E2, mass = 1 [kg]);\n";
         }},
        {"spun rectangle",
         [](const std::string& ends, const std::string& rims) {
             return ends + rims +
                    "list L = list(E1, R1, R2, E2, E1);\nline Profile = polyLine(L);\n"
                    "vector along = vectorPP(E1, E2);\nsolid S = spin(Profile, along, mass = 1 [kg]);\n";
         }},
    };
    for (const auto& kind : kinds) {
        for (const double degrees : {0.2, 1.0, 5.0, 20.0}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(degrees) + " deg");
            const double tilt = degrees * M_PI / 180.0;
            const Vector3 axis{std::sin(tilt), 0, std::cos(tilt)};
            const Vector3 u{std::cos(tilt), 0, -std::sin(tilt)};
            const Vector3 bottom{0, 0, r * std::sin(tilt) + lift};
            const Vector3 top = bottom + axis * h;
            const std::string solid = kind.text(Point("E1", bottom) + Point("E2", top),
                                                Point("R1", bottom + u * r) + Point("R2", top + u * r));
            ASSERT_TRUE(RunSolid(solid, bottom + axis * (0.5 * h), 1.5, axis)) << Last();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_NEAR(frames.times.back(), 1.5, 1e-9);
            double late = 0, last = 0, off = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                if (frames.times[i] > 0.5)
                    late = std::max(late, frames.tilts[i]);
                if (frames.times[i] > 1.3) {
                    last = std::max(last, frames.tilts[i]);
                    off = std::max(off, std::abs(frames.heights[i] - (0.5 * h - kG / 1e5)));
                }
            }
            EXPECT_LT(late, 0.1 * tilt);
            EXPECT_LT(last, 1e-4);
            EXPECT_LT(off, 2e-6);
        }
    }
}

// The same cone lying on its side, the seam of its profile on the line that touches, at rest or rolling: turning
// about the line that touches at w, it rolls about its tip, which stays put, and its axis turns about the vertical
// through the tip at w tan(alpha) (the turn about the vertical and the spin about the axis add up to a turn about
// the touching line), the centre of mass on a circle of radius (3 h / 4) cos(alpha) round the tip. Lying still, it
// keeps its heading. The side touched the plane in its tip, its rim and a point that wandered off the touching line
// round the side: the cone lying still turned about its tip ever faster (by 2 mrad in 0.5 s).
TEST_F(SpunSolids, AConeRollsOnItsSideAboutItsTip)
{
    const LyingCone cone;
    const double r = cone.r, h = cone.h, alpha = cone.alpha;
    const Vector3 &tip = cone.tip, &axis = cone.axis, &base = cone.base, &down = cone.down;
    const Vector3 centre = tip + axis * (0.75 * h);
    for (const double w : {0.0, 1.5}) {
        SCOPED_TRACE("w = " + std::to_string(w));
        using kernel_contact_run::Number;
        // Turning at w about the x axis through the tip: the centre of mass moves at w x (c - tip).
        const std::string start = "point C = point(" + Number(centre.x) + " [m], " + Number(centre.y) + " [m], " +
                                  Number(centre.z) +
                                  " [m]);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                                  "condition spin = rotVelocity(G, ex, B, " +
                                  Number(w) + " [rad/s]);\ncondition move = transVelocity(G, ey, B, C, " +
                                  Number(-w * (centre.z - tip.z)) + " [m/s]);\n";
        ASSERT_TRUE(Run({tip, base + down * r, base}, centre, 0.6, "vectorPP(K0, K2)", start, axis)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
        const double radius = 0.75 * h * std::cos(alpha);
        double offHeading = 0, offRadius = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            const Vector3& c = frames.centres[i];
            offHeading = std::max(offHeading, std::abs(frames.headings[i] + w * std::tan(alpha) * t));
            offRadius = std::max(offRadius, std::abs(std::hypot(c.x, c.y) - radius));
        }
        EXPECT_LT(offHeading, w == 0 ? 1e-6 : 1e-3);
        EXPECT_LT(offRadius, 1e-4);
    }
}

}  // namespace

// A torus, its tube r = 0.05 round a ring R = 0.3 (a circle spun about an axis through its plane), lying on the plane
// with its axis upright or tilted, released 0.1 mm above it. It touches the plane along the whole ring, and the
// nearest points of its face (and of its seam round the tube) gave one point on that ring: the torus lying flat
// rocked on it, rising up to 4.5 mm and tilting by 0.015 rad in 0.5 s. It now rests flat with its centre r less
// m g / k over the plane, the tilted one after rocking down.
TEST_F(SpunSolids, ATorusComesToRestFlatOnTheRingOfItsTube)
{
    const double lift = 1e-4, R = 0.3, r = 0.05;
    using kernel_contact_run::Number;
    for (const double degrees : {0.0, 5.0, 20.0}) {
        SCOPED_TRACE(std::to_string(degrees) + " deg");
        const double tilt = degrees * M_PI / 180.0;
        const Vector3 axis{std::sin(tilt), 0, std::cos(tilt)};
        const Vector3 u{std::cos(tilt), 0, -std::sin(tilt)};
        // The tube's lowest point, at the side of the ring tilted down, lift over the plane.
        const Vector3 centre{0, 0, R * std::sin(tilt) + r + lift};
        const std::string solid = Point("O", centre) + Point("A", centre + axis) + Point("C", centre + u * R) +
                                  "vector ey = vector(0, 1, 0);\nline Tube = circle(C, ey, " + Number(r) +
                                  " [m]);\nvector along = vectorPP(O, A);\n"
                                  "solid S = spin(Tube, along, mass = 1 [kg]);\n";
        ASSERT_TRUE(RunSolid(solid, centre, 1.0, axis)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        double last = 0, off = 0, drift = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            drift = std::max(drift, std::hypot(frames.centres[i].x - centre.x, frames.centres[i].y - centre.y));
            if (frames.times[i] > 0.8) {
                last = std::max(last, frames.tilts[i]);
                off = std::max(off, std::abs(frames.heights[i] - (r - kG / 1e5)));
            }
        }
        EXPECT_LT(last, 1e-6);
        EXPECT_LT(off, 1e-6);
        if (degrees == 0) {
            EXPECT_LT(drift, 1e-9);
        }
    }
}

// The same tube swept round half and a quarter of the ring (a part of a torus: spinFi of 180 and 90 degrees), lying
// flat, released 0.1 mm above the plane. Its centre of mass, (2 / phi) sin(phi / 2) (R + r² / (4 R)) from the axis for
// a sweep phi, lies within the arc it stands on, so it comes to rest on that arc with its axis point r less m g / k
// over the plane. The arc's 32 points (ends included) share one contact's force by their depths, each taking k d
// times d over the depths' sum, so the force's centre is their mean shifted by 2 alpha s² / (m g / k) for a tilt
// alpha, s² their variance along the way to the centre of mass: the body settles tilted by alpha = D (m g / k) / (2
// s²), D how far its centre of mass lies beyond the points' mean (7.5 mm and 3.7 mm, s² 9.4e-3 and 7.8e-4 m²: 3.9e-5
// rad and 2.3e-4 rad), its axis point up to that tilt times R off. The part of a torus was left to its face's pairs
// with the plane: the half tipped by 0.17 rad onto an end and sank 5 cm through the plane, the quarter turned over
// and fell through it.
TEST_F(SpunSolids, APartOfATorusComesToRestOnTheArcOfItsTube)
{
    const double lift = 1e-4, R = 0.3, r = 0.05;
    using kernel_contact_run::Number;
    const auto point = [](const char* name, const Vector3& p) {
        return std::string("point ") + name + " = point(" + Number(p.x) + " [m], " + Number(p.y) + " [m], " +
               Number(p.z) + " [m]);\n";
    };
    const struct {
        const char* sweep;
        double tilt;  // the bound on the tilt at rest, 1.5 times the estimate above
    } cases[] = {{"180 [deg]", 5.8e-5}, {"90 [deg]", 3.5e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sweep);
        const Vector3 axis{0, 0, 1};
        const Vector3 centre{0, 0, r + lift};
        const std::string solid = point("O", centre) + point("A", centre + axis) +
                                  point("C", centre + Vector3{R, 0, 0}) + "vector ey = vector(0, 1, 0);\n" +
                                  "line Tube = circle(C, ey, " + Number(r) +
                                  " [m]);\nvector along = vectorPP(O, A);\n" +
                                  "solid S = spin(Tube, along, spinFi = " + c.sweep + ", mass = 1 [kg]);\n";
        ASSERT_TRUE(RunSolid(solid, centre, 1.0, axis)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        double last = 0, off = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            if (frames.times[i] > 0.8) {
                last = std::max(last, frames.tilts[i]);
                off = std::max(off, std::abs(frames.heights[i] - (r - kG / 1e5)));
            }
        EXPECT_LT(last, c.tilt);
        EXPECT_LT(off, c.tilt * R);
    }
}
