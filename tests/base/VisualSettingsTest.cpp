/*
 * Saves VisualSettings records to disk, loads them back and compares the results, both as raw file
 * text and field by field. The tests rely on one rule of loading: a value that can't be used
 * leaves its field as it was, and the rest of the document is still read. The colour conversion is
 * also checked directly through readColor and formatColor. Each loading test starts from a new
 * record, so a changed field can only have come from the file.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <boost/json/parse.hpp>

#include "base/VisualSettings.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

// Pins the exact output for an untouched record: key order, three-space indents, CRLF line ends
// and number forms such as 1e-06. Any new setting, changed default or layout change has to be
// repeated in the expected text, because the comparison covers the whole file.
TEST(VisualSettings, DefaultsAreWrittenByteForByte)
{
    TempDir dir;
    ASSERT_TRUE(VisualSettings{}.saveTo(dir / "VisualSettings.json"));
    std::string users;
    // Builds the sixteen user colours as the writer lays them out, one to a line with nine spaces
    // before each. The comma goes in front of every entry but the first, so none trails the last
    // one.
    for (int i = 0; i < 16; ++i)
        users += std::string(i ? "," : "") + "\r\n         [255, 255, 255]";
    // Neighbouring literals are joined before any + applies, so this is one long literal, then
    // users, then a second literal. Only the user list is broken over lines; the named colours
    // stay on the line of their key.
    const std::string expected = "{\r\n"
                                 "   \"common\": {\r\n"
                                 "      \"write_cache\": true,\r\n"
                                 "      \"write_complex_command\": false,\r\n"
                                 "      \"repeat_journal\": false,\r\n"
                                 "      \"auto_save\": true,\r\n"
                                 "      \"auto_save_interval\": 5,\r\n"
                                 "      \"calc_progress\": true,\r\n"
                                 "      \"print_precise_time\": true,\r\n"
                                 "      \"digits_after_point\": 6,\r\n"
                                 "      \"min_not_zero\": 1e-06,\r\n"
                                 "      \"sound\": true,\r\n"
                                 "      \"multi_threaded\": false\r\n"
                                 "   },\r\n"
                                 "   \"tips\": {\r\n"
                                 "      \"method\": true,\r\n"
                                 "      \"object\": true,\r\n"
                                 "      \"units\": true\r\n"
                                 "   },\r\n"
                                 "   \"colors\": {\r\n"
                                 "      \"user\": [" +
                                 users +
                                 "\r\n"
                                 "      ],\r\n"
                                 "      \"body\": [255, 255, 255],\r\n"
                                 "      \"flex_body\": [204, 204, 204],\r\n"
                                 "      \"force\": [255, 0, 255],\r\n"
                                 "      \"highlight\": [255, 0, 0],\r\n"
                                 "      \"joint\": [0, 0, 160],\r\n"
                                 "      \"line\": [0, 0, 128],\r\n"
                                 "      \"mip\": [0, 0, 255],\r\n"
                                 "      \"node\": [158, 150, 150],\r\n"
                                 "      \"plane\": [128, 128, 255],\r\n"
                                 "      \"point\": [103, 103, 103],\r\n"
                                 "      \"solid\": [173, 204, 159],\r\n"
                                 "      \"surface\": [43, 198, 132],\r\n"
                                 "      \"vector\": [164, 164, 255]\r\n"
                                 "   },\r\n"
                                 "   \"main_window\": {\r\n"
                                 "      \"x\": 0,\r\n"
                                 "      \"y\": 0,\r\n"
                                 "      \"width\": 1000,\r\n"
                                 "      \"height\": 700,\r\n"
                                 "      \"maximized\": true,\r\n"
                                 "      \"font\": \"Arial\"\r\n"
                                 "   },\r\n"
                                 "   \"notepad\": {\r\n"
                                 "      \"x\": 0,\r\n"
                                 "      \"y\": 0,\r\n"
                                 "      \"width\": 950,\r\n"
                                 "      \"height\": 500,\r\n"
                                 "      \"font\": \"Consolas\",\r\n"
                                 "      \"font_size\": 10\r\n"
                                 "   },\r\n"
                                 "   \"refbook\": {\r\n"
                                 "      \"x\": 0,\r\n"
                                 "      \"y\": 0,\r\n"
                                 "      \"width\": 200,\r\n"
                                 "      \"height\": 400,\r\n"
                                 "      \"show\": true,\r\n"
                                 "      \"docked\": true\r\n"
                                 "   },\r\n"
                                 "   \"journal\": {\r\n"
                                 "      \"x\": 0,\r\n"
                                 "      \"y\": 0,\r\n"
                                 "      \"width\": 600,\r\n"
                                 "      \"height\": 200\r\n"
                                 "   },\r\n"
                                 "   \"welcome\": {\r\n"
                                 "      \"width\": 500,\r\n"
                                 "      \"show\": true,\r\n"
                                 "      \"check_exist\": true,\r\n"
                                 "      \"open_on_select\": true\r\n"
                                 "   },\r\n"
                                 "   \"3d_view\": {\r\n"
                                 "      \"show\": true,\r\n"
                                 "      \"auto_highlight\": true\r\n"
                                 "   }\r\n"
                                 "}\r\n";
    EXPECT_EQ(readFile(dir / "VisualSettings.json"), expected);
}

// Each value set here differs from its default, for example 30 against 5 for the auto-save
// interval, so a field that was not saved or not read shows up as a mismatch.
TEST(VisualSettings, ChangedValuesReadBack)
{
    TempDir dir;
    VisualSettings s;
    s.auto_save_interval = 30;
    s.min_not_zero = 1;
    // The escaped bytes are Windows-1251 letters and do not form valid UTF-8, so the name checks
    // that non-ASCII text returns with the same bytes. A hex escape runs on while hex digits
    // follow, so a letter from a to f typed straight after the last one would become part of it.
    s.notepad_font = "Courier \xCD\xEE\xE2\xFB\xE9";  // "Новый"
    // Index 15 is the last user slot, which catches a loop that stops one short when writing or
    // reading.
    s.colors_user[15] = makeColor(1, 2, 3);
    s.main_window_x = -200;
    s.view3d_auto_highlight = false;
    ASSERT_TRUE(s.saveTo(dir / "v.json"));
    // A whole real is written without a fraction. The comma belongs to the pattern: without it,
    // 1.0 or 1e-06 would match too. Loading must then accept the integer 1 for a field of type
    // double.
    EXPECT_NE(readFile(dir / "v.json").find("\"min_not_zero\": 1,"), std::string::npos);

    VisualSettings back;
    back.loadFrom(dir / "v.json");
    EXPECT_EQ(back.auto_save_interval, 30u);
    EXPECT_EQ(back.min_not_zero, 1.0);
    EXPECT_EQ(back.notepad_font, s.notepad_font);
    EXPECT_EQ(back.colors_user[15], makeColor(1, 2, 3));
    EXPECT_EQ(back.main_window_x, -200);
    EXPECT_FALSE(back.view3d_auto_highlight);
}

TEST(VisualSettings, ColoursFromArrays)
{
    struct Case {
        const char* json;
        bool taken;
        // The colour expected after the call; for refused input this is the starting value, since
        // readColor must not touch its output then.
        ColorRef color;
    };
    // Only integers count, and the first three of them are used: in the fifth case "a" and 2.5 are
    // skipped, 1, 2 and 3 are taken and 4 is ignored. An empty array is still an array, so it is
    // accepted and gives 0. The twenty-digit number is the largest unsigned 64-bit value; it has
    // to clamp to 255, whereas a conversion to signed would make it -1 and clamp it to 0.
    const Case cases[] = {
        {"[1, 2, 3]", true, makeColor(1, 2, 3)},
        {"[7, 128]", true, makeColor(0, 7, 128)},  // fewer integers fill from the blue end
        {"[9]", true, makeColor(0, 0, 9)},
        {"[]", true, 0},
        {"[\"a\", 1, 2.5, 2, 3, 4]", true, makeColor(1, 2, 3)},
        {"[300, -5, 128]", true, makeColor(255, 0, 128)},  // components are clamped
        {"[18446744073709551615, 0, 0]", true, makeColor(255, 0, 0)},
        {"5", false, 42},
        {"{\"r\": 1}", false, 42},
    };
    for (const auto& c : cases) {
        // A nonzero start lets the empty array, which sets 0, be told apart from input that leaves
        // the colour alone.
        ColorRef color = 42;
        EXPECT_EQ(readColor(boost::json::parse(c.json), color), c.taken) << c.json;
        EXPECT_EQ(color, c.color) << c.json;
    }
    EXPECT_EQ(formatColor(makeColor(12, 0, 255)), "[12, 0, 255]");
}

TEST(VisualSettings, ReadingEdgeCases)
{
    TempDir dir;
    // Twenty colours for sixteen slots, each with its own index as the red part, so a shifted or
    // overwritten slot is visible.
    std::string twenty = "[";
    for (int i = 0; i < 20; ++i)
        twenty += std::string(i ? ", " : "") + "[" + std::to_string(i) + ", 0, 0]";
    twenty += "]";
    writeFile(dir / "a.json", "{\"colors\": {\"user\": " + twenty + ", \"joint\": [1, 2, 3]}}");
    VisualSettings a;
    a.loadFrom(dir / "a.json");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.colors_user[i], makeColor(i, 0, 0));
    // The joint colour follows the overlong list in the text, so it also shows that the four
    // surplus entries do not end the reading.
    EXPECT_EQ(a.colors_joint, makeColor(1, 2, 3));

    writeFile(dir / "b.json", R"({"colors": {"user": [5, [1, 2, 3]]}})");
    VisualSettings b;
    b.loadFrom(dir / "b.json");
    // The 5 is not an array and uses up no slot: the colour after it lands in slot 0, and slot 1
    // keeps the default white.
    EXPECT_EQ(b.colors_user[0], makeColor(1, 2, 3));
    EXPECT_EQ(b.colors_user[1], makeColor(255, 255, 255));

    // Mixes unusable values with good ones. -1 does not fit an unsigned interval, 4294967296 is
    // 2^32 and would become 0 if cut to 32 bits, and 0 is a number where sound needs a boolean.
    // The integer 3 is fine for a real.
    writeFile(dir / "c.json",
              R"({"common": {"auto_save_interval": -1, "digits_after_point": 4294967296, "sound": 0,
                             "min_not_zero": 3},
                  "notepad": 7, "main_window": {"font": 5, "width": 1200},
                  "welcome": {"show": false}})");
    VisualSettings c;
    c.loadFrom(dir / "c.json");
    const VisualSettings d;
    EXPECT_EQ(c.auto_save_interval, d.auto_save_interval);
    EXPECT_EQ(c.digits_after_point, d.digits_after_point);
    EXPECT_EQ(c.sound, d.sound);
    EXPECT_EQ(c.min_not_zero, 3.0);
    EXPECT_EQ(c.notepad_font, d.notepad_font);
    // A section that is not an object is passed over whole, so every notepad field stays at its
    // default.
    EXPECT_EQ(c.notepad_width, d.notepad_width);
    EXPECT_EQ(c.main_window_font, d.main_window_font);
    // The bad font costs only its own key; the width beside it is still taken.
    EXPECT_EQ(c.main_window_width, 1200);
    EXPECT_FALSE(c.welcome_show);
}

// A number beyond the double range reads as an infinity: that key keeps its default, the others are read,
// and a non-finite value in the record is never written (JSON has no form for it).
TEST(VisualSettings, NonFiniteRealsAreNeitherReadNorWritten)
{
    TempDir dir;
    const VisualSettings d;
    // Doubles end near 1.8e308, so these two overflow to minus and plus infinity.
    for (const char* number : {"-1e999", "1e400"}) {
        writeFile(dir / "v.json",
                  std::string(R"({"common": {"min_not_zero": )") + number + R"(, "digits_after_point": 9}})");
        VisualSettings read;
        // 2 is not the default, so the check below proves that a rejected number leaves the value
        // already held, rather than resetting it.
        read.min_not_zero = 2;
        read.loadFrom(dir / "v.json");
        EXPECT_EQ(read.min_not_zero, 2.0) << number;
        EXPECT_EQ(read.digits_after_point, 9) << number;
    }

    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        VisualSettings written;
        written.min_not_zero = bad;
        written.digits_after_point = 9;
        ASSERT_TRUE(written.saveTo(dir / "w.json"));
        std::error_code ec;
        // With an error code the parser reports bad syntax through ec instead of throwing, so a
        // bare inf or nan in the file fails the check for that value and the loop goes on.
        boost::json::parse(readFile(dir / "w.json"), ec);
        EXPECT_FALSE(ec) << bad;
        VisualSettings back;
        back.loadFrom(dir / "w.json");
        // A new record ends up with the default, so the bad value has left no trace in the file,
        // while the 9 saved with it comes through.
        EXPECT_EQ(back.min_not_zero, d.min_not_zero) << bad;
        EXPECT_EQ(back.digits_after_point, 9) << bad;
    }
}
