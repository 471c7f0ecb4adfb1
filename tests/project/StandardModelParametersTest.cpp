#include "project/library/StandardModelParameters.h"

#include "base/TextCodec.h"
#include "project/library/ModelLibrary.h"

#include <gtest/gtest.h>

namespace {

std::vector<StandardModelParameter> read(std::string_view text, bool utf8 = true)
{
    std::vector<StandardModelParameter> list;
    EXPECT_TRUE(ReadStandardModelParameters(utf8 ? fromUtf8(text) : std::string(text), list));
    return list;
}

TEST(StandardModelParameters, RowsOfABlock)
{
    const auto list = read("set class = \"x\";\r\n"
                           "scalar outside = 1 [m];\r\n"
                           "//}\r\n"
                           "//{\r\n"
                           "//   Размеры\r\n"
                           "scalar a \"Длина\" = -45 [ mm ];\r\n"
                           "scalar b = 300 /* 1 */ [mm];\r\n"
                           "scalar c = +2.5e3;\r\n"
                           "scalar d = a * 2;\r\n"
                           "scalar e = q;\r\n"
                           "/* { */\r\n"
                           "//\r\n"
                           "string s \"Колесо\" = stringClass(\"wheel\", \":moduleW/wheel\");\r\n"
                           "string t = stringClass(\"only\");\r\n"
                           "string u = other(\"a\", \"b\");\r\n"
                           "point p = point(1, 2, 3);\r\n"
                           "//}\r\n"
                           "scalar after = 2;\r\n");
    struct Row {
        int kind;
        const char* name;
        const char* description;
        const char* value;
        const char* unit;
        int indent;
    } expected[] = {
        {1, "", "Размеры", "", "", 3}, {2, "a", "Длина", "-45", "mm", 3},
        {2, "b", "", "300", "mm", 3},  {2, "c", "", "2.5e3", "", 3},
        {1, "", "", "", "", 0},        {3, "s", "Колесо", ":moduleW/wheel", "wheel", 0},
        {3, "t", "", "", "only", 0},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].kind, expected[i].kind);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].description, expected[i].description);
        EXPECT_EQ(list[i].value, expected[i].value);
        EXPECT_EQ(list[i].unit, expected[i].unit);
        EXPECT_EQ(list[i].indent, expected[i].indent);
        EXPECT_FALSE(list[i].isAssemblyParameter);
    }
}

TEST(StandardModelParameters, NothingFromBrokenOrUnmarkedTexts)
{
    EXPECT_TRUE(read("//{\nscalar a = 1 [m];\nscalar b = ;\n//}\n").empty());
    EXPECT_TRUE(read("scalar a = 1 [m];\n").empty());
    // Only top-level declarations count, and a block without an end runs to the end of the text.
    const auto list = read("//{\nmodel m = model(#scalar inner = 5);\nscalar top = 1;\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "top");
    // Deep nesting is a syntax error, not a crash.
    std::string deep = "//{\nscalar a = " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";\n//}";
    EXPECT_TRUE(read(deep).empty());
}

TEST(StandardModelParameters, BuiltinBlocks)
{
    struct Case {
        const char* name;
        int headings, scalars, strings;
    } cases[] = {
        {":moduleW/tire", 0, 0, 0},        {":moduleW/L2P", 33, 103, 4}, {":moduleW/wheel", 1, 1, 1},
        {":moduleW/spring", 1, 4, 0},      {":moduleW/damper", 1, 4, 0}, {":moduleW/parts/geomTire", 1, 5, 0},
        {":moduleW/parts/lever", 2, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = ModelLibrary::FindBuiltinEntry(c.name);
        ASSERT_TRUE(entry);
        const auto list = read(entry->text, false);
        int counts[4] = {};
        for (const auto& row : list)
            ++counts[row.kind];
        EXPECT_EQ(counts[1], c.headings);
        EXPECT_EQ(counts[2], c.scalars);
        EXPECT_EQ(counts[3], c.strings);
        for (const auto& row : list)
            if (row.kind == 3) {
                EXPECT_TRUE(ModelLibrary::FindBuiltinEntry(row.value)) << row.value;
            }
    }
}

TEST(TrimBlanks, Cases)
{
    EXPECT_EQ(TrimBlanks(" \t\r\n\v\fa b\f\v\n\r\t "), "a b");
    EXPECT_EQ(TrimBlanks(" \t "), "");
}

}  // namespace
