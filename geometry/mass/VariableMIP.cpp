#include "geometry/mass/VariableMIP.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/Unit.h"
#include "geometry/construction/Point.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

Unit UnitOf(const char* text)
{
    const ParsedUnit parsed = parseUnitExpression(text);
    return parsed.ok ? parsed.unit : Unit{};
}

dmsPassport* Resolved(const dmsPassport& owner, int i)
{
    dmsPassport* p = owner.GetParam(i);
    return p ? p->GetResolvedTarget() : nullptr;
}

// The variable in slot i, checked against the unit text; (5,103) on a mismatch.
dmsBaseVariable* CheckedVariable(const dmsPassport& owner, int i, const char* unitText)
{
    dmsBaseVariable* variable = AsVariable(owner.GetParam(i));
    if (!variable || !checkParamDimension(&owner, variable, unitText))
        return nullptr;
    return variable;
}

void SetAxisymmetric(Vector3& centre, SymMatrix3& inertia, double xc, double ix, double ip)
{
    centre = Vector3{xc, 0, 0};
    inertia = SymMatrix3{};
    inertia.xx = ix;
    inertia.yy = ip;
    inertia.zz = ip;
}

bool FollowNode(const dmsPassport& owner, CoordinateFrame& frame)
{
    dmsPassport* node = Resolved(owner, 0);
    if (auto* geom = node ? node->AsResolvedBaseGeom() : nullptr; geom && !geom->BringUpToDate())
        return false;
    return node && ReadNodeFrame(node, frame);
}

}  // namespace

// ---- varMIP_1 ----

dmsMIPVariable::dmsMIPVariable() : dmsMIP(methodcode::VARIABLE, 7), MassWatch(static_cast<dmsMIP&>(*this))
{
    const Unit kg = UnitOf("kg");
    const Unit m = UnitOf("m");
    const Unit moment = UnitOf("kg m2");
    sources_.emplace_back(this, m, m, std::vector<Unit>{kg});
    sources_.emplace_back(this, moment, moment, std::vector<Unit>{kg});
    sources_.emplace_back(this, moment, moment, std::vector<Unit>{kg});
}

bool dmsMIPVariable::BindParameters()
{
    dmsBaseVariable* mass = CheckedVariable(*this, 1, "kg");
    if (!Resolved(*this, 0) || !mass)
        return false;
    for (int k = 0; k < 3; ++k) {
        sources_[k].Assign(Resolved(*this, 2 + k));
        if (!sources_[k].Verify())
            return false;
    }
    double m = 0;
    if (!ReadPointValue(mass, m))
        return false;
    designMass_ = mass_ = m;
    return true;
}

bool dmsMIPVariable::UpdateCurrentMass()
{
    // Mass controls may have taken the mass to zero within rounding: it is zero then, not a tiny negative.
    if (std::fabs(mass_) <= zeroTolerance())
        mass_ = 0;
    double v[3];
    for (int k = 0; k < 3; ++k)
        if (!sources_[k].Value(v[k], mass_))
            return false;
    SetAxisymmetric(centre_, inertia_, v[0], v[1], v[2]);
    return true;
}

bool dmsMIPVariable::UpdateFrame() { return FollowNode(*this, globalFrame_); }

void dmsMIPVariable::ReleaseFixation()
{
    mass_ = designMass_;
    dmsMIP::ReleaseFixation();
}

// ---- varMIP_2 ----

dmsMIPVariableBySensor::dmsMIPVariableBySensor() : dmsMIP(methodcode::TYPE1, 7) {}

bool dmsMIPVariableBySensor::BindParameters()
{
    if (!Resolved(*this, 0))
        return false;
    const char* units[4] = {"kg", "m", "kg m2", "kg m2"};
    for (int k = 0; k < 4; ++k)
        if (!CheckedVariable(*this, 1 + k, units[k]))
            return false;
    return true;
}

bool dmsMIPVariableBySensor::UpdateCurrentMass()
{
    double v[4];
    for (int k = 0; k < 4; ++k)
        if (!ReadPointValue(AsVariable(GetParam(1 + k)), v[k]))
            return false;
    mass_ = v[0];
    SetAxisymmetric(centre_, inertia_, v[1], v[2], v[3]);
    return true;
}

bool dmsMIPVariableBySensor::UpdateFrame() { return FollowNode(*this, globalFrame_); }
