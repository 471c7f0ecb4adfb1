#include "geometry/lines/LineApproximation.h"

#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"

bool SampleAtStep(const std::vector<SampledCurve>& curves, double step, double precision, std::vector<Vector3>& out)
{
    out.clear();
    double carry = 0.0;
    const SampledCurve* last = nullptr;
    for (const SampledCurve& curve : curves) {
        const double span = curve.end - curve.start;
        if (!(curve.length > precision) || !(span > 0.0))
            continue;
        last = &curve;
        if (carry > curve.length) {
            carry -= curve.length;
            continue;
        }
        const double perParameter = curve.length / span;
        double left = span - carry / perParameter;
        double u = curve.start + carry / perParameter;
        const double du = step / perParameter;
        for (;;) {
            Vector3 p;
            if (!curve.point(u, p))
                return false;
            out.push_back(p);
            if (du > left)
                break;
            left -= du;
            u += du;
        }
        carry = step - perParameter * left;
    }
    if (!last)
        return true;
    Vector3 end;
    if (!last->point(last->end, end))
        return false;
    if (out.empty() || length(end - out.back()) > precision)
        out.push_back(end);
    return true;
}

// The line family shares method number 3659 with the smoothing function.
dmsLineApproximation::dmsLineApproximation() : LineCommon(dmsMethod::FUNCTION_SMOOTH, 7) {}

bool dmsLineApproximation::BindParameters()
{
    source = AsLine(GetParamCount() > 0 ? GetParam(0) : nullptr);
    step = SlotValue(*this, 1);
    if (!source || !step)
        return MissingParameter();
    interpolate = FlagCode(KeyParameter(dmsKey::keyLINEINTERPOL)) == dmsFlag::flagLINEINTERPOL_C2;
    m_approximation_tolerance = 0.01;
    dmsPassport* tolerance = KeyParameter(dmsKey::keySplineTolerance);
    if (!IsUnsetParameter(tolerance))
        return ReadValue(tolerance, m_approximation_tolerance);
    return true;
}

bool dmsLineApproximation::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    double w = 0.0;
    if (!context || !source || !source->BringUpToDate() || !ReadRawValue(step, w))
        return false;
    const double precision = context->GetLinearPrecision();
    std::vector<SampledCurve> curves;
    double total = 0.0;
    for (std::size_t i = 0; i < source->m_curves_in_LSK.size(); ++i) {
        const RGK::Geometry::Curve& curve = source->m_curves_in_LSK[i];
        const RGK::Math::Interval& interval = source->m_intervals[i];
        double d = 0.0;
        if (!KernelOk(curve.FindLength(*context, interval, d),
                      "curve.FindLength(context, interval, curve_length, context.GetLinearPrecision())"))
            return false;
        total += d;
        curves.push_back({interval.GetStart(), interval.GetEnd(), d, [this, context, &curve](double t, Vector3& p) {
                              RGK::Math::Vector3D q;
                              if (!KernelOk(curve.EvaluatePoint(*context, t, q),
                                            "curve.EvaluatePoint(context, interval_position, point)"))
                                  return false;
                              p = ru::from_rgk(q);
                              return true;
                          }});
    }
    // A step of no length would never end the sampling; one far too short for the line would fill the
    // memory.
    if (!(w > 0.0) || !(total / w <= kMaxApproximationSamples)) {
        logErrorArg(13, 9, MessageName(this));
        return false;
    }
    std::vector<Vector3> samples;
    if (!SampleAtStep(curves, w, precision, samples))
        return false;
    if (samples.size() < 2) {
        logErrorArg(13, 3, MessageName(this));
        return false;
    }
    if (!SetCurvesThroughPoints(samples, interpolate, m_approximation_tolerance, precision, false))
        return false;
    m_LSK_in_SKP = source->m_LSK_in_SKP;
    return true;
}
