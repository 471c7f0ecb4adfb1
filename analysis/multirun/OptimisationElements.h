// The model objects that describe what an optimisation varies and what it must respect: design
// variables ("designVariable": a scalar, its start, a scale factor and optional bounds) and simple
// constraints ("constraint": a sensor kept within optional bounds). They only check their parameters
// and keep the values they accepted; the optimisation commands read them.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"

class dmsScalar;
class dmsBaseVariable;

// One constraint expression g of a constraint: an equality (g = 0) or an inequality (g <= 0).
class ConstraintExpression {
public:
    enum Kind : int { Equality = 0, Inequality = 1 };
    ConstraintExpression(dmsBaseVariable* sensor, double bound, int kind) : sensor(sensor), bound(bound), kind(kind) {}
    virtual ~ConstraintExpression() = default;
    // Throws std::runtime_error when the sensor has no value.
    virtual double Value() const = 0;

    dmsBaseVariable* sensor;
    double bound;
    int kind;

protected:
    double SensorValue() const;
};

// g = sensor - bound (an upper bound).
class ConstraintDirectExpression : public ConstraintExpression {
public:
    using ConstraintExpression::ConstraintExpression;
    double Value() const override { return SensorValue() - bound; }
};

// g = bound - sensor (a lower bound).
class ConstraintReversedExpression : public ConstraintExpression {
public:
    using ConstraintExpression::ConstraintExpression;
    double Value() const override { return bound - SensorValue(); }
};

class dmsDesignVariable : public dmsPassport, public Mekvora::Semantic<dmsDesignVariable> {
public:
    dmsDesignVariable();
    bool Update() override { return Verify(); }
    bool Verify() override;

    dmsScalar* x = nullptr;
    double x0 = 0;
    double k = 1;
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

class dmsConstraint : public dmsPassport, public Mekvora::Semantic<dmsConstraint> {
public:
    dmsConstraint();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // False when a given bound is missed by more than 1e-8 (or the sensor has no value).
    bool IsSatisfied();

    dmsBaseVariable* sensor = nullptr;
    double lower = 0, upper = 0;
    bool lowerGiven = false, upperGiven = false;
    std::vector<std::shared_ptr<ConstraintExpression>> expressions;
};

// The makers of both classes (their descriptors are in the command vocabulary).
void InstallOptimisationElements();
