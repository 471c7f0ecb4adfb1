#include "tire/soil/SoilMechanics.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/Unit.h"

namespace Mekvora::Soil {

namespace {

constexpr double kDeadZone = 1e-8;
constexpr double kGravity = 9.80665;
constexpr double kRangeEnd = 0.4;      // m: sinkage and shear displacement covered by the tables
constexpr double kFirstStep = 1e-4;    // first grid step as a share of the range
constexpr double kContactWidth = 0.5;  // m: the plate width b of the pressure-sinkage law
constexpr int kMaxNewtonSteps = 100;
constexpr int kMaxBisectionSteps = 100;
constexpr double kRootTolerance = 1e-7;

int deadSign(double v) { return v - kDeadZone > 0 ? 1 : v < -kDeadZone ? -1 : 0; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view firstWord(std::string_view s)
{
    s = trimmed(s);
    std::size_t n = 0;
    while (n < s.size() && !isBlank(s[n]))
        ++n;
    return s.substr(0, n);
}

// Bearing-capacity factors by (phi, delta), both 0, 5, ..., 45 degrees; cells past a row's end are 0.
using FactorRows = std::array<std::array<double, 10>, 10>;

constexpr FactorRows kNGamma{{{0},
                              {0.2, 0.05},
                              {0.6, 0.42, 0.11},
                              {1.35, 1.02, 0.61, 0.2},
                              {2.88, 2.18, 1.47, 0.82, 0.32},
                              {5.87, 4.5, 3.18, 2.0, 1.05, 0.5},
                              {12.39, 9.43, 6.72, 4.44, 2.63, 1.29, 0.8},
                              {27.5, 20.58, 14.63, 9.79, 6.08, 3.38, 1.59},
                              {66.01, 48.3, 33.84, 22.56, 14.18, 8.26, 4.3, 2.5},
                              {177.61, 126.09, 86.2, 56.5, 32.26, 20.73, 11.26, 5.45, 0.5}}};

constexpr FactorRows kNQ{{{1.0},
                          {1.57, 1.26},
                          {2.47, 2.16, 1.59},
                          {3.94, 3.45, 2.84, 2.0},
                          {6.4, 5.56, 4.64, 3.64, 2.5},
                          {10.66, 9.17, 7.65, 6.13, 4.58, 2.5},
                          {18.4, 15.63, 12.94, 10.37, 7.96, 5.67, 2.45},
                          {33.3, 27.86, 22.77, 18.12, 13.94, 10.24, 7.03},
                          {64.19, 52.71, 42.37, 33.26, 25.39, 18.7, 13.11, 7.4},
                          {134.87, 108.24, 85.16, 65.58, 49.26, 35.93, 25.24, 16.42, 8.5}}};

constexpr FactorRows kNC{{{5.14},
                          {6.49, 2.92},
                          {8.34, 6.57, 3.36},
                          {10.98, 9.13, 6.88, 3.92},
                          {14.84, 12.53, 10.02, 7.26, 4.45},
                          {20.72, 17.53, 14.26, 10.99, 7.68, 2.59},
                          {30.14, 25.34, 20.68, 16.23, 12.05, 8.09, 1.85},
                          {46.12, 38.36, 31.09, 24.45, 18.48, 13.19, 8.61},
                          {75.31, 61.63, 49.31, 38.45, 29.07, 21.1, 14.43, 8.21},
                          {133.87, 107.23, 84.16, 64.58, 48.26, 34.93, 24.24, 15.82, 6.5}}};

void FillFactorTable(UniformTable2D& table, const FactorRows& rows)
{
    table.clear();
    table.setAxisGrid(true, 0.0, std::numbers::pi / 4.0, false, 10.0);
    table.setAxisGrid(false, 0.0, std::numbers::pi / 4.0, false, 10.0);
    table.zValues.assign(table.countX, std::vector<double>(table.countY, 0.0));
    for (std::size_t i = 0; i < rows.size() && i < table.zValues.size(); ++i)
        for (std::size_t k = 0; k < rows[i].size() && k < table.zValues[i].size(); ++k)
            table.zValues[i][k] = rows[i][k];
}

// An argument grid searched by scanning, because the arguments are no longer the grid that built them.
void ScanOnly(Table1D& table)
{
    table.gridKind = kGridIrregular;
    table.closedFormSearch = false;
}

double Bekker(const SoilMechanicalParameters& p, double z)
{
    return BekkerPressure(z, p.kBphi, p.kBc, p.mu, kContactWidth);
}

// The sinkage where the shear slope has fallen to half its value at 0 ("Wong" law), by bisection on
// [0, K_w]; false after more than 100 halvings.
bool WongElasticLimit(const SoilMechanicalParameters& p, const SoilStrength& s, double sigma, double& je)
{
    const double half = 0.5 * ShearSlope(p, s, 0.0, sigma, 0.0);
    double lo = 0.0, hi = p.j_max;
    if (!(hi - lo - kDeadZone > kRootTolerance)) {
        je = p.j_max;  // too short a range to bisect: the limit is the peak displacement itself
        return true;
    }
    double mid = lo;
    int steps = 0;
    while (hi - lo - kDeadZone > kRootTolerance) {
        if (++steps > kMaxBisectionSteps)
            return false;
        mid = (hi - lo) * 0.5 + lo;
        if (deadSign(ShearSlope(p, s, lo, sigma, half)) == deadSign(ShearSlope(p, s, mid, sigma, half)))
            lo = mid;
        else
            hi = mid;
    }
    je = mid;
    return true;
}

bool BuildShearStiffness(const SoilMechanicalParameters& p, const SoilStrength& s, SoilTables& t)
{
    const double pMax = t.loadingCurve.yValues.empty() ? 0.0 : t.loadingCurve.yValues.back();
    for (Table1D* table : {&t.shearStiffness, &t.elasticShearLimit}) {
        table->clear();
        table->setGrid(0.0, pMax, kFirstStep, true);
        table->yValues.assign(table->xValues.size(), 0.0);
        ScanOnly(*table);
    }
    for (std::size_t i = 0; i < t.shearStiffness.xValues.size(); ++i) {
        const double sigma = t.shearStiffness.xValues[i];
        double je = 0.0, kt = 0.0;
        if (p.typeShear == 1) {
            if (!WongElasticLimit(p, s, sigma, je))
                return false;
            kt = WongShearStress(je, p.k_lim, p.j_max, soilShearStrength(s, sigma)) / je;
        } else {
            je = p.K * std::numbers::ln2;
            kt = (1.0 - std::exp(-je / p.K)) * soilShearStrength(s, sigma) / je;
        }
        t.elasticShearLimit.yValues[i] = je;
        t.shearStiffness.yValues[i] = p.ct - kDeadZone > kt ? p.ct : kt;
    }
    return true;
}

void PressureDisplacementAxes(Table2D& table, double pMax)
{
    table.clear();
    table.setAxisGrid(true, 0.0, pMax, kFirstStep, true);
    table.setAxisGrid(false, 0.0, kRangeEnd, kFirstStep, true);
    table.zValues.assign(table.countX, std::vector<double>(table.countY, 0.0));
}

void BuildShearCurve(const SoilMechanicalParameters& p, const SoilStrength& s, SoilTables& t, double pMax)
{
    Table2D& c = t.shearCurve;
    PressureDisplacementAxes(c, pMax);
    for (std::size_t i = 0; i < c.zValues.size(); ++i) {
        const double sigma = c.xValues[i];
        const double je = t.elasticShearLimit.value(sigma);
        const double tauE = ShearStress(p, s, je, sigma);
        for (std::size_t k = 0; k < c.zValues[i].size(); ++k) {
            const double j = c.yValues[k];
            c.zValues[i][k] = j < je - kDeadZone ? j * tauE / je : ShearStress(p, s, j, sigma);
        }
    }
}

void BuildEnvelopeCurve(SoilTables& t, double pMax)
{
    Table2D& e = t.envelopeCurve;
    PressureDisplacementAxes(e, pMax);
    Table1D work;
    work.setGrid(0.0, kRangeEnd, kFirstStep, true);
    work.closedFormSearch = false;
    const std::size_t m = work.xValues.size();
    work.yValues.assign(m, 0.0);
    for (std::size_t i = 0; i < e.zValues.size(); ++i) {
        const double sigma = e.xValues[i];
        const double je = t.elasticShearLimit.value(sigma);
        const double kt = t.shearStiffness.value(sigma);
        for (std::size_t k = 0; k < m; ++k) {
            const double jk = je + (kRangeEnd - je) * static_cast<double>(k) / static_cast<double>(m);
            const double tau = t.shearCurve.value(sigma, jk);
            // Without shear stiffness (no strength at this pressure) there is no elastic part to take off.
            work.xValues[k] = kt > 0.0 ? jk - tau / kt : jk;
            work.yValues[k] = tau;
        }
        for (std::size_t k = 0; k < e.zValues[i].size(); ++k)
            e.zValues[i][k] = work.value(e.yValues[k]);
    }
}

}  // namespace

double soilShearStrength(const SoilStrength& strength, double p)
{
    return strength.cohesion + p * std::tan(strength.frictionAngle);
}

double bearingCapacityFromFactors(const SoilStrength& strength, double d, double nGamma, double nQ, double nC)
{
    return strength.density * kGravity * (0.75 * nGamma + 2.5 * nQ * d) + (4.0 / 3.0) * strength.cohesion * nC;
}

double bearingCapacityClosedForm(const SoilStrength& strength, double d, double delta)
{
    const double phi = strength.frictionAngle;
    const double s = std::sin(phi), k = std::cos(phi), t = std::tan(phi);
    const double psi = std::asin(std::sin(delta) / s);
    const double omega = (std::numbers::pi - delta - psi) / 2.0;
    const double a = (1.0 + s) / k;
    const double e = std::cos(2.0 * omega + phi);
    const double b = (1.0 + std::sin(2.0 * omega + phi)) / e;
    const double w = std::cos(omega) - a * std::sin(omega);
    const double growth = std::exp(t * omega);
    const double m = (1.0 - growth * w) / (w * b * growth - a);
    const double sinOmega = std::sin(omega);
    const double g = (1.0 + s) - 2.0 * sinOmega * sinOmega;
    const double o = 1.0 - std::tan(delta) * (1.0 + std::sin(2.0 * omega - phi)) / std::cos(2.0 * omega - phi);
    // The log-spiral grows as e^(tan(phi) omega): with delta = 0 this gives the classic
    // e^(pi tan phi) tan²(45° + phi/2), and for inclined loads the tabulated factors.
    const double nQ = growth * (m * a + 1.0) * w * b * k / (o * (m * b + 1.0) * g);
    const double cosOmega = std::cos(omega);
    const double nGamma = ((1.0 - std::exp(2.0 * t * omega) * a * (m * s + k)) * e / (s * (m * b + 1.0) * g) +
                           2.0 * cosOmega * cosOmega / k - a) /
                          (4.0 * o);
    const double nC = (nQ - 1.0) / t;
    return bearingCapacityFromFactors(strength, d, nGamma, nQ, nC);
}

void SoilTables::clear()
{
    loadingCurve.clear();
    unloadingStiffness.clear();
    reloadLimit.clear();
    shearStiffness.clear();
    shearCurve.clear();
    envelopeCurve.clear();
    transitionSinkage = 0.0;
    unloadingStiffnessAtZero = 0.0;
    unloadingStiffnessGrowth = 0.0;
    elasticShearLimit.clear();
    bearingFactorGamma.clear();
    bearingFactorQ.clear();
    bearingFactorC.clear();
}

namespace {

// The unit after a pressure-sinkage modulus: a force or a pressure, or either over a length to a power that may
// be fractional ("kN/m^1.7", "kPa/cm0.7"), gives its SI factor; a unit of another quantity refuses the value; any
// other text is no unit and is ignored.
enum class ModulusUnit { none, converted, refused };

// A power written with the sinkage exponent, as the property table writes the moduli's units: "n", "(n)",
// "(n+1)", "(n - 1)". Gives the whole number added to n; false for any other text.
bool SinkageExponentPower(std::string_view power, int& offset)
{
    power = trimmed(power);
    if (power.size() >= 2 && power.front() == '(' && power.back() == ')')
        power = trimmed(power.substr(1, power.size() - 2));
    if (power.empty() || power.front() != 'n')
        return false;
    power = trimmed(power.substr(1));
    offset = 0;
    if (power.empty())
        return true;
    const char sign = power.front();
    if (sign != '+' && sign != '-')
        return false;
    power = trimmed(power.substr(1));
    const auto [end, error] = std::from_chars(power.data(), power.data() + power.size(), offset);
    if (error != std::errc{} || end != power.data() + power.size())
        return false;
    if (sign == '-')
        offset = -offset;
    return true;
}

// forcePower: the power of the length under a force in the modulus's unit beyond n (1 for k_c, N/m^(n+1); 2 for
// k_phi, N/m^(n+2)); under a pressure it is two less.
ModulusUnit ModulusUnitFactor(std::string_view text, int forcePower, double& factor)
{
    auto isStress = [](const Unit& u) {
        const auto& e = u.exponents;
        return e[kMass] == 1 && e[kTime] == -2 && e[kAngle] == 0 && e[kTemperature] == 0 && e[kCurrent] == 0;
    };
    const ParsedUnit whole = parseUnitExpression(text);
    if (whole.ok) {
        factor = whole.unit.factor;
        return isStress(whole.unit) ? ModulusUnit::converted : ModulusUnit::refused;
    }
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos)
        return ModulusUnit::none;
    const ParsedUnit numerator = parseUnitExpression(trimmed(text.substr(0, slash)));
    std::string_view denominator = trimmed(text.substr(slash + 1));
    std::size_t letters = 0;
    while (letters < denominator.size() && std::isalpha(static_cast<unsigned char>(denominator[letters])))
        ++letters;
    const ParsedUnit length = parseUnitExpression(denominator.substr(0, letters));
    std::string_view power = denominator.substr(letters);
    if (!power.empty() && power.front() == '^')
        power.remove_prefix(1);
    // The power written with n: the factor over metres is that of the force or pressure whatever n is; over
    // another length it would need n, which the file may give later, so such a unit is refused, as is a power
    // that does not fit the modulus.
    if (int offset = 0; numerator.ok && length.ok && SinkageExponentPower(power, offset)) {
        const int lengthOfNumerator = numerator.unit.exponents[kLength];
        const auto& e = length.unit.exponents;
        const bool isMetre = e[kMass] == 0 && e[kLength] == 1 && e[kTime] == 0 && e[kAngle] == 0 &&
                             e[kTemperature] == 0 && e[kCurrent] == 0 && length.unit.factor == 1.0;
        if (!isStress(numerator.unit) || std::abs(lengthOfNumerator) != 1 || !isMetre ||
            offset != forcePower - (lengthOfNumerator == 1 ? 0 : 2))
            return ModulusUnit::refused;
        factor = numerator.unit.factor;
        return ModulusUnit::converted;
    }
    // Any other power written with n ("(1+n)", "(n+1.0)") is not read: the value is refused rather than kept as
    // a number of another unit.
    if (numerator.ok && length.ok && power.find('n') != std::string_view::npos)
        return ModulusUnit::refused;
    double exponent = 0.0;
    const auto [end, error] = std::from_chars(power.data(), power.data() + power.size(), exponent);
    if (!numerator.ok || !length.ok || error != std::errc{} || end != power.data() + power.size())
        return ModulusUnit::none;
    const auto& e = length.unit.exponents;
    const bool isLength =
        e[kMass] == 0 && e[kLength] == 1 && e[kTime] == 0 && e[kAngle] == 0 && e[kTemperature] == 0 && e[kCurrent] == 0;
    if (!isStress(numerator.unit) || std::abs(numerator.unit.exponents[kLength]) != 1 || !isLength || !(exponent > 0))
        return ModulusUnit::refused;
    factor = numerator.unit.factor / std::pow(length.unit.factor, exponent);
    return ModulusUnit::converted;
}

// A unit as tables of soil constants write it, in the spelling the unit parser reads: a product sign (the middle
// dot, the dot operator, '*', or '.' between letters: kN·s/m) is a blank, a superscript power (m², m³) a digit.
// The file is read as bytes: the middle dot and the superscripts are taken in UTF-8 and in code page 1251 (one
// byte each, 0xB7, 0xB2, 0xB3, never after a byte of a UTF-8 sequence).
std::string UnitSpelling(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool singleByte = i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80;
        if (rest.starts_with("\u00b7") || rest.starts_with("\u22c5")) {
            out += ' ';
            i += rest.starts_with("\u00b7") ? 1 : 2;
        } else if (rest.starts_with("\u00b2") || rest.starts_with("\u00b3")) {
            out += rest.starts_with("\u00b2") ? '2' : '3';
            i += 1;
        } else if (singleByte && byte == 0xB7) {
            out += ' ';
        } else if (singleByte && (byte == 0xB2 || byte == 0xB3)) {
            out += byte == 0xB2 ? '2' : '3';
        } else if (text[i] == '*' || (text[i] == '.' && i > 0 && i + 1 < text.size() &&
                                      std::isalpha(static_cast<unsigned char>(text[i - 1])) &&
                                      std::isalpha(static_cast<unsigned char>(text[i + 1])))) {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool ParseSoilPropertyLine(std::string_view line, SoilMechanicalParameters& parameters)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos)
        return false;
    const std::string_view name = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (name.empty())
        return false;
    if (name == "typeShear") {
        if (value == "Janosi_Hanamoto")
            parameters.typeShear = 0;
        else if (value == "Wong")
            parameters.typeShear = 1;
        else
            return false;
        return true;
    }
    // Each value in the unit the file is written in: exponents of mass, length, time and angle, and the unit's SI
    // factor (degrees for the friction angle). The moduli of the pressure-sinkage law have a unit whose length
    // exponent depends on n (N/m^(n+1), N/m^(n+2)): they take a force or a pressure over a length to any power.
    struct Field {
        std::string_view key;
        double SoilMechanicalParameters::*place;
        bool takesUnit;
        std::array<int, 4> exponents;
        double factor;
    };
    constexpr double degree = 0.017453292519943295;
    static constexpr Field kFields[] = {
        {"rho", &SoilMechanicalParameters::rho, true, {1, -3, 0, 0}, 1.0},
        {"kBc", &SoilMechanicalParameters::kBc, false, {}, 1.0},
        {"kBphi", &SoilMechanicalParameters::kBphi, false, {}, 1.0},
        {"mu", &SoilMechanicalParameters::mu, true, {0, 0, 0, 0}, 1.0},
        {"k0", &SoilMechanicalParameters::k0, true, {1, -2, -2, 0}, 1.0},
        {"k1", &SoilMechanicalParameters::k1, true, {1, -3, -2, 0}, 1.0},
        {"K", &SoilMechanicalParameters::K, true, {0, 1, 0, 0}, 1.0},
        {"k_lim", &SoilMechanicalParameters::k_lim, true, {0, 0, 0, 0}, 1.0},
        {"j_max", &SoilMechanicalParameters::j_max, true, {0, 1, 0, 0}, 1.0},
        {"ct", &SoilMechanicalParameters::ct, true, {1, -2, -2, 0}, 1.0},
        {"c0", &SoilMechanicalParameters::c0, true, {1, -1, -2, 0}, 1.0},
        {"phi0", &SoilMechanicalParameters::phi0, true, {0, 0, 0, 1}, degree},
        {"bn", &SoilMechanicalParameters::bn, true, {1, 0, -1, 0}, 1.0},
        {"bt", &SoilMechanicalParameters::bt, true, {1, 0, -1, 0}, 1.0},
    };
    for (const Field& field : kFields) {
        if (field.key != name)
            continue;
        double number = 0.0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc{})
            return false;
        std::string_view afterNumber = trimmed(value.substr(static_cast<std::size_t>(end - value.data())));
        // A decimal comma (0,7) would read as 0 with the rest ignored: the line is refused instead.
        if (end != value.data() + value.size() && *end == ',' && afterNumber.size() > 1 &&
            std::isdigit(static_cast<unsigned char>(afterNumber[1])))
            return false;
        if (const std::size_t slashes = afterNumber.find("//"); slashes != std::string_view::npos)
            afterNumber = afterNumber.substr(0, slashes);
        // Text after the number is ignored, unless it is a unit: then the value is converted from it (25 mm is
        // 0.025 m), and a unit of another quantity refuses the line. A comment after the unit (from ';', '#' or
        // "//" on) is no part of it.
        const std::string unitText = UnitSpelling(trimmed(afterNumber.substr(0, afterNumber.find_first_of(";#"))));
        const std::string_view rest = unitText;
        if (!rest.empty() && !field.takesUnit) {
            double factor = 1.0;
            const ModulusUnit unit =
                ModulusUnitFactor(rest, field.place == &SoilMechanicalParameters::kBc ? 1 : 2, factor);
            if (unit == ModulusUnit::refused)
                return false;
            if (unit == ModulusUnit::converted)
                number *= factor;
        }
        if (!rest.empty() && field.takesUnit) {
            const ParsedUnit unit = parseUnitExpression(rest);
            if (unit.ok) {
                const auto& e = unit.unit.exponents;
                if (e[kMass] != field.exponents[0] || e[kLength] != field.exponents[1] ||
                    e[kTime] != field.exponents[2] || e[kAngle] != field.exponents[3] || e[kTemperature] != 0 ||
                    e[kCurrent] != 0)
                    return false;
                number *= unit.unit.factor / field.factor;
            }
        }
        parameters.*field.place = number;
        return true;
    }
    return false;
}

bool ReadSoilPropertyStream(std::istream& in, SoilMechanicalParameters& parameters, int& failedLine)
{
    failedLine = 0;
    std::string line;
    int number = 0;
    bool opened = false;
    while (std::getline(in, line)) {
        ++number;
        // A file saved as UTF-8 by an editor that marks it so begins with the byte order mark.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        if (trimmed(line).empty())
            continue;
        opened = firstWord(line) == "<SoilMechProps>";
        break;
    }
    if (!opened) {
        failedLine = number;
        return false;
    }
    // Read into a fresh record, so that a file that fails leaves the values of the last good read.
    SoilMechanicalParameters read;
    while (std::getline(in, line)) {
        ++number;
        if (trimmed(line).empty() || ParseSoilPropertyLine(line, read))
            continue;
        if (firstWord(line) == "</SoilMechProps>") {
            parameters = read;
            return true;
        }
        failedLine = number;
        return false;
    }
    failedLine = number + 1;  // the closing tag is missing
    return false;
}

double BekkerPressure(double z, double kPhi, double kC, double n, double b)
{
    return (kC / b + kPhi) * std::pow(std::abs(z), n) * deadSign(z);
}

double WongShearStress(double j, double kR, double kW, double tauMax)
{
    const double f = 1.0 / ((1.0 - std::exp(-1.0)) * kR) - 1.0;
    return kR * tauMax * (1.0 + f * std::exp(1.0 - j / kW)) * (1.0 - std::exp(-j / kW));
}

double ShearStress(const SoilMechanicalParameters& p, const SoilStrength& s, double j, double sigma)
{
    const double tauMax = soilShearStrength(s, sigma);
    if (p.typeShear == 1)
        return WongShearStress(j, p.k_lim, p.j_max, tauMax);
    return tauMax * (1.0 - std::exp(-j / p.K));
}

double ShearSlope(const SoilMechanicalParameters& p, const SoilStrength& s, double j, double sigma, double offset)
{
    const double tauMax = soilShearStrength(s, sigma);
    double slope = 0.0;
    if (p.typeShear == 1) {
        const double f = 1.0 / ((1.0 - std::exp(-1.0)) * p.k_lim) - 1.0;
        slope = (p.k_lim * tauMax / p.j_max) *
                (2.0 * f * std::exp(1.0 - 2.0 * j / p.j_max) + (1.0 - f * std::numbers::e) * std::exp(-j / p.j_max));
    } else {
        slope = tauMax / p.K * std::exp(-j / p.K);
    }
    return slope - offset;
}

std::string_view InvalidSoilParameter(const SoilMechanicalParameters& p)
{
    if (p.typeShear == 0 && !(p.K != 0.0))
        return "K";
    if (p.typeShear == 1 && !(p.k_lim != 0.0))
        return "k_lim";
    if (p.typeShear == 1 && !(p.j_max != 0.0))
        return "j_max";
    // k0 + k1 z is linear in z: it stays positive on [0, 0.4] when it is positive at both ends.
    if (!(p.k0 > 0.0) || !(p.k0 + p.k1 * kRangeEnd > 0.0))
        return p.k0 > 0.0 ? "k1" : "k0";
    return {};
}

std::optional<SoilParameterFault> SoilParameterSignFault(const SoilMechanicalParameters& p)
{
    constexpr std::string_view finite = "значение должно быть конечным числом";
    constexpr std::string_view notNegative = "значение не может быть отрицательным";
    constexpr std::string_view positive = "значение должно быть больше нуля";
    const std::pair<std::string_view, double> values[] = {
        {"rho", p.rho}, {"kBc", p.kBc},   {"kBphi", p.kBphi}, {"mu", p.mu},       {"k0", p.k0},
        {"k1", p.k1},   {"K", p.K},       {"k_lim", p.k_lim}, {"j_max", p.j_max}, {"ct", p.ct},
        {"c0", p.c0},   {"phi0", p.phi0}, {"bn", p.bn},       {"bt", p.bt}};
    for (const auto& [key, value] : values)
        if (!std::isfinite(value))
            return SoilParameterFault{key, value, finite};
    // Negative moduli, strengths or damping make a soil pull the wheel in or push a sliding body on.
    const std::pair<std::string_view, double> notNegatives[] = {{"rho", p.rho}, {"kBphi", p.kBphi}, {"ct", p.ct},
                                                                {"c0", p.c0},   {"bn", p.bn},       {"bt", p.bt}};
    for (const auto& [key, value] : notNegatives)
        if (value < 0)
            return SoilParameterFault{key, value, notNegative};
    if (p.typeShear == 0 && p.K < 0)
        return SoilParameterFault{"K", p.K, positive};
    if (p.typeShear == 1 && p.k_lim < 0)
        return SoilParameterFault{"k_lim", p.k_lim, positive};
    if (p.typeShear == 1 && p.j_max < 0)
        return SoilParameterFault{"j_max", p.j_max, positive};
    if (p.mu < 0)
        return SoilParameterFault{"mu", p.mu, notNegative};
    // The pressure of first loading is (k_c / b + k_phi) z^n with b = 0.5 m: it must not pull the wheel in.
    if (2.0 * p.kBc + p.kBphi < 0)
        return SoilParameterFault{"kBc", p.kBc, "модуль 2 kBc + kBphi не может быть отрицательным"};
    if (p.phi0 < 0 || p.phi0 > 90)
        return SoilParameterFault{"phi0", p.phi0, "угол должен быть от 0 до 90 градусов"};
    return std::nullopt;
}

double TransitionSinkage(const SoilMechanicalParameters& p)
{
    double z = 0.01;
    for (int step = 0;; ++step) {
        const double g = Bekker(p, z) - (p.k0 + p.k1 * z) * z;
        if (!std::isfinite(g))
            return 0.01;
        if (!(std::abs(g) - kDeadZone > kRootTolerance))
            return z;
        if (step == kMaxNewtonSteps)
            return 0.01;
        const double slope = (2.0 * p.kBc + p.kBphi) * p.mu * std::pow(std::abs(z), p.mu - 1.0) * deadSign(z) -
                             (p.k0 + p.k1 * z) - p.k1 * z;
        z -= g / slope;
        if (!std::isfinite(z))
            return 0.01;
    }
}

bool BuildSoilTables(const SoilMechanicalParameters& p, const SoilStrength& s, SoilTables& t)
{
    t.clear();
    const double zStar = TransitionSinkage(p);
    t.transitionSinkage = zStar;
    t.unloadingStiffnessAtZero = p.k0;
    t.unloadingStiffnessGrowth = p.k1;

    Table1D& loading = t.loadingCurve;
    loading.setGrid(0.0, kRangeEnd, kFirstStep, true);
    loading.yValues.resize(loading.xValues.size());
    for (std::size_t i = 0; i < loading.xValues.size(); ++i) {
        const double z = loading.xValues[i];
        loading.yValues[i] = z < zStar - kDeadZone ? z * (p.k0 + p.k1 * zStar) : Bekker(p, z);
    }

    Table1D grid;
    grid.setGrid(0.0, kRangeEnd, kFirstStep, true);
    const std::size_t n = grid.xValues.size();
    for (Table1D* table : {&t.unloadingStiffness, &t.reloadLimit}) {
        table->xValues.resize(n);
        table->yValues.resize(n);
        table->pointCount = n;
        ScanOnly(*table);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double zm = zStar + (kRangeEnd - zStar) * static_cast<double>(i) / static_cast<double>(n);
        const double pm = Bekker(p, zm);
        const double ku = p.k0 + p.k1 * zm;
        const double zr = zm - pm / ku;
        t.unloadingStiffness.xValues[i] = zr;
        t.unloadingStiffness.yValues[i] = ku;
        t.reloadLimit.xValues[i] = zr;
        t.reloadLimit.yValues[i] = pm;
    }

    const bool shearOk = BuildShearStiffness(p, s, t);
    const double pMax = loading.yValues.empty() ? 0.0 : loading.yValues.back();
    BuildShearCurve(p, s, t, pMax);
    BuildEnvelopeCurve(t, pMax);
    FillFactorTable(t.bearingFactorGamma, kNGamma);
    FillFactorTable(t.bearingFactorQ, kNQ);
    FillFactorTable(t.bearingFactorC, kNC);
    return shearOk;
}

}  // namespace Mekvora::Soil
