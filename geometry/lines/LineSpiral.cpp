#include "geometry/lines/LineSpiral.h"

#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Utils.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

class SpiralFunction : public RGK::Math::VectorFunction {
public:
    SpiralFunction(double r1, double r2, double height, double total) : r1(r1), r2(r2), height(height), total(total) {}
    RGK::Common::Result Evaluate(double t, RGK::Math::Vector3D& point, RGK::Math::Vector3D* derivative) const override
    {
        Vector3 p, d;
        SpiralPoint(r1, r2, height, total, t, p, d);
        point = ru::to_rgk(p);
        if (derivative)
            *derivative = ru::to_rgk(d);
        return RGK::Common::Success;
    }
    RGK::Math::Interval GetInterval() const override { return {0.0, total}; }

private:
    double r1, r2, height, total;
};

Vector3 UnitOf(const Vector3& v) { return (1.0 / length(v)) * v; }

}  // namespace

bool SpiralTurnsOf(double value, std::uint64_t& turns)
{
    if (!(value >= 1.0) || !(value <= kMaxSpiralTurns))
        return false;
    turns = static_cast<std::uint64_t>(value);
    return true;
}

void SpiralPoint(double r1, double r2, double height, double total, double t, Vector3& point, Vector3& derivative)
{
    const double r = r1 - (r1 - r2) * t / total;
    point = {r * std::cos(t), r * std::sin(t), t * height / total};
    const double dr = (r2 - r1) / total;
    derivative = {dr * std::cos(t) - point.y, dr * std::sin(t) + point.x, height / total};
}

CoordinateFrame SpiralFrame(const Vector3& first, const Vector3& second, double geomZero)
{
    const Vector3 d = second - first;
    double size = length(d);
    if (size <= 1e-8)
        size = 0.0;
    const Vector3 z = size <= geomZero ? Vector3{1, 0, 0} : (1.0 / size) * d;
    Vector3 y = cross(z, Vector3{0, 1, 0});
    if (length(y) == 0.0)
        y = cross(z, Vector3{1, 0, 0});
    y = UnitOf(y);
    CoordinateFrame frame;
    frame.origin = first;
    frame.axes.setColumn(0, cross(y, z));
    frame.axes.setColumn(1, y);
    frame.axes.setColumn(2, z);
    return frame;
}

dmsSpiral::dmsSpiral() : LineCommon(dmsMethod::SPIRAL, 8) {}

bool dmsSpiral::BindParameters()
{
    firstCentre = SlotPoint(*this, 0);
    firstRadius = SlotValue(*this, 1);
    secondCentre = SlotPoint(*this, 2);
    secondRadius = SlotValue(*this, 3);
    if (!firstCentre || !firstRadius || !secondCentre || !secondRadius)
        return MissingParameter();
    return true;
}

bool dmsSpiral::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    Vector3 c1, c2;
    double r1 = 0.0, r2 = 0.0;
    if (!context || !firstCentre || !PointPosition(firstCentre, c1) || !ReadValue(firstRadius, r1) ||
        !PointPosition(secondCentre, c2) || !ReadValue(secondRadius, r2))
        return false;
    if (r1 < 0.0 || r2 < 0.0) {
        logErrorArg(13, 30, MessageName(this));
        return false;
    }
    std::uint64_t turns = 7;
    dmsPassport* coils = KeyParameter(dmsKey::keyCOILS);
    if (!IsUnsetParameter(coils)) {
        double value = 0.0;
        if (!ReadValue(coils, value))
            return false;
        // Fewer than one turn leaves nothing to wind (the helix divides by its total angle); a count
        // beyond the cap, or not a number, cannot become an integer safely.
        if (!ValueHasDimensionOf(coils, "") || !SpiralTurnsOf(value, turns)) {
            logErrorArg(13, 31, MessageName(this));
            return false;
        }
    }
    const double height = length(c2 - c1);
    const double total = static_cast<double>(turns) * kTwoPi;
    const SpiralFunction function(r1, r2, height, total);
    if (!FitSplines(function, 0.0, total))
        return false;
    m_LSK_in_SKP = SpiralFrame(c1, c2, geomZeroTolerance());
    return true;
}
