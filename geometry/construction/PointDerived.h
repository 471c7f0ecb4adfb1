// The points built from other objects: moved, mirrored, turned, projected on a plane, on a segment,
// the mass centre of bodies, the copy, the crossing of two straight lines, the common point of three
// planes, the points on circles ("intersectionCC", "tangentC", "tangentCC", computed in
// geometry/lines/CirclePoints) and the crossing of two curves ("pointFromLines").
#pragma once

#include "geometry/construction/Point.h"

// "move": point + distance x the vector's direction.
class dmsPointMove : public PointCommon<dmsPointMove> {
public:
    dmsPointMove() : PointCommon(501, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "mirror": the point reflected in the plane.
class dmsPointMirror : public PointCommon<dmsPointMirror> {
public:
    dmsPointMirror() : PointCommon(502, 5) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "rotate": the point turned by the angle about the line through the vector's start point along it.
class dmsPointRotate : public PointCommon<dmsPointRotate> {
public:
    dmsPointRotate() : PointCommon(110, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "pointToPlane": the orthogonal projection on the plane, or the projection along the optional
// "projectDirection" vector.
class dmsPointToPlane : public PointCommon<dmsPointToPlane> {
public:
    dmsPointToPlane() : PointCommon(510, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* direction = nullptr;  // the projection direction when given
};

// "pointOnRay": start + s (end - start).
class dmsPointOnRay : public PointCommon<dmsPointOnRay> {
public:
    dmsPointOnRay() : PointCommon(511, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "massCenter": the mass-weighted mean of the global mass centres of the bodies of a list.
class dmsPointMassCenter : public PointCommon<dmsPointMassCenter> {
public:
    dmsPointMassCenter() : PointCommon(516, 4) {}
    // The mass centre follows its bodies at every calculation state.
    int LevelFromParameters() const override { return 2; }

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
    void CollectParameterDependencies(DependencySets& sets) override;
};

// "copy": follows its source while the model is edited and keeps its position during a calculation.
class dmsPointCopy : public PointCommon<dmsPointCopy> {
public:
    dmsPointCopy() : PointCommon(8, 4) {}
    // A free copy follows nothing during a calculation.
    int LevelFromParameters() const override { return 0; }

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
    // A copy keeps no dependency on its source.
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}
};

// "intersect": the crossing of two straight lines, each a point and a vector.
class dmsPointIntersectLines : public PointCommon<dmsPointIntersectLines> {
public:
    dmsPointIntersectLines() : PointCommon(518, 7) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "pointFromPlanes": the common point of three planes.
class dmsPointFromPlanes : public PointCommon<dmsPointFromPlanes> {
public:
    dmsPointFromPlanes() : PointCommon(519, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "intersectionCC": the crossing of two circles in the plane of a normal.
class dmsPointIntersectionCC : public PointCommon<dmsPointIntersectionCC> {
public:
    dmsPointIntersectionCC() : PointCommon(512, 8) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "tangentC": the tangent point on a circle of the tangent from a point.
class dmsPointTangentC : public PointCommon<dmsPointTangentC> {
public:
    dmsPointTangentC() : PointCommon(513, 7) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "tangentCC": the tangent point on the first circle of a common tangent of two circles.
class dmsPointTangentCC : public PointCommon<dmsPointTangentCC> {
public:
    dmsPointTangentCC() : PointCommon(514, 9) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
};

// "pointFromLines": the crossing of two curves, the nearest to an optional choice point.
class dmsPointFromLines : public PointCommon<dmsPointFromLines> {
public:
    dmsPointFromLines() : PointCommon(520, 6) {}

protected:
    bool BindParameters() override;
    bool ComputePosition() override;
    // The choice point is no dependency.
    void CollectParameterDependencies(DependencySets& sets) override { CollectBoundDependencies(sets, 2); }
};
