// The mass-inertia object given by an expression of other masses (method 115): sums, differences and
// dimensionless scalings of masses, or the one mass named alone. Its value is taken in global coordinates
// when it is checked; afterwards it moves only with the body it is fixed on.
#pragma once

#include <string>

#include "geometry/mass/dmsMIP.h"
#include "model/values/ModelValues.h"

class dmsMIPExpression : public dmsMIP, public vdExpression {
public:
    static constexpr int kMethodCode = 115;
    dmsMIPExpression();

    dmsPassport* Owner() const override { return const_cast<dmsMIPExpression*>(this); }
    std::string GetValueText() const override { return text; }
    using dmsMIP::UpdateLevel;
    // Its value is fixed when it is checked: no mass control acts on it.
    bool HasVariableMass(bool /*all*/) const override { return false; }

protected:
    // An argument list is evaluated into a mass record, (26,63) with the text when it has none; a single
    // mass object gives its own record; anything else is refused with (31,8).
    bool BindParameters() override;
};

// The expression evaluator's reader of mass operands: the object brought up to date, then its record
// in the global frame.
bool ReadMassInertiaOperand(dmsPassport* object, MassInertia& out);
