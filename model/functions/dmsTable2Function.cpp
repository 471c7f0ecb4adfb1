/*
 * Evaluates functions of two and three arguments given as tables in files. For two arguments,
 * Verify reads and checks a grid and fits an interpolator along each row and each column; an
 * evaluation takes the values of one set at one argument, fits a new curve through them and reads
 * it at the other. For three arguments, ReadFile collects several grids from an XML file, each
 * wrapped in a dmsTable2Function, CheckAndOrder sorts them by their third argument, and Calc
 * blends linearly between two neighbours. Path and write time of the file, kept from the last
 * accepted read, decide whether Verify reads it again.
 */
#include "model/functions/dmsTable2Function.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/functions/FunctionSupport.h"
#include "model/language/saFile.h"
#include "model/tables/TableData.h"
#include "solver/interpolation/Interpolation.h"

using namespace functionsupport;

namespace {

std::string FixedText(double value)
{
    // Large enough for any double: the greatest has 309 digits before the point, and sign, point
    // and six decimals follow.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// An interpolator through the pairs sorted by abscissa; null when it cannot be prepared.
std::shared_ptr<Interpolation> Through(std::vector<std::pair<double, double>> pairs, int spline, int extrapolation)
{
    // An axis may fall as well as rise, so the points are put in rising order here; sorting them
    // as pairs keeps each ordinate with its abscissa.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> xs, ys;
    for (const auto& p : pairs) {
        xs.push_back(p.first);
        ys.push_back(p.second);
    }
    auto interpolator = CreateInterpolation(spline, extrapolation, xs, {ys});
    return interpolator && interpolator->EnsurePrepared() ? interpolator : nullptr;
}

// The arguments of an axis in order: apart, and all rising or all falling as the ends do.
bool CheckAxisOrder(const dmsPassport* owner, int count, const std::function<double(int)>& at, int orderCode)
{
    // The ends set the direction for the whole axis: 1, 3, 2, 4 counts as rising, and the step
    // from 3 to 2 is refused. The count must be at least 2, which Verify checks before calling.
    const bool rising = at(count - 1) > at(0);
    for (int i = 1; i < count; ++i) {
        const double a = at(i - 1), b = at(i);
        // Tested before the direction, so nearly equal neighbours are reported with both values
        // and not as a wrong order.
        if (std::fabs(b - a) <= zeroTolerance()) {
            logError(26, 14);
            addMessageArg(FullDottedName(owner));
            addMessageArg(FixedText(a));
            addMessageArg(FixedText(b));
            return false;
        }
        if ((b > a) != rising) {
            ReportNamed(26, orderCode, owner);
            return false;
        }
    }
    return true;
}

}  // namespace

dmsTable2Function::dmsTable2Function() : dmsFunction(methodcode::FUNCTION_TABLE_2, 3)
{
    argumentUnits_ = {Unit{}, Unit{}};
}

// Takes a table that is already read and checked, as ReadFile of the three-argument function does,
// and is ready for Calc without a Verify. If the fit fails, the interpolators stay incomplete and
// Evaluate refuses. The units are not copied from the table here, so the owner takes them from the
// table itself.
dmsTable2Function::dmsTable2Function(std::unique_ptr<TableData> table)
    : dmsFunction(methodcode::FUNCTION_TABLE_2, 3), table_(std::move(table))
{
    argumentUnits_ = {Unit{}, Unit{}};
    if (table_) {
        splineKind_ = 0;
        extrapolationKind_ = 1;
        BuildInterpolators();
    }
}

dmsTable2Function::~dmsTable2Function() = default;

void dmsTable2Function::GetFileNames(std::vector<std::string>& names) const
{
    // The list gets the text as the slot holds it, not the resolved path that Verify opens;
    // without a text it stays empty.
    names.clear();
    std::string text;
    if (SlotText(this, 0, text))
        names.push_back(text);
}

int dmsTable2Function::Smoothness()
{
    // Indexed by spline kind: a further kind needs an entry here and a higher bound below, or it
    // is reported with smoothness 0.
    static const int bySpline[] = {0, 2, 3, 1, 2};
    return splineKind_ >= 0 && splineKind_ <= 4 ? bySpline[splineKind_] : 0;
}

double dmsTable2Function::ArgumentMin(unsigned i)
{
    if (!table_ || table_->columnCount < 1 || table_->rowCount < 1)
        return 0.0;
    // Both ends are compared because the axis may fall. Argument 0 runs along the columns of the
    // grid, any other index along the rows.
    return i == 0 ? std::min(table_->ArgumentAt(0), table_->ArgumentAt(table_->columnCount - 1))
                  : std::min(table_->RowArgumentAt(0), table_->RowArgumentAt(table_->rowCount - 1));
}

double dmsTable2Function::ArgumentMax(unsigned i)
{
    if (!table_ || table_->columnCount < 1 || table_->rowCount < 1)
        return 0.0;
    return i == 0 ? std::max(table_->ArgumentAt(0), table_->ArgumentAt(table_->columnCount - 1))
                  : std::max(table_->RowArgumentAt(0), table_->RowArgumentAt(table_->rowCount - 1));
}

bool dmsTable2Function::BuildInterpolators()
{
    // Both lists are emptied first, so after a failed fit their sizes no longer match the grid and
    // Evaluate gives no value instead of mixing old and new curves.
    rowInterpolators_.clear();
    columnInterpolators_.clear();
    if (!table_)
        return false;
    const TableData& t = *table_;
    // The interpolator of a column runs over the row arguments, so it is a function of the second
    // argument at a fixed first one. Those of the rows, built next, are functions of the first
    // argument.
    for (int c = 0; c < t.columnCount; ++c) {
        std::vector<std::pair<double, double>> pairs;
        for (int r = 0; r < t.rowCount; ++r)
            pairs.emplace_back(t.RowArgumentAt(r), t.GridValue(r, c));
        auto interpolator = Through(std::move(pairs), splineKind_, extrapolationKind_);
        if (!interpolator) {
            ReportNamed(26, 28, this);
            return false;
        }
        columnInterpolators_.push_back(interpolator);
    }
    for (int r = 0; r < t.rowCount; ++r) {
        std::vector<std::pair<double, double>> pairs;
        for (int c = 0; c < t.columnCount; ++c)
            pairs.emplace_back(t.ArgumentAt(c), t.GridValue(r, c));
        auto interpolator = Through(std::move(pairs), splineKind_, extrapolationKind_);
        if (!interpolator) {
            ReportNamed(26, 28, this);
            return false;
        }
        rowInterpolators_.push_back(interpolator);
    }
    return true;
}

// Reduces the grid to a curve in one argument with the other fixed. With linear curves, rows at v
// = 0 and 1 whose values at u = 0.5 are 15 and 35 give a curve through (0, 15) and (1, 35), which
// is 25 at v = 0.5. A new interpolator is fitted at each call, so its cost grows with the grid.
// The interpolators must be complete, which Evaluate checks first.
std::shared_ptr<Interpolation> dmsTable2Function::Cross(bool acrossRows, double fixed)
{
    const TableData& t = *table_;
    std::vector<std::pair<double, double>> pairs;
    if (acrossRows) {
        for (int r = 0; r < t.rowCount; ++r)
            pairs.emplace_back(t.RowArgumentAt(r), rowInterpolators_[static_cast<std::size_t>(r)]->Value(fixed, 0));
    } else {
        for (int c = 0; c < t.columnCount; ++c)
            pairs.emplace_back(t.ArgumentAt(c), columnInterpolators_[static_cast<std::size_t>(c)]->Value(fixed, 0));
    }
    auto interpolator = Through(std::move(pairs), splineKind_, extrapolationKind_);
    if (!interpolator)
        ReportNamed(26, 28, this);
    return interpolator;
}

bool dmsTable2Function::Evaluate(int order, unsigned i, double u, double v, double& out)
{
    // Before the interpolators are built there is nothing to evaluate.
    if (!table_ || rowInterpolators_.size() != static_cast<std::size_t>(table_->rowCount) ||
        columnInterpolators_.size() != static_cast<std::size_t>(table_->columnCount) || rowInterpolators_.empty())
        return false;
    // The value and the derivatives along the second argument run across the rows at u; those along
    // the first across the columns at v.
    const bool alongFirst = order > 0 && i == 0;
    auto cross = Cross(!alongFirst, alongFirst ? v : u);
    if (!cross)
        return false;
    // The curve from Cross runs over the argument that was not fixed there, so this one is left to
    // insert.
    const double at = alongFirst ? u : v;
    switch (order) {
    case 0: out = cross->Value(at, 0); break;
    case 1: out = cross->Derivative1(at, 0); break;
    case 2: out = cross->Derivative2(at, 0); break;
    default: out = cross->Derivative3(at, 0); break;
    }
    return true;
}

bool dmsTable2Function::Calc(double* out, double u, double v, double, double, double)
{
    // For order 0 the argument index plays no part, and the value is always taken across the rows.
    if (Evaluate(0, 0, u, v, *out))
        return true;
    ReportNoValue(this, ShortestText(u) + ", " + ShortestText(v));
    return false;
}

bool dmsTable2Function::CalcD1(double* out, unsigned i, double u, double v, double, double, double)
{
    if (Evaluate(1, i, u, v, *out))
        return true;
    ReportNoD1(this, ShortestText(u) + ", " + ShortestText(v), i);
    return false;
}

bool dmsTable2Function::CalcD2(double* out, unsigned i, double u, double v, double, double, double)
{
    if (Evaluate(2, i, u, v, *out))
        return true;
    ReportNoD2(this, ShortestText(u) + ", " + ShortestText(v), i);
    return false;
}

bool dmsTable2Function::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double u, double v, double, double,
                               double)
{
    // Only the pure third derivative along one argument is known here; a mixed one is refused
    // rather than answered by the pure one.
    const bool pure = (i == 0) == (j == 0) && (j == 0) == (k == 0);
    // Indices are compared only as zero or not zero: 0, 0, 0 and 1, 1, 1 are pure, 0, 0, 1 is
    // mixed.
    if (pure && Evaluate(3, i, u, v, *out))
        return true;
    ReportNoD3(this, ShortestText(u) + ", " + ShortestText(v), i, j, k);
    return false;
}

bool dmsTable2Function::Verify()
{
    std::string resolved;
    if (!SlotFilePath(this, 0, resolved))
        return false;
    ProjectFilePath file(resolved);
    bool read = false;
    // Without a change of path or write time the table in memory is kept, and only the flags below
    // can cause a new fit.
    if (!table_ || file.path != file_.path || file.lastWriteTime != file_.lastWriteTime) {
        // Must come before the file is opened, so that a changed file is not answered from text
        // kept under the same path.
        saMapFile::ForgetCachedText(resolved);
        saMapFile source(resolved);
        auto table = std::make_unique<TableData>();
        if (!ReadTableData(*table, source))
            return false;
        if (table->columnCount < 2) {
            ReportNamed(26, 24, this);
            return false;
        }
        if (table->rowCount < 2) {
            ReportNamed(26, 25, this);
            return false;
        }
        const TableData& t = *table;
        if (!CheckAxisOrder(
                this, t.rowCount, [&](int i) { return t.RowArgumentAt(i); }, 26) ||
            !CheckAxisOrder(
                this, t.columnCount, [&](int i) { return t.ArgumentAt(i); }, 27))
            return false;
        // The old table stays in use until a new one was read and checked whole.
        table_ = std::move(table);
        // Recorded only together with an accepted table: after a failed read the old stamp stays,
        // and the next Verify tries the file again.
        file_ = file;
        read = true;
    }
    // Starts from the kind in use, so a given flag that names no spline kind leaves it as it is,
    // whereas an unknown extrapolation flag is refused with a message.
    int spline = splineKind_, extrapolation = 1;
    if (!IsGiven(this, 1))
        spline = 0;
    else if (SplineKindOfFlag(SlotFlag(this, 1)) >= 0)
        spline = SplineKindOfFlag(SlotFlag(this, 1));
    if (IsGiven(this, 2)) {
        extrapolation = ExtrapolationKindOfFlag(SlotFlag(this, 2));
        if (extrapolation < 0) {
            ReportNamed(50, 2, this);
            return false;
        }
    }
    // With no new table and no new kind, the interpolators already built are kept and the fit is
    // spared.
    if (!read && spline == splineKind_ && extrapolation == extrapolationKind_ && !rowInterpolators_.empty())
        return true;
    splineKind_ = spline;
    extrapolationKind_ = extrapolation;
    const TableData& t = *table_;
    if (t.rowCount < 2 || t.columnCount < 2) {
        ReportNamed(26, 12, this);
        return false;
    }
    // Column unit first, because argument 0 runs along the columns.
    if (read) {
        valueUnit_ = t.valueUnit;
        argumentUnits_ = {t.columnUnit, t.rowUnit};
    }
    return BuildInterpolators();
}

// ---- table3File ----

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Two slots, one per parameter: a third, empty slot would be written back as a missing parameter.
dmsTable3Function::dmsTable3Function() : dmsFunction(methodcode::FUNCTION_TABLE_3, 2)
{
    argumentUnits_ = {Unit{}, Unit{}, Unit{}};
}

dmsTable3Function::~dmsTable3Function() = default;

void dmsTable3Function::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    std::string text;
    if (SlotText(this, 0, text))
        names.push_back(text);
}

double dmsTable3Function::ArgumentMin(unsigned i)
{
    if (tables_.empty())
        return 0.0;
    // The third argument is the one each table was given in the file. For the first two, the
    // bounds cover the tables together: ranges 0 to 10 and 5 to 20 give 0 to 20, so a point within
    // the bounds may lie outside one table, whose own extrapolation then answers.
    if (i >= 2)
        return std::min(z_.front(), z_.back());
    double least = tables_.front()->ArgumentMin(i);
    for (const auto& t : tables_)
        least = std::min(least, t->ArgumentMin(i));
    return least;
}

double dmsTable3Function::ArgumentMax(unsigned i)
{
    if (tables_.empty())
        return 0.0;
    if (i >= 2)
        return std::max(z_.front(), z_.back());
    double most = tables_.front()->ArgumentMax(i);
    for (const auto& t : tables_)
        most = std::max(most, t->ArgumentMax(i));
    return most;
}

// Reads a number with an optional unit in brackets, such as "5 [m]", and changes z only on
// success.
bool dmsTable3Function::ReadThirdArgument(const std::string& text, double& z)
{
    std::size_t start = 0;
    while (start < text.size() && IsXmlBlank(text[start]))
        ++start;
    const std::size_t bracket = text.find('[', start);
    const std::string number = text.substr(start, bracket == std::string::npos ? std::string::npos : bracket - start);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Nothing was converted, so the text does not begin with a number.
    if (end == number.c_str())
        return false;
    Unit unit;
    if (bracket != std::string::npos && !parseUnit(unit, text.substr(bracket)))
        return false;
    // The first text read sets the unit of the third argument; later ones may differ in factor but
    // not in dimension. After "1 [km]", "500 [m]" is accepted and the two become 1000 and 500,
    // while a bare "500" is refused.
    if (!thirdUnitSet_) {
        thirdUnit_ = unit;
        thirdUnitSet_ = true;
    } else if (unit.exponents != thirdUnit_.exponents) {
        return false;
    }
    z = unit.isDimensionless() ? value : value * unit.factor;
    return true;
}

bool dmsTable3Function::ReadFile(const std::string& path)
{
    tables_.clear();
    z_.clear();
    // A new file may bring another unit, so the first node must be able to set it again.
    thirdUnitSet_ = false;
    std::string query;
    if (!SlotText(this, 1, query))
        return false;
    pugi::xml_document document;
    // The path is a text of the model (8-bit); the system takes its file name. Messages show the text.
    const pugi::xml_parse_result loaded = document.load_file(pathFromText(path).c_str());
    if (!loaded) {
        logError(5, 101);
        addMessageArg(path);
        addMessageArg(loaded.description());
        return false;
    }
    // A query that does not compile is reported like a file that cannot be read.
    pugi::xpath_node_set selected;
    try {
        // A relative query starts from the first child of the document. Compiling and evaluating
        // both throw on failure, for instance when the query does not yield nodes, so both stand
        // inside the try.
        pugi::xpath_query compiled(query.c_str());
        selected = compiled.evaluate_node_set(document.first_child());
    } catch (const pugi::xpath_exception& failure) {
        logError(5, 101);
        addMessageArg(path);
        addMessageArg(failure.what());
        return false;
    }
    // Puts the nodes in document order, so that the first one in the file sets the name and unit
    // the others are compared with.
    selected.sort();
    std::string thirdName;
    // Drops the tables read so far along with the message, so a file that fails halfway leaves no
    // partial set for Calc.
    auto fail = [this](int code) {
        tables_.clear();
        z_.clear();
        ReportNamed(26, code, this);
        return false;
    };
    for (const pugi::xpath_node& node : selected) {
        const pugi::xml_node element = node.node();
        // A query can also select attributes, which carry no element of their own and are passed
        // over.
        if (!element)
            continue;
        // A node without the third attribute keeps 0; two such nodes are refused later by
        // CheckAndOrder as equal.
        double z = 0.0;
        int attributes = 0;
        for (const pugi::xml_attribute& attribute : element.attributes()) {
            if (++attributes > 3)
                return fail(107);
            const std::string name = attribute.name();
            if (name == "type") {
                if (std::string(attribute.value()) != "tb2")
                    return fail(105);
                continue;
            }
            // Apart from "type", the attribute name is free, but the first one met fixes it for
            // the nodes that follow.
            if (thirdName.empty())
                thirdName = name;
            else if (name != thirdName)
                return fail(113);
            if (!ReadThirdArgument(attribute.value(), z))
                return fail(106);
        }
        // The text of the element is read as a table in the same way as a whole file is for the
        // two-argument function.
        saSFile source(element.text().get());
        auto table = std::make_unique<TableData>();
        if (!ReadTableData(*table, source))
            return fail(108);
        if (table->columnCount < 2)
            return fail(24);
        if (table->rowCount < 2)
            return fail(25);
        for (const bool rows : {true, false}) {
            const int count = rows ? table->rowCount : table->columnCount;
            for (int i = 1; i < count; ++i) {
                const double a = rows ? table->RowArgumentAt(i - 1) : table->ArgumentAt(i - 1);
                const double b = rows ? table->RowArgumentAt(i) : table->ArgumentAt(i);
                // Unlike the tables read by the two-argument Verify, both axes must rise here; a
                // falling axis is refused.
                if (a > b)
                    return fail(114);
                if (std::fabs(b - a) <= zeroTolerance())
                    return fail(115);
            }
        }
        // Both lists grow together: an index must mean the same table in tables_ and z_.
        tables_.push_back(std::make_unique<dmsTable2Function>(std::move(table)));
        z_.push_back(z);
    }
    return true;
}

bool dmsTable3Function::CheckAndOrder()
{
    const std::size_t n = tables_.size();
    if (n < 2) {
        ReportNamed(26, 112, this);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // Equal third arguments would make the divisor in Calc zero.
            if (z_[i] == z_[j]) {
                ReportNamed(26, 110, this);
                return false;
            }
            const TableData& a = *tables_[i]->Table();
            const TableData& b = *tables_[j]->Table();
            // Calc adds values of neighbouring tables taken at the same arguments, so the
            // dimensions must agree; factors are not compared.
            if (a.valueUnit.exponents != b.valueUnit.exponents || a.columnUnit.exponents != b.columnUnit.exponents ||
                a.rowUnit.exponents != b.rowUnit.exponents) {
                ReportNamed(26, 111, this);
                return false;
            }
        }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // Sorts indices rather than tables, so both lists can be rearranged by the same order: third
    // arguments 3, 1, 2 give the order 1, 2, 0. The search in Calc relies on rising values.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return z_[a] < z_[b]; });
    std::vector<std::unique_ptr<dmsTable2Function>> tables;
    std::vector<double> z;
    for (std::size_t i : order) {
        tables.push_back(std::move(tables_[i]));
        z.push_back(z_[i]);
    }
    tables_ = std::move(tables);
    z_ = std::move(z);
    return true;
}

bool dmsTable3Function::Verify()
{
    std::string resolved;
    if (!SlotFilePath(this, 0, resolved))
        return false;
    ProjectFilePath file(resolved);
    if (file.path != file_.path || file.lastWriteTime != file_.lastWriteTime) {
        file_ = file;
        if (!ReadFile(resolved)) {
            // The stamp was set before reading; clearing it makes the next Verify read the file
            // again even if it has not changed.
            file_ = ProjectFilePath();
            return false;
        }
    }
    // Runs also when the file was not read again; tables already in order stay as they are. On
    // failure the lists are emptied, and Calc then reports that it has no value.
    if (!CheckAndOrder()) {
        tables_.clear();
        z_.clear();
        file_ = ProjectFilePath();
        return false;
    }
    // The first table can speak for the rest, since CheckAndOrder has just found their dimensions
    // equal.
    const TableData& first = *tables_.front()->Table();
    argumentUnits_ = {first.columnUnit, first.rowUnit, thirdUnit_};
    valueUnit_ = first.valueUnit;
    return true;
}

bool dmsTable3Function::Calc(double* out, double u, double v, double z, double, double)
{
    const std::size_t n = tables_.size();
    std::size_t i = 0;
    if (n >= 2) {
        // Picks the pair of tables to blend. Below the first or above the last third argument the
        // end pair is used, so the blend continues as a straight line. The bound in the loop keeps
        // i + 1 a valid index even for a NaN.
        if (z <= z_.front())
            i = 0;
        else if (z > z_.back())
            i = n - 2;
        else
            while (i + 2 < n && !(z_[i] < z && z <= z_[i + 1]))
                ++i;
    }
    double a = 0.0, b = 0.0;
    // The count is tested first, because with fewer than two tables there is nothing to index.
    // With third arguments 1, 2, 4 and z = 3 the pair is 2 and 4; values 10 and 20 give 10 + 10 *
    // 1 / 2 = 15, and z = 5 gives 25.
    if (n >= 2 && tables_[i]->Calc(&a, u, v, 0, 0, 0) && tables_[i + 1]->Calc(&b, u, v, 0, 0, 0)) {
        *out = a + (b - a) * (z - z_[i]) / (z_[i + 1] - z_[i]);
        return true;
    }
    ReportNoValue(this, ShortestText(u) + ", " + ShortestText(v) + ", " + ShortestText(z));
    return false;
}
