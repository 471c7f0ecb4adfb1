// The project tree model and its type-filter proxy, and the project filter dialog over a hand-built tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "PrePostUI/dlgs/project/FilterSettingsDialog.h"
#include "PrePostUI/dlgs/project/ObjectTreeModel.h"
#include "shell/platform/QtBridge.h"

namespace {

using namespace vd::window;

// Exercises three layers over one small tree: the item model, the proxy that hides rows by type,
// and the dialog that edits a filter record with their help. The same builder fills the model's
// root directly and is handed to the dialog. A recursive listing turns whatever a model exposes
// into a flat list of names, so filtered results compare as plain text. The dialog fixture diverts
// modal boxes into a list, which lets warnings be checked without a user. Edits stay inside the
// dialog until it is accepted.
QApplication& App()
{
    // The application refers to argc and argv throughout its life, hence static storage.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Appends an item under parent and returns it so that children can be added to it in turn. The
// full name joins the parent's with a dot, giving "b.p" for p under b; the project has an empty
// full name, so its direct children keep their bare names.
objectItem* add(objectItem& parent, const QString& name, int type, std::set<int> types)
{
    auto item = std::make_unique<objectItemFilter>();
    item->name = name;
    item->fullName = parent.fullName.isEmpty() ? name : parent.fullName + QLatin1Char('.') + name;
    item->typeCode = item->targetTypeCode = type;
    item->types = std::move(types);
    item->parent = &parent;
    // Taken before the move empties item. The pointer stays valid when the children vector grows,
    // since only the owning pointers are relocated.
    objectItem* self = item.get();
    parent.children.push_back(std::move(item));
    return self;
}

// The project (type -1) holding: cosim (1054), cmd (1801), big (1055), the body b (1012) with its point b.p
// (1011), a point q whose branch set lacks 1011, and a sub-model sub holding the scalar sub.s and, again, b.p's
// full name (a duplicate met later in pre-order).
void buildTree(objectItem* root)
{
    auto project = std::make_unique<objectItem>();
    project->name = QStringLiteral("<новый>");
    project->parent = root;
    // The set lists the types found in the branch, not just the item's own, and lets the filter
    // keep a parent whose descendant matches.
    project->types = {1054, 1801, 1055, 1012, 1011, 1002, 1021};
    objectItem& p = *project;
    root->children.push_back(std::move(project));
    add(p, QStringLiteral("cosim"), 1054, {1054});
    add(p, QStringLiteral("cmd"), 1801, {1801});
    add(p, QStringLiteral("big"), 1055, {1055});
    // b carries 1011 as well as its own 1012 because of the point added below it.
    objectItem* b = add(p, QStringLiteral("b"), 1012, {1012, 1011});
    add(*b, QStringLiteral("p"), 1011, {1011});
    add(p, QStringLiteral("q"), 1011, {});
    objectItem* sub = add(p, QStringLiteral("sub"), 1002, {1002, 1021});
    add(*sub, QStringLiteral("s"), 1021, {1021});
    // The row shows "x", but its full name is overwritten next, so that a lookup of "b.p" has two
    // candidates.
    objectItem* again = add(*sub, QStringLiteral("x"), 1021, {1021});
    again->fullName = QStringLiteral("b.p");
}

// Lists display texts in pre-order, each row followed by its children. It asks the model rather
// than a view, so collapsed rows are included.
QStringList shownRows(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList out;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex index = model.index(i, 0, parent);
        out << index.data().toString();
        out += shownRows(model, index);
    }
    return out;
}

TEST(ObjectTree, TheModelAndItsTypeFilter)
{
    App();
    ObjectTreeModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Дерево проекта"));
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    // The items go straight into the root with no model signal sent here, so this comes before any
    // index is taken or proxy attached.
    buildTree(model.rootItem);
    const QModelIndex project = model.index(0, 0);
    EXPECT_FALSE(model.parent(project).isValid());
    // Row 3 follows cosim, cmd and big.
    const QModelIndex b = model.index(3, 0, project);
    EXPECT_EQ(b.data().toString(), QStringLiteral("b"));
    // Going down to the point and back up must give an index equal to the one it started from.
    EXPECT_EQ(model.parent(model.index(0, 0, b)), b);
    EXPECT_EQ(b.data(Qt::ToolTipRole).toString(), QStringLiteral("b"));
    EXPECT_EQ(b.data(kItemRole).value<objectItem*>(), model.itemFromIndex(b));
    EXPECT_FALSE(b.data(Qt::EditRole).isValid());
    EXPECT_FALSE(b.data(Qt::StatusTipRole).isValid());
    EXPECT_EQ(model.columnCount(), 1);
    // cosim is a leaf, so it reports no rows.
    EXPECT_EQ(model.rowCount(model.index(0, 0, project).siblingAtColumn(0)), 0);
    // The first of two equal full names in pre-order: the body's point, not the later one in sub.
    const QModelIndex found = model.findItemByFullName(QStringLiteral("b.p"));
    EXPECT_EQ(found.parent(), b);
    EXPECT_FALSE(model.findItemByFullName(QStringLiteral("none")).isValid());

    ObjectFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    EXPECT_EQ(shownRows(proxy).size(), 10);  // empty filter: every row
    // The set {-1} is not the same as an empty filter: it drops two of the ten rows, big and cmd.
    proxy.setTypeFilter(typeSet({-1}));
    EXPECT_EQ(shownRows(proxy),
              (QStringList{"<новый>", "cosim", "b", "p", "q", "sub", "s", "x"}));  // 1055 and 1801 hidden
    proxy.setTypeFilter(typeSet({1011}));
    // The body shows through its branch; q, a point whose branch set lacks 1011, is hidden; -1 is shown.
    EXPECT_EQ(shownRows(proxy), (QStringList{"<новый>", "b", "p"}));
    // No item in the tree has 1036 in its set, which leaves the project row alone.
    proxy.setTypeFilter(typeSet({1036}));
    EXPECT_EQ(shownRows(proxy), (QStringList{"<новый>"}));
}

TEST(ObjectTree, AFilterChangeKeepsTheExpandedRowsAndTreatsAnySourceAlike)
{
    App();
    ObjectTreeModel model;
    buildTree(model.rootItem);
    const QModelIndex project = model.index(0, 0);
    const QModelIndex b = model.index(3, 0, project);
    // Leaves never have children; branches may.
    EXPECT_TRUE(model.flags(model.index(0, 0, b)) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(model.flags(b) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(model.flags(project) & Qt::ItemNeverHasChildren);
    EXPECT_TRUE(model.flags(b) & Qt::ItemIsEnabled);

    ObjectFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setTypeFilter(typeSet({-1}));
    QTreeView view;
    view.setModel(&proxy);
    // Expanded while the wide filter is active, so there is state to lose when the filter changes.
    // A model reset would collapse the view.
    view.expandAll();
    // An item passes if its branch set holds either type: b and p through 1011, sub, s and x
    // through 1021. cosim now disappears.
    proxy.setTypeFilter(typeSet({1011, 1021}));
    EXPECT_EQ(shownRows(proxy), (QStringList{"<новый>", "b", "p", "sub", "s", "x"}));
    EXPECT_TRUE(view.isExpanded(proxy.mapFromSource(project)));
    EXPECT_TRUE(view.isExpanded(proxy.mapFromSource(b)));
    // Source row 5 is sub. The view works on proxy indexes, so source indexes have to be mapped
    // before asking about expansion.
    EXPECT_TRUE(view.isExpanded(proxy.mapFromSource(model.index(5, 0, project))));

    // Over another model that hands out the items through their role, the same rows are shown.
    QSortFilterProxyModel passThrough;
    // This plain proxy is not an ObjectTreeModel, so the outer filter can reach the items only
    // through the item role, which the proxy forwards.
    passThrough.setSourceModel(&model);
    ObjectFilterProxyModel outer;
    outer.setSourceModel(&passThrough);
    for (const TypeSet& types : {typeSet({-1}), typeSet({1011}), typeSet({1011, 1021}), typeSet({1036})}) {
        proxy.setTypeFilter(types);
        outer.setTypeFilter(types);
        EXPECT_EQ(shownRows(outer), shownRows(proxy));
    }
    // Switching the outer proxy over to the tree model itself takes the direct way and agrees.
    outer.setSourceModel(&model);
    outer.setTypeFilter(typeSet({1011}));
    EXPECT_EQ(shownRows(outer), (QStringList{"<новый>", "b", "p"}));
}

class FilterDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Records message box texts and returns at once, so a warning raised by the dialog does
        // not wait for a click.
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                boxes << box->text();
            return 0;
        });
    }
    // The hook captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { vdwin::setModalHook(nullptr); }
    QStringList boxes;
};

TEST_F(FilterDialogTest, ButtonsListAndSwitchChangeTheRecordOnlyOnAccept)
{
    FilterConfig config;
    config.typeShown = {{1012, true}, {1021, false}};
    config.names = {"b", "gone", "sub"};
    config.enabled = false;
    // A copy of the starting record, against which the later checks prove that editing left the
    // original alone.
    const FilterConfig filled = config;
    FilterSettingsDialog dialog(&config);
    // Supplies the tree against which the names are checked: "b" and "sub" exist there, "gone"
    // does not.
    dialog.setTreeBuilder(buildTree);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Управление доступом к объектам"));
    ASSERT_EQ(dialog.buttons().size(), 37);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget_out"));
    ASSERT_EQ(list->count(), 2);  // a name the tree lacks is dropped
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("b"));
    EXPECT_TRUE(dialog.findChild<QToolButton*>(QStringLiteral("toolButton_body"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QToolButton*>(QStringLiteral("toolButton_scalar"))->isChecked());
    // The chooser starts on "Все объекты".
    auto* chooser = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_objectType"));
    EXPECT_EQ(chooser->count(), 42);
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("Все объекты"));
    // Index 39 is the fortieth entry; one chooser entry may stand for several types, here four.
    EXPECT_EQ(chooser->itemData(39).value<TypeSet>(), typeSet({1013, 1033, 1014, 1017}));
    // The first chooser entry therefore maps to {-1}, which still hides 1055 and 1801, and not to
    // an empty filter.
    EXPECT_EQ(dialog.proxyModel()->typeFilter(), typeSet({-1}));

    // Applies a fixed selection of fifteen types, whatever was checked before.
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_mask"))->click();
    QList<int> open;
    for (auto it = dialog.buttons().begin(); it != dialog.buttons().end(); ++it)
        if (it.key()->isChecked())
            open << it.value();
    // The map is keyed by button, so its order says nothing about the type codes; sorting makes
    // the comparison stable.
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open,
              (QList<int>{1002, 1003, 1005, 1006, 1007, 1008, 1012, 1013, 1014, 1015, 1017, 1018, 1019, 1027, 1042}));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_open"))->click();
    for (auto it = dialog.buttons().begin(); it != dialog.buttons().end(); ++it)
        EXPECT_TRUE(it.key()->isChecked());
    // The bulk buttons change type switches and leave the list of names untouched.
    EXPECT_EQ(list->count(), 2);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_close"))->click();
    for (auto it = dialog.buttons().begin(); it != dialog.buttons().end(); ++it)
        EXPECT_FALSE(it.key()->isChecked());
    auto* on = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_on"));
    EXPECT_EQ(on->text(), QStringLiteral("Вкл. фильтр "));
    // setChecked emits toggled but not clicked, so the caption has to follow the checked state.
    on->setChecked(true);
    EXPECT_EQ(on->text(), QStringLiteral("Выкл. фильтр"));

    // Double clicks: the project row nothing, a first-level object once, a deeper one a warning.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // Emits the view's signal directly, so the tree need not be on screen. The view shows proxy
    // rows, hence the mapping from the source index.
    const auto click = [&](const QModelIndex& source) {
        emit tree->doubleClicked(dialog.proxyModel()->mapFromSource(source));
    };
    const QModelIndex project = dialog.treeModel()->index(0, 0);
    click(project);
    click(dialog.treeModel()->index(0, 0, project));  // cosim
    // A repeated double click adds no duplicate: two entries plus cosim make three.
    click(dialog.treeModel()->index(0, 0, project));
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(boxes.isEmpty());
    // The lookup returns the point inside b, which lies one level too deep and so brings the
    // warning instead of a new entry.
    click(dialog.treeModel()->findItemByFullName(QStringLiteral("b.p")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("В фильтры можно вносить только объекты первого уровня"));
    EXPECT_EQ(list->count(), 3);
    // Delete removes the selected entries.
    list->item(1)->setSelected(true);
    // Sent straight to the list, which needs no keyboard focus for this. sendEvent delivers
    // synchronously and does not take ownership, so the event can live on the stack.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(list->count(), 2);

    // Nothing reached the record yet.
    EXPECT_EQ(config.typeShown, filled.typeShown);
    EXPECT_EQ(config.names, filled.names);
    EXPECT_EQ(config.enabled, filled.enabled);
    // The close button has unchecked all types, so after this 1013 is the one type left on.
    dialog.findChild<QToolButton*>(QStringLiteral("toolButton_joint"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
    EXPECT_TRUE(config.enabled);
    // 37 types with a button plus the three without one, 1004, 1040 and 1041, which are written as
    // false.
    EXPECT_EQ(config.typeShown.size(), 40u);
    EXPECT_TRUE(config.typeShown.at(1013));
    // Was true in the starting record: accepting overwrites old entries as well as adding the
    // absent ones.
    EXPECT_FALSE(config.typeShown.at(1012));
    for (int type : {1004, 1040, 1041})
        EXPECT_FALSE(config.typeShown.at(type));
    // "gone" was dropped when the tree was built, "sub" was deleted from the list, and "cosim" was
    // appended by the double click.
    EXPECT_EQ(config.names, (std::vector<std::string>{"b", "cosim"}));
}

TEST_F(FilterDialogTest, CancelLeavesTheRecordAsFilled)
{
    FilterConfig config;
    config.typeShown = {{1012, true}};
    config.names = {"b"};
    config.enabled = true;
    FilterSettingsDialog dialog(&config);
    dialog.setTreeBuilder(buildTree);
    // Changes both the type switches and the filter switch, so that a cancel which wrote either
    // one back would show up below.
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_open"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_on"))->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("button_cancel"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The exact comparison also rules out extra entries, such as false values for types the record
    // did not mention.
    EXPECT_EQ(config.typeShown, (std::map<int, bool>{{1012, true}}));
    EXPECT_EQ(config.names, std::vector<std::string>{"b"});
    EXPECT_TRUE(config.enabled);
    // An empty record: every button unchecked, and accepting writes false for all 37 and the three without one.
    FilterConfig empty;
    FilterSettingsDialog second(&empty);
    second.setTreeBuilder(buildTree);
    for (auto it = second.buttons().begin(); it != second.buttons().end(); ++it)
        EXPECT_FALSE(it.key()->isChecked());
    // Called directly on a dialog that was not shown; the record is written all the same.
    second.accept();
    EXPECT_EQ(empty.typeShown.size(), 40u);
    for (const auto& [type, shown] : empty.typeShown)
        EXPECT_FALSE(shown) << type;
}

}  // namespace
