// Scales of the plotting axes: bounds, mark values and texts, and the mapping of a value to its
// place between the bounds, for linear and logarithmic axes.
#pragma once

#include <QList>
#include <QString>

#include <utility>

class AxisScale {
public:
    explicit AxisScale(int kind) : kind(kind) {}
    virtual ~AxisScale() = default;

    virtual void rebuild(std::pair<double, double> range, int intervals, int anchor) = 0;
    virtual double valueToFraction(double x) const = 0;
    virtual void shiftBySteps(int k) = 0;
    virtual void zoomStep(bool outward) = 0;
    virtual void zoomToFractions(double a, double b) = 0;
    virtual void fitToFractions(double a, double b) = 0;

    int intervalCount() const { return labels.isEmpty() ? 10 : static_cast<int>(labels.size()) - 1; }

    const int kind;
    double lower = 0.0;
    double upper = 1.0;
    QList<QString> labels;
    int precision = 2;
    double labelFactor = 1.0;
    QString offsetText;
    QString exponentText;
};

class LinearAxisScale : public AxisScale {
public:
    LinearAxisScale() : AxisScale(0) {}
    void rebuild(std::pair<double, double> range, int intervals, int anchor) override;
    double valueToFraction(double x) const override { return (x - lower) / (upper - lower); }
    void shiftBySteps(int k) override;
    void zoomStep(bool outward) override;
    void zoomToFractions(double a, double b) override;
    void fitToFractions(double a, double b) override;

private:
    // The rebuild with a step made finer by that many sizes of 1, 2 and 5 than the one that fits the range.
    void rebuildWithStep(std::pair<double, double> range, int intervals, int anchor, int finer);
};

class LogAxisScale : public AxisScale {
public:
    LogAxisScale() : AxisScale(1) {}
    void rebuild(std::pair<double, double> range, int intervals, int anchor) override;
    double valueToFraction(double x) const override;
    void shiftBySteps(int k) override;
    void zoomStep(bool) override {}
    void zoomToFractions(double, double) override {}
    void fitToFractions(double, double) override {}

    void setBaseKind(int kind);
    int nearestExponent(double v) const;

    int baseKind = 2;
    double base = 2.718281828459045;
    double lnBase = 1.0;
    double multiplier = 1.0;
    double positiveStepRatio = 1.0;
    double negativeStepRatio = 1.0;

private:
    // Where a range across zero puts its values, so that each mark's value falls on the place where the mark is
    // drawn (marks stand evenly spaced). Each side is logarithmic from its own first mark, which is the build's
    // lower bound and usually lies below the stand-in 1e-100 for zero: measured from 1e-100 instead, the curves
    // stood up to a fiftieth of the axis off their marks next to zero. Set by the last rebuild across zero.
    struct ZeroSplit {
        bool valid = false;
        double lnUpper = 0.0;           // ln(upper)
        double positiveSpan = 1.0;      // the logarithmic width of one whole axis on the positive side
        double lnLowerMagnitude = 0.0;  // ln(-lower)
        double negativeSpan = 1.0;      // the same on the negative side
        double zeroFraction = 0.5;      // where the two sides meet: the place of zero itself
    };
    ZeroSplit split;

    struct Marks {
        double first;
        double last;
        double ratio;
    };
    Marks markBounds(double lo, double hi, int n, int anchor) const;
    double powerAt(int e) const;
    double exponentFor(double v) const;
    void buildPositive(std::pair<double, double> range, int n, int anchor, double& ratioField);
    void setZeroSplit(int n, int l, int h, double negFirst, double posFirst);
};

// Decimal order of x: log10|x| rounded half away from zero; 0 for 0.
int decimalOrder(double x);
