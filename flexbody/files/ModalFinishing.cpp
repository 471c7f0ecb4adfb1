#include "flexbody/files/ModalFinishing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "flexbody/files/FlexBlockNames.h"

namespace Mekvora::FlexBody {

UnitFactors MakeUnitFactors()
{
    return {
        {"KILOGRAM", 1.0},
        {"MEGAGRAM", 1000.0},
        {"GRAM", 0.001},
        {"SLUG", 14.5939},
        {"POUND_MASS", 0.453592},
        {"KPOUND_MASS", 453.592},
        {"OUNCE_MASS", 0.0283495},
        {"METER", 1.0},
        {"MILLIMETER", 0.001},
        {"CENTIMETER", 0.01},
        {"KILOMETER", 1000.0},
        {"INCH", 0.0254},
        {"FEET", 0.3048},
        {"MILE", 1609.34},
        {"SECOND", 1.0},
        {"MILLISECOND", 0.001},
        {"MINUTE", 60.0},
        {"HOUR", 3600.0},
        {"NEWTON", 1.0},
        {"KNEWTON", 1000.0},
        {"KILOGRAM_FORCE", 9.80665},
        {"DYNE", 0.00001},
        {"OUNCE_FORCE", 0.278013851},
        {"POUND_FORCE", 4.44822},
        {"KPOUND_FORCE", 4448.22},
    };
}

namespace {

void Mark(AtomFlexData& record, const char* keyword)
{
    AtomFlexData::BlockState& state = record.blocks[keyword];
    state.present = true;
    state.read = true;
}

template <typename T>
void EraseAt(std::vector<T>& list, std::size_t at)
{
    if (at < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
}

double Factor(const UnitFactors& units, const std::string& name)
{
    const auto found = units.find(name);
    if (found == units.end())
        throw UnknownUnit(name);
    return found->second;
}

}  // namespace

void DropNullShapeNodes(AtomFlexData& r, const std::set<std::int32_t>& dropped)
{
    const auto before = static_cast<std::size_t>(std::max(r.nodeCount, 0));
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
        if (*it < 0)
            continue;
        const auto at = static_cast<std::size_t>(*it);
        EraseAt(r.nodeIds, at);
        EraseAt(r.nodeCoordinates, at);
        EraseAt(r.nodalMasses, at);
        EraseAt(r.nodalInertiaRadii, at);
    }
    // Mode shapes: compact in one pass, keeping (mode i, node j) for every j not dropped.
    if (!dropped.empty() && !r.modeShapeStorage.empty() && before > 0) {
        std::size_t kept = 0;
        for (std::size_t entry = 0; entry < r.modeShapeStorage.size(); ++entry)
            if (!dropped.contains(static_cast<std::int32_t>(entry % before)))
                r.modeShapeStorage[kept++] = r.modeShapeStorage[entry];
        r.modeShapeStorage.resize(kept);
    }
    r.nodeCount = static_cast<std::int32_t>(r.nodeCoordinates.size());
    r.UseOwnedModeShapes();
    for (std::size_t k = 0; k < r.interfaceNodeIndices.size() && k < r.interfaceNodeIds.size(); ++k) {
        const auto found = std::find(r.nodeIds.begin(), r.nodeIds.end(), r.interfaceNodeIds[k]);
        r.interfaceNodeIndices[k] = static_cast<std::int32_t>(found - r.nodeIds.begin());
    }
    // Faces name node positions: each takes the position its node has now; a face that draws a dropped node
    // goes with it.
    if (dropped.empty() || r.faceNodes.empty())
        return;
    std::vector<std::int32_t> moved(before, -1);
    std::int32_t next = 0;
    for (std::size_t j = 0; j < before; ++j)
        if (!dropped.contains(static_cast<std::int32_t>(j)))
            moved[j] = next++;
    std::vector<std::int32_t> nodes, offsets, sizes;
    nodes.reserve(r.faceNodes.size());
    for (std::size_t f = 0; f < r.faceOffsets.size() && f < r.faceSizes.size(); ++f) {
        const std::int64_t start = r.faceOffsets[f], size = r.faceSizes[f];
        if (start < 0 || size < 0 || start + size > static_cast<std::int64_t>(r.faceNodes.size()))
            continue;
        std::vector<std::int32_t> face;
        for (std::int64_t k = start; k < start + size; ++k) {
            const std::int32_t at = r.faceNodes[static_cast<std::size_t>(k)];
            const std::int32_t to =
                at >= 0 && static_cast<std::size_t>(at) < before ? moved[static_cast<std::size_t>(at)] : -1;
            if (to < 0)
                break;
            face.push_back(to);
        }
        if (face.size() != static_cast<std::size_t>(size))
            continue;
        offsets.push_back(static_cast<std::int32_t>(nodes.size()));
        sizes.push_back(static_cast<std::int32_t>(size));
        nodes.insert(nodes.end(), face.begin(), face.end());
    }
    r.faceNodes = std::move(nodes);
    r.faceOffsets = std::move(offsets);
    r.faceSizes = std::move(sizes);
    r.faceCount = static_cast<std::int32_t>(r.faceSizes.size());
    r.faceNodeListLength = static_cast<std::int32_t>(r.faceNodes.size());
}

void ComputeDisplaySizes(AtomFlexData& r)
{
    Mark(r, "VISUALIZATION_DATA");
    if (!r.nodeCoordinates.empty()) {
        Vector3 low = r.nodeCoordinates.front();
        Vector3 high = low;
        for (const Vector3& p : r.nodeCoordinates) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        r.axesSize = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    } else {
        r.axesSize = 0;
    }
    const auto m = static_cast<std::size_t>(std::max(r.modeCount, 0));
    const auto n = static_cast<std::size_t>(std::max(r.nodeCount, 0));
    r.modeForceScales.assign(m, -std::numeric_limits<double>::infinity());
    r.modeMomentScales.assign(m, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < n && i * n + j < r.modeShapes.size(); ++j) {
            const Vector6 e = r.modeShapes[i * n + j];
            r.modeForceScales[i] = std::max({r.modeForceScales[i], e[0], e[1], e[2]});
            r.modeMomentScales[i] = std::max({r.modeMomentScales[i], e[3], e[4], e[5]});
        }
}

void ConvertToSI(const UnitFactors& units, AtomFlexData& r)
{
    const double m = Factor(units, r.massUnit);
    const double l = Factor(units, r.lengthUnit);
    const double t = Factor(units, r.timeUnit);
    const double f = Factor(units, r.forceUnit);
    const double sqrtM = std::sqrt(m);

    r.axesSize *= l;
    for (Vector3& p : r.nodeCoordinates)
        p *= l;
    r.centerOfMass *= l;
    for (double& x : r.nodalInertiaRadii)
        x *= l;
    r.mass *= m;
    for (double& x : r.nodalMasses)
        x *= m;
    for (SymMatrix3* j : {&r.inertia, &r.invariant7}) {
        const double k = m * l * l;
        j->xx *= k, j->yy *= k, j->zz *= k, j->xy *= k, j->xz *= k, j->yz *= k;
    }
    for (double& x : r.frequencies)
        x /= t;
    for (Vector6& e : r.modeShapeStorage) {
        for (int k = 0; k < 3; ++k)
            e.v[k] /= sqrtM;
        for (int k = 3; k < 6; ++k)
            e.v[k] /= sqrtM * l;
    }
    for (double& x : r.modeForceScales)
        x /= sqrtM;
    for (double& x : r.modeMomentScales)
        x /= sqrtM * l;
    for (Vector6& e : r.modalStressStorage)
        for (double& x : e.v)
            x *= f / (l * l * l * sqrtM);
    // Strain per unit modal coordinate: the coordinate's unit is √mass·length.
    for (Vector6& e : r.modalStrainStorage)
        for (double& x : e.v)
            x /= sqrtM * l;
    for (double& x : r.invariant2.m)
        x *= m * l;
    for (Vector3& v : r.invariant3)
        v *= sqrtM;
    for (Vector3& v : r.invariant4)
        v *= sqrtM * l;
    for (Matrix3& a : r.invariant8)
        for (double& x : a.m)
            x *= sqrtM * l;
}

void ApplyDefaultDamping(AtomFlexData& r)
{
    Mark(r, "GENERALIZED_DAMPING");
    r.damping.ApplyDefault(r.frequencies);
}

void FinishModalData(const UnitFactors& units, AtomFlexData& r, const std::set<std::int32_t>& nullShapeNodes)
{
    r.selectedModeCount = r.modeCount;
    r.selectedModes.resize(static_cast<std::size_t>(std::max(r.modeCount, 0)));
    for (std::size_t i = 0; i < r.selectedModes.size(); ++i)
        r.selectedModes[i] = static_cast<std::int32_t>(i);

    r.interfaceNodeIds.resize(static_cast<std::size_t>(std::max(r.interfaceNodeCount, 0)));
    for (std::size_t k = 0; k < r.interfaceNodeIds.size(); ++k) {
        const std::int32_t at = k < r.interfaceNodeIndices.size() ? r.interfaceNodeIndices[k] : -1;
        r.interfaceNodeIds[k] =
            at >= 0 && static_cast<std::size_t>(at) < r.nodeIds.size() ? r.nodeIds[static_cast<std::size_t>(at)] : 0;
    }

    // An interface node stays whatever its shapes: it is where the body is joined to the rest of the model, and a
    // node whose shapes are null in every mode (a clamped root) moves with the body frame.
    // So does a node that a face draws: the surface stays whole.
    std::set<std::int32_t> dropped = nullShapeNodes;
    for (const std::int32_t at : r.interfaceNodeIndices)
        dropped.erase(at);
    for (const std::int32_t at : r.faceNodes)
        dropped.erase(at);
    DropNullShapeNodes(r, dropped);

    // A massless node kept as an interface node has no rotary inertia either.
    const std::size_t pairs = std::min(r.nodalMasses.size(), r.nodalInertiaRadii.size());
    for (std::size_t j = 0; j < pairs; ++j)
        if (r.nodalMasses[j] == 0.0)
            r.nodalInertiaRadii[j] = 0.0;
        else if (!(r.nodalMasses[j] < -1e-8))
            r.nodalInertiaRadii[j] = std::sqrt(r.nodalInertiaRadii[j] / r.nodalMasses[j]);

    ComputeDisplaySizes(r);
    ConvertToSI(units, r);
    ApplyDefaultDamping(r);
}

}  // namespace Mekvora::FlexBody
