#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/sources/HeaderAssignment.h"

namespace {

struct Case {
    const char* label;
    std::string text;
    const char* name;
    std::optional<std::string> expected;
};

TEST(FindHeaderAssignment, Table)
{
    const std::vector<Case> cases = {
        {"first statement", "set modelName=\"Lib.Wheel\";", "modelName", "Lib.Wheel"},
        {"other name", "set modelName=\"Lib.Wheel\";", "class", std::nullopt},
        {"blanks around =", "set  modelName \t=\n \"a b\" ;", "modelName", "a b"},
        {"comments before and between", "// c\n/\\ sep\n/* x */set/**/modelName/* y */=/* z */\"v\";", "modelName",
         "v"},
        {"block comment ends at first */", "/* a * b **/ set modelName = \"v\";", "modelName", "v"},
        {"skipped declaration with unit and ; inside string and bracket",
         "scalar a = 15 [ kg/m ]; string s = \"x;y\"; scalar b = 1 [m;]; set modelName = \"v\";", "modelName", "v"},
        {"skipped declaration", "scalar a = 15 [kg/m]; string s = \"x;y\"; set modelName = \"v\";", "modelName", "v"},
        {"division in skipped text", "scalar a = b/c; set modelName = \"v\";", "modelName", "v"},
        {"other set statements skipped", "set class = \"K\"; set units = SI; set modelName = \"v\";", "modelName", "v"},
        {"class found", "set class = \"K\"; set modelName = \"v\";", "class", "K"},
        {"statement starts with digit", "1; set modelName = \"v\";", "modelName", std::nullopt},
        {"statement starts with #", "#x; set modelName = \"v\";", "modelName", std::nullopt},
        {"/# comment is not stepped over", "/# rest\nset modelName = \"v\";", "modelName", std::nullopt},
        {"first word directly followed by =", "set=1; set modelName = \"v\";", "modelName", std::nullopt},
        {"value not quoted", "set modelName = Wheel;", "modelName", std::nullopt},
        {"case-sensitive name", "set modelname = \"v\";", "modelName", std::nullopt},
        {"control byte while skipping", std::string("scalar a\x01; set modelName = \"v\";"), "modelName", std::nullopt},
        {"value spans lines, kept as is", "set modelName=\"a\nb\";", "modelName", "a\nb"},
        {"empty value", "set modelName=\"\";", "modelName", ""},
        {"unterminated value", "set modelName=\"abc", "modelName", std::nullopt},
        {"cyrillic name word", "\xF1\xEA\xE0\xEB\xFF\xF0 a = 1; set modelName=\"v\";", "modelName", "v"},
        {"empty text", "", "modelName", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindHeaderAssignment(c.text, c.name), c.expected) << c.label;
}

}  // namespace
