// Painting of the diagram: layout, background and grid, the argument axis along the bottom, one value axis
// per curve in strips on the left (or one common axis), the current-curve marker, the curves clipped to the
// plot area, the value cursor, and the scroll ranges that follow each full paint.
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {
namespace {
std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
std::string AxisTitle(const DiagramAxis& a, bool withTitle)
{
    std::string text = withTitle ? a.title + "  " : std::string();
    const std::string exponent = TrimRight(a.exponentText);
    text += exponent;
    if (withTitle && !a.unitText.empty())
        text += (exponent.empty() ? "" : " ") + a.unitText;
    return text;
}
}  // namespace

void TableDiagram::Layout()
{
    const double h = WorldHeight();
    const int n = GetDiagramColumnCount();
    separateAxes = LayoutDiagram(margins, h, n, TickLabelDigits(), separateAxesAllowed, plot, axisStripRight);
    if (!separateAxes && !commonAxis) {
        const DiagramAxis* first = valueAxes.empty() ? nullptr : valueAxes.front().get();
        commonAxis = std::make_unique<DiagramAxis>(first ? first->divisions : options->yDivisions, 0);
        if (first && first->IsLog()) {
            commonAxis->kind = 1;
            commonAxis->log = first->log;
        }
    }
}

float TableDiagram::MillimetresToWorld(double mm) const
{
    return static_cast<float>(std::fabs(DeviceToWorldLengthY(MillimetresToLogical(mm))));
}

QFont TableDiagram::OptionsFont() const
{
    QFont font;
    QStringList families;
    if (!options->fontFace.empty() && options->fontFace != "None")
        families << QString::fromStdString(options->fontFace);
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    font.setPixelSize(std::max(1, options->fontHeight));
    return font;
}

double TableDiagram::LabelWidth(const std::string& label)
{
    const double u = margins.layoutUnit;
    if (mappingKind != 0)
        return label.size() * margins.digitWidth * u;
    if (options->measureFont) {
        // Measured on the device with the options' font (or the painter's own when the face is used).
        const QFont font = options->useFaceName && painter_ ? painter_->font() : OptionsFont();
        return std::fabs(DeviceToWorldLengthX(TextAdvance(font, QString::fromStdString(label))));
    }
    return TextWorldLength(label.c_str(), margins.labelTextHeight * u, margins.digitWidth * u, fontFace, 0);
}

void TableDiagram::LabelText(const std::string& label, std::uint32_t colour, double height, double width, double x,
                             double y)
{
    if (options->measureFont) {
        const QFont font = options->useFaceName && painter_ ? painter_->font() : OptionsFont();
        TextOutWorld(label.c_str(), colour, x, y, font);
        return;
    }
    DrawText(label.c_str(), colour, height, width, x, y, fontFace, 0);
}

double TableDiagram::LabelHeight() const
{
    if (!options->useFaceName && options->measureFont)
        return std::fabs(DeviceToWorldLengthY(QFontMetricsF(OptionsFont()).height()));
    return margins.labelTextHeight * margins.layoutUnit;
}

void TableDiagram::AutomaticRange(DiagramAxis& axis, int column, bool common, int divisions)
{
    if (axis.divisions != divisions)
        axis.ResetLabels(divisions);
    Range r;
    if (rescalePending && !axis.fixedRange) {
        if (common)
            r = CommonRange();
        else
            ColumnRange(column, r.low, r.high);
        if (appending) {
            const double w = r.high - r.low;
            if (common && !axis.IsLog()) {
                r.low -= margins.extendFraction * w;
                r.high += margins.extendFraction * w;
            } else {
                bool rising = true;
                if (column == 0) {
                    const std::int64_t rows = tables.empty() ? RowCount() : FirstTable()->RowCount();
                    if (rows >= 2)
                        rising = !(*ArgumentPtr(0, rows - 1) < *ArgumentPtr(0, rows - 2));
                } else {
                    const std::int64_t rows = ColumnRowCount(column);
                    if (rows >= 2)
                        rising = !(*ValuePtr(column, rows - 1) < *ValuePtr(column, rows - 2));
                }
                if (rising)
                    r.high += margins.extendFraction * w;
                else
                    r.low -= margins.extendFraction * w;
            }
        }
    } else if (!axis.rangeValid) {
        if (common)
            r = CommonRange();
        else
            ColumnRange(column, r.low, r.high);
    } else {
        return;
    }
    axis.SetRange(axis.Ticks(r, false));
    axis.rangeValid = true;
}

void TableDiagram::Paint(QPaintDevice* device)
{
    // The window's picture is drawn whole: the segments waiting for it are in it.
    if (!device)
        pendingFrom_.clear();
    if (options->autoScale)
        ChooseDivisions();
    if (!BeginDraw(device))
        return;
    const double h = SetWorldIsotropic(0, 0, 1);
    Layout();
    if (h == 0) {
        EndDraw();
        return;
    }
    ++fullPaints_;
    FillBackground();
    DrawGrid();
    const int curves = std::min(CurveCount(), static_cast<int>(valueAxes.size()));
    if (argumentAxis && GetDiagramColumnCount() > 0) {
        DrawArgumentAxis();
        if (separateAxes) {
            const int current = std::clamp<int>(options->currentCurve, 0, std::max(curves - 1, 0));
            for (int i = 0; i < curves; ++i) {
                if (options->sameUnitSameScale && curves > 0) {
                    DiagramAxis& cur = *valueAxes[current];
                    DiagramAxis& a = *valueAxes[i];
                    if (i != current && a.unitText == cur.unitText &&
                        (!IsWithinZeroTolerance(a.low - cur.low) || !IsWithinZeroTolerance(a.high - cur.high))) {
                        a.fixedRange = true;
                        FitValueAxis(i, cur.GetRange());
                    } else if (i == current) {
                        cur.fixedRange = true;
                        FitValueAxis(i, cur.GetRange());
                    }
                }
                DrawValueAxis(i);
            }
        } else if (curves > 0) {
            DrawCommonValueAxis();
        }
        UpdateScrollRanges();
    }
    const double u = margins.layoutUnit;
    if (separateAxes && curves >= 2 && mappingKind == 0 && !targetSet) {
        const int current = std::clamp<int>(options->currentCurve, 0, curves - 1);
        const double width = margins.markerTextHeight * u;
        DrawText("A", static_cast<std::uint32_t>(pens[current + 1].colour), margins.titleTextHeight * u, width,
                 axisStripRight[current] - width / 2, (margins.bottomMargin + margins.titleTextHeight) * u, fontFace,
                 0);
    }
    SetWorld(0, 0, 1, h);
    SetViewport(plot.left, plot.bottom, plot.right, plot.top);
    for (int i = 0; i < curves; ++i)
        DrawCurve(i);
    EndDraw();
    if (ValueCursorShown())
        DrawValueCursor(cursorRow, device);
    paintedOnce = true;
}

void TableDiagram::TitleText(const std::string& text, std::uint32_t colour, double height, double width, double x,
                             double y, int escapement)
{
    if (options->useFaceName) {
        DrawText(text.c_str(), colour, height, width, x, y, fontFace, escapement);
        return;
    }
    // The font of the options (its face and pixel height), turned for upward titles.
    const QFont font = OptionsFont();
    const std::uint32_t out = OutputColour(colour);
    WriteText(QString::fromUtf8(text.c_str()), ColourFromRef(out), font, DevicePoint(x, y), escapement);
}

void TableDiagram::DrawGrid()
{
    if (valueAxes.empty() || !argumentAxis)
        return;
    const int g = options->gridPerDivision;
    const DiagramAxis& first = (!separateAxes && commonAxis) ? *commonAxis : *valueAxes.front();
    const EaselPen normal{GridColour(), kPenSolid, 0};
    const EaselPen bold{GridColour(), kPenSolid, 0.005};
    auto zeroIndex = [g](const DiagramAxis& a) {
        const double w = double(a.high) - a.low;
        if (g == 0 || IsWithinZeroTolerance(w) || a.divisions == 0)
            return -1;
        return static_cast<int>(std::lround(-a.low / (w / (g * a.divisions))));
    };
    int zy = zeroIndex(first);
    if (zy >= 0 && separateAxes)
        for (const auto& a : valueAxes)
            if (zeroIndex(*a) != zy || a->unitText != first.unitText)
                zy = -1;
    const int zx = zeroIndex(*argumentAxis);
    const int nh = g * first.divisions;
    for (int i = 1; i <= nh; ++i) {
        const double y = plot.bottom + (double(plot.top) - plot.bottom) / nh * i;
        MoveTo(plot.left, y);
        LineTo(options->boldZeroLines && i == zy ? bold : normal, plot.right, y);
    }
    const int nv = g * argumentAxis->divisions;
    for (int i = 1; i <= nv; ++i) {
        const double x = plot.left + (double(plot.right) - plot.left) / nv * i;
        MoveTo(x, plot.bottom);
        LineTo(options->boldZeroLines && i == zx ? bold : normal, x, plot.top);
    }
}

void TableDiagram::DrawArgumentAxis()
{
    DiagramAxis& a = *argumentAxis;
    AutomaticRange(a, 0, false, a.divisions);
    const double u = margins.layoutUnit;
    const double w = margins.digitWidth * u, h = margins.labelTextHeight * u, gap = margins.tickGap * u;
    const std::uint32_t colour = static_cast<std::uint32_t>(pens[0].colour);
    const EaselPen axisPen{pens[0].colour, kPenSolid, 0};
    MoveTo(plot.left, plot.bottom);
    LineTo(axisPen, plot.right, plot.bottom);
    const int n = std::max<int>(a.divisions, 1);
    double widest = 0;
    std::vector<double> widths(a.tickLabels.size());
    for (std::size_t i = 0; i < a.tickLabels.size(); ++i) {
        widths[i] = LabelWidth(a.tickLabels[i]);
        widest = std::max(widest, widths[i]);
    }
    const double v = (double(plot.right) - plot.left) / n;
    int k = 1;
    if (widest > v)
        for (k = 2; k < 32767 && widest > k * v; ++k) {}
    auto label = [&](int i) {
        const double x = plot.left + i * v - widths[static_cast<std::size_t>(i)];
        LabelText(a.tickLabels[static_cast<std::size_t>(i)], colour, h, w, x, plot.bottom - gap);
    };
    label(0);
    int lastDrawn = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = plot.left + i * v;
        MoveTo(x, plot.bottom - gap);
        LineTo(axisPen, x, plot.bottom);
        if (i % k == 0) {
            label(i);
            lastDrawn = i;
        } else if (i == n && widths[static_cast<std::size_t>(i)] < (i - lastDrawn) * v) {
            label(i);
        }
    }
    const std::string title = AxisTitle(a, true);
    const double titleHeight = options->useFaceName ? margins.titleTextHeight : options->fontSize;
    TitleText(title, colour, h, w, plot.left + (double(plot.right) - plot.left - title.size() * w) / 2,
              (margins.bottomMargin + titleHeight) * u, 0);
}

void TableDiagram::DrawValueAxis(int i)
{
    DiagramAxis& a = *valueAxes[static_cast<std::size_t>(i)];
    const int m = std::max<int>(valueAxes.front()->divisions, 1);
    AutomaticRange(a, i + 1, false, m);
    const double u = margins.layoutUnit;
    const double x = axisStripRight[static_cast<std::size_t>(i)];
    const double f = LabelHeight(), w = margins.digitWidth * u;
    const std::uint32_t colour = static_cast<std::uint32_t>(pens[static_cast<std::size_t>(i) + 1].colour);
    const EaselPen axisPen{pens[static_cast<std::size_t>(i) + 1].colour, kPenSolid, 0};
    MoveTo(x, plot.bottom);
    LineTo(axisPen, x, plot.top);
    for (int j = 0; j <= m && static_cast<std::size_t>(j) < a.tickLabels.size(); ++j) {
        const double y = plot.bottom + (double(plot.top) - plot.bottom) / m * j;
        MoveTo(x, y);
        LineTo(axisPen, x - margins.tickGap * u, y);
        const std::string& label = a.tickLabels[static_cast<std::size_t>(j)];
        LabelText(label, colour, f, w, x - LabelWidth(label), y + f);
    }
    const std::string title = AxisTitle(a, true);
    const int d = TickLabelDigits();
    // The strip's left edge plus the gap, so that the title stays clear of the labels of the strip before.
    (void)d;
    const double tx = (AxisStripWidth(margins, TickLabelDigits()) * i + margins.leftMargin + margins.tickGap) * u;
    double charWidth = w;
    const double titleHeight = margins.titleTextHeight * u;
    if (mappingKind == 0 && !title.empty()) {
        const double end = plot.bottom + TextWorldLength(title.c_str(), titleHeight, charWidth, fontFace, 900);
        if (end > plot.top)
            charWidth = (double(plot.top) - plot.bottom) / title.size();
    }
    TitleText(title, colour, titleHeight, charWidth, tx, plot.bottom, 900);
    // A sample of the curve's line beside the title.
    const double xt = tx + 1.2 * f;
    EaselPen sample = pens[static_cast<std::size_t>(i) + 1];
    sample.width = MillimetresToWorld(sample.width);
    MoveTo(xt, plot.bottom);
    LineTo(sample, xt, plot.bottom + 2 * (double(plot.top) - plot.bottom) / m);
}

void TableDiagram::DrawCommonValueAxis()
{
    DiagramAxis& a = *commonAxis;
    const int m = std::max<int>(valueAxes.empty() ? a.divisions : valueAxes.front()->divisions, 1);
    AutomaticRange(a, 1, true, m);
    const double u = margins.layoutUnit;
    const double x = axisStripRight.front();
    const double f = margins.labelTextHeight * u, w = margins.digitWidth * u;
    const std::uint32_t colour = static_cast<std::uint32_t>(pens[0].colour);
    const EaselPen axisPen{pens[0].colour, kPenSolid, 0};
    MoveTo(x, plot.bottom);
    LineTo(axisPen, x, plot.top);
    for (int j = 0; j <= m && static_cast<std::size_t>(j) < a.tickLabels.size(); ++j) {
        const double y = plot.bottom + (double(plot.top) - plot.bottom) / m * j;
        MoveTo(x, y);
        LineTo(axisPen, x - margins.tickGap * u, y);
        const std::string& label = a.tickLabels[static_cast<std::size_t>(j)];
        LabelText(label, colour, f, w, x - LabelWidth(label), y + f);
    }
    const std::string title = AxisTitle(a, false);
    TitleText(title, colour, margins.titleTextHeight * u, w, (double(margins.tickGap) + margins.leftMargin) * u,
              plot.bottom, 900);
}

double TableDiagram::TransformX(const DiagramAxis& x, double v) const
{
    const double lo = x.low, hi = x.high;
    if (x.IsLog()) {
        if (v <= 0 || IsWithinZeroTolerance(v))
            v = lo - 0.001 * lo;
        return plot.left + (std::log(v) - std::log(lo)) * (double(plot.right) - plot.left) / std::log(hi / lo);
    }
    return plot.left + (v - lo) * (double(plot.right) - plot.left) / (hi - lo);
}

double TableDiagram::TransformY(const DiagramAxis& y, double v) const
{
    const double lo = y.low, hi = y.high;
    if (y.IsLog()) {
        if (v <= 0 || IsWithinZeroTolerance(v))
            v = lo - 0.001 * lo;
        return plot.bottom + (std::log(v) - std::log(lo)) * (double(plot.top) - plot.bottom) / std::log(hi / lo);
    }
    return plot.bottom + (v - lo) * (double(plot.top) - plot.bottom) / (hi - lo);
}

void TableDiagram::DrawCurve(int curve)
{
    const DiagramAxis& X = *argumentAxis;
    const DiagramAxis& A = CurveAxis(curve);
    const int c = curve + 1;
    const std::int64_t rows = ColumnRowCount(c);
    if (rows == 0 || IsWithinZeroTolerance(double(X.high) - X.low) || IsWithinZeroTolerance(double(A.high) - A.low))
        return;
    const bool linear = BothLinear(X, A);
    SetViewport(plot.left, plot.bottom, plot.right, plot.top);
    if (linear && !Zoom(X.low, A.low, X.high, A.high))
        return;
    EaselPolyline& line = curveLine_;
    line.Reset(this, MaxRowCount());
    line.pen = pens[static_cast<std::size_t>(c)];
    line.pen.width = MillimetresToWorld(line.pen.width);
    // Thousands of rows in a pixel column draw as the column's span.
    line.ReduceColumns(ThinSolidOnImage(line.pen));
    CurveClipper clipper(
        {X.low, X.high, A.low, A.high},
        [&](double x, double y) {
            if (linear)
                line.AddPoint(x, y);
            else
                line.AddPoint(TransformX(X, x), TransformY(A, y));
        },
        [&] {
            line.Draw();
            line.Restart();
        });
    // The cells of a column lie at equal distances in their table.
    const double* xs = ArgumentPtr(c, 0);
    const double* ys = ValuePtr(c, 0);
    const std::ptrdiff_t xStep = rows > 1 ? ArgumentPtr(c, 1) - xs : 0;
    const std::ptrdiff_t yStep = rows > 1 ? ValuePtr(c, 1) - ys : 0;
    if (linear && !line.ReducesColumns()) {
        // Points inside the box, after one inside, go straight to the polyline.
        PixelMapper mapper(*this);
        for (std::int64_t r = 0; r < rows; ++r) {
            const double x = xs[r * xStep], y = ys[r * yStep];
            if (clipper.AddInside(x, y))
                line.Append(mapper.Map(x, y));
        }
        clipper.Finish();
        return;
    }
    if (linear) {
        // The polyline keeps a pixel column's first, lowest, highest and last points. The rows of one
        // logical column land in one pixel column, and the mapping keeps the order of the values, so their
        // first, lowest, highest and last values give those points: the rest are not mapped.
        PixelMapper mapper(*this);
        std::int64_t r = 0;
        while (r < rows) {
            const double x = xs[r * xStep], y = ys[r * yStep];
            if (!clipper.ContinuesInside(x, y)) {
                clipper.Add(x, y);
                ++r;
                continue;
            }
            const double lx = mapper.LogicalX(x);
            if (!PixelMapper::Direct(lx)) {
                clipper.Continue(x, y);
                line.Append(mapper.Map(x, y));
                ++r;
                continue;
            }
            // The rows after it while they stay inside the box and on its logical column.
            const int column = RoundDevice(lx);
            const std::int64_t start = r;
            double first = y, low = y, high = y, last = y, lastX = x;
            for (++r; r < rows; ++r) {
                const double xr = xs[r * xStep], yr = ys[r * yStep];
                if (!clipper.ContinuesInside(xr, yr))
                    break;
                const double l = mapper.LogicalX(xr);
                if (!PixelMapper::Direct(l) || RoundDevice(l) != column)
                    break;
                lastX = xr;
                last = yr;
                low = std::min(low, yr);
                high = std::max(high, yr);
            }
            clipper.Continue(lastX, last);
            const double l0 = mapper.LogicalY(low), l1 = mapper.LogicalY(high);
            if (PixelMapper::Direct(l0) && PixelMapper::Direct(l1) && (l0 < 0) == (l1 < 0)) {
                line.Append(mapper.Map(x, first));
                line.Append(mapper.Map(x, low));
                line.Append(mapper.Map(x, high));
                line.Append(mapper.Map(x, last));
            } else {
                // Some rows are clamped to the device range: each is mapped as it is.
                for (std::int64_t k = start; k < r; ++k)
                    line.Append(mapper.Map(xs[k * xStep], ys[k * yStep]));
            }
        }
        clipper.Finish();
        return;
    }
    for (std::int64_t r = 0; r < rows; ++r) {
        double x = xs[r * xStep], y = ys[r * yStep];
        if (X.IsLog() && std::isfinite(x) && (x <= 0 || IsWithinZeroTolerance(x)))
            x = X.low - 0.001 * X.low;
        if (A.IsLog() && std::isfinite(y) && (y <= 0 || IsWithinZeroTolerance(y)))
            y = A.low - 0.001 * A.low;
        clipper.Add(x, y);
    }
    clipper.Finish();
}

void TableDiagram::SelectNextCurve(QPaintDevice* device)
{
    const int curves = std::min(CurveCount(), static_cast<int>(valueAxes.size()));
    if (!separateAxes || curves < 2)
        return;
    appending = false;
    options->currentCurve = static_cast<std::int16_t>((options->currentCurve + 1) % curves);
    const bool rescale = rescalePending;
    rescalePending = false;
    Paint(device);
    rescalePending = rescale;
}

void TableDiagram::DrawValueCursor(std::int64_t row, QPaintDevice* device)
{
    if (MaxRowCount() == 0)
        return;
    if (tables.empty() && HasArgumentColumn()) {
        row = RowOfRecord(row);
        cursorHintRow = static_cast<std::int32_t>(row);
    }
    if (!BeginDraw(device))
        return;
    const double h = SetWorldIsotropic(0, 0, 1);
    if (h != 0) {
        SetWorld(0, 0, 1, h);
        for (int i = 0; i < std::min(CurveCount(), static_cast<int>(valueAxes.size())); ++i) {
            if (!valueAxes[static_cast<std::size_t>(i)]->live || !SetCurveTransform(i))
                continue;
            if (ValueCursorShown())
                EraseValueCursor(i);
            if (row < ColumnRowCount(i + 1)) {
                const QPointF p = CurvePoint(i, *ArgumentPtr(i + 1, row), *ValuePtr(i + 1, row));
                DrawCross(static_cast<std::uint32_t>(pens[static_cast<std::size_t>(i) + 1].colour), p.x(), p.y());
            }
        }
    }
    EndDraw();
    cursorRow = static_cast<std::int32_t>(row);
    ValueCursorShown() = true;
}

void TableDiagram::EraseValueCursor(int curve)
{
    const std::int64_t rows = ColumnRowCount(curve + 1);
    if (!IsCurveLive(curve) || cursorRow >= MaxRowCount() || cursorRow >= rows || !mapped)
        return;
    const QPointF p = CurvePoint(curve, *ArgumentPtr(curve + 1, cursorRow), *ValuePtr(curve + 1, cursorRow));
    EraseCross(p.x(), p.y());
    // The curve under the cross comes back: the segments that meet at the cursor point.
    if (cursorRow >= 1)
        DrawRows(curve, cursorRow - 2, std::min<std::int64_t>(cursorRow + 1, rows - 1));
}

namespace {
std::int16_t Short(double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); }
int RoundUpToMultiple(double v, int m)
{
    const int r = static_cast<int>(std::lround(v));
    if (m <= 0)
        return r;
    return ((r + m - 1) / m) * m;
}
}  // namespace

void TableDiagram::UpdateScrollRanges()
{
    if (!argumentAxis)
        return;
    // The ranges of the own table's linear columns in one pass over its rows (ColumnRange gives the same).
    const int columns = ColumnCount();
    std::vector<Range> own;
    std::vector<char> have;
    const bool onePass = tables.empty() && !HasColumnLengths() && RowCount() > 0 && columns > 0;
    if (onePass) {
        // Finite cells only: a cell that is NaN or infinite passes neither bound.
        constexpr double kInf = std::numeric_limits<double>::infinity();
        constexpr double kMax = std::numeric_limits<double>::max();
        own.assign(static_cast<std::size_t>(columns), Range{kInf, -kInf});
        have.assign(static_cast<std::size_t>(columns), 0);
        const double* cells = &Cell(0, 0);
        const std::ptrdiff_t step = RowCount() > 1 ? &Cell(0, 1) - cells : 0;
        for (std::int64_t r = 0; r < RowCount(); ++r) {
            const double* row = cells + r * step;
            for (int c = 0; c < columns; ++c) {
                const double v = row[c];
                Range& k = own[static_cast<std::size_t>(c)];
                if (std::fabs(v) <= kMax) {
                    k.low = v < k.low ? v : k.low;
                    k.high = v > k.high ? v : k.high;
                }
            }
        }
        for (int c = 0; c < columns; ++c)
            have[static_cast<std::size_t>(c)] =
                own[static_cast<std::size_t>(c)].low <= own[static_cast<std::size_t>(c)].high;
    }
    auto ColumnRange = [&](int column, double& lo, double& hi) {
        DiagramAxis* axis =
            column == 0 ? argumentAxis.get() : (separateAxes ? ValueAxis(column - 1) : commonAxis.get());
        if (!axis && column > 0)
            axis = ValueAxis(column - 1);
        if (onePass && column >= 0 && column < columns && have[static_cast<std::size_t>(column)] && axis &&
            !axis->IsLog()) {
            lo = own[static_cast<std::size_t>(column)].low;
            hi = own[static_cast<std::size_t>(column)].high;
            return;
        }
        this->ColumnRange(column, lo, hi);
    };
    // Argument.
    hScrollStep = 1;
    {
        DiagramAxis& a = *argumentAxis;
        double dlo, dhi;
        ColumnRange(0, dlo, dhi);
        const double w = double(a.high) - a.low;
        const double div = w / std::max<int>(a.divisions, 1);
        if (div == 0 || !std::isfinite(div)) {
            hScrollPos = 10;
            hScrollMax = 20;
        } else if (a.IsLog()) {
            int p, m;
            a.LogScrollExtent(dlo, dhi, p, m);
            hScrollPos = Short(p);
            hScrollMax = Short(m);
        } else {
            const double step = std::floor((dhi - dlo) / (div * 32700)) + 1;
            hScrollStep = Short(std::max(step, 1.0));
            const double unit = hScrollStep * div;
            const double s = std::floor((dlo - w) / unit) * unit;
            const double e = std::ceil((w + dhi) / unit) * unit;
            hScrollPos = Short(std::round((a.low - s) / unit));
            hScrollMax = Short(RoundUpToMultiple((e - s) / unit, a.divisions) - 1);
        }
    }
    // Values.
    vScrollStep = 1;
    vScrollPos = vScrollMax = -1;
    if (valueAxes.empty())
        return;
    DiagramAxis* r = nullptr;
    double dlo = 0, dhi = 1;
    if (!separateAxes && commonAxis) {
        r = commonAxis.get();
        const Range c = CommonRange();
        dlo = c.low;
        dhi = c.high;
    } else {
        const int current = options->currentCurveOnly ? std::clamp<int>(options->currentCurve, 0, CurveCount() - 1) : 0;
        r = valueAxes[static_cast<std::size_t>(current)].get();
        ColumnRange(current + 1, dlo, dhi);
    }
    const double w = double(r->high) - r->low;
    const double c = w / std::max<int>(r->divisions, 1);
    if (c == 0 || !std::isfinite(c)) {
        vScrollPos = 10;
        vScrollMax = 20;
        return;
    }
    if (r->IsLog()) {
        int p, m;
        r->LogValueScrollExtent(dlo, dhi, p, m);
        vScrollPos = Short(p);
        vScrollMax = Short(m);
        return;
    }
    const double step = std::floor((dhi - dlo) / (c * 32700)) + 1;
    vScrollStep = Short(std::max(step, 1.0));
    const double unit = vScrollStep * c;
    double bottom = std::floor((dlo - w) / unit) * unit;
    double top = std::ceil((w + dhi) / unit) * unit;
    if (separateAxes && !options->currentCurveOnly) {
        // Every curve a target: each curve's extent laid onto the reference axis, one division a unit.
        for (int i = 1; i < CurveCount(); ++i) {
            DiagramAxis& ai = *valueAxes[static_cast<std::size_t>(i)];
            double lo_i, hi_i;
            ColumnRange(i + 1, lo_i, hi_i);
            const double wi = double(ai.high) - ai.low;
            const double ui = wi / std::max<int>(ai.divisions, 1);
            if (ai.IsLog() || ui == 0 || !std::isfinite(ui))
                continue;
            const double B = std::floor((lo_i - wi) / ui), T = std::ceil((wi + hi_i) / ui);
            top = std::max(top, r->low + (T * ui - ai.low) / ui * unit);
            bottom = std::min(bottom, r->low + (B * ui - ai.low) / ui * unit);
        }
    }
    vScrollPos = Short(std::round((top - r->high) / unit));
    vScrollMax = Short(RoundUpToMultiple((top - bottom) / unit, r->divisions) - 1);
}

}  // namespace monitors
