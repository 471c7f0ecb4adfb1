// The user's interface preferences: fonts, colours of object kinds, window places, hints, welcome
// window, automatic saving, progress and number display. Kept in VisualSettings.json.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

// Red in the lowest byte, green in the next, blue in the third.
using ColorRef = std::uint32_t;

constexpr ColorRef makeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

struct VisualSettings {
    std::string main_window_font = "Arial";
    std::string notepad_font = "Consolas";
    std::array<ColorRef, 16> colors_user = [] {
        std::array<ColorRef, 16> all{};
        all.fill(makeColor(255, 255, 255));
        return all;
    }();
    ColorRef colors_body = makeColor(255, 255, 255);
    ColorRef colors_flex_body = makeColor(204, 204, 204);
    ColorRef colors_force = makeColor(255, 0, 255);
    ColorRef colors_highlight = makeColor(255, 0, 0);
    ColorRef colors_joint = makeColor(0, 0, 160);
    ColorRef colors_line = makeColor(0, 0, 128);
    ColorRef colors_mip = makeColor(0, 0, 255);
    ColorRef colors_node = makeColor(158, 150, 150);
    ColorRef colors_plane = makeColor(128, 128, 255);
    ColorRef colors_point = makeColor(103, 103, 103);
    ColorRef colors_solid = makeColor(173, 204, 159);
    ColorRef colors_surface = makeColor(43, 198, 132);
    ColorRef colors_vector = makeColor(164, 164, 255);
    std::uint64_t auto_save_interval = 5;
    bool auto_save = true;
    bool view3d_show = true;
    bool refbook_show = true;
    bool welcome_show = true;
    bool tips_method = true;
    bool tips_object = true;
    bool tips_units = true;
    bool view3d_auto_highlight = true;
    bool welcome_check_exist = true;
    bool welcome_open_on_select = true;
    bool sound = true;
    bool calc_progress = true;
    bool print_precise_time = true;
    bool write_cache = true;
    bool write_complex_command = false;
    bool repeat_journal = false;
    bool main_window_maximized = true;
    bool refbook_docked = true;
    bool multi_threaded = false;
    std::int32_t main_window_x = 0;
    std::int32_t main_window_y = 0;
    std::int32_t main_window_width = 1000;
    std::int32_t main_window_height = 700;
    std::int32_t journal_x = 0;
    std::int32_t journal_y = 0;
    std::int32_t journal_width = 600;
    std::int32_t journal_height = 200;
    std::int32_t notepad_x = 0;
    std::int32_t notepad_y = 0;
    std::int32_t notepad_width = 950;
    std::int32_t notepad_height = 500;
    std::int32_t notepad_font_size = 10;
    std::int32_t refbook_x = 0;
    std::int32_t refbook_y = 0;
    std::int32_t refbook_width = 200;
    std::int32_t refbook_height = 400;
    std::int32_t welcome_width = 500;
    std::int32_t digits_after_point = 6;
    double min_not_zero = 1e-6;

    static VisualSettings& instance();

    // VisualSettings.json in the user data folder.
    static void load();
    static void save();

    void loadFrom(const std::filesystem::path& file);
    bool saveTo(const std::filesystem::path& file) const;
};

void readStringKey(const boost::json::object& object, const char* key, std::string& target);
void readBoolKey(const boost::json::object& object, const char* key, bool& target);
// An array of up to three integers [red, green, blue], each clamped to 0 .. 255; fewer integers fill
// the colour from its blue end. False and the target unchanged for a value that is not an array.
bool readColor(const boost::json::value& value, ColorRef& target);
// "[r, g, b]"
std::string formatColor(ColorRef color);
