#include "model/variables/ValueSource.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"

namespace {

// A unit as a message names it: its bracketed text without the blank that sets it after a number in model text.
std::string UnitText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void LogWrongDimension(const dmsPassport* provider, const dmsPassport* owner, const Unit& expected)
{
    logError(26, 120);
    addMessageArg(FullDottedName(provider));
    addMessageArg(FullDottedName(owner));
    addMessageArg(UnitText(expected));
}

}  // namespace

ValueSource::ValueSource(dmsPassport* owner, const Unit& valueUnit, const Unit& signatureValueUnit,
                         std::vector<Unit> argumentUnits)
    : owner_(owner), valueUnit_(valueUnit), signatureValueUnit_(signatureValueUnit),
      argumentUnits_(std::move(argumentUnits))
{
}

void ValueSource::Assign(dmsPassport* object)
{
    if (auto* function = dynamic_cast<dmsFunction*>(object)) {
        provider_ = function;
        kind_ = typecode::FUNCTION;
    } else if (auto* scalar = dynamic_cast<dmsScalar*>(object)) {
        provider_.emplace<1>(scalar);
        kind_ = typecode::SCALAR;
    } else if (auto* sensor = dynamic_cast<dmsSensor*>(object)) {
        provider_.emplace<2>(sensor);
        kind_ = typecode::SENSOR;
    } else if (auto* value = dynamic_cast<dmsBaseVariable*>(object)) {
        // A number or an expression written in the slot.
        if (value->TypeCode() == typecode::SENSOR || value->UpdateLevel() > 0) {
            provider_.emplace<2>(value);
            kind_ = typecode::SENSOR;
        } else {
            provider_.emplace<1>(value);
            kind_ = typecode::SCALAR;
        }
    }
}

bool ValueSource::Verify() const
{
    // A slot that holds nothing a source can take (a plain number where a function, scalar or sensor is
    // expected, or nothing) names its owner instead of failing without a word.
    if (!Object()) {
        logErrorArg(5, 1, FullDottedName(owner_));
        return false;
    }
    if (auto* const* function = std::get_if<dmsFunction*>(&provider_)) {
        dmsFunction* f = *function;
        if (!f)
            return false;
        const auto supplied = argumentUnits_.size();
        const auto taken = static_cast<std::size_t>(f->ArgumentCount());
        if (taken > supplied) {
            logErrorArgs2Counts(26, 122, FullDottedName(owner_), FullDottedName(f), taken, supplied);
            return false;
        }
        if (!f->SameSignature(signatureValueUnit_)) {
            LogWrongDimension(f, owner_, signatureValueUnit_);
            return false;
        }
        for (std::size_t i = 0; i < std::min(taken, supplied); ++i) {
            if (f->ArgumentUnit(static_cast<unsigned>(i)).exponents != argumentUnits_[i].exponents) {
                logError(26, 121);
                addMessageArg(FullDottedName(owner_));
                addMessageUInt64Arg(i + 1);
                addMessageArg(FullDottedName(f));
                addMessageArg(UnitText(argumentUnits_[i]));
                return false;
            }
        }
        return true;
    }
    dmsBaseVariable* variable = provider_.index() == 1 ? std::get<1>(provider_) : std::get<2>(provider_);
    if (!variable)
        return false;
    if (variable->VariableUnit().exponents == valueUnit_.exponents)
        return true;
    LogWrongDimension(variable, owner_, valueUnit_);
    return false;
}

bool ValueSource::Value(double& out, double x1, double x2, double x3, double x4, double x5) const
{
    switch (provider_.index()) {
    case 0: {
        dmsFunction* f = std::get<0>(provider_);
        return f && f->Calc(&out, x1, x2, x3, x4, x5);
    }
    case 1: {
        dmsBaseVariable* s = std::get<1>(provider_);
        return s && s->Value(out);
    }
    default: {
        dmsBaseVariable* s = std::get<2>(provider_);
        if (!s)
            return false;
        if (s->CurrentValue(out))
            return true;
        out = 0.0;
        return false;
    }
    }
}

bool ValueSource::Derivative(double& out, unsigned i, double x1, double x2, double x3, double x4, double x5) const
{
    if (provider_.index() != 0) {
        out = 0.0;
        return Object() != nullptr;
    }
    dmsFunction* f = std::get<0>(provider_);
    return f && f->CalcD1(&out, i, x1, x2, x3, x4, x5);
}

bool ValueSource::SecondDerivative(double& out, unsigned i, double x1, double x2, double x3, double x4, double x5) const
{
    if (provider_.index() != 0) {
        out = 0.0;
        return Object() != nullptr;
    }
    dmsFunction* f = std::get<0>(provider_);
    return f && f->CalcD2(&out, i, x1, x2, x3, x4, x5);
}

bool ValueSource::ValueAt(double& out, const std::vector<double>& args) const
{
    if (provider_.index() != 0)
        return Value(out);
    dmsFunction* f = std::get<0>(provider_);
    if (!f || f->ArgumentCount() > kMaxFunctionArguments)
        return false;
    return f->CalcWithArgVector(&out, args);
}

bool ValueSource::ValueWithArgs(double& out, int count, const double* args) const
{
    if (provider_.index() != 0)
        return Value(out);
    dmsFunction* f = std::get<0>(provider_);
    return f && count >= 0 && count <= kMaxFunctionArguments && f->CalcWithArgs(&out, count, args);
}

int ValueSource::SmoothnessOrder() const
{
    if (provider_.index() != 0)
        return 3;
    dmsFunction* f = std::get<0>(provider_);
    return f ? std::clamp(f->Smoothness(), 0, 3) : 0;
}

int ValueSource::ArgumentCount() const
{
    if (provider_.index() != 0)
        return 0;
    dmsFunction* f = std::get<0>(provider_);
    return f ? f->ArgumentCount() : 0;
}

dmsPassport* ValueSource::Object() const
{
    return std::visit([](auto* p) -> dmsPassport* { return p; }, provider_);
}

dmsFuncExpression* ValueSource::AsFunctionExpression() const
{
    return provider_.index() == 0 ? dynamic_cast<dmsFuncExpression*>(std::get<0>(provider_)) : nullptr;
}

bool checkParamDimension(const dmsPassport* owner, dmsBaseVariable* parameter, std::string_view unitText)
{
    const std::string_view bare = stripUnitBrackets(unitText);
    if (bare.find_first_not_of(" \t") == std::string_view::npos || !parameter)
        return true;
    const ParsedUnit expected = parseUnitExpression(unitText);
    if (!expected.ok)
        return true;
    const Unit actual = parameter->VariableUnit();
    if (actual.exponents == expected.unit.exponents)
        return true;
    logError(5, 103);
    addMessageArg(FullDottedName(parameter));
    addMessageArg(FullDottedName(owner));
    addMessageArg(UnitText(expected.unit));
    addMessageArg(UnitText(actual));
    return false;
}

void logErrorArgs2Counts(int group, int code, std::string_view text1, std::string_view text2, std::uint64_t count1,
                         std::uint64_t count2)
{
    logError(group, code);
    addMessageArg(text1);
    addMessageArg(text2);
    addMessageUInt64Arg(count1);
    addMessageUInt64Arg(count2);
}
