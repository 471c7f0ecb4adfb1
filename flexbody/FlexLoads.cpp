#include "flexbody/FlexLoads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "flexbody/dmsFlexBody.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

constexpr int kBodySlot = 0;
constexpr int kFileSlot = 1;
constexpr int kScaleSlot = 2;

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// A number as a stream reads it: a leading plus sign is taken (from_chars alone refuses it).
const char* NumberStart(const std::string& token)
{
    const char* begin = token.data();
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+')
        ++begin;
    return begin;
}

// Nor does a stream read "nan" or "inf": a load that is not finite would only stop the run at its first step,
// naming the body and not the file.
bool ParseNumber(const std::string& token, double& out)
{
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(NumberStart(token), end, out);
    return ec == std::errc{} && ptr == end && std::isfinite(out);
}

bool ParseInteger(const std::string& token, std::int32_t& out)
{
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(NumberStart(token), end, out);
    return ec == std::errc{} && ptr == end;
}

// The header line: its first two words joined by one blank must be the tag.
bool ReadHeader(std::istream& in, const char* tag, int& line)
{
    std::string text;
    line = 1;
    if (!std::getline(in, text))
        return false;
    const auto t = Tokens(text);
    return t.size() >= 2 && t[0] + " " + t[1] == tag;
}

bool IsClosing(const std::vector<std::string>& t) { return !t.empty() && t[0] == "</LoadFB>"; }

}  // namespace

bool ReadNodalLoadFile(std::istream& in, std::vector<std::int32_t>& ids, std::vector<NodalLoad>& loads, int& failedLine)
{
    ids.clear();
    loads.clear();
    int line = 0;
    if (!ReadHeader(in, "<LoadFB Nodal>", line)) {
        failedLine = line;
        return false;
    }
    for (std::string text; std::getline(in, text);) {
        ++line;
        const auto t = Tokens(text);
        if (t.empty())
            continue;
        if (IsClosing(t))
            return true;
        std::int32_t id = 0;
        NodalLoad values{};
        bool sound = ParseInteger(t[0], id) && t.size() >= 4 && t.size() <= 7;
        for (std::size_t k = 1; sound && k < t.size(); ++k)
            sound = ParseNumber(t[k], values[k - 1]);
        if (!sound)
            break;
        ids.push_back(id);
        loads.push_back(values);
    }
    failedLine = line + (in.eof() ? 1 : 0);
    ids.clear();
    loads.clear();
    return false;
}

bool ReadModalLoadFile(std::istream& in, std::vector<std::int32_t>& entries, NodalLoad& wrench,
                       std::vector<double>& values, int& failedLine)
{
    entries.clear();
    values.clear();
    int line = 0;
    if (!ReadHeader(in, "<LoadFB Modal>", line)) {
        failedLine = line;
        return false;
    }
    NodalLoad first{};
    bool haveFirst = false;
    for (std::string text; std::getline(in, text);) {
        ++line;
        const auto t = Tokens(text);
        if (t.empty())
            continue;
        if (haveFirst && IsClosing(t)) {
            wrench = first;
            return true;
        }
        bool sound = true;
        if (!haveFirst) {
            sound = t.size() == 6;
            for (std::size_t k = 0; sound && k < 6; ++k)
                sound = ParseNumber(t[k], first[k]);
            haveFirst = sound;
        } else {
            std::int32_t entry = 0;
            double value = 0;
            sound = t.size() == 2 && ParseInteger(t[0], entry) && ParseNumber(t[1], value);
            if (sound) {
                entries.push_back(entry);
                values.push_back(value);
            }
        }
        if (!sound)
            break;
    }
    failedLine = line + (in.eof() ? 1 : 0);
    entries.clear();
    values.clear();
    return false;
}

bool MapNodeIdsToIndices(const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& nodeIds,
                         std::vector<std::int32_t>& out)
{
    out.clear();
    for (std::int32_t id : ids) {
        const auto at = std::find(nodeIds.begin(), nodeIds.end(), id);
        if (at == nodeIds.end())
            return false;
        out.push_back(static_cast<std::int32_t>(at - nodeIds.begin()));
    }
    return true;
}

void SumNodalLoads(const dmsFlexBody& body, const std::vector<std::int32_t>& nodes,
                   const std::vector<NodalLoad>& globalLoads, AtomFlexLoad& out)
{
    const Matrix3 at = body.orientation.transposed();
    const Vector3& o = body.position;
    const AtomFlexData* data = body.modalData;
    const int modes = body.ModeCount();
    Vector3 f, m;
    for (std::int64_t j = 0; j < out.modalForces.count(); ++j)
        out.modalForces[j] = 0.0;
    const auto& mesh = const_cast<dmsFlexBody&>(body).Mesh();
    for (std::size_t k = 0; k < nodes.size() && k < globalLoads.size(); ++k) {
        const auto i = static_cast<std::size_t>(nodes[k]);
        const NodalLoad& l = globalLoads[k];
        const Vector3 force{l[0], l[1], l[2]}, moment{l[3], l[4], l[5]};
        // The node's current place: the run's deformed mesh, else the undeformed node on the body frame.
        Vector3 p;
        if (!mesh.Position(static_cast<unsigned>(i), p) && data && i < data->nodeCoordinates.size())
            p = body.orientation * data->nodeCoordinates[i] + o;
        const Vector3 fl = at * force, ml = at * moment;
        f += fl;
        m += at * (moment + cross(p - o, force));
        for (int j = 0; data && j < modes && j < out.modalForces.count(); ++j) {
            const auto mode = static_cast<std::uint64_t>(data->selectedModes[static_cast<std::size_t>(j)]);
            const std::uint64_t entry = mode * static_cast<std::uint64_t>(data->nodeCount) + i;
            if (entry >= data->modeShapes.size())
                continue;
            const Vector6 phi = data->modeShapes[entry];
            out.modalForces[j] += dot(phi.translation(), fl) + dot(phi.rotation(), ml);
        }
    }
    out.force = f;
    out.moment = m;
}

// ---- loadFB2 ----

dmsFlexLoadFile::dmsFlexLoadFile() : dmsPassport(typecode::LOAD, methodcode::TYPE2, 3, std::nullopt, nullptr) {}

bool dmsFlexLoadFile::Verify()
{
    dmsPassport* bodyParam = GetParam(kBodySlot);
    body_ = bodyParam ? dynamic_cast<dmsFlexBody*>(bodyParam->GetResolvedTarget()) : nullptr;
    if (!body_ || !body_->modalData) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    filePath_ = StringTextOf(GetParam(kFileSlot));
    dmsPassport* scale = GetParam(kScaleSlot);
    scaleSensor_ = scale && !(scale->IsInternal() && scale->IsUnnamed()) ? AsVariable(scale) : nullptr;
    if (scaleSensor_ && !scaleSensor_->VariableUnit().isDimensionless()) {
        logErrorArg(40, 21, FullDottedName(this));
        return false;
    }
    // A packed project holds the file under the name the model writes; any other project has it on disk,
    // beside the model file that names it.
    const ModelManager* manager = CurrentManager();
    const bool packed = manager && manager->IsArchiveMode();
    std::unique_ptr<std::istream> stream;
    OpenModelSourceFor(packed, stream, this, filePath_, std::ios::in);
    if (!stream || !*stream) {
        logErrorArg(40, 6, filePath_);
        return false;
    }
    std::vector<std::int32_t> ids;
    std::vector<NodalLoad> loads;
    int nodalLine = 0, modalLine = 0;
    if (ReadNodalLoadFile(*stream, ids, loads, nodalLine)) {
        modal_ = false;
    } else {
        std::unique_ptr<std::istream> again;
        OpenModelSourceFor(packed, again, this, filePath_, std::ios::in);
        std::vector<std::int32_t> entries;
        NodalLoad wrench{};
        std::vector<double> values;
        if (!again || !ReadModalLoadFile(*again, entries, wrench, values, modalLine)) {
            // The layout the header named gives the line where reading stopped.
            logUtf8Message("E: Файл нагрузки на упругое тело " + toUtf8(filePath_) + ", строка " +
                           std::to_string(std::max(nodalLine, modalLine)) + ": нагрузка записана не по правилам");
            return false;
        }
        modal_ = true;
        modalEntries_ = std::move(entries);
        modalWrench_ = wrench;
        modalValues_ = std::move(values);
    }
    std::vector<std::int32_t> indices;
    if (!modal_ && !MapNodeIdsToIndices(ids, body_->modalData->nodeIds, indices)) {
        logErrorArg(40, 22, FullDottedName(this));
        return false;
    }
    nodeIds_ = std::move(ids);
    loads_ = std::move(loads);
    nodeIndices_ = std::move(indices);
    if (modal_) {
        nodeIds_.clear();
        loads_.clear();
        nodeIndices_.clear();
    }
    return true;
}

bool dmsFlexLoadFile::Fixation()
{
    if (!body_)
        return true;
    // A nodal file registers its nodes for their positions; a modal file names none.
    if (!modal_)
        body_->Mesh().RegisterLoadFile(this, nodeIndices_, 0);
    body_->AtomFlex::AddLoad(this);
    modalForces = DoubleArray(body_->ModeCount());
    modalForces.fill(0.0);
    force = {};
    moment = {};
    return true;
}

void dmsFlexLoadFile::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    names.push_back(StringTextOf(GetParam(kFileSlot)));
}

double dmsFlexLoadFile::ScaleValue() const
{
    if (!scaleSensor_)
        return 1.0;
    double value = 0;
    return scaleSensor_->Value(value) ? value : 0.0;
}

void dmsFlexLoadFile::Evaluate()
{
    if (!body_)
        return;
    const double scale = ScaleValue();
    if (modal_) {
        force = Vector3{modalWrench_[0], modalWrench_[1], modalWrench_[2]} * scale;
        moment = Vector3{modalWrench_[3], modalWrench_[4], modalWrench_[5]} * scale;
        for (std::int64_t j = 0; j < modalForces.count(); ++j)
            modalForces[j] = 0.0;
        // Entry e is the e-th modal coordinate of the body (counted from 1).
        for (std::size_t k = 0; k < modalEntries_.size() && k < modalValues_.size(); ++k) {
            const std::int64_t j = static_cast<std::int64_t>(modalEntries_[k]) - 1;
            if (j >= 0 && j < modalForces.count())
                modalForces[j] += scale * modalValues_[k];
        }
        return;
    }
    SumNodalLoads(*body_, nodeIndices_, loads_, *this);
    force = force * scale;
    moment = moment * scale;
    for (std::int64_t j = 0; j < modalForces.count(); ++j)
        modalForces[j] *= scale;
}

// ---- loadFB1 ----

dmsFlexLoadOut::dmsFlexLoadOut() : dmsPassport(typecode::LOAD, methodcode::TYPE1, 2, std::nullopt, nullptr) {}

bool dmsFlexLoadOut::Fixation()
{
    dmsPassport* bodyParam = GetParam(0);
    body_ = bodyParam ? dynamic_cast<dmsFlexBody*>(bodyParam->GetResolvedTarget()) : nullptr;
    auto* node = dynamic_cast<dmsNode*>(GetParam(1));
    if (!body_)
        return true;
    body_->AtomFlex::AddLoad(this);
    modalForces = DoubleArray(body_->ModeCount());
    modalForces.fill(0.0);
    force = {};
    moment = {};
    if (node) {
        node->BringUpToDate();
        baseFrame_ = node->get_LSK_in_SKP();
    }
    body_->Mesh().RegisterLoadFile(this, nodeIndices_, 0);
    return true;
}

bool dmsFlexLoadOut::SetLoads(const std::vector<std::int32_t>& ids, const std::vector<NodalLoad>& loads)
{
    dmsPassport* bodyParam = GetParam(0);
    auto* body = bodyParam ? dynamic_cast<dmsFlexBody*>(bodyParam->GetResolvedTarget()) : nullptr;
    std::vector<std::int32_t> indices;
    if (!body || !body->modalData || !MapNodeIdsToIndices(ids, body->modalData->nodeIds, indices))
        return false;
    nodeIds_ = ids;
    nodeIndices_ = std::move(indices);
    loads_ = loads;
    return true;
}

void dmsFlexLoadOut::Evaluate()
{
    if (!body_)
        return;
    globalLoads_.resize(loads_.size());
    const Matrix3& b = baseFrame_.axes;
    for (std::size_t k = 0; k < loads_.size(); ++k) {
        const NodalLoad& l = loads_[k];
        const Vector3 f = b * Vector3{l[0], l[1], l[2]}, m = b * Vector3{l[3], l[4], l[5]};
        globalLoads_[k] = {f.x, f.y, f.z, m.x, m.y, m.z};
    }
    SumNodalLoads(*body_, nodeIndices_, globalLoads_, *this);
}

// ---- creation ----

namespace {

dmsPassport* MakeLoad(int type, int method)
{
    if (type != typecode::LOAD)
        return nullptr;
    if (method == methodcode::TYPE2)
        return new dmsFlexLoadFile();
    if (method == methodcode::TYPE1)
        return new dmsFlexLoadOut();
    return nullptr;
}

}  // namespace

void InstallFlexibleBodyLoads() { RegisterObjectCreator(typecode::LOAD, &MakeLoad); }
