// The integrator dialog as a person drives it from the frame (offscreen, the four-bar example open): the method,
// the step and the output step chosen and accepted are what the next run takes, and Cancel leaves them.
#include "tests/shell/platform/FrameFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/objmenu/CommandStarters.h"
#include "shell/vdManager_5s.h"

namespace {

class IntegratorRun : public FrameFixture {
protected:
    void OpenFourbar()
    {
        MakeFrame();
        for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
            command_editors::RegisterCommandEditor(commandClass, factory);
        objmenu::InstallCommandStarters();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr);
        ASSERT_NE(store->Root(), nullptr);
    }
    // Opens the integrator dialog through the frame's command and lets `drive` type into it; true when a dialog
    // opened.
    bool Drive(const std::function<int(vd::window::dlgIntegratorParameters&)>& drive)
    {
        bool opened = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            auto* settings = qobject_cast<vd::window::dlgIntegratorParameters*>(&dialog);
            if (!settings)
                return int(QDialog::Rejected);
            opened = true;
            return drive(*settings);
        });
        frame->OnFrameCommand(1408);
        vdwin::setModalHook({});
        return opened;
    }
    static void Type(QLineEdit* field, const char* text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }

    dmsObjectStore* store = nullptr;
};

// The explicit Euler method with a step of 0.005 s and every second step put out: over 0.5 s that is 100 steps and
// 51 frames 0.01 s apart (0.5 / (2 x 0.005) + 1). Cancel first leaves the settings as they were.
TEST_F(IntegratorRun, TheNextRunTakesTheMethodAndStepsChosen)
{
    ASSERT_NO_FATAL_FAILURE(OpenFourbar());
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(store->IsFixed());
    auto* dynamics = dynamic_cast<dmsComDynamicsSys*>(store->FindByName("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->field(101), nullptr);
    bar->field(101)->setText(QStringLiteral("0.5"));
    ASSERT_TRUE(bar->ApplyField(101));

    const DynamicsRunParameters before = dynamics->params;
    const auto choose = [this](vd::window::dlgIntegratorParameters& dialog) {
        dialog.method()->setCurrentIndex(2);
        EXPECT_EQ(dialog.method()->currentText(), QStringLiteral("Явный Эйлер"));
        Type(dialog.begH(), "0.005");
        Type(dialog.outStep(), "2");
    };
    ASSERT_TRUE(Drive([&](vd::window::dlgIntegratorParameters& dialog) {
        choose(dialog);
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        return dialog.result();
    }));
    EXPECT_EQ(dynamics->params.methodIndex, before.methodIndex);
    EXPECT_EQ(dynamics->params.step, before.step);
    EXPECT_EQ(dynamics->params.outputStep, before.outputStep);

    ASSERT_TRUE(Drive([&](vd::window::dlgIntegratorParameters& dialog) {
        choose(dialog);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    }));
    EXPECT_EQ(dynamics->params.methodIndex, 2);
    EXPECT_EQ(dynamics->params.step, 0.005);
    EXPECT_EQ(dynamics->params.outputStep, 2);
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("2"));
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral("0.005"));
    // Reopened, the dialog shows what was accepted.
    ASSERT_TRUE(Drive([&](vd::window::dlgIntegratorParameters& dialog) {
        EXPECT_EQ(dialog.method()->currentIndex(), 2);
        EXPECT_EQ(dialog.begH()->text(), QStringLiteral("0.005"));
        EXPECT_EQ(dialog.outStep()->text(), QStringLiteral("2"));
        return int(QDialog::Rejected);
    }));

    frame->OnFrameCommand(1204);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ResultsHistory* history = manager->History();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->FrameCount(), 51u);
    ASSERT_TRUE(history->LoadFrameTimes());
    for (std::uint64_t frame = 0; frame < 51; ++frame)
        EXPECT_NEAR(history->FrameTime(frame), 0.01 * static_cast<double>(frame), 1e-9) << frame;
}

}  // namespace
