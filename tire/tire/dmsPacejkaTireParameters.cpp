#include "tire/tire/dmsPacejkaTireParameters.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/ObjectMaker.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "tire/propertyfile/PacejkaParser.h"
#include "tire/propertyfile/TirePropertyFormat.h"
#include "tire/tire/TireForce.h"
#include "tire/tire/TireFormulas.h"

using namespace Mekvora::Tire;

namespace {

void LogNamingTemplate(int group, int code, const dmsPassport& owner)
{
    logError(group, code);
    addMessageArg(FullDottedName(&owner));
}

// The reader's own line (line number, reason, excerpt) after the path of the file it read.
// path is a text of the model (8-bit), the diagnostic UTF-8 (its excerpt keeps the file's characters).
void LogReaderLine(const std::string& path, const std::string& diagnostic)
{
    if (!diagnostic.empty())
        logUtf8Message("E: " + toUtf8(path) + ": " + diagnostic);
}

// (33,91) naming the template, the file's quantity and its value (SI).
void LogRefusedValue(const dmsPassport& owner, const char* quantity, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    logError(33, 91);
    addMessageArg(FullDottedName(&owner));
    addMessageArg(quantity);
    addMessageArg(text);
}

// The values the tables and the models are built from, as the file gave them: the first one that no tire can
// have is named with its value. The radius must be positive and finite and must stay apart from the seat radius
// (the radius less the section height WIDTH * ASPECT_RATIO, which must be positive): a radius so large that the
// section height vanishes against it leaves the tire no section. The stiffness is positive unless a deflection
// curve gives the load; damping, lateral stiffness and rolling resistance are not negative; the deflection curve
// has finite, non-negative points with strictly growing loads and growing deflections; the [SHAPE] rows have
// strictly growing positions and positive radii.
bool ValuesAccepted(const dmsPassport& owner, const PacejkaClassicParameters& set)
{
    const auto refuse = [&owner](const char* quantity, double value) {
        LogRefusedValue(owner, quantity, value);
        return false;
    };
    const PacejkaClassicParameters::Dimension& d = set.dimension;
    const double radius = d.unloadedRadius;
    if (!std::isfinite(radius) || !(radius > 0))
        return refuse("UNLOADED_RADIUS", radius);
    if (!std::isfinite(d.width) || !(d.width > 0))
        return refuse("WIDTH", d.width);
    if (!std::isfinite(d.aspectRatio) || !(d.aspectRatio > 0))
        return refuse("ASPECT_RATIO", d.aspectRatio);
    const double seat = radius - d.width * d.aspectRatio;
    if (!(seat > 0) || !(seat < radius))
        return refuse("UNLOADED_RADIUS", radius);
    const PacejkaClassicParameters::Parameter& p = set.parameter;
    const bool curve = !set.loadCurveLoads.empty();
    if (!std::isfinite(p.verticalStiffness) || p.verticalStiffness < 0 || (!curve && !(p.verticalStiffness > 0)))
        return refuse("VERTICAL_STIFFNESS", p.verticalStiffness);
    if (!std::isfinite(p.verticalDamping) || p.verticalDamping < 0)
        return refuse("VERTICAL_DAMPING", p.verticalDamping);
    if (!std::isfinite(p.lateralStiffness) || p.lateralStiffness < 0)
        return refuse("LATERAL_STIFFNESS", p.lateralStiffness);
    if (!std::isfinite(p.rollingResistance) || p.rollingResistance < 0)
        return refuse("ROLLING_RESISTANCE", p.rollingResistance);
    for (std::size_t i = 0; i < set.loadCurveLoads.size() && i < set.loadCurveDeflections.size(); ++i) {
        const double load = set.loadCurveLoads[i], deflection = set.loadCurveDeflections[i];
        if (!std::isfinite(deflection) || deflection < 0 || (i > 0 && deflection < set.loadCurveDeflections[i - 1]))
            return refuse("DEFLECTION_LOAD_CURVE", deflection);
        if (!std::isfinite(load) || load < 0 || (i > 0 && !(load > set.loadCurveLoads[i - 1])))
            return refuse("DEFLECTION_LOAD_CURVE", load);
    }
    for (std::size_t i = 0; i < set.shapePositions.size() && i < set.shapeRadii.size(); ++i) {
        const double position = set.shapePositions[i], r = set.shapeRadii[i];
        if (!std::isfinite(position) || (i > 0 && !(position > set.shapePositions[i - 1])))
            return refuse("SHAPE", position);
        if (!std::isfinite(r) || !(r > 0))
            return refuse("SHAPE", r);
    }
    return true;
}

template <class Set>
std::unique_ptr<PacejkaClassicParameters> Read(std::string_view text, std::string& diagnostic,
                                               bool (*parse)(std::string_view, Set&, std::string*))
{
    auto set = std::make_unique<Set>();
    if (!parse(text, *set, &diagnostic))
        return nullptr;
    return set;
}

}  // namespace

dmsPacejkaTireParameters::dmsPacejkaTireParameters()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::PACEJKA_TIRE_T, 1, std::nullopt, nullptr)
{
}

dmsPacejkaTireParameters::~dmsPacejkaTireParameters() = default;

std::size_t dmsPacejkaTireParameters::model_kind() const
{
    return parameterSet_ ? parameterSet_->model_kind() : static_cast<std::size_t>(KindPAC1989);
}

int dmsPacejkaTireParameters::variant_bits() const
{
    const std::size_t kind = model_kind();
    if (!parameterSet_ || (kind != KindPAC1989 && kind != KindPAC1994))
        return 0;
    return static_cast<int>(PacejkaIndexBits(static_cast<std::int64_t>(parameterSet_->model.useMode)));
}

bool dmsPacejkaTireParameters::Verify()
{
    fileParameter_ = GetParam(0);
    const std::string text = StringTextOf(fileParameter_);
    const std::string path = ResolvePath(text);
    if (std::filesystem::path(path).extension().string() != ".tir") {
        LogNamingTemplate(33, 88, *this);
        return false;
    }
    std::unique_ptr<std::istream> stream;
    const ModelManager* manager = CurrentManager();
    const bool packed = manager && manager->IsArchiveMode();
    // A packed project (a results file, a packed copy of the model) holds the file under the name the model gives
    // it, not under the path that name has beside the project's file; a name the archive lacks is read from there.
    std::optional<std::string> entry;
    if (packed && GetModelSourceServices().packedFile)
        entry = GetModelSourceServices().packedFile(text);
    std::string content;
    // The file a read error names: the archive's entry as the model names it, or the file on disk.
    const std::string shown = entry ? text : path;
    if (entry) {
        content = std::move(*entry);
    } else {
        const bool onDisk = !packed && !path.empty() && path.front() != ':';
        // The path is a text of the model (8-bit); the system takes its file name.
        std::error_code ec;
        if (!onDisk || std::filesystem::is_regular_file(pathFromText(path), ec))
            OpenModelSource(packed, stream, path, std::ios::in | std::ios::binary);
        if (stream && *stream)
            content.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
        if (!stream || stream->bad()) {
            logErrorArg(3, 2, path);
            return false;
        }
        stream.reset();
    }
    // A file saved as UTF-8 by an editor that marks it so begins with the byte order mark, which is no text
    // of the file.
    if (content.starts_with("\xEF\xBB\xBF"))
        content.erase(0, 3);

    std::string format, diagnostic;
    if (!ParseTirePropertyFormat(content, format, &diagnostic) || (format != "PAC89" && format != "PAC94")) {
        LogNamingTemplate(33, 89, *this);
        LogReaderLine(shown, diagnostic);
        return false;
    }
    std::unique_ptr<PacejkaClassicParameters> set = format == "PAC89"
                                                        ? Read<Pacejka89>(content, diagnostic, &PacejkaParser::parse89)
                                                        : Read<Pacejka94>(content, diagnostic, &PacejkaParser::parse94);
    // Property files from tire tests often give no [SHAPE]: the tire's section is then a cylinder, its
    // radius the unloaded radius across the whole width.
    if (set && set->shapeRadii.empty() && set->shapePositions.empty()) {
        set->shapeRadii = {1.0, 1.0};
        set->shapePositions = {0.0, 1.0};
    }
    if (!set) {
        LogNamingTemplate(33, 90, *this);
        LogReaderLine(shown, diagnostic);
        return false;
    }
    if (!ValuesAccepted(*this, *set))
        return false;
    parameterSet_ = std::move(set);
    parameterSet_->set_dimensions();
    parameterSet_->build_segments();
    return true;
}

void dmsPacejkaTireParameters::GetFileNames(std::vector<std::string>& names) const
{
    names.assign(1, StringTextOf(GetParam(0)));
}

bool dmsPacejkaTireParameters::Fixation() { return parameterSet_ && parameterSet_->build_tables(); }

void RegisterPacejkaTireTemplate()
{
    SetTemplateConstructor(dmsMethod::PACEJKA_TIRE_T, &MakeObject<dmsPacejkaTireParameters>);
}
