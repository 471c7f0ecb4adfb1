// Piecewise functions through a list of point pairs: "pieceLine" interpolates scalar points (x, y)
// with a chosen spline, frozen at Verify; "pieceLineF" blends point functions (x_k, f_k) linearly in
// its first argument, read at every evaluation.
#pragma once

#include <memory>
#include <vector>

#include "model/functions/dmsFunction.h"

class Interpolation;
class dmsBaseVariable;

// The two members of a point pair of a list element (through references); false when the element
// is not a pair.
bool PairMembers(dmsPassport* element, dmsPassport*& first, dmsPassport*& second);

class dmsPieceLineF : public dmsFunction {
public:
    dmsPieceLineF();
    ~dmsPieceLineF() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override;
    double ArgumentMin(unsigned) override;
    double ArgumentMax(unsigned) override;
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;
    bool Integrate1(double lower, double upper, double relTol, double* out) override;

    struct Point {
        dmsBaseVariable* x;
        dmsBaseVariable* y;
    };
    // The points in the order the last successful check sorted them (by x).
    const std::vector<Point>& OrderedPoints() const { return points_; }

private:
    std::vector<Point> points_;
    std::shared_ptr<Interpolation> interpolator_;
};

class dmsPieceLineF2 : public dmsFunction {
public:
    dmsPieceLineF2();
    bool Update() override { return Verify(); }
    bool Verify() override;
    double ArgumentMin(unsigned) override { return 0.0; }
    double ArgumentMax(unsigned) override { return 1.0; }
    double ValueMin() override { return 1.0; }
    double ValueMax() override { return 0.0; }
    bool Calc(double* out, double t, double a1, double a2, double a3, double a4) override;

private:
    struct Point {
        dmsBaseVariable* position;
        dmsFunction* function;
    };
    std::vector<Point> points_;
};
