#include "mechanics/motions/IdealMotion.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

std::string NameOf(const dmsPassport* object) { return object ? FullDottedName(object) : std::string(); }

}  // namespace

dmsIdealMotion::dmsIdealMotion() : dmsMotion(dmsMethod::IDEAL), provider_(this, Unit{}, Unit{}, {}) {}

dmsIdealMotion::~dmsIdealMotion() = default;

int dmsIdealMotion::ArgumentLevel() const { return x_ ? SensorLevel(*x_) : 0; }

void dmsIdealMotion::CollectBodies(std::vector<dmsPassport*>& out) const
{
    for (int slot : {1, 2})
        if (dmsSensor* sensor = SensorParam(slot))
            for (int i = 0; i < sensor->BodyCount(); ++i)
                out.push_back(sensor->MeasuredBody(i));
}

bool dmsIdealMotion::Verify()
{
    dmsPassport* f = SlotCount() > 0 ? GetParam(0) : nullptr;
    dmsPassport* yObject = SlotCount() > 1 ? GetParam(1) : nullptr;
    dmsPassport* xObject = SlotCount() > 2 ? GetParam(2) : nullptr;
    if (!f || !yObject || !xObject)
        return true;
    dmsSensor* y = MotionSensor(yObject);
    dmsSensor* x = MotionSensor(xObject);
    // Messages name Y as the model gives it: a named reference by its own name, not its target's.
    const dmsPassport* yGiven = yObject->GetResolvedTarget();
    if (!y) {
        logErrorArgs2(21, 3, FullDottedName(this), NameOf(yObject));
        return false;
    }
    valueUnit_ = y->VariableUnit();
    argumentUnits_ = {x ? x->VariableUnit() : Unit{}};
    provider_ = ValueSource(this, valueUnit_, valueUnit_, argumentUnits_);
    provider_.Assign(f);
    if (!provider_.Verify())
        return false;

    const int level = SensorLevel(*y);
    if (level < 2 || level > 4) {
        logErrorArgs2(21, 3, FullDottedName(this), NameOf(yGiven));
        return false;
    }
    level_ = level;
    if (!x) {
        logErrorArgs2(21, 42, FullDottedName(this), NameOf(xObject));
        return false;
    }
    if (level == 2 || level == 3) {
        const int smoothness = provider_.SmoothnessOrder();
        if (smoothness == 0)
            return Fail(4);
        if (level == 2 && smoothness < 2)
            return Fail(41);
    }
    const int xLevel = SensorLevel(*x);
    if (xLevel > level)
        return Fail(5);
    y_ = y;
    x_ = x;
    // Y's value is written as an equation on its bodies only when the sensor gives its Jacobian row.
    if (!y->IsEquationSubject() || y->DerivativeCount() < 4 - level) {
        logErrorArgs2(21, 3, FullDottedName(this), NameOf(yGiven));
        return false;
    }
    if (x->DerivativeCount() < 4 - xLevel) {
        logErrorArgs2(21, 26, FullDottedName(this), NameOf(xObject));
        return false;
    }

    using namespace vdcobject;
    positionLevel_ = level == 2;
    velocityLevel_ = level == 2 || level == 3;
    const std::uint32_t element = level == 2   ? kPositionLevel | kVelocityLevel | kAccelerationLevel
                                  : level == 3 ? kVelocityLevel | kAccelerationLevel
                                               : kAccelerationLevel;
    const std::uint32_t equation =
        level == 2   ? vdcequation::kPositionLevel | vdcequation::kVelocityLevel | vdcequation::kAccelerationLevel
        : level == 3 ? vdcequation::kVelocityLevel | vdcequation::kAccelerationLevel
                     : vdcequation::kAccelerationLevel;
    const int nY = y->BodyCount();
    const int nX = x->BodyCount();
    BindEquation(nY + nX, element, equation, {{y, nY}, {x, nX}});
    return true;
}

bool dmsIdealMotion::ComputeJacobian()
{
    if (!y_ || !x_)
        return false;
    const int nY = y_->BodyCount();
    if (!WriteSensorRow(*y_, 0))
        return Fail(37);
    if (ArgumentLevel() != level_) {
        for (int k = nY; k < BodyCount(); ++k)
            for (int j = 0; j < 6; ++j) {
                Block(k).GlobalRow(0)[j] = 0;
                Block(k).AtomRow(0)[j] = 0;
            }
        return true;
    }
    if (!WriteSensorRow(*x_, nY))
        return Fail(37);
    double xv = 0, df = 0;
    bool read = false;
    if (level_ == 4) {
        // An acceleration has no value before the run's first solve of the accelerations: the slope is
        // then taken where the acceleration term puts X with no acceleration, as that term is formed. The
        // missing value is expected there and is not reported.
        const QuietSensorReads quiet;
        read = x_->CurrentValue(xv) || SensorAccelerationTerm(*x_, nY, xv, false);
    } else {
        read = x_->CurrentValue(xv);
    }
    if (!read)
        return Fail(38);
    if (!provider_.Derivative(df, 0, xv))
        return false;
    for (int k = nY; k < BodyCount(); ++k)
        for (int j = 0; j < 6; ++j) {
            Block(k).GlobalRow(0)[j] *= -df;
            Block(k).AtomRow(0)[j] *= -df;
        }
    return true;
}

bool dmsIdealMotion::ComputePositionErrors()
{
    if (!y_ || !x_)
        return false;
    positionError[0] = 0;
    if (level_ != 2)
        return true;
    double y = 0, x = 0, f = 0;
    if (!y_->CurrentValue(y))
        return Fail(39);
    if (!x_->CurrentValue(x))
        return Fail(38);
    if (!provider_.Value(f, x))
        return Fail(37);
    positionError[0] = y - f;
    return true;
}

bool dmsIdealMotion::ComputeVelocityErrors()
{
    if (!y_ || !x_)
        return false;
    velocityError[0] = 0;
    double y = 0, x = 0, f = 0;
    switch (level_) {
    case 2: {
        double dy = 0, dx = 0, df = 0;
        if (!y_->FirstDerivative(dy))
            return Fail(39);
        if (!x_->CurrentValue(x) || !x_->FirstDerivative(dx))
            return Fail(38);
        if (!provider_.Derivative(df, 0, x))
            return false;
        velocityError[0] = dy - df * dx;
        return true;
    }
    case 3:
        if (!y_->CurrentValue(y))
            return Fail(39);
        if (!x_->CurrentValue(x))
            return Fail(38);
        if (!provider_.Value(f, x))
            return Fail(37);
        velocityError[0] = y - f;
        return true;
    default: return true;
    }
}

bool dmsIdealMotion::ComputeAccelerationTerms()
{
    if (!y_ || !x_)
        return false;
    accelerationOffset[0] = 0;
    double gY = 0;
    if (!SensorAccelerationTerm(*y_, 0, gY))
        return Fail(37);
    const int lx = ArgumentLevel();
    const int l = level_;
    double gX = 0;
    // X's rows were written by the Jacobian, scaled by -f'(X): the reactions on X's bodies are read from
    // them after the solve, so its acceleration term leaves them in place.
    if (lx == l && !SensorAccelerationTerm(*x_, y_->BodyCount(), gX, false))
        return Fail(37);

    double g = gY;
    double x = 0, dx = 0, ddx = 0, f = 0, df = 0, ddf = 0;
    const bool needX = !(l == 2 && lx == 0) && !(l == 3 && lx == 0) && !(l == 4 && lx == 4);
    if (needX && !x_->CurrentValue(x))
        return Fail(38);
    if (l == 2 && lx == 2) {
        if (!x_->FirstDerivative(dx))
            return Fail(38);
        if (!provider_.Derivative(df, 0, x) || !provider_.SecondDerivative(ddf, 0, x))
            return false;
        g = gY - df * gX - ddf * dx * dx;
    } else if (l == 3 && lx == 3) {
        if (!provider_.Derivative(df, 0, x))
            return false;
        g = gY - df * gX;
    } else if (l == 4 && lx == 4) {
        if (!provider_.Value(f, gX))
            return Fail(37);
        g = gY - f;
    } else if (l == 2 && lx == 1) {
        if (!x_->FirstDerivative(dx) || !x_->SecondDerivative(ddx))
            return Fail(38);
        if (!provider_.Derivative(df, 0, x) || !provider_.SecondDerivative(ddf, 0, x))
            return false;
        g = gY - ddf * dx * dx - df * ddx;
    } else if (l == 3 && (lx == 1 || lx == 2)) {
        if (!x_->FirstDerivative(dx))
            return Fail(38);
        if (!provider_.Derivative(df, 0, x))
            return false;
        g = gY - df * dx;
    } else if (l == 4) {
        if (!provider_.Value(f, x))
            return Fail(37);
        g = gY - f;
    }
    accelerationTerm[0] = g;
    return true;
}

bool dmsIdealMotion::ComputeForces()
{
    if (!IsEnabled()) {
        for (VDCBodyBlock& block : Blocks())
            block.Motion().appliedWrench = {};
        return true;
    }
    return ComputePenaltyForces();
}

bool dmsIdealMotion::SupportsImplicit() const { return VDCFlags::Test(flags, vdcobject::kPenaltyForm); }

void dmsIdealMotion::UseConstraintForm()
{
    VDCFlags::Clear(flags, vdcobject::kPenaltyForm);
    VDCFlags::Set(flags, vdcobject::kConstraintForm);
}

void dmsIdealMotion::UsePenaltyForm()
{
    if (level_ == 4)
        return;
    VDCFlags::Set(flags, vdcobject::kPenaltyForm);
    VDCFlags::Clear(flags, vdcobject::kConstraintForm);
    const PenaltySettings& settings = CurrentPenaltySettings();
    SetPenalty(std::vector<double>(static_cast<std::size_t>(EquationCount()), settings.stiffness), true,
               settings.damping);
}
