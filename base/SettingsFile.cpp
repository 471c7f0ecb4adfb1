#include "base/SettingsFile.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <system_error>

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <fmt/format.h>

#include "base/TextCodec.h"
#include "platform/MappedFile.h"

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
    boost::json::value root = boost::json::parse(text, ec, {}, options);
    if (ec || !root.is_object())
        return std::nullopt;
    return std::move(root.as_object());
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
    target = value.to_number<double>();
    return true;
}
