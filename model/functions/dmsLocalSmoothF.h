// "localSmooth": the local average of a source function over a box around the point, one half-width
// per argument, with derivatives as central differences of that average (smoothness 3).
#pragma once

#include <array>
#include <vector>

#include "model/functions/dmsFunction.h"

class dmsBaseVariable;

class dmsLocalSmoothF : public dmsFunction {
public:
    using Point = std::array<double, kMaxFunctionArguments>;

    dmsLocalSmoothF();
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override { return 3; }
    double ArgumentMin(unsigned i) override { return source_ ? source_->ArgumentMin(i) : 0.0; }
    double ArgumentMax(unsigned i) override { return source_ ? source_->ArgumentMax(i) : 0.0; }
    double ValueMin() override { return source_ ? source_->ValueMin() : 0.0; }
    double ValueMax() override { return source_ ? source_->ValueMax() : 0.0; }
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                     double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;

    // The box average over arguments 0..level at x (nine equally spaced samples per argument).
    bool SmoothValue(int level, Point x, double& out);
    bool SmoothD1(unsigned k, const Point& x, double& out);
    bool SmoothD2(unsigned k, const Point& x, double& out);
    bool SmoothD2Mixed(unsigned i, unsigned j, const Point& x, double& out);
    bool SmoothD3(unsigned k, const Point& x, double& out);

private:
    // S over all arguments.
    bool Smooth(const Point& x, double& out) { return SmoothValue(static_cast<int>(widths_.size()) - 1, x, out); }
    // The current half-width along k; false when it cannot be read or the list is incomplete.
    bool HalfWidth(unsigned k, double& h) const;
    bool Ready() const;
    static Point Shifted(Point x, unsigned k, double by)
    {
        x[k] += by;
        return x;
    }

    dmsFunction* source_ = nullptr;
    std::vector<dmsBaseVariable*> widths_;
};
