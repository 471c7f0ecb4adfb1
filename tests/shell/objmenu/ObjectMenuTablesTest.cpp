// The menu tables as the resource contract gives them: sizes, end rules and the lookups over them.
#include <gtest/gtest.h>

#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectMenuTables.h"

using namespace objmenu;

TEST(ObjectMenuTables, SizesOfTheTables)
{
    EXPECT_EQ(ObjectMenuTable().size(), 92u);
    EXPECT_EQ(ObjectSubmenuTable().size(), 12u);
    EXPECT_EQ(ForbiddenCommandPairs().size(), 33u);
    EXPECT_EQ(MenuContextExclusions().size(), 17u);
    EXPECT_EQ(FlagSubmenuKeys().size(), 8u);
    EXPECT_EQ(CommandListA().size(), 4u);
    EXPECT_EQ(CommandListB().size(), 6u);
    // Rows 0 and 1 are the assembly-parameter rows the builder adds by index.
    EXPECT_EQ(ObjectMenuTable()[0].command, 10008);
    EXPECT_EQ(ObjectMenuTable()[1].command, 10022);
    EXPECT_EQ(ObjectMenuTable()[91].type, 1030);
}

TEST(ObjectMenuTables, LookupsOverTheTables)
{
    EXPECT_TRUE(IsForbiddenPair(82, 10000));
    EXPECT_TRUE(IsForbiddenPair(1013, -10004));
    EXPECT_FALSE(IsForbiddenPair(1012, -10004));
    EXPECT_TRUE(IsExcludedInContext(10023, "desktop"));
    EXPECT_TRUE(IsExcludedInContext(10015, "bodyWorker"));
    EXPECT_FALSE(IsExcludedInContext(10023, "refBook"));
    EXPECT_EQ(CommandTextId(10024), 164);
    EXPECT_EQ(CommandTextId(10036), 0);  // a picture row of the submenus
    EXPECT_EQ(CommandTextId(10014), 150);
    EXPECT_EQ(CommandTextId(4242), 0);
}

TEST(CommandAvailability, TableFileNames)
{
    struct Case {
        const char* name;
        bool table;
    };
    for (const Case& c : {Case{"A.TBL", true}, Case{"a.tb2", true}, Case{"dir.x/run.Tbl", true}, Case{"a.tbl2", false},
                          Case{".tbl", false}, Case{"tbl", false}, Case{"a.", false}})
        EXPECT_EQ(IsTableFileName(c.name), c.table) << c.name;
    EXPECT_EQ(KeepAfterLast("a.b.c", '.'), "c");
    EXPECT_EQ(KeepAfterLast("abc.", '.'), "abc.");
    EXPECT_EQ(KeepAfterLast("abc", '.'), "abc");
    // Code page 1251: А (0xC0) and Ё (0xA8) lower to а (0xE0) and ё (0xB8).
    EXPECT_EQ(ToLowerCp1251("\xC0\xA8Z"), "\xE0\xB8z");
    EXPECT_EQ(ToUpperCp1251("\xE0\xB8z"), "\xC0\xA8Z");
}
