/*
 * Builds curves from user functions by letting the kernel sample them through small adapters. Each
 * BindParameters finds the node and the range, binds the functions as sources, checks units and
 * limits, and last of all calls FitSplines, which needs those sources ready. The adapters turn a
 * function value into a point in the node's frame, and a failed evaluation travels back through
 * the kernel as a result code. Compute then supplies only the frame, so moving the node does not
 * fit the curves again.
 */
#include "geometry/lines/LineFunctions.h"

#include <cmath>

#include <fmt/format.h>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/Unit.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Utils.h"

namespace {

// What the kernel receives from an evaluation that failed.
constexpr auto kEvaluationFailed = static_cast<RGK::Common::Result>(52);

Unit UnitOf(const char* text) { return parseUnitExpression(text).unit; }

// (26,19) or (26,20) for the function behind the source at t, written out at once (the kernel's own
// report follows it).
RGK::Common::Result EvaluationFailed(const ValueSource& source, bool derivative, double t)
{
    // The two messages take different arguments: 19 gets the object and the argument value, 20
    // gets a further "1".
    logError(26, derivative ? 20 : 19);
    addMessageArg(MessageName(source.Object()));
    addMessageArg(fmt::format("{:f}", t));
    if (derivative)
        addMessageArg("1");
    flushMessages();
    return kEvaluationFailed;
}

// Values first, then (when asked) the first derivatives, source by source.
bool Evaluate(const std::vector<const ValueSource*>& sources, double t, double* values, double* derivatives,
              RGK::Common::Result& result)
{
    // Stops at the first source that fails, so one bad point gives one message even with three
    // functions.
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!sources[i]->Value(values[i], t)) {
            result = EvaluationFailed(*sources[i], false, t);
            return false;
        }
    // A null pointer means that the kernel asked for the point alone, and no derivative is
    // evaluated.
    if (derivatives)
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (!sources[i]->Derivative(derivatives[i], 0, t)) {
                result = EvaluationFailed(*sources[i], true, t);
                return false;
            }
    result = RGK::Common::Success;
    return true;
}

// The argument is X itself, so its derivative is 1. For f(x) = x*x at t = 3 the point is (3, 9, 0)
// and the derivative (1, 6, 0).
class FunctionXAdapter : public RGK::Math::VectorFunction {
public:
    explicit FunctionXAdapter(const ValueSource& f) : f(f) {}
    RGK::Common::Result Evaluate(double t, RGK::Math::Vector3D& point, RGK::Math::Vector3D* derivative) const override
    {
        double y = 0.0, dy = 0.0;
        RGK::Common::Result result;
        // The global qualifier is needed because the member Evaluate hides the helper of the same
        // name.
        if (!::Evaluate({&f}, t, &y, derivative ? &dy : nullptr, result))
            return result;
        point = RGK::Math::Vector3D(t, y, 0.0);
        if (derivative)
            *derivative = RGK::Math::Vector3D(1.0, dy, 0.0);
        return result;
    }
    // No range is given here; it reaches the kernel through the arguments of FitSplines.
    RGK::Math::Interval GetInterval() const override { return {}; }

private:
    // A reference, not a copy: the line's sources must outlive the adapter. They do, since the
    // adapter is a temporary inside the FitSplines call.
    const ValueSource& f;
};

class FunctionPolarAdapter : public RGK::Math::VectorFunction {
public:
    explicit FunctionPolarAdapter(const ValueSource& f) : f(f) {}
    RGK::Common::Result Evaluate(double t, RGK::Math::Vector3D& point, RGK::Math::Vector3D* derivative) const override
    {
        double r = 0.0, dr = 0.0;
        RGK::Common::Result result;
        if (!::Evaluate({&f}, t, &r, derivative ? &dr : nullptr, result))
            return result;
        const double c = std::cos(t), s = std::sin(t);
        point = RGK::Math::Vector3D(r * c, r * s, 0.0);
        // The product rule applied to r*cos(t) and r*sin(t). For a constant r = 2 at t = 0 the
        // point is (2, 0, 0) and the derivative (0, 2, 0), the tangent of the circle.
        if (derivative)
            *derivative = RGK::Math::Vector3D(dr * c - r * s, dr * s + r * c, 0.0);
        return result;
    }
    RGK::Math::Interval GetInterval() const override { return {}; }

private:
    const ValueSource& f;
};

// Reads elements 0 to 2 without a check, so all three sources must be bound before it is used.
class FunctionParamAdapter : public RGK::Math::VectorFunction {
public:
    explicit FunctionParamAdapter(const std::vector<ValueSource>& xyz) : xyz(xyz) {}
    RGK::Common::Result Evaluate(double t, RGK::Math::Vector3D& point, RGK::Math::Vector3D* derivative) const override
    {
        double p[3] = {}, d[3] = {};
        RGK::Common::Result result;
        if (!::Evaluate({&xyz[0], &xyz[1], &xyz[2]}, t, p, derivative ? d : nullptr, result))
            return result;
        point = RGK::Math::Vector3D(p[0], p[1], p[2]);
        if (derivative)
            *derivative = RGK::Math::Vector3D(d[0], d[1], d[2]);
        return result;
    }
    RGK::Math::Interval GetInterval() const override { return {}; }

private:
    const std::vector<ValueSource>& xyz;
};

DrawObjectKind KindOf(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::FUNPOLAR_LINE: return DrawObjectKind::LineFunctionPolar;
    case dmsMethod::PARAM_LINE: return DrawObjectKind::LineFunctionParam;
    default: return DrawObjectKind::LineFunctionX;
    }
}

}  // namespace

// The negated comparisons make a NaN fail as well. 2.0 is accepted and 1.99 gives 14; on refusal
// count is left untouched.
int FunctionLinePointCount(double value, std::uint64_t& count)
{
    if (!(value >= 2.0) || !(value <= kMaxFunctionLinePoints))
        return 14;
    count = static_cast<std::uint64_t>(value);
    return 0;
}

// A full turn is still accepted: 0 to 2 pi passes, while 0 to 7 is refused because 7 exceeds about
// 6.283.
bool PolarRangeAccepted(double phi0, double phi1, double zero)
{
    const double span = phi1 - phi0;
    return !(span < 0.0) && !(std::abs(span) <= zero) && !(span > kTwoPi);
}

dmsFunctionLine::dmsFunctionLine(int methodCode, int paramCount, int functionCount) : dmsLine(methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(KindOf(methodCode)));
    // Reserving for all functions of the class keeps BindSource from moving the sources while it
    // adds them.
    sources.reserve(static_cast<std::size_t>(functionCount));
}

bool dmsFunctionLine::Compute()
{
    // The frame is read into a local first, so a failure leaves the line's present frame as it
    // was.
    CoordinateFrame frame;
    if (!node || !NodeFrame(node, frame))
        return false;
    m_LSK_in_SKP = frame;
    return true;
}

void dmsFunctionLine::CollectParameterDependencies(DependencySets& sets)
{
    if (node)
        sets.AddGeomDependenciesOf(node);
    for (dmsPassport* value : {start, end})
        if (value)
            sets.AddDependenciesOf(value);
}

// Binding again replaces the old source with a fresh one, so nothing of the former function stays
// behind. A slot beyond the given parameters is assigned null, and Verify decides the result.
bool dmsFunctionLine::BindSource(std::size_t k, int slot, const Unit& valueUnit, const Unit& argumentUnit)
{
    while (sources.size() <= k)
        sources.emplace_back(this, valueUnit, valueUnit, std::vector<Unit>{argumentUnit});
    sources[k] = ValueSource(this, valueUnit, valueUnit, {argumentUnit});
    sources[k].Assign(GetParamCount() > slot ? GetParam(slot) : nullptr);
    return sources[k].Verify();
}

bool dmsFunctionLine::ReadPointCount()
{
    // Reset first, so that removing the key from the model brings the default back at the next
    // binding.
    pointCount = 7;
    dmsPassport* key = KeyParameter(dmsKey::keyLINEN);
    if (IsUnsetParameter(key))
        return true;
    double value = 0.0;
    if (!ReadRawValue(key, value))
        return false;
    if (const int code = FunctionLinePointCount(value, pointCount)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    // The count must be a pure number; one carrying a dimension is refused with 15.
    if (!ValueHasDimensionOf(key, "")) {
        logErrorArg(13, 15, MessageName(this));
        return false;
    }
    return true;
}

// The constant false lets a caller report and refuse in one return statement.
bool dmsFunctionLine::WrongRangeUnit(dmsPassport* value, const char* unitText) const
{
    logError(26, 132);
    addMessageArg(MessageName(value));
    addMessageArg(MessageName(this));
    addMessageArg(unitToString(UnitOf(unitText)));
    return false;
}

// ---- "functionX2" ----

dmsLineFunctionX::dmsLineFunctionX() : dmsFunctionLine(dmsMethod::FUNXY_LINE, 8, 1) {}

bool dmsLineFunctionX::BindParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    start = SlotValue(*this, 2);
    end = SlotValue(*this, 3);
    // The function slot is tested separately because only the node and the two range ends have
    // been fetched so far.
    if (!node || !start || !end || GetParamCount() < 2 || !GetParam(1))
        return MissingParameter();
    if (!CheckValueDimension(start, *this, "m") || !CheckValueDimension(end, *this, "m"))
        return false;
    const Unit metre = UnitOf("m");
    if (!BindSource(0, 1, metre, metre))
        return false;
    if (!ReadValue(start, rangeStart) || !ReadValue(end, rangeEnd))
        return false;
    // Written as a negation so that equal ends and NaN are refused together with a reversed range.
    if (!(rangeStart < rangeEnd)) {
        logErrorArg(13, 33, MessageName(this));
        return false;
    }
    if (!ReadPointCount())
        return false;
    return FitSplines(FunctionXAdapter(sources[0]), rangeStart, rangeEnd);
}

// ---- "functionPolar2" ----

dmsLineFunctionPolar::dmsLineFunctionPolar() : dmsFunctionLine(dmsMethod::FUNPOLAR_LINE, 8, 1) {}

bool dmsLineFunctionPolar::BindParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    start = SlotValue(*this, 2);
    end = SlotValue(*this, 3);
    if (!node || !start || !end || GetParamCount() < 2 || !GetParam(1))
        return MissingParameter();
    if (!BindSource(0, 1, UnitOf("m"), UnitOf("rad")))
        return false;
    if (!ReadValue(start, rangeStart) || !ReadValue(end, rangeEnd))
        return false;
    // A reversed range is reported as 33 here, which leaves 18 below for a range of zero width or
    // more than one turn.
    if (rangeStart > rangeEnd) {
        logErrorArg(13, 33, MessageName(this));
        return false;
    }
    for (dmsPassport* value : {start, end})
        if (!ValueHasDimensionOf(value, "rad"))
            return WrongRangeUnit(value, "rad");
    if (!PolarRangeAccepted(rangeStart, rangeEnd, zeroTolerance())) {
        logErrorArg(13, 18, MessageName(this));
        return false;
    }
    if (!ReadPointCount())
        return false;
    // The range is in radians, as the adapter passes its argument straight to cos and sin.
    return FitSplines(FunctionPolarAdapter(sources[0]), rangeStart, rangeEnd);
}

// ---- "functionParam" ----

dmsLineFunctionParam::dmsLineFunctionParam() : dmsFunctionLine(dmsMethod::PARAM_LINE, 10, 3) {}

bool dmsLineFunctionParam::BindParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    start = SlotValue(*this, 4);
    end = SlotValue(*this, 5);
    if (!node || !start || !end || GetParamCount() < 4 || !GetParam(1) || !GetParam(2) || !GetParam(3))
        return MissingParameter();
    const Unit metre = UnitOf("m");
    // Source i reads slot 1 + i, so X, Y and Z come from slots 1, 2 and 3. Each gives metres for
    // an argument without a dimension.
    for (int i = 0; i < 3; ++i)
        if (!BindSource(static_cast<std::size_t>(i), 1 + i, metre, Unit{}))
            return false;
    // The empty text stands for a dimensionless value, matching the argument unit of the sources
    // above.
    for (dmsPassport* value : {start, end})
        if (!ValueHasDimensionOf(value, ""))
            return WrongRangeUnit(value, "");
    if (!ReadValue(start, rangeStart) || !ReadValue(end, rangeEnd))
        return false;
    if (rangeStart > rangeEnd) {
        logErrorArg(13, 33, MessageName(this));
        return false;
    }
    if (!ReadPointCount())
        return false;
    return FitSplines(FunctionParamAdapter(sources), rangeStart, rangeEnd);
}
