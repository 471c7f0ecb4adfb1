// The sweep shared by the solid and the surface "sweep": a contour line moved along a path line,
// optionally twisted and scaled by laws of the normalised path parameter. The solid closes the
// contour into a sheet and gets a solid; the surface sweeps the contour's wire into a sheet. Both
// keep the result in the contour line's local frame, the laws sampled into kernel functions.
#pragma once

#include <optional>

#include "base/Vector3.h"
#include "model/variables/ValueSource.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

class DependencySets;
class dmsLine;
class dmsPassport;

// The parameter objects of a sweep as bound (not owned); the key slots may be unset placeholders.
struct SweepParameters {
    dmsLine* contour = nullptr;
    dmsLine* path = nullptr;
    dmsPassport* alignment = nullptr;
    dmsPassport* twist = nullptr;
    dmsPassport* scaleLaw = nullptr;
    dmsPassport* scaleMode = nullptr;
    dmsPassport* scalePoint = nullptr;
};

// What a sweep needs to be swept again over a part of its path: the contour sheet (solid) or wire (surface),
// the path wire, the alignment and the laws, all in the sweep's frame.
struct SweepRecord {
    RGK::Topols::Body contour_body;
    RGK::Topols::Body path_body;
    int alignment = 0;
    std::optional<RGK::Math::ScalarFunctionByCurve> twist_law;
    std::optional<int> scale_type;
    std::optional<RGK::Math::ScalarFunctionByCurve> scale_law;
    std::optional<RGK::Math::Vector3D> scale_point;
};

// What a successful sweep gives: the body and the inputs the kernel swept, all in `frame`.
struct SweepResult {
    CoordinateFrame frame;
    RGK::Topols::Body body;
    SweepRecord record;
};

// Binds slots 0..6 of owner into params; a given twist law is verified in twist (angle per unit
// path parameter), a given scale law in scale (a pure number). False when a law fails its check.
bool BindSweepParameters(const dmsPassport& owner, SweepParameters& params, ValueSource& twist, ValueSource& scale);

// The sweep of params; solid selects the solid's contour sheet and its message codes (group 15),
// else the surface's (group 14). Every failure is reported and leaves out untouched.
bool ComputeSweep(const dmsPassport& owner, bool solid, const SweepParameters& params, const ValueSource& twist,
                  const ValueSource& scale, SweepResult& out);

// The law units: radians of twist and a pure scale factor, both over one pure-number argument.
ValueSource MakeTwistSource(dmsPassport* owner);
ValueSource MakeScaleSource(dmsPassport* owner);

// The sweep's own part of the solid and the surface "sweep": its inputs as bound, the law sources, and what the
// last successful build leaves for the drawing.
class SweepPart {
public:
    // What the last successful build swept.
    SweepRecord m_last_sweep;

protected:
    explicit SweepPart(dmsPassport* owner);

    // Fresh law sources for the owner, then its slots bound (BindSweepParameters).
    bool BindSweep(dmsPassport* owner);
    // The drawing's inputs taken from a successful build.
    void KeepSweep(const SweepResult& result);
    // The contour's and the path's sets.
    void CollectSweepDependencies(DependencySets& sets) const;

    SweepParameters params;
    ValueSource m_twist_source;
    ValueSource m_scale_source;
};
