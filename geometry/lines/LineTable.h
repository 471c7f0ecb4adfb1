// "tablePolyLine": a line through the points of a table file (.tbl) given in the frame of a node; the
// column units say whether the points are Cartesian, polar, cylindrical or spherical. Straight
// segments or one interpolated curve; on request the points are published as the child points
// "point1", "point2", ... The file is read again when its path or its last write time changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/lines/Line.h"

class Table;
class dmsPointGeomChild;

// The point of one table row by the coordinate kind (0 x y, 1 x y z, 2 polar, 3 cylindrical,
// 4 spherical); values in SI.
Vector3 TableRowPoint(int kind, const double* c);
// The coordinate kind of value columns whose units have these exponents, or -1.
int TableCoordinateKind(const std::vector<const Unit*>& units);

class dmsTablePolyline : public LineCommon<dmsTablePolyline> {
public:
    dmsTablePolyline();
    ~dmsTablePolyline() override;

    double m_approximation_tolerance = 0.0;
    bool m_interpolated = false;
    std::string m_file_path;
    std::int64_t m_file_time = INT64_MIN;
    int m_coordinate_kind = 0;
    std::vector<Vector3> m_points;
    std::vector<dmsPointGeomChild*> m_child_points;

protected:
    bool BindParameters() override;
    // The node's frame, then the child points placed.
    bool Compute() override;
    bool Recompute() override;
    void PlaceChildPoints() override;
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}
    // The drawing is made anew only when the curve kind (broken line or spline) changed.
    void UpdateDrawObjectKind() override;
    // The table points are rebuilt (and so drawn) before the line's own drawing is made.
    void BeforeCreateDrawObject() override;

private:
    // Reads the file into the points; false after a message.
    bool ReadPoints(const std::string& path);
    void DeleteChildPoints();
    // The first table point another object uses, or null.
    const dmsPointGeomChild* ChildPointInUse() const;

    BaseGeom* node = nullptr;
    std::unique_ptr<Table> m_table;
    bool drawnInterpolated_ = false;
};
