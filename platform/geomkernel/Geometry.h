// Kernel curves and surfaces: value handles over shared immutable geometry, so concurrent
// read-only evaluation is safe. A reversed curve runs t -> -t over its source's parameters.
#pragma once

#include <memory>
#include <vector>

#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Math.h"

namespace RGK {
namespace Geometry {

struct CurveImpl;
struct SurfaceImpl;
class Surface;
class Plane;

// Type codes of Geometry::GetType.
enum GeometryType : int {
    TypeUnknown = 0,
    TypeCircle = 1,
    TypeEllipse = 2,
    TypeLine = 3,
    TypeNURBSCurve = 4,
    TypeOtherCurve = 5,
    TypePlane = 10,
    TypeCylinder = 11,
    TypeSphere = 12,
    TypeCone = 13,
    TypeTorus = 14,
    TypeNURBSSurface = 15,
    TypeOtherSurface = 16,
    TypePoint = 20,
};

class Geometry {
public:
    virtual ~Geometry() = default;
    virtual int GetType() const = 0;
    virtual bool IsEmpty() const = 0;
};

class Curve : public Geometry {
public:
    // Sampling: the chord may leave the curve by at most chordTolerance, consecutive tangents
    // may turn by at most angleTolerance (radians), and points lie at most maxStep apart.
    class OutputPointsOptions {
    public:
        OutputPointsOptions() = default;
        OutputPointsOptions(double chordTolerance, double angleTolerance, double maxStep, bool exact = false)
            : chord(chordTolerance), angle(angleTolerance), step(maxStep), exactEnds(exact)
        {
        }
        double chord = 0.1;
        double angle = 0.1;
        double step = 1000.0;
        bool exactEnds = false;
    };

    // Curve-curve intersection input; with a plane set, both curves are intersected in it.
    class IntersectData {
    public:
        IntersectData(const Curve& c1, const Math::Interval& i1, const Curve& c2, const Math::Interval& i2,
                      double precision);
        void SetSurface(const Surface& surface);
        const Curve& First() const { return *m_c1; }
        const Curve& Second() const { return *m_c2; }
        Math::Interval i1, i2;
        double precision;
        std::shared_ptr<const Surface> surface;

    private:
        std::shared_ptr<const Curve> m_c1, m_c2;
    };

    class IntersectReport {
    public:
        unsigned GetIntersectionCount() const { return static_cast<unsigned>(m_points.size()); }
        Math::Vector3D GetIntersectionPoint(unsigned i) const { return m_points.at(i); }
        double GetFirstParameter(unsigned i) const { return m_t1.at(i); }
        double GetSecondParameter(unsigned i) const { return m_t2.at(i); }
        // Stretches along which the curves coincide (they cross in more than points there).
        unsigned GetOverlapCount() const { return m_overlaps; }
        void Add(const Math::Vector3D& p, double t1, double t2);
        void AddOverlaps(unsigned count) { m_overlaps += count; }

    private:
        std::vector<Math::Vector3D> m_points;
        std::vector<double> m_t1, m_t2;
        unsigned m_overlaps = 0;
    };

    // report type: 1 planar (the plane is defined), 2 straight (every plane through it), 0 neither.
    class PlanarityData {
    public:
        PlanarityData(bool useInterval = true, int mode = 0) : useInterval(useInterval), mode(mode) {}
        bool useInterval;
        int mode;
    };
    class PlanarityReport {
    public:
        int GetType() const { return type; }
        Math::Vector3D GetNormal() const { return normal; }
        int type = 0;
        Math::Vector3D normal;
    };

    Curve();
    int GetType() const override;
    bool IsEmpty() const override;

    Common::Result EvaluatePoint(const Common::Context& c, double t, Math::Vector3D& point) const;
    Common::Result EvaluateTangent(const Common::Context& c, double t, Math::Vector3D& tangent) const;
    // Curvature vector: curvature times the unit principal normal (zero on straight pieces).
    Common::Result EvaluateCurvature(const Common::Context& c, double t, Math::Vector3D& curvature) const;
    Common::Result EvaluateDerivatives(const Common::Context& c, double t, Math::Vector3D& point, Math::Vector3D& d1,
                                       Math::Vector3D& d2) const;
    // The natural interval: periodic for closed periodic curves, infinite for lines.
    Common::Result GetInterval(Math::Interval& interval) const;
    // The interval from one point of the curve to another (both must lie on it).
    Common::Result FindInterval(const Common::Context& c, const Math::Vector3D& from, const Math::Vector3D& to,
                                double precision, Math::Interval& interval) const;
    Common::Result FindLength(const Common::Context& c, const Math::Interval& interval, double& length) const;
    Common::Result FindBoundingBox(const Common::Context& c, const Math::Interval& interval, Math::BoundingBox& box,
                                   const Math::AffineMap3D* map = nullptr, bool exact = false) const;
    Common::Result OutputPoints(const Common::Context& c, const Math::Interval& interval,
                                const OutputPointsOptions& options, Common::ArrayList<Math::Vector3D>& points,
                                Common::ArrayList<double>& parameters) const;
    // The parameter of a point on the curve; PointNotOnCurve when the point is farther than the
    // precision (the context's linear precision when precision <= 0). With useStart, t is the guess.
    Common::Result Parameterise(const Common::Context& c, const Math::Vector3D& point, double& t,
                                double precision = 0.0, bool useStart = false) const;
    // The line, circle or ellipse this curve is; NotAnalytic otherwise.
    Common::Result GetAnalyticCurve(Curve& analytic) const;
    Common::Result MakeReversed(Curve& reversed) const;
    Common::Result IsPlanar(const Common::Context& c, const PlanarityData& data, PlanarityReport& report) const;
    Common::Result Transform(const Common::Context& c, const Math::AffineMap3D& map, double precision, Curve& result,
                             bool keepParameters = true) const;
    static Common::Result IntersectCurve(const Common::Context& c, const IntersectData& data, IntersectReport& report);

    const std::shared_ptr<const CurveImpl>& impl() const { return m_impl; }
    explicit Curve(std::shared_ptr<const CurveImpl> impl) : m_impl(std::move(impl)) {}

protected:
    std::shared_ptr<const CurveImpl> m_impl;
};

class Line : public Curve {
public:
    Line() = default;
    // Parameter = signed distance from the axis origin along the unit direction.
    static Common::Result Create(const Math::Axis3D& axis, Line& line);
    static Common::Result Create(const Common::Context& c, const Math::Axis3D& axis, Line& line);
    // Parameter 0 at a, |b - a| at b.
    static Common::Result CreateByTwoPoints(const Common::Context& c, const Math::Vector3D& a, const Math::Vector3D& b,
                                            Line& line);
    Math::Axis3D GetAxis() const;
};

class Circle : public Curve {
public:
    Circle() = default;
    static Common::Result CreateByCenterAndRadius(const Common::Context& c, const Math::Vector3D& centre,
                                                  const Math::Vector3D& normal, double radius, Circle& circle);
    // Starts at the point (projected into the plane of the normal); the radius is its distance.
    static Common::Result CreateByCenterAndPoint(const Common::Context& c, const Math::Vector3D& centre,
                                                 const Math::Vector3D& point, const Math::Vector3D& normal,
                                                 Circle& circle);
    // Starts at a and runs through b towards c.
    static Common::Result CreateByThreePoints(const Common::Context& c, const Math::Vector3D& a,
                                              const Math::Vector3D& b, const Math::Vector3D& p3, Circle& circle);
    static Common::Result Create(const Common::Context& c, const Math::LCS3D& frame, double radius, Circle& circle);
    Math::LCS3D GetLCS() const;
    double GetRadius() const;
    bool IsValid() const;
};

class Ellipse : public Curve {
public:
    Ellipse() = default;
    static Common::Result Create(const Common::Context& c, const Math::LCS3D& frame, double majorRadius,
                                 double minorRadius, Ellipse& ellipse);
    Math::LCS3D GetLCS() const;
    double GetMajorRadius() const;
    double GetMinorRadius() const;
    bool IsValid() const;
};

class NURBSCurve : public Curve {
public:
    enum class KnotGenerateMethod : int { Uniform = 0, ChordLength = 1, Centripetal = 2 };
    NURBSCurve() = default;
    // Global interpolation through the points at the given degree (lowered to fit the point count).
    // derivativeIndices is empty (all entries are points) or gives each entry's order: 0 a point,
    // 1 the tangent at the point just before it. Points within the tolerance of their predecessor
    // are merged, and the fit must pass within the tolerance of every point. A closed curve ends
    // where it starts; a periodic one is smooth across its seam (to order degree - 1; even degrees
    // are raised by one). Tangent-constrained fits are cubic (and only once differentiable across the
    // seam when also periodic). knots receives the knot vector (each knot repeated by its multiplicity).
    static Common::Result CreateCurveGlobalInt(const Common::Context& c, const Math::Vector3DArrayView& points,
                                               const std::vector<int>& derivativeIndices, std::vector<double>& knots,
                                               NURBSCurve& curve, int degree, bool closed, double tolerance,
                                               bool periodic, KnotGenerateMethod method);
    static Common::Result CreateCurveGlobalInt(const Common::Context& c, const Math::Vector3DArrayView& points,
                                               const std::vector<int>& derivativeIndices, std::vector<double>& knots,
                                               NURBSCurve& curve, int degree, bool closed, double tolerance,
                                               bool periodic, int method)
    {
        return CreateCurveGlobalInt(c, points, derivativeIndices, knots, curve, degree, closed, tolerance, periodic,
                                    static_cast<KnotGenerateMethod>(method));
    }
    int GetDegree() const;
    int GetPoleCount() const;
};

// A curve lying on a surface (the projection of a curve onto it).
class ParametricCurve : public Curve {
public:
    ParametricCurve() = default;
    explicit ParametricCurve(const Curve& c) : Curve(c) {}
    // Projects the curve over the interval onto the surface, keeping the source's parameters so the
    // source interval stays valid for the projection: along the normal onto planes, to the nearest
    // surface point onto other surfaces (a curve already lying on the surface is kept as it is).
    static Common::Result ProjectCurveOnSurface(const Common::Context& c, const Surface& surface, const Curve& curve,
                                                const Math::Interval& interval, double precision,
                                                Common::ArrayList<ParametricCurve>& result, bool split = false);
};

class Point : public Geometry {
public:
    Point() = default;
    explicit Point(const Math::Vector3D& p) : m_p(p), m_set(true) {}
    static Common::Result Create(const Common::Context& c, const Math::Vector3D& p, Point& point);
    int GetType() const override { return TypePoint; }
    bool IsEmpty() const override { return !m_set; }
    Math::Vector3D GetCoords() const { return m_p; }

private:
    Math::Vector3D m_p;
    bool m_set = false;
};

class Surface : public Geometry {
public:
    class FindNearestPointData {
    public:
        FindNearestPointData(const Math::Vector3D& point, const Math::Vector3D& guess, double precision)
            : point(point), guess(guess), precision(precision)
        {
        }
        Math::Vector3D point;
        Math::Vector3D guess;
        double precision;
    };
    class IntersectCurveData {
    public:
        IntersectCurveData(const Surface& s, const Curve& c, const Math::Interval& interval, double tolerance);
        const Surface& GetSurface() const { return *m_s; }
        const Curve& GetCurve() const { return *m_c; }
        Math::Interval interval;
        double tolerance;

    private:
        std::shared_ptr<const Surface> m_s;
        std::shared_ptr<const Curve> m_c;
    };
    class IntersectCurveReport {
    public:
        unsigned GetIntersectionCount() const { return static_cast<unsigned>(m_points.size()); }
        Math::Vector3D GetIntersectionPoint(unsigned i) const { return m_points.at(i); }
        double GetCurveParameter(unsigned i) const { return m_t.at(i); }
        Math::Vector2D GetSurfaceParameters(unsigned i) const { return m_uv.at(i); }
        void Add(const Math::Vector3D& p, double t, const Math::Vector2D& uv);

    private:
        std::vector<Math::Vector3D> m_points;
        std::vector<double> m_t;
        std::vector<Math::Vector2D> m_uv;
    };

    Surface();
    int GetType() const override;
    bool IsEmpty() const override;

    Common::Result EvaluatePoint(const Common::Context& c, double u, double v, Math::Vector3D& p) const;
    Common::Result EvaluateNormal(const Common::Context& c, double u, double v, Math::Vector3D& n) const;
    Common::Result EvaluatePointNormal(const Common::Context& c, double u, double v, Math::Vector3D& p,
                                       Math::Vector3D& n) const;
    Common::Result EvaluateTangentU(const Common::Context& c, double u, double v, Math::Vector3D& du) const;
    Common::Result EvaluateTangentV(const Common::Context& c, double u, double v, Math::Vector3D& dv) const;
    // Unit normal, the two principal directions and the principal curvatures (k1 >= k2), negative
    // where the surface bends away from its normal: -1/R on a sphere with its outward normal.
    Common::Result EvaluateCurvature(const Common::Context& c, double u, double v, Math::Vector3D& normal,
                                     Math::Vector3D& dir1, Math::Vector3D& dir2, double& k1, double& k2) const;
    Common::Result GetUVBox(Math::UVBox& box) const;
    Common::Result FindBoundingBox(const Common::Context& c, const Math::UVBox& box, Math::BoundingBox& result,
                                   const Math::AffineMap3D* map = nullptr, bool exact = false) const;
    // The (u, v) of the surface point nearest to data.point; data.guess (a point near the answer)
    // picks among several local minima.
    Common::Result FindNearestPoint(const Common::Context& c, const FindNearestPointData& data,
                                    Math::Vector2D& uv) const;
    Common::Result MakeCurveUIsoparam(const Common::Context& c, double u, Curve& curve) const;
    Common::Result MakeCurveVIsoparam(const Common::Context& c, double v, Curve& curve) const;
    Common::Result Transform(const Common::Context& c, const Math::AffineMap3D& map, double precision, Surface& result,
                             bool keepParameters = true) const;
    static Common::Result IntersectCurve(const Common::Context& c, const IntersectCurveData& data,
                                         IntersectCurveReport& report);

    const std::shared_ptr<const SurfaceImpl>& impl() const { return m_impl; }
    explicit Surface(std::shared_ptr<const SurfaceImpl> impl) : m_impl(std::move(impl)) {}

protected:
    std::shared_ptr<const SurfaceImpl> m_impl;
};

class Plane : public Surface {
public:
    Plane() = default;
    static Common::Result CreateByNormalAndPoint(const Common::Context& c, const Math::Vector3D& normal,
                                                 const Math::Vector3D& point, Plane& plane);
    static Common::Result CreateByThreePoints(const Common::Context& c, const Math::Vector3D& a,
                                              const Math::Vector3D& b, const Math::Vector3D& p3, Plane& plane);
    static Common::Result CreateByLineAndPoint(const Common::Context& c, const Line& line, const Math::Vector3D& point,
                                               Plane& plane);
    // NotPlanar when the points do not lie on one plane within the linear precision or are collinear.
    static Common::Result CreateIfPointsOnPlane(const Common::Context& c, const Math::Vector3DArrayView& points,
                                                Plane& plane);
    Math::LCS3D GetLCS() const;
};

class Cylinder : public Surface {
public:
    Cylinder() = default;
    static Common::Result Create(const Common::Context& c, const Math::LCS3D& frame, double radius, Cylinder& cylinder);
    Math::LCS3D GetLCS() const;
    double GetRadius() const;
};

class Sphere : public Surface {
public:
    Sphere() = default;
    static Common::Result Create(const Common::Context& c, const Math::LCS3D& frame, double radius, Sphere& sphere);
    Math::LCS3D GetLCS() const;
    double GetRadius() const;
};

class NURBSSurface : public Surface {
public:
    NURBSSurface() = default;
    explicit NURBSSurface(const Surface& s) : Surface(s) {}
};

}  // namespace Geometry
}  // namespace RGK
