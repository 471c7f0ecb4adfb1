// Physical units: a factor to SI with six dimension exponents, the unit vocabulary, the parser and
// printer of unit texts, and the unit systems with the current one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Indices of the dimension exponents.
enum UnitDimension { kMass = 0, kLength, kTime, kAngle, kTemperature, kCurrent };

// Quantity codes 1 .. 19 (0 is a composed unit).
enum QuantityCode {
    kComposedUnit = 0,
    kQuantityLength = 1,
    kQuantityMass,
    kQuantityTime,
    kQuantityAngle,
    kQuantityForce,
    kQuantityEnergy,
    kQuantityPressure,
    kQuantityPower,
    kQuantityFrequency,
    kQuantityTemperature,
    kQuantityCurrent,
    kQuantityVoltage,
    kQuantityResistance,
    kQuantityCapacitance,
    kQuantityCharge,
    kQuantityInduction,
    kQuantityDimensionless,
    kQuantityMagneticFlux,
    kQuantityInductance,
};
inline constexpr int kQuantityCount = 19;

// The largest power a unit text may give one symbol, and the largest magnitude of an exponent.
inline constexpr int kMaxUnitPower = 99;
inline constexpr int kMaxUnitExponent = 1000;

struct Unit {
    double factor = 1.0;
    std::array<std::int32_t, 6> exponents{};
    std::int32_t quantityCode = 0;
    std::int32_t index = -1;

    bool isDimensionless() const;
    bool sameDimension(const Unit& other) const { return exponents == other.exponents; }

    Unit& operator*=(const Unit& other);
    Unit& operator/=(const Unit& other);
    // Halves the exponents and takes the square root of the factor; false (unchanged) when an
    // exponent is odd.
    bool sqrt();

    // The SI value expressed in the current system's unit of this unit's dimension. NaN when a unit
    // text of the current system that the conversion needs does not parse.
    double valueInCurrentSystem(double si) const;
};

struct BaseUnitEntry {
    const char* name;
    std::array<std::int32_t, 6> exponents;
    std::int32_t reserved1;
    std::int32_t reserved2;
};

struct UnitSymbolEntry {
    const char* symbol;
    std::int32_t quantityCode;
    double factor;
};

// Indexed by quantity code (row 0 is unused and dimensionless).
extern const std::array<BaseUnitEntry, 20> baseUnitTable;
extern const std::array<UnitSymbolEntry, 73> unitSymbolTable;

// The name (element 0) and the unit texts of quantity codes 1 .. 19.
class UnitSystem {
public:
    UnitSystem() = default;
    explicit UnitSystem(std::array<std::string, 20> texts) : texts_(std::move(texts)) {}

    const std::string& name() const { return texts_[0]; }
    // The unit text of a code 1 .. 19; the name for any other code.
    const std::string& unitName(int code) const;
    // For in-place changes of the current system's texts.
    std::string& text(int code) { return texts_[(code >= 1 && code <= kQuantityCount) ? code : 0]; }
    const std::array<std::string, 20>& texts() const { return texts_; }

private:
    std::array<std::string, 20> texts_;
};

const char* unitNameByCode(const char* const texts[20], int code);

struct ParsedUnit {
    Unit unit;
    bool ok = false;
};

ParsedUnit parseUnitExpression(std::string_view text);
std::string_view stripUnitBrackets(std::string_view text);
bool parseUnit(Unit& unit, std::string_view text);
double convertToSI(std::string_view text, double value);
bool sameDimensionFactor(const Unit& expected, std::string_view text, double& factor, bool& parsed);

void formatUnit(const Unit& unit, std::string& out);
std::string unitToString(const Unit& unit);
// The unit the current system names for the quantity of `unit`: its text is what a column or an axis shows, its
// factor what the SI values are divided by (centimetres in a CGS project). `unit` itself where the system names
// no unit for it.
Unit unitInCurrentSystem(const Unit& unit);

// A value of a named quantity (length, mass ...) as a message shows it: the SI value in the current
// system's unit of the quantity, written with `digits` significant digits, a blank and the unit in
// brackets ("1e+14 [cm]"); in SI with the base unit's name when no system is current.
std::string quantityValueText(double si, int quantityCode, int digits = 10);

// The registry of unit systems and the current one (a private copy).
std::vector<std::unique_ptr<UnitSystem>>& unitSystemList();
UnitSystem* currentUnitSystem();

void buildUnitSystems();
void selectUnitSystem(std::string_view name);
void setCurrentUnitSystem(const UnitSystem& system);
void clearUnitSystems();
