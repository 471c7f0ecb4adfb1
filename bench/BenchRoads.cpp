#include "bench/BenchRoads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tire/tire/TireForce.h"
#include "tire/tire/TireRoadPair.h"

namespace mekvora::bench {

void FillSurface(Mekvora::Road::Geometry::SurfaceRoad& road, double length, double width, int nx, int ny,
                 const Heights& z)
{
    road.points.clear();
    road.elements.clear();
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) {
            const double x = length * i / nx, y = width * (static_cast<double>(j) / ny - 0.5);
            road.points.push_back({x, y, z(x, y)});
        }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const std::uint64_t a = i * (ny + 1) + j, b = a + ny + 1;
            road.elements.emplace_back(&road.points, a, b, b + 1);
            road.elements.emplace_back(&road.points, a, b + 1, a + 1);
        }
    // The sphere around the points' box, as the faceting of a kernel body gives it.
    Vector3 low = road.points.front(), high = low;
    for (const Vector3& p : road.points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    road.boundingCenter = 0.5 * (low + high);
    const Vector3 half = 0.5 * (high - low);
    road.boundingRadius = std::sqrt(dot(half, half));
}

std::filesystem::path WriteCrgFile(const std::string& name, bool binary, double length, double du, double width,
                                   double dv, const Heights& z)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    const int nu = static_cast<int>(std::lround(length / du)), nv = static_cast<int>(std::lround(width / dv));
    std::string out = "$CT\nbench road\n$\n$ROAD_CRG\nREFERENCE_LINE_START_U = 0.0\nREFERENCE_LINE_END_U = " +
                      std::to_string(length) + "\nREFERENCE_LINE_INCREMENT = " + std::to_string(du) +
                      "\nLONG_SECTION_V_RIGHT = " + std::to_string(-width / 2) +
                      "\nLONG_SECTION_V_LEFT = " + std::to_string(width / 2) +
                      "\nLONG_SECTION_V_INCREMENT = " + std::to_string(dv) + "\n$\n$KD_Definition\n#:";
    out += binary ? "KDBI\n" : "LDFI\n";
    for (int j = 0; j <= nv; ++j)
        out += "D:long section " + std::to_string(j + 1) + ",m\n";
    out += "$\n" + std::string(72, '$') + "\n";
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double h = z(du * i, -width / 2 + dv * j);
            if (binary) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &h, 8);
                for (int b = 0; b < 8; ++b)
                    out += static_cast<char>(bits >> (56 - 8 * b));
            } else {
                char text[32];
                std::snprintf(text, sizeof text, j == nv ? "%.17g\n" : "%.17g ", h);
                out += text;
            }
        }
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

void WireOneWheel(Mekvora::Tire::CalcData& common, const CoordinateFrame& roadFrame, const CoordinateFrame& wheel,
                  const Vector3& still, const Vector3& velocity, const Vector3& spin)
{
    common.pairs[0]->pairIndex = 0;
    common.bodyFrames = {&roadFrame, &wheel};
    common.bodyVelocities = {&still, &velocity};
    common.bodyAngularVelocities = {&still, &spin};
    common.normalWrenches.resize(1);
    common.tangentialWrenches.resize(1);
    common.bodyWrenches.resize(2);
    common.wheelIndex = 1;
}

}  // namespace mekvora::bench
