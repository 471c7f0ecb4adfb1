// The line of a point-line force element: a smooth curve through the line points parameterised by the arc
// length of the polygon through them, the line point closest to the attached point, the cells and zone shares of the
// line points, the balanced spread of the reaction over them and the checks that keep the line well formed.
#pragma once

#include "base/Vector3.h"

#include <memory>
#include <vector>

class Interpolation;

class PointLineGeometry {
public:
    struct Wrench {
        Vector3 force;
        Vector3 moment;
    };

    // Knots and spline from the line points; false when the interpolation cannot be made or prepared.
    bool Build(const std::vector<Vector3>& linePoints);
    Vector3 LinePointAt(double s) const;
    Vector3 TangentAt(double s) const;
    // The smallest adjacent-point distance; the largest finite double with fewer than two points.
    double MinSegmentLength() const;

    // Search along the segments, then past the two ends; set s and C only when they return true.
    bool FindClosestPointOnSegments(const Vector3& p0);
    bool FindClosestPoint(const Vector3& p0);

    // Share of |R| carried by line point i for a zone of width b around s, and where it acts.
    bool ZoneShare(std::size_t i, double b, double magnitude, double& share, Vector3& point) const;
    // Index of the line point whose cell holds s.
    std::size_t CellIndex() const;

    // Spreads the opposite of `force` (on the attached point at p0) over the line points; wrench 0 is the
    // attached point's (moment about p0), wrench i + 1 line point i's (moment about L_i). The result adds no net force
    // and no net moment.
    bool Distribute(const Vector3& p0, const Vector3& force, double b, std::vector<Wrench>& wrenches,
                    std::vector<double>& shares) const;

    bool CheckSpacing() const;
    bool CheckSegmentAngles() const;

    // The value the working-range watch follows, s / s_(n-1), and its two thresholds.
    double RangeValue() const;
    static double LowerThreshold();
    static double UpperThreshold();
    // True when the watch switches an open line's element off at this parameter.
    bool LeavesRange() const;

    double s = 0.0;
    Vector3 closest{};
    bool closedLine = false;
    std::vector<double> knots;
    std::vector<Vector3> points;

    // Moves s from start to the nearest stationary point of the distance to p0 (a damped Newton search to the
    // geometric zero tolerance, at most 100 steps) and sets C there; a failed search keeps start.
    void Refine(const Vector3& p0, double start);

private:
    double CellLow(std::size_t i) const;
    double CellHigh(std::size_t i) const;

    std::shared_ptr<Interpolation> spline_;
};
