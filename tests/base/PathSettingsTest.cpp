/*
 * Checks the list of recent files, the JSON file the settings are written to and read from, and
 * the folders derived from the settings and the environment. Tests that call addRecentFile or
 * defaultFileFolder work on the one process-wide record, so they first make a FreshPathSettings,
 * while the save and load tests use records of their own in a temporary folder. The last test
 * clears environment variables that the whole process sees and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/AppPaths.h"
#include "base/PathSettings.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// Runs a test body on a fresh process-wide record and puts the old one back.
struct FreshPathSettings {
    // The copy is made before the body empties the instance. The record is assigned to, not
    // replaced, so references to its members stay valid.
    FreshPathSettings() : saved(PathSettings::instance()) { PathSettings::instance() = PathSettings{}; }
    // Runs as well when a failed ASSERT leaves the test early.
    ~FreshPathSettings() { PathSettings::instance() = saved; }
    PathSettings saved;
};

}  // namespace

TEST(PathSettings, RecentFilesMoveToTheEndAndStayAtFifty)
{
    FreshPathSettings fresh;
    auto& list = PathSettings::instance().recent_files;
    addRecentFile("a.mlr");
    addRecentFile("b.mlr");
    addRecentFile("a.mlr");
    EXPECT_EQ(list, (std::vector<std::string>{"b.mlr", "a.mlr"}));

    for (int i = 0; i < 60; ++i)
        addRecentFile("p" + std::to_string(i) + ".mlr");
    // Together with b and a, 62 names were added; at a limit of 50 the oldest 12 go (b, a and p0
    // to p9), and p10 comes first.
    ASSERT_EQ(list.size(), kMaxRecentFiles);
    EXPECT_EQ(list.front(), "p10.mlr");
    EXPECT_EQ(list.back(), "p59.mlr");

    addRecentFile("C:\\work\\a.mlr");
    addRecentFile("C:/work/a.mlr");
    EXPECT_EQ(list.back(), "C:/work/a.mlr");
    EXPECT_EQ(std::count(list.begin(), list.end(), "C:/work/a.mlr"), 1);
}

TEST(PathSettings, WrittenFileIsExactAndReadsBack)
{
    TempDir dir;
    PathSettings s;
    // In memory each letter of the name is one byte, in the file two bytes of UTF-8, so the six
    // bytes from \xCF on are expected as twelve below.
    s.recent_files = {"C:\\p\\a.mlr", "/home/\xCF\xF0\xEE\xE5\xEA\xF2.mlr"};
    s.data_export_dir = "/export";
    s.user_model_dir = "lib";
    // Set so that the comparison shows it stays out of the file.
    s.modelChooserDir = "not stored";
    ASSERT_TRUE(s.saveTo(dir / "PathSettings.json"));
    EXPECT_EQ(readFile(dir / "PathSettings.json"),
              "{\r\n"
              "   \"recent_files\": [\r\n"
              "      \"C:\\\\p\\\\a.mlr\",\r\n"
              "      \"/home/\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82.mlr\"\r\n"
              "   ],\r\n"
              "   \"data_export_dir\": \"/export\",\r\n"
              "   \"complex_command_file\": \"\",\r\n"
              "   \"user_model_dir\": \"lib\"\r\n"
              "}\r\n");

    PathSettings back;
    back.loadFrom(dir / "PathSettings.json");
    EXPECT_EQ(back.recent_files, s.recent_files);
    EXPECT_EQ(back.data_export_dir, "/export");
    EXPECT_EQ(back.user_model_dir, "lib");
    EXPECT_EQ(back.modelChooserDir, "");

    // An empty list still takes its two bracket lines, and empty texts are written, not left out.
    PathSettings empty;
    ASSERT_TRUE(empty.saveTo(dir / "empty.json"));
    EXPECT_EQ(readFile(dir / "empty.json"),
              "{\r\n   \"recent_files\": [\r\n   ],\r\n   \"data_export_dir\": \"\",\r\n"
              "   \"complex_command_file\": \"\",\r\n   \"user_model_dir\": \"\"\r\n}\r\n");
}

TEST(PathSettings, ReadingEdgeCases)
{
    TempDir dir;
    writeFile(dir / "a.json", R"({"recent_files": [1, "x.mlr"], "user_model_dir": 3})");
    PathSettings a;
    // Set before loading: the file holds a number under this key, and a value of the wrong type
    // must leave the field as it was.
    a.user_model_dir = "kept";
    a.loadFrom(dir / "a.json");
    EXPECT_EQ(a.recent_files, std::vector<std::string>{"x.mlr"});  // a number is no path
    EXPECT_EQ(a.user_model_dir, "kept");

    writeFile(dir / "b.json", R"({"data_export_dir": "d", "complex_command_file": "c", "user_model_dir": "u"})");
    PathSettings b;
    b.loadFrom(dir / "b.json");
    EXPECT_TRUE(b.recent_files.empty());
    EXPECT_EQ(b.data_export_dir, "d");
    EXPECT_EQ(b.complex_command_file, "c");
    EXPECT_EQ(b.user_model_dir, "u");
}

// A file grown past the limit (by hand or by an older program) is cut to the newest entries on reading,
// and only texts count as entries.
TEST(PathSettings, RecentFilesAreCutToTheLimitOnReading)
{
    TempDir dir;
    // The list opens with entries that are no texts, and the loop puts a number after each text.
    // If those counted toward the limit, the last 50 entries would hold only 25 texts; counted
    // rightly, p99950 to p99999 remain.
    std::string text = R"({"recent_files": [null, ["a"], {"b": 1}, true)";
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        text += ", \"p" + std::to_string(i) + ".mlr\", " + std::to_string(i);
    text += "]}";
    writeFile(dir / "PathSettings.json", text);
    PathSettings read;
    read.loadFrom(dir / "PathSettings.json");
    ASSERT_EQ(read.recent_files.size(), kMaxRecentFiles);
    EXPECT_EQ(read.recent_files.front(), "p" + std::to_string(count - kMaxRecentFiles) + ".mlr");
    EXPECT_EQ(read.recent_files.back(), "p" + std::to_string(count - 1) + ".mlr");

    ASSERT_TRUE(read.saveTo(dir / "again.json"));
    PathSettings again;
    again.loadFrom(dir / "again.json");
    EXPECT_EQ(again.recent_files, read.recent_files);
}

TEST(PathSettings, DefaultFileFolderFallsBack)
{
    FreshPathSettings fresh;
    TempDir dir;
    std::filesystem::create_directories(dir / "projects");
    EXPECT_EQ(defaultFileFolder(), documentsFolder());  // empty list: the Documents folder (the test's)

    addRecentFile(textFromPath(dir / "projects" / "a.mlr"));
    EXPECT_EQ(defaultFileFolder(), textFromPath(dir / "projects"));

    addRecentFile(textFromPath(dir / "gone" / "b.mlr"));  // its folder is missing: no look further back
    EXPECT_EQ(defaultFileFolder(), documentsFolder());
}

TEST(AppPaths, FoldersFollowTheEnvironment)
{
    const AppPaths& paths = AppPaths::instance();
    const char* appData = std::getenv("APPDATA");
    // Building a path from a null pointer is undefined, so the test must stop here when the
    // variable is unset.
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(paths.userDataDir, std::filesystem::path(appData) / "MekvoraSuite" / "MekvoraSuite-1-01");
    EXPECT_EQ(errorLogPath(), textFromPath(paths.userDataDir / "Logs" / "ErrorLog.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(paths.programFile));
    EXPECT_EQ(translationsFolder(), textFromPath(paths.programFile.parent_path() / "translations"));
    EXPECT_NE(tempSourceFolder().find("Mekvora/MekvoraSuite-1-01/src"), std::string::npos);
}

TEST(AppPaths, MissingVariablesFallBack)
{
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"APPDATA", "USERPROFILE", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "HOME"}) {
        // The value is copied into a string before unsetenv, which may invalidate this pointer;
        // nullopt tells an unset variable from an empty one.
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    const AppPaths none = AppPaths::fromEnvironment();  // no variable at all: nothing dereferenced
    EXPECT_EQ(none.userDataDir.filename(), "MekvoraSuite-1-01");

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("HOME", "/home/u", 1);
    AppPaths p = AppPaths::fromEnvironment();
    EXPECT_EQ(p.userDataDir, std::filesystem::path("/cfg/MekvoraSuite/MekvoraSuite-1-01"));
    // With neither XDG_DOCUMENTS_DIR nor USERPROFILE set, the home folder itself serves as the
    // documents folder.
    EXPECT_EQ(p.documentsDir, std::filesystem::path("/home/u"));
    ::unsetenv("XDG_CONFIG_HOME");
    p = AppPaths::fromEnvironment();
    EXPECT_EQ(p.userDataDir, std::filesystem::path("/home/u/.config/MekvoraSuite/MekvoraSuite-1-01"));
    ::setenv("USERPROFILE", "/profile", 1);
    p = AppPaths::fromEnvironment();
    // HOME is still set, so this shows that USERPROFILE goes before HOME/.config.
    EXPECT_EQ(p.userDataDir, std::filesystem::path("/profile/MekvoraSuite/MekvoraSuite-1-01"));
    EXPECT_EQ(p.userProfileDir, std::filesystem::path("/profile"));
    ::unsetenv("USERPROFILE");

    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this loop.
    for (const auto& s : saved) {
        if (s.value)
            ::setenv(s.name.c_str(), s.value->c_str(), 1);
        else
            ::unsetenv(s.name.c_str());
    }
}
