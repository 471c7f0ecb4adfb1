/*
 * Checks the list of built-in functions and its two lookups, by id and by name, against fixed ids
 * and argument counts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/expressions/BuiltinFunctions.h"

namespace {

TEST(BuiltinFunctions, TableIsSortedUniqueAndCoversTheIdRange)
{
    const auto& table = BuiltinFunctionTable();
    ASSERT_EQ(table.size(), 44u);
    std::set<std::string> names;
    // Starting at 1 lets each entry be compared with the one before it. The first entry, with id
    // 3, is thereby left out of the names, so 44 entries give 43.
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_LT(table[i - 1].id, table[i].id);
        names.insert(table[i].name);
    }
    EXPECT_EQ(names.size(), 43u);  // every named entry has its own name
    EXPECT_EQ(table.front().id, 3);
    for (int id = kBuiltinFirstId; id <= kBuiltinLastId; ++id)
        EXPECT_NE(FindBuiltinFunction(id), nullptr) << id;
    EXPECT_EQ(FindBuiltinFunction(200), nullptr);
    EXPECT_EQ(FindBuiltinFunction(244), nullptr);
}

TEST(BuiltinFunctions, NamesResolveByteForByteWithTheirArgumentCounts)
{
    const struct {
        const char* name;
        int id;
        int arguments;
    } cases[] = {
        {"sin", 201, 1},    {"pow", 212, 2},        {"_D", 217, 1},          {"_Di", 218, 2},
        {"localX", 222, 2}, {"distancePP", 225, 2}, {"objectState", 229, 2}, {"currentPlatform", 230, 0},
        {"mod", 243, 2},    {"maxAbsList", 239, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindBuiltinFunctionId(c.name), c.id) << c.name;
        ASSERT_NE(FindBuiltinFunction(c.id), nullptr);
        EXPECT_EQ(FindBuiltinFunction(c.id)->argumentCount, c.arguments) << c.name;
    }
    // An unknown name gives 1, not 0 or a negative number. Case and a trailing blank matter.
    for (const char* none : {"", "Sin", "sinus", "SIN", "pow "})
        EXPECT_EQ(FindBuiltinFunctionId(none), 1) << none;
    // The text ids run against the function ids here, so one cannot be computed from the other.
    EXPECT_EQ(FindBuiltinFunction(239)->textId, 11943);
    EXPECT_EQ(FindBuiltinFunction(240)->textId, 11942);
}

}  // namespace
