/*
 * Stores curve coordinates in display units and keeps groups of curves that share one abscissa
 * vector. Incoming values are in source units and pass through a linear conversion as they are
 * stored; a change of units takes the stored numbers back to source units and out through the new
 * conversion. When a point lacks an ordinate for some curves, those curves move to a new group
 * holding the earlier abscissas. A group owns its curves and deletes them.
 */
#include "plotter/PlotData.h"
#include "plotter/Callbacks.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>

// Identical text settles the matter without asking the host; an exception from the host counts as
// different units.
bool sameUnits(const QString& units1, const QString& units2)
{
    if (units1 == units2)
        return true;
    try {
        return vdPlotter::Callbacks::areUnitsEqual(units1, units2);
    } catch (...) {
        return false;
    }
}

// Finds the line from its values at 0 and 1. Celsius to Fahrenheit gives 32 and 33.8, hence offset
// 32 and factor 1.8. The fields are written only after both calls succeed.
bool UnitConversion::setUnits(const QString& from, const QString& to)
{
    if (sameUnits(from, sourceUnits) && sameUnits(to, units))
        return true;
    const QString newFrom = from;  // the arguments may be our own fields
    const QString newTo = to;
    if (sameUnits(newFrom, newTo)) {
        sourceUnits = newFrom;
        units = newTo;
        factor = 1.0;
        offset = 0.0;
        return true;
    }
    double zero = 0.0;
    double one = 1.0;
    if (!vdPlotter::Callbacks::convertValueToNewUnits(0.0, newFrom, newTo, zero) ||
        !vdPlotter::Callbacks::convertValueToNewUnits(1.0, newFrom, newTo, one))
        return false;
    sourceUnits = newFrom;
    units = newTo;
    offset = zero;
    factor = one - zero;
    return true;
}

// Both the repeat test and the order test look only at the neighbour at the chosen end, after
// conversion.
bool KeyCoordVector::append(double value, bool atBack, int flags)
{
    const double v = value * conversion.factor + conversion.offset;
    if ((flags & RefuseNaN) && std::isnan(v))
        return false;
    if ((flags & RefuseRepeat) && !coords.empty() && v == (atBack ? coords.back() : coords.front()))
        return false;
    // Equal neighbours still count as ascending. Once false, the flag stays false.
    if (ascending && !std::isnan(v) && !coords.empty())
        ascending = atBack ? (v >= coords.back()) : (coords.front() >= v);
    if (atBack)
        coords.push_back(v);
    else
        coords.push_front(v);
    // NaN and infinities are stored but kept out of the range; the first finite value replaces the
    // initial zeros.
    if (std::isfinite(v)) {
        if (!hasFinite_) {
            min = max = v;
            hasFinite_ = true;
        } else {
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
    return true;
}

void KeyCoordVector::toSourceUnits()
{
    if (conversion.isIdentity())
        return;
    auto back = [this](double v) { return std::isfinite(v) ? (v - conversion.offset) / conversion.factor : v; };
    for (double& v : coords)
        v = back(v);
    min = back(min);
    max = back(max);
}

void KeyCoordVector::toDisplayUnits()
{
    auto fwd = [this](double v) { return std::isfinite(v) ? v * conversion.factor + conversion.offset : v; };
    for (double& v : coords)
        v = fwd(v);
    min = fwd(min);
    max = fwd(max);
    // A negative factor turns the range over.
    if (min > max)
        std::swap(min, max);
}

// The new conversion is worked out on a copy, so failure changes nothing. Its assignment must
// stand between the two passes: the first undoes the old conversion, the second applies the new
// one.
bool KeyCoordVector::setDisplayUnits(const QString& newUnits)
{
    if (sameUnits(conversion.units, newUnits))
        return true;
    UnitConversion next = conversion;
    if (!next.setUnits(conversion.sourceUnits, newUnits))
        return false;
    toSourceUnits();
    conversion = next;
    toDisplayUnits();
    return true;
}

bool KeyCoordVector::convertToUnits(const QString& newUnits)
{
    UnitConversion next = conversion;
    if (!next.setUnits(conversion.sourceUnits, newUnits)) {
        // Without stored values nothing would be mislabelled: later values arrive in newUnits.
        if (!coords.empty())
            return false;
        conversion = UnitConversion{newUnits, newUnits, 1.0, 0.0};
        return true;
    }
    toSourceUnits();
    conversion = next;
    toDisplayUnits();
    conversion = UnitConversion{newUnits, newUnits, 1.0, 0.0};
    return true;
}

bool KeyCoordVector::operator==(const KeyCoordVector& other) const
{
    if (this == &other)
        return true;
    if (ascending != other.ascending || min != other.min || max != other.max)
        return false;
    if (!sameUnits(conversion.units, other.conversion.units) || coords.size() != other.coords.size())
        return false;
    // Compares bit patterns, so identical NaNs match while 0.0 and -0.0 differ. Going backwards
    // meets the latest points first.
    for (std::size_t i = coords.size(); i-- > 0;) {
        if (std::memcmp(&coords[i], &other.coords[i], sizeof(double)) != 0)
            return false;
    }
    return true;
}

// Rounds to the nearest pixel but never below 1: 1 mm at 96 dpi is 3.78, so 4.
int Plot::thicknessPx(int dpi) const
{
    return std::max(1, static_cast<int>(std::floor(std::max(dpi, 0) / 25.4002 * lineThicknessMm + 0.5)));
}

void Plot::setThicknessPx(int px, int dpi)
{
    lineThicknessMm = static_cast<float>(25.4002 / std::max(dpi, 1) * std::max(px, 0));
}

PlotGroup::PlotGroup() : keysPtr(std::make_shared<KeyCoordVector>()) {}

PlotGroup::~PlotGroup()
{
    for (Plot* p : std::as_const(plots))
        delete p;
    plots.clear();
}

// Accepts a curve whose abscissas match the group's, or one without any if the group has none. On
// success the group owns it; on refusal the caller still does.
bool PlotGroup::addPlot(Plot* plot)
{
    if (!plot)
        return false;
    if (plots.contains(plot))
        return true;
    const bool accepted =
        plot->keys == keysPtr || (!plot->keys && keysPtr->empty()) || (plot->keys && *plot->keys == *keysPtr);
    if (!accepted)
        return false;
    plots.insert(plot);
    plot->keys = keysPtr;
    return true;
}

// Returns a new group, which the caller must take over, only if the point splits this one. Null
// covers both an unsplit append and a refused point.
PlotGroup* PlotGroup::appendPoint(double x, const QMap<int, double>& values)
{
    bool any = false;
    for (Plot* p : std::as_const(plots)) {
        if (values.contains(p->logicalIndex)) {
            any = true;
            break;
        }
    }
    if (!any)
        return nullptr;
    if (!keysPtr->append(x, true, KeyCoordVector::RefuseRepeat | KeyCoordVector::RefuseNaN))
        return nullptr;

    // The set may not change while it is walked: curves without a value leave afterwards.
    QVarLengthArray<Plot*, 8> leaving;
    for (Plot* p : std::as_const(plots)) {
        const auto it = values.constFind(p->logicalIndex);
        if (it == values.constEnd()) {
            leaving.append(p);
            continue;
        }
        if (p->values.append(it.value(), true, 0))
            emit pointAppendedToPlot(p->logicalIndex);
    }
    if (leaving.isEmpty())
        return nullptr;

    auto* split = new PlotGroup;
    // The copy holds every abscissa but the new one; its range and order are those of what it holds.
    KeyCoordVector& k = *split->keysPtr;
    // The copied numbers are already in display units, so an identity conversion stands in during
    // the copy; otherwise they would be converted twice.
    k.conversion = UnitConversion{keysPtr->conversion.units, keysPtr->conversion.units, 1.0, 0.0};
    for (std::size_t i = 0; i + 1 < keysPtr->coords.size(); ++i)
        k.append(keysPtr->coords[i], true, 0);
    k.conversion = keysPtr->conversion;
    for (Plot* p : leaving) {
        plots.remove(p);
        emit plotRemoved(p->logicalIndex);
        split->plots.insert(p);
        p->keys = split->keysPtr;
    }
    return split;
}

// On success other is deleted and set to null. Its set is cleared first, since its destructor
// would delete the curves just moved.
bool PlotGroup::merge(PlotGroup*& other)
{
    if (!other || other == this) {
        other = nullptr;
        return true;
    }
    if (!(*other->keysPtr == *keysPtr))
        return false;
    for (Plot* p : std::as_const(other->plots)) {
        plots.insert(p);
        p->keys = keysPtr;
    }
    other->plots.clear();
    delete other;
    other = nullptr;
    return true;
}

Plot* PlotGroup::findPlot(int logicalIndex) const
{
    for (Plot* p : plots) {
        if (p->logicalIndex == logicalIndex)
            return p;
    }
    return nullptr;
}

bool PlotGroup::removePlot(int logicalIndex)
{
    Plot* p = findPlot(logicalIndex);
    if (!p)
        return false;
    plots.remove(p);
    delete p;
    emit plotRemoved(logicalIndex);
    return true;
}

void PlotGroup::setPlotLineStyle(int logicalIndex, int style)
{
    if (Plot* p = findPlot(logicalIndex))
        p->lineStyle = style;
}

void PlotGroup::setPlotLineThickness(int logicalIndex, int px, int dpi)
{
    if (Plot* p = findPlot(logicalIndex))
        p->setThicknessPx(px, dpi);
}
