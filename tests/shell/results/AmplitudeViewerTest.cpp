// The amplitude viewer of the vibration command on a record filled from the closed form of a spring-mass
// (m = 1 kg, k = 100 N/m, c = 0.2 N s/m, force amplitude F = 2 N): A(f) = F / √((k − m ω²)² + (c ω)²), largest
// at the stored frequency nearest √(k/m − c²/2m²) / 2π = 1.5914 Hz.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include <cmath>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/ResultCommands.h"
#include "shell/results/ResultTableDisplay.h"
#include "analysis/commands/ResultViewers.h"
#include "base/MessageLog.h"

namespace {

double Amplitude(double f)
{
    const double w = 6.283185307179586 * f;
    return 2.0 / std::sqrt(std::pow(100 - w * w, 2) + std::pow(0.2 * w, 2));
}

class AmplitudeViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        startQt();
        Unit metre;
        parseUnit(metre, "m");
        command.table.curveNames = {"x"};
        command.table.amplitudeUnits = {metre};
        command.table.amplitudes = {{}};
        for (int i = 0; i <= 250; ++i) {
            const double f = 0.5 + 0.01 * i;
            command.table.abscissa.push_back(f);
            command.table.amplitudes[0].push_back(Amplitude(f));
        }
        command.resultsValid = true;
        command.resultsStamp = PositionChangeCounter();
        Display();
    }
    void Display()
    {
        vdresp::SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
            shown = std::move(tables);
            titles.push_back(toUtf8(title));
            return true;
        });
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
    }
    // Linear characteristic, linear argument in Hz; the sensor box as given.
    void Choose(bool sensor)
    {
        vdwin::setModalHook([sensor](QDialog& dialog) {
            dialog.findChild<QButtonGroup*>("characteristicScale")->button(2)->click();
            dialog.findChild<QButtonGroup*>("argumentScale")->button(2)->click();
            if (!sensor)
                for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                    box->setChecked(false);
            dialog.findChild<QPushButton*>("accept")->click();
            return dialog.result();
        });
    }
    dmsComVibration command;
    std::vector<std::unique_ptr<TableD>> shown;
    std::vector<std::string> titles;
};

TEST_F(AmplitudeViewer, TheDisplacementColumnFollowsTheClosedForm)
{
    Choose(true);
    ASSERT_TRUE(vdresp::ShowAmplitudeResponse(command));
    ASSERT_EQ(shown.size(), 1u);
    const TableD& table = *shown[0];
    // The command's full name ("[*]" for an unnamed one) followed directly by the characteristic.
    EXPECT_EQ(titles, std::vector<std::string>{"[*]- Амплитудно-частотная характеристика"});
    EXPECT_EQ(table.ColumnName(0), "f");
    ASSERT_EQ(table.RowCount(), 251);
    std::int64_t peak = 0;
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        const double f = table.Cell(0, r);
        EXPECT_NEAR(table.Cell(1, r), Amplitude(f), 1e-6 * Amplitude(f));
        if (table.Cell(1, r) > table.Cell(1, peak))
            peak = r;
    }
    const double resonance = std::sqrt(100.0 - 0.02) / 6.283185307179586;
    EXPECT_NEAR(resonance, 1.5914, 1e-4);
    EXPECT_NEAR(table.Cell(0, peak), resonance, 0.005);
}

TEST_F(AmplitudeViewer, TheCommandsOperationRunsTheRegisteredViewer)
{
    // Without a registered viewer the operation names the command and shows nothing.
    command_viewers::RegisterResultViewer("dmsComVibration::ShowAmplitudeResponse", {});
    EXPECT_FALSE(command.ShowAmplitudeResponse());
    EXPECT_EQ(MessageLog::instance().entries().back().code, 10);
    EXPECT_TRUE(shown.empty());
    vdresults::InstallResultCommands();
    // (The frame's display of tables is the monitor's; this check keeps its own.)
    Display();
    Choose(true);
    EXPECT_TRUE(command.ShowAmplitudeResponse());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(AmplitudeViewer, NothingChosenOrNoResultsShowsNothing)
{
    // The sensor unticked: no window opens, and an empty choice is no failure.
    Choose(false);
    EXPECT_TRUE(vdresp::ShowAmplitudeResponse(command));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(titles.empty());
    command.resultsValid = false;
    Choose(true);
    EXPECT_FALSE(vdresp::ShowAmplitudeResponse(command));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
