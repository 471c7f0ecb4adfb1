// What the crank-train run tests share: the fixture that runs their models, the cylinders of the crankshaft runs,
// and the gas cycle of the flywheel runs (a table of the cylinder's pressure over the four-stroke cycle, the work it
// does on the piston, and the model text of the cylinder under it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mechanics/engine/CrankTrain.h"
#include "tests/mechanics/motions/ArmRunFixture.h"
#include "tests/support/TempDir.h"

namespace engine {

using crank::Cylinder;
using crank::Number;
using crank::Solve;
using crank::State;

inline constexpr double kPi = std::numbers::pi;

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

class CrankTrainRun : public robotarm::ArmRunTest {
protected:
    void ExpectAllValid() const
    {
        for (const auto& row : frames.valid)
            for (char valid : row)
                ASSERT_TRUE(valid);
    }
    // The largest magnitude of a closed-form quantity over the recorded frames, the scale of its relative bound.
    template <class F>
    double Peak(F&& f) const
    {
        double peak = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            peak = std::max(peak, std::abs(f(i)));
        return peak;
    }
};

// The cylinders of the crankshaft runs, 90 mm apart along the shaft and driven at 200 rad/s: each rod has its centre
// at its wrist pin and the shaft is balanced about its axis.
inline const Cylinder kThrowCylinder{0.04, 0.16, 0.16, 0, 8, 0.02, 0.4, 2e-3, 0.35};
inline constexpr double kPitch = 0.09, kShaftRate = 200;

// ---------------------------------------------------------------------------------------------------------------
// A single cylinder (no gravity) on a flywheel, running free from 150 rad/s at its firing dead centre θ = 0 under
// the gas force on an 80 mm piston, A = π 0.04² m², from a table of the cylinder's pressure over the four-stroke
// cycle of 720°, continued periodically: the force element takes the table's value at the main bearing's angle.
inline const Cylinder kFlywheel{0.05, 0.2, 0.06, 0.01, 3, 0.4, 0.6, 1.5e-3, 0.5};
inline constexpr double kBore = 0.08, kStart = 150;

struct PressurePoint {
    double deg, MPa;
};
inline const std::vector<PressurePoint> kPressure{
    {0, 1.8},    {10, 2.5}, {20, 2.2}, {40, 1.4},   {60, 0.9},   {90, 0.5},  {120, 0.3}, {150, 0.2}, {180, 0.1},
    {200, 0.02}, {360, 0},  {540, 0},  {580, 0.05}, {620, 0.15}, {660, 0.4}, {690, 0.8}, {710, 1.3}, {720, 1.8}};

inline double PistonArea() { return kPi * kBore * kBore / 4; }

// The table's pressure at crank angle θ (rad), by straight lines between its points, the cycle repeated.
inline double PressureAt(double theta)
{
    double deg = std::fmod(theta * 180 / kPi, 720.0);
    if (deg < 0)
        deg += 720;
    for (std::size_t j = 1; j < kPressure.size(); ++j)
        if (deg <= kPressure[j].deg) {
            const PressurePoint &a = kPressure[j - 1], &b = kPressure[j];
            return 1e6 * (a.MPa + (b.MPa - a.MPa) * (deg - a.deg) / (b.deg - a.deg));
        }
    return 1e6 * kPressure.back().MPa;
}

// The work of the gas on the piston from θ = 0 to θ, ∫ -p A dx/dθ dθ, by Simpson's rule between the table's points,
// where the integrand is smooth.
inline double GasWork(double theta)
{
    double work = 0;
    for (double from = 0; from < theta;) {
        const double cycle = 4 * kPi * std::floor(from / (4 * kPi) + 1e-12);
        double to = theta;
        for (const PressurePoint& p : kPressure) {
            const double at = cycle + p.deg * kPi / 180;
            if (at > from + 1e-12) {
                to = std::min(to, at);
                break;
            }
        }
        const int parts = 64;
        const double h = (to - from) / parts;
        double sum = 0;
        for (int j = 0; j <= parts; ++j) {
            const double th = from + j * h, weight = j == 0 || j == parts ? 1 : (j % 2 ? 4 : 2);
            // Inside a segment the pressure is linear in θ; at its ends take the segment's own value.
            const double inside = std::clamp(th, from + 1e-9 * h, to - 1e-9 * h);
            sum += weight * -PressureAt(inside) * PistonArea() * Solve(kFlywheel, th, 1, 0, 0, 0).dx;
        }
        work += sum * h / 3;
        from = to;
    }
    return work;
}

// The table as the model text gives it: its points moved by `shift` degrees and wrapped into the period starting
// there, so that the crank's angles fall inside the table, above it or below it; read from a file of two columns, or
// written as a list of points.
struct TableForm {
    double shift;  // deg
    bool file;
    // How the force element reads the table: a function of the main bearing's angle in its list that scales the
    // pressure by the piston's area, a sensor of that product, or the table itself given in newtons.
    enum Reading { kFunction, kSensor, kForceTable } reading = kFunction;
    // Which columns of a file hold the table: angle and value alone, a third column after them (another load's
    // pressure, half as high) with the value taken from it ("nFunction" = 3, the table's value moved there), or the
    // value before the angle ("nArgument" = 2, "nFunction" = 1).
    enum Columns { kPair, kThird, kSwapped } columns = kPair;
};

inline std::string PressureTable(const TableForm& form, const std::string& folder)
{
    std::vector<PressurePoint> points;
    for (const PressurePoint& p : kPressure) {
        double deg = p.deg;
        while (deg < form.shift)
            deg += 720;
        while (deg > form.shift + 720)
            deg -= 720;
        points.push_back({deg, p.MPa});
    }
    std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.deg < b.deg; });
    // Both ends of the period carry the table's value there.
    if (points.front().deg > form.shift)
        points.insert(points.begin(), {form.shift, 1e-6 * PressureAt(form.shift * kPi / 180)});
    if (points.back().deg < form.shift + 720)
        points.push_back({form.shift + 720, 1e-6 * PressureAt(form.shift * kPi / 180)});
    if (form.file) {
        // Degrees and megapascals as a plain table holds them; the function turns them into its argument's and
        // value's units.
        const bool newtons = form.reading == TableForm::kForceTable;
        const std::string unit = newtons ? "F[N]" : "p[MPa]";
        std::string rows = form.columns == TableForm::kPair    ? "2\nangle[deg]\t" + unit + "\n"
                           : form.columns == TableForm::kThird ? "3\nangle[deg]\thalf[MPa]\t" + unit + "\n"
                                                               : "2\n" + unit + "\tangle[deg]\n";
        for (const PressurePoint& p : points) {
            const std::string value = Number(newtons ? p.MPa * 1e6 * PistonArea() : p.MPa);
            rows += form.columns == TableForm::kPair    ? Number(p.deg) + " " + value + "\n"
                    : form.columns == TableForm::kThird ? Number(p.deg) + " " + Number(p.MPa / 2) + " " + value + "\n"
                                                        : value + " " + Number(p.deg) + "\n";
        }
        const std::string path = folder + "/pressure.tbl";
        mekvora::test::writeFile(path, rows);
        const char* keys = form.columns == TableForm::kPair    ? ""
                           : form.columns == TableForm::kThird ? ", nFunction = 3"
                                                               : ", nArgument = 2, nFunction = 1";
        return "function pressure = tablePieceLine(\"" + path + "\", extrapolation = Periodic:" + keys + ");\n";
    }
    std::string table = "function pressure = pieceLine(list(";
    for (std::size_t j = 0; j < points.size(); ++j)
        table += std::string(j ? ", " : "") + "(" + Number(points[j].deg) + " [deg], " +
                 (form.reading == TableForm::kForceTable ? Number(points[j].MPa * 1e6 * PistonArea()) + " [N])"
                                                         : Number(points[j].MPa) + " [MPa])");
    return table + "), extrapolation = Periodic:);\n";
}

// The gas force "gas" on the piston from the table; with `free` the crank is set turning at the start rate, a drive
// sets its own.
// With `welded` the flywheel is a body of its own, 0.396 kg m² about the axis, joined rigidly to a shaft that keeps
// only 0.004 kg m² of its own: the same inertia about the axis.
inline std::string GasText(const TableForm& form, const std::string& folder, const std::string& extra, bool free = true,
                           bool welded = false)
{
    Cylinder k = kFlywheel;
    std::string flywheel;
    if (welded) {
        k.J1 = 0.004;
        flywheel = "body fly = body();\nnode nf = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor tf = mainTensor(0.396 [kg m2], 0.396 [kg m2], 0.396 [kg m2]);\n"
                   "MIP mf = massNode(nf, 20 [kg], tf);\nbody fly < (nf, mf);\njoint weld = rigid(list(shaft, fly));\n";
    }
    const std::string area = Number(PistonArea()) + " [m2]";
    const std::string force = form.reading == TableForm::kFunction
                                  ? "function gasForce(a[rad]) = " + area +
                                        " * pressure(#a);\nforce gas = force(piston1, C1, back, gasForce, list(th));\n"
                              : form.reading == TableForm::kSensor
                                  ? "sensor gasForce = " + area +
                                        " * pressure(th);\nforce gas = force(piston1, C1, back, gasForce, list());\n"
                                  : std::string("force gas = force(piston1, C1, back, pressure, list(th));\n");
    return crank::CrankshaftText(
        k, {{0, 0}}, 0, 0,
        flywheel + PressureTable(form, folder) + "vector back = vector(-1, 0, 0);\n" + force +
            "sensor w = rotVelocity(base, n, shaft);\n" +
            (free ? "condition start = rotVelocity(base, n, shaft, " + Number(kStart) + " [rad/s]);\n"
                  : std::string()) +
            extra);
}

}  // namespace engine
