// Choosing the model's ground in its dialog, from 1406 and from 1201 for a model with bodies and no ground.
#include <QListWidget>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <string>

#include "model/core/dmsModelLists.h"
#include "shell/bars/FramePanels.h"
#include "shell/tree/GroundDialog.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

QTreeWidgetItem* findByText(QTreeWidgetItem* item, const QString& text)
{
    if (!item)
        return nullptr;
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findByText(item->child(i), text))
            return found;
    return nullptr;
}

class GroundDialogTest : public TreeFixture {
protected:
    // The four-bar with its ground statement left out (or kept), opened in the frame with its panels.
    void OpenFourbarPanels(bool withGround)
    {
        MakeFrame();
        vdbars::InstallFramePanels(*frame);
        std::string path = ExampleCopy("fourbar.mlr");
        if (!withGround) {
            std::ifstream in(toUtf8(path));
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t at = text.find("set ground = base;");
            ASSERT_NE(at, std::string::npos);
            text.erase(at, 18);
            std::ofstream(toUtf8(path), std::ios::trunc) << text;
        }
        OpenThroughMenu(path);
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr);
        shell->AddBroadcastListener(&listener);
        vdManager_5s::Current()->ClearModified();
    }
    // Runs the dialog through 1406; `use` sees it before it is accepted.
    void RunThroughCommand(const std::function<void(vdtree::GroundDialog&)>& use, int command = 1406)
    {
        shown = 0;
        vdwin::setModalHook([this, use](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            auto* ground = qobject_cast<vdtree::GroundDialog*>(&dialog);
            if (!ground)
                return int(QDialog::Rejected);
            ++shown;
            EXPECT_EQ(dialog.objectName(), QStringLiteral("SetGround"));
            use(*ground);
            ground->accept();
            return int(QDialog::Accepted);
        });
        frame->action(command)->trigger();
    }
    static void Select(vdtree::GroundDialog& dialog, const char* name)
    {
        QTreeWidgetItem* item = findByText(dialog.tree()->topLevelItem(0), QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        dialog.tree()->setCurrentItem(item);
    }
    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Detach();
        TreeFixture::TearDown();
    }
    int shown = 0;
};

TEST_F(GroundDialogTest, AModelWithoutGroundTakesTheChosenBody)
{
    OpenFourbarPanels(false);
    ASSERT_EQ(store->modelLists.GetGround(), nullptr);
    dmsPassport* base = Object("base");
    RunThroughCommand([&](vdtree::GroundDialog& dialog) {
        EXPECT_TRUE(dialog.editable());
        EXPECT_EQ(dialog.chosen()->count(), 0);
        EXPECT_EQ(dialog.tree()->topLevelItem(0)->childCount(), 4) << "the four-bar's bodies";
        Select(dialog, "base");
        EXPECT_EQ(dialog.chosenBody(), base);
    });
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(store->modelLists.GetGround(), base);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    EXPECT_GE(listener.Count(6038, base), 1);
    EXPECT_GE(listener.Count(6047, base), 1);
}

TEST_F(GroundDialogTest, TheSameGroundAgainChangesNothingAndAnotherBodyMovesTheMark)
{
    OpenFourbarPanels(true);
    dmsPassport* base = Object("base");
    dmsPassport* crank = Object("crank");
    ASSERT_EQ(store->modelLists.GetGround(), base);
    const int users = vdtree::ObjectImages::instance().Users();
    RunThroughCommand([&](vdtree::GroundDialog& dialog) {
        EXPECT_EQ(vdtree::ObjectImages::instance().Users(), users + 1);
        ASSERT_EQ(dialog.chosenBody(), base);
        Select(dialog, "crank");
        Select(dialog, "base");
    });
    EXPECT_EQ(store->modelLists.GetGround(), base);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(listener.Count(6038, base), 0);

    // Another body: the mark of the ground moves with it in the reference book.
    vdtree::ReferenceTree* tree = vdtree::ReferenceBook::instance().selector()->tree();
    EXPECT_EQ(vdtree::ObjectStateFlags(crank) & vdtree::kStateGround, 0);
    const qint64 before = tree->LocateObjectItem(crank)->icon(0).cacheKey();
    RunThroughCommand([&](vdtree::GroundDialog& dialog) { Select(dialog, "crank"); });
    EXPECT_EQ(store->modelLists.GetGround(), crank);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    EXPECT_NE(vdtree::ObjectStateFlags(crank) & vdtree::kStateGround, 0);
    EXPECT_EQ(vdtree::ObjectStateFlags(base) & vdtree::kStateGround, 0);
    QApplication::processEvents();
    EXPECT_NE(tree->LocateObjectItem(crank)->icon(0).cacheKey(), before);
    // The dialog counted itself among the picture users only while it was open.
    EXPECT_EQ(vdtree::ObjectImages::instance().Users(), users);
}

// A body that is not an ordinary body (a flexible body's node, here the crank as the body services answer for
// it) is not taken as the ground: selecting it leaves the chosen ground as it was.
namespace {
bool (*g_ordinaryBody)(const dmsPassport*) = nullptr;
const dmsPassport* g_nodeBody = nullptr;
bool OrdinaryButTheNode(const dmsPassport* object) { return object != g_nodeBody && g_ordinaryBody(object); }
}  // namespace

TEST_F(GroundDialogTest, ABodyNodeIsNotTakenAsTheGround)
{
    OpenFourbarPanels(true);
    dmsPassport* base = Object("base");
    g_nodeBody = Object("crank");
    g_ordinaryBody = Bodies().IsClassicBody;
    ASSERT_NE(g_ordinaryBody, nullptr);
    Bodies().IsClassicBody = &OrdinaryButTheNode;
    RunThroughCommand([&](vdtree::GroundDialog& dialog) {
        Select(dialog, "crank");
        EXPECT_EQ(dialog.chosenBody(), base);
    });
    Bodies().IsClassicBody = g_ordinaryBody;
    EXPECT_EQ(store->modelLists.GetGround(), base);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
}

TEST_F(GroundDialogTest, ResearchModeAsksForTheGroundAndAFixedModelShowsItReadOnly)
{
    OpenFourbarPanels(false);
    dmsPassport* crank = Object("crank");
    // 1201 on a model with bodies and no ground opens the dialog first.
    RunThroughCommand([&](vdtree::GroundDialog& dialog) { Select(dialog, "base"); }, 1201);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(store->modelLists.GetGround(), Object("base"));
    ASSERT_TRUE(store->IsFixed()) << OutputText();
    // Fixed: the ground shown, selections ignored, OK changes nothing.
    vdManager_5s::Current()->ClearModified();
    RunThroughCommand([&](vdtree::GroundDialog& dialog) {
        EXPECT_FALSE(dialog.editable());
        EXPECT_EQ(dialog.chosenBody(), Object("base"));
        Select(dialog, "crank");
        EXPECT_EQ(dialog.chosenBody(), Object("base"));
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(store->modelLists.GetGround(), Object("base"));
    EXPECT_NE(store->modelLists.GetGround(), crank);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    frame->action(1210)->trigger();
}

TEST_F(GroundDialogTest, AModelWhoseFileCannotBeEditedIsRefused)
{
    MakeFrame();
    vdbars::InstallFramePanels(*frame);
    // A model fragment opens read-only.
    const std::string source = ExampleCopy("fourbar.mlr");
    {
        // Without its ground statement.
        std::ifstream in(toUtf8(source));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find("set ground = base;");
        ASSERT_NE(at, std::string::npos);
        text.erase(at, 18);
        in.close();
        std::ofstream(toUtf8(source), std::ios::trunc) << text;
    }
    const std::string templ = source.substr(0, source.size() - 4) + ".mlf";
    std::filesystem::rename(toUtf8(source), toUtf8(templ));
    OpenThroughMenu(templ);
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    RunThroughCommand([](vdtree::GroundDialog&) {});
    EXPECT_EQ(shown, 0);
    const std::string refusal = "инерциальное звено не определено";
    const std::size_t first = OutputText().find(refusal);
    ASSERT_NE(first, std::string::npos);
    // Research mode (its button is greyed for such a file; the command itself is sent) opens no dialog either.
    vdwin::setModalHook([this](QDialog& dialog) {
        shown += qobject_cast<vdtree::GroundDialog*>(&dialog) ? 1 : 0;
        return int(QDialog::Rejected);
    });
    frame->OnFrameCommand(1201);
    EXPECT_EQ(shown, 0);
    EXPECT_NE(OutputText().find(refusal, first + 1), std::string::npos);
    frame->OnFrameCommand(1210);
}

}  // namespace
