/*
 * Checks the parameters of the three kinds of identification object and turns them into plain
 * numbers and pointers for the identification command. Each Verify resolves its parameters, tests
 * units before values, and writes the fields only after the last check, so a refused check leaves
 * the previously accepted values in place. FollowersOf collects what moves with a scalar, and the
 * DependsOn tests look up parameters in that set. The install function at the end gives the object
 * factory a maker for each class.
 */
#include "analysis/multirun/IdentificationElements.h"

#include <cmath>
#include <vector>

#include "analysis/multirun/MultiRunSupport.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/functions/dmsFunction.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

using multirun::KeyParam;
using multirun::Positional;
using multirun::ReferencesScalar;
using multirun::ValueOf;

namespace {

// The unit test of a against b: a has b's dimension.
bool SameUnit(dmsPassport* a, dmsPassport* b)
{
    dmsBaseVariable* va = AsVariable(a);
    dmsBaseVariable* vb = AsVariable(b);
    // Anything that is not a variable fails the test, so callers also reject objects of the wrong
    // kind here.
    return va && vb && va->HasDimension(vb->VariableUnit());
}

bool Dimensionless(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->VariableUnit().isDimensionless();
}

// Logs and returns false, so that a check can report and refuse in a single return. A null
// argument selects the form of the message that names no object.
bool Fail(int code, const dmsPassport* argument)
{
    if (argument)
        logErrorArg(37, code, multirun::ShownName(argument));
    else
        logError(37, code);
    return false;
}

bool Fail2(int code, const dmsPassport* first, const dmsPassport* second)
{
    logErrorArgs2(37, code, multirun::ShownName(first), multirun::ShownName(second));
    return false;
}

template <class T>
dmsPassport* Make(int /*type*/, int method)
{
    // Any method code other than VOIDdms yields null instead of an object.
    return method == dmsMethod::VOIDdms ? new T() : nullptr;
}

}  // namespace

// ---- identified parameter ----

dmsIdentificationVariable::dmsIdentificationVariable()
    : dmsPassport(dmsType::IDENTIFICATION_VARIABLE, dmsMethod::VOIDdms, 7, std::nullopt, nullptr)
{
}

bool dmsIdentificationVariable::Verify()
{
    dmsPassport* px = Positional(*this, 0);
    dmsPassport* px0 = Positional(*this, 1);
    dmsPassport* pk = Positional(*this, 2);
    dmsPassport* pl = KeyParam(*this, dmsKey::keyLOWER_BOUND);
    dmsPassport* pu = KeyParam(*this, dmsKey::keyUPPER_BOUND);
    dmsPassport* pe = KeyParam(*this, dmsKey::keyExpectedValue);
    dmsPassport* pd = KeyParam(*this, dmsKey::keyStandardDeviation);
    auto* scalar = multirun::AsScalar(px);
    // A missing required parameter, or a first parameter that is not a scalar, is refused without
    // a message.
    if (!scalar || !px0 || !pk)
        return false;
    if (!SameUnit(px0, px))
        return Fail(117, px);
    if (!Dimensionless(pk))
        return Fail(118, nullptr);
    if (pl && !SameUnit(pl, px))
        return Fail(119, px);
    // The upper bound, the mean and the deviation share one message code; parameters that were not
    // given are skipped.
    for (dmsPassport* p : {pu, pe, pd})
        if (p && !SameUnit(p, px))
            return Fail(120, px);
    double scale = 0;
    if (!ValueOf(pk, scale) || !(scale > 1e-8))
        return Fail(121, nullptr);
    // An absent bound stays infinite, so the comparisons below need no separate case for it.
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    if ((pl && !ValueOf(pl, lo)) || (pu && !ValueOf(pu, hi)))
        return false;
    // Equal bounds pass, and the tolerance lets them cross by rounding only: 2 and 2 are accepted,
    // while a lower bound of 2 with an upper bound of 1.9 is refused.
    if (hi < lo - 1e-8)
        return Fail(122, nullptr);
    // The mean and the deviation of the prior come together or not at all. The reading of both
    // values below relies on this, because it tests only the mean for presence.
    if ((pe != nullptr) != (pd != nullptr))
        return Fail(153, nullptr);
    double mean = 0, sigma = 0;
    if (pe && (!ValueOf(pe, mean) || !ValueOf(pd, sigma)))
        return false;
    // Zero is accepted as a deviation; only negative values are refused.
    if (pd && sigma < 0) {
        logError(26, 31);
        return false;
    }
    double start = 0;
    if (!ValueOf(px0, start))
        return false;
    // The start is kept as given, not moved onto the bound: with a lower bound of 0, a start of
    // -5e-9 passes and is stored as -5e-9.
    if (!(lo - 1e-8 <= start && start <= hi + 1e-8))
        return Fail(123, nullptr);
    // Parameters that all follow the identified scalar would move with every trial value.
    bool allFollow = true;
    // Absent optional parameters do not count. With only a start and a scale factor given, the
    // object is refused when both follow the scalar, and one that does not follow is enough to
    // pass.
    for (dmsPassport* p : {px0, pk, pl, pu, pe, pd})
        if (p && !ReferencesScalar(px, p))
            allFollow = false;
    if (allFollow)
        return false;
    x = scalar;
    x0 = start;
    k = scale;
    lower = lo;
    upper = hi;
    random = pe != nullptr;
    // Without a prior both numbers return to 0, so nothing remains from an earlier check that had
    // one.
    expected = random ? mean : 0;
    deviation = random ? sigma : 0;
    return true;
}

// ---- reference function ----

dmsIdentificationFunction::dmsIdentificationFunction()
    : dmsPassport(dmsType::IDENTIFICATION_FUNCTION, dmsMethod::VOIDdms, 7, std::nullopt, nullptr)
{
}

bool dmsIdentificationFunction::Verify()
{
    dmsPassport* pf = Positional(*this, 0);
    dmsPassport* py = Positional(*this, 1);
    dmsPassport* pa = Positional(*this, 2);
    dmsPassport* pc = Positional(*this, 3);
    dmsPassport* plo = Positional(*this, 4);
    dmsPassport* phi = Positional(*this, 5);
    dmsPassport* pn = Positional(*this, 6);
    dmsFunction* function = AsFunction(pf);
    dmsBaseVariable* y = AsVariable(py);
    dmsBaseVariable* a = AsVariable(pa);
    if (!function || !y || !a || !pc || !plo || !phi || !pn)
        return false;
    if (!y->HasDimension(function->ValueUnit()))
        return Fail2(145, pf, py);
    // The argument count is tested before the unit of argument 0 is asked for, so that argument is
    // known to exist.
    if (function->ArgumentCount() != 1)
        return Fail(143, pf);
    if (!a->HasDimension(function->ArgumentUnit(0)))
        return Fail2(144, pf, pa);
    // The coefficient is measured in the unit of the output, whereas both ends of the interval
    // below take the unit of the argument.
    if (!SameUnit(pc, py))
        return Fail(146, pf);
    if (!SameUnit(plo, pa))
        return Fail(147, pa);
    if (!SameUnit(phi, pa))
        return Fail(148, pa);
    if (!Dimensionless(pn))
        return Fail2(149, pf, py);
    double coefficient = 0, left = 0, right = 0, count = 0;
    if (!ValueOf(pc, coefficient) || !ValueOf(plo, left) || !ValueOf(phi, right) || !ValueOf(pn, count))
        return false;
    if (coefficient <= 0)
        return Fail2(150, pf, py);
    if (count <= 1)
        return Fail2(151, pf, py);
    // Only a tiny excess over a whole number is tolerated: 5.000000001 becomes 5 points, while 5.5
    // leaves 0.5 and is refused.
    const double whole = std::floor(count);
    if (count - whole > 1e-8)
        return Fail2(152, pf, py);
    reference = function;
    output = y;
    argument = a;
    c = coefficient;
    lo = left;
    hi = right;
    points = multirun::WholePart(whole);
    return true;
}

IdentificationFollowers FollowersOf(const dmsPassport* scalar)
{
    // The scalar belongs to its own result: if B uses A and C uses B, the followers of A are A, B
    // and C. A null scalar gives an empty set.
    IdentificationFollowers seen;
    if (!scalar)
        return seen;
    // Breadth first over the users; the visited set ends cycles of mutual use.
    seen.insert(scalar);
    std::vector<const dmsPassport*> pending{scalar};
    while (!pending.empty()) {
        const dmsPassport* current = pending.back();
        pending.pop_back();
        // The insertion succeeds only the first time an object is met, so each one is expanded
        // once however many paths lead to it.
        for (const dmsPassport* user : current->Users())
            if (user && seen.insert(user).second)
                pending.push_back(user);
    }
    return seen;
}

namespace {

bool Follows(const IdentificationFollowers& followers, const dmsPassport* object)
{
    // A parameter that is absent counts as not following, which makes the DependsOn tests false.
    return object && followers.count(object) > 0;
}

}  // namespace

bool dmsIdentificationFunction::DependsOn(const dmsPassport* scalar) const
{
    // This form walks the users anew on each call; to test many references against one scalar,
    // build the set once and pass it to the other overload.
    return scalar && DependsOn(FollowersOf(scalar));
}

bool dmsIdentificationFunction::DependsOn(const IdentificationFollowers& followers) const
{
    // The slots are read directly, not the checked fields, so the answer does not depend on an
    // earlier Verify. Slots 0 to 2, the function and the two sensors, are not tested.
    for (int slot = 3; slot <= 6; ++slot)
        if (!Follows(followers, Positional(*this, slot)))
            return false;
    return true;
}

// ---- reference value ----

dmsIdentificationValue::dmsIdentificationValue()
    : dmsPassport(dmsType::IDENTIFICATION_VALUE, dmsMethod::VOIDdms, 3, std::nullopt, nullptr)
{
}

bool dmsIdentificationValue::Verify()
{
    dmsPassport* pq = Positional(*this, 0);
    dmsPassport* py = Positional(*this, 1);
    dmsPassport* pc = Positional(*this, 2);
    dmsBaseVariable* y = AsVariable(py);
    if (!AsVariable(pq) || !y || !pc)
        return false;
    if (!SameUnit(pq, py))
        return Fail2(145, pq, py);
    if (!SameUnit(pc, pq))
        return Fail(146, pq);
    double value = 0, coefficient = 0;
    // The reference is stored as a number, so a later change of its object reaches the field only
    // through another successful Verify.
    if (!ValueOf(pq, value) || !ValueOf(pc, coefficient))
        return false;
    if (coefficient <= 0)
        return Fail2(150, pq, py);
    output = y;
    reference = value;
    c = coefficient;
    return true;
}

bool dmsIdentificationValue::DependsOn(const dmsPassport* scalar) const
{
    return scalar && DependsOn(FollowersOf(scalar));
}

bool dmsIdentificationValue::DependsOn(const IdentificationFollowers& followers) const
{
    // Slot 1, the output sensor, is left out: whether it moves with the scalar does not affect the
    // answer.
    return Follows(followers, Positional(*this, 0)) && Follows(followers, Positional(*this, 2));
}

void InstallIdentificationElements()
{
    RegisterObjectCreator(dmsType::IDENTIFICATION_VARIABLE, &Make<dmsIdentificationVariable>);
    RegisterObjectCreator(dmsType::IDENTIFICATION_FUNCTION, &Make<dmsIdentificationFunction>);
    RegisterObjectCreator(dmsType::IDENTIFICATION_VALUE, &Make<dmsIdentificationValue>);
}
