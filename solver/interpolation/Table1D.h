// Plain table of one argument, linearly interpolated, kept by value by the tire, road and soil models.
#pragma once

#include "solver/interpolation/TableGrid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Table1D {
    std::uint64_t pointCount = 0;
    std::vector<double> xValues;
    std::vector<double> yValues;
    std::int16_t gridKind = kGridIrregular;
    // True while xValues is still exactly the grid of gridKind, so the interval is found in closed form.
    bool closedFormSearch = true;
    // Set by an owner whose arguments strictly increase: the look-ups of one integral then walk from the
    // interval of the node before to that of the next (the one interval that holds it, as the plain search
    // finds it). The operations that reorder or replace the arguments clear it.
    bool strictlyIncreasing = false;

    Table1D() = default;
    void clear();
    // Replaces the arguments by a growing grid when from < to; the owner sizes and fills yValues.
    void setGrid(double from, double to, double firstStep, bool linearGrowth);
    double value(double x) const;
    void smooth(std::uint64_t maxPasses, double factor);
    // Moves isolated bumps and dips (runs of at most three points off the chord of their neighbours) towards
    // the chord by factor.
    void smoothPass(double factor, bool& changed, double threshold);
    void makeInverse(const Table1D& other);
    void removeDuplicateArgs();
    void sortByArgument();
    // Three-point Gauss-Legendre rule over [from, to] of f, f*x and f*x*x; the result is also stored in out.
    double integral(double to, double from, double& out) const;
    double integralTimesX(double to, double from, double& out) const;
    double integralTimesXSquared(double to, double from, double& out) const;
    // integral(to, from, out) to the bit; on a strictly increasing axis the walk starts from interval, which
    // takes the interval of the last node: a run of integrals over neighbouring spans walks a step or two each.
    double integral(double to, double from, double& out, std::uint64_t& interval) const;
    // integral(to[s], from[s], out[s], interval) for s = 0 .. count - 1 in turn, to the bit, with what they
    // read of the table and the zero tolerance taken once.
    void integrals(std::size_t count, const double* to, const double* from, double* out, std::uint64_t& interval) const;
    // integral, integralTimesX and integralTimesXSquared over one span, to the bit, from one set of look-ups.
    void moments(double to, double from, double& i0, double& i1, double& i2) const;

private:
    // Owners fill the open fields themselves; a count that disagrees with the vectors must not lead a lookup
    // outside them.
    std::uint64_t usableCount() const
    {
        const std::uint64_t n = pointCount < xValues.size() ? pointCount : xValues.size();
        return n < yValues.size() ? n : yValues.size();
    }
    // value(x) over the first n >= 2 points with the zero tolerance given; a strictly increasing axis is
    // walked from interval (which takes the interval used).
    double valueOver(double x, std::uint64_t n, double tolerance, std::uint64_t& interval) const;
    // The three-point rule's nodes over [from, to], its half length h and the table's values there.
    struct GaussNodes {
        double h;
        double xs[3];
        double values[3];
    };
    GaussNodes gaussNodes(double to, double from, std::uint64_t& interval) const;
    // The same over the first n >= 2 points with the zero tolerance given.
    GaussNodes gaussNodesOver(double to, double from, std::uint64_t n, double tolerance, std::uint64_t& interval) const;
};
