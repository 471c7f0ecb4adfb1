/*
 * Forwards an axis's questions and changes to its scale, and answers with fixed defaults while
 * there is none. Choosing the linear or log kind may put a new scale in place, and a rebuild then
 * gives it bounds and labels. Curve axes read their texts and colour from their plot.
 */
#include "plotter/Axis.h"
#include "plotter/PlotData.h"

#include <algorithm>
#include <cmath>

namespace {
// The accessors return references, so the fallback values must outlive the calls.
const QString kEmpty;
const QColor kBlack(Qt::black);
const QList<QString> kNoLabels;
}  // namespace

void AbstractAxis::setPrecision(int n)
{
    if (scale)
        scale->precision = std::max(2, n);
}

const QList<QString>& AbstractAxis::labels() const { return scale ? scale->labels : kNoLabels; }

std::pair<double, double> AbstractAxis::range() const
{
    return scale ? std::make_pair(scale->lower, scale->upper) : std::make_pair(0.0, 1.0);
}

// Compares exactly, which suits a pair obtained from range(); a requested range may differ from
// the rounded bounds a rebuild made of it.
bool AbstractAxis::hasRange(std::pair<double, double> r) const
{
    return scale && scale->lower == r.first && scale->upper == r.second;
}

bool AbstractAxis::logParameters(int& baseIndex, double& multiplier) const
{
    const auto* log = dynamic_cast<const LogAxisScale*>(scale.get());
    if (!log)
        return false;
    baseIndex = log->baseKind;
    multiplier = log->multiplier;
    return true;
}

void AbstractAxis::setLinearScale()
{
    if (scale && scale->kind == 0)
        return;
    // Range, labels and precision of the old scale are not carried over. Copies of this axis made
    // earlier keep the old scale.
    scale = std::make_shared<LinearAxisScale>();
}

void AbstractAxis::setLogScale(int baseIndex, double multiplier)
{
    if (!scale || scale->kind != 1)
        scale = std::make_shared<LogAxisScale>();
    auto* log = static_cast<LogAxisScale*>(scale.get());
    log->setBaseKind(baseIndex);
    constexpr double kEps = 2.220446049250313e-16;
    // Zero, NaN and magnitudes below 2^-52 become +2^-52, since the log scale takes the
    // multiplier's logarithm; larger negative values keep their sign.
    log->multiplier = std::fabs(multiplier) >= kEps ? multiplier : kEps;
}

void AbstractAxis::rebuild(std::pair<double, double> r, int intervals, int anchor)
{
    if (!scale)
        scale = std::make_shared<LinearAxisScale>();
    scale->rebuild(r, intervals, anchor);
}

// Writes how a label's number leads to the value: offset 12, exponent -3 and c = x give
// "(12+x)*10^(-3)", the offset alone "12+x", the exponent 3 alone "*10^3".
QString AbstractAxis::scaleSuffix(QChar c) const
{
    if (!scale)
        return {};
    const QString& o = scale->offsetText;
    const QString& e = scale->exponentText;
    if (o.isEmpty() && e.isEmpty())
        return {};
    if (e.isEmpty())
        return o + QLatin1Char('+') + c;
    QString text;
    if (!o.isEmpty())
        text = QStringLiteral("(%1+%2)").arg(o, QString(c));
    text += QStringLiteral("*10^");
    text += e.startsWith(QLatin1Char('-')) ? QStringLiteral("(%1)").arg(e) : e;
    return text;
}

bool AbstractAxis::hasSameUnits(const AbstractAxis& other) const { return sameUnits(units(), other.units()); }

const QString& PlotAxis::units() const { return plot ? plot->values.displayUnits() : kEmpty; }
const QString& PlotAxis::name() const { return plot ? plot->name : kEmpty; }
const QString& PlotAxis::userTitle() const { return plot ? plot->userTitle : kEmpty; }
const QString& PlotAxis::title() const { return plot ? plot->title() : kEmpty; }
const QColor& PlotAxis::color() const { return plot ? plot->color : kBlack; }
