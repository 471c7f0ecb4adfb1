// The public-type set of a sub-model and the "set privateType" / "set publicType" statements that
// change it. Bit (code - 1000) stands for user type code 1000 .. 1054.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

using dmsPublicTypes = std::bitset<55>;

// Applies the value of a privateType (operator 25) or publicType (operator 26) statement.
// "ALL" in any letter case makes every user type private, or public: the two statements undo each
// other. A type keyword makes that type private together with its companion types, or makes that
// type alone public. Answers 0, or the reader error 12 when the value names no user type (the set
// is then unchanged); any other operator changes nothing and answers 0.
int ApplyTypeVisibility(int32_t operatorCode, const std::string& value, dmsPublicTypes& publicTypes);
