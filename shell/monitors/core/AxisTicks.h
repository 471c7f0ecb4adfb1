// Round ranges, tick labels and zoom steps of diagram axes, linear and logarithmic. Labels are texts of
// at most 10 characters, right-aligned in a field of TickLabelDigits characters; the common factor and
// offset of an axis go to its exponent text.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace monitors {

struct Range {
    double low = 0;
    double high = 1;
};

// The grid of a logarithmic axis: anchor x base^k; one division spans step powers.
struct LogScale {
    double anchor = 1.0;
    double base = 10.0;
    std::int32_t step = 1;

    void Assign(const LogScale& other) { *this = other; }
    // Anchors and bases within the general zero tolerance; the step is not compared.
    bool Equals(const LogScale& other) const;
    double ValueAt(double power) const;
    // One zoom step of a logarithmic range of n divisions; returns the new division count.
    int ZoomStep(Range in, int n, bool zoomOut, Range& out) const;
};

inline constexpr int kLabelChars = 10;
inline constexpr int kExponentChars = 39;

// The width in characters of tick label numbers, shared by all diagrams.
std::int16_t& TickLabelDigits();

// printf "%w.pf" and "%w.pe".
std::string FormatFixed(int width, int precision, double value);
std::string FormatExponent(int width, int precision, double value);
// The decimal exponent of x after rounding to the given precision (0 for a text without one).
int DecimalExponent(double x, int digits, int precision);

// The 1-2-5 step of width / n, and its power of ten.
double RoundStep(double width, int n, int* power = nullptr);

// anchor x base^k nearest to x (the upper one on a tie); x at or below zero counts as the geometric zero
// tolerance.
double LogGridNearest(double base, double anchor, double x);
std::vector<double> LogPowerSeries(double x, double base, int count);
inline double LogUp(double x, double base, double k) { return x * std::pow(base, k); }
inline double LogDown(double x, double base, double k) { return x * std::pow(base, -k); }

// Round range of n divisions starting (alignment <= 0) or ending (alignment > 0) on a multiple of the step;
// labels (n + 1 of them) and the exponent text when wanted.
void ComputeLinearTicks(Range in, int n, int alignment, Range& out, std::vector<std::string>* labels,
                        std::string* exponent, bool labelsWanted);
// The round range of n divisions that covers in (alignment 0: centred on it when that covers).
void FitLinearTicks(Range in, int n, int alignment, Range& out, std::vector<std::string>* labels,
                    std::string* exponent);
// The logarithmic grid range of n divisions over in; false (out = in, no labels) for a base not above 1 or
// ends that are not finite.
bool ComputeLogTicks(double base, double anchor, Range in, int n, int alignment, Range& out,
                     std::vector<std::string>* labels, std::string* exponent, std::int32_t* stepOut, bool labelsWanted);
bool FitLogTicks(double base, double anchor, Range in, int n, int alignment, Range& out,
                 std::vector<std::string>* labels, std::string* exponent, std::int32_t* stepOut);
void FormatLogTickLabels(int n, int digits, int step, const std::vector<double>& grid, Range range,
                         std::vector<std::string>* labels, std::string* exponent);

// One zoom step of a linear range of n divisions (in: half or 0.4 of it; out: twice or 2.5 times).
void LinearZoomStep(Range in, int n, bool zoomOut, Range& out);

// y0 + (x - x0) (y1 - y0) / (x1 - x0), y0 when either difference is within the zero tolerance.
double InterpolateAt(double y0, double y1, double x0, double x1, double x);

}  // namespace monitors
