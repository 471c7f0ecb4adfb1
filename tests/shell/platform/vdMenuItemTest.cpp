// Menu items with pictures: the shared, use-counted bitmap cache, the measure of an item, the attachment of
// pictures to a menu's items, the state bitmap of a button and the frame test of a window.
#include "shell/platform/vdMenuItem.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <set>

#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"

namespace {

// Each test runs with Qt started and the bitmap resources loaded, since the items draw their
// pictures from strips such as 239. A failed load stops the test through ASSERT_TRUE in SetUp.
class MenuItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startQt();
        ASSERT_TRUE(vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR));
        ASSERT_TRUE(vdwin::resourceLibrary().LoadBitmaps(MEKVORA_BIN_DIR));
    }
    void TearDown() override
    {
        // The registry outlives a single test, and several tests leave heap items in it. Emptying
        // it here is what lets a later test expect an empty registry at its start.
        DestroyAllMenuItems();
        vdwin::resourceLibrary().Unload();
    }
    // Sums the use counts of the cache entries for one bitmap, so the result is the number of uses
    // and not of entries: two items sharing strip 239 give 2. Entries whose count has dropped to
    // zero add nothing.
    static int liveEntries(int bitmapId)
    {
        int count = 0;
        const MenuBitmapCache& cache = menuBitmapCache();
        // ids and counts run in parallel, one index for both. && binds tighter than ?:, so the
        // whole condition picks between the count and 0.
        for (std::size_t i = 0; i < cache.ids.size(); ++i)
            count += cache.ids[i] == bitmapId && cache.counts[i] > 0 ? cache.counts[i] : 0;
        return count;
    }
    // The command id goes into the action's data. The bar's buttons below carry theirs the same
    // way, and equal ids are what pair a button with a menu item.
    static QAction* add(QMenu& menu, int id, const char* text)
    {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        return action;
    }
};

}  // namespace

TEST_F(MenuItemTest, ItemsOfOneStripShareOneBitmapUntilTheLastGoes)
{
    QMenu menu;
    // Both items name strip 239 but different images in it, 0 and 3, so sharing depends on the
    // strip and not on the image index.
    auto* a = new vdMenuItemBitmap(&menu, 1, "a", nullptr, 239, 0, true, false);
    auto* b = new vdMenuItemBitmap(&menu, 2, "b", nullptr, 239, 3, true, false);
    ASSERT_NE(a->bitmap(), nullptr);
    EXPECT_EQ(a->bitmap(), b->bitmap());
    EXPECT_EQ(liveEntries(239), 2);
    const std::size_t entries = menuBitmapCache().ids.size();
    auto* none = new vdMenuItemBitmap(&menu, 3, "c", nullptr, 239, -1, true, false);
    EXPECT_FALSE(none->HasImage());
    EXPECT_EQ(menuBitmapCache().ids.size(), entries);  // no image, no cache entry
    delete a;
    EXPECT_EQ(liveEntries(239), 1);
    delete b;
    EXPECT_EQ(liveEntries(239), 0);
    // Of the three items made so far only the one without an image is left: deleting an item also
    // takes it out of the registry.
    EXPECT_EQ(menuItemRegistry().size(), 1u);
    EXPECT_FALSE(menu.actions()[0]->icon().isNull());  // the item itself stays in the menu
    // A missing strip gives no image.
    auto* missing = new vdMenuItemBitmap(&menu, 4, "d", nullptr, 99999, 0, true, false);
    EXPECT_FALSE(missing->HasImage());
}

TEST_F(MenuItemTest, MeasureOfTheItem)
{
    QMenu menu;
    QFontMetrics font(menu.font());
    vdMenuItemBitmap empty(&menu, 1, "", nullptr, 239, -1, true, false);
    // With no text and no picture the width is the fixed 29 and the height is the 19 passed in.
    EXPECT_EQ(empty.Measure(font, 19), QSize(29, 19));
    vdMenuItemBitmap pictured(&menu, 2, "", nullptr, 239, 1, true, false);
    // A picture leaves the width at 29 but sets a least height of 28: 19 grows to 28, while 40
    // stays 40.
    EXPECT_EQ(pictured.Measure(font, 19), QSize(29, 28));
    EXPECT_EQ(pictured.Measure(font, 40).height(), 40);
    vdMenuItemBitmap text(&menu, 3, "Open", nullptr, 239, -1, true, false);
    EXPECT_EQ(text.Measure(font, 19).width(), 29 + font.horizontalAdvance(QStringLiteral("Open")));
}

TEST_F(MenuItemTest, AttachingPicturesToAMenu)
{
    QMenu menu;
    add(menu, 10, "ten");
    menu.addSeparator();
    QMenu sub;
    QAction* withSub = menu.addMenu(&sub);
    add(menu, 11, "eleven");
    // No item needs an image: nothing changes, not even the submenu's item.
    AttachMenuBitmaps(&menu, 239, {-1, -1, -1, -1});
    EXPECT_TRUE(menuItemRegistry().empty());
    // The list goes by menu position, with the separator and the submenu counted, so 5 reaches
    // "eleven" at position 3.
    AttachMenuBitmaps(&menu, 239, {2, -1, -1, 5});
    ASSERT_NE(vdMenuItem::Of(menu.actions()[0]), nullptr);
    EXPECT_TRUE(vdMenuItem::Of(menu.actions()[0])->HasImage());
    EXPECT_EQ(vdMenuItem::Of(menu.actions()[1]), nullptr);  // a separator stays
    ASSERT_NE(vdMenuItem::Of(withSub), nullptr);            // a submenu item gets a text-only item
    EXPECT_FALSE(vdMenuItem::Of(withSub)->HasImage());
    EXPECT_TRUE(vdMenuItem::Of(menu.actions()[3])->HasImage());

    // From the bar: the image of the button with the same command; other commands get none.
    QMenu file;
    add(file, 1101, "open");
    add(file, 1699, "exit");
    QToolBar bar;
    QAction* open = bar.addAction(QStringLiteral("o"));
    open->setData(1101);
    bar.addSeparator();
    AttachToolbarMenuBitmaps(&file, &bar, 239);
    ASSERT_NE(vdMenuItem::Of(file.actions()[0]), nullptr);
    EXPECT_TRUE(vdMenuItem::Of(file.actions()[0])->HasImage());
    ASSERT_NE(vdMenuItem::Of(file.actions()[1]), nullptr);
    EXPECT_FALSE(vdMenuItem::Of(file.actions()[1])->HasImage());
    // Removing by position takes the action out of the menu too, unlike deleting the item object,
    // which leaves its action there.
    RemoveMenuItemAt(&file, 0);
    EXPECT_EQ(file.actions().size(), 1);

    // A bar whose buttons carry image indexes lends those, whatever the buttons' order.
    QMenu project;
    add(project, 1101, "open");
    add(project, 1311, "monitor");
    add(project, 1699, "exit");
    QToolBar indexed;
    // The buttons stand in the opposite order to the menu's items. The monitor button is at place
    // 0 but carries image 7, so counting places would give the wrong index.
    QAction* monitor = indexed.addAction(QStringLiteral("m"));
    monitor->setData(1311);
    QAction* opening = indexed.addAction(QStringLiteral("o"));
    opening->setData(1101);
    // The index is a property of the button widget, not of the action, and has to be set before
    // the attachment.
    indexed.widgetForAction(monitor)->setProperty(kBarImageProperty, 7);
    indexed.widgetForAction(opening)->setProperty(kBarImageProperty, 1);
    AttachToolbarMenuBitmaps(&project, &indexed, 239);
    const int expected[] = {1, 7, -1};
    for (int position = 0; position < 3; ++position) {
        // The cast gives null both for a missing item and for one of another class, so one
        // assertion covers both.
        const auto* item = dynamic_cast<const vdMenuItemBitmap*>(vdMenuItem::Of(project.actions()[position]));
        ASSERT_NE(item, nullptr) << position;
        EXPECT_EQ(item->imageIndex(), expected[position]) << position;
        EXPECT_EQ(item->HasImage(), expected[position] >= 0) << position;
    }
}

TEST(ButtonBitmaps, StateBitmapsAndTheirFallback)
{
    struct Case {
        std::set<int> present;
        bool disabled, pressed, focused;
        int expected;
    };
    // The id is the base 506 plus an offset for the state: 1000 normal, 2000 disabled, 3000
    // pressed, 5000 focused. With only 1506 present, focused looks for 5506 and falls back to
    // 1506, while pressed gives 0.
    const Case cases[] = {
        {{1506, 2506, 3506, 5506}, false, false, false, 1506},
        {{1506, 2506, 3506, 5506}, true, false, false, 2506},
        {{1506, 2506, 3506, 5506}, false, true, false, 3506},
        {{1506, 2506, 3506, 5506}, false, false, true, 5506},
        {{1506}, false, true, false, 0},     // pressed without its bitmap: nothing
        {{1506}, false, false, true, 1506},  // focused falls back
        {{1506}, true, false, false, 1506},  // disabled falls back
        {{}, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // Presence is asked through the callback, here answered from the case's set, so this test
        // needs no loaded resources.
        const int id = ButtonBitmapId(506, c.disabled, c.pressed, c.focused,
                                      [&c](int bitmap) { return c.present.count(bitmap) != 0; });
        EXPECT_EQ(id, c.expected) << c.disabled << c.pressed << c.focused;
    }
}

TEST(FrameWindows, InsideTheFrame)
{
    startQt();
    auto* frame = new QWidget;
    vd::window::setFrameWidget(frame);
    auto* child = new QWidget(frame);
    auto* grandChild = new QWidget(child);
    QWidget outside;
    EXPECT_TRUE(IsInsideFrame(child));
    EXPECT_TRUE(IsInsideFrame(grandChild));
    EXPECT_FALSE(IsInsideFrame(&outside));
    // The frame does not count as inside itself; only its descendants do, at either depth tried
    // here.
    EXPECT_FALSE(IsInsideFrame(frame));
    // The frame widget is shared state, cleared so that later code does not find this test's
    // widget.
    vd::window::setFrameWidget(nullptr);
}
