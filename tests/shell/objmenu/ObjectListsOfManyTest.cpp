// The object list dialogs on a model of many objects: a branch moved into the list at once lists each object
// once, in model order, and lays the list out once, not once an item (a board of every sensor of a model of
// 1,000 links took 9 s to list its 3,001 objects); the list shows the last one added.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "shell/objmenu/ObjectLists.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace objmenu;

namespace {

constexpr int kBodies = 300;

// Counts the item sizes the list asks for: each layout of the list asks once an item.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++asked;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int asked = 0;
};

class ObjectListsOfManyTest : public TreeFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        const auto file = dir.path() / "bodies.mlr";
        std::ofstream text(file);
        text << "set modelName = \"bodies\";\nset units = SI;\n";
        for (int i = 0; i < kBodies; ++i)
            text << "body b" << i << " = body();\n";
        text.close();
        OpenThroughMenu(fromUtf8(file.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr);
        ASSERT_NE(store->FindByName("b" + std::to_string(kBodies - 1)), nullptr);
    }
};

TEST_F(ObjectListsOfManyTest, ABranchIsListedInOnePass)
{
    std::vector<dmsPassport*> result;
    std::string title;
    ObjectListDialogIds ids;
    ids.kind = 1;  // any object
    ObjectListDialog dialog("BoardDialog", ids, result, title);
    auto* counting = new CountingDelegate(dialog.list());
    dialog.list()->setItemDelegate(counting);
    dialog.show();
    QApplication::processEvents();

    // The model's branch: the bodies, each once, in model order.
    dialog.tree()->setCurrentItem(dialog.tree()->topLevelItem(0));
    AddTreeSelectionToList(dialog.tree(), dialog.list(), 1, false, true, false);
    QApplication::processEvents();
    std::vector<std::string> listed;
    for (int i = 0; i < dialog.list()->count(); ++i)
        if (dmsPassport* object = ListItemObject(dialog.list()->item(i)))
            listed.push_back(FullDottedName(object));
    std::vector<std::string> bodies;
    for (int i = 0; i < kBodies; ++i)
        bodies.push_back("b" + std::to_string(i));
    std::vector<std::string> listedBodies;
    for (const std::string& name : listed)
        if (name.size() > 1 && name[0] == 'b' && std::isdigit(static_cast<unsigned char>(name[1])) &&
            name.find('.') == std::string::npos)
            listedBodies.push_back(name);
    EXPECT_EQ(listedBodies, bodies);
    // One layout of the list (a few at most), not one an item: kBodies items laid out kBodies times would ask
    // some 45,000 sizes.
    EXPECT_LT(counting->asked, 4 * dialog.list()->count()) << dialog.list()->count() << " items";
    // The last one added is shown.
    QListWidgetItem* last = dialog.list()->item(dialog.list()->count() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(dialog.list()->viewport()->rect().intersects(dialog.list()->visualItemRect(last)));

    // The branch again adds nothing; one listed object again adds nothing either.
    const int count = dialog.list()->count();
    AddTreeSelectionToList(dialog.tree(), dialog.list(), 1, false, true, false);
    EXPECT_EQ(dialog.list()->count(), count);
    EXPECT_FALSE(AddObjectToListView(dialog.list(), store->FindByName("b7"), false));
    EXPECT_EQ(AddObjectsToListView(dialog.list(), {store->FindByName("b7"), nullptr, store->FindByName("b8")}, false),
              0);
    EXPECT_EQ(dialog.list()->count(), count);
    dialog.accept();
    EXPECT_EQ(static_cast<int>(result.size()), count);
}

}  // namespace
