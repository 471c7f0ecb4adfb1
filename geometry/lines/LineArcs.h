// Arcs fixed by a radius: "circlePPN" (two end points, a radius and a vector giving the plane and the
// side), "circleCCV" (about a centre, touching two directions) and "circleEyelet" (about a centre,
// touching the lines drawn from two outer points). The last two publish their ends as the child
// points "BeginPoint" and "EndPoint".
#pragma once

#include "geometry/lines/Line.h"
#include "geometry/lines/LineEndPoints.h"

// v turned by angle about the unit axis k by the right-hand rule.
Vector3 RotateAbout(const Vector3& v, const Vector3& k, double angle);

// The centre of the circle of radius r through a and b (a != b) in the plane normal to the part of v
// across the chord, and that plane's normal (reversed, so that the circle turns from a to b about it
// the short way round the centre chosen by small). 36 (group 13) when v runs along the chord or 2|r| is
// shorter than the chord, else 0.
int CentreFromChordAndRadius(const Vector3& a, const Vector3& b, double r, const Vector3& v, bool small,
                             double geomZero, Vector3& centre, Vector3& normal);

// The arc of radius r about the origin that touches the directions t1 (at its begin) and t2 (at its
// end), with a point between: 42 (group 13) for parallel directions, else 0.
int ArcTouchingDirections(double r, const Vector3& t1, const Vector3& t2, double geomZero, Vector3& begin,
                          Vector3& middle, Vector3& end);

// The arc of radius r about the origin that touches the tangents drawn from a and from b; the line
// through a and b crosses the circle and thisSide picks the side. 0, or the group-13 code: 40 a point
// at the centre, 41 the points coincide, 39 a point on or inside the circle, 38 all on one line or a
// line through a and b that passes the circle by or touches it.
int EyeletArc(double r, const Vector3& a, const Vector3& b, bool thisSide, double geomZero, Vector3& begin,
              Vector3& middle, Vector3& end);

// "circlePPN": the arc of the given radius from the begin to the end point (or the whole circle).
class dmsCirclePPR : public LineCommon<dmsCirclePPR> {
public:
    dmsCirclePPR();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    BaseGeom* begin = nullptr;
    BaseGeom* end = nullptr;
    dmsPassport* radius = nullptr;
    BaseGeom* vector = nullptr;
    bool arc = true;
    bool smallArc = true;
};

// The common part of the two arcs about a centre with child end points.
class dmsCentredArc : public dmsLine {
public:
    using dmsLine::dmsLine;

    LineEndPoints ends;

protected:
    // The centre, the radius and the two inputs of slots 2 and 3 (vectors or points); the children.
    bool BindCentredArc(int inputType);
    // Follows a body (the children with it) or computes.
    bool Recompute() override;
    void PlaceChildPoints() override { ends.Place(m_LSK_in_SKP); }
    void BeforeCreateDrawObject() override { ends.Rebuild(); }
    // The circle through begin, middle and end (local), its interval from begin to end; the ends kept
    // and the children placed.
    bool SetArc(const Vector3& begin, const Vector3& middle, const Vector3& end);

    BaseGeom* centre = nullptr;
    dmsPassport* radius = nullptr;
    BaseGeom* first = nullptr;
    BaseGeom* second = nullptr;
};

// "circleCCV".
class dmsCircleCCV : public dmsCentredArc, public Mekvora::Semantic<dmsCircleCCV> {
public:
    dmsCircleCCV();

protected:
    bool BindParameters() override;
    bool Compute() override;
};

// "circleEyelet".
class dmsEyelet : public dmsCentredArc, public Mekvora::Semantic<dmsEyelet> {
public:
    dmsEyelet();

    bool thisSide = true;

protected:
    bool BindParameters() override;
    bool Compute() override;
};
