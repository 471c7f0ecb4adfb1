// Roads the road and tire benchmarks share: a heightfield cut into triangles for a surface road, an OpenCRG file of
// the same kind of heights written once into the temporary folder, and a wheel's bodies over one road pair.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tire/road/SurfaceRoad.h"

namespace Mekvora::Tire {
struct CalcData;
}

namespace mekvora::bench {

using Heights = std::function<double(double x, double y)>;

// (nx + 1) x (ny + 1) points over [0, length] x [-width / 2, width / 2], two triangles per cell, heights from z;
// the bounding sphere of their box.
void FillSurface(Mekvora::Road::Geometry::SurfaceRoad& road, double length, double width, int nx, int ny,
                 const Heights& z);

// An OpenCRG file with u from 0 to length by du and v from -width / 2 to width / 2 by dv, heights z(u, v), as text
// (LDFI) or big-endian doubles (KDBI), under the given file name in the temporary folder.
std::filesystem::path WriteCrgFile(const std::string& name, bool binary, double length, double du, double width,
                                   double dv, const Heights& z);

// A tire's common data for one wheel over its one road pair, as a run gives them: the road's body and the wheel
// (the second body) with their frames, velocities and spins, one slot for each wrench.
void WireOneWheel(Mekvora::Tire::CalcData& common, const CoordinateFrame& roadFrame, const CoordinateFrame& wheel,
                  const Vector3& still, const Vector3& velocity, const Vector3& spin);

}  // namespace mekvora::bench
