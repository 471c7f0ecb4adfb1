// Lines of functions in the frame of a node: "functionX2" (y = f(x) in the node's XY plane),
// "functionPolar2" (r = f(phi) in that plane) and "functionParam" (x(S), y(S), z(S)). The program
// evaluates the functions itself; the kernel fits cubic splines to them, which become the curves.
// The curves are built when the line is checked; a recompute only takes the node's frame.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/lines/Line.h"
#include "model/variables/ValueSource.h"

// The largest node count a function line is drawn with.
inline constexpr double kMaxFunctionLinePoints = 1.0e6;

// The node count of a function line from the value of its "lineN" key: 0 when the count is accepted,
// else the group-13 code: 14 below 2, not a number or above kMaxFunctionLinePoints. The value is
// truncated towards zero.
int FunctionLinePointCount(double value, std::uint64_t& count);

// Why a polar range is refused: false when phi1 - phi0 is negative, within zero of 0, or above 2 pi.
bool PolarRangeAccepted(double phi0, double phi1, double zero);

class dmsFunctionLine : public dmsLine {
public:
    dmsFunctionLine(int methodCode, int paramCount, int functionCount);

    std::uint64_t pointCount = 7;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;

    // The drawing samples the functions again: it is made afresh at every check.
    bool Verify() override { return Rebuild(); }
    // Function k at the argument t; false when it cannot be evaluated.
    bool FunctionValue(std::size_t k, double t, double& out) const
    {
        return k < sources.size() && sources[k].Value(out, t);
    }

protected:
    // The node's frame; the curves stay.
    bool Compute() override;
    // The node, the range values (the functions are read through their sources).
    void CollectParameterDependencies(DependencySets& sets) override;

    // Binds slot i to source k with the expected units and checks it.
    bool BindSource(std::size_t k, int slot, const Unit& valueUnit, const Unit& argumentUnit);
    // The count of the "lineN" key: 7 when it is not given; (13,14), (13,15) or a failed read refuse.
    bool ReadPointCount();
    // (26,132) naming the value, the line and the expected unit; false.
    bool WrongRangeUnit(dmsPassport* value, const char* unitText) const;

    BaseGeom* node = nullptr;
    dmsPassport* start = nullptr;
    dmsPassport* end = nullptr;
    std::vector<ValueSource> sources;
};

class dmsLineFunctionX : public dmsFunctionLine, public Mekvora::Semantic<dmsLineFunctionX> {
public:
    dmsLineFunctionX();

protected:
    bool BindParameters() override;
};

class dmsLineFunctionPolar : public dmsFunctionLine, public Mekvora::Semantic<dmsLineFunctionPolar> {
public:
    dmsLineFunctionPolar();

protected:
    bool BindParameters() override;
};

class dmsLineFunctionParam : public dmsFunctionLine, public Mekvora::Semantic<dmsLineFunctionParam> {
public:
    dmsLineFunctionParam();

protected:
    bool BindParameters() override;
};
