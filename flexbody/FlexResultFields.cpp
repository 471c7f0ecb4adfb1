#include "flexbody/FlexResultFields.h"

#include <algorithm>
#include <cmath>

#include "flexbody/FlexBodyNodes.h"
#include "flexbody/dmsFlexBody.h"

namespace Mekvora::FlexBody {

namespace {

// R·E·Rᵀ of a symmetric tensor stored as xx, yy, zz, xy, xz, yz.
void RotateSymmetricTensor(const Matrix3& r, const double in[6], double out[6])
{
    const double e[3][3] = {{in[0], in[3], in[4]}, {in[3], in[1], in[5]}, {in[4], in[5], in[2]}};
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    sum += r.element(i, a) * e[a][b] * r.element(j, b);
            t[i][j] = sum;
        }
    out[0] = t[0][0];
    out[1] = t[1][1];
    out[2] = t[2][2];
    out[3] = t[0][1];
    out[4] = t[0][2];
    out[5] = t[1][2];
}

}  // namespace

double EquivalentStrain(const double e[6])
{
    const double d = (e[0] - e[1]) * (e[0] - e[1]) + (e[1] - e[2]) * (e[1] - e[2]) + (e[2] - e[0]) * (e[2] - e[0]);
    return std::sqrt(2.0 * (d + 1.5 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]))) / 3.0;
}

double MisesStress(const double s[6])
{
    const double d = (s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) + (s[2] - s[0]) * (s[2] - s[0]);
    return std::sqrt(0.5 * (d + 6.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
}

template <int Component>
void DisplacementField<Component>::Compute()
{
    const std::vector<Vector3> u = owner->Displacements();
    values.resize(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        if constexpr (Component < 0)
            values[i] = std::sqrt(u[i].x * u[i].x + u[i].y * u[i].y + u[i].z * u[i].z);
        else
            values[i] = Component == 0 ? u[i].x : Component == 1 ? u[i].y : u[i].z;
    }
}

template <bool Stress, int Component>
void TensorField<Stress, Component>::Compute()
{
    const AtomFlexData* d = body ? body->modalData : nullptr;
    values.assign(d ? static_cast<std::size_t>(std::max(d->nodeCount, 0)) : 0, 0.0);
    if (!d)
        return;
    const Vector6Table& table = Stress ? d->modalStress : d->modalStrain;
    const std::vector<std::int32_t>& nodes = Stress ? d->stressNodeIndices : d->strainNodeIndices;
    const std::uint64_t count = nodes.size();
    const int modes = body->ModeCount();
    // The modal tensors are given in the body's axes: turned into the result frame's axes by the body's
    // orientation seen from that frame, as the displacements are.
    const Matrix3 r = owner->ResultFrame(owner->resultFrameIndex).axes.transposed() * body->Atom::Frame().axes;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::int32_t n = nodes[i];
        if (n < 0 || static_cast<std::size_t>(n) >= values.size())
            continue;
        double e[6] = {0, 0, 0, 0, 0, 0};
        for (int j = 0; j < modes; ++j) {
            const auto mode = static_cast<std::uint64_t>(d->selectedModes[static_cast<std::size_t>(j)]);
            const std::uint64_t entry = mode * count + i;
            if (entry >= table.size())
                continue;
            const Vector6 v = table[entry];
            for (int c = 0; c < 6; ++c)
                e[c] += body->q[j] * v[static_cast<std::size_t>(c)];
        }
        if constexpr (Component < 0) {
            values[static_cast<std::size_t>(n)] = Stress ? MisesStress(e) : EquivalentStrain(e);
        } else {
            double turned[6];
            RotateSymmetricTensor(r, e, turned);
            values[static_cast<std::size_t>(n)] = turned[Component];
        }
    }
}

CoordinateFrame FlexResultFields::ResultFrame(int k) const
{
    if (k == 0)
        return body_->Atom::Frame();
    if (k == 1)
        return {};
    const auto& nodes = body_->InterfaceNodes();
    const auto j = static_cast<std::size_t>(k - 2);
    return k >= 2 && j < nodes.size() && nodes[j] ? nodes[j]->globalFrame() : CoordinateFrame{};
}

Field* FlexResultFields::FieldOf(FieldKind kind) const
{
    const auto at = fieldKindPositions.find(kind);
    return at == fieldKindPositions.end() ? nullptr : fields_[static_cast<std::size_t>(at->second)].get();
}

void FlexResultFields::Rebuild(bool createFields)
{
    const AtomFlexData* d = body_->modalData;
    const std::size_t n = d ? static_cast<std::size_t>(std::max(d->nodeCount, 0)) : 0;
    displacements_.assign(n, Vector3{});
    drawnPositions_.assign(n, Vector3{});
    const CoordinateFrame p = body_->BaseFrame();
    for (std::size_t i = 0; i < n && i < d->nodeCoordinates.size(); ++i)
        drawnPositions_[i] = p.axes * d->nodeCoordinates[i] + p.origin;
    referencePositions_.clear();
    if (d) {
        referencePositions_.push_back(d->nodeCoordinates);
        referencePositions_.push_back(drawnPositions_);
        for (std::size_t k = 0; k < body_->InterfaceNodes().size() && k < d->interfaceNodeIndices.size(); ++k) {
            const auto at = static_cast<std::size_t>(d->interfaceNodeIndices[k]);
            const Vector3 a = at < d->nodeCoordinates.size() ? d->nodeCoordinates[at] : Vector3{};
            std::vector<Vector3> relative;
            relative.reserve(d->nodeCoordinates.size());
            for (const Vector3& c : d->nodeCoordinates)
                relative.push_back(c - a);
            referencePositions_.push_back(std::move(relative));
        }
    }
    if (createFields && fields_.empty() && d) {
        auto add = [this](FieldKind kind, std::unique_ptr<Field> field) {
            fields_.push_back(std::move(field));
            kinds_.push_back(kind);
        };
        add(kDisplacementNorm, std::make_unique<DisplacementNorm>(body_, this));
        add(kDisplacementX, std::make_unique<DisplacementX>(body_, this));
        add(kDisplacementY, std::make_unique<DisplacementY>(body_, this));
        add(kDisplacementZ, std::make_unique<DisplacementZ>(body_, this));
        if (d->hasModalStrain) {
            add(kStrainMises, std::make_unique<StrainMises>(body_, this));
            add(kStrainXX, std::make_unique<StrainXX>(body_, this));
            add(kStrainYY, std::make_unique<StrainYY>(body_, this));
            add(kStrainZZ, std::make_unique<StrainZZ>(body_, this));
            add(kStrainXY, std::make_unique<StrainXY>(body_, this));
            add(kStrainXZ, std::make_unique<StrainXZ>(body_, this));
            add(kStrainYZ, std::make_unique<StrainYZ>(body_, this));
        }
        if (d->hasModalStress) {
            add(kStressMises, std::make_unique<StressMises>(body_, this));
            add(kStressXX, std::make_unique<StressXX>(body_, this));
            add(kStressYY, std::make_unique<StressYY>(body_, this));
            add(kStressZZ, std::make_unique<StressZZ>(body_, this));
            add(kStressXY, std::make_unique<StressXY>(body_, this));
            add(kStressXZ, std::make_unique<StressXZ>(body_, this));
            add(kStressYZ, std::make_unique<StressYZ>(body_, this));
        }
    }
    availableFieldKinds = kinds_;
    fieldKindPositions.clear();
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        fieldKindPositions[kinds_[i]] = static_cast<int>(i);
}

void FlexResultFields::UpdateDeformation()
{
    const AtomFlexData* d = body_->modalData;
    if (!d || referencePositions_.empty())
        return;
    const int k = std::clamp(resultFrameIndex, 0, ResultFrameCount() - 1);
    const CoordinateFrame f = ResultFrame(k);
    const Matrix3 ft = f.axes.transposed();
    const CoordinateFrame atom = body_->Atom::Frame();
    const CoordinateFrame l{ft * (atom.origin - f.origin), ft * atom.axes};
    const std::vector<Vector3>& reference = referencePositions_[static_cast<std::size_t>(k)];
    const int modes = body_->ModeCount();
    const std::size_t n =
        std::min({displacements_.size(), reference.size(), drawnPositions_.size(), d->nodeCoordinates.size()});
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 u;
        for (int j = 0; j < modes; ++j)
            u += body_->q[j] *
                 d->ModeTranslation(static_cast<std::size_t>(d->selectedModes[static_cast<std::size_t>(j)]), i);
        const Vector3 p = d->nodeCoordinates[i] + u;
        displacements_[i] = (l.axes * p + l.origin) - reference[i];
        drawnPositions_[i] = f.axes * (reference[i] + deformationScale * displacements_[i]) + f.origin;
    }
}

}  // namespace Mekvora::FlexBody
