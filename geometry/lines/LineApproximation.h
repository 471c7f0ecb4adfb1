// "apprLine": another line sampled at a fixed arc-length step and replaced by straight segments
// through the samples or by one curve interpolated through them, in the source line's frame.
#pragma once

#include <functional>
#include <vector>

#include "geometry/lines/Line.h"

// The largest number of samples an approximation takes.
inline constexpr double kMaxApproximationSamples = 1.0e6;

// One curve of the source as the sampling sees it: its parameter interval, its arc length and its
// points by parameter.
struct SampledCurve {
    double start = 0.0;
    double end = 0.0;
    double length = 0.0;
    std::function<bool(double, Vector3&)> point;
};

// Samples at every step of arc length along the curves in order (the distance left over at the end of
// one curve carries into the next; length is taken to grow evenly with the parameter), then the end of
// the last curve unless the last sample already lies on it within precision. Curves of no length are
// passed over. False when a point cannot be evaluated.
bool SampleAtStep(const std::vector<SampledCurve>& curves, double step, double precision, std::vector<Vector3>& out);

class dmsLineApproximation : public LineCommon<dmsLineApproximation> {
public:
    dmsLineApproximation();

    bool interpolate = false;
    double m_approximation_tolerance = 0.01;

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    dmsLine* source = nullptr;
    dmsPassport* step = nullptr;
};
