// The older widgets' object tree and "Выбор объекта" on a model read from text.
#include <QApplication>
#include <QTreeWidget>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Fills the object tree from a small model and checks how a kind number narrows what is selected,
// shown and chosen. One test works on the tree alone; the other drives the selection dialog
// through the modal hook, which finds an item, selects it and emits the double-click signal
// itself. The dialog writes its result into the vector passed to its constructor, and the test
// compares the names in it.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ObjectTreeTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m];\nscalar t = 3 [s];\nsensor speed = outside(len);\nstring label = \"x\";\n"),
                  0);
        InstallNativeCallbacks();
    }
    void TearDown() override
    {
        // The hook is global and its lambda captures locals of a test, so it must not outlive that
        // test.
        vdwin::setModalHook(nullptr);
        CommandTest::TearDown();
    }
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
    {
        // The search has to be recursive, because the model's objects sit below the single top
        // item.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
};

TEST_F(ObjectTreeTest, FillsFromTheRootAndFiltersTheSelection)
{
    QMekvoraTree tree;
    tree.Fill(1, -1, nullptr, 1);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    EXPECT_TRUE(top->isExpanded());
    QTreeWidgetItem* len = Find(&tree, QStringLiteral("len"));
    QTreeWidgetItem* label = Find(&tree, QStringLiteral("label"));
    ASSERT_TRUE(len && label);
    EXPECT_EQ(static_cast<QMekvoraTreeItem*>(len)->object, store->FindByName("len"));
    len->setSelected(true);
    label->setSelected(true);
    std::vector<dmsMekvoraTreeItem*> all, strings;
    tree.GetSelectedObjects(all, 1);
    // Both calls read the same two selected items: kind 1 lets both through, kind 1022 only the
    // string label.
    tree.GetSelectedObjects(strings, 1022);
    EXPECT_EQ(all.size(), 2u);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0]->object, store->FindByName("label"));
}

TEST_F(ObjectTreeTest, ADoubleClickOnALeafChoosesIt)
{
    struct Case {
        int kind;
        const char* clicked;
        std::vector<std::string> chosen;
    };
    // With kind 1022 the scalar len is not in the tree at all, so nothing can be clicked and the
    // result stays empty.
    const Case cases[] = {{1, "len", {"len"}}, {1022, "len", {}}, {1022, "label", {"label"}}};
    for (const Case& c : cases) {
        int emitted = 0;
        vdwin::setModalHook([&](QDialog& d) {
            auto* dialog = qobject_cast<dlgSelectObjects*>(&d);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Выбор объекта"));
            QTreeWidget* tree = dialog->tree();
            // A double click on the top item (it has children) does nothing.
            QObject::connect(dialog->tree(), &QMekvoraTree::SelectObject, [&] { ++emitted; });
            // The counter is already connected, so a signal from this click would make the later
            // count 2 instead of 1.
            emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
            // A tree filtered by kind shows no object of another kind.
            QTreeWidgetItem* item = Find(tree, QString::fromLatin1(c.clicked));
            EXPECT_EQ(item != nullptr, !c.chosen.empty());
            if (item) {
                // Emitting the signal by hand does not select the item as a real click would, so
                // it is selected first.
                item->setSelected(true);
                emit tree->itemDoubleClicked(item, 0);
            }
            return d.result();
        });
        std::vector<dmsPassport*> chosen;
        // The constructor itself runs the dialog: when it returns, the hook has done its clicks
        // and chosen is final.
        dlgSelectObjects dialog(nullptr, chosen, false, nullptr, c.kind, SelectFilter{});
        EXPECT_EQ(emitted, c.chosen.empty() ? 0 : 1);
        std::vector<std::string> names;
        for (dmsPassport* o : chosen)
            names.push_back(o->GetName());
        EXPECT_EQ(names, c.chosen) << c.kind << " " << c.clicked;
    }
}

}  // namespace
