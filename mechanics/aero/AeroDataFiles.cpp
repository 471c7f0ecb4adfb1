#include "mechanics/aero/AeroDataFiles.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/sources/ModelSource.h"

namespace aero {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string FileBytes(const std::string& path)
{
    if (PackedProject()) {
        const ModelSourceServices& services = GetModelSourceServices();
        std::optional<std::string> bytes = services.packedFile ? services.packedFile(path) : std::nullopt;
        if (!bytes)
            return {};
        // The text ends at its first NUL byte.
        return bytes->substr(0, bytes->find('\0'));
    }
    std::ifstream in(pathFromText(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Quantity ParseQuantity(std::string_view text, const Unit& expected)
{
    Quantity q;
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    if (start >= text.size())
        return q;
    std::size_t end = text.find('[');
    if (end == std::string_view::npos)
        end = text.size();
    if (end <= start)
        return q;
    double number = 0;
    const char* first = text.data() + start;
    const auto [ptr, ec] = std::from_chars(first, text.data() + end, number, std::chars_format::general);
    // The number is written in fixed or scientific notation: "inf" and "nan", which the conversion also takes,
    // are none, and would carry into every length, deflection or Mach key of the file.
    if (ec != std::errc() || ptr == first || !std::isfinite(number))
        return q;
    std::string_view unitText = text.substr(end);
    Unit unit;
    std::string_view inner = unitText;
    if (!inner.empty()) {
        const std::size_t close = inner.find(']');
        inner = close == std::string_view::npos ? inner.substr(1) : inner.substr(1, close - 1);
    }
    std::size_t b = 0, e = inner.size();
    while (b < e && IsBlank(inner[b]))
        ++b;
    while (e > b && IsBlank(inner[e - 1]))
        --e;
    inner = inner.substr(b, e - b);
    if (!inner.empty() && !parseUnit(unit, inner))
        return q;
    if (unit.exponents != expected.exponents)
        return q;
    q.value = unit.isDimensionless() ? number : number * unit.factor;
    q.valid = true;
    return q;
}

bool PackedProject()
{
    const ModelSourceServices& services = GetModelSourceServices();
    return services.packedProjectModelName && services.packedProjectModelName().has_value();
}

pugi::xml_parse_result LoadXmlDataFile(pugi::xml_document& document, const std::string& path, std::string& text)
{
    text = FileBytes(path);
    if (PackedProject())
        return document.load_string(text.c_str(), pugi::parse_default);
    // A file that gives no bytes (missing, unreadable or empty) is left to the XML library, whose description
    // names what went wrong.
    if (text.empty())
        return document.load_file(pathFromText(path).c_str(), pugi::parse_default, pugi::encoding_auto);
    return document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
}

pugi::xml_parse_result LoadXmlDataFile(pugi::xml_document& document, const std::string& path)
{
    std::string text;
    return LoadXmlDataFile(document, path, text);
}

int LineOfOffsetInText(std::string_view text, std::ptrdiff_t offset)
{
    if (offset < 0 || static_cast<std::size_t>(offset) > text.size())
        return 0;
    int line = 1;
    for (std::ptrdiff_t i = 0; i < offset; ++i)
        if (text[static_cast<std::size_t>(i)] == '\n')
            ++line;
    return line;
}

int LineOfOffset(const std::string& path, std::ptrdiff_t offset)
{
    if (offset < 0)
        return 0;
    return LineOfOffsetInText(FileBytes(path), offset);
}

int TableLineInText(std::string_view text, const pugi::xml_node& element)
{
    const pugi::xml_node first = element.first_child();
    int line = LineOfOffsetInText(text, first ? first.offset_debug() : element.offset_debug());
    if (line <= 0)
        return 0;
    for (const char* c = element.child_value(); *c && (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n'); ++c)
        line += *c == '\n' ? 1 : 0;
    return line;
}

int TableLine(const std::string& path, const pugi::xml_node& element)
{
    const std::string text = FileBytes(path);
    return TableLineInText(text, element);
}

std::int64_t LastWriteSeconds(const std::string& path)
{
    if (path.empty() || path[0] == ':')
        return kUnknownTime;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(pathFromText(path), ec);
    if (ec)
        return kUnknownTime;
    const auto system =
        std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                               time - std::filesystem::file_time_type::clock::now());
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool CheckPositiveReference(const std::string& element, const char* quantity, double value, const char* unit)
{
    if (value > 0 && std::isfinite(value))
        return true;
    logError(19, 201);
    addMessageArg(element);
    addMessageArg(fromUtf8(quantity));
    addMessageArg(fmt::format("{} {}", value, unit));
    addMessageArg(
        fromUtf8(std::isfinite(value) ? "значение должно быть больше нуля" : "значение должно быть конечным числом"));
    return false;
}

}  // namespace aero
