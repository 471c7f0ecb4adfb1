// The picture popups, tool bar sets, object trees and lists, the object manager and the small dialogs on the
// four-bar example in the real frame (offscreen), with screenshots of the menus and the object manager.
#include <QtTest/QtTest>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ChildPrompt.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectManager.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/SmallDialogRules.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/objmenu/ToolbarSet.h"
#include "shell/platform/ResourceLibrary.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace objmenu;

namespace {

// MEKVORA_REVIEW_DIR in the environment wins over the directory built in as MEKVORA_SCREENS_DIR;
// qgetenv gives an empty array for an unset variable, so unset and empty are treated alike. The
// folder is created on the way, because the tests hand the result straight to QImage::save, which
// does not make folders.
QString ScreensDir()
{
    const QByteArray env = qgetenv("MEKVORA_REVIEW_DIR");
    const QString dir = env.isEmpty() ? QString(MEKVORA_SCREENS_DIR) : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    return dir;
}

// Not empty: the picture has more than one colour.
bool HasContent(const QImage& image)
{
    // A null image has no pixel at (0, 0), so it has to be turned away before the reference colour
    // is read.
    if (image.isNull())
        return false;
    // The top left pixel is the reference, and every third pixel in both directions is compared
    // with it. One differing sample is enough for true; detail that falls wholly between the
    // samples does not count.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Looks at direct children only and compares column 0 exactly, case included. The first match wins
// and no match gives null, so callers assert the result before using it. The parent is
// dereferenced at once and must not be null.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    return nullptr;
}

}  // namespace

// Each test starts with the four-bar model open in a frame and the object menu commands installed.
// The frame, shell, store and listener that the tests use come from the base fixture.
class ObjectWindowsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        OpenFourbar();
        InstallObjectMenuCommands();
    }
    // The hooks hold lambdas that refer to locals of a test body. Clearing them here also covers a
    // test that an ASSERT ended early, and it happens before the base class takes its own things
    // down. The menu anchor, the desktop flag sink and the own-values switch are not among them,
    // so a test that sets one of those resets it itself.
    void TearDown() override
    {
        SetPicturePopupHook({});
        SetPopupHook({});
        SetObjectCreator({});
        TreeFixture::TearDown();
    }
};

TEST_F(ObjectWindowsTest, PicturePopupColumnsAndHint)
{
    std::vector<PictureEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(PictureEntry{i, QStringLiteral("item %1").arg(i), false, {}});
    PicturePopup five(entries, 5);
    // Columns are filled to equal height and the last one takes the remainder: 5 entries give 2 +
    // 2 + 1, and 13 below give 4 + 4 + 4 + 1.
    EXPECT_EQ(five.columns(), (std::vector<int>{2, 2, 1}));
    five.show();
    five.hover(3);
    EXPECT_TRUE(five.hintVisible());
    EXPECT_EQ(five.hintText(), QStringLiteral("item 3"));
    // Index -1 stands for no item under the pointer and takes the hint away.
    five.hover(-1);
    EXPECT_FALSE(five.hintVisible());

    std::vector<PictureEntry> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(PictureEntry{i, QString::number(i), false, {}});
    PicturePopup popup(thirteen, 13);
    EXPECT_EQ(popup.columns(), (std::vector<int>{4, 4, 4, 1}));

    // Escape closes the popup with nothing chosen.
    QTimer::singleShot(50, &popup, [&] { QTest::keyClick(&popup, Qt::Key_Escape); });
    // exec() runs its own event loop and returns only when the popup closes, so the key press has
    // to be queued before the call. The same popup is run again below, and that second run must
    // not keep the -1 of this one.
    EXPECT_EQ(popup.exec(QPoint(100, 100)), -1);
    // A click on an item answers its id.
    QTimer::singleShot(50, &popup, [&] { popup.button(5)->click(); });
    EXPECT_EQ(popup.exec(QPoint(100, 100)), 5);
}

TEST_F(ObjectWindowsTest, ClassMenusCreateOrAnnounce)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // Zero means not found yet. The search walks the type codes 1000 to 1054 and stops as soon as
    // it has both a type with exactly one class and a type with at least two classes to offer, so
    // the test names no particular type for either case.
    int single = 0, several = 0;
    for (int type = 1000; type <= 1054 && (!single || !several); ++type) {
        dmsClassList classes;
        dictionary->CollectClasses(type, classes, false);
        int offered = 0;
        // Only classes marked for the class menu count, and method code 7 is left out. A type with
        // three classes of which one has method 7 therefore offers two at most.
        for (const auto& info : classes)
            if (info->inClassMenu && info->methodCode != 7)
                ++offered;
        // This looks at the whole class list, while the test for several looks at the filtered
        // count. The check on single keeps the first type found.
        if (classes.size() == 1 && !single)
            single = type;
        if (offered >= 2 && !several)
            several = type;
    }
    ASSERT_NE(single, 0);
    ASSERT_NE(several, 0);
    // Pairs of type and method in the order the creator was called; they show what was created
    // without anything entering the model.
    std::vector<std::pair<int, int>> created;
    SetObjectCreator([&](int type, int method) { created.emplace_back(type, method); });
    int popups = 0;
    // The hook answers in place of the user: it looks at the first item's hint and returns 0 as
    // the choice. The counter tells whether a popup was opened at all.
    SetPicturePopupHook([&](PicturePopup& popup) {
        ++popups;
        popup.show();
        popup.hover(0);
        EXPECT_FALSE(popup.hintText().isEmpty());
        return 0;
    });
    // With a single class there is nothing to choose, so the creator is called directly and the
    // popup count stays 0.
    ShowObjectClassMenu(single, 0);
    EXPECT_EQ(popups, 0);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, single);

    // A FLAG in mode 0: method 7 at once.
    ShowObjectClassMenu(1038, 0);
    EXPECT_EQ(created.back(), std::make_pair(1038, 7));

    // Both records are emptied so that the checks below see only what the next call does.
    listener.messages.clear();
    created.clear();
    // In mode 3 the choice is announced and nothing is created: the creator stays silent and
    // message 6054 goes out once, with the type as its first argument. The popup count is still 0
    // from the two calls above, so 1 is this menu alone.
    EXPECT_GE(ShowObjectClassMenu(several, 3), 0);
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(created.empty());
    ASSERT_EQ(listener.Count(6054), 1);
    EXPECT_EQ(std::get<1>(listener.messages.back()), several);
}

// The string's class menu: the typed text and the file name have no keyword, and each still shows a caption of
// its own (the user picks the file name there to choose a file).
TEST_F(ObjectWindowsTest, StringClassMenuNamesEveryClass)
{
    // The captions come from the program's string table, as the frame installs it (the hooks go back however the
    // test ends).
    ASSERT_TRUE(vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR));
    // The member copies the current hooks before they are replaced, and the destructor runs on
    // every way out, a failed ASSERT included. It puts the hooks back first and unloads the
    // library second, since the replacement hook reads from that library.
    const struct KeptHooks {
        dmsFrameHooks hooks = dmsDictionary::FrameHooks();
        ~KeptHooks()
        {
            dmsDictionary::SetFrameHooks(hooks);
            vdwin::resourceLibrary().Unload();
        }
    } kept;
    // Starting from a copy of the installed hooks replaces the string loader and leaves the other
    // hooks as they were.
    dmsFrameHooks hooks = kept.hooks;
    // An id without a string becomes an empty text, which the check for empty captions below then
    // reports.
    hooks.loadResourceString = [](int32_t id) { return vdwin::resourceLibrary().String(id).value_or(std::string()); };
    dmsDictionary::SetFrameHooks(hooks);
    QStringList captions;
    SetPicturePopupHook([&](PicturePopup& popup) {
        popup.show();
        for (int i = 0; i < popup.count(); ++i) {
            popup.hover(i);
            captions << popup.hintText();
        }
        // Answering -1 cancels the menu, so collecting the captions chooses no class.
        return -1;
    });
    ShowObjectClassMenu(1022, 3);
    SetPicturePopupHook({});
    ASSERT_GE(captions.size(), 4);
    for (const QString& caption : captions)
        EXPECT_FALSE(caption.isEmpty()) << captions.join(QStringLiteral(" | ")).toStdString();
    // removeDuplicates() returns how many entries it took out, so 0 means that all captions
    // differ.
    EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(captions.contains(QString::fromUtf8("Имя файла")));
}

// A picture menu opened at a point near an edge of the screen (the type bar's new-object button stands at the
// frame's right edge) is moved left and up until all of it is on the screen, as a menu of the system is; one
// with room stays at its point. Both the menu's own run and the class menu placed at its anchor keep to it.
TEST_F(ObjectWindowsTest, PictureMenusStayOnTheScreen)
{
    // The available geometry leaves out areas the system reserves. QRect::right() and bottom() are
    // the last pixels inside, left + width - 1, so a menu that ends exactly at the edge has the
    // same right() as the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<PictureEntry> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(PictureEntry{i, QStringLiteral("class %1").arg(i), false, {}});
    // Where the menu is opened, and whether it must come back from the right or the bottom edge: moved back, it
    // ends at that edge (no further), and keeps its place along the other.
    struct Case {
        const char* where;
        QPoint at;
        bool fromRight;
        bool fromBottom;
    };
    // The first three points leave too little room on one side or both: 20 pixels to the right
    // edge, for example, cannot hold thirteen items. The last point has room and must come back
    // unchanged.
    const Case cases[] = {
        {"the bottom right corner", screen.bottomRight() - QPoint(5, 5), true, true},
        {"the right edge", QPoint(screen.right() - 20, screen.top() + 40), true, false},
        {"the bottom edge", QPoint(screen.left() + 40, screen.bottom() - 10), false, true},
        {"room all round", screen.topLeft() + QPoint(30, 30), false, false},
    };
    for (const Case& c : cases) {
        PicturePopup popup(thirteen, 13);
        QRect shown;
        // The place is measured while exec() is running, when the popup is on the screen.
        // choose(-1) then ends the loop; without it exec() would not return.
        QTimer::singleShot(50, &popup, [&] {
            // Where the menu was put: the test platform sets a shown window off by frame margins it draws none of.
            const QMargins margins = popup.windowHandle() ? popup.windowHandle()->frameMargins() : QMargins();
            shown = QRect(popup.pos() - QPoint(margins.left(), margins.top()), popup.size());
            popup.choose(-1);
        });
        popup.exec(c.at);
        // A null rectangle means the timer never got to measure the popup, and the comparisons
        // below would say nothing.
        ASSERT_FALSE(shown.isNull()) << c.where;
        EXPECT_TRUE(screen.contains(shown))
            << c.where << ": " << shown.x() << "," << shown.y() << " " << shown.width() << " x " << shown.height();
        // Along an axis that needs a move the menu must touch the edge, so moving it too far fails
        // as well; along the other axis it must keep the requested coordinate.
        if (c.fromRight)
            EXPECT_EQ(shown.right(), screen.right()) << c.where;
        else
            EXPECT_EQ(shown.left(), c.at.x()) << c.where;
        if (c.fromBottom)
            EXPECT_EQ(shown.bottom(), screen.bottom()) << c.where;
        else
            EXPECT_EQ(shown.top(), c.at.y()) << c.where;
    }

    // The class menu of a type with several classes, anchored at the screen's right edge.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    int several = 0;
    for (int type = 1000; type <= 1054 && !several; ++type) {
        dmsClassList classes;
        dictionary->CollectClasses(type, classes, false);
        int offered = 0;
        for (const auto& info : classes)
            if (info->inClassMenu && info->methodCode != 7)
                ++offered;
        if (offered >= 2)
            several = type;
    }
    ASSERT_NE(several, 0);
    SetObjectCreator([](int, int) {});
    // The anchor leaves two pixels to the right edge, so the menu has to move left. The lambda
    // refers to a local of this test, which is why the anchor is cleared right after the menu
    // call.
    SetMenuAnchor([&] { return std::optional<QPoint>(QPoint(screen.right() - 2, screen.top() + 300)); });
    QRect placed;
    QImage picture;
    SetPicturePopupHook([&](PicturePopup& popup) {
        // The position is read before show(), so it is the place the class menu itself chose, and
        // the frame margins corrected for above do not come into it.
        placed = QRect(popup.pos(), popup.size());
        popup.show();
        picture = popup.grab().toImage();
        return -1;
    });
    ShowObjectClassMenu(several, 0);
    SetMenuAnchor({});
    ASSERT_FALSE(placed.isNull());
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << " x "
                                         << placed.height() << " on a screen " << screen.width() << " x "
                                         << screen.height();
    EXPECT_TRUE(HasContent(picture));
    picture.save(ScreensDir() + "/class-menu-at-the-right-edge.png");
}

// The object manager's object list dialog is named as the menu item that opens it, and its title field has its
// caption: the window read "ObjectManager", the name of its template, and the field stood alone above the tree.
TEST_F(ObjectWindowsTest, TheObjectManagersListIsNamedAsItsMenuItem)
{
    QString windowTitle;
    QString caption;
    // The hook stands in for running the dialog: it reads the texts and answers Rejected, which
    // makes OpenObjectManager return null.
    vdwin::setModalHook([&](QDialog& dialog) {
        windowTitle = dialog.windowTitle();
        // The caption is recognised by its buddy link to the title field, not by its place in the
        // layout. The field is checked for null first, because a label without a buddy also
        // answers null and would otherwise match.
        if (auto* list = qobject_cast<ObjectListDialog*>(&dialog))
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                if (list->titleField() && label->buddy() == list->titleField())
                    caption = label->text();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(OpenObjectManager(), nullptr);
    // The hook above writes to locals of this test, so it is replaced before they go out of scope;
    // a dialog that comes later is answered with Ok.
    vdwin::setModalHook([](QDialog&) { return int(QMessageBox::Ok); });
    EXPECT_EQ(windowTitle, QString::fromUtf8("Менеджер объектов"));
    EXPECT_EQ(caption, QString::fromUtf8("Заголовок:"));
}

TEST_F(ObjectWindowsTest, ToolbarSetFindsCommandsAcrossItsBars)
{
    QWidget dialog;
    dialog.resize(300, 200);
    auto* small = new QWidget(&dialog);
    // The placeholder is 20 x 20 and the button 24 x 24, so the bar takes the button's size plus
    // 8: 24 + 8 = 32 each way.
    small->setGeometry(10, 10, 20, 20);
    ToolbarSet set(&dialog);
    QPixmap picture(24, 24);
    picture.fill(Qt::red);
    QToolBar* first = set.AddToolbar(small, 7, true, -1, picture, QSize(24, 24));
    ASSERT_NE(first, nullptr);
    // A placeholder smaller than the button: 8 pixels larger than the button.
    EXPECT_EQ(first->size(), QSize(32, 32));
    // Command 7 now stands in two bars, with tip -1 in the first and 12 in the second. That shows
    // which calls stop at the first bar and which reach every bar.
    set.AddToolbarAt(QPoint(100, 10), 7, true, 12, picture, QSize(24, 24));
    set.AddToolbarAt(QPoint(150, 10), 9, false, 13, picture, QSize(24, 24));
    set.CheckButton(7, true);
    EXPECT_TRUE(first->actions()[0]->isChecked());
    EXPECT_FALSE(set.Toolbar(1)->actions()[0]->isChecked());  // the first bar only
    set.DisableButton(9);
    EXPECT_FALSE(set.IsButtonEnabled(9));
    EXPECT_FALSE(set.IsButtonChecked(42));
    QPixmap other(24, 24);
    other.fill(Qt::blue);
    set.SetButtonImage(7, other);
    // Unlike the check mark, a new image goes to every bar that holds the command, so both icons
    // must turn blue.
    EXPECT_EQ(first->actions()[0]->icon().pixmap(24, 24).toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    EXPECT_EQ(set.Toolbar(1)->actions()[0]->icon().pixmap(24, 24).toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    // Starting at 0 shows that the -1 was written by the call. Here -1 is the tip the first bar
    // was given; whether the command was found is told by the return value alone.
    int tip = 0;
    EXPECT_TRUE(set.GetButtonTip(7, tip));
    EXPECT_EQ(tip, -1);
    EXPECT_FALSE(set.GetButtonTip(42, tip));
    EXPECT_TRUE(set.GetButtonRect(42).isEmpty());
}

TEST_F(ObjectWindowsTest, TreesAndListsOfObjects)
{
    QTreeWidget tree;
    QTreeWidgetItem* root = FillObjectTree(&tree, Root(), 1);
    ASSERT_NE(root, nullptr);
    // The root model's item is titled with the project's file (it had only an icon).
    EXPECT_EQ(root->text(0), QStringLiteral("[fourbar.mlr]"));
    QTreeWidgetItem* crank = ChildNamed(root, "crank");
    ASSERT_NE(crank, nullptr);
    ASSERT_TRUE(OnTreeItemExpand(&tree, crank, 1));
    // The count is kept so that the refill after a collapse can be compared with the first
    // filling.
    const int children = crank->childCount();
    EXPECT_GT(children, 0);
    // Closing drops the branch, opening fills it again from the model.
    OnTreeItemCollapse(&tree, crank);
    EXPECT_EQ(crank->childCount(), 0);
    EXPECT_TRUE(OnTreeItemExpand(&tree, crank, 1));
    EXPECT_EQ(crank->childCount(), children);
    // The root is neither emptied nor refilled.
    const int top = root->childCount();
    OnTreeItemCollapse(&tree, root);
    EXPECT_EQ(root->childCount(), top);
    EXPECT_FALSE(OnTreeItemExpand(&tree, root, 1));
    // Found deep down with the way opened; other branches closed again.
    dmsPassport* cm = Object("crankCm");
    QTreeWidgetItem* hit = FindTreeItemByObject(&tree, cm, true);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(TreeItemObject(hit), cm);

    QListWidget list;
    // The default single selection would drop item 2 as soon as item 0 is selected below, and only
    // one row would be removed.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(AddObjectToListView(&list, Object("crank"), false));
    // An object already in the list is refused with false and adds no second row.
    EXPECT_FALSE(AddObjectToListView(&list, Object("crank"), false));
    EXPECT_EQ(list.count(), 1);
    AddObjectToListView(&list, Object("coupler"), false);
    AddObjectToListView(&list, Object("rocker"), false);
    // The rows are selected in reverse order, and removal has to cope with shifting numbers: once
    // row 0 is gone, the former row 2 is row 1. Crank and rocker must go, and coupler must be the
    // one left.
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    RemoveSelectedListItems(&list);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(ListItemObject(list.item(0)), Object("coupler"));

    // Kind 4 never takes an assembly.
    tree.setCurrentItem(root);
    QListWidget chosen;
    AddTreeSelectionToList(&tree, &chosen, 4, false, true, false);
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(ObjectWindowsTest, ObjectListDialogKeepsItsOwnKind)
{
    std::vector<dmsPassport*> result;
    std::string title = "board";
    ObjectListDialogIds ids;
    // Kind 4 refuses the root assembly: the first add() leaves the list empty, while the crank,
    // which is a child of it, is taken.
    ids.kind = 4;
    ObjectListDialog dialog("ObjectManager", ids, result, title);
    dialog.tree()->setCurrentItem(dialog.tree()->topLevelItem(0));
    dialog.add();
    EXPECT_EQ(dialog.list()->count(), 0);
    QTreeWidgetItem* crank = ChildNamed(dialog.tree()->topLevelItem(0), "crank");
    ASSERT_NE(crank, nullptr);
    dialog.tree()->setCurrentItem(crank);
    dialog.add();
    EXPECT_EQ(dialog.list()->count(), 1);
    // The caller's vector receives the objects on accept; it was empty until here.
    dialog.accept();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], Object("crank"));
}

TEST_F(ObjectWindowsTest, ObjectManagerLabelsIconsAndCommands)
{
    ObjectManager manager({Object("couplerCentre"), Object("crankPin"), Object("holder")}, "test");
    // The limit counts the dots: "couplerCentre" has 13 characters and becomes 7 of them plus
    // "...", while "crankPin" with 8 fits and stays whole.
    manager.setLabelLength(10);
    manager.BuildToolbar();
    ASSERT_NE(manager.toolbar(), nullptr);
    ASSERT_EQ(manager.toolbar()->actions().size(), 3);
    EXPECT_EQ(manager.toolbar()->actions()[0]->text(), QStringLiteral("coupler..."));
    EXPECT_EQ(manager.toolbar()->actions()[1]->text(), QStringLiteral("crankPin"));
    EXPECT_EQ(manager.actions()[2], DefaultObjectCommand(Object("holder")));
    manager.show();
    // Taken with the small icons as the base for the height comparison after the change to 32
    // pixels.
    const QSize small = manager.size();
    manager.setIconSize(32);
    manager.BuildToolbar();
    EXPECT_EQ(manager.toolbar()->iconSize(), QSize(32, 32));
    EXPECT_GT(manager.size().height(), small.height());
    // No labels with a length of 3 or less.
    manager.setLabelLength(3);
    manager.BuildToolbar();
    EXPECT_EQ(manager.toolbar()->toolButtonStyle(), Qt::ToolButtonIconOnly);

    const QSize sizes[] = {QSize(1366, 768), QSize(1920, 1080)};
    for (const QSize& screen : sizes) {
        frame->resize(screen);
        manager.setLabelLength(20);
        manager.setIconSize(16);
        manager.BuildToolbar();
        const QImage image = manager.grab().toImage();
        EXPECT_TRUE(HasContent(image));
        EXPECT_LE(image.width(), screen.width());
        // A bar narrower than its minimum hint would not have the room its own layout asks for.
        EXPECT_GE(manager.toolbar()->width(), manager.toolbar()->minimumSizeHint().width());
        image.save(ScreensDir() + QStringLiteral("/object-manager-%1x%2.png").arg(screen.width()).arg(screen.height()));
    }
}

TEST_F(ObjectWindowsTest, WindowSizeDialogLinksItsFields)
{
    // The values are the ratio 4 to 3, then width 100 and height 75.
    WindowSizeRequest request{4, 3, 100, 75};
    CustomWindowSizeDialog dialog(request);
    dialog.widthField()->setText("400");
    // Leaving the width field works out the height from the ratio: 400 * 3 / 4 = 300.
    dialog.FieldLeft(true);
    EXPECT_EQ(dialog.heightField()->text(), QStringLiteral("300"));
    dialog.widthField()->setText("abc");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);  // kept open
    // A text that is no number must not reach the request, so the old width is still there after
    // accept().
    EXPECT_EQ(request.width, 100);
    dialog.widthField()->setText("400");
    dialog.accept();
    EXPECT_EQ(request.width, 400);
    EXPECT_EQ(request.height, 300);
}

TEST_F(ObjectWindowsTest, AssemblyParameterDialogIgnoresPicksOfTheAssembly)
{
    AssemblyParameterDialog dialog(Root(), false);
    QTreeWidgetItem* root = dialog.tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* point = ChildNamed(root, "B");
    ASSERT_NE(point, nullptr);
    dialog.tree()->setCurrentItem(point);
    // The size is noted because a refused pick must not leave a new object in the store.
    const std::size_t objects = store->objectList.Size();
    EXPECT_FALSE(dialog.Pick(Root()));
    EXPECT_FALSE(dialog.Pick(Object("B")));
    EXPECT_EQ(store->objectList.Size(), objects);
    AssemblyParameterDialog readOnly(Root(), true);
    readOnly.tree()->setCurrentItem(ChildNamed(readOnly.tree()->topLevelItem(0), "B"));
    EXPECT_FALSE(readOnly.Pick(Object("C")));
}

TEST_F(ObjectWindowsTest, PopupOfAJointAndItsFlagSubmenuFitOnScreen)
{
    dmsPassport* joint = Object("crankPin");
    const QSize sizes[] = {QSize(1366, 768), QSize(1920, 1080)};
    for (const QSize& screen : sizes) {
        frame->resize(screen);
        MenuBuildInput input;
        input.menuObject = joint;
        input.clickedObject = joint;
        // The objects the menu acts on are shared state outside the menu itself; they are set
        // before the menu is built and cleared at the end of each pass.
        SetMenuObjects(joint, joint);
        const Menu description = BuildObjectMenu(input);
        QMenu menu(frame);
        FillQMenu(menu, description);
        // popup() returns at once, unlike exec(), so the short wait lets the event loop show and
        // lay out the menu before its geometry is read.
        menu.popup(QPoint(screen.width() / 2, 10));
        QTest::qWait(20);
        const QRect shown = menu.geometry();
        EXPECT_LE(shown.width(), screen.width());
        EXPECT_LE(shown.height(), screen.height());
        EXPECT_GE(shown.width(), menu.sizeHint().width());
        const QImage image = menu.grab().toImage();
        EXPECT_TRUE(HasContent(image));
        image.save(ScreensDir() +
                   QStringLiteral("/object-menu-joint-%1x%2.png").arg(screen.width()).arg(screen.height()));
        // The last submenu: a flag submenu (visibility of the joint).
        QList<QAction*> actions = menu.actions();
        // The list is a copy, so reversing it leaves the menu alone and makes the first submenu
        // met in the loop the last one in the menu.
        std::reverse(actions.begin(), actions.end());
        for (QAction* action : actions)
            if (QMenu* sub = action->menu()) {
                sub->popup(QPoint(screen.width() / 2 + shown.width(), 10));
                QTest::qWait(20);
                EXPECT_LE(sub->geometry().width(), screen.width());
                const QImage subImage = sub->grab().toImage();
                EXPECT_TRUE(HasContent(subImage));
                subImage.save(ScreensDir() +
                              QStringLiteral("/object-menu-flags-%1x%2.png").arg(screen.width()).arg(screen.height()));
                sub->hide();
                break;
            }
        menu.hide();
        ClearMenuObjects();
    }
}

TEST_F(ObjectWindowsTest, ChildPromptOverTheEditor)
{
    QPlainTextEdit editor;
    editor.setPlainText("crank.");
    editor.moveCursor(QTextCursor::End);
    editor.show();
    // Bodies hold their points and nodes: the crank's children are listed.
    ChildPrompt* prompt = ShowChildPrompt(Object("crank"), &editor);
    ASSERT_NE(prompt, nullptr);
    ASSERT_GT(prompt->count(), 0);
    const QString first = prompt->item(0)->text();
    // Typing the first letter of the first child selects row 0, and Enter then puts that name
    // behind the dot in the editor.
    EXPECT_TRUE(prompt->Character(first.toStdString()[0]));
    EXPECT_EQ(prompt->currentRow(), 0);
    EXPECT_FALSE(prompt->Key(ChildPromptState::Key::Enter));
    EXPECT_TRUE(editor.toPlainText().startsWith("crank." + first)) << editor.toPlainText().toStdString();
    // Deferred deletions wait for an event loop that this test does not return to, so they are
    // sent by hand. After that the old pointer must not be used until it is assigned again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentChildPrompt(), nullptr);

    // A model change closes an open prompt; an object without children opens none.
    prompt = ShowChildPrompt(Object("crank"), &editor);
    ASSERT_NE(prompt, nullptr);
    shell->Broadcast(6038, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentChildPrompt(), nullptr);
    EXPECT_EQ(ShowChildPrompt(Object("axis"), &editor), nullptr);
}

TEST_F(ObjectWindowsTest, RelativeNamesDropOneComponentPerLevel)
{
    dmsPassport* cm = Object("crankCm");
    ASSERT_NE(cm, nullptr);
    dmsPassport* owner = cm->GetOwner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(RelativeObjectName(owner, cm), "crankCm");
    // The second level can be checked only if the owner has an owner itself. The expected text is
    // the full name without its first component, so a.b.c would be expected as b.c.
    if (owner->GetOwner()) {
        EXPECT_EQ(RelativeObjectName(owner->GetOwner(), cm),
                  FullDottedName(cm).substr(FullDottedName(cm).find('.') + 1));
    }
}

TEST_F(ObjectWindowsTest, FlagKeyAndTypeIconMenusAnswerTheirWindow)
{
    int answered = -1;
    SetPicturePopupHook([](PicturePopup& popup) {
        popup.show();
        popup.hover(1);
        EXPECT_TRUE(popup.hintVisible());
        return popup.count() == 3 ? 1 : -1;  // the list ends at 1055: three items
    });
    // The popup answers an id, which is the type code and not the row: the hook returns 1 and the
    // callback gets type 1, although row 1 holds 1012. The 1014 after the end mark 1055 is not
    // offered.
    ShowTypeIconMenu({1, 1012, 1013, 1055, 1014}, 2, [&](int type) { answered = type; });
    EXPECT_EQ(answered, 1);
    answered = -1;
    SetPicturePopupHook([](PicturePopup& popup) { return popup.count() == 3 ? 1013 : -1; });
    ShowTypeIconMenu({1, 1012, 1013, 1055}, 2, [&](int type) { answered = type; });
    EXPECT_EQ(answered, 1013);
    // Cancelling sends nothing.
    answered = -1;
    SetPicturePopupHook([](PicturePopup&) { return -1; });
    // The callback is not called on a cancel, so the value keeps the -1 it was reset to.
    ShowFlagKeyValueMenu(4, [&](int value) { answered = value; });
    EXPECT_EQ(answered, -1);
}

TEST_F(ObjectWindowsTest, TableFilesAreComparedAsPathsInTheirOwnCase)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path("/data/project");
    EXPECT_EQ(TableFilePath("run.tbl", folder), fs::path("/data/project/run.tbl"));
    // The step into sub and back is folded away while the capitals of the file name stay; an
    // absolute name, as in the next check, ignores the folder.
    EXPECT_EQ(TableFilePath("sub/../Run.TBL", folder), fs::path("/data/project/Run.TBL"));
    EXPECT_EQ(TableFilePath("/abs/x.tb2", folder), fs::path("/abs/x.tb2"));
    // Case is kept: two names that differ only in case are two files here.
    EXPECT_NE(TableFilePath("run.tbl", folder), TableFilePath("RUN.TBL", folder));
}

TEST_F(ObjectWindowsTest, EscapeInTheDialogsChangesNothing)
{
    WindowSizeRequest request{4, 3, 100, 75};
    CustomWindowSizeDialog dialog(request);
    dialog.widthField()->setText("400");
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // A dialog that was never accepted also has the result 0, which equals Rejected, so the
    // untouched width is what shows that the typed 400 was dropped.
    EXPECT_EQ(request.width, 100);
    // The vector starts with an object in it, so a dialog that emptied or replaced it on Escape
    // would be noticed.
    std::vector<dmsPassport*> result{Object("crank")};
    std::string title = "t";
    ObjectListDialog list("BoardDialog", ObjectListDialogIds{}, result, title);
    list.show();
    QTest::keyClick(&list, Qt::Key_Escape);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], Object("crank"));
}

TEST_F(ObjectWindowsTest, DefaultValueMenuOffersTheParameterDefault)
{
    // It starts as true so that the false checked below must have been written by the call.
    bool isDefault = true;
    EXPECT_EQ(DefaultValueItemText(Object("crank"), Object("B"), 1, isDefault), "1) B");
    EXPECT_FALSE(isDefault);

    const dmsDictionary* dictionary = dmsDictionary::Instance();
    dmsPassport* joint = Object("crankPin");
    const int slot = dictionary->FindParamByKey(joint->TypeCode(), joint->MethodCode(), 3);
    ASSERT_GE(slot, 0);
    QStringList texts;
    // The hook records the item texts and takes the first item, or answers -1 for an empty menu.
    SetPopupHook([&](QMenu& menu) {
        for (QAction* action : menu.actions())
            texts << action->text();
        return menu.actions().isEmpty() ? -1 : 0;
    });
    listener.messages.clear();
    const int chosen = ShowDefaultValueMenu(joint, slot);
    ASSERT_EQ(texts.size(), 1) << "no default for the switch";
    EXPECT_TRUE(texts[0].startsWith("1) "));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(listener.Count(6040), 1);
    // With the desktop's own-values switch on the menu is empty.
    texts.clear();
    SetDesktopOwnValuesOnly([] { return true; });
    EXPECT_EQ(ShowDefaultValueMenu(joint, slot), -1);
    EXPECT_TRUE(texts.isEmpty());
    // The switch outlives the test, and TearDown does not reset it.
    SetDesktopOwnValuesOnly({});
}

TEST_F(ObjectWindowsTest, AssemblyParameterDialogClosesOnEnterOrEscapeAndReadOnlyRefusesEdits)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        AssemblyParameterDialog dialog(Root(), false);
        dialog.show();
        // Checked first, so that the dialog being hidden afterwards can only come from the key.
        ASSERT_TRUE(dialog.isVisible());
        QTest::keyClick(&dialog, key);
        EXPECT_FALSE(dialog.isVisible());
    }
    AssemblyParameterDialog readOnly(Root(), true);
    EXPECT_EQ(readOnly.tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    AssemblyParameterDialog writable(Root(), false);
    EXPECT_EQ(writable.tree()->editTriggers(), QAbstractItemView::EditKeyPressed);
}

TEST_F(ObjectWindowsTest, AFlagValueGoesToTheOpenDesktopElseToThePickedFlag)
{
    dmsPassport* joint = Object("crankPin");
    ASSERT_NE(joint, nullptr);
    ASSERT_TRUE(RunObjectCommandFor(10010, joint));  // a flag object of value 7 in the on/off slot
    const int slot = dmsDictionary::Instance()->FindParamByKey(joint->TypeCode(), joint->MethodCode(), 3);
    ASSERT_GE(slot, 0);
    auto* flag = dynamic_cast<dmsFLAG*>(joint->GetParamRaw(slot));
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->FlagValue(), 7);
    SetPicturePopupHook([](PicturePopup&) { return 6; });
    std::vector<int> sent;
    bool desktopOpen = true;
    // The sink's return value says whether the desktop took the value. It reads desktopOpen by
    // reference, so the same sink serves both halves of the test.
    SetDesktopFlagSink([&](int value) {
        sent.push_back(value);
        return desktopOpen;
    });
    SetPickedFlag(flag, joint);
    // The menu answers the chosen value 6 in both halves; only where the value goes differs.
    EXPECT_EQ(ShowFlagValueMenu(joint->TypeCode(), joint->MethodCode(), slot), 6);
    EXPECT_EQ(sent, std::vector<int>{6});
    EXPECT_EQ(flag->FlagValue(), 7);  // the desktop took it
    desktopOpen = false;
    SetPickedFlag(flag, joint);
    EXPECT_EQ(ShowFlagValueMenu(joint->TypeCode(), joint->MethodCode(), slot), 6);
    EXPECT_EQ(flag->FlagValue(), 6);  // no desktop: the picked flag gets the value
    // The sink refers to locals of this test and is not cleared by TearDown, so it has to go here.
    SetDesktopFlagSink({});
}
