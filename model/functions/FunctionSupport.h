// What the function kinds share: reading their parameter slots (scalars, flags, strings), telling a
// key parameter that was not given, and reporting evaluation failures at a point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Unit.h"
#include "model/functions/dmsFunction.h"

class dmsBaseVariable;

namespace functionsupport {

// How many quadratures the checks of one integral may run in all, so that an integrand no quadrature
// settles (a rough or noisy one) costs a bounded multiple of one quadrature.
constexpr int kIntegralCheckBudget = 24;

// The integral from a to b of a quadrature (integral(a, b, out) -> bool), checked against the sums of the
// integrals over two unequal parts split at the golden section. The eight-panel scheme samples on halved
// grids, so an integrand that oscillates with a period near a panel step (sin(x)^2 over [0, 100]) or that
// has an end singularity (sqrt(x) at 0) can pass its own convergence test with a wrong sum; the parts,
// sampled on other points, then disagree with it. A range whose parts agree with it well within the
// tolerance keeps its value; the others are replaced by their parts, which are checked in turn, all the
// ranges of one round before the next, while the budget lasts. The result is the sum over the ranges.
template <class Quadrature>
bool CheckedIntegral(const Quadrature& integral, double a, double b, double tolerance, double* out)
{
    struct Range {
        double a, b, value;
    };
    double whole = 0.0;
    if (!integral(a, b, &whole))
        return false;
    std::vector<Range> open = {{a, b, whole}};
    double settled = 0.0;
    int budget = kIntegralCheckBudget;
    while (!open.empty() && budget >= 2 * static_cast<int>(open.size())) {
        std::vector<Range> next;
        for (const Range& r : open) {
            // Parts too short for the quadrature (it takes a range within the zero tolerance as empty) are
            // not made.
            if (std::fabs(r.b - r.a) <= 1000.0 * zeroTolerance()) {
                settled += r.value;
                continue;
            }
            const double m = r.a + 0.3819660112501051 * (r.b - r.a);
            double left = 0.0, right = 0.0;
            budget -= 2;
            if (!integral(r.a, m, &left) || !integral(m, r.b, &right))
                return false;
            const double scale = std::fabs(r.value) + std::fabs(left) + std::fabs(right);
            if (std::fabs(left + right - r.value) <= 8.0 * std::max(tolerance, 1e-12) * scale) {
                settled += r.value;
                continue;
            }
            next.push_back({r.a, m, left});
            next.push_back({m, r.b, right});
        }
        open = std::move(next);
    }
    for (const Range& r : open)
        settled += r.value;
    *out = settled;
    return true;
}

// A key or optional parameter counts as not given when its slot is empty or holds an object that is
// both internal and unnamed.
bool IsGiven(const dmsPassport* owner, int slot);
// The variable in a slot (through references), or null.
dmsBaseVariable* SlotVariable(const dmsPassport* owner, int slot);
// The current value of the variable in a slot; false when there is none or it cannot be read.
bool ReadSlot(const dmsPassport* owner, int slot, double& value);
// The unit of the variable in a slot (dimensionless when there is none).
Unit SlotUnit(const dmsPassport* owner, int slot);
// The flag code held in a slot (through references); 0 when the slot holds no flag.
int SlotFlag(const dmsPassport* owner, int slot);
// The text of a string in a slot; false when the slot holds no string.
bool SlotText(const dmsPassport* owner, int slot, std::string& text);
// The path of the data file a string in a slot names, resolved against the project (the text itself when
// it does not resolve); false when the slot holds no string.
bool SlotFilePath(const dmsPassport* owner, int slot, std::string& resolved);
// The function in a slot (through references), or null.
dmsFunction* SlotFunction(const dmsPassport* owner, int slot);

// The elements of the object list in a slot, in order (empty slots kept as null); false when the slot
// holds no object list.
bool SlotListElements(const dmsPassport* owner, int slot, std::vector<dmsPassport*>& elements);
// The list's own element check (dmsObjList::CheckElementTypes) on the list in a slot, reporting with
// the owner named: (16,13) with the owner and the type's keyword. A slot without a list fails silently.
bool CheckElementTypes(const dmsPassport* owner, int slot, int elementType);

// Logs (group, code) with the object's full dotted name as its first argument.
void ReportNamed(int group, int code, const dmsPassport* object);
// Logs (group, code) with the two objects' full dotted names.
void ReportNamed2(int group, int code, const dmsPassport* first, const dmsPassport* second);

// Logs (group, code) with @1 the object's name, @2 the point text and the argument indices after them.
void ReportNoDerivativeValue(int group, int code, const std::string& name, const std::string& point,
                             std::uint64_t index);
void ReportNoDerivativeValue3(int group, int code, const std::string& name, const std::string& point, std::uint64_t i,
                              std::uint64_t j, std::uint64_t k);

// The failure messages of the evaluation operations: (26,19) value, (26,20) first, (26,21) second,
// (26,23) mixed and (26,22) third derivative, with the point text and the indices as passed.
void ReportNoValue(const dmsPassport* object, const std::string& point);
void ReportNoD1(const dmsPassport* object, const std::string& point, unsigned i);
void ReportNoD2(const dmsPassport* object, const std::string& point, unsigned i);
void ReportNoD2Mixed(const dmsPassport* object, const std::string& point, unsigned i, unsigned j);
void ReportNoD3(const dmsPassport* object, const std::string& point, unsigned i, unsigned j, unsigned k);

}  // namespace functionsupport
