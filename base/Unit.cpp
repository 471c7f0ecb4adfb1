/*
 * Parses, prints and converts physical units. A unit text runs through a character-driven state
 * machine that looks symbols up in one table and multiplies or divides them into a factor to SI
 * and six exponents. Printing and conversion take their unit texts from the current unit system
 * and send them through the same parser, so those texts have to follow its grammar to be
 * converted. The current system is a separate copy of a registry entry, and buildUnitSystems must
 * run, or a system be set, before there is one.
 */
#include "base/Unit.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Holds null until a system is selected or set. The function-local static is constructed on the
// first call, so it does not depend on the initialization order of other files.
std::unique_ptr<UnitSystem>& currentSystemSlot()
{
    static std::unique_ptr<UnitSystem> current;
    return current;
}

}  // namespace

// The row number is the quantity code and the exponents follow UnitDimension: row 5, N, is kg m
// s-2, hence {1, 1, -2, 0, 0, 0}. Reordering rows would break the codes in unitSymbolTable and
// QuantityCode.
const std::array<BaseUnitEntry, 20> baseUnitTable = {{
    {"", {0, 0, 0, 0, 0, 0}, 0, 0},     {"m", {0, 1, 0, 0, 0, 0}, 0, 0},     {"kg", {1, 0, 0, 0, 0, 0}, 0, 0},
    {"s", {0, 0, 1, 0, 0, 0}, 0, 0},    {"rad", {0, 0, 0, 1, 0, 0}, 0, 0},   {"N", {1, 1, -2, 0, 0, 0}, 0, 0},
    {"J", {1, 2, -2, 0, 0, 0}, 0, 0},   {"Pa", {1, -1, -2, 0, 0, 0}, 0, 0},  {"W", {1, 2, -3, 0, 0, 0}, 0, 0},
    {"Hz", {0, 0, -1, 0, 0, 0}, 0, 0},  {"K", {0, 0, 0, 0, 1, 0}, 0, 0},     {"A", {0, 0, 0, 0, 0, 1}, 0, 0},
    {"V", {1, 2, -3, 0, 0, -1}, 0, 0},  {"Ohm", {1, 2, -3, 0, 0, -2}, 0, 0}, {"F", {-1, -2, 4, 0, 0, 2}, 0, 0},
    {"C", {0, 0, 1, 0, 0, 1}, 0, 0},    {"T", {1, 0, -2, 0, 0, -1}, 0, 0},   {"1", {0, 0, 0, 0, 0, 0}, 0, 0},
    {"Wb", {1, 2, -2, 0, 0, -1}, 0, 0}, {"H", {1, 2, -2, 0, 0, -2}, 0, 0},
}};

// Each row gives a symbol, the quantity code whose exponents it takes, and its size in SI units.
// Matching is exact and case-sensitive: "t" is a mass, "T" an induction.
const std::array<UnitSymbolEntry, 73> unitSymbolTable = {{
    {"m", 1, 1},         {"cm", 1, 0.01},       {"mm", 1, 0.001},      {"mcm", 1, 1e-6},   {"km", 1, 1000},
    {"in", 1, 0.0254},   {"mile", 1, 1609.344}, {"kg", 2, 1},          {"g", 2, 0.001},    {"t", 2, 1000},
    {"s", 3, 1},         {"ms", 3, 0.001},      {"h", 3, 3600},        {"min", 3, 60},     {"deg", 4, 0.01745329251994},
    {"rad", 4, 1},       {"N", 5, 1},           {"kN", 5, 1000},       {"tf", 5, 9806.65}, {"kgf", 5, 9.80665},
    {"J", 6, 1},         {"kJ", 6, 1000},       {"Pa", 7, 1},          {"kPa", 7, 1000},   {"MPa", 7, 1000000},
    {"atm", 7, 101325},  {"W", 8, 1},           {"kW", 8, 1000},       {"MW", 8, 1000000}, {"Hz", 9, 1},
    {"kHz", 9, 1000},    {"MHz", 9, 1000000},   {"lb", 2, 0.45359237}, {"din", 5, 1e-5},   {"K", 10, 1},
    {"erg", 6, 1e-7},    {"ft", 1, 0.3048},     {"lbf", 5, 4.44822},   {"cal", 6, 4.1868}, {"kcal", 6, 4186.8},
    {"hp", 8, 745.7},    {"at", 7, 98066.5},    {"A", 11, 1},          {"kA", 11, 1000},   {"mA", 11, 0.001},
    {"V", 12, 1},        {"kV", 12, 1000},      {"MV", 12, 1000000},   {"mV", 12, 0.001},  {"Ohm", 13, 1},
    {"kOhm", 13, 1000},  {"MOhm", 13, 1000000}, {"mOhm", 13, 0.001},   {"F", 14, 1},       {"mkF", 14, 1e-6},
    {"nF", 14, 1e-9},    {"pF", 14, 1e-12},     {"C", 15, 1},          {"T", 16, 1},       {"kT", 16, 1000},
    {"MT", 16, 1000000}, {"Gs", 16, 0.0001},    {"1", 17, 1},          {"%", 17, 0.01},    {"Wb", 18, 1},
    {"kWb", 18, 1000},   {"MWb", 18, 1000000},  {"H", 19, 1},          {"kH", 19, 1000},   {"mH", 19, 0.001},
    {"mkH", 19, 1e-6},   {"nH", 19, 1e-9},      {"pH", 19, 1e-12},
}};

// Only the exponents count, not the factor. Angle has an exponent of its own, so rad is not
// dimensionless here.
bool Unit::isDimensionless() const
{
    for (auto e : exponents)
        if (e != 0)
            return false;
    return true;
}

Unit& Unit::operator*=(const Unit& other)
{
    if (isDimensionless()) {
        *this = other;
        return *this;
    }
    if (other.isDimensionless())
        return *this;
    const Unit right = other;  // other may be this very unit
    factor *= right.factor;
    for (std::size_t i = 0; i < exponents.size(); ++i)
        exponents[i] += right.exponents[i];
    // A product is a composed unit even if its exponents match a named quantity: N times m has the
    // exponents of J, but code 0.
    quantityCode = 0;
    index = -1;
    return *this;
}

Unit& Unit::operator/=(const Unit& other)
{
    if (other.isDimensionless())
        return *this;
    if (&other == this) {
        *this = Unit{};
        return *this;
    }
    factor /= other.factor;
    for (std::size_t i = 0; i < exponents.size(); ++i)
        exponents[i] -= other.exponents[i];
    quantityCode = 0;
    index = -1;
    return *this;
}

bool Unit::sqrt()
{
    // All exponents are tested before one is halved, so a refusal leaves the unit as it was. A
    // negative odd exponent is caught too, since -3 % 2 is -1.
    for (auto e : exponents)
        if (e % 2 != 0)
            return false;
    for (auto& e : exponents)
        e /= 2;
    factor = std::sqrt(factor);
    return true;
}

const std::string& UnitSystem::unitName(int code) const
{
    return texts_[(code >= 1 && code <= kQuantityCount) ? code : 0];
}

// The same lookup over a plain array, which must hold 20 pointers. The result is the caller's own
// pointer, not a copy.
const char* unitNameByCode(const char* const texts[20], int code)
{
    return texts[(code >= 1 && code <= kQuantityCount) ? code : 0];
}

namespace {

// One and Zero stand apart from the other digits because a text may open with the 1 of "1 / s",
// while no power may start with 0. The percent sign counts as a letter so that it can be a symbol.
enum class CharClass { Blank, Letter, Slash, Caret, One, Digit, Zero, Other };

CharClass classify(char ch)
{
    switch (ch) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return CharClass::Blank;
    case '/': return CharClass::Slash;
    case '^': return CharClass::Caret;
    case '0': return CharClass::Zero;
    case '1': return CharClass::One;
    case '%': return CharClass::Letter;
    default: break;
    }
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return CharClass::Letter;
    if (ch >= '2' && ch <= '9')
        return CharClass::Digit;
    return CharClass::Other;
}

// The In states collect a token whose end is not yet known; the After states say what was last
// completed and so what may follow.
enum class State { Start, InSymbol, AfterSymbol, InNumber, AfterNumber, AfterCaret, AfterOne, AfterSlash };

// One symbol of a unit text with its signed power ("kgf s2 / m" is kgf 1, s 2, m -1).
struct UnitTerm {
    std::string_view symbol;
    int power;
};

// Reads one text and is then used up, as nothing resets its state. The text and the listed symbols
// are views into the caller's characters, which must outlive them.
class UnitParser {
public:
    // With terms, the symbols are also listed in the order of the text, each with its power.
    explicit UnitParser(std::string_view text, std::vector<UnitTerm>* terms = nullptr) : text_(text), terms_(terms) {}

    ParsedUnit run()
    {
        // On a refusal the unit read so far is returned with ok false, so callers have to test ok
        // before they use it.
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (!step(i, classify(text_[i])))
                return {accumulated_, false};
        }
        bool ok = true;
        // A symbol or number that runs to the end of the text is still pending and is applied
        // here. A text that stops after "1", "/" or "^" is refused, while an empty or blank one is
        // accepted as a dimensionless unit with factor 1.
        switch (state_) {
        case State::AfterOne:
        case State::AfterSlash:
        case State::AfterCaret: ok = false; break;
        case State::InSymbol: ok = applySymbol(); break;
        case State::InNumber: ok = applyNumber(); break;
        default: break;
        }
        return {accumulated_, ok};
    }

private:
    bool step(std::size_t i, CharClass c)
    {
        if (c == CharClass::Other)
            return false;
        switch (state_) {
        case State::Start:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::Letter: return begin(i, State::InSymbol);
            case CharClass::Slash: return divide();
            case CharClass::One: state_ = State::AfterOne; return true;
            default: return false;
            }
        case State::InSymbol:
            switch (c) {
            case CharClass::Letter: ++tokenLength_; return true;
            // Refusing a leading zero, here and after a caret, guarantees that applyNumber gets a
            // power of at least 1.
            case CharClass::Zero: return false;
            default: break;
            }
            // The symbol has to be applied before the character that ended it: in "m/s" the slash
            // would otherwise put m into the denominator.
            if (!applySymbol())
                return false;
            switch (c) {
            case CharClass::Blank: state_ = State::AfterSymbol; return true;
            case CharClass::Slash: return divide();
            case CharClass::Caret: state_ = State::AfterCaret; return true;
            default: return begin(i, State::InNumber);  // "1" or "2" .. "9"
            }
        // After a blank a power needs a caret: "m ^2" is read, "m 2" is refused.
        case State::AfterSymbol:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::Letter: return begin(i, State::InSymbol);
            case CharClass::Slash: return divide();
            case CharClass::Caret: state_ = State::AfterCaret; return true;
            default: return false;
            }
        // A power must be followed by a blank, a slash or the end, so "m2 s" is read and "m2s" is
        // refused.
        case State::InNumber:
            switch (c) {
            case CharClass::One:
            case CharClass::Digit:
            case CharClass::Zero: ++tokenLength_; return true;
            case CharClass::Blank:
                if (!applyNumber())
                    return false;
                state_ = State::AfterNumber;
                return true;
            case CharClass::Slash: return applyNumber() && divide();
            default: return false;
            }
        case State::AfterNumber:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::Letter: return begin(i, State::InSymbol);
            case CharClass::Slash: return divide();
            default: return false;
            }
        case State::AfterCaret:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::One:
            case CharClass::Digit: return begin(i, State::InNumber);
            default: return false;
            }
        // A number one is accepted only as a bare numerator: "1 / s" is read, "1 m" and "10" are
        // refused.
        case State::AfterOne:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::Slash: return divide();
            default: return false;
            }
        case State::AfterSlash:
            switch (c) {
            case CharClass::Blank: return true;
            case CharClass::Letter: return begin(i, State::InSymbol);
            default: return false;
            }
        }
        return false;
    }

    bool begin(std::size_t i, State next)
    {
        tokenStart_ = i;
        tokenLength_ = 1;
        state_ = next;
        return true;
    }

    // One slash is allowed, and it holds for the rest of the text: in "W / m2 K" both m2 and K are
    // in the denominator.
    bool divide()
    {
        if (divide_)
            return false;
        divide_ = true;
        state_ = State::AfterSlash;
        return true;
    }

    bool combine(const Unit& unit)
    {
        if (divide_)
            accumulated_ /= unit;
        else
            accumulated_ *= unit;
        // Checking after each single step keeps the exponents far from integer overflow, since one
        // symbol changes an exponent by at most 4.
        for (auto e : accumulated_.exponents)
            if (e > kMaxUnitExponent || e < -kMaxUnitExponent)
                return false;
        return true;
    }

    bool applySymbol()
    {
        const std::string_view token = text_.substr(tokenStart_, tokenLength_);
        for (const auto& row : unitSymbolTable) {
            if (token == row.symbol) {
                // last_ keeps the symbol so that applyNumber can repeat it. While the accumulated
                // unit is still dimensionless, multiplying copies the symbol whole, so a text such
                // as "kN" keeps quantity code 5.
                last_ = Unit{row.factor, baseUnitTable[row.quantityCode].exponents, row.quantityCode, -1};
                if (terms_)
                    terms_->push_back({token, divide_ ? -1 : 1});
                return combine(last_);
            }
        }
        return false;
    }

    bool applyNumber()
    {
        const std::string_view token = text_.substr(tokenStart_, tokenLength_);
        // Powers are applied one by one: a bound keeps a long number from running for ever.
        if (token.size() > 2)
            return false;
        int n = 0;
        for (char ch : token)
            n = n * 10 + (ch - '0');
        if (n > kMaxUnitPower)
            return false;
        // The sign set by the slash survives the multiplication: s3 in a denominator goes from -1
        // to -3.
        if (terms_ && !terms_->empty())
            terms_->back().power *= n;
        // The symbol was already combined once when it was read, so n - 1 repeats remain. For
        // "cm2" one repeat gives the factor 0.01 * 0.01 = 0.0001 and the length exponent 2.
        for (int k = 1; k < n; ++k)
            if (!combine(last_))
                return false;
        return true;
    }

    std::string_view text_;
    State state_ = State::Start;
    bool divide_ = false;
    std::size_t tokenStart_ = 0;
    std::size_t tokenLength_ = 0;
    Unit accumulated_;
    Unit last_;
    std::vector<UnitTerm>* terms_ = nullptr;
};

}  // namespace

ParsedUnit parseUnitExpression(std::string_view text) { return UnitParser(text).run(); }

// Takes what lies between the first "[" and the last "]", so "Speed [m/s]" gives "m/s". Without
// such a pair the text comes back whole. The result is a view into the argument's characters.
std::string_view stripUnitBrackets(std::string_view text)
{
    const auto open = text.find('[');
    const auto close = text.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        return text;
    return text.substr(open + 1, close - open - 1);
}

bool parseUnit(Unit& unit, std::string_view text)
{
    const ParsedUnit parsed = parseUnitExpression(stripUnitBrackets(text));
    if (!parsed.ok)
        return false;
    // Written only after a successful parse, so a refused text leaves the caller's unit alone.
    unit = parsed.unit;
    return true;
}

double convertToSI(std::string_view text, double value)
{
    const ParsedUnit parsed = parseUnitExpression(stripUnitBrackets(text));
    // A text that does not parse leaves the value as it is, without any report; 5 with "km" gives
    // 5000.
    return parsed.ok ? value * parsed.unit.factor : value;
}

// The factor leads from SI to the unit of the text: for "cm" it is 100, so 0.5 m is shown as 50.
// When the result is false, parsed tells a wrong dimension (true) from an unreadable text (false),
// and factor is not written.
bool sameDimensionFactor(const Unit& expected, std::string_view text, double& factor, bool& parsed)
{
    const ParsedUnit result = parseUnitExpression(stripUnitBrackets(text));
    parsed = result.ok;
    if (!result.ok || !result.unit.sameDimension(expected))
        return false;
    factor = 1.0 / result.unit.factor;
    return true;
}

namespace {

// Base quantities in the order of printing, with their exponent index.
struct BaseQuantity {
    int code;
    UnitDimension dimension;
};
// The two numberings differ, which is why both are listed: mass is quantity code 2 but exponent
// index 0.
constexpr BaseQuantity kPrintOrder[] = {
    {kQuantityMass, kMass},   {kQuantityLength, kLength},           {kQuantityTime, kTime},
    {kQuantityAngle, kAngle}, {kQuantityTemperature, kTemperature}, {kQuantityCurrent, kCurrent},
};

}  // namespace

// The result is empty when no system is current or a composed unit has no exponents. The unit's
// own factor is not printed.
void formatUnit(const Unit& unit, std::string& out)
{
    out.clear();
    const UnitSystem* system = currentUnitSystem();
    if (!system)
        return;
    if (unit.quantityCode != 0) {
        out = "[" + system->unitName(unit.quantityCode) + "]";
        return;
    }
    // A system's unit text may itself be composed ("kgf s2 / m" for mass): its symbols are raised to the
    // exponent and merged with the others', so that the printed text reads back as the same unit (the
    // texts set side by side would hold a second "/", or put a power on the last symbol only).
    struct Term {
        std::string_view symbol;
        // The wide type holds the product of a parsed power and an exponent without overflow.
        long long power;
    };
    std::vector<Term> terms;
    auto add = [&terms](std::string_view symbol, long long power) {
        for (auto& term : terms) {
            if (term.symbol == symbol) {
                term.power += power;
                return;
            }
        }
        terms.push_back({symbol, power});
    };
    for (const auto& q : kPrintOrder) {
        const int e = unit.exponents[q.dimension];
        if (e == 0)
            continue;
        // This must stay a reference: the collected terms are views into the system's own text,
        // and a local copy would leave them dangling after this pass.
        const std::string& text = system->unitName(q.code);
        std::vector<UnitTerm> parts;
        if (UnitParser(text, &parts).run().ok && !parts.empty()) {
            // In MKGFS, exponents of mass 1, length 1 and time -2 give kgf 1, s 2, m -1 from the
            // mass text; length then brings m to 0 and time brings s to 0, leaving " [kgf]".
            for (const auto& part : parts)
                add(part.symbol, static_cast<long long>(part.power) * e);
        } else {
            add(text, e);  // a text that is no unit expression is printed as it stands
        }
    }
    std::string numerator;
    std::string denominator;
    for (const auto& term : terms) {
        if (term.power == 0)
            continue;
        std::string& part = term.power > 0 ? numerator : denominator;
        if (!part.empty())
            part += ' ';
        part += term.symbol;
        // The side of the slash already shows the sign, so only the magnitude is written, straight
        // after the symbol as in "s2".
        if (term.power != 1 && term.power != -1)
            part += std::to_string(term.power > 0 ? term.power : -term.power);
    }
    if (!numerator.empty() && !denominator.empty())
        out = " [" + numerator + "/" + denominator + "]";
    else if (!numerator.empty())
        out = " [" + numerator + "]";
    else if (!denominator.empty())
        out = " [1/" + denominator + "]";
}

std::string unitToString(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text;
}

// Prints the unit and parses the print again: in CGS a length becomes "[cm]" and comes back with
// factor 0.01.
Unit unitInCurrentSystem(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    Unit shown;
    // The test for an empty text is needed because the parser would accept it as a dimensionless
    // unit.
    return !text.empty() && parseUnit(shown, text) && shown.factor != 0 ? shown : unit;
}

std::string quantityValueText(double si, int quantityCode, int digits)
{
    const int code = quantityCode >= 1 && quantityCode <= kQuantityCount ? quantityCode : kQuantityDimensionless;
    Unit unit;
    unit.exponents = baseUnitTable[static_cast<std::size_t>(code)].exponents;
    unit.quantityCode = code;
    double value = si;
    // The SI value and the base unit's name are the fallback; value and text are replaced together
    // below, so a number is not paired with a foreign unit.
    std::string text = std::string("[") + baseUnitTable[static_cast<std::size_t>(code)].name + "]";
    if (currentUnitSystem()) {
        const double converted = unit.valueInCurrentSystem(si);
        // NaN reports that the system's text for the quantity could not be parsed.
        if (!std::isnan(converted)) {
            value = converted;
            formatUnit(unit, text);
        }
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.*g", digits, value);
    return std::string(number) + " " + text;
}

double Unit::valueInCurrentSystem(double si) const
{
    const UnitSystem* system = currentUnitSystem();
    constexpr double kNotConvertible = std::numeric_limits<double>::quiet_NaN();
    if (!system)
        return kNotConvertible;
    if (quantityCode == kQuantityDimensionless)
        return si;  // "1" names no unit text the parser takes; a pure number converts to itself
    if (quantityCode != 0) {
        // A named quantity uses the system's single text for it; a composed one is assembled from
        // the base quantities below.
        const ParsedUnit parsed = parseUnitExpression(system->unitName(quantityCode));
        return parsed.ok ? si / parsed.unit.factor : kNotConvertible;
    }
    double product = 1.0;
    for (const auto& q : kPrintOrder) {
        const int e = exponents[q.dimension];
        if (e == 0)
            continue;
        const ParsedUnit parsed = parseUnitExpression(system->unitName(q.code));
        if (!parsed.ok)
            return kNotConvertible;
        // For a CGS speed (length 1, time -1) the product is 0.01, so 1 in SI becomes 100.
        product *= std::pow(parsed.unit.factor, e);
    }
    return si / product;
}

std::vector<std::unique_ptr<UnitSystem>>& unitSystemList()
{
    static std::vector<std::unique_ptr<UnitSystem>> list;
    return list;
}

// The pointer is null without a current system. It is valid only until the next selection, setting
// or clearing replaces the object, so it should not be kept.
UnitSystem* currentUnitSystem() { return currentSystemSlot().get(); }

void buildUnitSystems()
{
    auto& list = unitSystemList();
    // A filled registry is left alone, so a repeated call does not reset the user's choice of
    // system either.
    if (!list.empty())
        return;
    const std::array<const char*, 4> names = {"SI", "CGS", "US", "MKGFS"};
    const std::array<std::array<const char*, 19>, 4> texts = {{
        {"m", "kg", "s", "rad", "N", "J", "Pa", "W", "Hz", "K", "A", "V", "Ohm", "F", "C", "T", "1", "Wb", "H"},
        {"cm", "g", "s", "rad", "din", "erg", "din / cm2", "erg / s", "1 / s", "K", "A", "V", "Ohm", "F", "C", "T", "1",
         "Wb", "H"},
        {"in", "lb", "s", "rad", "lbf", "kcal", "atm", "hp", "Hz", "K", "A", "V", "Ohm", "F", "C", "T", "1", "Wb", "H"},
        {"m", "kgf s2 / m", "s", "rad", "kgf", "kgf m", "kgf / m2", "kgf m / s", "Hz", "K", "A", "V", "Ohm", "F", "C",
         "T", "1", "Wb", "H"},
    }};
    for (std::size_t s = 0; s < names.size(); ++s) {
        std::array<std::string, 20> all;
        all[0] = names[s];
        // The 19 texts stand in the order of quantity codes 1 to 19 and move up by one, as element
        // 0 holds the name.
        for (std::size_t k = 0; k < 19; ++k)
            all[k + 1] = texts[s][k];
        list.push_back(std::make_unique<UnitSystem>(std::move(all)));
    }
    selectUnitSystem("SI");
}

void selectUnitSystem(std::string_view name)
{
    auto& current = currentSystemSlot();
    // Selecting the system that is already current keeps its copy, along with texts changed in
    // place through text().
    if (current && current->name() == name)
        return;
    // An unknown name keeps the current system, so that printing and conversion stay usable.
    for (const auto& system : unitSystemList()) {
        if (system->name() == name) {
            // A copy is stored so that changes to the current texts do not reach the registry
            // entry.
            current = std::make_unique<UnitSystem>(*system);
            return;
        }
    }
}

void setCurrentUnitSystem(const UnitSystem& system)
{
    // The copy is finished before the slot is replaced, since the argument may be the current
    // system itself, which the assignment destroys.
    auto copy = std::make_unique<UnitSystem>(system);
    currentSystemSlot() = std::move(copy);
}

// Afterwards no system is current, so formatUnit yields empty texts and conversions NaN until one
// is selected or set; buildUnitSystems can fill the emptied registry again.
void clearUnitSystems()
{
    unitSystemList().clear();
    currentSystemSlot().reset();
}
