/*
 * Keeps table functions in three parallel arrays, where one index names a function, its table and
 * its parameter. Add fills them from the front and Swap exchanges all three entries together.
 * Evaluate first brings the second argument into the member's range. Tables are held by plain
 * pointer and must outlive the family's use of them.
 */
#include "model/functions/TableFamily.h"

#include <cmath>
#include <numbers>

#include "model/functions/dmsTable2Function.h"
#include "model/tables/TableData.h"

namespace {

constexpr double kPi = std::numbers::pi;

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-8; }

}  // namespace

TableFamily::TableFamily(int capacity, int mode)
    : functions_(static_cast<std::size_t>(std::max(capacity, 0))),
      tables_(static_cast<std::size_t>(std::max(capacity, 0)), nullptr),
      parameters_(static_cast<std::size_t>(std::max(capacity, 0)), 0.0), capacity_(std::max(capacity, 0)), mode_(mode)
{
}

// Defined here because deleting the functions needs the complete dmsTable2Function, which the
// header only declares.
TableFamily::~TableFamily() = default;

bool TableFamily::Add(TableData* table, std::unique_ptr<dmsTable2Function>& function, double parameter,
                      const dmsPassport* element)
{
    // The table check comes last, so a full family is refused without running it. On refusal the
    // caller still owns the function.
    if (!table || !function || filled_ >= capacity_ || !CheckTableData(*table, element))
        return false;
    const auto n = static_cast<std::size_t>(filled_);
    functions_[n] = std::move(function);
    tables_[n] = table;
    parameters_[n] = parameter;
    ++filled_;
    return true;
}

void TableFamily::Swap(int i, int j)
{
    std::swap(functions_[static_cast<std::size_t>(i)], functions_[static_cast<std::size_t>(j)]);
    std::swap(tables_[static_cast<std::size_t>(i)], tables_[static_cast<std::size_t>(j)]);
    std::swap(parameters_[static_cast<std::size_t>(i)], parameters_[static_cast<std::size_t>(j)]);
}

double TableFamily::LowerBound(int i, int k) const
{
    return functions_[static_cast<std::size_t>(i)]->ArgumentMin(static_cast<unsigned>(k));
}

double TableFamily::UpperBound(int i, int k) const
{
    return functions_[static_cast<std::size_t>(i)]->ArgumentMax(static_cast<unsigned>(k));
}

int TableFamily::StartLine(int i) const { return tables_[static_cast<std::size_t>(i)]->startLine; }

Unit TableFamily::TableUnit(int i, int k) const
{
    const TableData& t = *tables_[static_cast<std::size_t>(i)];
    return k == 0 ? t.valueUnit : (k == 1 ? t.columnUnit : t.rowUnit);
}

// Index i must be below Count(), since later entries hold no function. When false is returned, out
// may already have been written.
bool TableFamily::Evaluate(double* out, int i, double x, double y)
{
    dmsTable2Function* f = functions_[static_cast<std::size_t>(i)].get();
    const double lo = LowerBound(i, 1), hi = UpperBound(i, 1);
    bool average = false;
    if (mode_ == 0) {
        y = y > hi ? hi : (y < lo ? lo : y);
    } else if (Near(lo, 0) && Near(hi, kPi)) {
        y = std::fabs(y);
    } else if (Near(lo, -kPi / 2) && Near(hi, kPi / 2)) {
        // Mirrors about a quarter turn: 2.5 becomes about 0.64, and -2.5 about -0.64.
        if (y > kPi / 2)
            y = kPi - y;
        else if (y < -kPi / 2)
            y = -kPi - y;
    } else if (Near(lo, 0) && Near(hi, kPi / 2)) {
        y = std::fabs(y);
        if (y > kPi / 2)
            y = kPi - y;
    } else {
        // Both ends of a full turn are the same angle, so values of 0.2 and 0.4 there give 0.3.
        average = Near(std::fabs(y), kPi);
    }
    if (!f->Calc(out, x, y, 0, 0, 0))
        return false;
    if (average) {
        double other = 0.0;
        if (!f->Calc(&other, x, -y, 0, 0, 0))
            return false;
        *out = (other + *out) / 2.0;
    }
    return true;
}
