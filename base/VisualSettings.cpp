/*
 * Reads and writes the interface preferences as JSON, driven by one table that ties each section
 * and key to a member of the settings record. loadFrom walks the table and picks a reader by the
 * member's type; saveTo walks the same table and builds the text by hand, so both agree on names.
 * The static load and save apply these to the one shared instance and the file in the user data
 * folder. Loading only overlays: an absent section or key leaves its members as they were.
 */
#include "base/VisualSettings.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/SettingsFile.h"
#include "base/TextCodec.h"

namespace {

using VS = VisualSettings;
using MemberPointer = std::variant<std::string VS::*, ColorRef VS::*, std::array<ColorRef, 16> VS::*,
                                   std::uint64_t VS::*, bool VS::*, std::int32_t VS::*, double VS::*>;

// Holds a pointer to member and not an address, so one table serves any VisualSettings object,
// saveTo's defaults included. The variant's active alternative later selects the reader or the
// formatter.
struct Key {
    const char* key;
    MemberPointer member;
};

struct Section {
    const char* name;
    std::vector<Key> keys;
};

// Sections and keys in the order of the file.
const std::vector<Section>& sections()
{
    // Built on first use and then shared. A setting takes part in loading and saving only through
    // its row here, so a new member needs one, and after a key is renamed loadFrom passes over the
    // value stored under the old name.
    static const std::vector<Section> table = {
        {"common",
         {{"write_cache", &VS::write_cache},
          {"write_complex_command", &VS::write_complex_command},
          {"repeat_journal", &VS::repeat_journal},
          {"auto_save", &VS::auto_save},
          {"auto_save_interval", &VS::auto_save_interval},
          {"calc_progress", &VS::calc_progress},
          {"print_precise_time", &VS::print_precise_time},
          {"digits_after_point", &VS::digits_after_point},
          {"min_not_zero", &VS::min_not_zero},
          {"sound", &VS::sound},
          {"multi_threaded", &VS::multi_threaded}}},
        {"tips", {{"method", &VS::tips_method}, {"object", &VS::tips_object}, {"units", &VS::tips_units}}},
        {"colors",
         {{"user", &VS::colors_user},
          {"body", &VS::colors_body},
          {"flex_body", &VS::colors_flex_body},
          {"force", &VS::colors_force},
          {"highlight", &VS::colors_highlight},
          {"joint", &VS::colors_joint},
          {"line", &VS::colors_line},
          {"mip", &VS::colors_mip},
          {"node", &VS::colors_node},
          {"plane", &VS::colors_plane},
          {"point", &VS::colors_point},
          {"solid", &VS::colors_solid},
          {"surface", &VS::colors_surface},
          {"vector", &VS::colors_vector}}},
        {"main_window",
         {{"x", &VS::main_window_x},
          {"y", &VS::main_window_y},
          {"width", &VS::main_window_width},
          {"height", &VS::main_window_height},
          {"maximized", &VS::main_window_maximized},
          {"font", &VS::main_window_font}}},
        {"notepad",
         {{"x", &VS::notepad_x},
          {"y", &VS::notepad_y},
          {"width", &VS::notepad_width},
          {"height", &VS::notepad_height},
          {"font", &VS::notepad_font},
          {"font_size", &VS::notepad_font_size}}},
        {"refbook",
         {{"x", &VS::refbook_x},
          {"y", &VS::refbook_y},
          {"width", &VS::refbook_width},
          {"height", &VS::refbook_height},
          {"show", &VS::refbook_show},
          {"docked", &VS::refbook_docked}}},
        {"journal",
         {{"x", &VS::journal_x},
          {"y", &VS::journal_y},
          {"width", &VS::journal_width},
          {"height", &VS::journal_height}}},
        {"welcome",
         {{"width", &VS::welcome_width},
          {"show", &VS::welcome_show},
          {"check_exist", &VS::welcome_check_exist},
          {"open_on_select", &VS::welcome_open_on_select}}},
        {"3d_view", {{"show", &VS::view3d_show}, {"auto_highlight", &VS::view3d_auto_highlight}}},
    };
    return table;
}

std::filesystem::path settingsFile() { return AppPaths::instance().userDataDir / "VisualSettings.json"; }

// Fills the palette from the front. Only nested arrays use up a slot, and slots after the last one
// found keep their colours: with [[1, 2, 3], 7, [4, 5, 6]] the 7 is skipped and slots 0 and 1 are
// set.
void readUserColors(const boost::json::value& value, std::array<ColorRef, 16>& colors)
{
    const auto* list = value.if_array();
    if (!list)
        return;
    std::size_t taken = 0;
    for (const auto& element : *list) {
        if (taken == colors.size())
            break;
        if (element.is_array())
            readColor(element, colors[taken++]);
    }
}

}  // namespace

VisualSettings& VisualSettings::instance()
{
    static VisualSettings settings;
    return settings;
}

void VisualSettings::load() { instance().loadFrom(settingsFile()); }
void VisualSettings::save() { instance().saveTo(settingsFile()); }

void readStringKey(const boost::json::object& object, const char* key, std::string& target)
{
    if (const auto* value = object.if_contains(key))
        readJsonString(*value, target);
}

void readBoolKey(const boost::json::object& object, const char* key, bool& target)
{
    if (const auto* value = object.if_contains(key))
        readJsonBool(*value, target);
}

bool readColor(const boost::json::value& value, ColorRef& target)
{
    const auto* list = value.if_array();
    if (!list)
        return false;
    std::uint32_t color = 0;
    int taken = 0;
    for (const auto& element : *list) {
        if (taken == 3)
            break;
        std::int64_t component = 0;
        // An integer too large for int64 is held as uint64. Capping it at 255 before the cast
        // keeps a huge number from turning negative and being clamped to 0.
        if (const auto* i = element.if_int64())
            component = *i;
        else if (const auto* u = element.if_uint64())
            component = static_cast<std::int64_t>(std::min<std::uint64_t>(*u, 255));
        else
            continue;
        component = std::clamp<std::int64_t>(component, 0, 255);
        // Each component enters at the third byte and pushes the earlier ones down, so red ends up
        // lowest: 10, 20, 30 gives 0x0A0000, 0x140A00, then 0x1E140A. Entries that are not
        // integers, such as 1.5, are passed over without counting.
        color = (color >> 8) | (static_cast<std::uint32_t>(component) << 16);
        ++taken;
    }
    // An empty array gets here with color still 0, so the target turns black and the result is
    // true.
    target = color;
    return true;
}

std::string formatColor(ColorRef color)
{
    return fmt::format("[{}, {}, {}]", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void VisualSettings::loadFrom(const std::filesystem::path& file)
{
    const auto root = readSettingsObject(file);
    if (!root)
        return;
    for (const Section& section : sections()) {
        const auto* found = root->if_contains(section.name);
        if (!found || !found->is_object())
            continue;
        const auto& object = found->as_object();
        for (const Key& key : section.keys) {
            const auto* value = object.if_contains(key.key);
            if (!value)
                continue;
            std::visit(
                [&](auto pointer) {
                    auto& target = this->*pointer;
                    using T = std::decay_t<decltype(target)>;
                    // T has lost its reference, since decltype(target) is a reference type that
                    // would match none of these tests. Numbers and bools fall to the last branch.
                    if constexpr (std::is_same_v<T, std::string>)
                        readJsonString(*value, target);
                    else if constexpr (std::is_same_v<T, ColorRef>)
                        readColor(*value, target);
                    else if constexpr (std::is_same_v<T, std::array<ColorRef, 16>>)
                        readUserColors(*value, target);
                    else
                        readJsonValue(*value, target);
                },
                key.member);
        }
    }
}

bool VisualSettings::saveTo(const std::filesystem::path& file) const
{
    // Supplies the default that writableValue receives beside each current number or bool.
    static const VisualSettings defaults;
    std::string text = "{";
    const auto& table = sections();
    for (std::size_t s = 0; s < table.size(); ++s) {
        const Section& section = table[s];
        // Section and key names go between the quotes unescaped, so the table must hold names that
        // need no JSON escaping; string values pass through quoteJsonString.
        text += fmt::format("\r\n   \"{}\": {{", section.name);
        for (std::size_t k = 0; k < section.keys.size(); ++k) {
            const Key& key = section.keys[k];
            text += fmt::format("\r\n      \"{}\": ", key.key);
            std::visit(
                [&](auto pointer) {
                    const auto& value = this->*pointer;
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        text += quoteJsonString(value);
                    } else if constexpr (std::is_same_v<T, ColorRef>) {
                        text += formatColor(value);
                    } else if constexpr (std::is_same_v<T, std::array<ColorRef, 16>>) {
                        text += "[";
                        for (std::size_t i = 0; i < value.size(); ++i) {
                            if (i > 0)
                                text += ",";
                            text += "\r\n         " + formatColor(value[i]);
                        }
                        text += "\r\n      ]";
                    } else {
                        text += formatJsonValue(writableValue(value, defaults.*pointer));
                    }
                },
                key.member);
            // JSON allows no comma after the last entry, so the position in the table decides,
            // here and for the sections.
            if (k + 1 < section.keys.size())
                text += ",";
        }
        text += "\r\n   }";
        if (s + 1 < table.size())
            text += ",";
    }
    text += "\r\n}\r\n";
    return writeSettingsFile(file, text);
}
