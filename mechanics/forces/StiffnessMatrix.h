// Stiffness matrices (type SYMMETRIC_6X6): a symmetric 6x6 K relating the small displacement of a
// frame (translations x, y, z, then rotations about x, y, z) to the force and moment it produces.
// "symmetric" gives the 21 entries of the upper triangle, "diagonal" the six diagonal ones; the
// general force element multiplies by K, solves with it and takes it as a block matrix.
#pragma once

#include <array>
#include <cstdint>

#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"

class DenseMatrix;

class dmsStiffness6x6 : public dmsPassport {
public:
    using dmsPassport::dmsPassport;

    // f := K x; x holds translations then rotations, f forces then moments.
    virtual void Multiply(const double x[6], double f[6]) const = 0;
    // Solves K x = f; false (x unchanged) when the system has no solution.
    virtual bool Solve(const double f[6], double x[6]) const = 0;
    // Writes K into m as a 6x6 matrix of four 3x3 blocks, each with its kind.
    virtual void FillBlockMatrix(DenseMatrix& m) const = 0;
};

// "symmetric": the upper triangle of K row by row, k11 ... k16, k22 ... k26, ..., k66.
class dmsStiffnessTotal : public dmsStiffness6x6, public Mekvora::Semantic<dmsStiffnessTotal> {
public:
    static constexpr int kEntryCount = 21;

    dmsStiffnessTotal();
    ~dmsStiffnessTotal() override;

    // Reads every entry in checking order; a wrong dimension reports (32,0), a negative diagonal
    // entry (32,1); an absent entry ends the reading with true.
    bool Verify() override;
    bool Update() override { return Verify(); }

    void Multiply(const double x[6], double f[6]) const override;
    bool Solve(const double f[6], double x[6]) const override;
    void FillBlockMatrix(DenseMatrix& m) const override;

    // Entry kij (1-based row and column, either triangle).
    double Entry(int i, int j) const;
    // The entries in parameter order, as the last Verify read them.
    std::array<double, kEntryCount> entries{};
};

// "diagonal": k11, k22, k33, k44, k55, k66.
class dmsStiffnessDiagonal : public dmsStiffness6x6, public Mekvora::Semantic<dmsStiffnessDiagonal> {
public:
    static constexpr int kEntryCount = 6;

    dmsStiffnessDiagonal();
    ~dmsStiffnessDiagonal() override;

    bool Verify() override;
    bool Update() override { return Verify(); }

    void Multiply(const double x[6], double f[6]) const override;
    bool Solve(const double f[6], double x[6]) const override;
    void FillBlockMatrix(DenseMatrix& m) const override;

    std::array<double, kEntryCount> entries{};
};

// A reference to a stiffness matrix ("stifness6x6 K2 = K;"): it has no entries of its own and acts as
// the matrix it names, through any chain of references. Without one, Multiply and FillBlockMatrix do
// nothing and Solve answers false.
class StiffnessRef : public dmsStiffness6x6 {
public:
    StiffnessRef();
    void Multiply(const double x[6], double f[6]) const override;
    bool Solve(const double f[6], double x[6]) const override;
    void FillBlockMatrix(DenseMatrix& m) const override;

    // The matrix at the end of the chain of references; null when the chain ends in no matrix.
    const dmsStiffness6x6* Referenced() const;
};

// The stiffness matrix of a method code (REFERENCE, SYMMETRIC_6X6_21, SYMMETRIC_6X6_DIAGONAL); null
// for any other code.
dmsPassport* CreateStiffnessMatrix(int32_t method);

// Appends the descriptors "symmetric" and "diagonal", in that order.
void RegisterStiffnessMatrixClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order; takes effect at the next build.
void RegisterStiffnessVocabulary();
