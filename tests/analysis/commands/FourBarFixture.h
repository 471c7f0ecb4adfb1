// A four-bar linkage in the x-z plane read from model text — ground pivots A = (0,0,0) and D = (2,0,0),
// crank AB = 0.5, coupler BC = √3.25, rocker DC = 1, all turning about y — with the crank angle
// (from +x towards +z) as a sensor, and the closed-form position and velocity analysis to check
// condition solving against.
#pragma once

#include <cmath>
#include <string>

#include "mechanics/bodies/dmsBody.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace fourbar {

constexpr double kA = 0.5;                 // crank
constexpr double kB = 1.8027756377319946;  // coupler, √3.25
constexpr double kC = 1.0;                 // rocker
constexpr double kD = 2.0;                 // ground

// The angles (from +x towards +z) of coupler and rocker for a crank angle θ, on the assembly branch of
// the design position (rocker upright), by the law of cosines in the triangle B-D-C.
struct Angles {
    double coupler, rocker;
};

inline Angles Closed(double theta)
{
    const double bx = kA * std::cos(theta), bz = kA * std::sin(theta);
    const double ex = bx - kD, ez = bz;
    const double e = std::hypot(ex, ez);
    const double atD = std::acos((kC * kC + e * e - kB * kB) / (2 * kC * e));
    const double rocker = std::atan2(ez, ex) - atD;
    const double cx = kD + kC * std::cos(rocker), cz = kC * std::sin(rocker);
    return {std::atan2(cz - bz, cx - bx), rocker};
}

// The rocker rate for a crank rate: a·θ̇·sin(θ − β) = c·ψ̇·sin(ψ − β), β the coupler angle.
inline double RockerRate(double theta, double thetaRate)
{
    const Angles q = Closed(theta);
    return kA * thetaRate * std::sin(theta - q.coupler) / (kC * std::sin(q.rocker - q.coupler));
}

inline std::string Model(const std::string& extra)
{
    return "body base = body();\n"
           "point A = point(0 [m], 0 [m], 0 [m]);\n"
           "point D = point(2 [m], 0 [m], 0 [m]);\n"
           "vector axis = vector(0, 1, 0);\n"
           "vector my = vector(0, -1, 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (A, D, axis, my, ex);\n"
           "point B = point(0.3 [m], 0 [m], 0.4 [m]);\n"
           "point C = point(2 [m], 0 [m], 1 [m]);\n"
           "tensor rod = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
           "body crank = body();\n"
           "vector crankDir = vector(0.3, 0, 0.4);\n"
           "point crankCentre = point(0.15 [m], 0 [m], 0.2 [m]);\n"
           "node crankCm = node(crankCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP crankMass = massNode(crankCm, 1 [kg], rod);\n"
           "body crank < (B, crankDir, crankCentre, crankCm, crankMass);\n"
           "body coupler = body();\n"
           "point couplerCentre = point(1.15 [m], 0 [m], 0.7 [m]);\n"
           "node couplerCm = node(couplerCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP couplerMass = massNode(couplerCm, 1 [kg], rod);\n"
           "body coupler < (C, couplerCentre, couplerCm, couplerMass);\n"
           "body rocker = body();\n"
           "point rockerCentre = point(2 [m], 0 [m], 0.5 [m]);\n"
           "node rockerCm = node(rockerCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP rockerMass = massNode(rockerCm, 1 [kg], rod);\n"
           "vector rockerDir = vector(0, 0, 1);\n"
           "body rocker < (rockerCentre, rockerDir, rockerCm, rockerMass);\n"
           "joint crankPin = rotational(base, crank, A, axis);\n"
           "joint couplerPin = rotational(crank, coupler, B, axis);\n"
           "joint ball = spherical(coupler, rocker, C);\n"
           "joint rockerPin = cylindrical(base, rocker, D, axis);\n"
           "sensor crankAngle = angleVV(ex, crankDir, axisDirection = axis);\n"
           "sensor rockerAngle = angleVV(ex, rockerDir, axisDirection = axis);\n"
           "set ground = base;\n" +
           extra;
}

// Where a body carries a point of its design position now, and the angle in the x-z plane of the line
// between two such points.
class FourBarTest : public CommandTest {
protected:
    bool ReadAndFix(const std::string& extra)
    {
        if (Read(Model(extra)) != 0)
            return false;
        for (const char* name : {"crank", "coupler", "rocker"})
            if (auto* body = dynamic_cast<dmsBody*>(store->FindByName(name)))
                design_[name[0] == 'c' ? (name[1] == 'r' ? 0 : 1) : 2] = body->globalFrame();
        return store->FixModel();
    }
    dmsBody* Body(const char* name) const { return dynamic_cast<dmsBody*>(store->FindByName(name)); }
    // The body's design point p where the body is now.
    Vector3 Now(const char* name, const Vector3& p) const
    {
        const int k = name[0] == 'c' ? (name[1] == 'r' ? 0 : 1) : 2;
        const CoordinateFrame move =
            CoordinateFrame::Compose(Body(name)->globalFrame(), CoordinateFrame::Inverse(design_[k]));
        return move.toGlobal(p);
    }
    double CouplerAngle() const
    {
        const Vector3 b = Now("coupler", {0.3, 0, 0.4}), c = Now("coupler", {2, 0, 1});
        return std::atan2(c.z - b.z, c.x - b.x);
    }
    double RockerAngle() const
    {
        const Vector3 d = Now("rocker", {2, 0, 0}), c = Now("rocker", {2, 0, 1});
        return std::atan2(c.z - d.z, c.x - d.x);
    }
    double CrankAngle() const
    {
        const Vector3 b = Now("crank", {0.3, 0, 0.4});
        return std::atan2(b.z, b.x);
    }

    CoordinateFrame design_[3];
};

}  // namespace fourbar
