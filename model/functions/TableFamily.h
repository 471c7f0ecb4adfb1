// Two-argument table functions of one coefficient, each valid at one value of a third argument (a
// deflection angle or a Mach number), with the preparation of the second argument by mode.
#pragma once

#include <memory>
#include <vector>

#include "base/Unit.h"

class dmsPassport;
class dmsTable2Function;
struct TableData;

class TableFamily {
public:
    // Mode 0 clamps the second argument to the member's range; mode 1 folds it as a roll angle.
    TableFamily(int capacity, int mode);
    ~TableFamily();

    // Checks the table (CheckTableData) and stores the three; false (nothing stored) after the message
    // or when the family is full. On success the family owns the function.
    bool Add(TableData* table, std::unique_ptr<dmsTable2Function>& function, double parameter,
             const dmsPassport* element);
    void Swap(int i, int j);
    bool Evaluate(double* out, int i, double x, double y);
    double LowerBound(int i, int k) const;
    double UpperBound(int i, int k) const;
    int StartLine(int i) const;
    // Unit k of member i: 0 the value, 1 the column argument, 2 the row argument.
    Unit TableUnit(int i, int k) const;

    int Count() const { return filled_; }
    double Parameter(int i) const { return parameters_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::unique_ptr<dmsTable2Function>> functions_;
    std::vector<TableData*> tables_;
    std::vector<double> parameters_;
    int capacity_;
    int filled_ = 0;
    int mode_;
};
