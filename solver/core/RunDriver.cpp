// The run driver: the solver model's lifetime and one dynamic run through the integrator's callbacks.
#include "solver/core/RunDriver.h"

#include <algorithm>
#include <string>

#include "base/ComputationPump.h"
#include "base/MessageLog.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/AtomLoops.h"
#include "solver/core/CKernel.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/core/Integrator.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"
#include "solver/frequency/FrequencyModel.h"

namespace {

// Watches the model time of one dynamic run: a run that takes step after step, output after output or
// event after event without its time moving on would go on for ever (and fill the results with frames of
// one instant). Time moves on when it passes the last time that did by more than a millionth of a
// millionth of the run's length (at most 1e-9 s); after kStalledSteps observations without that the run
// ends as failed.
struct ProgressGuard {
    static constexpr int kStalledSteps = 1000;

    double reference = 0;
    double tolerance = 0;
    int stalled = 0;
    bool failed = false;

    // False (and the error logged, once) when the run has to end.
    bool Observe(double t)
    {
        if (failed)
            return false;
        if (t > reference + tolerance) {
            reference = t;
            stalled = 0;
            return true;
        }
        if (++stalled < kStalledSteps)
            return true;
        failed = true;
        logUtf8Message("E: Расчёт остановлен: модельное время t = @1 с не продвигается (@2 шагов подряд)",
                       {std::to_string(t), std::to_string(kStalledSteps)});
        return false;
    }
};

// The guard of the dynamic run in progress on this thread (the callbacks run where the run does).
thread_local ProgressGuard* t_progress = nullptr;

bool ProgressMade(double t) { return !t_progress || t_progress->Observe(t); }

// Makes a guard the one of this thread for its lifetime (a run that throws leaves none behind).
struct WatchedRun {
    explicit WatchedRun(ProgressGuard& guard) : outer(t_progress) { t_progress = &guard; }
    ~WatchedRun() { t_progress = outer; }
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;
    ProgressGuard* outer;
};

}  // namespace

void RunModel::UpdateAttachmentPoints(RunDriver& driver)
{
    for (VDCBase* object : driver.equationObjects)
        object->UpdateAttachmentPoints();
}

RunDriver::RunDriver() = default;

RunDriver::~RunDriver() { Clear(); }

AtomRigid& RunDriver::AdoptRigidAtom(std::unique_ptr<AtomRigid> atom)
{
    AtomRigid& adopted = *atom;
    if (atom->ground) {
        groundAtom = std::move(atom);
        return adopted;
    }
    adopted.atomIndex = static_cast<std::int32_t>(atoms.size());
    atoms.push_back(&adopted);
    rigidAtoms_.push_back(std::move(atom));
    return adopted;
}

void RunDriver::ReleaseRigidAtoms()
{
    // The parts outlive the atoms: none may keep a pointer to a freed atom or to the blocks of a
    // released model.
    auto detach = [](AtomRigid& atom) {
        for (Part* part : atom.parts)
            if (part && part->atom == &atom)
                part->atom = nullptr;
    };
    for (auto& atom : rigidAtoms_)
        detach(*atom);
    if (groundAtom)
        detach(*groundAtom);
    for (Part* part : parts)
        if (part)
            part->blocks.clear();
    rigidAtoms_.clear();
    // The ground atom lists parts of the model too: kept after the release, it would reach bodies the
    // model may have freed since (at the next release, or when the driver itself goes).
    groundAtom.reset();
}

void RunDriver::Release()
{
    UnfreezeConditionAtoms();
    ReleaseRigidAtoms();
    kernel.reset();
    if (model)
        model->Release(*this);
    atoms.clear();
    parts.clear();
    equationObjects.clear();
}

void RunDriver::Clear()
{
    Release();
    integrator_.reset();
    integratorSwitchKinds_.clear();
    timeOfDeletedIntegrator_.reset();
}

bool RunDriver::Prepare()
{
    if (!model) {
        // A model layer that installed no preparation cannot be run.
        logError(2, 97);
        prepared = false;
        return false;
    }
    prepared = model->Prepare(*this);
    return prepared;
}

void RunDriver::CreateIntegrator()
{
    std::vector<std::int32_t> kinds;
    if (model)
        model->SwitchKinds(kinds);
    // An integrator made for another set of switches would read and write past its switch arrays.
    if (integrator_ && kinds != integratorSwitchKinds_)
        DeleteIntegrator();
    if (integrator_)
        return;
    integratorSwitchKinds_ = kinds;
    integrator_ =
        std::make_unique<Integrator>(static_cast<std::int32_t>(kinds.size()), kinds, settings.precisionP, settings.dX);
    // A new integrator of the same fixed model (the last one went for a condition solve, an equilibrium or other
    // switches) stands where the last one did: the model has not gone back in time.
    if (timeOfDeletedIntegrator_)
        integrator_->t = *timeOfDeletedIntegrator_;
    timeOfDeletedIntegrator_.reset();
}

void RunDriver::ApplyEventSettings()
{
    // The integrator outlives the runs of a fixed model, while the calculation settings may change between them:
    // the band and the time tolerance of its events are those of the settings the run was prepared with.
    integrator_->eventTimeTolerance = settings.dX;
    integrator_->SetSwitchToleranceFactor(settings.precisionP);
}

void RunDriver::DeleteIntegrator()
{
    if (integrator_)
        timeOfDeletedIntegrator_ = integrator_->t;
    integrator_.reset();
    integratorSwitchKinds_.clear();
}

bool RunDriver::CanEvaluate() { return model && model->CanEvaluate(); }

int RunDriver::SolveState(std::int32_t& positionCount, std::int32_t& velocityCount)
{
    if (!CanEvaluate() || !kernel)
        return 1;
    if (kernel->SolveState(positionCount, velocityCount)) {
        model->UpdateAttachmentPoints(*this);
        return 0;
    }
    if (const Atom* failed = kernel->failedAtom) {
        std::string names, name;
        for (const Part* part : failed->parts) {
            name.clear();
            part->FullName(name);
            if (!names.empty())
                names += ", ";
            names += name;
        }
        logErrorArg(2, 80, names);
    } else {
        logError(2, 97);
    }
    return 1;
}

bool RunDriver::RunDynamics()
{
    logError(2, 106);
    if (kernel)
        Release();
    if (!Prepare())
        return false;
    CreateIntegrator();
    ApplyEventSettings();
    Integrator& in = *integrator_;
    // The integrator keeps its time from run to run; a model restored to a frame goes on from the frame's time.
    if (startTime)
        in.t = *startTime;
    startTime.reset();
    const DynamicsRunParameters& s = runSettings;
    ConfigureRunKernel();
    in.Configure(s.methodIndex, s.step, s.minStep, s.maxStep, s.absTolerance, s.relTolerance, s.splitDegree);
    in.outputEveryN = s.outputStep;
    in.outputBeforeEvent = s.outputBeforeEvent;
    in.outputAfterEvent = s.outputAfterEvent;
    in.outputEnabled = true;
    in.minimumOutputInterval = s.minOutputInterval;
    in.runDuration = s.interval;
    InstallCallbacks();
    derivativesValid = false;
    messageMark_ = messageMark();
    minimumStepWarned_ = false;
    eventsHandledSinceOutput_ = afterEventFrameStands_ = false;
    // The model's time is the integrator's from the start: the first derivatives and the first frame are taken
    // before any state is set, and a time left over from before (another project, an earlier integrator) must
    // not reach them.
    model->SetTime(in.t);
    model->RunStarted(in);
    model->SetCalculating(true);
    ProgressGuard guard;
    guard.reference = in.t;
    // At most a tenth of the smallest step a command accepts (1e-8 s): a run far longer than its steps still
    // moves on at every step.
    guard.tolerance = in.runDuration > 0 ? std::min(in.runDuration * 1e-12, 1e-9) : 0.0;
    bool integrated = false;
    {
        const WatchedRun watched(guard);
        integrated = in.Integrate();
    }
    // A run stopped for want of progress ends through the frame's stop, which the integrator takes for an
    // orderly end: it failed all the same.
    const bool result = integrated && !guard.failed;
    model->SetCalculating(false);
    model->RunEnded();
    Release();
    // A frame shown while the run went on (the journal stays usable meanwhile) handed its time for a run after
    // it; the run has moved the model on since, and the next run goes on from where this one left it.
    startTime.reset();
    return result;
}

void RunDriver::ConfigureRunKernel()
{
    if (!kernel)
        return;
    // The run reads the reactions on the attachments only.
    kernel->gatherAtomReactions = false;
    const std::int32_t method = runSettings.methodIndex;
    // The implicit methods take their poses on to rounding. Their correctors iterate on the projections of their
    // iterates: a projection that leaves an error below a tenth of the goal as it is and corrects one above it is
    // not a smooth function of the iterate. Near a singular position the stabilisation turns such a left error,
    // across a row that is all but dependent, into accelerations of metres a second squared; Park's corrector
    // with a constant step then stalled far above its allowance, took the step, and the four-bars left their
    // motion (at 1e-4 s, not at 2e-4 s). Gear's error on the N-four-bar also grew by 2 % with the settle.
    kernel->positionSettleFraction = method == Integrator::ConstRK4 || method == Integrator::ExplicitEuler ? 0.1 : 0.0;
}

bool RunDriver::AtomsShareOut() const
{
    return AtomLoops::SharedOut(atoms.size(), true) && (kernel ? kernel->AllRigid(atoms) : AtomLoops::AllRigid(atoms));
}

void RunDriver::InstallCallbacks()
{
    IntegratorCallbacks& c = integrator_->callbacks;
    c = {};
    c.posesConstrained = [this] { return !kernel || !kernel->ConstraintObjects().empty(); };
    // The log is the program's one instance: taken here, the trial states below only compare its size.
    c.setState = [this, log = &MessageLog::instance()](double t, const DoubleArray& y, bool trial) {
        // Between the stages of a step.
        ComputationPump::Point();
        afterEventFrameStands_ = false;
        model->SetTime(t);
        // Each atom finds its block at its own state index in the whole vector.
        const bool rigid = AtomsShareOut();
        if (!AtomLoops::All(atoms, rigid, [&](std::size_t k) { return atoms[k]->SetState(y.data()); })) {
            logError(2, 98);
            return false;
        }
        model->SetExtraState(y.data());
        model->StateChanged();
        // The messages of trial states since the last output point go: a step that is tried again
        // with a smaller one must not leave its complaints behind. The mark (not the whole log) keeps
        // what was logged before the run when no frame flushed it.
        if (trial)
            log->dropMessagesSince(messageMark_);
        return true;
    };
    c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
        afterEventFrameStands_ = false;
        const bool rigid = AtomsShareOut();
        AtomLoops::ForEach(atoms, rigid, [&](std::size_t k) {
            atoms[k]->GetState(y.data());
            atoms[k]->GetStateDerivative(dy.data());
        });
        derivativesValid = model->ExtraDerivatives(y.data(), dy.data());
        return derivativesValid;
    };
    c.queryLayout = [this](std::int32_t& n, std::int32_t& count, std::vector<std::int32_t>& kinds,
                           std::vector<std::int32_t>& orientations, std::vector<std::int32_t>& modes,
                           std::int32_t& additional) {
        std::int32_t size = 0;
        kernel->StateLayout(count, kinds, orientations, modes, size, additional);
        n = size + model->LayoutExtraState(size) + additional;
        return true;
    };
    c.projectState = [this](Integrator& in, std::int32_t& velocityCount) {
        afterEventFrameStands_ = false;
        return SolveState(in.positionIterations, velocityCount) == 0;
    };
    c.projectError = [this](DoubleArray& error) { return kernel->ProjectError(error); };
    c.correctImplicit = [this](double h, DoubleArray& estimate, double wp, double wv, std::int32_t& iterations,
                               double measures[3]) {
        afterEventFrameStands_ = false;
        if (!CanEvaluate())
            return false;
        // A rebuilt model brings a new kernel.
        if (!kernel->implicitRemainder)
            kernel->implicitRemainder = [this](double& measure) { return integrator_->CorrectRemainder(measure); };
        kernel->refreshAtEveryIterate = integrator_->retryingFailedStep;
        if (!kernel->CorrectImplicit(h, estimate, wp, wv, iterations, measures[0], measures[1], measures[2]))
            return false;
        model->UpdateAttachmentPoints(*this);
        return true;
    };
    c.remainderRates = [this](DoubleArray& y, DoubleArray& dy) {
        afterEventFrameStands_ = false;
        return model->ExtraDerivatives(y.data(), dy.data());
    };
    c.setRemainder = [this](const DoubleArray& y) {
        afterEventFrameStands_ = false;
        model->SetExtraState(y.data());
    };
    c.checkLimits = [this] {
        if (!ProgressMade(integrator_->t))
            return false;
        double error = 0;
        if (kernel->MaxPositionError(error) && error > settings.ERR_VDC_PosPrecision) {
            logError(2, 6);
            return false;
        }
        if (kernel->MaxVelocityError(error) && error > settings.ERR_VDC_VelPrecision) {
            logError(2, 7);
            return false;
        }
        return true;
    };
    c.querySwitchTargets = [](std::vector<std::uint8_t>&, DoubleArray&) { return true; };
    c.evaluateSwitches = [](std::vector<std::uint8_t>&, DoubleArray&) { return true; };
    c.handleEvents = [this](const std::vector<std::uint8_t>&, bool& modelKept, bool& stop) {
        modelKept = true;
        stop = false;
        if (!ProgressMade(integrator_->t))
            return false;
        if (model->RebuildRequested()) {
            Release();
            if (!Prepare())
                return false;
            ConfigureRunKernel();
            modelKept = false;
        }
        if (model->StopRequested()) {
            logError(2, 34);
            stop = true;
        }
        return true;
    };
    c.outputFrame = [this](bool record, std::uint8_t& stop) {
        if (!derivativesValid)
            return;
        stop = 0;
        if (!ProgressMade(integrator_->t)) {
            stop = 1;
            return;
        }
        // The run's final frame after an event at its last instant finds the state the frame after the event
        // recorded: the frames around an event are the one before it and the one after it, as at any other instant.
        if (afterEventFrameStands_)
            record = false;
        model->OutputFrame(record, stop);
        afterEventFrameStands_ = record && eventsHandledSinceOutput_;
        eventsHandledSinceOutput_ = false;
        messageMark_ = messageMark();
    };
    c.acceptStep = [](bool) { return true; };
    c.notifyStep = [this](bool committed) { model->StepNotified(committed); };
    c.minimumStepTaken = [this](double t, double ratio) {
        if (minimumStepWarned_)
            return;
        minimumStepWarned_ = true;
        logUtf8Message("W: Шаг интегрирования уменьшен до минимального при t = @1 без достижения заданной точности "
                       "(отношение погрешностей @2)",
                       {std::to_string(t), std::to_string(ratio)});
        // The one warning of the run stays, whatever trial states the step still takes.
        messageMark_ = messageMark();
    };
    InstallSwitchCallbacks();
}
