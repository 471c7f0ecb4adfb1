/*
 * Scans the text with a small state machine and converts it only when the grammar fits, so
 * strtod_l never meets its hexadecimal, infinity or NaN forms. The scan records the sign and the
 * bounds of the unsigned number, and convertC then gets exactly that part. The result is assigned
 * last, after the range checks.
 */
#include "project/TryParseDouble.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// Only InNumber and Trailing are accepting: "5." and ".5" pass, while ".", "1e" and "1e+" end in a
// state that still waits for a digit.
enum State { Start, AfterSign, NeedDigit, InNumber, AfterExponent, Trailing, Reject };

// Conversion independent of the process locale: the decimal separator is always '.'.
double convertC(const std::string& number)
{
    // Created on the first call and kept for the life of the process.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtod_l(number.c_str(), nullptr, c);
}

}  // namespace

bool TryParseDouble(const std::string& text, double& value)
{
    State state = Start;
    bool negative = false;
    bool point = false;
    bool exponent = false;
    bool nonZeroDigit = false;
    std::size_t begin = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size() && state != Reject; ++i) {
        const char c = text[i];
        const bool blank = c == ' ' || c == '\t';
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
        case Start:
            if (blank)
                break;
            if (c == '+' || c == '-') {
                negative = c == '-';
                state = AfterSign;
                break;
            }
            // Past the leading blanks, an unsigned number starts exactly as one after its sign.
            [[fallthrough]];
        case AfterSign:
            if (c == '.') {
                begin = i;
                point = true;
                state = NeedDigit;
            } else if (digit) {
                begin = i;
                nonZeroDigit = c != '0';
                state = InNumber;
            } else {
                state = Reject;
            }
            break;
        case NeedDigit:
            if (digit) {
                // NeedDigit follows a leading point as well as an exponent's sign; the exponent
                // test keeps the 5 of "0e+5" from counting as a nonzero digit.
                nonZeroDigit = nonZeroDigit || (c != '0' && !exponent);
                state = InNumber;
            } else {
                state = Reject;
            }
            break;
        case InNumber:
            if (blank) {
                end = i;
                state = Trailing;
            } else if (c == '.') {
                state = (point || exponent) ? Reject : InNumber;
                point = true;
            } else if (digit) {
                nonZeroDigit = nonZeroDigit || (c != '0' && !exponent);
            } else if (c == 'e' || c == 'E') {
                state = exponent ? Reject : AfterExponent;
                exponent = true;
            } else {
                state = Reject;
            }
            break;
        case AfterExponent:
            if (c == '+' || c == '-')
                state = NeedDigit;
            else if (digit)
                state = InNumber;
            else
                state = Reject;
            break;
        case Trailing: state = blank ? Trailing : Reject; break;
        case Reject: break;
        }
    }
    if (state != InNumber && state != Trailing)
        return false;
    // For " -12.5e3 " begin is 2 and end is 8, so "12.5e3" is converted to 12500 and the sign
    // makes it -12500.
    const double magnitude = convertC(text.substr(begin, end - begin));
    // Overflow, as in "1e999", gives infinity; underflow, as in "1e-400", gives zero despite a
    // nonzero digit. A plain "0e5" passes.
    if (std::isinf(magnitude) || (magnitude == 0.0 && nonZeroDigit))
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}
