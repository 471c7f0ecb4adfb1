// Objects of the function-array type that make and own functions as named children:
// "tablePieceLineA" makes one table function per value column of a table file, "varFreq" a
// harmonic signal stepping from one frequency to another ("value") and its frequency ("freq").
#pragma once

#include <memory>
#include <vector>

#include "model/core/dmsPassport.h"
#include "model/functions/dmsFunction.h"
#include "project/ProjectFilePath.h"

class Table;
class dmsTableFunction;

class FunctionArray : public dmsPassport {
public:
    FunctionArray();
    ~FunctionArray() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    const Table* GetTable() const { return table_.get(); }

private:
    // A table function over the column, named after it, made a child of the array; null after the message.
    dmsTableFunction* MakeChild(int argumentColumn, int column);
    bool BindChild(dmsTableFunction* child, int argumentColumn, int column, bool rename);

    std::unique_ptr<Table> table_;
    // Tables replaced while a child may still be bound to them; freed after a check that rebound all.
    std::vector<std::unique_ptr<Table>> retired_;
    ProjectFilePath file_;
};

// The frequency of a "varFreq" signal: constant on each step, the knots between them.
class dmsVarFreqX : public dmsFunction {
public:
    dmsVarFreqX();
    bool Verify() override;
    void Set(int periods, int segments, double f0, double f1, double t0, bool relative);
    double ArgumentMin(unsigned) override { return knots_.empty() ? 0.0 : knots_.front(); }
    double ArgumentMax(unsigned) override { return knots_.empty() ? 0.0 : knots_.back(); }
    double ValueMin() override { return f0_; }
    double ValueMax() override { return f1_; }
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned, double, double, double, double, double) override;
    bool CalcD2(double* out, unsigned, double, double, double, double, double) override;
    bool CalcD3(double* out, unsigned, unsigned, unsigned, double, double, double, double, double) override;

    const std::vector<double>& Knots() const { return knots_; }
    const std::vector<double>& Frequencies() const { return frequencies_; }
    // The step of x: its frequency and the knot its phase counts from.
    void StepAt(double x, double& frequency, double& reference) const;

private:
    int periods_ = 0, segments_ = 0;
    double f0_ = 0.0, f1_ = 0.0, t0_ = 0.0;
    bool relative_ = true;
    std::vector<double> knots_, frequencies_;
};

// The "varFreq" signal A h(2 pi f (x - knot)), h the sine or the cosine, f constant on each step.
class dmsVarFreqF : public dmsFunction {
public:
    dmsVarFreqF();
    void Set(double amplitude, const Unit& unit, const dmsVarFreqX* frequency, bool sine);
    double ArgumentMin(unsigned i) override
    {
        return frequency_ ? const_cast<dmsVarFreqX*>(frequency_)->ArgumentMin(i) : 0.0;
    }
    double ArgumentMax(unsigned i) override
    {
        return frequency_ ? const_cast<dmsVarFreqX*>(frequency_)->ArgumentMax(i) : 0.0;
    }
    double ValueMin() override { return -amplitude_; }
    double ValueMax() override { return amplitude_; }
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;

private:
    // The derivative of the given order at x along the time argument.
    bool Evaluate(int order, double x, double& out) const;
    double amplitude_ = 0.0;
    bool sine_ = false;
    const dmsVarFreqX* frequency_ = nullptr;
};

class VarFreq : public dmsPassport {
public:
    VarFreq();
    bool Update() override { return Verify(); }
    bool Verify() override;
    dmsVarFreqF* Signal() const { return value_; }
    dmsVarFreqX* Frequency() const { return freq_; }

private:
    Unit unit_;
    dmsVarFreqF* value_ = nullptr;
    dmsVarFreqX* freq_ = nullptr;
};

// Registers the makers of the function-array type.
void RegisterFunctionArrayMakers();
