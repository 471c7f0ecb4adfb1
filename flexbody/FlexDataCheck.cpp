#include "flexbody/FlexDataCheck.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace Mekvora::FlexBody {

namespace {

// A mode whose frequency is below this counts as a rigid-body mode (a zero or a slightly negative eigenvalue of
// the finite-element solution); anything lower is no mode at all.
constexpr double kRigidModeLimit = 0.01;

const char* const kFinite = "значение должно быть конечным числом";
const char* const kNotNegative = "значение не может быть отрицательным";
const char* const kPositive = "значение должно быть больше нуля";

std::string Node(const AtomFlexData& d, std::size_t j)
{
    return std::to_string(j < d.nodeIds.size() ? d.nodeIds[j] : static_cast<std::int32_t>(j + 1));
}

}  // namespace

std::optional<FlexDataFault> FindFlexDataFault(const AtomFlexData& d)
{
    static const char* const axes[3] = {"x", "y", "z"};
    for (std::size_t j = 0; j < d.nodeCoordinates.size(); ++j) {
        const Vector3& x = d.nodeCoordinates[j];
        const double c[3] = {x.x, x.y, x.z};
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(c[k]))
                return FlexDataFault{std::string("координаты ") + axes[k] + " узла " + Node(d, j), c[k], kFinite};
    }
    double nodalSum = 0;
    for (std::size_t j = 0; j < d.nodalMasses.size(); ++j) {
        const double m = d.nodalMasses[j];
        if (!std::isfinite(m))
            return FlexDataFault{"массы узла " + Node(d, j), m, kFinite};
        if (m < 0)
            return FlexDataFault{"массы узла " + Node(d, j), m, kNotNegative};
        nodalSum += m;
    }
    for (std::size_t j = 0; j < d.nodalInertiaRadii.size(); ++j)
        if (!std::isfinite(d.nodalInertiaRadii[j]))
            return FlexDataFault{"радиуса инерции узла " + Node(d, j), d.nodalInertiaRadii[j], kFinite};
    // The invariants follow from the nodal masses unless the file gave them.
    if (!d.invariantsStored && !d.nodalMasses.empty() && !(nodalSum > 0))
        return FlexDataFault{"суммы масс узлов", nodalSum, kPositive};
    const double mass = d.mass != 0.0 ? d.mass : d.sourceMass;
    if (!std::isfinite(mass))
        return FlexDataFault{"массы тела", mass, kFinite};
    if (!(mass > 0))
        return FlexDataFault{"массы тела", mass, kPositive};
    if (d.invariantsStored) {
        // Stored invariants are taken as they are, one entry per mode of the file (or pair of modes); a file
        // that says it stores them but lacks them, or holds other counts, gives a run tables it would read
        // past. Invariants 5, 8 and 9 may be left out: the run then takes their defaults.
        const auto modes = static_cast<std::size_t>(std::max(d.modeCount, 0));
        const std::string perMode = "по записи на каждую из " + std::to_string(modes) + " мод файла";
        const std::string perPair = "по записи на каждую из " + std::to_string(modes * modes) + " пар мод файла";
        struct Count {
            const char* name;
            std::size_t size;
            std::size_t wanted;
            bool optional;
        };
        const Count counts[] = {
            {"3", d.invariant3.size(), modes, false},        {"4", d.invariant4.size(), modes, false},
            {"5", d.invariant5.size(), modes * modes, true}, {"8", d.invariant8.size(), modes, true},
            {"9", d.invariant9.size(), modes * modes, true},
        };
        for (const Count& c : counts)
            if (c.size != c.wanted && !(c.optional && c.size == 0))
                return FlexDataFault{std::string("числа записей инварианта ") + c.name, static_cast<double>(c.size),
                                     c.wanted == modes ? perMode : perPair};
        const double diagonal[3] = {d.invariant7.xx, d.invariant7.yy, d.invariant7.zz};
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(diagonal[k]) || diagonal[k] < 0)
                return FlexDataFault{std::string("момента инерции J") + axes[k] + axes[k], diagonal[k],
                                     std::isfinite(diagonal[k]) ? kNotNegative : kFinite};
    }
    const auto nodes = static_cast<std::uint64_t>(std::max(d.nodeCount, 0));
    // The selected modes are read from the shapes of every node in every mode of the file.
    if (const std::uint64_t shapes = static_cast<std::uint64_t>(std::max(d.modeCount, 0)) * nodes;
        !d.selectedModes.empty() && d.modeShapes.size() != shapes)
        return FlexDataFault{"числа записей форм мод", static_cast<double>(d.modeShapes.size()),
                             "по записи на каждый из " + std::to_string(nodes) + " узлов в каждой из " +
                                 std::to_string(std::max(d.modeCount, 0)) + " мод файла"};
    for (const std::int32_t s : d.selectedModes) {
        if (s < 0)
            continue;
        const auto mode = static_cast<std::size_t>(s);
        if (mode < d.frequencies.size()) {
            const double f = d.frequencies[mode];
            const std::string name = "частоты моды " + std::to_string(mode + 1);
            if (!std::isfinite(f))
                return FlexDataFault{name, f, kFinite};
            if (f < -kRigidModeLimit)
                return FlexDataFault{name, f, kNotNegative};
        }
        for (std::uint64_t j = 0; j < nodes; ++j) {
            const std::uint64_t entry = mode * nodes + j;
            if (entry >= d.modeShapes.size())
                break;
            for (int k = 0; k < 6; ++k)
                if (const double v = d.modeShapes.at(entry, k); !std::isfinite(v))
                    return FlexDataFault{"формы моды " + std::to_string(mode + 1) + " в узле " + Node(d, j), v,
                                         kFinite};
        }
    }
    return std::nullopt;
}

std::optional<FlexDataFault> FindRigidModeFault(const AtomFlexData& d)
{
    // Unit-mass modes: the share of a mode's unit modal mass that the frame's motion does not carry is the
    // Schur complement I − Cᵀ M_rr⁻¹ C of the mass matrix [[M_rr, C], [Cᵀ, I]], C the modes' couplings with the
    // frame (Σ m φ over Σ m x × φ + Σ m ρ² θ). It is 1 for a mode orthogonal to the rigid motions and 0 for a
    // rigid-body mode of a free finite-element model, which makes the matrix singular. (Shapes not scaled to unit
    // modal mass may give a negative share: the matrix is then not that of a body, but it can be solved.)
    constexpr double kLeastElasticShare = 1e-6;
    const std::size_t k = d.selectedModes.size();
    if (k == 0 || d.invariant3.size() < k || d.invariant4.size() < k)
        return std::nullopt;
    const double m = d.mass != 0.0 ? d.mass : d.sourceMass;
    Eigen::Matrix<double, 6, 6> rigid = Eigen::Matrix<double, 6, 6>::Zero();
    const Matrix3& s = d.invariant2;  // [Σ m x]×; the frame's coupling is its negative
    const SymMatrix3& j = d.invariant7;
    const double inertia[3][3] = {{j.xx, j.xy, j.xz}, {j.xy, j.yy, j.yz}, {j.xz, j.yz, j.zz}};
    for (int r = 0; r < 3; ++r) {
        rigid(r, r) = m;
        for (int c = 0; c < 3; ++c) {
            rigid(r, 3 + c) = rigid(3 + c, r) = -s.element(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c));
            rigid(3 + r, 3 + c) = inertia[r][c];
        }
    }
    const Eigen::LLT<Eigen::Matrix<double, 6, 6>> frame(rigid);
    if (frame.info() != Eigen::Success)
        return std::nullopt;  // a body without a positive mass and inertia is refused elsewhere
    const auto modes = static_cast<Eigen::Index>(k);
    Eigen::MatrixXd couplings(6, modes);
    for (std::size_t i = 0; i < k; ++i) {
        const Vector3 rotary = i < d.invariant4Rotary.size() ? d.invariant4Rotary[i] : Vector3{};
        const Vector3 p = d.invariant3[i], q = d.invariant4[i] + rotary;
        couplings.col(static_cast<Eigen::Index>(i)) << p.x, p.y, p.z, q.x, q.y, q.z;
    }
    const Eigen::MatrixXd elastic =
        Eigen::MatrixXd::Identity(modes, modes) - couplings.transpose() * frame.solve(couplings);
    auto fault = [&d](std::size_t i, double share) {
        return FlexDataFault{"упругой доли массы моды " + std::to_string(d.selectedModes[i] + 1), share,
                             "мода не должна повторять движение тела как жёсткого целого"};
    };
    for (std::size_t i = 0; i < k; ++i)
        if (const double share = elastic(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(i));
            !(std::abs(share) >= kLeastElasticShare))
            return fault(i, share);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> shares(elastic);
    if (shares.info() != Eigen::Success)
        return std::nullopt;
    Eigen::Index least = 0;
    if (shares.eigenvalues().cwiseAbs().minCoeff(&least) >= kLeastElasticShare)
        return std::nullopt;
    // Modes that only together move the body rigidly: the one that takes the largest part in that motion.
    Eigen::Index largest = 0;
    shares.eigenvectors().col(least).cwiseAbs().maxCoeff(&largest);
    return fault(static_cast<std::size_t>(largest), shares.eigenvalues()(least));
}

double ModalTableBytes(const AtomFlexData& d)
{
    const double k = static_cast<double>(d.selectedModes.size());
    // invariant5 and invariant9, and the run's copies of both.
    return 2.0 * k * k * static_cast<double>(sizeof(Vector3) + sizeof(Matrix3));
}

}  // namespace Mekvora::FlexBody
