#include "mechanics/forces/Friction.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/core/EquilibriumSolver.h"

using namespace forceparams;

namespace {

constexpr int kBody1 = 0, kPoint = 1, kBody2 = 2, kVector = 3, kSliding = 4, kStiffness = 5, kDamping = 6,
              kStaticFactor = 7, kLimit = 8, kSlots = 12;

// The value cut to [-bound, bound] when it exceeds it by more than the slack, keeping its sign.
double Limited(double value, double bound)
{
    if (std::abs(value) - bound > kSlack)
        return value - kSlack > 0 ? bound : -bound;
    return value;
}

double SignOf(double x) { return x > kSlack ? 1.0 : -1.0; }

// A unit text without its brackets, for messages that bracket it themselves.
std::string BareUnitText(const Unit& unit)
{
    std::string text = UnitText(unit);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// ---- the law ----

double dmsCalcFriction::Now() { return currentModelTime; }

double dmsCalcFriction::CurrentDeformation(double velocity) const
{
    auto* self = const_cast<dmsCalcFriction*>(this);
    const bool solving = ModelTimeAtRest();
    // An equilibrium that ended without its rest checked found none and put the bodies back, as did one whose rest
    // another law refused after this one held its part: the contact is the one it had before, its deformation
    // untouched.
    if (resting && !(restHeld && ModelRestKept(restCheck)) && !solving && !ModelRestBeingChecked()) {
        self->resting = false;
        self->restHeld = false;
    }
    if (!resting && !solving)
        return deformation + (Now() - previousTime) * (velocity + previousVelocity) / 2;
    // Time stands still in an equilibrium and no velocity integrates to anything: the solver's own moves of
    // the bodies deform the stuck contact. The displacement it starts from is taken at its first evaluation;
    // a further equilibrium goes on from the rest an earlier one held.
    double u = 0;
    RelativeDisplacement(u);
    if (!resting) {
        self->resting = true;
        self->restHeld = false;
        self->restDisplacement = u;
    } else if (solving && restHeld) {
        self->deformation += u - restDisplacement;
        self->restDisplacement = u;
        self->restHeld = false;
    }
    return deformation + (u - restDisplacement);
}

double dmsCalcFriction::Elastic(double x) const
{
    if (!limitOn)
        return -stiffness * x;
    const double lim = deformationLimit;
    if (std::abs(x) - kSlack <= 0.9 * lim)
        return -stiffness * x * lim / (lim - std::abs(x));
    // Beyond 0.9 of the limit the force goes on linearly with a hundred times the stiffness.
    return x <= kSlack ? -100 * stiffness * (x + 0.81 * lim) : -100 * stiffness * (x - 0.81 * lim);
}

double dmsCalcFriction::DeformationFor(double force) const
{
    if (!limitOn)
        return force / stiffness;
    // The inverse of the stiffened law: k x d0 / (d0 - x) up to 0.9 d0 (that is, up to 9 k d0), then 100 k.
    const double lim = deformationLimit;
    if (force <= 9 * stiffness * lim)
        return force * lim / (stiffness * lim + force);
    return force / (100 * stiffness) + 0.81 * lim;
}

bool dmsCalcFriction::Reset()
{
    slipping = false;
    double x = 0;
    if (!RelativeDisplacement(x))
        return false;
    deformation = x;
    previousVelocity = 0;
    previousTime = Now();
    resting = false;
    restHeld = false;
    return true;
}

bool dmsCalcFriction::Force(double& f) const
{
    restRefused = false;
    double fs = 0;
    if (!characteristic || !characteristic->CurrentValue(fs) || !std::isfinite(fs)) {
        logErrorArg(20, 28, FullDottedName(characteristic));
        return false;
    }
    if (fs < -kSlack) {
        logErrorArgs2(19, 154, FullDottedName(&Owner()), FullDottedName(characteristic));
        return false;
    }
    const_cast<dmsCalcFriction*>(this)->slidingFriction = fs;
    double v = 0;
    if (!RelativeVelocity(v))
        return false;
    const double x = CurrentDeformation(v);
    const double e = Elastic(x);
    // While an equilibrium is solved nothing moves and the elastic law goes on past the friction's limit, so that
    // the iteration finds the deformation that balances the load wherever its steps take it; the rest it reaches
    // is held against the limit once it is solved.
    if (ModelTimeAtRest()) {
        f = e;
        return true;
    }
    auto* self = const_cast<dmsCalcFriction*>(this);
    if (resting && ModelRestBeingChecked()) {
        if (std::abs(e) - (slipping ? fs : staticFactor * fs) > kSlack) {
            // The equilibrium's rest needs more than the friction gives: none holds the bodies there. The
            // equilibrium fails and puts the bodies back, and the contact is left as it was before it.
            self->resting = false;
            restRefused = true;
            return false;
        }
        self->restHeld = true;
        self->restTime = Now();
        self->restCheck = ModelRestCheck();
    }
    // The rest held, the model's time where the equilibrium left it: the contact sticks as a spring does, and
    // the analyses about that rest (which move the bodies a little off it) take its stiffness however close to
    // the friction's limit the rest lies. A run moves the time on, and the law limits the force again.
    const bool held = resting && restHeld && Now() == restTime && ModelRestKept(restCheck);
    if (slipping && !held) {
        f = Limited(e, fs);
        return true;
    }
    const double m = staticFactor * fs;
    f = held ? e : Limited(e, m);
    if (dampingOn) {
        double u = -damping * v;
        if (limitOn) {
            const double lim = deformationLimit;
            if (std::abs(x) - kSlack <= 0.9 * lim)
                u = -damping * v * lim / (lim - std::abs(x));
            else
                u = x <= kSlack ? 100 * damping * v * (x / lim + 0.8) : -100 * damping * v * (x / lim - 0.8);
        }
        f = held ? f + u : Limited(f + Limited(u, m), m);
    }
    return true;
}

void dmsCalcFriction::StepNotification(bool beforeOutput)
{
    if (beforeOutput)
        return;
    const double t = Now();
    double v = 0;
    RelativeVelocity(v);
    if (resting) {
        // The first commit after an equilibrium: the run goes on from the deformation it left, the trapezoid
        // from now (the displacement already holds any move since).
        deformation = CurrentDeformation(v);
        resting = false;
        previousTime = t;
        previousVelocity = v;
    }
    double x = deformation + (t - previousTime) * (v + previousVelocity) / 2;
    // The deformations at which the elastic law gives the sliding and the static friction; with a deformation
    // limit the contact is stiffer than k, so both lie within the limit.
    const double sliding =
        stiffness > 0 ? (limitOn ? DeformationFor(slidingFriction) : slidingFriction / stiffness) : 0.0;
    const double sticking =
        limitOn && stiffness > 0 ? DeformationFor(staticFactor * slidingFriction) : staticFactor * sliding;
    if (slipping) {
        if (std::abs(x) - kSlack > sliding)
            x = SignOf(x) * sliding;
        else
            slipping = false;
    }
    if (!slipping && std::abs(x) - kSlack > sticking) {
        x = SignOf(x) * sticking;
        slipping = true;
    }
    deformation = x;
    previousVelocity = v;
    previousTime = t;
}

bool dmsCalcFriction::ReadFrictionParameters(dmsPassport& element, bool rotary)
{
    const std::string name = FullDottedName(&element);
    const Unit& forceUnit = UnitOf(rotary ? "[N m]" : "[N]");
    dmsBaseVariable* sliding = AsVariable(element.GetParam(kSliding));
    if (!sliding || !sliding->MatchUnit(forceUnit)) {
        logErrorArgs2(19, 125, name, UnitText(forceUnit));
        return false;
    }
    const Unit& stiffnessUnit = UnitOf(rotary ? "[N m / rad]" : "[N / m]");
    double k = 0;
    bool dimensionOk = false;
    if (!ReadMeasured(element.GetParam(kStiffness), stiffnessUnit, k, dimensionOk)) {
        if (dimensionOk)
            return false;
        logErrorArgs2(19, 126, name, UnitText(stiffnessUnit));
        return false;
    }
    if (k <= kSlack) {
        logErrorArg(19, 127, name);
        return false;
    }
    double c = 0;
    bool withDamping = false;
    if (!ReadDampingKey(element, kDamping, UnitOf(rotary ? "[N m s / rad]" : "[N s / m]"), c, withDamping))
        return false;
    double kr = 1.3;
    if (IsGiven(element, kStaticFactor)) {
        if (!ReadMeasured(element.GetParam(kStaticFactor), Unit{}, kr, dimensionOk)) {
            if (dimensionOk)
                return false;
            logErrorArg(38, 48, name);
            return false;
        }
        if (kr < 0.99999999) {
            logErrorArg(38, 49, name);
            return false;
        }
    }
    double limit = 0;
    bool withLimit = false;
    if (IsGiven(element, kLimit)) {
        const Unit& limitUnit = UnitOf(rotary ? "[rad]" : "[m]");
        if (!ReadMeasured(element.GetParam(kLimit), limitUnit, limit, dimensionOk)) {
            if (dimensionOk)
                return false;
            logError(38, 68);
            addMessageArg(name);
            addMessageArg("");
            addMessageArg(BareUnitText(limitUnit));
            return false;
        }
        if (limit <= kSlack) {
            logErrorArg(38, 65, name);
            return false;
        }
        withLimit = true;
    }
    characteristic = sliding;
    stiffness = k;
    damping = c;
    dampingOn = withDamping;
    staticFactor = kr;
    deformationLimit = limit;
    limitOn = withLimit;
    return true;
}

void dmsCalcFriction::AppendFrictionState(std::vector<std::uint8_t>& buffer) const
{
    buffer.push_back(slipping ? 1 : 0);
    // An equilibrium's frame keeps the deformation the equilibrium reached.
    const double x = resting ? CurrentDeformation(0) : deformation;
    for (const double value : {x, previousVelocity, previousTime}) {
        std::uint8_t bytes[sizeof(double)];
        std::memcpy(bytes, &value, sizeof(double));
        buffer.insert(buffer.end(), bytes, bytes + sizeof(double));
    }
}

bool dmsCalcFriction::ReadFrictionState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    constexpr std::size_t kBytes = 1 + 3 * sizeof(double);
    if (offset > buffer.size() || buffer.size() - offset < kBytes)
        return false;
    slipping = buffer[offset] != 0;
    double values[3];
    std::memcpy(values, buffer.data() + offset + 1, sizeof(values));
    deformation = values[0];
    previousVelocity = values[1];
    previousTime = values[2];
    resting = false;
    restHeld = false;
    offset += kBytes;
    return true;
}

// ---- the elements ----

dmsFrictionElement::dmsFrictionElement(int methodCode, bool rotary)
    : dmsForceElement(2, methodCode, kSlots), rotary_(rotary)
{
}

bool dmsFrictionElement::Verify()
{
    if (!dmsImage::Verify())
        return false;
    if (!ReadFrictionParameters(*this, rotary_))
        return false;
    const AttachmentPoint contact = AttachmentPoint::OfAxis(GetParam(kVector), 0, GetParam(kPoint));
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)}, {contact, contact});
    InitActiveState();
    enabled = IsActive();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsFrictionElement::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsFrictionElement::Fixation()
{
    if (!dmsForceElement::Fixation())
        return false;
    return !IsActive() || Reset();
}

bool dmsFrictionElement::SetActive(bool on)
{
    const bool wasOn = IsActive();
    enabled = on;
    if (on && !wasOn) {
        dmsForceElement::SetActive(true);
        return Reset();
    }
    return dmsForceElement::SetActive(on);
}

void dmsFrictionElement::SaveState(std::vector<std::uint8_t>& buffer) const
{
    dmsForceElement::SaveState(buffer);
    AppendFrictionState(buffer);
}

void dmsFrictionElement::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    std::vector<std::uint8_t> before;
    SaveState(before);
    std::size_t at = offset;
    dmsForceElement::RestoreState(buffer, at);
    if (!ReadFrictionState(buffer, at)) {
        std::size_t back = 0;
        dmsForceElement::RestoreState(before, back);
        ReadFrictionState(before, back);
        throw std::runtime_error("the friction state record is short");
    }
    enabled = IsActive();
    offset = at;
}

bool dmsFrictionElement::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    return true;
}

Vector3 dmsFrictionElement::Axis() const { return Block(1).globalFrame().axes.column(0); }

dmsTransFrict::dmsTransFrict() : dmsFrictionElement(methodcode::FORCE_TRANS_FRICT, false) {}

bool dmsTransFrict::RelativeDisplacement(double& out) const
{
    out = dot(Axis(), Block(0).globalFrame().origin - Block(1).globalFrame().origin);
    return true;
}

bool dmsTransFrict::RelativeVelocity(double& out) const
{
    out = dot(Axis(), Block(0).globalVelocity() - Block(1).globalVelocity());
    return true;
}

bool dmsTransFrict::EvaluateActiveForces()
{
    double f = 0;
    if (!Force(f)) {
        if (!restRefused)
            logErrorArg(19, 95, FullDottedName(this));
        return false;
    }
    const Vector3 force = f * Axis();
    const Vector3 lever = Block(0).globalFrame().origin - Block(1).globalFrame().origin;
    Assign(Block(0), force, {});
    Assign(Block(1), -1.0 * force, -1.0 * cross(lever, force));
    return true;
}

dmsRotFrict::dmsRotFrict() : dmsFrictionElement(methodcode::FORCE_ROT_FRICT, true) {}

bool dmsRotFrict::RelativeDisplacement(double& out) const
{
    // The turn of the first frame relative to the second, the sense in which the rate ω1 - ω2 counts.
    Vector3 r;
    matrixToRotationVector(Block(1).globalFrame().axes.transposed() * Block(0).globalFrame().axes, r);
    out = r.x;
    return true;
}

bool dmsRotFrict::RelativeVelocity(double& out) const
{
    out = dot(Axis(), Block(0).angularVelocity() - Block(1).angularVelocity());
    return true;
}

bool dmsRotFrict::EvaluateActiveForces()
{
    double f = 0;
    if (!Force(f))
        return false;
    const Vector3 moment = f * Axis();
    Assign(Block(0), {}, moment);
    Assign(Block(1), {}, -1.0 * moment);
    return true;
}

void RegisterFriction()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_TRANS_FRICT,
                               []() -> dmsPassport* { return new dmsTransFrict(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_ROT_FRICT,
                               []() -> dmsPassport* { return new dmsRotFrict(); });
}
