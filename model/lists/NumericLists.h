// The numeric list kinds: "range" and "rangeLg" generate progressions of scalars, "listValueSI"
// gives the SI values of another list without units, and the list algebra of "adamarProd",
// "listMxV" and "listSLAE" computes element-wise products, matrix-vector products and solutions of
// linear systems from lists of numbers.
#pragma once

#include <vector>

#include "model/lists/GeneratedList.h"

class dmsBaseVariable;

// "range( start, end, step )": start, start + step, ... up to the end.
class dmsListRange : public dmsGeneratedList {
public:
    dmsListRange();
    int GetTargetType() const override { return typecode::SCALAR; }
    bool Verify() override;
    // Opens the dialog of an evenly spaced range and answers at once.
    bool Edit() override;
};

// "rangeLg( start, end, points per decade )": a geometric progression.
class dmsListRangeLg : public dmsGeneratedList {
public:
    dmsListRangeLg();
    int GetTargetType() const override { return typecode::SCALAR; }
    bool Verify() override;
    // Opens the dialog of a logarithmically spaced range and answers at once.
    bool Edit() override;
};

// The shared part of the kinds computed from numeric source lists: their element type (SCALAR or
// SENSOR once checked, 0 before).
class dmsNumericResultList : public dmsGeneratedList {
public:
    using dmsGeneratedList::dmsGeneratedList;
    int GetTargetType() const override { return resultType_; }

protected:
    // The items of the object list in parameter slot as variables, in order (null where an item is
    // not numeric); false when the slot holds no list.
    bool SourceItems(int slot, std::vector<dmsBaseVariable*>& items) const;
    // The element type of the list in slot when it is numeric (VALUE, SCALAR, SENSOR), else 0.
    int SourceType(int slot) const;

    int resultType_ = 0;
};

// "listValueSI( list )": the SI values of the items, dimensionless.
class dmsListValueSI : public dmsNumericResultList {
public:
    dmsListValueSI();
    bool Verify() override;
    void ComputeSensor(dmsObjectSensor& e) override;
};

// "adamarProd( list1, list2 )": the element-wise product.
class dmsAdamarProd : public dmsNumericResultList {
public:
    dmsAdamarProd();
    bool Verify() override;
    void ComputeSensor(dmsObjectSensor& e) override;
    bool ComputeElement(std::size_t i, double& out) const;
};

// The matrix kinds: a matrix given as a flat list packed by rows (default) or columns.
class dmsMatrixList : public dmsNumericResultList {
public:
    using dmsNumericResultList::dmsNumericResultList;
    void ComputeSensor(dmsObjectSensor& e) override;

protected:
    // Checks and computes; square asks for an n x n matrix with n the length of the vector.
    bool VerifyMatrix(bool square);
    // Computes every element from the current source values; false when there is no result.
    virtual bool ComputeAll() = 0;
    // Reads the r x c matrix and the vector; false when a value is missing.
    bool FillMatrixAndVector(std::vector<double>& matrix, std::vector<double>& vector) const;
    // Writes the results into the elements (made where missing).
    bool WriteResults(const std::vector<double>& values, bool valid);

    bool packedByRows_ = true;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::vector<dmsBaseVariable*> matrixItems_;
    std::vector<dmsBaseVariable*> vectorItems_;
};

// "listMxV( M, V, m_packing = rows: )": the product M V.
class dmsListMxV : public dmsMatrixList {
public:
    dmsListMxV();
    bool Verify() override { return VerifyMatrix(false); }

protected:
    bool ComputeAll() override;
};

// "listSLAE( A, b, m_packing = rows: )": the solution x of A x = b.
class dmsListSLAE : public dmsMatrixList {
public:
    dmsListSLAE();
    bool Verify() override { return VerifyMatrix(true); }

protected:
    bool ComputeAll() override;
};
