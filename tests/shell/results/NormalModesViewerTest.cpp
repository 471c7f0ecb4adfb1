// The normal-modes viewers: the frequency table of a pendulum's modal analysis about its release angle
// φ0 = 0.05 rad (f = ω / 2π with ω = √(g m l cos φ0 / (m l² + J)), 1 kg, 1 m, J = 1e-3 kg m²: 0.497842 Hz;
// 0.498154 Hz hanging straight down), its refusal without modes, and the phases of the mode animation.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/NormalModesViewer.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using namespace vdresp;

TEST(ModeAnimation, PhasesAndTicks)
{
    const auto phases = ModeAnimationPhases(24, 3);
    ASSERT_EQ(phases.size(), 72u);
    EXPECT_DOUBLE_EQ(phases.front(), 6.283185307179586 / 24);
    EXPECT_DOUBLE_EQ(phases.back(), 3 * 6.283185307179586);
    EXPECT_EQ(ModeAnimationInterval(24), 41);
    EXPECT_EQ(ModeAnimationInterval(1), 1000);
    EXPECT_EQ(ModeAnimationPhases(1, 2), (std::vector<double>{6.283185307179586, 2 * 6.283185307179586}));
    EXPECT_EQ(ClampModeNumber(0, 3), 1);
    EXPECT_EQ(ClampModeNumber(7, 3), 3);
    EXPECT_EQ(ClampModeNumber(2, 3), 2);
}

class NormalModesFrame : public FrameFixture {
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
    }
};

TEST_F(NormalModesFrame, ThePendulumsFrequencyInTheTable)
{
    assembly* root = vdManager_5s::Current()->Store()->Root();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(static_cast<dmsPassport*>(root)->FindChild("comNormalModes"));
    ASSERT_NE(modes, nullptr);
    // Before a run: refused, no window.
    bool opened = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() == "FrequencyTable")
            opened = true;
        return int(QMessageBox::Ok);
    });
    EXPECT_FALSE(ShowFrequencyTable(*modes));
    EXPECT_FALSE(opened);

    frame->action(1201)->trigger();
    ASSERT_TRUE(shell->RunCommand(*modes, modes->MethodCode())) << OutputText();
    ASSERT_TRUE(modes->HasResults());
    std::vector<std::string> cells;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* table = dialog.findChild<QTableWidget*>("frequencies")) {
            opened = true;
            for (int r = 0; r < table->rowCount(); ++r)
                cells.push_back(table->item(r, 0)->text().toStdString());
            EXPECT_EQ(table->columnCount(), 3);
        }
        return int(QDialog::Accepted);
    });
    // The command's own viewer operation runs the registered table.
    EXPECT_TRUE(modes->ShowFrequencyTable());
    EXPECT_TRUE(opened);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%f", std::sqrt(9.80665 * std::cos(0.05) / 1.001) / 6.283185307179586);
    EXPECT_STREQ(expected, "0.497842");
    EXPECT_NE(std::find(cells.begin(), cells.end(), expected), cells.end()) << ::testing::PrintToString(cells);
}

}  // namespace

namespace {

// While the mode animation holds the model, the file, model and calculation commands and Exit are grey, also
// when a menu opens; closing it gives them back.
TEST_F(NormalModesFrame, TheAnimationGreysTheProjectsCommandsUntilItCloses)
{
    assembly* root = vdManager_5s::Current()->Store()->Root();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(static_cast<dmsPassport*>(root)->FindChild("comNormalModes"));
    ASSERT_NE(modes, nullptr);
    frame->action(1201)->trigger();
    ASSERT_TRUE(shell->RunCommand(*modes, modes->MethodCode())) << OutputText();
    ASSERT_TRUE(modes->HasResults());
    const int file = 1111, model = 1301, calculation = 1204, exit = 1699, view = 2201;
    for (int id : {file, model, exit, view})
        ASSERT_TRUE(frame->action(id)->isEnabled()) << id;

    auto dialog = std::make_unique<dlgViewFreqResults>(modes, nullptr);
    ASSERT_TRUE(dialog->prepared()) << OutputText();
    EXPECT_EQ(shell->RunState(), 7);
    for (int id : {file, model, calculation, exit})
        EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->action(view)->isEnabled());  // the view menu is not the project's
    // Opening a menu sets its items by the project's state; the held commands stay grey.
    QMenu* fileMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(frame->action(file)))
            fileMenu = top->menu();
    ASSERT_NE(fileMenu, nullptr);
    PrepareFrameMenu(*frame, fileMenu);
    EXPECT_FALSE(frame->action(file)->isEnabled());
    EXPECT_FALSE(frame->action(exit)->isEnabled());

    dialog->close();
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_FALSE(ProjectCommandsHeld());
    PrepareFrameMenu(*frame, fileMenu);
    for (int id : {file, exit})
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->action(model)->isEnabled());
}

}  // namespace
