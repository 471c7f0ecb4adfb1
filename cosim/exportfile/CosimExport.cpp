#include "cosim/exportfile/CosimExport.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "mechanics/forces/OuterRigidForces.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "platform/MappedFile.h"

namespace Mekvora::Cosim {

namespace {

constexpr int kOneBody = 1727;
constexpr int kBodyList = 1728;
constexpr int kNodeSlot = 1;
constexpr int kElementSlot = 2;

dmsPassport* Param(dmsPassport* object, int slot)
{
    return object && object->SlotCount() > slot ? object->GetParam(slot) : nullptr;
}

std::vector<dmsPassport*> ListElements(dmsPassport* p)
{
    dmsPassport* target = p ? p->GetTarget() : nullptr;
    auto* list = dynamic_cast<dmsObjList*>(target ? target : p);
    std::vector<dmsPassport*> out;
    const int n = list ? list->ElementCount() : 0;
    for (int i = 1; i <= n; ++i)
        out.push_back(list->TargetElement(i));
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
                out += fmt::format("\\u{:04x}", c);
            else
                out += ch;
        }
    }
    out += '"';
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const Matrix3& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m.element(i, j)))
                return false;
    return true;
}

std::string StringMember(const boost::json::object& object, const char* key)
{
    const boost::json::value* v = object.if_contains(key);
    if (!v || !v->is_string())
        return {};
    return std::string(v->get_string());
}

}  // namespace

ExportTable ExportTableOf(dmsPassport* cosimulation)
{
    ExportTable table;
    int row = 0;
    for (dmsPassport* entry : ListElements(Param(cosimulation, kElementSlot))) {
        auto* element = dynamic_cast<dmsForceElement*>(entry);
        if (!element)
            continue;
        int n = 0;
        if (element->MethodCode() == kOneBody)
            n = 1;
        else if (element->MethodCode() == kBodyList)
            n = static_cast<int>(element->BodyBinding().Bodies().size());
        else
            continue;
        table.elements.push_back({element, toUtf8(FullDottedName(element)), row, n});
        for (int k = 0; k < n; ++k) {
            const auto& bodies = element->BodyBinding().Bodies();
            const dmsPassport* body = static_cast<std::size_t>(k) < bodies.size() ? bodies[k] : nullptr;
            table.rows.push_back({element, k, body ? toUtf8(FullDottedName(body)) : std::string()});
        }
        row += n;
    }
    return table;
}

std::string MakeUniqueName(const std::string& text, std::set<std::string>& used)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return t;
    if (used.insert(t).second)
        return t;
    std::string base = t + " #";
    unsigned long long k = 2;
    const std::size_t hash = t.rfind('#');
    if (hash != std::string::npos) {
        const std::string tail = t.substr(hash + 1);
        bool digit = false, other = false;
        for (const char c : tail) {
            if (c >= '0' && c <= '9')
                digit = true;
            else if (c != ' ' && c != '\t')
                other = true;
        }
        if (digit && !other) {
            base = t.substr(0, hash + 1);
            try {
                k = std::stoull(tail);
            } catch (...) {
                k = 0;
            }
        }
    }
    for (;; ++k) {
        std::string candidate = base + std::to_string(k);
        if (used.insert(candidate).second)
            return candidate;
    }
}

std::string FormatExportNumber(double x, int digits, double minNotZero)
{
    const double a = std::fabs(x);
    if (a < minNotZero)
        return "0";
    const bool fixed = a >= 0.1 && a < 1000000.0;
    std::string text = fixed ? fmt::format("{:.{}f}", x, digits) : fmt::format("{:.{}e}", x, digits);
    const int keep = fixed && a < 1.0 ? 16 : 15;
    int count = 0;
    for (char& c : text) {
        if (c == 'e')
            break;
        if (c >= '0' && c <= '9' && ++count > keep)
            c = '0';
    }
    return text;
}

std::string ExportFileText(const std::string& comment, const std::vector<ExportBody>& bodies, int digits,
                           double minNotZero)
{
    const auto num = [&](double x) { return FormatExportNumber(x, digits, minNotZero); };
    std::string out = "{\n  \"comment\": {\n    \"text\": ";
    AppendJsonString(out, comment);
    out += "\n  },\n  \"bodies\": [";
    bool first = true;
    for (const ExportBody& b : bodies) {
        if (!first)
            out += ',';
        first = false;
        out += "\n    {\n      \"name\": ";
        AppendJsonString(out, b.name);
        out += ",\n      \"description\": ";
        AppendJsonString(out, b.description);
        out += ",\n      \"position\":    [" + num(b.position.x) + ", " + num(b.position.y) + ", " + num(b.position.z) +
               "],\n";
        for (int i = 0; i < 3; ++i) {
            out += i == 0 ? "      \"orientation\": [" : std::string(22, ' ');
            out += num(b.orientation.element(i, 0)) + ", " + num(b.orientation.element(i, 1)) + ", " +
                   num(b.orientation.element(i, 2));
            out += i < 2 ? ",\n" : "]\n";
        }
        out += "    }";
    }
    out += "\n  ]\n}\n";
    return out;
}

ExportFault CollectExportBodies(dmsPassport* cosimulation, const ExportTable& table,
                                const std::vector<ExportTexts>& texts, std::vector<ExportBody>& bodies, int& faultRow)
{
    bodies.clear();
    faultRow = -1;
    dmsPassport* node = Param(cosimulation, kNodeSlot);
    CoordinateFrame frame;
    if (!node || !node->GetTarget() || !Nodes().GlobalFrame || !Nodes().GlobalFrame(node->GetTarget(), frame))
        return ExportFault::NoExchangeNode;
    std::set<std::string> used;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const ExportRow& row = table.rows[r];
        faultRow = static_cast<int>(r);
        const int code = row.element ? row.element->MethodCode() : 0;
        if (code != kOneBody && code != kBodyList)
            continue;
        const int index = code == kOneBody ? 0 : row.bodyIndex;
        if (index < 0 || index >= row.element->BodyCount())
            return ExportFault::BadAttachment;
        ExportBody body;
        body.position = AttachedBodyPointOf(*row.element, index, frame);
        body.orientation = AttachedBodyOrientationOf(*row.element, index, frame.axes);
        if (!Finite(body.position) || !Finite(body.orientation))
            return ExportFault::NotFinite;
        const ExportTexts typed = r < texts.size() ? texts[r] : ExportTexts{};
        body.name = MakeUniqueName(typed.name, used);
        if (body.name.empty())
            body.name = MakeUniqueName(row.bodyName, used);
        body.description = typed.description;
        bodies.push_back(std::move(body));
    }
    faultRow = -1;
    return ExportFault::None;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& reason)
{
    std::filesystem::path part = path;
    part += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            reason = std::error_code(errno, std::generic_category()).message();
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            reason = std::error_code(errno ? errno : EIO, std::generic_category()).message();
            out.close();
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        reason = ec.message();
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return false;
    }
    return true;
}

RememberedExport ReadExportFile(const std::filesystem::path& path, std::size_t rows)
{
    RememberedExport result;
    MappedFile file;
    try {
        file.open(path);
    } catch (const std::exception&) {
        return result;
    }
    if (file.state() != MappedFile::Read)
        return result;
    boost::system::error_code ec;
    const boost::json::value root = boost::json::parse(file.text(), ec);
    if (ec || !root.is_object())
        return result;
    const boost::json::object& object = root.get_object();
    const boost::json::value* list = object.if_contains("bodies");
    if (!list || !list->is_array() || list->get_array().size() != rows)
        return result;
    for (const boost::json::value& entry : list->get_array()) {
        if (!entry.is_object()) {
            result.regions.clear();
            return result;
        }
        result.regions.push_back(
            {StringMember(entry.get_object(), "name"), StringMember(entry.get_object(), "description")});
    }
    result.taken = true;
    const boost::json::value* comment = object.if_contains("comment");
    if (comment && comment->is_object())
        result.comment = StringMember(comment->get_object(), "text");
    return result;
}

std::filesystem::path DefaultExportPath(const dmsPassport* cosimulation, const std::string& extension)
{
    return pathFromText(defaultFileFolder()) / pathFromText(FullDottedName(cosimulation) + extension);
}

}  // namespace Mekvora::Cosim
