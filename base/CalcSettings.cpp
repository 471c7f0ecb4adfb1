#include "base/CalcSettings.h"

#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>
#include <variant>

#include "base/AppPaths.h"
#include "base/SettingsFile.h"

namespace {

using MemberPointer = std::variant<bool CalcSettings::*, std::int32_t CalcSettings::*, double CalcSettings::*>;

struct Member {
    const char* key;
    MemberPointer member;
    bool writtenWhenSet = false;  // left out of the file while it holds its default
};

// clang-format off
#define MEMBER(name) Member{#name, &CalcSettings::name}
#define MEMBER_WHEN_SET(name) Member{#name, &CalcSettings::name, true}
// clang-format on

// Members in the order of the record and of the file.
const Member kMembers[] = {
    MEMBER(corrPos),
    MEMBER(corrVel),
    MEMBER(autoDoLinksKinematic),
    MEMBER(endParkDelta),
    MEMBER(endParkAV),
    MEMBER(endParkAVDelta),
    MEMBER(flagNumCalcForceJac_ALL),
    MEMBER(is_use_rgk_distance_calculator),
    MEMBER(is_check_global_minimum_distance),
    MEMBER(setOptimalValues),
    MEMBER(NLT_iterNoG),
    MEMBER(NLT_maxIter),
    MEMBER(maxIterAddDiag),
    MEMBER(maxIterVel),
    MEMBER(iterParkMax),
    MEMBER(NStepEqtnStabilization),
    MEMBER(distance_max_iter),
    MEMBER(start_n_branches),
    MEMBER(start_n_tree_iterations),
    MEMBER(n_global_minimum_check_time_step_factor),
    MEMBER(FlowVisionCosim_port),
    MEMBER(zero),
    MEMBER(geom_zero),
    MEMBER(minAtomMass),
    MEMBER(maxVel),
    MEMBER(maxAcc),
    MEMBER(ERR_VDC_PosPrecision),
    MEMBER(ERR_VDC_VelPrecision),
    MEMBER(TEqtnStabilization),
    MEMBER(ksiEqtnStabilization),
    MEMBER(AbsAccStabilizationLimit),
    MEMBER(RelAccStabilizationLimit),
    MEMBER(limitDeviation_GM),
    MEMBER(NLT_goalPrecision),
    MEMBER(goalPrecisionVel),
    MEMBER(d1_AddDiagRel),
    MEMBER(limitDeviation_FJ),
    MEMBER(k_link),
    MEMBER(damp_link),
    MEMBER(precisionP),
    MEMBER(dX),
    MEMBER(absErrDeltaPark),
    MEMBER(relErrDeltaPark),
    MEMBER(absErrAVPark),
    MEMBER(relErrAVPark),
    MEMBER(distance_tolerance),
    MEMBER(superellipsoid_parameter),
    MEMBER(bounding_box_min_size_factor),
    MEMBER_WHEN_SET(table_memory_limit_MB),
    MEMBER_WHEN_SET(FlowVisionCosim_acceptLimit),
    MEMBER_WHEN_SET(FlowVisionCosim_answerLimit),
    MEMBER_WHEN_SET(EngeeCosim_connectLimit),
};

#undef MEMBER
#undef MEMBER_WHEN_SET

std::filesystem::path settingsFile() { return AppPaths::instance().userDataDir / "CalcSettings.json"; }

}  // namespace

CalcSettings& calcSettings()
{
    static CalcSettings settings;
    return settings;
}

double zeroTolerance() { return calcSettings().zero; }
double geomZeroTolerance() { return calcSettings().geom_zero; }

double tableMemoryLimitBytes()
{
    const double set = calcSettings().table_memory_limit_MB;
    if (set > 0)
        return set * 1e6;
    // The memory the system can give without swapping, else the free pages.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024.0;
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size)
                                 : std::numeric_limits<double>::infinity();
}

bool IsWithinTolerance(double x, double tolerance) { return -tolerance <= x && x <= tolerance; }

bool IsWithinZeroTolerance(double x) { return IsWithinTolerance(x, zeroTolerance()); }

bool IsWithinGeomZeroTolerance(double x) { return IsWithinTolerance(x, geomZeroTolerance()); }

void loadCalcSettings(const std::filesystem::path& file, CalcSettings& settings)
{
    const auto root = readSettingsObject(file);
    if (!root)
        return;
    for (const Member& m : kMembers) {
        const auto* value = root->if_contains(m.key);
        if (!value)
            continue;
        std::visit([&](auto pointer) { readJsonValue(*value, settings.*pointer); }, m.member);
    }
}

bool saveCalcSettings(const std::filesystem::path& file, const CalcSettings& settings)
{
    static const CalcSettings defaults;
    std::string text = "{";
    bool first = true;
    for (const Member& m : kMembers) {
        if (m.writtenWhenSet &&
            std::visit([&](auto pointer) { return settings.*pointer == defaults.*pointer; }, m.member))
            continue;
        if (!first)
            text += ",";
        first = false;
        text += "\r\n   \"";
        text += m.key;
        text += "\": ";
        std::visit([&](auto pointer) { text += formatJsonValue(writableValue(settings.*pointer, defaults.*pointer)); },
                   m.member);
    }
    text += "\r\n}\r\n";
    return writeSettingsFile(file, text);
}

void loadCalcSettings() { loadCalcSettings(settingsFile(), calcSettings()); }
void saveCalcSettings() { saveCalcSettings(settingsFile(), calcSettings()); }
