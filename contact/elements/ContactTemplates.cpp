/*
 * Turns the parameters held in a contact template's slots into the numbers of a normal law and a
 * friction law. Each template's Verify reads its slots into member data or locals, checks
 * dimension and sign on the way, and then derives the coefficients that are not given directly,
 * such as damping from a restitution value. The steps are chained with &&, so a later step can
 * rely on what earlier ones stored, and the first failure ends the chain. One template only
 * combines a normal and a friction template and forwards queries to them; another wraps
 * user-supplied laws in callables. The last function ties every template class to its method code.
 */
#include "contact/elements/ContactTemplates.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "base/MessageLog.h"
#include "contact/force/ContactCoefficients.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

namespace cm = Mekvora::Contact::Model;

namespace {

// Values below this are refused; a tiny negative value from rounding is accepted as it is.
constexpr double kNegativeTolerance = 1e-8;

const Unit& UnitOf(const char* text)
{
    // The few unit texts of the templates, parsed once each.
    static std::map<std::string, Unit> cache;
    auto found = cache.find(text);
    if (found == cache.end()) {
        Unit unit;
        parseUnit(unit, text);
        found = cache.emplace(text, unit).first;
    }
    // The reference stays valid for later calls: inserting into a std::map does not move existing
    // entries, and nothing is erased from this one.
    return found->second;
}

// One scalar parameter of a template: its slot, where its value goes and the unit it must have
// (empty: dimensionless).
struct ScalarBinding {
    // Zero-based index, passed to GetParam as it is.
    int slot;
    // Written only after the parameter has passed the dimension check and delivered a value, so a
    // default set beforehand survives an absent parameter.
    double* target;
    const char* unit;
};

// Reads the scalar parameters in order. An absent parameter, or an internal one without a name (a default
// the program made), keeps its target. A wrong dimension gives (26,132), a value below -1e-8 (26,133);
// targets bound before a failure keep their new values.
bool BindScalarParameters(dmsPassport& owner, std::initializer_list<ScalarBinding> bindings)
{
    for (const ScalarBinding& b : bindings) {
        dmsPassport* p = owner.GetParam(b.slot);
        if (!p || (p->IsInternal() && p->IsUnnamed()))
            continue;
        // A parameter that is no variable, and further down one whose Value fails, ends the
        // reading with false but without a message from this function.
        dmsBaseVariable* scalar = AsVariable(p);
        if (!scalar)
            return false;
        const Unit& expected = UnitOf(b.unit);
        // Only the exponents are compared; whatever else a Unit holds plays no part in this check.
        if (scalar->VariableUnit().exponents != expected.exponents) {
            logError(26, 132);
            addMessageArg(FullDottedName(scalar));
            addMessageArg(FullDottedName(&owner));
            addMessageArg(unitToString(expected));
            return false;
        }
        double value = 0.0;
        if (!scalar->Value(value))
            return false;
        *b.target = value;
        // The target is already overwritten here, so a refused value stays in it and callers must
        // go by the result. With the tolerance of 1e-8, -1e-9 passes and is kept as a negative
        // number, while -1e-6 is refused.
        if (value < -kNegativeTolerance) {
            logError(26, 133);
            addMessageArg(FullDottedName(scalar));
            addMessageArg(FullDottedName(&owner));
            return false;
        }
    }
    return true;
}

// The no-sticking flag of a normal template: true unless its key holds "stickingOn:".
bool ReadNoSticking(const dmsPassport& owner, int slot)
{
    // The cast gives null both for an absent parameter and for one of another type, so either case
    // means no sticking.
    auto* flag = dynamic_cast<dmsFlagHolder*>(owner.GetParam(slot));
    return !flag || flag->FlagValue() != dmsFlag::flagStickingOn;
}

// Stores a derived coefficient, or reports why it was refused. names maps the refused characteristic
// value to the slot whose scalar the message names.
bool Take(const cm::DerivedCoefficient& derived, double& target, const dmsPassport& owner,
          std::initializer_list<std::pair<const char*, int>> names = {})
{
    // The target changes only when a value was derived; a refusal leaves the previous coefficient
    // in place.
    if (derived.value) {
        target = *derived.value;
        return true;
    }
    const std::string ownerName = FullDottedName(&owner);
    logError(derived.group, derived.code);
    // Same argument order as the 26,133 message of BindScalarParameters: the scalar first, then
    // the owner. If no entry of names matches, the owner's name stands in for the scalar's.
    if (derived.group == 26 && derived.code == 133) {
        std::string scalarName = ownerName;
        for (const auto& [name, slot] : names)
            if (derived.parameter && std::string_view(name) == derived.parameter)
                scalarName = FullDottedName(owner.GetParam(slot));
        addMessageArg(scalarName);
        addMessageArg(ownerName);
    } else if (derived.group == 38 && derived.code == 64) {
        char minimum[32];
        // The size argument bounds the output to the buffer, terminator included; %f prints six
        // decimals.
        std::snprintf(minimum, sizeof minimum, "%f", cm::kMinimumRestitution);
        addMessageArg(ownerName);
        addMessageArg(minimum);
    } else {
        addMessageArg(ownerName);
    }
    return false;
}

// Characteristic values of the force forms, read but not kept.
struct ForceCharacteristics {
    // The zeros matter: a characteristic whose parameter is absent reaches the derivation
    // functions as 0.0.
    double deltaU = 0.0, FU = 0.0, diffDeltaD = 0.0, deltaD = 0.0, FD = 0.0;
};

// The five characteristic values deltaU, FU, diff_deltaD, deltaD and FD from slot first on.
bool BindCharacteristics(dmsPassport& owner, ForceCharacteristics& c, int first)
{
    // Takes five consecutive slots; with first = 1, as in the rubber-like templates, deltaU is
    // slot 1 and FD slot 5.
    return BindScalarParameters(owner, {{first, &c.deltaU, "m"},
                                        {first + 1, &c.FU, "N"},
                                        {first + 2, &c.diffDeltaD, "m/s"},
                                        {first + 3, &c.deltaD, "m"},
                                        {first + 4, &c.FD, "N"}});
}

// The friction coefficient and k_r from slot first on.
template <class Friction>
bool BindFriction(dmsPassport& owner, Friction& friction, int first)
{
    // Works for any friction data with members mu and k_r; it takes two consecutive slots, both
    // dimensionless.
    return BindScalarParameters(owner, {{first, &friction.mu, ""}, {first + 1, &friction.k_r, ""}});
}

// The extended-Hertz stiffness and damping from the characteristics read from slot characteristics on, with the
// exponents nU, nDV and nDP read from slot exponents on.
template <class Normal>
bool DeriveHertzLike(dmsPassport& owner, const ForceCharacteristics& c, Normal& d, int characteristics, int exponents)
{
    // The exponents must be bound first, since nU enters the stiffness and nDV and nDP the
    // damping. The characteristics index reads nothing here; it only lets a refusal name the right
    // scalar. With characteristics = 0, a refused deltaD is reported under the parameter in slot
    // 3.
    return BindScalarParameters(owner,
                                {{exponents, &d.nU, ""}, {exponents + 1, &d.nDV, ""}, {exponents + 2, &d.nDP, ""}}) &&
           Take(cm::StiffnessFromForce(c.deltaU, c.FU, d.nU), d.stiffness, owner, {{"deltaU", characteristics}}) &&
           Take(cm::DampingFromForce(c.diffDeltaD, c.deltaD, c.FD, d.nDV, d.nDP), d.damping, owner,
                {{"diff_deltaD", characteristics + 2}, {"deltaD", characteristics + 3}});
}

// The rubber-like stiffness and damping from the characteristics read from slot characteristics on, with the
// exponents nDV and nDP read from slot exponents on.
bool DeriveRubberLike(dmsPassport& owner, const ForceCharacteristics& c, cm::RubberLike::Data& d, int characteristics,
                      int exponents)
{
    // d.thickness must already be bound, which both callers do before coming here. A refused
    // stiffness passes no name list, so its message names the template itself in place of a
    // scalar.
    return BindScalarParameters(owner, {{exponents, &d.nDV, ""}, {exponents + 1, &d.nDP, ""}}) &&
           Take(cm::RubberLikeStiffness(d.thickness, c.deltaU, c.FU), d.stiffness, owner) &&
           Take(cm::DampingFromForce(c.diffDeltaD, c.deltaD, c.FD, d.nDV, d.nDP), d.damping, owner,
                {{"diff_deltaD", characteristics + 2}, {"deltaD", characteristics + 3}});
}

// The calculator is built from d as it stands, so callers bind the exponents they read and derive
// the stiffness before this call. On refusal d.damping keeps its former value.
bool DeriveHertzDamping(cm::ExtendedHertz::Data& d, bool clip, double mass, double restitution,
                        const dmsPassport& owner)
{
    cm::DampCalculator<cm::kExtendedHertz> calculator(d, clip);
    return Take(calculator.Calculate(mass, restitution), d.damping, owner);
}

}  // namespace

// ---- combined templates ----

dmsContactTemplate1::dmsContactTemplate1()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMS1, 5, std::nullopt, nullptr)
{
}

// The damping is given directly in slot 1, so nothing is derived and Verify ends with the last
// binding.
bool dmsContactTemplate1::Verify()
{
    return BindScalarParameters(*this, {{0, &normal.stiffness, "N/m"}, {1, &normal.damping, "N s/m"}}) &&
           BindFriction(*this, friction, 2) && BindScalarParameters(*this, {{4, &normal.d0, "m"}});
}

// The slot count passed to the base matches what Verify reads: 6 here, for slots 0 to 5. A change
// to the slots in Verify has to be made in this number too; the same holds for the other
// templates.
dmsContactTemplate2::dmsContactTemplate2()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMS2, 6, std::nullopt, nullptr)
{
}

bool dmsContactTemplate2::Verify()
{
    // Mass and restitution serve only the derivation and are not kept. The damping comes last
    // because it needs the stiffness bound from slot 0.
    double mass = 0.0, restitution = 0.0;
    return BindScalarParameters(*this, {{0, &normal.stiffness, "N/m"}, {1, &mass, "kg"}, {2, &restitution, ""}}) &&
           BindFriction(*this, friction, 3) && BindScalarParameters(*this, {{5, &normal.d0, "m"}}) &&
           Take(cm::KelvinVoigtDampingFromRestitution(normal.stiffness, mass, restitution), normal.damping, *this);
}

dmsContactTemplate3::dmsContactTemplate3()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMS3, 10, std::nullopt, nullptr)
{
}

bool dmsContactTemplate3::Verify()
{
    ForceCharacteristics c;
    // Slots 0 to 4 hold the characteristics, 5 and 6 the friction, 7 to 9 the exponents nU, nDV
    // and nDP.
    return BindCharacteristics(*this, c, 0) && BindFriction(*this, friction, 5) &&
           DeriveHertzLike(*this, c, normal, 0, 7);
}

dmsContactTemplate4::dmsContactTemplate4()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMS4, 6, std::nullopt, nullptr)
{
}

bool dmsContactTemplate4::Verify()
{
    ForceCharacteristics c;
    double mass = 0.0, restitution = 0.0;
    // No slot supplies the exponents, so the derivations use those the normal data already holds.
    // The clip argument is fixed to true, as this template has no sticking flag to take it from.
    return BindScalarParameters(*this,
                                {{0, &c.deltaU, "m"}, {1, &c.FU, "N"}, {2, &mass, "kg"}, {3, &restitution, ""}}) &&
           BindFriction(*this, friction, 4) &&
           Take(cm::StiffnessFromForce(c.deltaU, c.FU, normal.nU), normal.stiffness, *this, {{"deltaU", 0}}) &&
           DeriveHertzDamping(normal, true, mass, restitution, *this);
}

dmsContactTemplate5::dmsContactTemplate5()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMS5, 10, std::nullopt, nullptr)
{
}

bool dmsContactTemplate5::Verify()
{
    ForceCharacteristics c;
    // The thickness in slot 0 shifts the characteristics to slots 1 to 5, the friction to 6 and 7
    // and the exponents to 8 and 9.
    return BindScalarParameters(*this, {{0, &normal.thickness, "m"}}) && BindCharacteristics(*this, c, 1) &&
           BindFriction(*this, friction, 6) && DeriveRubberLike(*this, c, normal, 1, 8);
}

// ---- combination of a normal and a friction template ----

dmsContactParameters::dmsContactParameters()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::CONTACT_PARAMETERS, 2, std::nullopt, nullptr)
{
}

bool dmsContactParameters::Verify()
{
    // Both pointers are looked up anew on each call and only refer to the parameters. The
    // accessors below read them, so they give their fallback answers until Verify has found the
    // templates.
    normalTemplate = dynamic_cast<const cm::NormalTemplate*>(GetParam(0));
    dmsPassport* friction = GetParam(1);
    frictionTemplate = dynamic_cast<const cm::FrictionTemplate*>(friction);
    if (!normalTemplate) {
        logErrorArg(49, 0, FullDottedName(this));
        return false;
    }
    // Friction is optional: an empty slot passes and means no friction, whereas a parameter of
    // another type is an error. The untyped pointer is kept above to tell these two cases apart.
    if (friction && !frictionTemplate) {
        logErrorArg(49, 1, FullDottedName(this));
        return false;
    }
    return true;
}

int dmsContactParameters::NormalKind() const { return normalTemplate ? normalTemplate->NormalKind() : 0; }

int dmsContactParameters::FrictionKind() const
{
    return frictionTemplate ? frictionTemplate->FrictionKind() : cm::kNoFriction;
}

// Without a normal template the result is an empty std::any, so a caller must check it before
// casting. FrictionData differs: it falls back to real no-friction data, matching the kind that
// FrictionKind reports.
std::any dmsContactParameters::NormalData() const { return normalTemplate ? normalTemplate->NormalData() : std::any(); }

std::any dmsContactParameters::FrictionData() const
{
    return frictionTemplate ? frictionTemplate->FrictionData() : std::any(cm::NoFriction::Data{});
}

bool dmsContactParameters::NoSticking() const { return !normalTemplate || normalTemplate->NoSticking(); }

// ---- normal-law templates ----

dmsTemplateKelvinVoigt1::dmsTemplateKelvinVoigt1()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::KELVIN_VOIGT1, 4, std::nullopt, nullptr)
{
}

bool dmsTemplateKelvinVoigt1::Verify()
{
    // The flag is read before the scalars, so noSticking is up to date even when a binding fails.
    noSticking = ReadNoSticking(*this, 3);
    return BindScalarParameters(*this,
                                {{0, &normal.stiffness, "N/m"}, {1, &normal.damping, "N s/m"}, {2, &normal.d0, "m"}});
}

dmsTemplateKelvinVoigt2::dmsTemplateKelvinVoigt2()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::KELVIN_VOIGT2, 5, std::nullopt, nullptr)
{
}

bool dmsTemplateKelvinVoigt2::Verify()
{
    noSticking = ReadNoSticking(*this, 4);
    double mass = 0.0, restitution = 0.0;
    return BindScalarParameters(
               *this, {{0, &normal.stiffness, "N/m"}, {1, &mass, "kg"}, {2, &restitution, ""}, {3, &normal.d0, "m"}}) &&
           Take(cm::KelvinVoigtDampingFromRestitution(normal.stiffness, mass, restitution), normal.damping, *this);
}

dmsTemplateExtendedHertz1::dmsTemplateExtendedHertz1()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::EXTENDED_HERTZ1, 9, std::nullopt, nullptr)
{
}

bool dmsTemplateExtendedHertz1::Verify()
{
    noSticking = ReadNoSticking(*this, 8);
    ForceCharacteristics c;
    return BindCharacteristics(*this, c, 0) && DeriveHertzLike(*this, c, normal, 0, 5);
}

dmsTemplateExtendedHertz2::dmsTemplateExtendedHertz2()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::EXTENDED_HERTZ2, 8, std::nullopt, nullptr)
{
}

bool dmsTemplateExtendedHertz2::Verify()
{
    // Must precede the damping derivation, which receives noSticking as its clip argument: with
    // sticking switched on, clip is false.
    noSticking = ReadNoSticking(*this, 7);
    ForceCharacteristics c;
    double mass = 0.0, restitution = 0.0;
    return BindScalarParameters(*this, {{0, &c.deltaU, "m"},
                                        {1, &c.FU, "N"},
                                        {2, &mass, "kg"},
                                        {3, &restitution, ""},
                                        {4, &normal.nU, ""},
                                        {5, &normal.nDV, ""},
                                        {6, &normal.nDP, ""}}) &&
           Take(cm::StiffnessFromForce(c.deltaU, c.FU, normal.nU), normal.stiffness, *this, {{"deltaU", 0}}) &&
           DeriveHertzDamping(normal, noSticking, mass, restitution, *this);
}

dmsTemplateRubberLike::dmsTemplateRubberLike()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::RUBBER_LIKE, 9, std::nullopt, nullptr)
{
}

bool dmsTemplateRubberLike::Verify()
{
    noSticking = ReadNoSticking(*this, 8);
    ForceCharacteristics c;
    // Slots 1 to 5 hold the characteristics and 6 and 7 the exponents; there are no friction slots
    // between them as in the combined rubber-like template.
    return BindScalarParameters(*this, {{0, &normal.thickness, "m"}}) && BindCharacteristics(*this, c, 1) &&
           DeriveRubberLike(*this, c, normal, 1, 6);
}

// The argument units fix how the laws are called: the elastic law takes a depth in m, the damping
// law a depth in m and then a rate in m/s, both giving N.
dmsNormalInteractionLaw::dmsNormalInteractionLaw()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::NORMAL_INTERACTION_LAW, 3, std::nullopt, nullptr),
      elasticLaw(this, UnitOf("N"), UnitOf("N"), {UnitOf("m")}),
      dampingLaw(this, UnitOf("N"), UnitOf("N"), {UnitOf("m"), UnitOf("m/s")})
{
}

bool dmsNormalInteractionLaw::Verify()
{
    elasticLaw.Assign(GetParam(0));
    if (!elasticLaw.Verify())
        return false;
    dampingLaw.Assign(GetParam(1));
    if (!dampingLaw.Verify())
        return false;
    // Reached only when both laws verify; after a failure the flag and the two callables keep what
    // an earlier successful call gave them.
    noSticking = ReadNoSticking(*this, 2);
    normal.elastic = make_elastic_function();
    normal.damping = make_damping_function();
    return true;
}

std::function<std::optional<double>(double)> dmsNormalInteractionLaw::make_elastic_function() const
{
    // Captures this and not a copy of the law, so the template must outlive every copy of the
    // callable, and a law assigned later is used at once. A failed evaluation gives nullopt, which
    // a caller can tell from a force of zero.
    return [this](double depth) -> std::optional<double> {
        double value = 0.0;
        if (!elasticLaw.Value(value, depth))
            return std::nullopt;
        return value;
    };
}

// Same lifetime rule as the elastic callable; depth and rate are passed on in the order of the
// units given in the constructor.
std::function<std::optional<double>(double, double)> dmsNormalInteractionLaw::make_damping_function() const
{
    return [this](double depth, double rate) -> std::optional<double> {
        double value = 0.0;
        if (!dampingLaw.Value(value, depth, rate))
            return std::nullopt;
        return value;
    };
}

// ---- friction templates ----

dmsTemplateBrush::dmsTemplateBrush() : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::BRUSH, 2, std::nullopt, nullptr)
{
}

bool dmsTemplateBrush::Verify() { return BindFriction(*this, friction, 0); }

dmsTemplateCoulomb::dmsTemplateCoulomb()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::COULOMB, 4, std::nullopt, nullptr)
{
}

bool dmsTemplateCoulomb::Verify()
{
    // Unlike the brush template, k_r is not stored: it only enters the static friction
    // coefficient. With slot 3 absent, 1.3 is passed on; a given 1.5 replaces it.
    double k_r = 1.3;
    return BindScalarParameters(
               *this,
               {{0, &friction.mu, ""}, {1, &friction.vStick, "m/s"}, {2, &friction.vSlide, "m/s"}, {3, &k_r, ""}}) &&
           Take(cm::CoulombStaticFriction(friction.mu, friction.vStick, friction.vSlide, k_r), friction.muStatic,
                *this);
}

namespace {

// Returns the base pointer so that all instances share one function type for the registration. The
// object comes from new, and nothing here deletes it.
template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

// Each code must be the one the class passes to its own base constructor. A new template class
// needs a line here as well.
void RegisterContactTemplates()
{
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMS1, &Make<dmsContactTemplate1>);
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMS2, &Make<dmsContactTemplate2>);
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMS3, &Make<dmsContactTemplate3>);
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMS4, &Make<dmsContactTemplate4>);
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMS5, &Make<dmsContactTemplate5>);
    SetTemplateConstructor(dmsMethod::CONTACT_PARAMETERS, &Make<dmsContactParameters>);
    SetTemplateConstructor(dmsMethod::KELVIN_VOIGT1, &Make<dmsTemplateKelvinVoigt1>);
    SetTemplateConstructor(dmsMethod::KELVIN_VOIGT2, &Make<dmsTemplateKelvinVoigt2>);
    SetTemplateConstructor(dmsMethod::EXTENDED_HERTZ1, &Make<dmsTemplateExtendedHertz1>);
    SetTemplateConstructor(dmsMethod::EXTENDED_HERTZ2, &Make<dmsTemplateExtendedHertz2>);
    SetTemplateConstructor(dmsMethod::RUBBER_LIKE, &Make<dmsTemplateRubberLike>);
    SetTemplateConstructor(dmsMethod::NORMAL_INTERACTION_LAW, &Make<dmsNormalInteractionLaw>);
    SetTemplateConstructor(dmsMethod::BRUSH, &Make<dmsTemplateBrush>);
    SetTemplateConstructor(dmsMethod::COULOMB, &Make<dmsTemplateCoulomb>);
}
