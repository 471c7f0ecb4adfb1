#include "model/variables/IntegralVariable.h"

#include <algorithm>

#include "model/core/dmsPassport.h"

void IntegralBlock::Collect(const std::vector<dmsPassport*>& objects)
{
    for (dmsPassport* object : objects)
        if (auto* variable = dynamic_cast<IntegralVariable*>(object))
            Add(variable);
}

void IntegralBlock::Add(IntegralVariable* variable)
{
    if (variable && variable->integrated &&
        std::find(variables_.begin(), variables_.end(), variable) == variables_.end())
        variables_.push_back(variable);
}

std::size_t IntegralBlock::Layout(std::int32_t first)
{
    std::int32_t offset = first;
    for (IntegralVariable* v : variables_) {
        v->stateOffset = offset;
        offset += static_cast<std::int32_t>(v->values.size());
    }
    return ValueCount();
}

std::size_t IntegralBlock::ValueCount() const
{
    std::size_t count = 0;
    for (const IntegralVariable* v : variables_)
        count += v->values.size();
    return count;
}

void IntegralBlock::InitialState(double* state) const
{
    for (const IntegralVariable* v : variables_)
        std::copy(v->values.begin(), v->values.end(), state + v->stateOffset);
}

void IntegralBlock::SetState(const double* state)
{
    for (IntegralVariable* v : variables_)
        std::copy(state + v->stateOffset, state + v->stateOffset + v->values.size(), v->values.begin());
}

bool IntegralBlock::Derivatives(double* state, double* derivatives)
{
    InitialState(state);
    for (IntegralVariable* v : variables_)
        if (!v->ComputeDerivative(derivatives))
            return false;
    return true;
}
