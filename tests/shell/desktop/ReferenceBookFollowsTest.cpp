// The reference book follows what the user does in the object editor: an object entered there is listed under
// its type as soon as it is finished, without choosing the type again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class ReferenceBookFollows : public DesktopFixture {
protected:
    void SetUp() override
    {
        VisualSettings& settings = VisualSettings::instance();
        shown_ = settings.refbook_show;
        docked_ = settings.refbook_docked;
        settings.refbook_show = true;
        settings.refbook_docked = true;
        Open("fourbar-solids.mlr");
    }
    void TearDown() override
    {
        DesktopFixture::TearDown();
        VisualSettings::instance().refbook_show = shown_;
        VisualSettings::instance().refbook_docked = docked_;
    }
    // Enters a new point in the object editor and finishes it under the name.
    dmsPassport* MakePoint(const char* name)
    {
        const int method = dmsDictionary::Instance()->FindClassMethod("point", typecode::BASE_POINT);
        vddesk::CreateObjectOfType(typecode::BASE_POINT, method);
        if (!Desk() || !Desk()->Top())
            return nullptr;
        Desk()->nameEdit()->setText(QString::fromUtf8(name));
        Desk()->nameEdit()->setModified(true);
        const char* values[] = {"0.5 [m]", "0 [m]", "0.25 [m]"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(Desk()->SelectParameter(i));
            TypeValue(values[i]);
            EXPECT_TRUE(Desk()->ApplyParameterText(i)) << OutputText();
        }
        EXPECT_TRUE(Desk()->FinishCommand()) << OutputText();
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
        shell->PumpMessages(false);
        QApplication::processEvents();
        return Object(name);
    }
    static std::vector<std::string> Listed(vdtree::ReferenceTree* tree)
    {
        std::vector<std::string> names;
        if (QTreeWidgetItem* root = tree->topLevelItem(0))
            for (int i = 0; i < root->childCount(); ++i)
                names.push_back(root->child(i)->text(0).toStdString());
        return names;
    }

    bool shown_ = false;
    bool docked_ = false;
};

TEST_F(ReferenceBookFollows, ANewPointIsListedUnderPointsOnceItIsFinished)
{
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    ASSERT_NE(selector, nullptr);
    selector->SelectObjectType(typecode::BASE_POINT, -1);
    const std::vector<std::string> before = Listed(selector->tree());
    ASSERT_FALSE(before.empty());

    dmsPassport* made = MakePoint("tip");
    ASSERT_NE(made, nullptr) << OutputText();
    // The closed editor gives the book back all objects; the new point is among them once, and selected.
    const std::vector<std::string> after = Listed(selector->tree());
    EXPECT_EQ(std::count(after.begin(), after.end(), "tip"), 1);
    EXPECT_EQ(selector->tree()->SelectedObject(), made);

    // Back on points: the new one with the others.
    selector->SelectObjectType(typecode::BASE_POINT, -1);
    const std::vector<std::string> points = Listed(selector->tree());
    EXPECT_EQ(points.size(), before.size() + 1);
    EXPECT_EQ(std::count(points.begin(), points.end(), "tip"), 1);
}

// Russian names are listed as the model has them, in the order the objects were entered, not sorted: the
// book shows the model as it reads, Ё and lower-case letters included.
class ReferenceBookOrder : public DesktopFixture {};

TEST_F(ReferenceBookOrder, RussianNamesKeepTheOrderOfTheModel)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    vddesk::InstallDesktopCommands();
    vdbars::InstallFramePanels(*frame);
    const auto path = dir.path() / "order.mlr";
    const char* names[] = {"якорь", "Ёлка", "башня", "Анкер", "ёж", "zeta", "Жук", "alpha"};
    {
        std::ofstream file(path);
        file << "set units = SI;\n";
        for (const char* name : names)
            file << "point " << name << " = point(0 [m], 0 [m], 0 [m]);\n";
    }
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    vdtree::ReferenceTree tree;
    tree.FillTypeTree(Root(), typecode::BASE_POINT);
    std::vector<std::string> expected, shown;
    for (const char* name : names)
        expected.push_back(name);
    if (QTreeWidgetItem* root = tree.topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i) {
            // The program's own points (the origin) come first; the user's follow in their order.
            const dmsPassport* object = vdtree::ReferenceTree::ItemObject(root->child(i));
            if (object && !object->IsInternal())
                shown.push_back(root->child(i)->text(0).toStdString());
        }
    EXPECT_EQ(shown, expected);
}

// Entering research mode brings the commands to the fore in the book, so that the user can pick one to run;
// leaving it gives back the type the type bar holds.
TEST_F(ReferenceBookFollows, ResearchModeShowsTheCommandsAndEditingGivesBackTheType)
{
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    selector->SelectObjectType(typecode::BODY, -1);
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(store->IsFixed()) << OutputText();
    EXPECT_EQ(selector->selectedType(), typecode::COMMAND);
    const std::vector<std::string> commands = Listed(selector->tree());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "comDynamics"), commands.end());
    EXPECT_FALSE(selector->button(510)->isEnabled());
    frame->OnFrameCommand(1210);
    ASSERT_FALSE(store->IsFixed());
    EXPECT_EQ(selector->selectedType(), std::max(vdShell_0E::SelectedTypeCode(), 1));
}

}  // namespace
