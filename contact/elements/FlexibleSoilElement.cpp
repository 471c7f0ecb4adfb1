#include "contact/elements/FlexibleSoilElement.h"

#include "base/MessageLog.h"
#include "mechanics/binding/BodyBinding.h"
#include "mechanics/soil/DataInitializer.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"

namespace {

// Soil and flexible body, then "valueAveragingSys", "work", "color", "visible".
constexpr int kParamCount = 6;

}  // namespace

dmsContactFlexSoil::dmsContactFlexSoil() : dmsForceLoad(kMethodCode, kParamCount) {}

dmsContactFlexSoil::~dmsContactFlexSoil()
{
    model_.reset();
    surfaceData_.reset();
}

bool dmsContactFlexSoil::Update()
{
    if (!sensors_.SensorsCreated())
        sensors_.CreateSensors(this);
    const bool verified = Verify();
    sensors_.MarkEvaluation();
    return verified;
}

bool dmsContactFlexSoil::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsPassport* soil = GetParam(0);
    dmsPassport* body = GetParam(1);
    flexBody_ = dynamic_cast<FlexibleBodyOnSoil*>(body ? body->GetTarget() : nullptr);
    if (!flexBody_)
        return false;
    surfaceData_ = std::make_unique<Mekvora::Soil::FlexSoilSurfaceData>(soil, flexBody_->ModalData(),
                                                                        flexBody_->SurfaceElements());
    if (!surfaceData_->Build())
        return false;
    // Polygons of five or more nodes take no part in the contact with soils that keep points; said once.
    if (surfaceData_->BuildFlexSurface(nullptr, 0))
        logErrorArgs2(42, 10, FullDottedName(this), FullDottedName(body ? body->GetTarget() : nullptr));
    surfaceData_->SetPlacement(flexBody_->BodyFrame(), flexBody_->MeshPlacement());
    Init(static_cast<int>(surfaceData_->Elements().size()), 0);
    pointsModel_.reset();
    BuildSoilSurfaces(soil);
    sensors_.ReadAveragingSteps(this);
    InitActiveState();
    return true;
}

void dmsContactFlexSoil::BuildSoilSurfaces(dmsPassport* soil)
{
    using namespace Mekvora::Soil;
    common_ = CommonCalcData{};
    const auto* source = dynamic_cast<const SoilSource*>(soil ? soil->GetTarget() : nullptr);
    const std::vector<const SoilModel*> soils = source ? source->ContactSoils() : std::vector<const SoilModel*>{};
    onSoilPoints_ = surfaceData_ && surfaceData_->Surface() && !soils.empty();
    for (const SoilModel* model : soils)
        onSoilPoints_ = onSoilPoints_ && model && model->KeepsPoints();
    if (!onSoilPoints_)
        return;
    std::vector<dmsPassport*> bodies, nodes;
    if (CurrentSoilContactServices().carriers)
        CurrentSoilContactServices().carriers(soil->GetTarget(), bodies, nodes);
    const bool carried = bodies.size() == soils.size() && nodes.size() == soils.size();
    Init(carried ? static_cast<int>(bodies.size()) : 0, 0);
    if (carried) {
        std::vector<AttachmentPoint> records;
        for (dmsPassport* node : nodes)
            records.push_back(AttachmentPoint::OfNode(node));
        soilBinding_ = std::make_unique<VDCBodyBinding>(*this);
        soilBinding_->Bind(bodies, records);
    }
    common_.soilCount = soils.size();
    common_.soils = soils;
    common_.normalWrenches.assign(soils.size(), Wrench{});
    common_.shearWrenches.assign(soils.size(), Wrench{});
    common_.reactions.assign(soils.size(), Wrench{});
    restingFrames_.clear();
    for (const SoilModel* model : soils)
        restingFrames_.push_back(model->BaseFrame());
    for (std::size_t i = 0; i < soils.size(); ++i) {
        common_.frames.push_back(carried ? &Block(static_cast<int>(i)).Motion().globalFrame : &restingFrames_[i]);
        common_.velocities.push_back(carried ? &Block(static_cast<int>(i)).Motion().globalVelocity : &rest_);
        common_.angularVelocities.push_back(carried ? &Block(static_cast<int>(i)).Motion().angularVelocity : &rest_);
    }
    meshFrame_ = flexBody_->MeshPlacement();
    common_.frames.push_back(&meshFrame_);
    common_.velocities.push_back(&meshVelocity_);
    common_.angularVelocities.push_back(&meshAngularVelocity_);
    surfaceData_->Surface()->bodyFrame = &meshFrame_;
}

bool dmsContactFlexSoil::Fixation()
{
    if (!surfaceData_ || !flexBody_)
        return false;
    if (onSoilPoints_) {
        using namespace Mekvora::Soil;
        common_.pairs = CreateSoilPairs(common_.soils, *surfaceData_->Surface());
        if (CurrentSoilContactServices().bindPoints)
            for (const SoilModel* model : common_.soils)
                CurrentSoilContactServices().bindPoints(*model, 1.0, 0.5);
        pointsModel_ = std::make_unique<FlexBodyInteractionModel>(common_, surfaceData_->Surface(), sensors_.Values());
    }
    model_ = std::make_unique<Mekvora::Soil::FlexPressInteractionModel>(*surfaceData_, surfaceData_->ElementStates(),
                                                                        sensors_.Values());
    model_->SetActive(active_ != 0);
    surfaceData_->BindSoils();
    sensors_.ResetAveraging();
    flexBody_->AddLoad(this);
    const int n = flexBody_->GeneralizedCoordinateCount();
    generalizedForces_.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    modalForces.assign(static_cast<std::int64_t>(generalizedForces_.size()), 0.0);
    resultantForce_ = {};
    resultantMoment_ = {};
    force = {};
    moment = {};
    return dmsForceLoad::Fixation();
}

void dmsContactFlexSoil::ReleaseFixation()
{
    for (const auto& pair : common_.pairs)
        if (pair) {
            pair->ClearLists();
            pair->near = false;
        }
    if (surfaceData_)
        surfaceData_->Release();
    sensors_.Values().fill(0.0);
    ClearBlocks();
    dmsForceLoad::ReleaseFixation();
}

bool dmsContactFlexSoil::SetActive(bool on)
{
    active_ = on ? 1 : 0;
    if (model_)
        model_->SetActive(on);
    if (pointsModel_)
        pointsModel_->ResetContact(on);
    return dmsForceLoad::SetActive(on);
}

void dmsContactFlexSoil::ClearBlocks()
{
    for (int k = 0; k < BodyCount(); ++k) {
        Block(k).Motion().appliedWrench.force = {};
        Block(k).Motion().appliedWrench.moment = {};
    }
}

bool dmsContactFlexSoil::ComputeForces()
{
    sensors_.Values().fill(0.0);
    ClearBlocks();
    if (pointsModel_) {
        surfaceData_->ClearNodeForces();
        if (IsActive()) {
            meshFrame_ = flexBody_->MeshPlacement();
            meshVelocity_ = flexBody_->OriginVelocity();
            meshAngularVelocity_ = flexBody_->AngularVelocity();
            surfaceData_->SetPlacement(flexBody_->BodyFrame(), meshFrame_);
            // The surface presses the soil where the body's modes have moved it, and moves with their rates.
            if (const auto& surface = surfaceData_->Surface()) {
                const int modes = flexBody_->GeneralizedCoordinateCount();
                surface->modalCoordinates = modes > 0 ? flexBody_->ModalCoordinates() : nullptr;
                surface->modeCount = surface->modalCoordinates ? static_cast<std::size_t>(modes) : 0;
                surface->modalRates = surface->modeCount > 0 ? flexBody_->ModalRates() : nullptr;
                surface->Deform();
            }
            if (!pointsModel_->Calculate())
                return false;
            const auto& reactions = pointsModel_->Common().reactions;
            for (int k = 0; k < BodyCount() && static_cast<std::size_t>(k) < reactions.size(); ++k)
                Block(k).Motion().appliedWrench = reactions[static_cast<std::size_t>(k)];
            const auto& nodal = pointsModel_->NodalForces();
            for (unsigned node = 0; node < nodal.size(); ++node)
                surfaceData_->AddNodeForce(node, nodal[node]);
        }
        surfaceData_->CollectContactNodes();
        return true;
    }
    if (!model_ || !surfaceData_)
        return false;
    surfaceData_->SetPlacement(flexBody_->BodyFrame(), flexBody_->MeshPlacement());
    if (IsActive() && !model_->Compute())
        return false;
    const std::vector<double>& results = model_->Results();
    for (int k = 0; k < BodyCount() && 6u * static_cast<std::size_t>(k) + 6 <= results.size(); ++k) {
        const double* r = &results[6u * static_cast<std::size_t>(k)];
        Block(k).Motion().appliedWrench.force = {r[0], r[1], r[2]};
        Block(k).Motion().appliedWrench.moment = {r[3], r[4], r[5]};
    }
    return true;
}

void dmsContactFlexSoil::Evaluate()
{
    resultantForce_ = {};
    resultantMoment_ = {};
    std::fill(generalizedForces_.begin(), generalizedForces_.end(), 0.0);
    if (surfaceData_ && flexBody_) {
        const CoordinateFrame body = flexBody_->BodyFrame();
        const Matrix3 toBody = body.axes.transposed();
        for (const Mekvora::Soil::FlexContactNode& contact : surfaceData_->ContactNodes()) {
            const Vector3 local = toBody * contact.force;
            // Both the force and its lever in the body's axes.
            const Vector3 lever = toBody * (surfaceData_->NodePosition(contact.node) - body.origin);
            resultantForce_ += local;
            resultantMoment_ += cross(lever, local);
            for (std::size_t i = 0; i < generalizedForces_.size(); ++i)
                generalizedForces_[i] += dot(local, surfaceData_->ModeShape(static_cast<unsigned>(i), contact.node));
        }
    }
    force = resultantForce_;
    moment = resultantMoment_;
    modalForces.assign(static_cast<std::int64_t>(generalizedForces_.size()), 0.0);
    for (std::size_t i = 0; i < generalizedForces_.size(); ++i)
        modalForces[static_cast<std::int64_t>(i)] = generalizedForces_[i];
}

void dmsContactFlexSoil::StepNotification(bool beforeOutput)
{
    if (model_)
        model_->StepNotification(beforeOutput);
    if (pointsModel_)
        pointsModel_->AcceptStep(beforeOutput);
}

void InstallFlexibleSoilElement()
{
    SetForceElementConstructor(typecode::FORCE_LOAD, dmsContactFlexSoil::kMethodCode,
                               []() -> dmsPassport* { return new dmsContactFlexSoil(); });
}
