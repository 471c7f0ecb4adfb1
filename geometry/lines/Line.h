// Lines of the model (type 1007): curves in space kept as kernel curves with one parameter interval
// each, in the line's own local frame; only that frame is placed in the global system, so moving a
// line (fixing it on a body) moves the frame and never the curves. dmsLine is the common base with the
// frames, the curves, the wire body and the drawing style; LineCommon<T> carries a class's mixins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/ru/Sections.h"
#include "model/core/Semantic.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Topols.h"

using ru::RgkCurves;
using ru::RgkIntervals;

class dmsLine : public BaseGeom {
public:
    // Type 1007 with the method and the number of parameter slots; identity frames, no curves.
    dmsLine(int methodCode, int paramCount);
    ~dmsLine() override;

    // On a body: the design frame is kept and the frame in the body's frame taken; true in every case.
    bool Fixation() override;
    // On a body the design frame returns, and with it the points the line places; then the line is
    // brought up to date.
    void ReleaseFixation() override;

    const CoordinateFrame& get_LSK_in_SKP() const override { return m_LSK_in_SKP; }
    std::optional<DistanceEntity> copy_rgk_body_in_LSK() const override;
    std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& target) const override;

    const RgkIntervals& get_rgk_intervals() const { return m_intervals; }
    // The curves in the global system: copies when the frame is exactly the identity, else each curve
    // transformed by the frame. False (with (47,0)) when the kernel refuses a transform.
    bool get_rgk_curves_in_SKP(RgkCurves& out) const;
    // The wire body of the curves in the local frame; (13,47) and none when the kernel refuses.
    std::optional<RGK::Topols::Body> get_rgk_wire_body() const;
    // The drawing style from the "lineStyle" flag: 0 solid, 1 dash, 2 dot-dot, 3 dash-dot,
    // 4 dash-dot-dot; a flag the program made (internal, unnamed) draws solid.
    void UpdateLineStyle(dmsPassport* style);

    CoordinateFrame m_LSK_in_SKP;
    CoordinateFrame m_design_LSK_in_SKP;
    CoordinateFrame m_LSK_in_parent;
    RgkCurves m_curves_in_LSK;
    RgkIntervals m_intervals;
    int m_line_style = 0;

protected:
    // The style is taken after the line is current.
    bool FamilyStep() override;
    // Follows the body while fixed on one in a fixed model; else the class's construction.
    bool Recompute() override;
    virtual bool Compute() = 0;
    // The child points the line publishes (arc ends, table points), placed by the current frame.
    virtual void PlaceChildPoints() {}

    // True on success; else (47,0) with the kernel's text and the call, false.
    static bool KernelOk(RGK::Common::Result result, const char* call);
    // The line's curves become the one curve with its interval.
    void SetSingleCurve(const RGK::Geometry::Curve& curve, const RGK::Math::Interval& interval);
    // The line's curve becomes the circle: with arc, its piece from begin to end (points on it, local), else the
    // whole circle; false after (47,0), the curves unchanged.
    bool SetArcOrCircle(const RGK::Common::Context& context, const RGK::Geometry::Circle& circle, bool arc,
                        const RGK::Math::Vector3D& begin, const RGK::Math::Vector3D& end);
    // Curves through points (local): straight segments with the intervals [0, length], or, with
    // interpolate and at least three points, one interpolating curve (closed, the repeated point left
    // out, when the first and the last point are within closeTolerance; degree 3 over more than three
    // points, else 2, the points counted before (degreeBeforeClosing) or after the repeated one is left
    // out). The line's curves stay as they were unless every kernel call succeeds.
    bool SetCurvesThroughPoints(const std::vector<Vector3>& points, bool interpolate, double tolerance,
                                double closeTolerance, bool degreeBeforeClosing);
    // The kernel's cubic splines of the function over [t0, t1] become the curves (at the session's linear
    // precision); false after (47,0).
    bool FitSplines(const RGK::Math::VectorFunction& function, double t0, double t1);
    // A straight segment between each two neighbouring points, with the interval [0, length], appended;
    // false after (47,0) when the kernel refuses one.
    static bool AppendSegments(const RGK::Common::Context& context, const std::vector<Vector3>& points,
                               RgkCurves& curves, RgkIntervals& intervals);
};

template <class T>
class LineCommon : public dmsLine, public Mekvora::Semantic<T> {
public:
    using dmsLine::dmsLine;
};

// The line object behind a parameter (a reference resolved), or null.
dmsLine* AsLine(dmsPassport* object);
// The kernel context of the current object store; the kernel's default context when the store has
// no session of its own.
const RGK::Common::Context* LineKernelContext();
