// The commands of the mass-property and filter dialogs: without the dialogs they say so; with dialogs
// installed, each gets its fill function, the object dialog the entry to select first, and the filter
// command marks the project modified and announces the root model as changed.
#include "shell/tree/MassDialogCommands.h"
#include "shell/tree/ObjectTreeItems.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdtree;

class MassDialogCommands : public TreeFixture {
protected:
    void TearDown() override
    {
        SetMassDialogs({});
        TreeFixture::TearDown();
    }
};

TEST_F(MassDialogCommands, WithoutAndWithTheDialogs)
{
    OpenFourbar();
    for (int (*command)() : {ShellViewBodyMIC, ShellViewProjectMIC}) {
        const std::size_t before = OutputText().size();
        EXPECT_EQ(command(), 0);
        EXPECT_NE(OutputText().find("недоступен", before), std::string::npos);
    }
    EXPECT_EQ(ShellSetProjectFilter(), 1);

    std::vector<std::string> selected;
    std::size_t filled = 0;
    double mass = 0;
    bool filterRun = false;
    MassDialogs dialogs;
    dialogs.objectDialog = [&](const TreeFill& fill, const std::string& select) {
        vd::window::objectItem root;
        fill(root);
        filled = root.children.empty() ? 0 : root.children.front()->children.size();
        selected.push_back(select);
    };
    dialogs.projectDialog = [&](const std::function<void(MassInertia&)>& compute) {
        MassInertia m;
        compute(m);
        mass = m.mass;
    };
    dialogs.filterDialog = [&](const TreeFill&, FilterSettings&) { filterRun = true; };
    SetMassDialogs(dialogs);

    ShellViewMIC(Object("crank"));
    ShellViewMIC(Root());
    EXPECT_EQ(selected, (std::vector<std::string>{"crank", "fourbar.mlr"}));
    EXPECT_GT(filled, 0u);
    ShellViewProjectMIC();
    EXPECT_NEAR(mass, 3, 1e-12);
    vdManager_5s::Current()->SetModified(false);
    EXPECT_EQ(ShellSetProjectFilter(), 1);
    EXPECT_TRUE(filterRun);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    shell->PumpMessages(false);
    EXPECT_EQ(listener.Count(6038, Root()), 1);
}

// The filter dialog edits the model's project filter through its settings: what the model holds comes in,
// and whatever the dialog ends with goes back, names that denote nothing dropped, codes above 1054 skipped.
TEST_F(MassDialogCommands, TheFilterDialogEditsTheProjectFilterThroughItsSettings)
{
    OpenFourbar();
    assembly* model = static_cast<assembly*>(Root());
    model->filter.AddPublicObject(Object("crank"));
    model->filter.publicTypes.set(typecode::BODY, false);
    model->filter.enabled = false;
    FilterSettings seen;
    MassDialogs dialogs;
    dialogs.filterDialog = [&](const TreeFill&, FilterSettings& settings) {
        seen = settings;
        settings.names = {"rocker", "no_such_object"};
        settings.typeShown[typecode::BODY] = true;
        settings.typeShown[typecode::JOINT] = false;
        settings.typeShown[1060] = false;
        settings.enabled = true;
    };
    SetMassDialogs(dialogs);
    vdManager_5s::Current()->SetModified(false);
    EXPECT_EQ(ShellSetProjectFilter(), 1);

    EXPECT_EQ(seen.names, std::vector<std::string>{"crank"});
    EXPECT_FALSE(seen.enabled);
    ASSERT_EQ(seen.typeShown.size(), 54u);
    EXPECT_EQ(seen.typeShown.begin()->first, 1001);
    EXPECT_EQ(seen.typeShown.rbegin()->first, 1054);
    EXPECT_FALSE(seen.typeShown.at(typecode::BODY));
    EXPECT_TRUE(seen.typeShown.at(typecode::JOINT));

    EXPECT_EQ(model->filter.publicObjects, std::vector<dmsPassport*>{Object("rocker")});
    EXPECT_TRUE(model->filter.enabled);
    EXPECT_TRUE(model->filter.publicTypes.test(typecode::BODY));
    EXPECT_FALSE(model->filter.publicTypes.test(typecode::JOINT));
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

// A model that may not be edited keeps its filter: the dialog does not open.
TEST_F(MassDialogCommands, AModelThatMayNotBeEditedKeepsItsFilter)
{
    OpenFourbar();
    bool opened = false;
    MassDialogs dialogs;
    dialogs.filterDialog = [&](const TreeFill&, FilterSettings&) { opened = true; };
    SetMassDialogs(dialogs);
    static_cast<assembly*>(Root())->editable = false;
    EXPECT_EQ(ShellSetProjectFilter(), 1);
    EXPECT_FALSE(opened);
    static_cast<assembly*>(Root())->editable = true;
}
