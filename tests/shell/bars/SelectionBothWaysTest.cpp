// The reference book and the project view follow each other's selection on the real frame: a click in the
// tree lights the object in the view, a pick in the view selects its tree item, unless mirroring is off.
#include "shell/bars/FramePanels.h"
#include "shell/platform/WorkbenchWindows.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

class SelectionBothWays : public TreeFixture {
protected:
    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Detach();
        TreeFixture::TearDown();
    }
};

TEST_F(SelectionBothWays, TreeAndViewFollowEachOther)
{
    VisualSettings::instance().refbook_show = true;
    MakeFrame();
    vdbars::InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    const WorkbenchState& workbench = WorkbenchOf(vdManager_5s::Current());
    ASSERT_GT(workbench.windows_info->window_count, 0) << "the project view opens with the project";
    vdtree::Selector* selector = vdtree::ReferenceBook::instance().selector();
    ASSERT_NE(selector, nullptr);
    vdtree::ReferenceTree* tree = selector->tree();

    // A click on the crank in the tree: the view lights it.
    QTreeWidgetItem* crank = tree->LocateObjectItem(Object("crank"));
    ASSERT_NE(crank, nullptr);
    tree->setCurrentItem(crank);
    EXPECT_EQ(workbench.selected_object, Object("crank"));

    // A pick in the view (the view announces it as 6047): the tree selects the rocker and shows its item.
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(Object("rocker")));
    EXPECT_EQ(tree->SelectedObject(), Object("rocker"));
    EXPECT_EQ(workbench.selected_object, Object("rocker"));

    // Mirroring off: the tree keeps its selection.
    frame->action(1403)->trigger();
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(Object("coupler")));
    EXPECT_EQ(tree->SelectedObject(), Object("rocker"));
    frame->action(1403)->trigger();
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(Object("coupler")));
    EXPECT_EQ(tree->SelectedObject(), Object("coupler"));
}

}  // namespace
