#include "mechanics/soil/DataInitializer.h"

#include <cmath>
#include <stdexcept>

#include "geometry/ru/Faceting.h"
#include "geometry/ru/KernelSession.h"
#include "mechanics/binding/BodyBinding.h"
#include "mechanics/soil/dmsSoilForceElement.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"

namespace Mekvora::Soil {

std::map<std::pair<int, int>, SoilPairCreator>& SoilPairFactory()
{
    static std::map<std::pair<int, int>, SoilPairCreator> table;
    return table;
}

void SetSoilPairCreator(int soilKind, int surfaceKind, SoilPairCreator creator)
{
    SoilPairFactory()[{soilKind, surfaceKind}] = std::move(creator);
}

namespace {
SoilContactServices& Services()
{
    static SoilContactServices services;
    return services;
}
}  // namespace

void InstallSoilContactServices(SoilContactServices services) { Services() = std::move(services); }

const SoilContactServices& CurrentSoilContactServices() { return Services(); }

std::vector<std::shared_ptr<SurfaceSoilPair>> CreateSoilPairs(const std::vector<const SoilModel*>& soils,
                                                              const Contact::BaseSurface& surface)
{
    std::vector<std::shared_ptr<SurfaceSoilPair>> pairs;
    pairs.reserve(soils.size());
    for (const SoilModel* soil : soils) {
        if (!soil || !soil->KeepsPoints()) {
            pairs.emplace_back();
            continue;
        }
        const auto found = SoilPairFactory().find({soil->GeometryKind(), surface.Kind()});
        if (found == SoilPairFactory().end())
            throw std::out_of_range("invalid unordered_map<K, T> key");
        pairs.emplace_back(found->second(*soil, surface));
    }
    return pairs;
}

namespace {

const SoilSource* SourceOf(dmsPassport* soil)
{
    dmsPassport* target = soil ? soil->GetTarget() : nullptr;
    return dynamic_cast<const SoilSource*>(target);
}

}  // namespace

DataInitializer::DataInitializer(dmsSoilForceElement* owner) : owner_(owner) {}

const SoilModel* DataInitializer::Soil() const
{
    const SoilSource* source = SourceOf(owner_ ? owner_->soilObject : nullptr);
    return source ? source->ContactSoil() : nullptr;
}

bool DataInitializer::Check() const { return Soil() != nullptr; }

bool DataInitializer::PrepareCommon()
{
    const SoilSource* source = SourceOf(owner_->soilObject);
    const std::vector<const SoilModel*> soils = source ? source->ContactSoils() : std::vector<const SoilModel*>{};
    std::vector<dmsPassport*> soilBodies, soilNodes;
    if (source && Services().carriers)
        Services().carriers(owner_->soilObject ? owner_->soilObject->GetTarget() : nullptr, soilBodies, soilNodes);
    // Soils carried by bodies need one node per body; otherwise they are taken as resting in their frames.
    if (soilNodes.size() != soilBodies.size() || soilBodies.size() != soils.size()) {
        soilBodies.clear();
        soilNodes.clear();
    }
    common_.soilCount = soils.size();
    common_.normalWrenches.assign(soils.size(), Wrench{});
    common_.shearWrenches.assign(soils.size(), Wrench{});
    bodyList_ = soilBodies;
    soilBlocks_ = soilBodies.size();
    for (dmsPassport* body : owner_->elementBodies)
        bodyList_.push_back(body);
    owner_->Init(static_cast<int>(bodyList_.size()), 0);
    soilNodes_ = soilNodes;
    if (!BindBodies()) {
        // Nothing of an earlier preparation may stay for a run: the blocks it pointed into are gone.
        common_.frames.clear();
        common_.velocities.clear();
        common_.angularVelocities.clear();
        common_.soils.clear();
        common_.pairs.clear();
        common_.reactions.clear();
        common_.soilCount = 0;
        common_.normalWrenches.clear();
        common_.shearWrenches.clear();
        return false;
    }
    common_.frames.clear();
    common_.velocities.clear();
    common_.angularVelocities.clear();
    // Soils carried by no body stay where their base frame puts them.
    restingFrames_.clear();
    for (std::size_t i = soilBlocks_; i < soils.size(); ++i)
        restingFrames_.push_back(soils[i] ? soils[i]->BaseFrame() : CoordinateFrame{});
    for (std::size_t i = 0; i < soils.size(); ++i) {
        if (i < soilBlocks_) {
            const VDCBlockMotion& motion = owner_->Block(static_cast<int>(i)).Motion();
            common_.frames.push_back(&motion.globalFrame);
            common_.velocities.push_back(&motion.globalVelocity);
            common_.angularVelocities.push_back(&motion.angularVelocity);
        } else {
            common_.frames.push_back(&restingFrames_[i - soilBlocks_]);
            common_.velocities.push_back(&rest_);
            common_.angularVelocities.push_back(&rest_);
        }
    }
    for (std::size_t j = soilBlocks_; j < bodyList_.size(); ++j) {
        const VDCBlockMotion& motion = owner_->Block(static_cast<int>(j)).Motion();
        common_.frames.push_back(&motion.globalFrame);
        common_.velocities.push_back(&motion.globalVelocity);
        common_.angularVelocities.push_back(&motion.angularVelocity);
    }
    // A contact on no body acts at the element's fixed frame.
    if (owner_->elementBodies.empty()) {
        common_.frames.push_back(&owner_->GroundFrame());
        common_.velocities.push_back(&rest_);
        common_.angularVelocities.push_back(&rest_);
    }
    common_.soils = soils;
    return true;
}

bool DataInitializer::BindBodies()
{
    std::vector<AttachmentPoint> records;
    for (dmsPassport* node : soilNodes_)
        records.push_back(AttachmentPoint::OfNode(node));
    for (const CoordinateFrame& attachment : owner_->attachments)
        records.push_back(AttachmentPoint::OfFrame(attachment));
    if (records.size() != bodyList_.size())
        return false;
    owner_->BodyBinding().Bind(bodyList_, records);
    return true;
}

void DataInitializer::BindSoils()
{
    if (!common_.binding)
        common_.binding = std::make_shared<SoilBinding>();
    common_.binding->soil = common_.soils.empty() ? Soil() : common_.soils.front();
    if (Services().bindPoints)
        for (const SoilModel* soil : common_.soils)
            if (soil)
                Services().bindPoints(*soil, owner_->slipSinkageFactor, owner_->bearingRatio);
}

void DataInitializer::ClearPairLists()
{
    for (const auto& pair : common_.pairs)
        if (pair) {
            pair->ClearLists();
            pair->near = false;
        }
}

void DataInitializer::CreatePairs(const Contact::BaseSurface& surface)
{
    common_.pairs = CreateSoilPairs(common_.soils, surface);
}

void DataInitializer::RefreshPairs()
{
    if (const Contact::BaseSurface* surface = CurrentSurface())
        CreatePairs(*surface);
}

// ---- the point contact ----

bool PointInitializer::Check() const { return DataInitializer::Check() && radius_ > 0.0 && data_.surface; }

bool DataInitializer::ReportBindingFailure()
{
    logErrorArg(42, 6, FullDottedName(owner_));
    return false;
}

bool PointInitializer::Prepare()
{
    if (!PrepareCommon()) {
        data_.surface.reset();
        return ReportBindingFailure();
    }
    common_.reactions.assign(common_.soilCount + 1, Wrench{});
    auto surface = std::make_shared<Contact::ContactSurface<0>>();
    surface->bodyFrame = common_.frames.back();
    surface->circle.radius = radius_;
    data_ = SurfaceCalcData<0>{};
    data_.surface = surface;
    CreatePairs(*surface);
    return true;
}

// ---- the surface contact ----

void SurfaceInitializer::SetBody(const RGK::Topols::Body& body, bool sheet)
{
    contactBody_ = body;
    hasBody_ = true;
    sheet_ = sheet;
}

bool SurfaceInitializer::Check() const { return DataInitializer::Check() && data_.surface; }

bool SurfaceInitializer::BuildContactSurface()
{
    if (!hasBody_ || !currentKernelSession)
        return false;
    const RGK::Common::Context context = currentKernelSession->mainContext;
    RGK::Math::BoundingBox box;
    if (contactBody_.FindBoundingBox(context, box) != RGK::Common::Success || box.IsEmpty())
        return false;
    const double size = box.GetNorm(context.GetLinearPrecision(), 0);
    ru::FacetedBody faceted;
    if (ru::facet_body(context, contactBody_, size, faceted) != RGK::Common::Success)
        return false;
    auto surface = std::make_shared<Contact::ContactSurface<1>>();
    surface->bodyFrame = common_.frames.back();
    surface->sheet = sheet_;
    surface->boundingCentre = faceted.center;
    surface->boundingRadius = size * 0.5;
    surface->nodeList = faceted.points;
    surface->surfaceElements.reserve(faceted.triangles.size());
    surface->nodeIndices.reserve(3 * faceted.triangles.size());
    for (const auto& t : faceted.triangles) {
        surface->surfaceElements.emplace_back(surface->nodeList, t[0], t[1], t[2]);
        surface->nodeIndices.insert(surface->nodeIndices.end(), {t[0], t[1], t[2]});
    }
    if (surface->surfaceElements.empty())
        return false;
    data_ = SurfaceCalcData<1>{};
    data_.surface = std::move(surface);
    return true;
}

bool SurfaceInitializer::Prepare()
{
    if (!PrepareCommon()) {
        data_.surface.reset();
        return ReportBindingFailure();
    }
    common_.reactions.assign(common_.soilCount + 1, Wrench{});
    if (!BuildContactSurface()) {
        data_.surface.reset();
        return false;
    }
    CreatePairs(*data_.surface);
    return true;
}

}  // namespace Mekvora::Soil
