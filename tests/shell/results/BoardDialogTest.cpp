// Command 1312 in the real frame (offscreen, a pendulum with three sensors in research mode): the object list
// dialog "BoardDialog" opens empty, takes only sensors, and its OK opens a board of the chosen sensors under the
// typed title; Cancel or an empty choice opens nothing.
#include "tests/shell/platform/FrameFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTreeWidget>

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/results/Board.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"

namespace {

class BoardDialog : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdresults::InstallResultCommands();
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
    dmsPassport* Object(const char* name) const { return dmsObjectStore::Current()->Root()->FindChild(name); }
    std::vector<QMdiSubWindow*> Boards() const
    {
        std::vector<QMdiSubWindow*> boards;
        for (QMdiSubWindow* sub : frame->mdiClient()->subWindowList())
            if (dynamic_cast<vdboard::BoardWindow*>(sub->widget()))
                boards.push_back(sub);
        return boards;
    }
};

TEST_F(BoardDialog, TheChosenSensorsOpenABoardUnderTheTypedTitle)
{
    ASSERT_TRUE(shell->IsCommandEnabled(1312));
    vdboard::SharedBoardTitle() = "old title";
    struct Seen {
        bool opened = false;
        QString windowTitle;
        QString titleCaption;
        QString helpKey;
        QString titleAtStart;
        int listedAtStart = -1;
        std::vector<std::string> refused;
    } seen;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* list = qobject_cast<objmenu::ObjectListDialog*>(&dialog);
        if (!list || dialog.objectName() != "BoardDialog")
            return int(QDialog::Rejected);
        seen.opened = true;
        seen.windowTitle = dialog.windowTitle();
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (list->titleField() && label->buddy() == list->titleField())
                seen.titleCaption = label->text();
        seen.helpKey = dialog.property("helpKey").toString();
        seen.titleAtStart = list->titleField() ? list->titleField()->text() : QStringLiteral("<none>");
        seen.listedAtStart = list->list()->count();
        // Only sensors are taken: the link and the scalar are not.
        for (const char* name : {"arm", "phi0", "weight", "angle"}) {
            QTreeWidgetItem* item = objmenu::FindTreeItemByObject(list->tree(), Object(name), false);
            if (!item) {
                seen.refused.push_back(std::string("not in the tree: ") + name);
                continue;
            }
            list->tree()->setCurrentItem(item);
            const int before = list->list()->count();
            list->add();
            if (list->list()->count() == before)
                seen.refused.push_back(name);
        }
        list->titleField()->setText(QStringLiteral("Датчики маятника"));
        list->accept();
        return int(QDialog::Accepted);
    });
    frame->OnFrameCommand(1312);
    ASSERT_TRUE(seen.opened);
    // Named as the menu item that opened it, and its title field captioned: the window read "BoardDialog", the
    // name of its template, and the field stood alone above the tree.
    EXPECT_EQ(seen.windowTitle, QString::fromUtf8("Табло датчиков"));
    EXPECT_EQ(seen.titleCaption, QString::fromUtf8("Заголовок:"));
    EXPECT_EQ(seen.helpKey, QStringLiteral("!#@WINDOW_SENSOR_VALUES@#!"));
    // A new choice: no title and no objects carried over.
    EXPECT_EQ(seen.titleAtStart, QString());
    EXPECT_EQ(seen.listedAtStart, 0);
    EXPECT_EQ(seen.refused, (std::vector<std::string>{"arm", "phi0"}));

    const std::vector<QMdiSubWindow*> boards = Boards();
    ASSERT_EQ(boards.size(), 1u);
    auto* board = dynamic_cast<vdboard::BoardWindow*>(boards[0]->widget());
    QTableWidget* rows = board->List();
    ASSERT_EQ(rows->rowCount(), 2);
    // In the order chosen.
    EXPECT_EQ(rows->item(0, 0)->text(), QStringLiteral("weight"));
    EXPECT_EQ(rows->item(1, 0)->text(), QStringLiteral("angle"));
    EXPECT_EQ(boards[0]->windowTitle(), QStringLiteral("Датчики маятника"));
    EXPECT_EQ(toUtf8(vdboard::SharedBoardTitle()), "Датчики маятника");
    board->CloseBoard();
}

TEST_F(BoardDialog, CancelOrAnEmptyChoiceOpensNoBoard)
{
    for (const bool confirm : {false, true}) {
        int asked = 0;
        vdwin::setModalHook([&](QDialog& dialog) {
            if (dialog.objectName() != "BoardDialog")
                return int(QDialog::Rejected);
            ++asked;
            if (!confirm)
                return int(QDialog::Rejected);
            // Confirmed with nothing chosen.
            qobject_cast<objmenu::ObjectListDialog*>(&dialog)->accept();
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(vdboard::OpenBoardDialog(), nullptr) << confirm;
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(Boards().empty()) << confirm;
    }
}

// A board is 250 pixels wide and tall enough for its rows and one more: also when it opened beside a maximised
// window (maximised itself) and is restored later; it came back as a title bar with no rows to be seen.
TEST_F(BoardDialog, ABoardRestoredShowsItsRows)
{
    frame->resize(1366, 738);
    frame->show();
    QApplication::processEvents();
    for (const bool besideAMaximisedWindow : {false, true}) {
        SCOPED_TRACE(besideAMaximisedWindow);
        for (QMdiSubWindow* sub : frame->mdiClient()->subWindowList())
            if (sub->objectName() == QStringLiteral("ProjectView")) {
                if (besideAMaximisedWindow)
                    sub->showMaximized();
                else
                    sub->showNormal();
            }
        QApplication::processEvents();
        vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"weight", "angle"}, "Табло");
        ASSERT_NE(board, nullptr);
        QApplication::processEvents();
        const std::vector<QMdiSubWindow*> boards = Boards();
        ASSERT_EQ(boards.size(), 1u);
        QMdiSubWindow* sub = boards[0];
        EXPECT_EQ(sub->isMaximized(), besideAMaximisedWindow);
        sub->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(sub->width(), 250);
        EXPECT_GE(board->height(), board->FittingHeight());
        board->CloseBoard();
        QApplication::processEvents();
    }
}

}  // namespace
