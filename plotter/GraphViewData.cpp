// Graph view: batches of points, auto-scaling, frozen copies and the settings the options dialog
// edits.
#include "plotter/GraphView.h"

#include <QPalette>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

// Feeds the points one by one to the groups that exist at the start, then tries to merge the
// groups split off on the way back into those. Finally it refits the axes or just repaints the
// grid.
void GraphView::addPlotsSegments(const QList<double>& keys, const QMap<int, QList<double>>& valuesByPlot)
{
    // One row is reused for all points: its keys stay fixed and only the values are replaced for
    // each abscissa.
    QMap<int, double> row;
    for (auto it = valuesByPlot.constBegin(); it != valuesByPlot.constEnd(); ++it)
        row.insert(it.key(), 0.0);
    // Taken before the loop because splits are appended to the same list. It separates the groups
    // that receive points from the new ones and marks where merging starts.
    const qsizetype oldCount = groups.size();
    for (qsizetype j = 0; j < keys.size(); ++j) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QList<double>& list = valuesByPlot[it.key()];
            // A list shorter than the keys counts as missing altogether: with 5 keys and 4 values
            // all five points become NaN, since nothing tells which key lacks its value. Values
            // beyond the last key are ignored.
            it.value() = list.size() < keys.size() ? std::numeric_limits<double>::quiet_NaN() : list[j];
        }
        for (qsizetype g = 0; g < oldCount; ++g) {
            if (PlotGroup* split = groups[g]->appendPoint(keys[j], row))
                groups.append(split);
        }
    }
    // The index advances only when nothing was merged, because removing an entry moves the next
    // one into the same place.
    for (qsizetype i = oldCount; i < groups.size();) {
        bool merged = false;
        for (qsizetype g = 0; g < oldCount; ++g) {
            PlotGroup* candidate = groups[i];
            if (groups[g]->merge(candidate)) {
                groups.removeAt(i);
                merged = true;
                break;
            }
        }
        if (!merged)
            ++i;
    }
    if (autoScaleWhenAppend) {
        autoScale();
    } else {
        plotImageValid = false;
        update(gridRect);
    }
    // Needed for the branch without auto-scaling, where new points can change the scroll steps
    // although no axis was rebuilt.
    updateAbscissaStep();
    updateOrdinatesStep();
}

// Refits the abscissa first and then each ordinate scale once, and only afterwards spreads the
// active range and lays the window out, since new ranges bring new mark texts.
void GraphView::autoScale()
{
    if (ordinates.isEmpty())
        return;
    double kmin = 0.0;
    double kmax = 0.0;
    // A single key 2 gives the range 1.5 to 2.5. NaN fails both comparisons that follow, so it
    // ends at 0 to 1, as do infinite keys that are equal.
    keyRange(kmin, kmax);
    // A single abscissa (one point, or every point at one time) is centred as a single value is on an ordinate:
    // the fixed range from 0 to 1 left a point at 2 s outside the grid, drawn nowhere.
    if (kmin < kmax)
        abscissa.rebuild({kmin, kmax}, abscissa.intervalCount(), 0);
    else if (kmin == kmax && std::isfinite(kmin))
        abscissa.rebuild({kmin - 0.5, kmin + 0.5}, abscissa.intervalCount(), 0);
    else
        abscissa.rebuild({0.0, 1.0}, abscissa.intervalCount(), 0);
    // A frozen copy shares the scale of its live curve: the scale takes the values of every curve on it, so
    // the live curve growing after the freeze stays inside the grid (the copy, rebuilt after the live curve,
    // put the scale back on the frozen values).
    QList<const AxisScale*> rebuilt;
    // Scales are compared by pointer, so axes sharing one are handled on the first visit and
    // skipped later. With a live curve spanning 0 to 10 and its frozen copy 0 to 4, the shared
    // scale gets 0 to 10 whichever comes first.
    for (int i : verticalSet()) {
        PlotAxis& axis = ordinates[i];
        if (!axis.plot || rebuilt.contains(axis.scale.get()))
            continue;
        rebuilt.append(axis.scale.get());
        // These starting values count only if no curve on the scale has a finite value; the first
        // finite one replaces them instead of being merged with them.
        double vmin = axis.plot->values.min;
        double vmax = axis.plot->values.max;
        bool found = false;
        for (const PlotAxis& other : std::as_const(ordinates)) {
            if (other.scale != axis.scale || !other.plot || !other.plot->values.hasFinite())
                continue;
            vmin = found ? std::min(vmin, other.plot->values.min) : other.plot->values.min;
            vmax = found ? std::max(vmax, other.plot->values.max) : other.plot->values.max;
            found = true;
        }
        // A constant curve would give a range of zero width and a division by zero in the linear
        // mapping, so it is widened by half a unit each way: 3 becomes 2.5 to 3.5.
        if (vmin < vmax)
            axis.rebuild({vmin, vmax}, axis.intervalCount(), 0);
        else
            axis.rebuild({vmin - 0.5, vmin + 0.5}, axis.intervalCount(), 0);
    }
    propagateActiveRange();
    updateLayout(size());
    horShift = vertShift = 0;
    updateAbscissaStep();
    updateOrdinatesStep();
    plotImageValid = false;
    update();
}

void GraphView::setAutoScaleWhenAppend(bool on)
{
    autoScaleWhenAppend = on;
    if (on)
        autoScale();
}

// Adds to each live curve that has data a copy with its own axis entry, placed in the group of its
// source. Curves that are copies themselves are skipped, so repeated freezing multiplies only the
// live ones.
void GraphView::freezeAllGraphs()
{
    // Fixed before the loop, which appends to the same list; otherwise the loop would also visit
    // the new copies.
    const qsizetype n = ordinates.size();
    if (n == 0)
        return;
    // Colours continue after the existing curves: with 10 axes the first copy gets colour 2, the
    // next 3, and after 7 comes 0.
    int c = static_cast<int>(n % 8);
    for (qsizetype d = 0; d < n; ++d) {
        PlotGroup* group = groupOfPlot(static_cast<int>(d));
        Plot* source = group ? group->findPlot(static_cast<int>(d)) : nullptr;
        if (!source || source->sourcePlot || !source->keys || source->keys->empty() || source->values.empty())
            continue;
        // The number of stars in the title: 1 for the first freeze of a curve, 2 when one copy of
        // it already exists.
        int copies = 1;
        for (PlotGroup* g : std::as_const(groups)) {
            for (Plot* p : std::as_const(g->plots)) {
                if (p->sourcePlot == source)
                    ++copies;
            }
        }
        Plot* copy = nullptr;
        bool appended = false;
        try {
            copy = new Plot(*source);
            // The copy's index has to equal the place its axis is about to take at the end of the
            // list, because plots are looked up by that number.
            const int index = static_cast<int>(ordinates.size());
            copy->logicalIndex = index;
            copy->position = std::max(0, index);
            copy->sourcePlot = source;
            copy->userTitle =
                (source->userTitle.isEmpty() ? source->name : source->userTitle) + QString(copies, QLatin1Char('*'));
            copy->color = paletteColor(c);
            c = (c + 1) % 8;
            // Copied by value before appending, as a reference into the list could dangle when it
            // grows. The copied entry still points to the source's scale, so both curves move
            // together.
            PlotAxis axis = ordinates[d];
            axis.plot = copy;
            ordinates.append(axis);
            appended = true;
            group->addPlot(copy);
        } catch (const std::bad_alloc&) {
            // The unfinished copy is taken out of the group and the axis list before it is
            // deleted, so neither keeps a dangling pointer. Copies completed in earlier rounds
            // stay.
            if (copy) {
                group->plots.remove(copy);
                if (appended)
                    ordinates.removeLast();
                delete copy;
            }
            break;
        }
    }
    // Comparing sizes also catches a run that stopped halfway, whose finished copies still need
    // layout and painting.
    if (ordinates.size() != n) {
        // Repeats the present on or off state, read from whether the list is empty, now that the
        // set of axes has grown.
        enableRescaleToActive(!sameUnitsAxes.isEmpty());
        updateLayout(size());
        plotImageValid = false;
        update();
    }
}

namespace {
void fillScaleSettings(const AbstractAxis& axis, AxisSettings& s)
{
    s.range = axis.range();
    s.units = axis.units();
    s.intervals = axis.intervalCount();
    s.precision = axis.precision();
    s.name = axis.name();
    s.userTitle = axis.userTitle();
    s.scaleKind = axis.scaleKind();
    // Set before the call so that the logarithm fields hold defined values whatever logParameters
    // leaves unwritten.
    s.logBaseIndex = 3;
    s.logMultiplier = 1.0;
    axis.logParameters(s.logBaseIndex, s.logMultiplier);
    s.color = axis.color();
}
}  // namespace

AxisSettings GraphView::abscissaSettings() const
{
    AxisSettings s;
    fillScaleSettings(abscissa, s);
    return s;
}

AxisSettings GraphView::ordinateSettings(int index) const
{
    // An index out of range returns the default settings, whose position is -1.
    AxisSettings s;
    if (index < 0 || index >= ordinates.size())
        return s;
    fillScaleSettings(ordinates[index], s);
    s.position = ordinates[index].plot ? ordinates[index].plot->position : -1;
    return s;
}

void GraphView::ordinateLineSettings(int index, int& style, qint8& thicknessPx, bool& visible) const
{
    style = 0;
    thicknessPx = 0;
    visible = false;
    if (index < 0 || index >= ordinates.size() || !ordinates[index].plot)
        return;
    const Plot* p = ordinates[index].plot;
    style = p->lineStyle;
    thicknessPx = static_cast<qint8>(std::clamp(p->thicknessPx(dpi()), 0, 127));
    visible = p->visible;
}

// Rebuilds the axis only when something differs, so confirming unchanged settings keeps the
// current view and shifts.
void GraphView::applyScale(AbstractAxis& axis, const AxisSettings& s, bool& changed)
{
    bool scaleChanged = false;
    if (s.scaleKind == axis.scaleKind() && s.intervals == axis.intervalCount() && s.precision == axis.precision() &&
        axis.hasRange(s.range)) {
        int base = 0;
        double mult = 0.0;
        // Reached when kind, intervals, precision and range all agree. Base and multiplier are
        // compared only if the axis reports logarithm parameters.
        if (axis.logParameters(base, mult) && (base != s.logBaseIndex || mult != s.logMultiplier)) {
            plotImageValid = false;
            axis.setLogScale(s.logBaseIndex, s.logMultiplier);
            scaleChanged = true;
        }
    } else {
        plotImageValid = false;
        if (s.scaleKind == 1)
            axis.setLogScale(s.logBaseIndex, s.logMultiplier);
        else
            axis.setLinearScale();
        scaleChanged = true;
    }
    if (scaleChanged) {
        // Kind and precision come before the rebuild, so that the marks are built with the new
        // values.
        axis.setPrecision(s.precision);
        axis.rebuild(s.range, std::max(1, s.intervals), 0);
        horShift = vertShift = 0;
        changed = true;
    }
}

void GraphView::setAbscissaSettings(const AxisSettings& s)
{
    bool changed = false;
    applyScale(abscissa, s, changed);
    if (changed)
        updateAbscissaStep();
    if (s.units != abscissa.unitsText) {
        // The label follows the stored keys: when a group's keys cannot be converted the units stay.
        bool converted = true;
        // The call stands to the left of && on purpose: the other way round, the first failure
        // would stop the remaining groups from being asked. With no groups the flag stays true and
        // the new units are taken.
        for (PlotGroup* g : std::as_const(groups))
            converted = g->setKeysDisplayUnits(s.units) && converted;
        if (converted) {
            abscissa.unitsText = s.units;
            changed = true;
        }
    }
    if (s.userTitle != abscissa.userTitleText) {
        abscissa.userTitleText = s.userTitle;
        changed = true;
    }
    if (s.color != abscissa.colorValue) {
        abscissa.colorValue = s.color;
        changed = true;
    }
    if (changed)
        update();
}

void GraphView::setOrdinateSettings(int index, const AxisSettings& s)
{
    if (index < 0 || index >= ordinates.size() || !ordinates[index].plot)
        return;
    PlotAxis& axis = ordinates[index];
    Plot* plot = axis.plot;
    bool changed = false;
    applyScale(axis, s, changed);
    if (changed) {
        updateLayout(size());
        horShift = vertShift = 0;
        updateOrdinatesStep();
    }
    // The conversion is tried only for differing units. If it fails, the other settings are still
    // applied.
    if (s.units != plot->values.displayUnits() && plot->values.setDisplayUnits(s.units))
        changed = true;
    if (s.userTitle != plot->userTitle) {
        plot->userTitle = s.userTitle;
        changed = true;
    }
    if (s.color != plot->color) {
        plot->color = s.color;
        changed = true;
    }
    // Moving to an occupied position swaps the two curves: one going from 0 to 2 sends the curve
    // at 2 to position 0. The occupant is looked up before the position is written, or the search
    // could find the moved curve itself.
    if (s.position >= 0 && s.position < ordinates.size() && s.position != plot->position) {
        const int other = ordinateAtPosition(s.position);
        // A curve without a position yet holds a negative number, which must not be passed on to
        // the other one.
        if (other >= 0 && other < ordinates.size() && ordinates[other].plot)
            ordinates[other].plot->position = std::max(0, plot->position);
        plot->position = s.position;
        changed = true;
    }
    if (!changed)
        return;
    plotImageValid = false;
    update();
}

void GraphView::setOrdinateLineSettings(int index, int style, qint8 thicknessPx, bool visible)
{
    if (index < 0 || index >= ordinates.size() || !ordinates[index].plot)
        return;
    Plot* plot = ordinates[index].plot;
    const int d = dpi();
    // Compared before the setters run, since afterwards the old values are gone.
    const bool changed = style != plot->lineStyle || thicknessPx != plot->thicknessPx(d) || visible != plot->visible;
    if (PlotGroup* g = groupOfPlot(index)) {
        g->setPlotLineStyle(index, style);
        g->setPlotLineThickness(index, thicknessPx, d);
    }
    plot->visible = visible;
    if (changed) {
        updateLayout(size());
        horShift = vertShift = 0;
        plotImageValid = false;
        update();
    }
}

// With a fixed size the whole font is taken over. Otherwise only the family changes, and the
// present size and style stay.
void GraphView::setTitlesFont(const QFont& font, bool sizeFixed)
{
    titlesFontSizeFixed = sizeFixed;
    if (sizeFixed)
        titlesFont = font;
    else
        titlesFont.setFamily(font.family());
    updateLayout(size());
    horShift = vertShift = 0;
    update();
}

void GraphView::setMarksFont(const QFont& font, bool sizeFixed)
{
    marksFontSizeFixed = sizeFixed;
    if (sizeFixed)
        marksFont = font;
    else
        marksFont.setFamily(font.family());
    updateLayout(size());
    horShift = vertShift = 0;
    update();
}

void GraphView::setBackgroundColor(const QColor& color)
{
    // The comparison reads the current colour group, while the change below goes to all groups, so
    // the background stays the same when the window is inactive or disabled.
    if (palette().brush(QPalette::Current, QPalette::Window).color() == color)
        return;
    QPalette p = palette();
    p.setBrush(QPalette::All, backgroundRole(), QBrush(color, Qt::SolidPattern));
    setPalette(p);
    plotImageValid = false;
}

void GraphView::setMargin(int m)
{
    if (m == margin)
        return;
    // Negative margins become 0. A margin of 20 gives a minimum size of 40 by 40, which is set
    // before the signal so that listeners receive the new size.
    margin = std::max(m, 0);
    setMinimumSize(2 * margin, 2 * margin);
    emit minimumSizeChanged(minimumSize());
    updateLayout(size());
    horShift = vertShift = 0;
    update();
}

Plot* GraphView::plotAt(int index) const
{
    return index >= 0 && index < ordinates.size() ? ordinates[index].plot : nullptr;
}

// Asks the groups in order and returns the first that knows the index, or null. A frozen copy is
// found in the group of its source.
PlotGroup* GraphView::groupOfPlot(int logicalIndex) const
{
    for (PlotGroup* g : groups) {
        if (g->findPlot(logicalIndex))
            return g;
    }
    return nullptr;
}
