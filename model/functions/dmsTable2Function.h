// Functions of two and three arguments over tables: "table2File" interpolates a "tb2" grid row by row
// along the first argument and across the rows along the second; "table3File" interpolates linearly
// in a third argument between such grids read from one XML data file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/functions/dmsFunction.h"
#include "project/ProjectFilePath.h"

class Interpolation;
struct TableData;

class dmsTable2Function : public dmsFunction {
public:
    // Without a table (the creator's case) the function stays empty until Verify; with one it takes
    // it over and builds its interpolators at once.
    dmsTable2Function();
    explicit dmsTable2Function(std::unique_ptr<TableData> table);
    ~dmsTable2Function() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    void GetFileNames(std::vector<std::string>& names) const override;
    int Smoothness() override;
    double ArgumentMin(unsigned i) override;
    double ArgumentMax(unsigned i) override;
    bool Calc(double* out, double u, double v, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double u, double v, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double u, double v, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double u, double v, double, double, double) override;

    const TableData* Table() const { return table_.get(); }

private:
    // Builds the row and column interpolators; false after (26,28).
    bool BuildInterpolators();
    // The interpolator across the rows at u (acrossRows) or across the columns at v; null after (26,28).
    std::shared_ptr<Interpolation> Cross(bool acrossRows, double fixed);
    // The derivative of the given order (0 the value) along argument i at (u, v).
    bool Evaluate(int order, unsigned i, double u, double v, double& out);

    std::unique_ptr<TableData> table_;
    int splineKind_ = 1;
    int extrapolationKind_ = 1;
    std::vector<std::shared_ptr<Interpolation>> rowInterpolators_;
    std::vector<std::shared_ptr<Interpolation>> columnInterpolators_;
    ProjectFilePath file_;
};

class dmsTable3Function : public dmsFunction {
public:
    dmsTable3Function();
    ~dmsTable3Function() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    void GetFileNames(std::vector<std::string>& names) const override;
    int Smoothness() override { return 0; }
    double ArgumentMin(unsigned i) override;
    double ArgumentMax(unsigned i) override;
    bool Calc(double* out, double u, double v, double z, double, double) override;
    bool CalcD1(double*, unsigned, double, double, double, double, double) override { return false; }
    bool CalcD2(double*, unsigned, double, double, double, double, double) override { return false; }
    bool CalcD3(double*, unsigned, unsigned, unsigned, double, double, double, double, double) override
    {
        return false;
    }

    int TableCount() const { return static_cast<int>(tables_.size()); }

private:
    bool ReadFile(const std::string& path);
    // Reads a third-argument value text ("1.5 [km]") in SI; false when it cannot be read.
    bool ReadThirdArgument(const std::string& text, double& z);
    bool CheckAndOrder();

    std::vector<std::unique_ptr<dmsTable2Function>> tables_;
    std::vector<double> z_;
    Unit thirdUnit_;
    bool thirdUnitSet_ = false;
    ProjectFilePath file_;
};
