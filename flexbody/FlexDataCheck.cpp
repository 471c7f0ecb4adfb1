#include "flexbody/FlexDataCheck.h"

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

double ModalTableBytes(const AtomFlexData& d)
{
    const double k = static_cast<double>(d.selectedModes.size());
    // invariant5 and invariant9, and the run's copies of both.
    return 2.0 * k * k * static_cast<double>(sizeof(Vector3) + sizeof(Matrix3));
}

}  // namespace Mekvora::FlexBody
