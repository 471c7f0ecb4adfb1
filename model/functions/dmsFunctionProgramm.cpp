/*
 * Forwards value and derivative requests to four callables that the creator assigns after
 * construction. The constructor leaves them empty, so until then a request fails and the
 * smoothness is 0.
 */
#include "model/functions/dmsFunctionProgramm.h"

#include "model/core/dmsObjectStore.h"

dmsFunctionProgramm::dmsFunctionProgramm(dmsPassport* owner, const Unit& valueUnit,
                                         const std::vector<Unit>& argumentUnits)
    : dmsFunction(valueUnit, argumentUnits)
{
    MarkInternal();
    if (owner)
        owner->AddChild(this, true, true);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Append(this);
}

dmsFunctionProgramm::~dmsFunctionProgramm()
{
    thirdDerivative = nullptr;
    secondDerivative = nullptr;
    firstDerivative = nullptr;
    value = nullptr;
}

int dmsFunctionProgramm::Smoothness()
{
    // Tested from the highest order down, so a third derivative alone answers 3 even while the
    // lower ones are empty.
    if (thirdDerivative)
        return 3;
    if (secondDerivative)
        return 2;
    return firstDerivative ? 1 : 0;
}

bool dmsFunctionProgramm::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    // The tests run left to right: invoking an empty std::function would throw, and out is
    // dereferenced only once it is known to be non-null.
    return value && out && value(*out, x0, x1, x2, x3, x4);
}

bool dmsFunctionProgramm::CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return firstDerivative && out && firstDerivative(*out, i, x0, x1, x2, x3, x4);
}

bool dmsFunctionProgramm::CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return secondDerivative && out && secondDerivative(*out, i, x0, x1, x2, x3, x4);
}

bool dmsFunctionProgramm::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2,
                                 double x3, double x4)
{
    return thirdDerivative && out && thirdDerivative(*out, i, j, k, x0, x1, x2, x3, x4);
}
