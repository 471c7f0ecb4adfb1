// The sum of a contiguous run of elements of a list ("sumList", also written "SumList"), the run given
// by a first and a last 1-based index. The sensor form (type SENSOR) follows the state of the model;
// the scalar form (type SCALAR) is computed when it is verified.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/TypeCodes.h"
#include "model/variables/dmsSensor.h"

// What both forms bind at verification: the list's elements as variables, the run and the unit.
struct SumListBinding {
    std::vector<dmsBaseVariable*> elements;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    Unit unit;

    // Checks parameters 0 to 2 of owner against the element type; reports (16,13), (26,87), (26,89),
    // (16,9) or (26,86) and answers false on the first fault, leaving the binding empty.
    bool Bind(dmsPassport* owner, int elementType);
    // The sum of the run read through each element's value interface; false at the first element
    // without a value (the partial sum is in out) or for an empty run.
    bool Sum(double& out) const;
};

template <int Type>
class dmsVarSumList;

template <>
class dmsVarSumList<typecode::SENSOR> : public dmsSensor {
public:
    dmsVarSumList() : dmsSensor(methodcode::SUM_LIST_ELEM, 3) {}
    bool Update() override { return Verify(); }
    // Binds, computes once and takes the largest update level of the summed elements.
    bool Verify() override;
    void Compute() override;
    const SumListBinding& Binding() const { return binding_; }

private:
    SumListBinding binding_;
};

template <>
class dmsVarSumList<typecode::SCALAR> : public dmsStoredVariable {
public:
    dmsVarSumList() : dmsStoredVariable(typecode::SCALAR, methodcode::SUM_LIST_ELEM, 3, std::nullopt, nullptr) {}
    bool Update() override { return Verify(); }
    // Binds and computes the value, which stays until the next verification.
    bool Verify() override;
    const SumListBinding& Binding() const { return binding_; }

private:
    SumListBinding binding_;
};
