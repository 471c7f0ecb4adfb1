// The resource files beside the program hold every id the code asks for; a missing file loads nothing.
#include "shell/platform/ResourceLibrary.h"

#include <set>

#include "shell/FrameCommands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "shell/platform/QtStartup.h"
#include "shell/platform/vdMenuItem.h"
#include "tests/support/TempDir.h"

namespace {

// The ids the frame, the output window and the status bar use.
constexpr int kStringIds[] = {8,   21,  319, 532, 14,  16,  44,  45,  46,  47,  100, 101, 103, 104,
                              109, 120, 121, 125, 127, 135, 170, 205, 416, 523, 541, 640, 359, 360};
constexpr int kMenuIds[] = {1000, 1001, 1010, 1040};
constexpr int kBitmapIds[] = {209, 239, 163, 181};
// Commands the frame handles itself: each is in a menu or on the bar.
constexpr int kFrameCommands[] = {1101, 1111, 1201, 1204, 1210, 1212, 1303, 1521, 1522,
                                  1523, 1524, 1525, 1526, 1699, 2201, 2203, 2204};

bool menuHolds(const std::vector<vdwin::MenuItemRecord>& items, int id)
{
    for (const vdwin::MenuItemRecord& item : items)
        if (item.id == id || menuHolds(item.items, id))
            return true;
    return false;
}

}  // namespace

TEST(Resources, ManifestOfTheIdsTheCodeUses)
{
    startQt();
    vdwin::ResourceLibrary library;
    ASSERT_TRUE(library.Load(MEKVORA_BIN_DIR));
    ASSERT_TRUE(library.LoadTips(MEKVORA_BIN_DIR));
    ASSERT_TRUE(library.LoadBitmaps(MEKVORA_BIN_DIR));
    for (int id : kStringIds)
        EXPECT_TRUE(library.String(id).has_value()) << "string " << id;
    for (int id : kMenuIds)
        EXPECT_TRUE(library.HasMenu(id)) << "menu " << id;
    for (int id : kBitmapIds)
        EXPECT_FALSE(library.BitmapPath(id).isEmpty()) << "bitmap " << id;
    // The project bar's 41 pictures: 32 x 32 on the bar, the same cells at 24 x 24 for the menus.
    EXPECT_EQ(QImage(library.BitmapPath(209)).size(), QSize(41 * 32, 32));
    EXPECT_EQ(QImage(library.BitmapPath(239)).size(), QSize(41 * kMenuImageCell, kMenuImageCell));
    EXPECT_FALSE(library.Accelerators(99).empty());
    EXPECT_EQ(library.Menu(1001).size(), 9u);  // the window menu is the eighth, at position 7
    for (int id : kFrameCommands)
        EXPECT_TRUE(menuHolds(library.Menu(1001), id)) << "command " << id;
    for (const auto& [key, id] : library.Accelerators(99))
        EXPECT_TRUE(menuHolds(library.Menu(1001), id)) << key;
    EXPECT_FALSE(library.Tip(1204).empty());
    EXPECT_EQ(library.Tip(99999), "");
    library.Unload();
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/gui/strings.tsv")));
}

// Every command of the frame's table that does something has its item in the project's menu; the menu
// without a project offers what needs none.
TEST(Resources, TheFrameMenusHoldEveryCommandOfTheTable)
{
    startQt();
    vdwin::ResourceLibrary library;
    ASSERT_TRUE(library.Load(MEKVORA_BIN_DIR));
    // The frame's close request has its item in 1699; 1182 is taken out of menus as they open.
    const std::set<int> withoutItem{1113, 1182};
    for (const FrameCommandRow& row : FrameCommandTable())
        if (row.kind != FrameCommandKind::NoAction && !withoutItem.count(row.id)) {
            EXPECT_TRUE(menuHolds(library.Menu(1001), row.id)) << "command " << row.id;
        }
    for (int id : {1101, 1102, 1106, 1117, 1185, 1187, 1699, 2201, 2203, 2204, 1318, 2205,
                   2206, 1424, 1425, 1420, 1410, 1409, 1423, 1606, 1607, 1605, 1608})
        EXPECT_TRUE(menuHolds(library.Menu(1000), id)) << "command " << id;
    // Items that act only on a project are not offered without one.
    for (int id : {1128, 1111, 1201, 1204, 1303})
        EXPECT_FALSE(menuHolds(library.Menu(1000), id)) << "command " << id;
}

TEST(Resources, AMissingFileLoadsNothing)
{
    startQt();
    mekvora::test::TempDir empty;
    vdwin::ResourceLibrary library;
    EXPECT_FALSE(library.Load(empty.path().string()));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.String(127).has_value());
    EXPECT_TRUE(library.Menu(1000).empty());
    EXPECT_FALSE(library.LoadTips(empty.path().string()));
}
