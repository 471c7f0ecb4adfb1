// The program's default values of scalar key parameters (value type SCALAR): one row per key with
// its value in SI, its unit and how its text is written. The rows are kept as data
// (geometry/construction/data/default_keys.tsv) and turned into C++ at build time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// How the text of a default value is written.
enum class DefaultKeyFormat {
    Integer,    // the integer part of the value in the current unit system
    Real,       // the shortest text that reads back to the same double
    Unbounded,  // the text "INF"
    Function,   // no value: a bare function object is made instead
};

struct DefaultKeyRow {
    std::int32_t key = 0;
    double value = 0.0;                       // SI
    std::array<std::int32_t, 6> exponents{};  // mass, length, time, angle, temperature, current
    std::int32_t quantityCode = 0;
    DefaultKeyFormat format = DefaultKeyFormat::Integer;
    bool verified = false;            // the new value is marked verified
    std::int32_t verifiedType = 0;    // when not 0: only for an object of this type code ...
    std::int32_t verifiedMethod = 0;  // ... and this method code
};

// Every row, sorted by key code.
std::span<const DefaultKeyRow> DefaultKeyRows();

// The row of a key; null for a key the table does not list (0, dimensionless, integer).
const DefaultKeyRow* FindDefaultKeyRow(std::int32_t key);
