// "spiral": a conical helix between two base circles, wound about the line from the first centre to
// the second while its radius changes linearly from R1 to R2; the kernel's cubic splines of the
// helix, in a frame at the first centre whose z axis points to the second.
#pragma once

#include <cstdint>

#include "geometry/lines/Line.h"

// The largest number of turns a spiral is built with.
inline constexpr double kMaxSpiralTurns = 10000.0;

// Why a number of turns is refused: below one turn (the helix would have no length to divide), not a
// number, or above kMaxSpiralTurns. Otherwise the count, truncated towards zero.
bool SpiralTurnsOf(double value, std::uint64_t& turns);

// The point and the first derivative of the helix at t in [0, total]: radius r = R1 - (R1 - R2) t / total,
// (r cos t, r sin t, t H / total).
void SpiralPoint(double r1, double r2, double height, double total, double t, Vector3& point, Vector3& derivative);

// The frame of the spiral: origin at the first centre, z along the unit axis ((1,0,0) for a zero
// axis), y := unit(z x (0,1,0)) (unit(z x (1,0,0)) when z runs along y), x := y x z.
CoordinateFrame SpiralFrame(const Vector3& first, const Vector3& second, double geomZero);

class dmsSpiral : public LineCommon<dmsSpiral> {
public:
    dmsSpiral();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    BaseGeom* firstCentre = nullptr;
    dmsPassport* firstRadius = nullptr;
    BaseGeom* secondCentre = nullptr;
    dmsPassport* secondRadius = nullptr;
};
