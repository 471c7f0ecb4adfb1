// The axes of a graph view: the abscissa (IndependentAxis, with its own texts) and one ordinate per
// curve (PlotAxis, reading its texts from the curve). Copies of an axis share one scale.
#pragma once

#include "plotter/AxisScale.h"

#include <QChar>
#include <QColor>
#include <QString>

#include <memory>
#include <utility>

struct Plot;

// Works without a scale too: it then reports a linear kind, ten intervals, precision 2 and the
// range 0 to 1, and shifts and zooms do nothing.
class AbstractAxis {
public:
    virtual ~AbstractAxis() = default;
    virtual const QString& units() const = 0;
    virtual const QString& name() const = 0;
    virtual const QString& userTitle() const = 0;
    virtual const QString& title() const = 0;
    virtual const QColor& color() const = 0;

    bool hasScale() const { return static_cast<bool>(scale); }
    int scaleKind() const { return scale ? scale->kind : 0; }
    int intervalCount() const { return scale ? scale->intervalCount() : 10; }
    int precision() const { return scale ? scale->precision : 2; }
    void setPrecision(int n);
    // Refers into the scale's list, so a rebuild changes it and replacing the scale can end it.
    const QList<QString>& labels() const;
    std::pair<double, double> range() const;
    bool hasRange(std::pair<double, double> r) const;
    bool logParameters(int& baseIndex, double& multiplier) const;
    void setLinearScale();
    void setLogScale(int baseIndex, double multiplier);
    // Anchor 0 fits the marks to the lower end, 1 centres them, 2 fits them to the upper end.
    // Bounds are rounded to marks: 0.3 to 9.7 in ten linear intervals becomes 0 to 10.
    void rebuild(std::pair<double, double> r, int intervals, int anchor);
    // Needs a scale; check hasScale() first.
    double valueToFraction(double x) const { return scale->valueToFraction(x); }
    // On a linear scale from 0 to 10 with ten intervals, k = 2 gives 2 to 12.
    void shiftBySteps(int k)
    {
        if (scale)
            scale->shiftBySteps(k);
    }
    void zoomStep(bool outward)
    {
        if (scale)
            scale->zoomStep(outward);
    }
    void zoomToFractions(double a, double b)
    {
        if (scale)
            scale->zoomToFractions(a, b);
    }
    // The reverse of zoomToFractions: the present range is squeezed into the band a to b. From a
    // linear 0 to 10, fractions 0.25 and 0.75 ask for -5 to 15 here, but for 2.5 to 7.5 there,
    // before rounding to marks.
    void fitToFractions(double a, double b)
    {
        if (scale)
            scale->fitToFractions(a, b);
    }
    QString scaleSuffix(QChar c) const;
    bool hasSameUnits(const AbstractAxis& other) const;
    const QString& unitsOf() const { return units(); }

    // Changes made inside the scale show in all copies of the axis; putting another scale here
    // affects this axis alone.
    std::shared_ptr<AxisScale> scale;
};

class PlotAxis : public AbstractAxis {
public:
    PlotAxis() = default;
    explicit PlotAxis(Plot* p) : plot(p) {}
    const QString& units() const override;
    const QString& name() const override;
    const QString& userTitle() const override;
    const QString& title() const override;
    const QColor& color() const override;

    // Not owned: the plot must outlive its use here. Null gives empty texts and black.
    Plot* plot = nullptr;
};

class IndependentAxis : public AbstractAxis {
public:
    const QString& units() const override { return unitsText; }
    const QString& name() const override { return nameText; }
    const QString& userTitle() const override { return userTitleText; }
    const QString& title() const override { return userTitleText.isEmpty() ? nameText : userTitleText; }
    const QColor& color() const override { return colorValue; }

    QString unitsText;
    QString nameText;
    QString userTitleText;
    QColor colorValue = Qt::black;
};
