#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/language/saFile.h"
#include "model/sources/ModelSource.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadAll(saFile& source)
{
    std::string out;
    for (int c = source.GetChar(); !source.AtEnd(); c = source.GetChar())
        out.push_back(static_cast<char>(c));
    return out;
}

TEST(TextSources, StringSourceSeeksWithinItsTextAndAppends)
{
    saSFile source("ab");
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.Seek(3, 0), -2);
    EXPECT_EQ(source.Seek(-1, 0), -2);
    EXPECT_EQ(source.Seek(1, 2), -2);
    EXPECT_EQ(source.Seek(0, 2), 0);
    EXPECT_EQ(source.Seek(0, 7), 1);
    source.PutChar(';');
    EXPECT_EQ(source.Name(), "ab;");
    source.Rewind();
    EXPECT_EQ(ReadAll(source), "ab;");
    EXPECT_EQ(source.GetChar(), -1);
    EXPECT_TRUE(source.AtEnd());
}

// The lexer's step back answers the byte before the position and stands on it; from the end (after the
// last byte was asked for, or further) it stands at the end and answers -1, and at the start it answers
// the first byte without moving. A byte 0xFF is a letter, never the end.
TEST(TextSources, SteppingBackStandsOnTheByteBeforeThePosition)
{
    struct Case {
        const char* text;
        std::int64_t position;
        int answer;
        std::int64_t after;
    };
    const Case cases[] = {
        {"ab", 0, 'a', 0}, {"ab", 1, 'a', 0}, {"ab", 2, 'b', 1}, {"ab", 3, -1, 2},
        {"ab", 7, -1, 2},  {"", 0, -1, 0},    {"", 1, -1, 0},    {"a\xFF", 2, 0xFF, 1},
    };
    for (const auto& c : cases) {
        saSFile source(c.text);
        ASSERT_TRUE(source.Open());
        source.SetPosition(c.position);
        EXPECT_EQ(source.StepBack(), c.answer) << c.text << " at " << c.position;
        EXPECT_EQ(source.Tell(), c.after) << c.text << " at " << c.position;
    }
    // Past the end by a read: the position one past the end, as GetChar leaves it.
    saSFile source("ab");
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(ReadAll(source), "ab");
    EXPECT_EQ(source.Tell(), 3);
    EXPECT_EQ(source.StepBack(), -1);
    EXPECT_EQ(source.Tell(), 2);
    EXPECT_EQ(source.StepBack(), 'b');
    EXPECT_EQ(source.GetChar(), 'b');
}

TEST(TextSources, FilesFoldLineEndsAndKeepTheLetterFF)
{
    mekvora::test::TempDir dir;
    const auto file = dir / "m.mlr";
    mekvora::test::writeFile(file, std::string("a;\r\n\xFF;\r\rb\r\n"));
    saMapFile source(file.string());
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(ReadAll(source), std::string("a;\n\xFF;\r\rb\n"));
    EXPECT_EQ(source.LineCount(), 3);
    saMapFile missing((dir / "none.mlr").string());
    EXPECT_FALSE(missing.Open());
    saMapFile unnamed("");
    EXPECT_FALSE(unnamed.Open());
}

// A file that opens with the UTF-8 byte-order mark is UTF-8 and reaches the reader in code page 1251;
// the same bytes without the mark are taken as code page 1251 already.
TEST(TextSources, FilesWithTheUtf8MarkAreConvertedToCodePage1251)
{
    mekvora::test::TempDir dir;
    const std::string utf8 = "// \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\nscalar a = 2;\r\n";  // Привет
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"marked.mlr", "\xEF\xBB\xBF" + utf8, "// \xCF\xF0\xE8\xE2\xE5\xF2\nscalar a = 2;\n"},
        {"plain.mlr", "// \xCF\xF0\xE8\xE2\xE5\xF2\r\n", "// \xCF\xF0\xE8\xE2\xE5\xF2\n"},
        {"onlymark.mlr", "\xEF\xBB\xBF", ""},
        {"short.mlr", "\xEF\xBB", "\xEF\xBB"},  // no whole mark: two letters of code page 1251
    };
    for (const auto& c : cases) {
        mekvora::test::writeFile(dir / c.name, c.bytes);
        saMapFile source((dir / c.name).string());
        ASSERT_TRUE(source.Open()) << c.name;
        EXPECT_EQ(std::string(source.Text()), c.text) << c.name;
    }
}

// Editors save UTF-8 without the mark: such a file is UTF-8 too, and its Russian names read as letters.
// Text in code page 1251 is never well-formed UTF-8 once it holds a small Russian letter, and stays as it is.
TEST(TextSources, UnmarkedUtf8FilesAreConvertedToCodePage1251)
{
    mekvora::test::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        // scalar масса = 1; // Ёж
        {"utf8.mlr", "scalar \xD0\xBC\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 = 1; // \xD0\x81\xD0\xB6\r\n",
         "scalar \xEC\xE0\xF1\xF1\xE0 = 1; // \xA8\xE6\n"},
        {"cp1251.mlr", "scalar \xEC\xE0\xF1\xF1\xE0 = 1; // \xA8\xE6\n",
         "scalar \xEC\xE0\xF1\xF1\xE0 = 1; // \xA8\xE6\n"},
        // A lone capital and Ё (C4 A8) would pass as UTF-8, but the small letter after them does not.
        {"capitals.mlr", "// \xC4\xA8\xE6\n", "// \xC4\xA8\xE6\n"},
        {"ascii.mlr", "scalar a = 2;\n", "scalar a = 2;\n"},
        // A sequence cut short at the end of the file is no UTF-8.
        {"cut.mlr", "// \xD0\xBC\xD0", "// \xD0\xBC\xD0"},
    };
    for (const auto& c : cases) {
        mekvora::test::writeFile(dir / c.name, c.bytes);
        saMapFile source((dir / c.name).string());
        ASSERT_TRUE(source.Open()) << c.name;
        EXPECT_EQ(std::string(source.Text()), c.text) << c.name;
    }
}

// Characters that code page 1251 lacks cannot reach the reader; a marked file that has them is read
// without them, and the log says so, naming the file. A file the code page holds whole reads silently.
TEST(TextSources, CharactersCodePage1251LacksAreLeftOutWithAWarning)
{
    mekvora::test::TempDir dir;
    std::vector<std::string> warnings;
    setMessageListener([&](std::string_view text, std::string_view) { warnings.emplace_back(toUtf8(text)); });
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        bool warned;
    } cases[] = {
        // "a≤b °": the sign ≤ (U+2264) has no byte in code page 1251, the degree sign has 0xB0
        {"sign.mlr", "\xEF\xBB\xBFstring s = \"a\xE2\x89\xA4\x62 \xC2\xB0\";\n", "string s = \"ab \xB0\";\n", true},
        {"broken.mlr", "\xEF\xBB\xBF// \xD0\n", "// \n", true},  // half a letter
        {"whole.mlr", "\xEF\xBB\xBF// \xD0\x9F \xC2\xB0\n", "// \xCF \xB0\n", false},
    };
    for (const auto& c : cases) {
        warnings.clear();
        mekvora::test::writeFile(dir / c.name, c.bytes);
        saMapFile source((dir / c.name).string());
        ASSERT_TRUE(source.Open()) << c.name;
        flushMessages();
        EXPECT_EQ(std::string(source.Text()), c.text) << c.name;
        const bool warned = warnings.size() == 1 && warnings[0].find("W: В файле") != std::string::npos &&
                            warnings[0].find(c.name) != std::string::npos &&
                            warnings[0].find("Windows-1251") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.name << " " << (warnings.empty() ? "" : warnings[0]);
        if (!c.warned) {
            EXPECT_TRUE(warnings.empty()) << c.name;
        }
    }
    setMessageListener(nullptr);
}

TEST(TextSources, CacheReadsAFileOnceUntilForgotten)
{
    mekvora::test::TempDir dir;
    const auto file = (dir / "sub.mlt").string();
    mekvora::test::writeFile(file, "scalar a = 1;");
    saMapFile::SetCacheEnabled(true);
    const int before = saMapFile::DiskReadCount();
    for (int i = 0; i < 3; ++i) {
        saMapFile source(file);
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(source.Text(), "scalar a = 1;");
    }
    EXPECT_EQ(saMapFile::DiskReadCount(), before + 1);
    saMapFile::ForgetCachedText(file);
    mekvora::test::writeFile(file, "scalar b = 2;");
    saMapFile again(file);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.Text(), "scalar b = 2;");
    EXPECT_EQ(saMapFile::DiskReadCount(), before + 2);
    saMapFile::SetCacheEnabled(false);
    saMapFile::ClearCache();
}

// While the source that read a file is open, the cache answers from its text; once it has closed, from
// the text it handed over. A text forgotten while its source is open is not handed back when it closes.
TEST(TextSources, TheCacheTakesTheTextOfAnOpenSourceAndForgetsWhatItWasTold)
{
    mekvora::test::TempDir dir;
    const auto file = (dir / "shared.mlt").string();
    mekvora::test::writeFile(file, "scalar a = 1;");
    saMapFile::SetCacheEnabled(true);
    const int before = saMapFile::DiskReadCount();
    {
        saMapFile first(file);
        ASSERT_TRUE(first.Open());
        saMapFile second(file);
        ASSERT_TRUE(second.Open());
        EXPECT_EQ(second.Text(), "scalar a = 1;");
        EXPECT_EQ(first.Text(), "scalar a = 1;");
        first.Close();
        saMapFile third(file);
        ASSERT_TRUE(third.Open());
        EXPECT_EQ(third.Text(), "scalar a = 1;");
    }
    EXPECT_EQ(saMapFile::DiskReadCount(), before + 1);
    saMapFile::ForgetCachedText(file);
    {
        saMapFile open(file);
        ASSERT_TRUE(open.Open());
        EXPECT_EQ(saMapFile::DiskReadCount(), before + 2);
        saMapFile::ForgetCachedText(file);
        mekvora::test::writeFile(file, "scalar b = 2;");
    }
    saMapFile again(file);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.Text(), "scalar b = 2;");
    EXPECT_EQ(saMapFile::DiskReadCount(), before + 3);
    saMapFile::SetCacheEnabled(false);
    saMapFile::ClearCache();
}

}  // namespace

namespace {

// Library and archive names are opened through the model sources, never as paths on disk.
TEST(TextSources, LibraryNamesOpenThroughTheModelSources)
{
    mekvora::test::TempDir dir;
    const auto module = (dir / "module.mlt").string();
    mekvora::test::writeFile(module, "scalar m = 2;\r\n");
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services;
    services.builtinText = [](const std::string& name) -> std::optional<std::string> {
        if (name == ":parts/rim")
            return std::string("scalar r = 1;\r\n");
        return std::nullopt;
    };
    services.moduleFile = [module](const std::string& name) -> std::optional<std::string> {
        if (name == "::mod")
            return module;
        return std::nullopt;
    };
    SetModelSourceServices(services);

    const struct {
        const char* name;
        bool opens;
        const char* text;
    } cases[] = {
        {":parts/rim", true, "scalar r = 1;\n"},
        {"::mod", true, "scalar m = 2;\n"},
        {":parts/none", false, ""},
        {"::none", false, ""},
    };
    for (const auto& c : cases) {
        saMapFile source(c.name);
        EXPECT_EQ(source.Open(), c.opens) << c.name;
        EXPECT_EQ(source.Text(), c.text) << c.name;
    }
    SetModelSourceServices(saved);
}

}  // namespace
