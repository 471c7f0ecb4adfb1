// The frame and kernel body of a cylinder whose axis runs from one point to another.
#pragma once

#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

namespace ru {

// p + s*d; the direction is taken as given, not normalised.
RGK::Math::Vector3D PointAlongDirection(const RGK::Math::Vector3D& p, const RGK::Math::Vector3D& d, double s);

struct CylinderBetweenPoints {
    RGK::Math::LCS3D frame;
    RGK::Topols::Body body;
};

// Frame: origin A, z along B - A, y a unit vector perpendicular to z, x = y x z. The body is the kernel
// cylinder on that frame with radius r and height |B - A|, made in the current session's main context.
// Returns the kernel result (0 on success). Coincident points are refused with DegenerateGeometry and
// no current session with NoSession; out is written only on success.
int MakeCylinderBetweenPoints(const RGK::Math::Vector3D& A, const RGK::Math::Vector3D& B, double r,
                              CylinderBetweenPoints& out);

}  // namespace ru
