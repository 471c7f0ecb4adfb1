// Band conversions of the diagram-settings record.
#include "model/tables/DiagramSettings.h"

#include <cmath>

namespace {

// Both conversion directions use this one constant, so there and back returns the values up to
// rounding.
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

void DiagramSettings::AllocateBands(int n)
{
    if (n < 1) {
        bandCount = 0;
        bandEdges.clear();
        bandValues.clear();
        return;
    }
    bandCount = n;
    // One edge more than values: band i lies between edges i and i + 1.
    bandEdges.assign(static_cast<std::size_t>(n) + 1, 0.0);
    bandValues.assign(static_cast<std::size_t>(n), 0.0);
}

void DiagramSettings::ConvertFrequencyUnit(std::int16_t radians)
{
    if (storedRadians == radians)
        return;
    const double f = radians == kRadiansPerTime ? kTwoPi : 1.0 / kTwoPi;
    for (double& e : bandEdges)
        e *= f;
    // The mean square of a band, density times width, must not change: width 0.5 with density 4
    // becomes width 3.14 with density 0.637, still 2.
    if (storedKind == kSpectrumDensity)
        for (double& v : bandValues)
            v /= f;
    storedRadians = radians;
}

void DiagramSettings::ConvertKind(std::int16_t kind)
{
    if (storedKind == kind)
        return;
    for (int i = 0; i < bandCount; ++i) {
        const double width = bandEdges[i + 1] - bandEdges[i];
        double& v = bandValues[i];
        // Mean square is the common step: amplitude 2 gives 2 * 2 / 2 = 2, hence RMS 1.414.
        double ms = v;
        switch (storedKind) {
        case kSpectrumRms: ms = v * v; break;
        case kSpectrumAmplitude: ms = v * v / 2.0; break;
        case kSpectrumDensity: ms = v * width; break;
        default: break;
        }
        switch (kind) {
        case kSpectrumRms: v = std::sqrt(ms); break;
        case kSpectrumAmplitude: v = std::sqrt(2.0 * ms); break;
        case kSpectrumDensity: v = ms / width; break;
        default: v = ms; break;
        }
    }
    // Set after the loop, which reads the old kind for each band.
    storedKind = kind;
}
