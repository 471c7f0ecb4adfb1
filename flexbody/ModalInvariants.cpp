#include "flexbody/ModalInvariants.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace Mekvora::FlexBody {

namespace {

Matrix3 Skew(const Vector3& v) { return Matrix3{{0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0}}; }

Matrix3 Scaled(const Matrix3& a, double k)
{
    Matrix3 out = a;
    for (double& x : out.m)
        x *= k;
    return out;
}

void Add(Matrix3& to, const Matrix3& a)
{
    for (int i = 0; i < 9; ++i)
        to.m[i] += a.m[i];
}

std::size_t Nodes(const AtomFlexData& d) { return static_cast<std::size_t>(std::max(d.nodeCount, 0)); }

// Translation and rotation of node j in file mode s.
Vector3 Phi(const AtomFlexData& d, std::size_t s, std::size_t j) { return d.ModeTranslation(s, j); }
Vector3 Psi(const AtomFlexData& d, std::size_t s, std::size_t j)
{
    const std::uint64_t entry = static_cast<std::uint64_t>(s) * Nodes(d) + j;
    return {d.modeShapes.at(entry, 3), d.modeShapes.at(entry, 4), d.modeShapes.at(entry, 5)};
}

double NodeMass(const AtomFlexData& d, std::size_t j) { return j < d.nodalMasses.size() ? d.nodalMasses[j] : 0.0; }
double NodeRadius(const AtomFlexData& d, std::size_t j)
{
    return j < d.nodalInertiaRadii.size() ? d.nodalInertiaRadii[j] : 0.0;
}

// The entries of the selected modes, in the order of the selection: entry i is the file's entry s_i.
template <typename T>
void KeepSelected(std::vector<T>& list, const std::vector<std::int32_t>& selected)
{
    std::vector<T> kept;
    kept.reserve(selected.size());
    for (const std::int32_t s : selected)
        kept.push_back(s >= 0 && static_cast<std::size_t>(s) < list.size() ? list[static_cast<std::size_t>(s)] : T{});
    list = std::move(kept);
}

// The same for a t × t table of pairs of modes stored row-major: pair (i, j) is the file's pair (s_i, s_j).
template <typename T>
void KeepSelectedPairs(std::vector<T>& table, int t, const std::vector<std::int32_t>& selected)
{
    if (table.size() != static_cast<std::size_t>(t) * static_cast<std::size_t>(t))
        return;
    std::vector<T> kept;
    kept.reserve(selected.size() * selected.size());
    for (const std::int32_t r : selected)
        for (const std::int32_t c : selected)
            kept.push_back(r >= 0 && r < t && c >= 0 && c < t ? table[static_cast<std::size_t>(r) * t + c] : T{});
    table = std::move(kept);
}

}  // namespace

void ComputeModalInvariants(AtomFlexData& d)
{
    const auto k = static_cast<int>(d.selectedModes.size());
    const std::size_t n = Nodes(d);
    const auto kk = static_cast<std::size_t>(k);
    d.invariant3.assign(kk, Vector3{});
    d.invariant4.assign(kk, Vector3{});
    d.invariant4Rotary.assign(kk, Vector3{});
    d.invariant3Skew.assign(kk, Matrix3::identity());
    d.invariant8.assign(kk, Matrix3::identity());
    d.invariant5.assign(kk * kk, Vector3{});
    d.invariant9.assign(kk * kk, Matrix3::identity());

    Vector3 s;
    for (std::size_t j = 0; j < n; ++j)
        s += NodeMass(d, j) * d.nodeCoordinates[j];
    d.invariant2 = Skew(s);

    auto mode = [&d](int i) { return static_cast<std::size_t>(d.selectedModes[static_cast<std::size_t>(i)]); };

#pragma omp parallel for schedule(static)
    for (int i = 0; i < k; ++i) {
        Vector3 a;
        for (std::size_t j = 0; j < n; ++j)
            a += NodeMass(d, j) * Phi(d, mode(i), j);
        d.invariant3[static_cast<std::size_t>(i)] = a;
    }

    SymMatrix3 inertia;
    for (std::size_t j = 0; j < n; ++j) {
        const double m = NodeMass(d, j);
        const double r2 = NodeRadius(d, j) * NodeRadius(d, j);
        const Vector3& x = d.nodeCoordinates[j];
        inertia.xx += m * r2 + m * (x.y * x.y + x.z * x.z);
        inertia.yy += m * r2 + m * (x.x * x.x + x.z * x.z);
        inertia.zz += m * r2 + m * (x.x * x.x + x.y * x.y);
        inertia.xy -= m * x.x * x.y;
        inertia.xz -= m * x.x * x.z;
        inertia.yz -= m * x.y * x.z;
    }
    d.invariant7 = inertia;

#pragma omp parallel for schedule(static)
    for (int i = 0; i < k; ++i) {
        Vector3 b, c;
        Matrix3 dk;
        for (std::size_t j = 0; j < n; ++j) {
            const double m = NodeMass(d, j);
            const Vector3& x = d.nodeCoordinates[j];
            const Vector3 phi = Phi(d, mode(i), j);
            b += m * cross(x, phi);
            c += m * NodeRadius(d, j) * NodeRadius(d, j) * Psi(d, mode(i), j);
            Add(dk, Scaled(Skew(x) * Skew(phi), m));
        }
        const auto at = static_cast<std::size_t>(i);
        d.invariant4[at] = b;
        d.invariant4Rotary[at] = c;
        d.invariant3Skew[at] = Skew(d.invariant3[at]);
        d.invariant8[at] = dk;
    }

#pragma omp parallel for schedule(static)
    for (int i = 0; i < k; ++i)
        for (int l = 0; l < k; ++l) {
            Vector3 e;
            Matrix3 f;
            for (std::size_t j = 0; j < n; ++j) {
                const double m = NodeMass(d, j);
                const Vector3 pk = Phi(d, mode(i), j);
                const Vector3 pl = Phi(d, mode(l), j);
                e += m * cross(pk, pl);
                Add(f, Scaled(Skew(pk) * Skew(pl), m));
            }
            const auto at = static_cast<std::size_t>(i) * kk + static_cast<std::size_t>(l);
            d.invariant5[at] = e;
            d.invariant9[at] = f;
        }
}

void CompactModalInvariants(AtomFlexData& d)
{
    // The modal coordinates follow the selection, which need not be ascending: each table is taken in
    // that order, as the invariants computed from the nodal data are.
    const int t = d.modeCount;
    if (d.hasInvariants3And4) {
        KeepSelected(d.invariant3, d.selectedModes);
        KeepSelected(d.invariant4, d.selectedModes);
    }
    if (d.hasInvariants5And8) {
        KeepSelected(d.invariant8, d.selectedModes);
        if (d.invariant5.empty())
            d.invariant5.assign(static_cast<std::size_t>(t) * static_cast<std::size_t>(std::max(t, 0)), Vector3{});
        KeepSelectedPairs(d.invariant5, t, d.selectedModes);
    }
    if (d.hasInvariant9)
        KeepSelectedPairs(d.invariant9, t, d.selectedModes);
}

void BuildInterfaceModeShapes(AtomFlexData& d)
{
    const std::size_t k = d.selectedModes.size();
    const auto count = static_cast<std::size_t>(std::max(d.interfaceNodeCount, 0));
    d.interfaceModeShapes.assign(k * count, Vector6{});
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t node = 0; node < count && node < d.interfaceNodeIndices.size(); ++node) {
            const auto at = static_cast<std::size_t>(d.interfaceNodeIndices[node]);
            const std::uint64_t entry = static_cast<std::uint64_t>(d.selectedModes[i]) * Nodes(d) + at;
            if (at < Nodes(d) && entry < d.modeShapes.size())
                d.interfaceModeShapes[i * count + node] = d.modeShapes[entry];
        }
    std::unordered_map<std::int32_t, std::int32_t> position;
    for (std::size_t j = d.nodeIds.size(); j-- > 0;)
        position[d.nodeIds[j]] = static_cast<std::int32_t>(j);
    auto positions = [&](const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& out) {
        out.resize(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto found = position.find(ids[i]);
            out[i] = found != position.end() ? found->second : d.nodeCount;
        }
    };
    if (d.hasModalStrain)
        positions(d.strainNodeIds, d.strainNodeIndices);
    if (d.hasModalStress)
        positions(d.stressNodeIds, d.stressNodeIndices);
}

template <int Version>
void MFBPostReader<Version>::operator()(AtomFlexData& d)
{
    if (d.invariantsStored)
        CompactModalInvariants(d);
    else
        ComputeModalInvariants(d);
    // The stored invariants lack the rotary and skew tables: they follow from the nodal data.
    const std::size_t k = d.selectedModes.size();
    if (d.hasInvariants3And4)
        d.invariant4Rotary.assign(k, Vector3{});
    // Ã is skew(a) by definition: rebuilt whenever a came with the file.
    if (d.invariantsStored) {
        d.invariant3Skew.resize(d.invariant3.size());
        for (std::size_t i = 0; i < d.invariant3.size(); ++i)
            d.invariant3Skew[i] = Skew(d.invariant3[i]);
    }
    d.selectedFrequencies.resize(k);
    for (std::size_t i = 0; i < k; ++i) {
        const auto s = static_cast<std::size_t>(d.selectedModes[i]);
        d.selectedFrequencies[i] = s < d.frequencies.size() ? d.frequencies[s] : 0.0;
    }
    BuildInterfaceModeShapes(d);
}

template class MFBPostReader<12>;
template class MFBPostReader<13>;

void PrepareModalData(AtomFlexData& d, int massDependence, double relativeStiffness, double relativeDamping)
{
    const std::size_t k = d.selectedModes.size();
    d.updateMode = massDependence;
    d.inertiaDependsOnDeformation = massDependence != 0;
    if (d.invariant8.empty())
        d.invariant8.assign(k, Matrix3::identity());
    if (d.invariant9.empty())
        d.invariant9.assign(k * k, Matrix3::identity());
    if (d.invariant5.empty())
        d.invariant5.assign(k * k, Vector3{});

    d.modalStiffness = DoubleArray(static_cast<std::int64_t>(k));
    d.modalDampingCoefficients = DoubleArray(static_cast<std::int64_t>(k));
    for (std::size_t i = 0; i < k; ++i) {
        const double f = i < d.selectedFrequencies.size() ? d.selectedFrequencies[i] : 0.0;
        d.modalStiffness[static_cast<std::int64_t>(i)] = 39.47841760435743 * f * f * relativeStiffness;
        const double c = i < d.damping.coefficients.size() ? d.damping.coefficients[i] : 0.0;
        d.modalDampingCoefficients[static_cast<std::int64_t>(i)] = c * relativeDamping;
    }

    // The atom's view of the same invariants.
    d.n = static_cast<unsigned>(k);
    d.modePositions.assign(d.selectedModes.begin(), d.selectedModes.end());
    d.mass = d.mass != 0.0 ? d.mass : d.sourceMass;
    d.D0 = d.invariant2;
    const SymMatrix3& j = d.invariant7;
    const double j0[6] = {j.xx, j.yy, j.zz, j.xy, j.xz, j.yz};
    std::copy(std::begin(j0), std::end(j0), d.J0);
    d.P0 = d.invariant3;
    d.A = d.invariant4;
    d.B = d.invariant4Rotary;
    d.B.resize(k);
    d.C = d.invariant3Skew;
    d.C.resize(k);
    d.K = d.invariant8;
    d.V = d.invariant5;
    d.W = d.invariant9;
}

}  // namespace Mekvora::FlexBody
