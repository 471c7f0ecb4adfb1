#include "base/SettingsFile.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value_stack.hpp>
#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "platform/MappedFile.h"

namespace {

// Builds the document like the library's own parser, but reads every real from its decimal text with
// correct rounding: the library's number reader is fast and inexact, so that the shortest text a file
// holds for a real would often read back one unit in the last place away from the value written.
class ExactNumberHandler {
public:
    static constexpr std::size_t max_array_size = -1;
    static constexpr std::size_t max_object_size = -1;
    static constexpr std::size_t max_string_size = -1;
    static constexpr std::size_t max_key_size = -1;

    boost::json::value_stack stack;

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_object_begin(boost::json::error_code&) { return true; }
    bool on_object_end(std::size_t n, boost::json::error_code&)
    {
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(boost::json::error_code&) { return true; }
    bool on_array_end(std::size_t n, boost::json::error_code&)
    {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&)
    {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&)
    {
        stack.push_string(s);
        return true;
    }
    bool on_number_part(boost::json::string_view s, boost::json::error_code&)
    {
        number_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&)
    {
        number_.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&)
    {
        number_.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, boost::json::string_view s, boost::json::error_code&)
    {
        number_.append(s.data(), s.size());
        double exact = 0;
        const auto result = std::from_chars(number_.data(), number_.data() + number_.size(), exact);
        // Out of range (an overflow or an underflow below the smallest subnormal) keeps the library's value.
        if (result.ec == std::errc() && result.ptr == number_.data() + number_.size())
            d = exact;
        number_.clear();
        stack.push_double(d);
        return true;
    }
    bool on_bool(bool b, boost::json::error_code&)
    {
        stack.push_bool(b);
        return true;
    }
    bool on_null(boost::json::error_code&)
    {
        stack.push_null();
        return true;
    }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

private:
    std::string number_;
};

// The whole text as one JSON value; an error code when it is not valid JSON under the options.
boost::json::value parseExactly(std::string_view text, const boost::json::parse_options& options, std::error_code& ec)
{
    boost::json::basic_parser<ExactNumberHandler> parser(options);
    parser.handler().stack.reset();
    boost::json::error_code jec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), jec);
    if (!jec && used < text.size())
        jec = boost::json::error::extra_data;
    if (jec || !parser.done()) {
        ec = jec ? std::error_code(jec) : std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    return parser.handler().stack.release();
}

}  // namespace

std::optional<boost::json::object> readSettingsObject(const std::filesystem::path& file)
{
    std::string text;
    try {
        MappedFile mapped;
        mapped.open(file);
        if (mapped.state() != MappedFile::Read)
            return std::nullopt;
        text.assign(mapped.text());
    } catch (...) {
        return std::nullopt;
    }
    boost::json::parse_options options;
    options.allow_comments = true;
    options.allow_trailing_commas = false;
    options.allow_invalid_utf8 = false;
    options.max_depth = 32;
    std::error_code ec;
    boost::json::value root = parseExactly(text, options, ec);
    if (ec || !root.is_object()) {
        // The defaults replace the file at shut-down; what the user wrote is kept beside it.
        if (!text.empty())
            keepRefusedSettingsFile(file);
        return std::nullopt;
    }
    return std::move(root.as_object());
}

bool canWriteInFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return false;
    const auto probe = folder / fmt::format(".write-probe-{}", static_cast<long>(::getpid()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out || !(out << 'x') || !out.flush())
            return false;
    }
    std::filesystem::remove(probe, ec);
    return true;
}

bool checkUserDataFolderWritable(const std::filesystem::path& folder)
{
    if (canWriteInFolder(folder) && canWriteInFolder(folder / "Logs"))
        return true;
    logUtf8Message("W: Папка настроек @1 недоступна для записи: настройки и журнал сообщений не будут сохранены");
    addMessageArg(textFromPath(folder));
    return false;
}

std::filesystem::path refusedSettingsCopy(const std::filesystem::path& file)
{
    auto copy = file;
    copy += ".bad";
    return copy;
}

bool keepRefusedSettingsFile(const std::filesystem::path& file)
{
    const auto copy = refusedSettingsCopy(file);
    std::error_code ec;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    const std::string shown = toUtf8(textFromPath(file));
    if (ec) {
        logUtf8Message(fmt::format("W: Файл настроек {} не прочитан и будет заменён значениями по умолчанию; "
                                   "сохранить его копию не удалось",
                                   shown));
        return false;
    }
    logUtf8Message(fmt::format("W: Файл настроек {} не прочитан и будет заменён значениями по умолчанию; "
                               "прежнее содержимое сохранено в {}",
                               shown, toUtf8(textFromPath(copy))));
    return true;
}

bool writeSettingsFile(const std::filesystem::path& file, std::string_view content)
{
    std::error_code ec;
    const auto folder = file.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec))
            return false;
    }
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string quoteJsonString(std::string_view cp1251)
{
    return boost::json::serialize(boost::json::string(toUtf8(cp1251)));
}

void readJsonString(const boost::json::value& value, std::string& target)
{
    if (const auto* text = value.if_string())
        target = fromUtf8(std::string_view(text->data(), text->size()));
}

std::string formatShortestReal(double value)
{
    // "-0" would read back as the integer 0, losing the sign; with a fraction it reads as a real.
    if (value == 0 && std::signbit(value))
        return "-0.0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool readJsonBool(const boost::json::value& value, bool& target)
{
    if (const bool* flag = value.if_bool()) {
        target = *flag;
        return true;
    }
    return false;
}

bool readJsonInt32(const boost::json::value& value, std::int32_t& target)
{
    if (const auto* number = value.if_int64()) {
        if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max())
            return false;
        target = static_cast<std::int32_t>(*number);
        return true;
    }
    if (const auto* number = value.if_uint64()) {
        if (*number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        target = static_cast<std::int32_t>(*number);
        return true;
    }
    return false;
}

bool readJsonUInt64(const boost::json::value& value, std::uint64_t& target)
{
    if (const auto* number = value.if_int64()) {
        if (*number < 0)
            return false;
        target = static_cast<std::uint64_t>(*number);
        return true;
    }
    if (const auto* number = value.if_uint64()) {
        target = *number;
        return true;
    }
    return false;
}

bool readJsonReal(const boost::json::value& value, double& target)
{
    if (!value.is_number())
        return false;
    // A literal beyond the double range (1e400) parses as an infinity: refused like any value out of range.
    const double number = value.to_number<double>();
    if (!std::isfinite(number))
        return false;
    target = number;
    return true;
}
