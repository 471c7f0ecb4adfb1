// Functions of one argument over two columns of a numeric table: "tablePieceLine" reads its table from
// a text file (again whenever the file changes), and the table function that program code makes over
// a table it holds. Verify sorts the table, drops repeated rows and builds the interpolator.
#pragma once

#include <memory>
#include <string>

#include "model/functions/dmsFunction.h"
#include "project/ProjectFilePath.h"

class Interpolation;
class Table;

// What both table kinds share: the interpolator through columns of a table and its evaluation.
class dmsTableCurve : public dmsFunction {
public:
    using dmsFunction::dmsFunction;
    ~dmsTableCurve() override;
    int Smoothness() override;
    double ArgumentMin(unsigned) override;
    double ArgumentMax(unsigned) override;
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;
    bool Integrate1(double lower, double upper, double relTol, double* out) override;

protected:
    // Sorts the table by the argument column, drops repeated rows and builds the interpolator. A table
    // of its own loses the repeated rows; a table the maker holds (and may share between the functions of
    // its columns) keeps them, and the repeated rows are only left out of the interpolator's points, so
    // that a row repeated in this function's column is still seen by the functions of the other columns.
    bool Prepare(int splineKind, int extrapolationKind);
    virtual Table* CurrentTable() const = 0;
    virtual bool OwnsTable() const = 0;
    std::shared_ptr<Interpolation> interpolator_;
    int argumentColumn_ = 0;
    int valueColumn_ = 1;
};

class dmsTablePieceLineFunc : public dmsTableCurve {
public:
    dmsTablePieceLineFunc();
    ~dmsTablePieceLineFunc() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    void GetFileNames(std::vector<std::string>& names) const override;
    const Table* GetTable() const { return table_.get(); }

protected:
    Table* CurrentTable() const override { return table_.get(); }
    bool OwnsTable() const override { return true; }

private:
    // Reads the file into a new table; the old one is replaced only when the read succeeds.
    bool ReadTable(const std::string& name);
    std::unique_ptr<Table> table_;
    ProjectFilePath file_;
};

// Made by program code over a table the maker keeps alive; slot 0 the approximation flag, slot 1
// the extrapolation flag.
class dmsTableFunction : public dmsTableCurve {
public:
    dmsTableFunction(Table* table, int argumentColumn, int valueColumn);
    bool Update() override { return Verify(); }
    bool Verify() override;
    void SetTable(Table* table, int argumentColumn, int valueColumn);

protected:
    Table* CurrentTable() const override { return table_; }
    bool OwnsTable() const override { return false; }

private:
    Table* table_;
};
