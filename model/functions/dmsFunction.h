// The base of every function object of the model language: up to five arguments with their units, a
// value unit, the value and the partial derivatives up to the third order, and the definite integral
// along one argument that every function inherits.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Unit.h"
#include "model/core/dmsPassport.h"

inline constexpr int kMaxFunctionArguments = 5;

// Which quantity is evaluated or integrated: 0 the value, 1 the first derivative by i, 2 the second
// by i, 3 the mixed second by i and j, 4 the third by i, j and k.
struct DerivativeSelector {
    std::uint64_t kind = 0;
    std::uint64_t i = 0, j = 0, k = 0;
};

class dmsFunction : public dmsPassport {
public:
    dmsFunction(const Unit& valueUnit, const std::vector<Unit>& argumentUnits);
    explicit dmsFunction(int methodCode);
    dmsFunction(int methodCode, int parameterCount);

    dmsPassport* CastTo(int typeCode) override;

    // How many derivatives are continuous (0 to 3).
    virtual int Smoothness() { return 0; }
    virtual bool SameSignature(const Unit& unit) const { return valueUnit_.exponents == unit.exponents; }
    virtual double ArgumentMin(unsigned /*i*/) { return 0.0; }
    virtual double ArgumentMax(unsigned /*i*/) { return 0.0; }
    virtual double ValueMin() { return 0.0; }
    virtual double ValueMax() { return 0.0; }
    // Each answers whether there is a value and writes it into out.
    virtual bool Calc(double* out, double x0, double x1, double x2, double x3, double x4);
    virtual bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4);
    virtual bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4);
    // The base has no mixed derivative: for two different indices it logs (26,23) and answers false.
    virtual bool CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                             double x4);
    virtual bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                        double x4);
    virtual bool CalcD3WithArgs(double* out, int count, const double* args, unsigned i, unsigned j, unsigned k);
    // The integral along argument i of the selected quantity from lower up to args[i], the other
    // arguments fixed (adaptive eight-panel Newton-Cotes).
    virtual bool Integrate(const DerivativeSelector& what, const double* args, int count, unsigned i, double lower,
                           double relTol, double* out);
    virtual bool Integrate1(double lower, double x, double relTol, double* out);

    const Unit& ValueUnit() const { return valueUnit_; }
    void SetValueUnit(const Unit& unit) { valueUnit_ = unit; }
    const std::vector<Unit>& ArgumentUnits() const { return argumentUnits_; }
    int ArgumentCount() const { return static_cast<int>(argumentUnits_.size()); }
    // A copy of argument unit i; dimensionless past the last argument.
    Unit ArgumentUnit(unsigned i) const;

    // Calc with the first count values of args (0 to 5), the rest 0; a larger count gives false.
    bool CalcWithArgs(double* out, int count, const double* args);
    // Calc with as many values as the function has arguments; false when args holds fewer.
    bool CalcWithArgVector(double* out, const std::vector<double>& args);
    bool CalcD1WithArgs(double* out, int count, const double* args, unsigned i);
    bool EvaluateSelected(double* out, int count, const double* args, const DerivativeSelector& what);

    bool CarriedUnit(ModelUnit& out) const override
    {
        out = valueUnit_;
        return true;
    }

protected:
    // The point of a failure message: each argument in its shortest round-trip text, joined by ", ".
    std::string PointText(double x0, double x1, double x2, double x3, double x4) const;

    Unit valueUnit_;
    std::vector<Unit> argumentUnits_;
};

// The function an object stands for (through references), or null.
dmsFunction* AsFunction(dmsPassport* object);

// The shortest decimal text that reads back as the same double.
std::string ShortestText(double value);
