// What the three settings files share: reading a file leniently as a JSON object, writing a
// hand-formatted file atomically, and the forms of texts and numbers inside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

// The top-level object of a settings file; nothing when the file is missing, unreadable, not valid
// JSON (comments allowed, no trailing commas, depth at most 32) or not an object.
std::optional<boost::json::object> readSettingsObject(const std::filesystem::path& file);

// Replaces the file with the content: the folder is created, a temporary file beside it is written
// and checked, then renamed over the file. False (and the file as it was) on any failure.
bool writeSettingsFile(const std::filesystem::path& file, std::string_view content);

// A Windows-1251 text as a JSON string literal in UTF-8, quotation marks included.
std::string quoteJsonString(std::string_view cp1251);
// When the value is a string, assigns it converted to Windows-1251; otherwise leaves target alone.
void readJsonString(const boost::json::value& value, std::string& target);

// The shortest decimal text that reads back to the same double ("1e-12", "0.001", "1000").
std::string formatShortestReal(double value);

// Typed reads of one JSON value; each leaves target unchanged and answers false for a value of
// another kind or out of the target's range.
bool readJsonBool(const boost::json::value& value, bool& target);
bool readJsonInt32(const boost::json::value& value, std::int32_t& target);
bool readJsonUInt64(const boost::json::value& value, std::uint64_t& target);
bool readJsonReal(const boost::json::value& value, double& target);

// The same reads chosen by the target's type, for the member tables of the settings records.
inline void readJsonValue(const boost::json::value& value, bool& target) { readJsonBool(value, target); }
inline void readJsonValue(const boost::json::value& value, std::int32_t& target) { readJsonInt32(value, target); }
inline void readJsonValue(const boost::json::value& value, std::uint64_t& target) { readJsonUInt64(value, target); }
inline void readJsonValue(const boost::json::value& value, double& target) { readJsonReal(value, target); }

// The JSON text of a plain value as the settings files hold it: true/false, the integer, the shortest real.
inline std::string formatJsonValue(bool value) { return value ? "true" : "false"; }
inline std::string formatJsonValue(std::int32_t value) { return std::to_string(value); }
inline std::string formatJsonValue(std::uint64_t value) { return std::to_string(value); }
inline std::string formatJsonValue(double value) { return formatShortestReal(value); }
