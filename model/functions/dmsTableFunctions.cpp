#include "model/functions/dmsTableFunctions.h"

#include <cmath>
#include <cstdio>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/functions/FunctionSupport.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "solver/interpolation/Interpolation.h"

using namespace functionsupport;

namespace {

std::string FixedText(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The column number (from 1) of a key slot as a zero-based index; false when it is not a
// dimensionless number within the columns.
bool ColumnOfSlot(const dmsPassport* owner, int slot, int columns, int& column)
{
    double number = 0.0;
    if (!ReadSlot(owner, slot, number) || !SlotUnit(owner, slot).isDimensionless() || !std::isfinite(number))
        return false;
    const double n = std::trunc(number);
    if (n < 1.0 || n > columns)
        return false;
    column = static_cast<int>(n) - 1;
    return true;
}

}  // namespace

// ---- shared ----

dmsTableCurve::~dmsTableCurve() = default;

int dmsTableCurve::Smoothness() { return interpolator_ ? interpolator_->SmoothnessOrder() : 1; }

double dmsTableCurve::ArgumentMin(unsigned)
{
    const Table* table = CurrentTable();
    return table && table->RowCount() > 0 ? table->Value(argumentColumn_, 0) : 0.0;
}

double dmsTableCurve::ArgumentMax(unsigned)
{
    const Table* table = CurrentTable();
    return table && table->RowCount() > 0 ? table->Value(argumentColumn_, table->RowCount() - 1) : 0.0;
}

bool dmsTableCurve::Calc(double* out, double x, double, double, double, double)
{
    // Before an interpolator is built there is no curve to read; that is said, not guessed.
    if (!interpolator_) {
        ReportNoValue(this, ShortestText(x));
        return false;
    }
    *out = interpolator_->Value(x, 0);
    return true;
}

bool dmsTableCurve::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    if (i != 0 || !interpolator_)
        return false;
    *out = interpolator_->Derivative1(x, 0);
    return true;
}

bool dmsTableCurve::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    if (i != 0 || !interpolator_)
        return false;
    *out = interpolator_->Derivative2(x, 0);
    return true;
}

bool dmsTableCurve::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    if (i != 0 || j != 0 || k != 0 || !interpolator_)
        return false;
    *out = interpolator_->Derivative3(x, 0);
    return true;
}

bool dmsTableCurve::Integrate1(double lower, double upper, double, double* out)
{
    if (!interpolator_)
        return false;
    *out = interpolator_->Integral(lower, upper, 0);
    return true;
}

bool dmsTableCurve::Prepare(int splineKind, int extrapolationKind)
{
    Table* table = CurrentTable();
    const int a = argumentColumn_, v = valueColumn_;
    if (!table || table->RowCount() < 2) {
        ReportNamed(26, 12, this);
        return false;
    }
    table->SortRowsByColumn(a);
    std::vector<bool> repeated(static_cast<std::size_t>(table->RowCount()), false);
    for (std::int64_t r = 1; r < table->RowCount(); ++r) {
        const double da = std::fabs(table->Cell(a, r) - table->Cell(a, r - 1));
        const double dv = std::fabs(table->Cell(v, r) - table->Cell(v, r - 1));
        if (da > zeroTolerance())
            continue;
        if (dv > zeroTolerance()) {
            logError(26, 14);
            addMessageArg(FullDottedName(this));
            addMessageArg(FixedText(table->Cell(a, r)));
            addMessageArg(FixedText(table->Cell(a, r - 1)));
            return false;
        }
        repeated[static_cast<std::size_t>(r)] = true;
    }
    if (OwnsTable()) {
        for (std::int64_t r = table->RowCount() - 1; r > 0; --r)
            if (repeated[static_cast<std::size_t>(r)])
                table->DeleteRows(r, r);
        repeated.assign(static_cast<std::size_t>(table->RowCount()), false);
    }
    valueUnit_ = table->ColumnUnit(v) ? *table->ColumnUnit(v) : Unit{};
    argumentUnits_ = {table->ColumnUnit(a) ? *table->ColumnUnit(a) : Unit{}};
    std::vector<double> xs, ys;
    for (std::int64_t r = 0; r < table->RowCount(); ++r) {
        if (repeated[static_cast<std::size_t>(r)])
            continue;
        xs.push_back(table->Value(a, r));
        ys.push_back(table->Value(v, r));
    }
    // Rows that all lie at one argument leave a single point: as few as a one-row table, and said so.
    if (xs.size() < 2) {
        interpolator_ = nullptr;
        ReportNamed(26, 12, this);
        return false;
    }
    interpolator_ = CreateInterpolation(splineKind, extrapolationKind, xs, {ys});
    if (!interpolator_)
        return false;
    if (!interpolator_->EnsurePrepared()) {
        ReportNamed(26, 28, this);
        return false;
    }
    return true;
}

// ---- tablePieceLine ----

dmsTablePieceLineFunc::dmsTablePieceLineFunc() : dmsTableCurve(methodcode::TABLE, 5) { argumentUnits_ = {Unit{}}; }
dmsTablePieceLineFunc::~dmsTablePieceLineFunc() = default;

void dmsTablePieceLineFunc::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    std::string text;
    if (SlotText(this, 0, text))
        names.push_back(text);
}

bool dmsTablePieceLineFunc::ReadTable(const std::string& name)
{
    // A file changed on disk must not be answered from the text cache.
    saMapFile::ForgetCachedText(name);
    saMapFile source(name);
    auto table = std::make_unique<Table>();
    if (!table->Read(source))
        return false;
    const int columns = table->ColumnCount() - (table->HasArgumentColumn() ? 1 : 0);
    if (columns < 2) {
        ReportNamed(26, 18, this);
        return false;
    }
    // The old table stays until a new one was read whole.
    table_ = std::move(table);
    return true;
}

bool dmsTablePieceLineFunc::Verify()
{
    std::string resolved;
    if (!SlotFilePath(this, 0, resolved))
        return false;
    ProjectFilePath file(resolved);
    if (!table_ || file.path != file_.path || file.lastWriteTime != file_.lastWriteTime) {
        // The record follows the file only after a good read, so a broken file is read (and
        // reported) again at the next check instead of leaving the old table in silence.
        if (!ReadTable(resolved))
            return false;
        file_ = file;
    }
    const int spline = IsGiven(this, 1) ? std::max(SplineKindOfFlag(SlotFlag(this, 1)), 0) : 0;
    const int columns = table_->ColumnCount() - (table_->HasArgumentColumn() ? 1 : 0);
    int argument = 0, value = 1;
    if (IsGiven(this, 2) && !ColumnOfSlot(this, 2, columns, argument)) {
        ReportNamed(26, 61, this);
        return false;
    }
    if (IsGiven(this, 3) && (!ColumnOfSlot(this, 3, columns, value) || value == argument)) {
        ReportNamed(26, 62, this);
        return false;
    }
    int extrapolation = 1;
    if (IsGiven(this, 4)) {
        extrapolation = ExtrapolationKindOfFlag(SlotFlag(this, 4));
        if (extrapolation < 0) {
            ReportNamed(50, 2, this);
            return false;
        }
    }
    argumentColumn_ = argument;
    valueColumn_ = value;
    return Prepare(spline, extrapolation);
}

// ---- table function of program code ----

dmsTableFunction::dmsTableFunction(Table* table, int argumentColumn, int valueColumn)
    : dmsTableCurve(methodcode::TABLE_FUNCTION, 2), table_(table)
{
    argumentColumn_ = argumentColumn;
    valueColumn_ = valueColumn;
    argumentUnits_ = {Unit{}};
}

void dmsTableFunction::SetTable(Table* table, int argumentColumn, int valueColumn)
{
    table_ = table;
    argumentColumn_ = argumentColumn;
    valueColumn_ = valueColumn;
    interpolator_.reset();
}

bool dmsTableFunction::Verify()
{
    const int spline = IsGiven(this, 0) ? SplineKindOfFlag(SlotFlag(this, 0)) : 0;
    const int extrapolation = IsGiven(this, 1) ? ExtrapolationKindOfFlag(SlotFlag(this, 1)) : 1;
    if (spline < 0 || extrapolation < 0) {
        ReportNamed(50, 2, this);
        return false;
    }
    return Prepare(spline, extrapolation);
}
