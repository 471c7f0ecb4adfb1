#include "mechanics/soil/FlexSoilInteraction.h"

#include <algorithm>

#include "model/core/dmsPassport.h"

namespace Mekvora::Soil {

FlexSoilSurfaceData::FlexSoilSurfaceData(dmsPassport* soil, const AtomFlexData* modal,
                                         std::vector<std::vector<unsigned>> elements)
    : soil_(soil), modal_(modal), elements_(std::move(elements))
{
}

bool FlexSoilSurfaceData::Build()
{
    states_.clear();
    if (!modal_ || modal_->nodeCount <= 0 ||
        modal_->nodeCoordinates.size() < static_cast<std::size_t>(modal_->nodeCount) || elements_.empty())
        return false;
    for (const auto& element : elements_) {
        if (element.size() < 3)
            return false;
        for (unsigned node : element)
            if (node >= static_cast<unsigned>(modal_->nodeCount))
                return false;
    }
    states_.assign(elements_.size(), FlexElementState{});
    nodeForces_.assign(static_cast<std::size_t>(modal_->nodeCount), Vector3{});
    contactNodes_.clear();
    contactNodes_.reserve(static_cast<std::size_t>(modal_->nodeCount));
    return true;
}

FlexTriangulation TriangulateFlexElements(const std::vector<std::vector<unsigned>>& elements)
{
    FlexTriangulation out;
    for (const auto& nodes : elements) {
        if (nodes.size() == 3) {
            out.triangles.push_back({nodes[0], nodes[1], nodes[2]});
        } else if (nodes.size() == 4) {
            out.triangles.push_back({nodes[0], nodes[1], nodes[3]});
            out.triangles.push_back({nodes[1], nodes[2], nodes[3]});
        } else if (nodes.size() >= 5) {
            out.polygons = true;
        }
    }
    return out;
}

bool FlexSoilSurfaceData::BuildFlexSurface(const double* modalCoordinates, std::size_t modeCount)
{
    flexSurface_.reset();
    if (!modal_)
        return false;
    auto surface = std::make_shared<Contact::FlexSurface>(*modal_, modalCoordinates, modeCount);
    Vector3 low, high;
    bool first = true;
    // A bound moves only when a node lies beyond it by more than 1e-8.
    auto widen = [](double& bound, double value, bool below) {
        if (below ? value < bound - 1e-8 : value > bound + 1e-8)
            bound = value;
    };
    for (const Vector3& node : modal_->nodeCoordinates) {
        surface->nodeList.push_back(node);
        if (first) {
            low = high = node;
            first = false;
            continue;
        }
        widen(low.x, node.x, true), widen(low.y, node.y, true), widen(low.z, node.z, true);
        widen(high.x, node.x, false), widen(high.y, node.y, false), widen(high.z, node.z, false);
    }
    surface->boundingCentre = (low + high) * 0.5;
    surface->boundingRadius = length(high - low) * 0.5;
    const FlexTriangulation triangulation = TriangulateFlexElements(elements_);
    const auto nodeCount = static_cast<unsigned>(surface->nodeList.size());
    for (const auto& t : triangulation.triangles) {
        if (t[0] >= nodeCount || t[1] >= nodeCount || t[2] >= nodeCount)
            continue;
        surface->surfaceElements.emplace_back(surface->nodeList, t[0], t[1], t[2]);
        surface->nodeIndices.insert(surface->nodeIndices.end(), {t[0], t[1], t[2]});
    }
    flexSurface_ = std::move(surface);
    return triangulation.polygons;
}

void FlexSoilSurfaceData::BindSoils()
{
    dmsPassport* target = soil_ ? soil_->GetTarget() : nullptr;
    const auto* source = dynamic_cast<const SoilSource*>(target);
    soilModel_ = source ? source->ContactSoil() : nullptr;
}

void FlexSoilSurfaceData::Release()
{
    std::fill(states_.begin(), states_.end(), FlexElementState{});
    ClearNodeForces();
    contactNodes_.clear();
    soilModel_ = nullptr;
}

void FlexSoilSurfaceData::SetPlacement(const CoordinateFrame& body, const CoordinateFrame& mesh)
{
    bodyFrame_ = body;
    meshPlacement_ = mesh;
}

Vector3 FlexSoilSurfaceData::NodePosition(unsigned node) const
{
    return meshPlacement_.toGlobal(modal_->nodeCoordinates[node]);
}

Vector3 FlexSoilSurfaceData::ModeShape(unsigned mode, unsigned node) const
{
    if (!modal_ || mode >= modal_->modePositions.size())
        return {};
    const auto position = static_cast<std::uint64_t>(modal_->modePositions[mode]);
    if ((position + 1) * static_cast<std::uint64_t>(modal_->nodeCount) > modal_->modeShapes.size())
        return {};
    return modal_->ModeTranslation(position, node);
}

void FlexSoilSurfaceData::ClearNodeForces() { std::fill(nodeForces_.begin(), nodeForces_.end(), Vector3{}); }

void FlexSoilSurfaceData::CollectContactNodes()
{
    contactNodes_.clear();
    for (unsigned node = 0; node < nodeForces_.size(); ++node) {
        const Vector3& f = nodeForces_[node];
        if (f.x != 0.0 || f.y != 0.0 || f.z != 0.0)
            contactNodes_.push_back({node, f});
    }
}

FlexPressInteractionModel::FlexPressInteractionModel(FlexSoilSurfaceData& data,
                                                     std::vector<FlexElementState>& elementData, SensorValues& values)
    : data_(data), states_(elementData), values_(values), results_(6 * data.Elements().size(), 0.0)
{
}

void FlexPressInteractionModel::SetActive(bool on)
{
    active_ = on;
    if (!on) {
        values_.fill(0.0);
        std::fill(results_.begin(), results_.end(), 0.0);
    }
}

bool FlexPressInteractionModel::Compute()
{
    values_.fill(0.0);
    std::fill(results_.begin(), results_.end(), 0.0);
    data_.ClearNodeForces();
    const SoilModel* soil = data_.Soil();
    if (!soil) {
        data_.CollectContactNodes();
        return false;
    }
    if (!active_) {
        data_.CollectContactNodes();
        return true;
    }
    const CoordinateFrame base = soil->BaseFrame();
    const Matrix3 toBase = base.axes.transposed();
    const Vector3 reference = data_.BodyFrame().origin;
    Vector3 total{}, totalMoment{};
    double deepest = 0.0;
    const auto& elements = data_.Elements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const auto& nodes = elements[e];
        FlexElementState& state = states_[e];
        state = FlexElementState{};
        Vector3 centre{};
        for (unsigned node : nodes)
            centre += data_.NodePosition(node);
        centre = centre * (1.0 / static_cast<double>(nodes.size()));
        Vector3 local;
        const double h = SinkageAt(*soil, base, centre, local);
        state.sinkage = h;
        if (!(h > 0.0))
            continue;
        // The face's area vector from a fan around its first node.
        Vector3 area{};
        const Vector3 first = data_.NodePosition(nodes[0]);
        for (std::size_t k = 1; k + 1 < nodes.size(); ++k)
            area += cross(data_.NodePosition(nodes[k]) - first, data_.NodePosition(nodes[k + 1]) - first) * 0.5;
        const double projected = std::max(0.0, -(toBase * area).z);
        if (projected <= 0.0)
            continue;
        state.inContact = true;
        const Vector3 f = base.axes * Vector3{0.0, 0.0, soil->Press(h).pressure * projected};
        const Vector3 share = f * (1.0 / static_cast<double>(nodes.size()));
        Vector3 moment{};
        for (unsigned node : nodes) {
            data_.AddNodeForce(node, share);
            moment += cross(data_.NodePosition(node) - centre, share);
        }
        double* r = &results_[6 * e];
        r[0] = f.x, r[1] = f.y, r[2] = f.z, r[3] = moment.x, r[4] = moment.y, r[5] = moment.z;
        total += f;
        totalMoment += cross(centre - reference, f) + moment;
        deepest = std::max(deepest, h);
    }
    data_.CollectContactNodes();
    const PressResponse response = deepest > 0.0 ? soil->Press(deepest) : PressResponse{};
    const Vector3 f = toBase * total;
    const Vector3 m = toBase * totalMoment;
    values_ = {f.x, f.y, f.z, m.x, m.y, m.z, deepest, response.elastic, response.plastic};
    return true;
}

FlexBodyInteractionModel::FlexBodyInteractionModel(const CommonCalcData& common,
                                                   std::shared_ptr<Contact::FlexSurface> surface, SensorValues& values)
    : BaseInteraction<1>(common, surface, values), flexSurface_(std::move(surface))
{
    nodalForces_.assign(surface_ ? surface_->nodeList.size() : 0, Vector3{});
}

Vector3 FlexBodyInteractionModel::NodeVelocity(std::uint64_t node) const
{
    const Vector3 v0 =
        !common_.velocities.empty() && common_.velocities.back() ? *common_.velocities.back() : Vector3{};
    const Vector3 omega = !common_.angularVelocities.empty() && common_.angularVelocities.back()
                              ? *common_.angularVelocities.back()
                              : Vector3{};
    if (!flexSurface_ || node >= flexSurface_->nodeList.size())
        return v0;
    const Matrix3& R = BodyFrame().axes;
    return v0 + cross(omega, R * flexSurface_->nodeList[node]) +
           R * flexSurface_->NodeDeformationVelocity(static_cast<std::size_t>(node));
}

void FlexBodyInteractionModel::IntegratePointLoads(bool shear)
{
    const CoordinateFrame& body = BodyFrame();
    for (std::size_t i = 0; i < common_.pairs.size() && i < common_.soilCount; ++i) {
        if (!common_.pairs[i])
            continue;
        const Matrix3& R = common_.frames[i]->axes;
        const Matrix3 toSoil = R.transposed();
        Wrench w;
        common_.pairs[i]->VisitPointLoads(shear, [&](const SurfaceSoilPair::PointLoad& load) {
            const auto* triangle = static_cast<const Contact::Triangle*>(load.element);
            if (!triangle)
                return;
            const auto weights = Contact::Triangle::BarycentricWeights(load.local);
            const std::uint64_t nodes[] = {triangle->a, triangle->b, triangle->c};
            // The body surface's velocity at the point, soil axes, and the soil's damping of it: along the mean
            // normal for the normal load, across it for the shear load.
            Vector3 v;
            for (int k = 0; k < 3; ++k)
                v += NodeVelocity(nodes[k]) * weights[static_cast<std::size_t>(k)];
            const Vector3 vs = toSoil * v;
            const Vector3& n = load.meanNormal;
            Vector3 F = load.force;
            if (!shear) {
                F -= n * (load.normalDamping * dot(n, vs));
            } else {
                const Vector3 s = vs * dot(n, n) - n * dot(n, vs);
                if (length(s) > 1e-8)
                    F -= s * load.tangentialDamping;
            }
            const Vector3 G = R * F;
            for (int k = 0; k < 3; ++k)
                if (nodes[k] < nodalForces_.size())
                    nodalForces_[nodes[k]] += G * weights[static_cast<std::size_t>(k)];
            const Vector3 r = body.axes * triangle->PointAt(load.local);
            w.force += G;
            w.moment += cross(r, G);
        });
        Wrench& total = shear ? shearTotal_ : normalTotal_;
        (shear ? common_.shearWrenches : common_.normalWrenches)[i] = w;
        total.force += w.force;
        total.moment += w.moment;
    }
}

void FlexBodyInteractionModel::DistributeToSoils()
{
    const Vector3& E = BodyFrame().origin;
    for (std::size_t i = 0; i < common_.soilCount && i < common_.reactions.size(); ++i) {
        const Vector3 F = common_.normalWrenches[i].force + common_.shearWrenches[i].force;
        const Vector3 M = common_.normalWrenches[i].moment + common_.shearWrenches[i].moment;
        common_.reactions[i].force -= F;
        common_.reactions[i].moment -= M + cross(E - common_.frames[i]->origin, F);
    }
}

bool FlexBodyInteractionModel::Calculate()
{
    ClearForces();
    ResetContactPoints();
    std::fill(nodalForces_.begin(), nodalForces_.end(), Vector3{});
    if (common_.frames.size() <= common_.soilCount || !FindContacts())
        return true;
    FindMainPair();
    UpdatePointPressures();
    IntegratePointLoads(false);
    BuildContactFrame(common_.frames[common_.mainPair < common_.soilCount ? common_.mainPair : 0]->axes.column(1));
    UpdateAnchorPositions();
    UpdateShearDisplacements();
    UpdateShearStresses();
    IntegratePointLoads(true);
    DistributeToSoils();
    StoreSensorValues();
    return true;
}

}  // namespace Mekvora::Soil
