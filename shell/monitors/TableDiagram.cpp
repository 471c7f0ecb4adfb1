// Construction, columns and tables of the diagram, and its update from result tables.
#include "shell/monitors/TableDiagram.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/EditingServices.h"

namespace monitors {
namespace {
// A function-local static is built on first call, so initialisers elsewhere can use it in any
// order. The value -1 means the colour has not been decided yet; GridColour and Init test for it.
std::int32_t& GridColourValue()
{
    static std::int32_t colour = -1;
    return colour;
}
std::int32_t& MonitorBackgroundValue()
{
    static std::int32_t colour = -1;
    return colour;
}
std::function<std::int32_t(const char*)>& ClassColourLookup()
{
    static std::function<std::int32_t(const char*)> lookup;
    return lookup;
}
std::function<void(int, int)>& WarningHook()
{
    static std::function<void(int, int)> hook;
    return hook;
}
std::string UnitText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text;
}
}  // namespace

CurveColoursRecord& EditableCurveColours()
{
    static CurveColoursRecord record;
    return record;
}

const CurveColoursRecord& CurveColours() { return EditableCurveColours(); }

// Replacing the lookup does not touch colours already resolved: GridColour and
// MonitorBackgroundColour ask it just while their value is still -1.
void SetClassColourLookup(std::function<std::int32_t(const char*)> lookup) { ClassColourLookup() = std::move(lookup); }
// Gives -1 when no lookup is installed, the same value the callers read as "no colour of that
// name", so both cases end in their fallback.
std::int32_t FindClassColour(const char* name) { return ClassColourLookup() ? ClassColourLookup()(name) : -1; }

std::int32_t GridColour()
{
    // Resolved on first use and then kept. A class colour named "Net" wins over the palette entry;
    // after SetGridColour(-1) the next call resolves it again.
    if (GridColourValue() == -1) {
        const std::int32_t named = FindClassColour("Net");
        GridColourValue() = named != -1 ? named : static_cast<std::int32_t>(PaletteColor(nullptr, 4));
    }
    return GridColourValue();
}
// Returns the stored value as it is, without resolving it first, so the result can be -1. Handing
// that back later restores the undecided state.
std::int32_t SetGridColour(std::int32_t colour)
{
    const std::int32_t previous = GridColourValue();
    GridColourValue() = colour;
    return previous;
}
std::int32_t MonitorBackgroundColour()
{
    if (MonitorBackgroundValue() == -1) {
        const std::int32_t named = FindClassColour("Monitor");
        MonitorBackgroundValue() = named != -1 ? named : 0xffffff;
    }
    return MonitorBackgroundValue();
}
// One flag for the whole process, not one per diagram: Init of any diagram switches it off for all
// of them.
bool& ValueCursorShown()
{
    static bool shown = false;
    return shown;
}
void SetDiagramWarningHook(std::function<void(int, int)> hook) { WarningHook() = std::move(hook); }

// The divisions given here are provisional; ResetLabels raises them to at least 1 and sizes the
// label list to match.
DiagramAxis::DiagramAxis(int n, int align)
    : divisions(static_cast<std::int16_t>(n)), alignment(static_cast<std::int16_t>(align)), exponentText(39, ' ')
{
    ResetLabels(n);
}

// n divisions have n + 1 marks, so 5 divisions get 6 label strings. Each starts as kLabelChars
// blanks, which gives the tick routines full-length strings to write into. Zero or negative n
// counts as 1.
void DiagramAxis::ResetLabels(int n)
{
    n = std::max(n, 1);
    divisions = static_cast<std::int16_t>(n);
    tickLabels.assign(static_cast<std::size_t>(n) + 1, std::string(kLabelChars, ' '));
}

// Turns a wanted range into the range the tick marks span and fills the labels and the exponent
// text on the way. If the logarithmic computation fails or a limit comes out non-finite, the
// axis's present low and high are returned, so the caller gets the old range instead of an
// unusable one.
Range DiagramAxis::Ticks(Range in, bool fit)
{
    Range out;
    if (IsLog()) {
        // The step is worked on as a copy and stored after success, so a failed computation leaves
        // log.step as it was.
        std::int32_t step = log.step;
        if (!ComputeLogTicks(log.base, log.anchor, in, divisions, alignment, out, &tickLabels, &exponentText, &step,
                             true))
            return {low, high};
        log.step = step;
    } else if (fit)
        FitLinearTicks(in, divisions, alignment, out, &tickLabels, &exponentText);
    else
        ComputeLinearTicks(in, divisions, alignment, out, &tickLabels, &exponentText, true);
    if (!std::isfinite(out.low) || !std::isfinite(out.high))
        return {low, high};
    return out;
}

// Counts scroll units in powers of the base, log.step powers per unit, from a start n - 1 units
// below the grid mark nearest dl. position is the unit of the axis's low, maximum covers the unit
// reaching dh but is at least 2 * n + 2. With base 10, step 1, 5 divisions, start 0.0001, low 1
// and dh 1000, the marks are found at units 4 and 7, so position is 4 and maximum 12.
void DiagramAxis::LogScrollExtent(double dl, double dh, int& position, int& maximum) const
{
    const int c = std::max(log.step, 1);
    const int n = std::max<int>(divisions, 1);
    const double t = geomZeroTolerance();
    double s0 = LogGridNearest(log.base, log.anchor, dl) / std::pow(log.base, c * (n - 1));
    // A start of zero would stay zero however often it is multiplied by the base, and the scan
    // would pass no mark; the tolerance is the smallest usable start.
    if (std::fabs(s0) < t)
        s0 = t;
    // When low is not above the start there is nothing to look for, and position stays 0.
    const bool seekG = s0 < low - t;
    int g = -1, h = -1;
    // Bounded: a scan that finds neither mark ends with position 0 (the last resort) after enough powers.
    constexpr int kMaxScan = 100000;
    for (int k = 0; k < kMaxScan && log.base > 1; ++k) {
        const double v = s0 * std::pow(log.base, double(k) * c);
        // If low falls between two marks, the unit before the first mark above it is taken, so the
        // position does not skip past low.
        if (seekG && g < 0) {
            if (std::fabs(v - low) < t)
                g = k;
            else if (v > low)
                g = std::max(k - 1, 0);
        }
        if (h < 0 && (v > dh || std::fabs(v - dh) < t))
            h = k;
        if (h >= 0 && (!seekG || g >= 0))
            break;
        // Once dh is reached, the scan goes on just when dh lies below low, because low's mark
        // then comes later.
        if (h >= 0 && (dh > low || std::fabs(dh - low) < t))
            break;
        // After an overflow to infinity further powers bring no new marks.
        if (!std::isfinite(v))
            break;
    }
    position = g >= 0 ? g : 0;
    if (h < 0)
        h = 0;
    maximum = h >= 2 * n + 2 ? h + c : 2 * n + 2;
}

// The same extent counted from the other end, for a scroll position that falls as the axis's low
// rises. With maximum 12 and 5 divisions, unit 0 becomes position 8 and unit 4 becomes position 4;
// results below 0 are raised to 0.
void DiagramAxis::LogValueScrollExtent(double dl, double dh, int& position, int& maximum) const
{
    int p = 0;
    LogScrollExtent(dl, dh, p, maximum);
    position = std::max(0, maximum - divisions - p + 1);
}

// Takes a copy of the table's data and uses its column labels as the axes' unit texts, in place of
// texts formatted from the units. If the table has rows, Init paints at once.
TableDiagram::TableDiagram(QWidget* window, int n, const std::vector<EaselPen>& pensIn,
                           const std::vector<std::string>& names, const std::vector<Unit>& units, const TableD& table,
                           bool /*run*/, DiagramOptions* opts)
    : TableD(table), Easel(window, 0)
{
    // A record passed in is shared by pointer and must outlive the diagram; changes made through
    // the diagram show in it. Without one the diagram makes its own and frees it with itself.
    if (opts)
        options = opts;
    else {
        ownOptions_ = std::make_unique<DiagramOptions>();
        options = ownOptions_.get();
        ownsOptions = true;
    }
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i)
        labels.push_back(table.ColumnLabel(i));
    Init(n, pensIn, names, units, &labels, true);
}

// Starts with n columns and no rows, so Init has nothing to paint yet. No labels are given, and
// the axes' unit texts are formatted from the units.
TableDiagram::TableDiagram(QWidget* window, int n, const std::vector<EaselPen>& pensIn,
                           const std::vector<std::string>& names, const std::vector<Unit>& units, bool recordColumn,
                           DiagramOptions* opts, bool thinning)
    : TableD(thinning, n, 0, recordColumn), Easel(window, 0)
{
    if (opts)
        options = opts;
    else {
        ownOptions_ = std::make_unique<DiagramOptions>();
        options = ownOptions_.get();
        ownsOptions = true;
    }
    Init(n, pensIn, names, units, nullptr, true);
}

TableDiagram::~TableDiagram()
{
    // ClearDiagram leaves attached tables alone, since UpdateDiagramFromTable relies on that, so
    // they are released separately here.
    ClearDiagram();
    tables.clear();
    homeScales.reset();
}

// Builds axes and pens anew from lists whose entry 0 belongs to the argument column and entry i +
// 1 to curve i. Old axis objects are destroyed, so pointers to them and their titles, scales and
// live flags are lost; a caller that wants them must save them first. With n <= 0 it returns after
// resetting the general settings and makes no axes.
void TableDiagram::Init(int n, const std::vector<EaselPen>& pensIn, const std::vector<std::string>& names,
                        const std::vector<Unit>& units, const std::vector<std::string>* labels, bool draw)
{
    ValueCursorShown() = false;
    cursorHintRow = 0;
    fontFace = DiagramFontFace();
    if (GridColourValue() == -1)
        GridColourValue() = static_cast<std::int32_t>(PaletteColor(nullptr, 4));
    separateAxesAllowed = separateAxes = true;
    margins = DiagramMargins{};
    TickLabelDigits() = 5;
    if (n <= 0)
        return;
    // Lists may be shorter than n: a missing entry reads as an empty name or unit instead of
    // reaching past the end.
    auto at = [](const auto& v, int i) {
        return static_cast<std::size_t>(i) < v.size() ? v[i] : typename std::decay_t<decltype(v)>::value_type{};
    };
    valueAxes.clear();
    for (int i = 0; i + 1 < n; ++i) {
        auto axis = std::make_unique<DiagramAxis>(options->yDivisions, 0);
        axis->title = at(names, i + 1);
        axis->unitText = labels ? at(*labels, i + 1) : UnitText(at(units, i + 1));
        valueAxes.push_back(std::move(axis));
    }
    axisStripRight.assign(static_cast<std::size_t>(n - 1), 0.0);
    // There is one pen per column, the argument included, so curve i draws with pens[i + 1].
    // Surplus pens in the input are ignored and missing ones keep the default.
    pens.assign(static_cast<std::size_t>(n), EaselPen{});
    for (int i = 0; i < n && static_cast<std::size_t>(i) < pensIn.size(); ++i)
        pens[static_cast<std::size_t>(i)] = pensIn[static_cast<std::size_t>(i)];
    argumentAxis = std::make_unique<DiagramAxis>(options->xDivisions, -1);
    argumentAxis->title = at(names, 0);
    argumentAxis->unitText = labels ? at(*labels, 0) : UnitText(at(units, 0));
    // Names are written just to the diagram's own table; attached tables carry their own names and
    // keep them.
    if (tables.empty())
        Table::SetColumnNames(&names);
    if (!units.empty())
        SetDiagramColumnUnits(units);
    if (labels)
        SetDiagramColumnLabels(*labels);
    hScrollStep = vScrollStep = 1;
    // The rescale request is raised for this first Paint alone and withdrawn afterwards, so later
    // paints keep the ranges chosen then. Callers that still have axis settings to restore pass
    // draw as false.
    if (MaxRowCount() > 0 && draw) {
        rescalePending = true;
        Paint(nullptr);
        rescalePending = false;
        paintedOnce = true;
    }
}

// Drops the diagram's own data, axes and pens but not the attached tables. argumentAxis is null
// afterwards, so Init has to run before anything reads an axis.
void TableDiagram::ClearDiagram()
{
    axisStripRight.clear();
    pens.clear();
    savedValueAxes.clear();
    valueAxes.clear();
    savedArgumentAxis.reset();
    argumentAxis.reset();
    commonAxis.reset();
    savedCommonAxis.reset();
    TableD::Clear();
}

// ---- Columns and tables -------------------------------------------------------------------------------

TableD* TableDiagram::FirstTable() const
{
    return tables.empty() ? const_cast<TableDiagram*>(this) : tables.front().get();
}

// Maps a diagram column to a table and its column. Every attached table has its own argument in
// column 0, which is not counted again. With tables of 2 and 3 columns, diagram column 3 passes
// the first table (one curve, start moves to 2) and lands in the second at 3 - 2 + 1 = 2. Columns
// past the end give the last column of the last table; without attached tables c is passed through
// unchecked.
TableDiagram::Located TableDiagram::Locate(int c) const
{
    if (tables.empty())
        return {const_cast<TableDiagram*>(this), c};
    if (c <= 0)
        return {tables.front().get(), 0};
    int start = 1;
    for (const auto& t : tables) {
        const int curves = std::max(t->ValueColumnCount() - 1, 0);
        if (c < start + curves)
            return {t.get(), c - start + 1};
        start += curves;
    }
    return {tables.back().get(), std::max(tables.back()->ValueColumnCount() - 1, 0)};
}

// The shared argument counts once: tables of 2 and 3 columns make 1 + 1 + 2 = 4 diagram columns.
int TableDiagram::GetDiagramColumnCount() const
{
    if (tables.empty())
        return ValueColumnCount();
    int count = 1;
    for (const auto& t : tables)
        count += t->ValueColumnCount() - 1;
    return count;
}

// Attached tables can differ in length, so a row past the end of a shorter one reads its last row.
// For the diagram's own table the row has no upper limit here. An empty table still leads to row
// 0, so check ColumnRowCount before reading through the pointer.
double* TableDiagram::ValuePtr(int c, std::int64_t row)
{
    const Located l = Locate(c);
    if (!tables.empty())
        row = std::min(row, l.table->RowCount() - 1);
    return &l.table->Cell(l.column, std::max<std::int64_t>(row, 0));
}

// The argument comes from the table that holds column c, because curves from different tables need
// not share their argument values.
double* TableDiagram::ArgumentPtr(int c, std::int64_t row)
{
    const Located l = Locate(c);
    if (!tables.empty())
        row = std::min(row, l.table->RowCount() - 1);
    return &l.table->Cell(0, std::max<std::int64_t>(row, 0));
}

double TableDiagram::DisplayFactor(int c) const
{
    const Located l = Locate(c);
    return l.table->Factor(l.column);
}

std::string TableDiagram::ColumnName(int c) const
{
    const Located l = Locate(c);
    // The qualified call names the base version outright; Locate may return this very diagram, and
    // the call must not come back to this method.
    return l.table->Table::ColumnName(l.column);
}

std::string TableDiagram::DiagramColumnLabel(int c) const
{
    const Located l = Locate(c);
    return l.table->ColumnLabel(l.column);
}

const Unit* TableDiagram::GetDiagramColumnUnit(int c) const
{
    const Located l = Locate(c);
    return l.table->ColumnUnit(l.column);
}

// A column in the diagram's own table may be shorter than the table when column lengths are kept;
// the argument column has the full row count.
std::int64_t TableDiagram::ColumnRowCount(int c) const
{
    if (tables.empty())
        return HasColumnLengths() && c > 0 ? ColumnLength(c) : RowCount();
    return Locate(c).table->RowCount();
}

std::int64_t TableDiagram::MaxRowCount(bool liveOnly) const
{
    if (tables.empty())
        return RowCount();
    std::int64_t rows = tables.front()->RowCount();
    int curve = 0;
    for (const auto& t : tables) {
        // curve is the index of the table's first curve, whose live flag stands for the whole
        // table. A table with no axis yet counts as live.
        const bool live = curve < static_cast<int>(valueAxes.size()) ? valueAxes[curve]->live : true;
        if (!liveOnly || live)
            rows = std::max(rows, t->RowCount());
        curve += std::max(t->ValueColumnCount() - 1, 0);
    }
    return rows;
}

// Without an argument column, or with attached tables, record and row number are the same and the
// value is returned unchecked. Otherwise the argument values must ascend, since the search
// compares against them.
std::int64_t TableDiagram::RowOfRecord(std::int64_t record)
{
    if (!tables.empty() || !HasArgumentColumn())
        return record;
    const std::int64_t rows = RowCount();
    if (rows <= 0)
        return 0;
    const std::int64_t h = cursorHintRow;
    if (h >= 0 && h < rows) {
        const std::int64_t r = RowArgument(h);
        if (r == record)
            return h;
        if (h == rows - 1 && r < record)
            return h;
        if (h < rows - 1 && r < record && !(RowArgument(h + 1) < record))
            return h + 1;
    }
    if (!(RowArgument(0) < record))
        return 0;
    if (!(RowArgument(rows - 1) > record))
        return rows - 1;
    // Here RowArgument(lo) <= record < RowArgument(hi) holds throughout, and the loop ends when
    // the two are neighbours. For arguments 0, 10, 20, 30 and record 15, mid 1 moves lo to 1, mid
    // 2 moves hi to 2, and row 1 is returned.
    std::int64_t lo = 0, hi = rows - 1;
    while (hi - lo >= 2) {
        const std::int64_t mid = (lo + hi) / 2;
        if (RowArgument(mid) > record)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

void TableDiagram::SetDiagramColumnLabel(int c, const std::string& text)
{
    const Located l = Locate(c);
    l.table->SetColumnLabel(l.column, text);
}

void TableDiagram::SetDiagramColumnUnit(int c, const Unit& unit)
{
    const Located l = Locate(c);
    l.table->SetColumnUnitD(l.column, unit);
}

// The list is flat over the diagram's columns. Each attached table gets entry 0 for its argument
// and the next unused entries for its curves: tables of 2 and 3 columns take 0, 1 and 0, 2, 3. If
// the list runs out, the remaining columns are given an empty unit, not left as they were.
void TableDiagram::SetDiagramColumnUnits(const std::vector<Unit>& units)
{
    if (tables.empty()) {
        SetColumnUnitsD(&units);
        return;
    }
    std::size_t next = 1;
    for (auto& t : tables) {
        std::vector<Unit> own;
        own.push_back(units.empty() ? Unit{} : units[0]);
        for (int k = 1; k < t->ValueColumnCount(); ++k)
            own.push_back(next < units.size() ? units[next++] : Unit{});
        t->SetColumnUnitsD(&own);
    }
}

// Deals the labels out in the same way as SetDiagramColumnUnits, with empty text where the list is
// too short.
void TableDiagram::SetDiagramColumnLabels(const std::vector<std::string>& labels)
{
    if (tables.empty()) {
        SetColumnLabels(&labels);
        return;
    }
    std::size_t next = 1;
    for (auto& t : tables) {
        std::vector<std::string> own;
        own.push_back(labels.empty() ? std::string{} : labels[0]);
        for (int k = 1; k < t->ValueColumnCount(); ++k)
            own.push_back(next < labels.size() ? labels[next++] : std::string{});
        t->SetColumnLabels(&own);
    }
}

// Curve i is column i + 1, so its axis, pen and data are removed at different offsets. Attached
// tables are taken by curve index, which presumes one curve per table, the form
// UpdateDiagramFromTable attaches them in. An index out of range changes nothing.
void TableDiagram::RemoveCurve(int i)
{
    const int n = GetDiagramColumnCount();
    if (i < 0 || i >= n - 1)
        return;
    if (static_cast<std::size_t>(i) < valueAxes.size())
        valueAxes.erase(valueAxes.begin() + i);
    if (static_cast<std::size_t>(i + 1) < pens.size())
        pens.erase(pens.begin() + i + 1);
    if (tables.empty()) {
        TableD::DeleteColumn(i + 1, true);
    } else if (i < static_cast<int>(tables.size())) {
        tables.erase(tables.begin() + i);
    }
    // n is still the count before the removal, so n - 2 is the last curve. With four curves and
    // curve 3 current, removing curve 1 makes it 2, and removing curve 3 itself falls back to 0.
    // If the current curve goes from the middle, its index stays and now means the following
    // curve.
    std::int16_t& current = options->currentCurve;
    if (current == i && i == n - 2)
        current = 0;
    else if (current > i)
        --current;
    if (!axisStripRight.empty())
        axisStripRight.pop_back();
    DeleteViews();
}

// Axis, pen and data are exchanged together so that a curve keeps its title, colour and values at
// its new place. Attached tables are swapped whole, again by curve index.
void TableDiagram::SwapCurves(int a, int b)
{
    const int curves = static_cast<int>(valueAxes.size());
    if (a < 0 || b < 0 || a >= curves || b >= curves || a == b)
        return;
    std::swap(valueAxes[a], valueAxes[b]);
    std::swap(pens[a + 1], pens[b + 1]);
    if (MaxRowCount() > 0) {
        if (tables.empty())
            TableD::SwapColumns(static_cast<std::int16_t>(a + 1), static_cast<std::int16_t>(b + 1));
        else if (a < static_cast<int>(tables.size()) && b < static_cast<int>(tables.size()))
            std::swap(tables[a], tables[b]);
        DeleteViews();
    }
}

// The diagram's own table shares its rows among all curves and is cleared whatever their live
// flags; attached tables are cleared one by one, so frozen curves keep their data.
void TableDiagram::ClearLiveRows()
{
    if (tables.empty()) {
        ClearRows();
        return;
    }
    int curve = 0;
    for (auto& t : tables) {
        if (curve < static_cast<int>(valueAxes.size()) && valueAxes[curve]->live)
            t->ClearRows();
        curve += std::max(t->ValueColumnCount() - 1, 0);
    }
}

// The two records may come in either order. The upper row is limited to the last one in each
// table, and tables that are frozen or empty are passed over.
void TableDiagram::DeleteRecordRange(std::int64_t a, std::int64_t b)
{
    const std::int64_t ra = RowOfRecord(a), rb = RowOfRecord(b);
    if (tables.empty()) {
        if (RowCount() > 0)
            DeleteRows(std::min(ra, rb), std::min(std::max(ra, rb), RowCount() - 1));
        return;
    }
    int curve = 0;
    for (auto& t : tables) {
        if (curve < static_cast<int>(valueAxes.size()) && valueAxes[static_cast<std::size_t>(curve)]->live &&
            t->RowCount() > 0)
            t->DeleteRows(std::min(ra, rb), std::min(std::max(ra, rb), t->RowCount() - 1));
        curve += std::max(t->ValueColumnCount() - 1, 0);
    }
}

// With attached tables the argument column belongs to no single table, so it has no settings; the
// diagram's own table gives the same settings for any column.
const DiagramSettings* TableDiagram::ColumnDiagramSettings(int c) const
{
    if (tables.empty())
        return Diagram();
    if (c <= 0)
        return nullptr;
    return Locate(c).table->Diagram();
}

bool TableDiagram::HasDiagramSettings() const
{
    if (tables.empty())
        return Diagram() != nullptr;
    return std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t->Diagram() != nullptr; });
}

bool TableDiagram::ColumnHasDiagramSettings(int c) const { return ColumnDiagramSettings(c) != nullptr; }

// Overwrites out with a two-column table of curve column c and the argument values that belong to
// it. The argument's name, unit and label are taken from the first table, those of the values from
// the curve's own.
TableD& TableDiagram::ExtractColumnTable(TableD& out, int c, bool recordColumn)
{
    out = TableD(2, 0, recordColumn);
    const std::int64_t rows = ColumnRowCount(c);
    for (std::int64_t r = 0; r < rows; ++r) {
        const double row[2] = {*ArgumentPtr(c, r), *ValuePtr(c, r)};
        out.AddRow(row);
    }
    TableD* first = FirstTable();
    const Located l = Locate(c);
    std::vector<std::string> names{first->Table::ColumnName(0), l.table->Table::ColumnName(l.column)};
    out.SetColumnNames(&names);
    if (const Unit* u = first->ColumnUnit(0))
        out.SetColumnUnitD(0, *u);
    if (const Unit* u = l.table->ColumnUnit(l.column))
        out.SetColumnUnitD(1, *u);
    out.SetColumnLabel(0, first->ColumnLabel(0));
    out.SetColumnLabel(1, l.table->ColumnLabel(l.column));
    return out;
}

// Finds the finite extent of a column as its axis needs it: the common axis decides while separate
// axes are off, and the curve's own axis steps in if there is no common one. With nothing usable
// the result is 0 to 1, or anchor to 100 * anchor on a logarithmic axis.
void TableDiagram::ColumnRange(int column, double& min, double& max)
{
    DiagramAxis* axis = column == 0 ? argumentAxis.get() : (separateAxes ? ValueAxis(column - 1) : commonAxis.get());
    if (!axis && column > 0)
        axis = ValueAxis(column - 1);
    const bool log = axis && axis->IsLog();
    const double anchor = axis ? axis->log.anchor : 1.0;
    auto fallback = [&] {
        if (log) {
            min = anchor;
            max = 100 * anchor;
        } else {
            min = 0;
            max = 1;
        }
    };
    if ((column == 0 && MaxRowCount() == 0) || (column > 0 && ColumnRowCount(column) == 0)) {
        fallback();
        return;
    }
    bool found = false;
    auto take = [&](double v, bool first) {
        if (!std::isfinite(v))
            return;
        // Values a logarithm cannot take are skipped, except that one in the very first row brings
        // in the anchor as the starting limit. With anchor 1, the values 0, 5, 50 give 1 to 50,
        // while 5, 0, 50 give 5 to 50.
        if (log && (v <= 0 || IsWithinZeroTolerance(v))) {
            if (first && !found) {
                min = max = anchor;
                found = true;
            }
            return;
        }
        if (!found) {
            min = max = v;
            found = true;
        } else {
            min = std::min(min, v);
            max = std::max(max, v);
        }
    };
    if (column == 0 && !tables.empty()) {
        bool first = true;
        for (auto& t : tables)
            for (std::int64_t r = 0; r < t->RowCount(); ++r) {
                take(t->Cell(0, r), first);
                first = false;
            }
    } else {
        const std::int64_t rows = column == 0 ? RowCount() : ColumnRowCount(column);
        // The cells of a column lie at equal distances in their table.
        const double* cells = column == 0 ? &Cell(0, 0) : ValuePtr(column, 0);
        // The distance between rows is measured from the first two cells. With a single row there
        // is no second cell to ask for, and a step of 0 is enough.
        const std::ptrdiff_t step = rows > 1 ? (column == 0 ? &Cell(0, 1) : ValuePtr(column, 1)) - cells : 0;
        std::int64_t r = 0;
        if (!log) {
            // The same minimum and maximum as take() gives, without its checks at every cell.
            for (; r < rows && !found; ++r)
                take(cells[r * step], r == 0);
            // If no finite value turned up, r has already reached rows; the loop below is then
            // skipped and min and max are left for the fallback.
            double lo = min, hi = max;
            for (; r < rows; ++r) {
                const double v = cells[r * step];
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            if (found) {
                min = lo;
                max = hi;
            }
        }
        // A linear axis arrives here with r equal to rows, so this loop does work for logarithmic
        // axes alone.
        for (; r < rows; ++r)
            take(cells[r * step], r == 0);
    }
    if (!found)
        fallback();
}

// The range over all curves for one shared axis. If any value axis is logarithmic the whole range
// is treated so, and a logarithmic common axis takes precedence for the anchor. Unlike in
// ColumnRange, a non-positive value counts as the anchor in whichever row it stands: with anchor
// 1, the values 5, 0, 50 give 1 to 50.
Range TableDiagram::CommonRange()
{
    const DiagramAxis* logAxis = nullptr;
    for (const auto& a : valueAxes)
        if (a->IsLog()) {
            logAxis = a.get();
            break;
        }
    if (commonAxis && commonAxis->IsLog())
        logAxis = commonAxis.get();
    const int curves = CurveCount();
    if (MaxRowCount() == 0 || curves == 0)
        return logAxis ? Range{logAxis->log.anchor, 100 * logAxis->log.anchor} : Range{0, 1};
    bool found = false;
    Range r{0, 1};
    for (int c = 1; c <= curves; ++c) {
        const std::int64_t rows = ColumnRowCount(c);
        for (std::int64_t row = 0; row < rows; ++row) {
            double v = *ValuePtr(c, row);
            if (!std::isfinite(v))
                continue;
            if (logAxis && (v <= 0 || IsWithinZeroTolerance(v)))
                v = logAxis->log.anchor;
            if (!found) {
                r = {v, v};
                found = true;
            } else {
                r.low = std::min(r.low, v);
                r.high = std::max(r.high, v);
            }
        }
    }
    if (!found)
        return logAxis ? Range{logAxis->log.anchor, 100 * logAxis->log.anchor} : Range{0, 1};
    return r;
}

// An index out of range is pulled to the nearest curve. When the common axis is not in use there
// must be at least one value axis.
DiagramAxis& TableDiagram::CurveAxis(int i)
{
    if (!separateAxes && commonAxis)
        return *commonAxis;
    return *valueAxes[static_cast<std::size_t>(std::clamp<int>(i, 0, static_cast<int>(valueAxes.size()) - 1))];
}

// ---- Update from result tables -------------------------------------------------------------------------

void UpdateDiagramFromTable(TableDiagram& d, TableD& table, bool sameArgument, bool repaint)
{
    const int c = d.GetDiagramColumnCount();
    struct Kept {
        bool live;
        LogScale log;
        std::string title;
    };
    std::vector<Kept> kept;
    LogScale argumentLog;
    bool argumentIsLog = false, anyValueLog = false;
    std::vector<EaselPen> oldPens = d.pens;
    std::string argumentTitle, commonTitle;
    DiagramOptions saved = d.Options();
    std::string face = d.fontFace;
    // The options' font keeps its size in pixels across the rebuild.
    const double fontDevice = std::trunc(10 * d.WorldToDeviceLengthY(saved.fontSize));
    if (c > 0) {
        const Unit* argUnit = d.GetDiagramColumnUnit(0);
        const double si = argUnit ? argUnit->factor : 1.0;
        // Converts the new arguments to the unit the diagram already shows: a table factor of 60
        // against a diagram factor of 1 turns 2 into 120. A zero factor counts as 1 to avoid the
        // division.
        const double scale = table.Factor(0) / (si != 0 ? si : 1.0);
        if (scale != 1.0)
            for (std::int64_t r = 0; r < table.RowCount(); ++r)
                table.Cell(0, r) *= scale;
        for (auto& a : d.valueAxes) {
            kept.push_back({a->live, a->log, a->title});
            anyValueLog = anyValueLog || a->IsLog();
        }
        argumentLog = d.argumentAxis->log;
        argumentIsLog = d.argumentAxis->IsLog();
        argumentTitle = d.argumentAxis->title;
        if (d.commonAxis)
            commonTitle = d.commonAxis->title;
    }
    std::vector<std::unique_ptr<TableD>> attach;
    if (sameArgument) {
        // Without rows there is no argument to append to, so the diagram's own table is replaced
        // by one holding just the new argument column; the loop below then adds the curves to it.
        if (d.MaxRowCount() == 0) {
            d.ClearDiagram();
            static_cast<TableD&>(d) = TableD(0, 0, false);
            TableD argumentOnly(1, 0, false);
            for (std::int64_t r = 0; r < table.RowCount(); ++r)
                argumentOnly.AddRow(&table.Cell(0, r));
            static_cast<TableD&>(d) = argumentOnly;
            std::vector<std::string> nm{table.Table::ColumnName(0)};
            d.Table::SetColumnNames(&nm);
            if (const Unit* u = table.ColumnUnit(0))
                d.SetColumnUnitD(0, *u);
        }
        for (int k = 1; k < table.ValueColumnCount(); ++k)
            d.AppendColumn(table, k, 1.0);
    } else {
        // The diagram's own curves must be copied out before ClearDiagram deletes their rows. Each
        // gets a table with its own argument, because the new data may have different argument
        // values.
        if (d.tables.empty()) {
            for (int curve = 0; curve + 1 < c; ++curve) {
                auto t = std::make_unique<TableD>();
                d.ExtractColumnTable(*t, curve + 1, false);
                // A placeholder column with neither rows nor an argument name is not worth a table
                // and is dropped.
                if (t->RowCount() == 0 && t->Table::ColumnName(0).empty())
                    continue;
                attach.push_back(std::move(t));
            }
        } else {
            attach = std::move(d.tables);
        }
        d.ClearDiagram();
        d.tables = std::move(attach);
        // A table with one curve is copied whole. One with several is split so that table i holds
        // curve i, which RemoveCurve, SwapCurves and KeepCurveCopies index by. Reading up to
        // ColumnLength leaves out rows beyond a short column's end.
        if (table.ValueColumnCount() <= 2)
            d.tables.push_back(std::make_unique<TableD>(table));
        else
            for (int k = 1; k < table.ValueColumnCount(); ++k) {
                auto t = std::make_unique<TableD>(2, 0, false);
                for (std::int64_t r = 0; r < table.ColumnLength(k); ++r) {
                    const double row[2] = {table.Cell(0, r), table.Cell(k, r)};
                    t->AddRow(row);
                }
                std::vector<std::string> nm{table.Table::ColumnName(0), table.Table::ColumnName(k)};
                t->SetColumnNames(&nm);
                if (const Unit* u = table.ColumnUnit(0))
                    t->SetColumnUnitD(0, *u);
                if (const Unit* u = table.ColumnUnit(k))
                    t->SetColumnUnitD(1, *u);
                t->SetColumnLabel(0, table.ColumnLabel(0));
                t->SetColumnLabel(1, table.ColumnLabel(k));
                d.tables.push_back(std::move(t));
            }
    }
    // Rebuild.
    const int n = d.GetDiagramColumnCount();
    std::vector<std::string> names, labels;
    std::vector<Unit> units;
    for (int col = 0; col < n; ++col) {
        names.push_back(d.ColumnName(col));
        const Unit* u = d.GetDiagramColumnUnit(col);
        units.push_back(u ? *u : Unit{});
        labels.push_back(d.DiagramColumnLabel(col));
    }
    const double lastWidth = oldPens.empty() ? 0 : oldPens.back().width;
    std::vector<EaselPen> pens(static_cast<std::size_t>(n));
    const CurveColoursRecord& colours = CurveColours();
    for (int col = 0; col < n; ++col) {
        // Existing columns keep their pens by position. New ones walk through the palette and
        // start again at its end: with 7 colours, column 9 takes entry 8 % 7 = 1. They get the
        // width of the last old pen.
        if (col < c && static_cast<std::size_t>(col) < oldPens.size())
            pens[col] = oldPens[col];
        else
            pens[col] = {static_cast<std::int32_t>(colours.colours[col == 0 ? 0 : (col - 1) % colours.count]),
                         kPenSolid, lastWidth};
    }
    // Painting is held back because the new axes do not yet have their old scales, titles and live
    // flags.
    d.Init(n, pens, names, units, &labels, false);
    // Restore.
    if (argumentIsLog) {
        d.argumentAxis->kind = 1;
        d.argumentAxis->log = argumentLog;
    }
    for (int i = 0; i + 1 < n; ++i) {
        DiagramAxis& a = *d.valueAxes[i];
        // One logarithmic value axis makes them all logarithmic after the rebuild, so the curves
        // stay comparable. Axes that are new take over the scale of the first old one.
        if (anyValueLog) {
            a.kind = 1;
            a.log = i < static_cast<int>(kept.size()) ? kept[i].log : kept.front().log;
        }
        // c counted the argument too, so old curves end at c - 2: with c = 3, curves 0 and 1 are
        // restored and curve 2 is new. New curves start as not live, so ClearLiveRows leaves
        // attached ones alone.
        if (i >= c - 1)
            a.live = false;
        else if (i < static_cast<int>(kept.size())) {
            a.title = kept[i].title;
            a.live = kept[i].live;
        }
    }
    if (c > 0)
        d.argumentAxis->title = argumentTitle;
    d.fontFace = face;
    DiagramOptions& o = d.Options();
    o.useFaceName = saved.useFaceName;
    o.measureFont = saved.measureFont;
    o.fontFace = saved.fontFace;
    o.fontHeight = saved.fontHeight;
    o.fontSize = saved.useFaceName || d.scaleY == 0
                     ? saved.fontSize
                     : static_cast<float>(std::fabs(d.DeviceToWorldLengthY(fontDevice / 10)));
    d.SetArgumentDivisions(saved.xDivisions);
    d.SetValueDivisions(saved.yDivisions, false);
    o.autoScale = saved.autoScale;
    // Left set even when nothing is painted here, so that the next Paint still fits the axes to
    // the added data.
    d.rescalePending = true;
    if (repaint)
        d.Paint(nullptr);
}

// Rebuilds the diagram from its present data with palette pens of width 0. The axes are new
// objects, so edited titles go back to the column names and former axis settings are dropped.
void ResetColumns(TableDiagram& d)
{
    const int n = d.GetDiagramColumnCount();
    std::vector<std::string> names, labels;
    std::vector<Unit> units;
    std::vector<EaselPen> pens(static_cast<std::size_t>(n));
    const CurveColoursRecord& colours = CurveColours();
    for (int col = 0; col < n; ++col) {
        names.push_back(d.ColumnName(col));
        const Unit* u = d.GetDiagramColumnUnit(col);
        units.push_back(u ? *u : Unit{});
        labels.push_back(d.DiagramColumnLabel(col));
        pens[col] = {static_cast<std::int32_t>(colours.colours[col == 0 ? 0 : (col - 1) % colours.count]), kPenSolid,
                     0};
    }
    d.Init(n, pens, names, units, &labels, true);
    d.Paint(nullptr);
}

// Freezes the live curves and continues them as new ones. The original stays in its place, is
// marked with stars and stops being live, while an unmarked copy appended at the end becomes the
// live curve. Without a live curve or any rows it calls the warning hook, if one is set, and
// returns false with the diagram unchanged.
bool KeepCurveCopies(TableDiagram& d, int copyNumber)
{
    const int curves = d.CurveCount();
    int live = 0;
    if (d.MaxRowCount() > 0)
        for (int i = 0; i < curves; ++i)
            live += d.IsCurveLive(i) ? 1 : 0;
    if (live == 0) {
        if (WarningHook())
            WarningHook()(483, 44);
        return false;
    }
    const std::vector<EaselPen> savedPens = d.pens;
    // The number of stars tells the copies apart: copyNumber 0 turns T into T*, and 1 turns it
    // into T**. At least one star is needed, since the live flags are decided by it at the end.
    const std::string marks(static_cast<std::size_t>(copyNumber) + 1, '*');
    std::vector<int> frozen;
    std::vector<int> liveCurves;
    // The list is fixed before the loop adds curves. Copies go to the end, so the collected
    // indices remain valid throughout.
    for (int i = 0; i < curves; ++i)
        if (d.IsCurveLive(i))
            liveCurves.push_back(i);
    for (int a : liveCurves) {
        TableD copy;
        d.ExtractColumnTable(copy, a + 1, false);
        const std::string name = d.ColumnName(a + 1) + marks;
        const std::string title = d.valueAxes[a]->title + marks;
        // The update rebuilds the axes and leaves one attached table per curve, so the marked
        // title and name have to be written afterwards, through the new axis and table a.
        UpdateDiagramFromTable(d, copy, false, false);
        d.valueAxes[a]->title = title;
        const auto l = d.Tables().empty() ? nullptr : d.Tables()[a].get();
        if (l) {
            std::vector<std::string> names{l->Table::ColumnName(0), name};
            l->SetColumnNames(&names);
        }
        frozen.push_back(a + 1);
    }
    // Pens: frozen sources take new colours, the other columns the saved pens in order.
    const int n = d.GetDiagramColumnCount();
    const CurveColoursRecord& colours = CurveColours();
    int colourIndex = curves;
    std::size_t nextSaved = 1;
    double lastWidth = savedPens.empty() ? 0 : savedPens[0].width;
    d.pens[0] = savedPens.empty() ? EaselPen{} : savedPens[0];
    for (int col = 1; col < n; ++col) {
        // The saved pens go in order to the columns that were not frozen. With two live curves,
        // columns 1 and 2 get new colours while the copies in columns 3 and 4 take saved pens 1
        // and 2, so the running curves keep their look. New colours start at entry curves and
        // return to 0 after 6: five curves with three frozen use 5, 6 and 0.
        if (std::find(frozen.begin(), frozen.end(), col) != frozen.end()) {
            if (colourIndex > 6)
                colourIndex = 0;
            d.pens[col] = {static_cast<std::int32_t>(colours.colours[colourIndex++]), kPenSolid, lastWidth};
        } else if (nextSaved < savedPens.size()) {
            d.pens[col] = savedPens[nextSaved++];
            lastWidth = d.pens[col].width;
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        // The star in the name decides, so curves frozen by earlier calls stay frozen, and any
        // column without a star becomes live.
        if (d.ColumnName(i + 1).find('*') != std::string::npos)
            d.ClearCurveLive(i);
        else
            d.SetCurveLive(i);
    }
    return true;
}

}  // namespace monitors
