// The mode-shape viewer of a flexible body on a stand-in display that records what it is asked: the list of
// forms, the buttons, the animation following the selection, and the closing that leaves the body undeformed.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "flexbody/dmsFlexBody.h"
#include "flexbody/ui/ModeShapeView.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/FlexModeViewer.h"

namespace {

using namespace vdresp;

struct Calls {
    std::vector<std::string> log;
    bool running = false;
};

// Writes each request down as text and keeps the running flag as a real display would, because the
// viewer's next request depends on whether an animation runs.
class StandIn : public Mekvora::FlexBody::IModeShapeView {
public:
    explicit StandIn(Calls& calls) : calls_(calls) {}
    void start(std::uint64_t mode) override
    {
        calls_.running = true;
        calls_.log.push_back("start " + std::to_string(mode));
    }
    void stop() override
    {
        calls_.running = false;
        calls_.log.push_back("stop");
    }
    // A still form leaves the running flag alone; only start and stop change it.
    void showStill(std::uint64_t mode) override { calls_.log.push_back("still " + std::to_string(mode)); }
    bool isRunning() const override { return calls_.running; }
    void showUndeformed() override { calls_.log.push_back("undeformed"); }

private:
    Calls& calls_;
};

class FlexModeViewer : public ::testing::Test {
protected:
    // Widgets need the Qt application, so it is started before a test makes a dialog.
    void SetUp() override { startQt(); }
    // Builds a shown viewer without any flexible body: the address of key alone serves as the
    // body's identity when asking whether a viewer is open.
    std::unique_ptr<dlgViewMode> Make(FormList forms)
    {
        auto dialog = std::make_unique<dlgViewMode>(&key, "model.beam", std::move(forms),
                                                    std::make_unique<StandIn>(calls), nullptr);
        dialog->show();
        return dialog;
    }
    void Click(dlgViewMode& dialog, const char* name) { dialog.findChild<QPushButton*>(name)->click(); }
    int Row(dlgViewMode& dialog) { return dialog.table()->currentIndex().row(); }

    int key = 0;
    Calls calls;
};

TEST_F(FlexModeViewer, TheListAndTheButtons)
{
    // Two parallel lists, the frequencies shown and the mode numbers sent to the display: row 1
    // shows 12.25 and asks for mode 8.
    auto dialog = Make({{1.5, 12.25, 100}, {7, 8, 9}});
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Просмотр форм упругого тела model.beam");
    EXPECT_EQ(dialog->size(), QSize(300, 420));
    EXPECT_TRUE(IsModeViewerOpen(&key));
    QAbstractItemModel* model = dialog->table()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "Частота, Hz");
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "1.5");
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "12.25");
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), "100");

    // No current row: "Старт" and "Предыдущая" do nothing; "Следующая" takes the first row, shown still.
    Click(*dialog, "start_Button");
    Click(*dialog, "prev_Button");
    EXPECT_TRUE(calls.log.empty());
    Click(*dialog, "next_Button");
    EXPECT_EQ(Row(*dialog), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"still 7"}));
    // On the first row there is nothing before it, so the selection stays.
    Click(*dialog, "prev_Button");
    EXPECT_EQ(Row(*dialog), 0);

    // An animation follows the selection; the last row stays the last.
    calls.log.clear();
    // Starting on row 0 runs mode 7. Each move to another row stops the animation and starts the
    // new mode; the third click finds row 2 already last and asks for nothing.
    Click(*dialog, "start_Button");
    Click(*dialog, "next_Button");
    Click(*dialog, "next_Button");
    Click(*dialog, "next_Button");
    EXPECT_EQ(Row(*dialog), 2);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"start 7", "stop", "start 8", "stop", "start 9"}));
    calls.log.clear();
    // After the stop nothing runs, so moving from row 2 to row 1 shows mode 8 still instead of
    // starting it.
    Click(*dialog, "stop_Button");
    Click(*dialog, "prev_Button");
    EXPECT_EQ(calls.log, (std::vector<std::string>{"stop", "still 8"}));

    // OK only closes: the body is left undeformed and a new viewer may open.
    calls.log.clear();
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog->isVisible());
    // The stop is sent even though no animation was running, and it comes before the undeformed
    // body is shown.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"stop", "undeformed"}));
    EXPECT_FALSE(IsModeViewerOpen(&key));
}

TEST_F(FlexModeViewer, ABodyWithoutFormsListsNothing)
{
    auto dialog = Make({});
    EXPECT_EQ(dialog->table()->model()->rowCount(), 0);
    for (const char* name : {"start_Button", "next_Button", "prev_Button"})
        Click(*dialog, name);
    EXPECT_TRUE(calls.log.empty());
    // Cancel closes just as OK does, with the same two requests, even when no form was ever shown.
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"stop", "undeformed"}));
    EXPECT_FALSE(IsModeViewerOpen(&key));
    // Without a body nothing opens.
    EXPECT_FALSE(OpenModeViewer(nullptr));
}

TEST_F(FlexModeViewer, OneViewerPerBody)
{
    dmsFlexBody body;
    ASSERT_TRUE(OpenModeViewer(&body));
    EXPECT_TRUE(IsModeViewerOpen(&body));
    EXPECT_FALSE(OpenModeViewer(&body));
    dlgViewMode* open = nullptr;
    // OpenModeViewer returns only a bool, so the dialog is looked up among the top-level windows;
    // a closed one may still wait there for its deletion, hence the test for visibility.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<dlgViewMode*>(widget); viewer && viewer->isVisible())
            open = viewer;
    ASSERT_NE(open, nullptr);
    // A body without modal data lists no form.
    EXPECT_EQ(open->table()->model()->rowCount(), 0);
    open->close();
    // Deferred deletions wait for an event loop, which this test does not run, so they are carried
    // out by hand before asking again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsModeViewerOpen(&body));
    ASSERT_TRUE(OpenModeViewer(&body));
    // The body is local to the test, so the second viewer is closed and deleted before the body
    // goes. The loop walks a copy of the window list, which closing does not disturb.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<dlgViewMode*>(widget); viewer && viewer->isVisible())
            viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
