// Preparation of the solver model from the fixed model, and the model side of a dynamic run.
#include "mechanics/run/ModelRun.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/joints/dmsRigidLink.h"
#include "mechanics/sensors/InternalVariableObject.h"
#include "model/commands/RunServices.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/equations/VDCBase.h"
#include "mechanics/run/RunStartObject.h"

namespace {

// Joints keep their own switches; other objects answer through the hook, on without it.
bool IsOn(const dmsPassport* object)
{
    if (const auto* joint = dynamic_cast<const dmsJoint*>(object))
        return joint->IsActive();
    return !Bodies().IsSwitchedOn || Bodies().IsSwitchedOn(object);
}

// The on/off hook of the bodies' services: a force element answers its own switch; any other object
// is asked of the hook installed before (the motions'), and counts as on without one.
bool (*g_previousSwitch)(const dmsPassport*) = nullptr;

bool SwitchedOn(const dmsPassport* object)
{
    if (const auto* force = dynamic_cast<const dmsForceElement*>(object))
        return force->IsActive();
    return g_previousSwitch ? g_previousSwitch(object) : true;
}

// A joint or force element that a restored frame switched goes to the restoring history's list of
// changed objects (the interface redraws them).
void NoteRestoredSwitch(dmsPassport* object)
{
    if (ResultsHistory* history = ResultsHistory::Restoring())
        history->AddChangedObject(object);
}

bool IsFrozen(const dmsPassport* joint)
{
    const auto* constraint = dynamic_cast<const dmsJointConstraint*>(joint);
    return constraint && constraint->IsFrozen();
}

// The bodies a connection welds: a rigid joint's members, a frozen joint's attached bodies.
void JoinedBodies(dmsPassport* object, std::vector<dmsPassport*>& out)
{
    out.clear();
    std::vector<dmsBody*> bodies;
    if (const auto* joint = dynamic_cast<const dmsJoint*>(object))
        joint->AttachedBodies(bodies);
    else if (const auto* condition = dynamic_cast<const dmsConditionRigid*>(object))
        bodies = condition->Bodies();
    for (dmsBody* body : bodies)
        if (body)
            out.push_back(body);
}

bool IsClassic(const dmsPassport* body) { return Bodies().IsClassicBody && Bodies().IsClassicBody(body); }

void MarkLevel(int level)
{
    if (auto* stamps = CurrentCalcStamps())
        stamps->MarkLevelChanged(level);
}

// Two levels one after the other, the record looked up once.
void MarkLevels(int first, int second)
{
    if (auto* stamps = CurrentCalcStamps()) {
        stamps->MarkLevelChanged(first);
        stamps->MarkLevelChanged(second);
    }
}

}  // namespace

void BodyGroup::AddBody(dmsPassport* body, const dmsPassport* modelGround)
{
    bodies.push_back(body);
    if (body == modelGround)
        ground = true;
}

// ---- preparation ----

void ModelRun::CollectRigidConnections(const std::vector<dmsPassport*>& extraConditions)
{
    connections_.clear();
    const dmsModelLists& lists = store_.modelLists;
    for (dmsPassport* joint : lists.rigidJoints)
        if (IsOn(joint))
            connections_.push_back({joint, 0});
    for (dmsPassport* joint : lists.jointConstraints)
        if (IsOn(joint) && IsFrozen(joint))
            connections_.push_back({joint, 1});
    for (dmsPassport* condition : extraConditions)
        connections_.push_back({condition, 2});
}

void ModelRun::BuildBodyGroups(std::vector<BodyGroup>& groups)
{
    groups.clear();
    const dmsModelLists& lists = store_.modelLists;
    if (lists.ground) {
        groups.emplace_back();
        groups.back().AddBody(lists.ground, lists.ground);
    }
    for (dmsPassport* body : lists.bodies) {
        if (body == lists.ground)
            continue;
        groups.emplace_back();
        groups.back().AddBody(body, lists.ground);
    }
    MergeBodyGroups(groups);
}

void ModelRun::MergeBodyGroups(std::vector<BodyGroup>& groups)
{
    const dmsPassport* modelGround = store_.modelLists.ground;
    std::vector<dmsPassport*> joined;
    for (const RigidConnection& connection : connections_) {
        JoinedBodies(connection.object, joined);
        // The groups the bodies already belong to (each once, in the bodies' order) and the new bodies.
        std::vector<std::size_t> named;
        std::vector<dmsPassport*> fresh;
        for (dmsPassport* body : joined) {
            auto at = std::find_if(groups.begin(), groups.end(), [body](const BodyGroup& g) {
                return std::find(g.bodies.begin(), g.bodies.end(), body) != g.bodies.end();
            });
            if (at == groups.end()) {
                if (std::find(fresh.begin(), fresh.end(), body) == fresh.end())
                    fresh.push_back(body);
                continue;
            }
            const auto index = static_cast<std::size_t>(at - groups.begin());
            if (std::find(named.begin(), named.end(), index) == named.end())
                named.push_back(index);
        }
        if (named.empty()) {
            if (fresh.empty())
                continue;
            BodyGroup group;
            for (dmsPassport* body : fresh)
                group.AddBody(body, modelGround);
            groups.push_back(std::move(group));
            continue;
        }
        BodyGroup& target = groups[named.front()];
        for (dmsPassport* body : fresh)
            target.AddBody(body, modelGround);
        for (std::size_t k = 1; k < named.size(); ++k)
            for (dmsPassport* body : groups[named[k]].bodies)
                target.AddBody(body, modelGround);
        // The absorbed groups leave the list, from the back so that the indexes stay valid.
        std::vector<std::size_t> gone(named.begin() + 1, named.end());
        std::sort(gone.rbegin(), gone.rend());
        for (std::size_t index : gone)
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void ModelRun::CollectAtoms(RunDriver& driver, const std::vector<BodyGroup>& groups)
{
    unkeptAttachmentObjectsKnown_ = false;
    driver.groundAtom.reset();
    // Flexible bodies bring the atoms they are, with their node bodies as parts, ahead of the rigid ones.
    for (dmsPassport* body : store_.modelLists.flexBodies) {
        auto* flex = dynamic_cast<AtomFlex*>(body);
        if (!flex)
            continue;
        flex->atomIndex = static_cast<std::int32_t>(driver.atoms.size());
        driver.atoms.push_back(flex);
        for (Part* part : flex->parts) {
            part->blocks.clear();
            driver.parts.push_back(part);
        }
    }
    BuildRigidAtoms(driver, groups);
    // A group that holds a node body is held together by rigid links instead of one rigid atom.
    rigidLinks_.clear();
    auto* owner = static_cast<dmsPassport*>(store_.Root());
    for (const BodyGroup& group : groups)
        for (auto& link : MakeRigidLinks(group.bodies, owner))
            rigidLinks_.push_back(std::move(link));
}

void ModelRun::BuildRigidAtoms(RunDriver& driver, const std::vector<BodyGroup>& groups)
{
    for (const BodyGroup& group : groups) {
        AtomRigid* atom = nullptr;
        for (dmsPassport* body : group.bodies) {
            // The nodes of flexible bodies are held by rigid links, never by a rigid atom.
            if (body->MethodCode() == methodcode::NODE)
                continue;
            auto* part = dynamic_cast<Part*>(body);
            if (!part)
                continue;
            if (!atom) {
                auto made = std::make_unique<AtomRigid>();
                made->constantMass = 1;
                made->bodiesMassVaries = 0;
                made->hasAttachedMasses = 0;
                made->ground = group.ground ? 1 : 0;
                atom = &driver.AdoptRigidAtom(std::move(made));
            }
            part->partKind = atom->parts.empty() ? Part::LeadingBody : Part::FurtherBody;
            part->massVaries = 0;
            part->carriesAttachedMasses = 0;
            part->atom = atom;
            part->indexInAtom = static_cast<std::int32_t>(atom->parts.size());
            part->blocks.clear();
            atom->AddPart(part);
            driver.parts.push_back(part);
        }
    }
}

bool ModelRun::Take(RunDriver& driver, dmsPassport* object, bool skipTest, std::vector<VDCBase*>* switched)
{
    auto* equations = dynamic_cast<VDCBase*>(object);
    if (!equations)
        return false;
    if (skipTest && equations->BodyCount() >= 2 && equations->IsWithinOneRigidAtom()) {
        // A joint or motion whose bodies ride as one takes no part in the run: no solve writes its loads, so those
        // of its last step as a link must not stay for its sensors to read.
        if (switched)
            equations->ClearAppliedWrenches();
        return true;
    }
    driver.equationObjects.push_back(equations);
    if (switched)
        switched->push_back(equations);
    return true;
}

void ModelRun::CollectEquationObjects(RunDriver& driver)
{
    const dmsModelLists& lists = store_.modelLists;
    std::vector<VDCBase*> switched;
    for (const auto& link : rigidLinks_)
        Take(driver, link.get(), true, &switched);
    for (dmsPassport* joint : lists.jointConstraints)
        if (IsOn(joint) && !IsFrozen(joint))
            Take(driver, joint, true, &switched);
    for (dmsPassport* motion : lists.motions)
        if (IsOn(motion))
            Take(driver, motion, true, &switched);
    for (dmsPassport* force : lists.forces)
        Take(driver, force, true, nullptr);
    for (dmsPassport* load : lists.forceLoads)
        Take(driver, load, false, nullptr);
    if (store_.kinematicJoints) {
        for (VDCBase* object : switched)
            object->UseConstraintForm();
        return;
    }
    const CalcSettings& settings = driver.settings;
    CurrentPenaltySettings().stiffness = settings.k_link;
    CurrentPenaltySettings().damping = settings.damp_link;
    NumericalForceJacobianForAll() = settings.flagNumCalcForceJac_ALL;
    for (VDCBase* object : switched)
        object->UsePenaltyForm();
}

void ModelRun::MarkVaryingMasses(RunDriver& driver)
{
    // Variable masses: the first classic body of an atom whose mass varies makes the atom's mass vary.
    for (Atom* atom : driver.atoms) {
        auto* rigid = dynamic_cast<AtomRigid*>(atom);
        if (!rigid)
            continue;
        for (Part* part : rigid->parts) {
            auto* body = dynamic_cast<dmsBody*>(part);
            if (!body || !IsClassic(body) || !body->HasVariableMass())
                continue;
            rigid->constantMass = 0;
            rigid->bodiesMassVaries = 1;
            part->massVaries = 1;
            break;
        }
    }
    // Masses carried by the equation objects' own blocks.
    for (VDCBase* object : driver.equationObjects)
        for (VDCBodyBlock& block : object->Blocks()) {
            if (!block.carriesMass || !block.part)
                continue;
            if (auto* rigid = dynamic_cast<AtomRigid*>(block.part->atom)) {
                rigid->constantMass = 0;
                rigid->hasAttachedMasses = 1;
            }
            block.part->carriesAttachedMasses = 1;
        }
}

void ModelRun::BindBlocks(RunDriver& driver)
{
    for (VDCBase* object : driver.equationObjects) {
        for (VDCBodyBlock& block : object->Blocks()) {
            // Made here, while the run is set up: the run's threads only write to a block's motion.
            block.Motion();
            if (block.part)
                block.part->blocks.push_back(&block);
        }
        object->ResetAtomBinding();
        object->BindAtoms();
    }
    // Objects that set themselves up per run do so once their atoms are known.
    for (VDCBase* object : driver.equationObjects)
        if (auto* starting = dynamic_cast<Mekvora::Run::RunStartObject*>(object))
            starting->StartRun();
}

bool ModelRun::Prepare(RunDriver& driver)
{
    ForgetResolvedLists();
    driver.settings = calcSettings();
    CollectRigidConnections({});
    std::vector<BodyGroup> groups;
    BuildBodyGroups(groups);
    CollectAtoms(driver, groups);
    CollectEquationObjects(driver);

    MarkVaryingMasses(driver);
    BindBlocks(driver);

    driver.kernel = std::make_unique<CKernel>(driver.settings);
    CKernel& kernel = *driver.kernel;
    kernel.SetAtoms(driver.atoms, driver.groundAtom.get());
    kernel.SetParts(driver.parts);
    kernel.SetGravity(dynamic_cast<const GravityField*>(store_.modelLists.gravity));
    kernel.SetEquations(driver.equationObjects);

    // The integral variables of the model, in the order of the object list; their offsets follow
    // when the integrator asks for the layout.
    integrals_ = IntegralBlock{};
    integrals_.Collect(store_.objectList.ToVector());
    // The objects that keep a state across steps (histories, extremes, friction, tracked gear angles), in
    // model-list order.
    internalVariables_.clear();
    notifiedVariables_.clear();
    for (dmsPassport* object : store_.objectList.ToVector())
        if (auto* variable = dynamic_cast<Mekvora::InternalVariable::InternalVariableObject*>(object)) {
            internalVariables_.push_back(object);
            notifiedVariables_.push_back(variable);
        }

    // The solver moves parts itself (projection, force derivatives): the calculation state follows.
    SolverStateMarks& marks = CurrentStateMarks();
    marks.newPositionState = [] { MarkLevel(2); };
    marks.newVelocityState = [] { MarkLevel(3); };
    marks.accelerationsSolved = [] { MarkLevels(4, 5); };
    // The counters the marks advance: the store's, current for the whole run.
    const CalcStamps* stamps = CurrentCalcStamps();
    marks.stateCounters = stamps ? stamps->counters.data() : nullptr;
    const bool ready = kernel.Init();
    driver_ = &driver;
    RefreshSolverState(driver);
    return ready;
}

void ModelRun::Release(RunDriver& /*driver*/)
{
    ForgetResolvedLists();
    connections_.clear();
    // The node bodies let go of the blocks of this solver model (the rigid links' go with them) before
    // their flexible bodies return to the design state.
    for (dmsPassport* body : store_.modelLists.flexBodies)
        if (auto* flex = dynamic_cast<AtomFlex*>(body))
            for (Part* part : flex->parts)
                if (part)
                    part->blocks.clear();
    rigidLinks_.clear();
    integrals_ = IntegralBlock{};
    internalVariables_.clear();
    notifiedVariables_.clear();
    // The mechanism solver goes with the solver model.
    solverState_.kernel = nullptr;
    solverState_.activeKind = SolverStateView::NoSolver;
    CurrentStateMarks() = {};
}

void ModelRun::RefreshSolverState(RunDriver& driver)
{
    const auto [solver, kind] = driver.ActiveSolver();
    solverState_.kernel = kind == SolverStateView::Mechanism ? static_cast<const CKernel*>(solver) : nullptr;
    solverState_.activeKind = kind;
    solverState_.consistency =
        kind == SolverStateView::Consistency ? static_cast<const ConsistencySolver*>(solver) : nullptr;
    solverState_.equilibriumPositionError = nullptr;
    solverState_.equilibriumVelocityError = nullptr;
    if (kind == SolverStateView::Equilibrium) {
        const auto* equilibrium = static_cast<const EquilibriumSolver*>(solver);
        solverState_.equilibriumPositionError = [equilibrium](double& out) {
            return equilibrium->MaxPositionError(out);
        };
        solverState_.equilibriumVelocityError = [equilibrium](double& out) {
            return equilibrium->MaxVelocityError(out);
        };
    }
    solverState_.integrator = driver.GetIntegrator();
    solverState_.methodIndex = driver.runSettings.methodIndex;
    solverState_.driverPositionIterations = driver.positionIterationCount;
    solverState_.driverVelocityIterations = driver.velocityIterationCount;
}

std::int32_t ModelRun::LayoutExtraState(std::int32_t first)
{
    return static_cast<std::int32_t>(integrals_.Layout(first));
}

void ModelRun::SetExtraState(const double* state) { integrals_.SetState(state); }

bool ModelRun::ExtraDerivatives(double* state, double* derivatives)
{
    integrals_.InitialState(state);
    // Every variable is asked even after one failed: each reports its own source.
    bool ok = true;
    for (IntegralBlock::IntegralVariable* variable : integrals_.Variables())
        ok = variable->ComputeDerivative(derivatives) && ok;
    return ok;
}

void ModelRun::StepNotified(bool beforeOutput) { NotifyInternalVariables(notifiedVariables_, beforeOutput); }

// ---- the run ----

namespace {

// Whether the lists still have the storage and lengths they had when `sources` was taken.
template <std::size_t N>
bool SameSources(const std::array<std::pair<const void*, std::size_t>, 3>& sources,
                 const std::array<const std::vector<dmsPassport*>*, N>& lists)
{
    static_assert(N <= 3);
    for (std::size_t k = 0; k < N; ++k)
        if (sources[k].first != lists[k]->data() || sources[k].second != lists[k]->size())
            return false;
    return true;
}

template <std::size_t N>
void TakeSources(std::array<std::pair<const void*, std::size_t>, 3>& sources,
                 const std::array<const std::vector<dmsPassport*>*, N>& lists)
{
    static_assert(N <= 3);
    sources = {};
    for (std::size_t k = 0; k < N; ++k)
        sources[k] = {lists[k]->data(), lists[k]->size()};
}

// The model lists each resolved list is taken from.
std::array<const std::vector<dmsPassport*>*, 1> ClassicBodySources(const dmsModelLists& l) { return {&l.bodies}; }

std::array<const std::vector<dmsPassport*>*, 3> AttachmentSources(const dmsModelLists& l)
{
    return {&l.jointConstraints, &l.forces, &l.motions};
}

std::array<const std::vector<dmsPassport*>*, 1> SensorSources(const dmsModelLists& l) { return {&l.sensors}; }

}  // namespace

// Each getter answers the list it holds while its sources stand; taking it again is kept out of line, away from
// the check that runs at every evaluation.
const std::vector<dmsBody*>& ModelRun::ClassicBodies()
{
    if (classicBodies_.known && SameSources(classicBodies_.sources, ClassicBodySources(store_.modelLists)))
        return classicBodies_.objects;
    return ResolveClassicBodies();
}

const std::vector<dmsBody*>& ModelRun::ResolveClassicBodies()
{
    classicBodies_.objects.clear();
    for (dmsPassport* object : store_.modelLists.bodies) {
        auto* body = dynamic_cast<dmsBody*>(object);
        if (body && IsClassic(body))
            classicBodies_.objects.push_back(body);
    }
    TakeSources(classicBodies_.sources, ClassicBodySources(store_.modelLists));
    classicBodies_.known = true;
    variableMassBodiesKnown_ = false;
    return classicBodies_.objects;
}

const std::vector<dmsBody*>& ModelRun::VariableMassBodies()
{
    const std::vector<dmsBody*>& bodies = ClassicBodies();
    // A body of a model that is not fixed answers from its mass objects at every call.
    const bool fixed = dmsObjectStore::Current() == &store_ && store_.IsFixed();
    if (variableMassBodiesKnown_ && fixed)
        return variableMassBodies_;
    variableMassBodies_.clear();
    for (dmsBody* body : bodies)
        if (body->HasVariableMass())
            variableMassBodies_.push_back(body);
    variableMassBodiesKnown_ = fixed;
    return variableMassBodies_;
}

const std::vector<VDCBase*>& ModelRun::AttachmentObjects()
{
    if (attachmentObjects_.known && SameSources(attachmentObjects_.sources, AttachmentSources(store_.modelLists)))
        return attachmentObjects_.objects;
    return ResolveAttachmentObjects();
}

const std::vector<VDCBase*>& ModelRun::ResolveAttachmentObjects()
{
    attachmentObjects_.objects.clear();
    for (const auto* list : AttachmentSources(store_.modelLists))
        for (dmsPassport* object : *list)
            if (auto* equations = dynamic_cast<VDCBase*>(object))
                attachmentObjects_.objects.push_back(equations);
    TakeSources(attachmentObjects_.sources, AttachmentSources(store_.modelLists));
    attachmentObjects_.known = true;
    unkeptAttachmentObjectsKnown_ = false;
    return attachmentObjects_.objects;
}

const std::vector<dmsSensor*>& ModelRun::Sensors()
{
    if (sensors_.known && SameSources(sensors_.sources, SensorSources(store_.modelLists)))
        return sensors_.objects;
    return ResolveSensors();
}

const std::vector<dmsSensor*>& ModelRun::ResolveSensors()
{
    sensors_.objects.clear();
    for (dmsPassport* object : store_.modelLists.sensors)
        if (auto* sensor = dynamic_cast<dmsSensor*>(object))
            sensors_.objects.push_back(sensor);
    TakeSources(sensors_.sources, SensorSources(store_.modelLists));
    sensors_.known = true;
    return sensors_.objects;
}

const std::vector<VDCBase*>& ModelRun::UnkeptAttachmentObjects()
{
    const std::vector<VDCBase*>& all = AttachmentObjects();
    if (unkeptAttachmentObjectsKnown_)
        return unkeptAttachmentObjects_;
    return ResolveUnkeptAttachmentObjects(all);
}

const std::vector<VDCBase*>& ModelRun::ResolveUnkeptAttachmentObjects(const std::vector<VDCBase*>& all)
{
    unkeptAttachmentObjects_.clear();
    for (VDCBase* object : all) {
        bool kept = true;
        for (VDCBodyBlock& block : object->Blocks()) {
            const Part* part = block.part;
            if (!part || part->partKind > Part::FlexNode)
                continue;
            if (part->partKind == Part::FlexNode ||
                std::find(part->blocks.begin(), part->blocks.end(), &block) == part->blocks.end()) {
                kept = false;
                break;
            }
        }
        if (!kept)
            unkeptAttachmentObjects_.push_back(object);
    }
    unkeptAttachmentObjectsKnown_ = true;
    return unkeptAttachmentObjects_;
}

void ModelRun::ForgetResolvedLists()
{
    classicBodies_.known = false;
    variableMassBodiesKnown_ = false;
    attachmentObjects_.known = false;
    unkeptAttachmentObjectsKnown_ = false;
    sensors_.known = false;
}

bool ModelRun::CanEvaluate()
{
    if (!CurrentRunServices().IsCalculating())
        return false;
    for (dmsBody* body : VariableMassBodies())
        if (!body->UpdateMassInertia())
            return false;
    return true;
}

void ModelRun::SetCalculating(bool on) { CurrentRunServices().SetCalculating(on); }

void ModelRun::SetTime(double t)
{
    currentModelTime = t;
    MarkLevel(1);
}

void ModelRun::StateChanged() { MarkLevels(2, 3); }

void ModelRun::UpdateAttachmentPoints(RunDriver& /*driver*/)
{
    for (VDCBase* equations : UnkeptAttachmentObjects())
        equations->UpdateAttachmentPoints();
}

void ModelRun::OutputFrame(bool record, std::uint8_t& stop)
{
    RunServices& services = CurrentRunServices();
    if (driver_ && store_.runDriver)
        RefreshSolverState(*driver_);
    services.WaitUpdateSection();
    services.BeginUpdateSection();
    // RefreshMarkedSensors over the resolved sensors: casting every listed object at every frame cost more
    // than the refreshes.
    for (dmsSensor* sensor : Sensors())
        if (sensor->RefreshEachStep())
            sensor->Refresh();
    services.EndUpdateSection();
    if (record) {
        if (!services.RecordFrame()) {
            stop = 1;
            return;
        }
    } else {
        services.SyncAnimationTime();
    }
    services.UpdateRunStatus();
    services.PumpMessages();
    if (services.StopRequested(true)) {
        logError(2, 34);
        stop = 1;
    } else if (!store_.runDriver) {
        logError(2, 50);
        stop = 1;
    }
}

bool ModelRun::RebuildRequested() { return store_.reformApplied; }

bool ModelRun::StopRequested() { return CurrentRunServices().StopRequested(true); }

void ModelRun::RunStarted(Integrator& integrator)
{
    if (driver_)
        RefreshSolverState(*driver_);
    solverState_.integrator = &integrator;
    published_ = std::make_unique<ScopedSolverState>(&solverState_);
    CurrentRunServices().SetRunStartTime(currentModelTime);
    TimeMachineRunStarted();
}

void ModelRun::RunEnded()
{
    published_.reset();
    TimeMachineRunEnded();
}

std::unique_ptr<RunModel> MakeModelRun(dmsObjectStore& store) { return std::make_unique<ModelRun>(store); }

void InstallRunPreparation()
{
    RunModels().MakeRunModel = &MakeModelRun;
    if (Bodies().IsSwitchedOn != &SwitchedOn) {
        g_previousSwitch = Bodies().IsSwitchedOn;
        Bodies().IsSwitchedOn = &SwitchedOn;
    }
    dmsJointConstraint::SetChangeReporter(&NoteRestoredSwitch);
    SetRestoreSwitchNotice(&NoteRestoredSwitch);
}
