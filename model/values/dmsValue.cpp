// The number object of the model language: conversion of the entered number to SI, the text it is
// written back as, and the unit a bare number takes from its user.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include <boost/container_hash/hash.hpp>

#include "base/MessageLog.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The unit text written after a number: a blank and the unit in brackets; nothing when dimensionless. A pure
// number's unit of its own prints as "[1]", which the reader takes for no unit: written after a number it would
// leave a model that cannot be read back.
std::string UnitText(const Unit& unit)
{
    if (unit.isDimensionless())
        return {};
    std::string text = unitToString(unit);
    if (!text.empty() && text.front() != ' ')
        text.insert(text.begin(), ' ');
    return text;
}

// The unit text of the SI unit of the unit's dimension, as the system SI writes a composed unit.
std::string SIUnitText(const Unit& unit)
{
    static constexpr const char* kSymbols[] = {"kg", "m", "s", "rad", "K", "A"};
    std::string numerator, denominator;
    for (std::size_t i = 0; i < unit.exponents.size(); ++i) {
        const int e = unit.exponents[i];
        if (e == 0)
            continue;
        std::string& part = e > 0 ? numerator : denominator;
        if (!part.empty())
            part += ' ';
        part += kSymbols[i];
        if (e != 1 && e != -1)
            part += std::to_string(e > 0 ? e : -e);
    }
    if (numerator.empty() && denominator.empty())
        return {};
    return " [" + (numerator.empty() ? std::string("1") : numerator) +
           (denominator.empty() ? std::string() : "/" + denominator) + "]";
}

// The number in the current system's unit followed by the unit text, as long as it reads back as the
// value itself. The reader multiplies the written number by the unit's factor, and that product may
// miss the value by a step whatever number is written (0.007040919503840655 m has no text in
// centimetres that reads back as it); such a value is written in SI, whose factor is one.
std::string GeneratedText(double value, const Unit& unit)
{
    const double y = unit.valueInCurrentSystem(value);
    Unit written;
    if (!std::isfinite(y) || !std::isfinite(value) || !parseUnit(written, unitToString(unit)) ||
        written.factor * y == value)
        return ShortestText(y) + UnitText(unit);
    return ShortestText(value) + SIUnitText(unit);
}

// One kept copy of every unit a value has had, equal when every field is the same bit for bit (the
// copies live as long as the program: a model uses few units).
struct UnitBits {
    std::size_t operator()(const Unit& unit) const
    {
        return boost::hash_range(reinterpret_cast<const unsigned char*>(&unit),
                                 reinterpret_cast<const unsigned char*>(&unit) + sizeof(Unit));
    }
    bool operator()(const Unit& a, const Unit& b) const { return std::memcmp(&a, &b, sizeof(Unit)) == 0; }
};
// The fields fill the unit without padding, so that its bytes are its fields.
static_assert(sizeof(Unit) == sizeof(double) + 8 * sizeof(std::int32_t));

const Unit& KeptUnit(const Unit& unit)
{
    // Never destroyed: a value taken apart at the program's exit may still be asked for its unit.
    static std::mutex mutex;
    static auto* const kept = new std::unordered_set<Unit, UnitBits, UnitBits>();
    const std::lock_guard lock(mutex);
    return *kept->insert(unit).first;
}

}  // namespace

void dmsShortText::Release()
{
    if (IsHeap())
        delete[] heap_.data;
    bytes_[15] = 0;
}

void dmsShortText::Assign(std::string_view text)
{
    const auto size = text.size();
    if (size < 16) {
        // Copied first: the text may be a part of this one.
        char copy[15];
        if (size)
            std::memcpy(copy, text.data(), size);
        Release();
        if (size)
            std::memcpy(inline_, copy, size);
        bytes_[15] = static_cast<unsigned char>(size);
        return;
    }
    auto* data = new char[size];
    std::memcpy(data, text.data(), size);
    Release();
    heap_.data = data;
    heap_.size = static_cast<std::uint32_t>(size);
    bytes_[15] = kHeap;
}

void dmsValue::KeepUnit(const Unit& unit, bool pending)
{
    // Most values keep the unit they had, or one of the last made.
    static thread_local const Unit* last = nullptr;
    const UnitBits same;
    const Unit* kept = nullptr;
    if (unitWord_ && same(UnitOf(), unit))
        kept = &UnitOf();
    else if (last && same(*last, unit))
        kept = last;
    else
        kept = last = &KeptUnit(unit);
    unitWord_ = reinterpret_cast<std::uintptr_t>(kept) | (pending ? kPendingConversion : 0);
}

void dmsValue::SetValue(double value)
{
    value_ = value;
    text_.clear();
}

void dmsValue::SetUnit(const Unit& unit) { KeepUnit(unit, true); }

bool dmsValue::Rebuild()
{
    if (!PendingConversion())
        return true;
    SetPendingConversion(false);
    value_ *= UnitOf().factor;
    if (std::fabs(value_) > DBL_MAX) {
        char limit[400];
        std::snprintf(limit, sizeof limit, "%f", DBL_MAX);
        logErrorArg(26, 46, limit);
        return false;
    }
    // A number the user wrote is kept however small: a written number that is not zero is never the
    // round-off of a conversion, and zeroing it would compute with another value than the one shown.
    return true;
}

std::string dmsValue::GetRefText() const
{
    if (text_.empty())
        return GeneratedText(value_, UnitOf());
    std::string text(text_.View());
    std::string unitPart;
    bool hasUnit = false;
    if (const auto open = text.find('['); open != std::string::npos) {
        unitPart = text.substr(open + 1);
        text.erase(open);
        hasUnit = true;
    }
    text = Trimmed(text);
    // A point that ends the number keeps a blank after it ("4. )", "0. [m]"): a point followed by a bracket
    // or a parenthesis is no number.
    if (!text.empty() && text.back() == '.')
        text += ' ';
    if (hasUnit)
        text += "[" + unitPart;
    return text;
}

bool dmsValue::MatchUnit(const Unit& expected)
{
    if (!UnitOf().isDimensionless() || Users().size() >= 2)
        return dmsBaseVariable::MatchUnit(expected);
    if (text_.empty()) {
        KeepUnit(expected, false);
        text_.Assign(GeneratedText(value_, UnitOf()));
        return true;
    }
    std::string text(text_.View());
    if (const auto open = text.find('['); open != std::string::npos) {
        if (!expected.isDimensionless())
            return false;
        // A pure number typed in a unit of its own ("30 [%]") already holds its value (0.3) and keeps the
        // unit in its text: the number alone would read back a hundred times larger.
        if (UnitOf().factor != 1.0)
            return true;
        text.erase(open);
    }
    if (text != InfinityText()) {
        if (const auto close = text.find(']'); close != std::string::npos)
            text.erase(close);
        // The unit follows the number: a number written in parentheses, "(3)", takes it inside them, as a
        // bracket after the closing parenthesis would be no unit of the number.
        std::size_t end = text.size();
        while (end > 0 && (text[end - 1] == ')' || IsBlank(text[end - 1])))
            --end;
        text.insert(end, UnitText(expected));
    }
    text_.Assign(text);
    Unit parsed;
    if (!parseUnit(parsed, unitToString(expected)))
        parsed = Unit{};
    KeepUnit(parsed, false);
    value_ *= parsed.factor;
    return true;
}

void dmsValue::InitZero(dmsPassport* owner, const Unit& u)
{
    value_ = 0.0;
    KeepUnit(u, false);
    text_.Assign("0" + UnitText(u));
    ClearName(true);
    if (owner)
        owner->AddChild(this, true, true);
}

void dmsValue::SetWithUnit(double x, const Unit& u, bool asReal, bool unbounded)
{
    value_ = x;
    KeepUnit(u, false);
    if (unbounded) {
        text_.Assign(InfinityText() + UnitText(u));
    } else if (asReal) {
        text_.Assign(GeneratedText(x, u));
    } else {
        const double t = std::trunc(u.valueInCurrentSystem(x));
        const bool fits = t >= -2147483648.0 && t <= 2147483647.0;
        text_.Assign(std::to_string(fits ? static_cast<std::int32_t>(t) : 0) + UnitText(u));
    }
    MarkInternal();
}
