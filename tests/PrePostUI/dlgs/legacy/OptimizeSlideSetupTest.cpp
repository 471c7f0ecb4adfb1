// The sliding-tolerance set-up bound through the bridge to a test host on a model read from text: filling,
// reading with the incomplete-line check, "Add ->" into every tab, and the host's command chooser.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "PrePostUI/dlgs/legacy/OptimizeSlideBridge.h"
#include "PrePostUI/dlgs/legacy/OptimizeSlideDlg.h"
#include "PrePostUI/dlgs/legacy/OptimizeSlideExecDlg.h"
#include "shell/platform/QtBridge.h"
#include "tests/PrePostUI/dlgs/cosim/Pictures.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Drives the set-up dialog for the sliding-tolerance optimiser from both sides: as its user,
// through cells, tabs and buttons, and as its host, through the callbacks of the shared bridge.
// SetUp binds the host's callbacks, makes the dialog and fills it with three targets through the
// bridge. What the dialog sends back is collected in accepted, and the texts of message boxes in
// boxes, so the tests can check both what was sent and that nothing was. The last test saves
// pictures of this dialog and of the run dialog.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class OptimizeSlideSetupTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m];\nsensor speed = outside(len);\nsensor force = outside(len);\n"), 0);
        InstallNativeCallbacks();
        bridge = OptimizeSlideBridge::acquire();
        // Returning true accepts the settings, after which the dialog closes with Accepted; each
        // call is recorded, so a refused form shows as an empty list.
        bridge->acceptSettings = [this](const OptimizeSlideSettings& s) {
            accepted.push_back(s);
            return true;
        };
        // picked is read when the button is pressed, not when this is bound, so a test can change
        // the answer between presses.
        bridge->pickCommand = [this](std::uintptr_t, std::string& command) { command = picked; };
        // Stands in for showing a modal dialog: a message box would otherwise wait for a user. Its
        // text is kept and 0 returned at once.
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                boxes.push_back(box->text());
            return 0;
        });
        // The dialog must exist before fillSetupDialog is called, since it is the dialog that the
        // call fills.
        dialog = new OptimizeSlideDlg;
        OptimizeSlideSetupData data;
        data.commandName = "opt";
        data.targetScalars = {"a", "b", "c"};
        data.targetMinimums = {"0", "1", "2"};
        data.targetMaximums = {"5", "6", "7"};
        data.t = "0.1";
        data.alpha = "1";
        bridge->fillSetupDialog(data);
    }
    void TearDown() override
    {
        // The dialog goes before the bridge it is bound to is released, and the hook, which
        // captures this fixture, is cleared last.
        delete dialog;
        OptimizeSlideBridge::release();
        vdwin::setModalHook(nullptr);
        CommandTest::TearDown();
    }
    // Gives null when the row does not exist or the cell holds no line edit, so a test that
    // dereferences the result relies on the row being there.
    QLineEdit* Cell(int tab, int row, int column)
    {
        return qobject_cast<QLineEdit*>(dialog->table(tab)->cellWidget(row, column));
    }
    // Selects the one named object in the tree and presses the add button, so the name lands in
    // whichever tab is current. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void Pick(const char* name)
    {
        const auto found = dialog->tree()->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << name;
        dialog->tree()->clearSelection();
        found.front()->setSelected(true);
        dialog->addButton()->click();
    }

    OptimizeSlideBridge* bridge = nullptr;
    OptimizeSlideDlg* dialog = nullptr;
    std::vector<OptimizeSlideSettings> accepted;
    std::vector<QString> boxes;
    std::string picked;
};

TEST_F(OptimizeSlideSetupTest, FillsReadsAndRefusesAnIncompleteLine)
{
    ASSERT_EQ(dialog->table(1)->rowCount(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(Cell(1, 2, c), nullptr);
    // Columns are name, minimum and maximum, so row 1, column 2 is the maximum of b, which is 6.
    EXPECT_EQ(Cell(1, 1, 2)->text(), QStringLiteral("6"));
    EXPECT_EQ(dialog->table(2)->rowCount(), 0);
    EXPECT_EQ(dialog->table(3)->rowCount(), 0);

    // The third target row lacks its maximum: the Targets tab comes forward and the host is not asked.
    Cell(1, 2, 2)->clear();
    // Button 1 reads the form and, if it is complete, passes it to acceptSettings.
    dialog->button(1)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Line 3 is incomplete"));
    EXPECT_EQ(dialog->tabs()->currentIndex(), 1);
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(dialog->result(), 0);

    // Blanks count as filled; an empty row is skipped; the name is simplified and the tolerance kept as typed.
    Cell(1, 2, 2)->setText(QStringLiteral(" "));
    dialog->field("comLE")->setText(QStringLiteral("  two   words "));
    dialog->field("epsLE")->setText(QStringLiteral(" 1e-6 "));
    // All three cells of b are emptied, which makes the row empty rather than incomplete. Rows a
    // and c remain, with the maximums 5 and a single blank.
    Cell(1, 1, 0)->clear();
    Cell(1, 1, 1)->clear();
    Cell(1, 1, 2)->clear();
    dialog->button(1)->click();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].commandName, "two words");
    EXPECT_EQ(accepted[0].tolerance, " 1e-6 ");
    EXPECT_EQ(accepted[0].targetScalars, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(accepted[0].targetMaximums, (std::vector<std::string>{"5", " "}));
    EXPECT_EQ(accepted[0].t, "0.1");
    EXPECT_FALSE(accepted[0].minimise);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(OptimizeSlideSetupTest, AddCopiesTheNameIntoTheCurrentTab)
{
    // No describer of the host's: the plain one gives the full name.
    ASSERT_EQ(nativeCallbacks().DescribeObjectHook, nullptr);
    dialog->tabs()->setCurrentIndex(0);
    Pick("speed");
    EXPECT_EQ(dialog->criterionName()->text(), QStringLiteral("speed"));
    // The name went to the criterion only; the targets keep their three rows.
    EXPECT_EQ(dialog->table(1)->rowCount(), 3);

    // The set-up data left beta and gamma empty, so the first two names fill them in that order.
    // The third goes to t, which already holds 0.1, and is appended to it, giving 0.1force.
    dialog->tabs()->setCurrentIndex(4);
    Pick("force");
    EXPECT_EQ(dialog->field("betaLE")->text(), QStringLiteral("force"));
    Pick("speed");
    EXPECT_EQ(dialog->field("gammaLE")->text(), QStringLiteral("speed"));
    Pick("force");
    EXPECT_EQ(dialog->field("tLE")->text(), QStringLiteral("0.1force"));

    // A constraint table: the first empty cell, then a new row once it is full.
    dialog->tabs()->setCurrentIndex(2);
    // The table starts without rows, so the first name also makes row 0. The second fills its
    // other cell, and the third finds the row full and opens row 1, whose second cell stays empty.
    Pick("speed");
    ASSERT_EQ(dialog->table(2)->rowCount(), 1);
    EXPECT_EQ(Cell(2, 0, 0)->text(), QStringLiteral("speed"));
    Pick("force");
    EXPECT_EQ(Cell(2, 0, 1)->text(), QStringLiteral("force"));
    Pick("speed");
    ASSERT_EQ(dialog->table(2)->rowCount(), 2);
    EXPECT_TRUE(Cell(2, 1, 1)->text().isEmpty());
    // Nothing selected: nothing changes.
    dialog->tree()->clearSelection();
    dialog->addButton()->click();
    EXPECT_EQ(dialog->table(2)->rowCount(), 2);

    // The host's chooser: an empty answer keeps the text.
    picked = "run";
    dialog->button(4)->click();
    EXPECT_EQ(dialog->field("compComLE")->text(), QStringLiteral("run"));
    picked.clear();
    dialog->button(4)->click();
    EXPECT_EQ(dialog->field("compComLE")->text(), QStringLiteral("run"));
}

TEST_F(OptimizeSlideSetupTest, Pictures)
{
    // A local, so it is destroyed before TearDown releases the bridge that both dialogs share.
    OptimizeSlideExecDlg run;
    OptimizeSlideRunData data;
    data.criterionName = "speed";
    data.targets = {{"a", nullptr}, {"b", nullptr}};
    // No graph callbacks are bound in this fixture, so the run dialog is filled without a host to
    // draw for it.
    bridge->fillRunDialog(data);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        dialog->show();
        SaveDialogPicture(dialog, QStringLiteral("slide-setup"), size);
        run.show();
        SaveDialogPicture(&run, QStringLiteral("slide-run"), size);
    }
}

}  // namespace
