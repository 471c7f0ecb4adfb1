// "tableSurface": a surface through the points of a .tbl file (Cartesian, cylindrical or spherical
// columns by their units), in rows of qPoints points or rows found from the spacing of the points.
// The file is read again when its path or its last write time changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/surfaces/Surface.h"

class Table;

class dmsTableSurface : public dmsSurface {
public:
    dmsTableSurface();
    ~dmsTableSurface() override;

    double tolerance = 0.01;
    int tableKind = 0;  // 0 Cartesian, 1 cylindrical, 2 spherical
    // The points in the node's frame, in the file's row order.
    std::vector<Vector3> points;
    std::uint64_t pointsPerRow = 0;

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    // Reads the file into points; false after its message.
    bool ReadPoints(const std::string& path);
    // Points per row from the spacing: a gap more than twice the one before starts a row.
    bool RowLengthFromSpacing(std::uint64_t& out) const;

    BaseGeom* node = nullptr;
    dmsPassport* fileName = nullptr;
    int built = 0;
    std::string cachedPath;
    std::int64_t cachedWriteTime = INT64_MIN;
    std::unique_ptr<Table> table;
};
