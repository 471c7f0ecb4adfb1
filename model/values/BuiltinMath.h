// The mathematical built-ins of the expression language (sin .. mod): their numeric forms on plain
// SI numbers, and the unit and evaluation callbacks that the built-in table carries for them.
#pragma once

#include <cstdint>
#include <optional>

#include "model/expressions/BuiltinFunctions.h"

// The numeric forms; tol is the zero tolerance. A form with a domain answers nothing outside it.
namespace builtin_math {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;
// The half width of the smoothed sign.
inline constexpr double kSmoothSignWidth = 1e-8;

// The tangent of x taken on x reduced to [0, π]; nothing at the pole π/2 and for a non-finite x.
std::optional<double> Tangent(double x, double tol);
std::optional<double> ArcSin(double x, double tol);
std::optional<double> ArcCos(double x, double tol);
// Nothing below tol (a positive value within tol of zero included).
std::optional<double> NaturalLog(double x, double tol);
std::optional<double> DecimalLog(double x, double tol);
// 0 within tol of zero; nothing below -tol.
std::optional<double> SquareRoot(double x, double tol);
double Sign(double x, double tol);
// e to the power x; nothing where that is beyond the largest double.
std::optional<double> Exponential(double x);
// x to the power y (an exponent within tol of zero counts as 0); nothing for a negative base with a
// broken exponent, a zero base with a negative exponent, or a power beyond the largest double.
std::optional<double> Power(double x, double y, double tol);
double IntegerPart(double x);
double FractionalPart(double x);
// x moved into [-π, π) by whole turns.
double NormAngle(double x);
double Round(double x);
// x - y floor(x / y), the sign of y; x itself for a divisor within tol of zero.
double Mod(double x, double y, double tol);
// x - y trunc(x / y), the sign of x; 1e300 for a divisor within tol of zero.
double Rem(double x, double y, double tol);
// -1, 1, or the cubic between them for |x - y| within the smoothing width.
double SmoothSign(double x, double y);

}  // namespace builtin_math

// The callbacks of a mathematical built-in of that id; null for the other ids.
BuiltinUnitCallback MathUnitCallback(std::int32_t id);
BuiltinEvalCallback MathEvalCallback(std::int32_t id);
