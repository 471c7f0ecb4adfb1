// The viewers of the nonlinear-vibration command on a real run: a 1 kg slider on a spring of 1000 N/m and a
// damper of 2 N s/m pushed by F = sin(2πft) N, with a free 1 kg probe under the same force whose acceleration
// is the input. The characteristics follow the transfer function H = 1/(k − mω² + icω): amplitude |H|, phase
// arg H, amplitude-phase (Re H, Im H); the input's graph is sin(2πft) m/s².
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/commands/ResultViewers.h"
#include "model/tables/Table.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/CommandViewers.h"
#include "shell/results/ResultTableDisplay.h"
#include "tests/analysis/commands/NonlinearOscillatorRun.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::complex<double> Transfer(double f)
{
    const double w = 2 * kPi * f;
    return 1.0 / std::complex<double>(1000 - w * w, 2 * w);
}

// One run for the whole suite: the viewers only read what it left.
class NonlinearViewers : public NonlinearOscillatorRun {
protected:
    void SetUp() override
    {
        startQt();
        NonlinearOscillatorRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(RunOscillator());
        vdresp::SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
            for (auto& table : tables)
                shown.push_back(std::move(table));
            titles.push_back(toUtf8(title));
            return true;
        });
        vdresp::RegisterCommandViewers();
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
        NonlinearOscillatorRun::TearDown();
    }
    // Linear scales in Hz; the sensor boxes as given.
    void ChooseLinear(bool sensors)
    {
        vdwin::setModalHook([sensors](QDialog& dialog) {
            for (const char* name : {"characteristicScale", "argumentScale"})
                if (auto* group = dialog.findChild<QButtonGroup*>(name))
                    group->button(2)->click();
            if (!sensors)
                for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                    box->setChecked(false);
            dialog.findChild<QPushButton*>("accept")->click();
            return dialog.result();
        });
    }

    std::vector<std::unique_ptr<TableD>> shown;
    std::vector<std::string> titles;
};

TEST_F(NonlinearViewers, TheCharacteristicsFollowTheTransferFunction)
{
    // Amplitude (1057 through the command's operation): f and |H| in the stored order 2, 4 Hz.
    ChooseLinear(true);
    ASSERT_TRUE(command->ShowAmplitudeResponse());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles.back(), "nl- Амплитудно-частотная характеристика");
    ASSERT_EQ(shown[0]->RowCount(), 2);
    ASSERT_EQ(shown[0]->ColumnCount(), 2);
    for (std::int64_t r = 0; r < 2; ++r) {
        const double f = shown[0]->Cell(0, r);
        EXPECT_EQ(f, r == 0 ? 2.0 : 4.0);
        EXPECT_NEAR(shown[0]->Cell(1, r) / std::abs(Transfer(f)), 1, 1e-3) << f;
    }

    // Phase: arg H in radians.
    ChooseLinear(true);
    ASSERT_TRUE(command->ShowPhaseResponse());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(titles.back(), "nl- Фазо-частотная характеристика");
    EXPECT_EQ(shown[1]->ColumnName(1), "x");
    for (std::int64_t r = 0; r < 2; ++r)
        EXPECT_NEAR(shown[1]->Cell(1, r), std::arg(Transfer(shown[1]->Cell(0, r))), 1e-2);

    // Amplitude-phase: two columns whatever the frequencies, (Re H, Im H) in the stored order.
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(command->ShowAmplitudePhaseResponse());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(titles.back(), "nl -x- амплитудно-фазовая характеристика");
    const TableD& polar = *shown[2];
    ASSERT_EQ(polar.ColumnCount(), 2);
    EXPECT_EQ(polar.ColumnName(0), "x Re");
    EXPECT_EQ(polar.ColumnName(1), "x Im");
    ASSERT_EQ(polar.RowCount(), 2);
    for (std::int64_t r = 0; r < 2; ++r) {
        const std::complex<double> h = Transfer(r == 0 ? 2.0 : 4.0);
        EXPECT_NEAR(polar.Cell(0, r), h.real(), 1e-2 * std::abs(h));
        EXPECT_NEAR(polar.Cell(1, r), h.imag(), 1e-2 * std::abs(h));
    }
}

TEST_F(NonlinearViewers, TheSensorGraphsOfTheLastRunAndTheRefusals)
{
    // The slider at its right end (4 Hz), the input alone: time and the input's values, sin(2π·4·t).
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QSlider*>("frequency")->setValue(1);
        const auto boxes = dialog.findChildren<QCheckBox*>();
        for (QCheckBox* box : boxes)
            box->setChecked(box->text() == "ap");
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(command->ShowSensorGraphs());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles.back(), "nl- графики датчиков (4.000000 [Гц])");
    const TableD& graph = *shown[0];
    ASSERT_EQ(graph.ColumnCount(), 2);
    EXPECT_EQ(toUtf8(graph.ColumnName(0)), "Время");
    EXPECT_EQ(graph.ColumnName(1), "ap");
    ASSERT_EQ(graph.RowCount(), static_cast<std::int64_t>(command->FrameTimes()[1].size()));
    ASSERT_GT(graph.RowCount(), 1000);
    double worst = 0;
    for (std::int64_t i = 0; i < graph.RowCount(); ++i)
        worst = std::max(worst, std::abs(graph.Cell(1, i) - std::sin(2 * kPi * 4 * graph.Cell(0, i))));
    EXPECT_LT(worst, 1e-6);

    // Nothing ticked: no window opens, and an empty choice is no failure.
    vdwin::setModalHook([](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            box->setChecked(false);
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    EXPECT_TRUE(command->ShowSensorGraphs());
    ChooseLinear(false);
    EXPECT_TRUE(command->ShowAmplitudeResponse());
    ChooseLinear(false);
    EXPECT_TRUE(command->ShowPhaseResponse());
    EXPECT_EQ(titles.size(), 1u);
    // Closed without "Принять": no value, nothing shown.
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(command->ShowAmplitudePhaseResponse());
    EXPECT_FALSE(command->ShowSensorGraphs());
    EXPECT_EQ(shown.size(), 1u);
}

// The oscillator read as a CGS project: the sensor graphs show the slider's displacement in centimetres and the
// input in cm/s², as their axes name them: 100 sin(2π·4·t) for the input, and the displacement from the
// anchor (0.5 m) in the 50 cm range. They showed the SI numbers under the CGS units.
// The oscillator read under the unit statements given and run; the tables its views show are kept.
class NonlinearViewersInUnits : public NonlinearOscillatorRun {
protected:
    void ReadAndRun(const std::string& units)
    {
        startQt();
        NonlinearOscillatorRun::SetUp();
        ASSERT_EQ(Read(units + kNonlinearOscillator), 0) << Last();
        command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Verify()) << Last();
        ASSERT_TRUE(command->Execute()) << Last();
        vdresp::SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string&) {
            for (auto& table : tables)
                shown.push_back(std::move(table));
            return true;
        });
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
        NonlinearOscillatorRun::TearDown();
        selectUnitSystem("SI");
    }
    std::vector<std::unique_ptr<TableD>> shown;
};

class NonlinearViewersCgs : public NonlinearViewersInUnits {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ReadAndRun("set units = CGS;\n")); }
};

TEST_F(NonlinearViewersCgs, TheSensorGraphsShowTheProjectsUnits)
{
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QSlider*>("frequency")->setValue(1);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            box->setChecked(true);
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(vdresp::ShowSensorGraphs(*command));
    ASSERT_EQ(shown.size(), 1u);
    const TableD& graph = *shown[0];
    ASSERT_EQ(graph.ColumnCount(), 3);
    EXPECT_EQ(graph.ColumnName(1), "ap");
    EXPECT_EQ(graph.ColumnName(2), "x");
    const std::vector<std::string> units{"[s]", "[cm/s2]", "[cm]"};
    for (int c = 0; c < 3; ++c) {
        ASSERT_NE(graph.ColumnUnit(c), nullptr) << c;
        std::string text;
        formatUnit(*graph.ColumnUnit(c), text);
        text.erase(0, text.find_first_not_of(' '));
        EXPECT_EQ(text, units[static_cast<std::size_t>(c)]) << c;
    }
    ASSERT_GT(graph.RowCount(), 1000);
    double worst = 0;
    for (std::int64_t i = 0; i < graph.RowCount(); ++i) {
        worst = std::max(worst, std::abs(graph.Cell(1, i) - 100 * std::sin(2 * kPi * 4 * graph.Cell(0, i))));
        // The steady swing about the spring's rest length is |H(4 Hz)| · 1 N, under 0.3 cm.
        EXPECT_NEAR(graph.Cell(2, i), 50, 0.5) << i;
    }
    EXPECT_LT(worst, 1e-4);
}

// The oscillator read with angles in degrees: the phase column is arg H in degrees under "[deg]", and the
// decibel form of the amplitude on the logarithmic argument is lg f against 20 lg(|H(f)| / |H(2 Hz)|).
class NonlinearViewersDegrees : public NonlinearViewersInUnits {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ReadAndRun("set units = SI;\nset angle = deg;\n"));
        vdresp::RegisterCommandViewers();
    }
};

TEST_F(NonlinearViewersDegrees, ThePhaseInDegreesAndTheAmplitudeInDecibels)
{
    auto unitText = [](const TableD& table, int column) {
        std::string text;
        if (table.ColumnUnit(column))
            formatUnit(*table.ColumnUnit(column), text);
        text.erase(0, text.find_first_not_of(' '));
        return text;
    };
    // The default choices: logarithmic scales, hertz.
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(command->HasResults());
    ASSERT_TRUE(command->ShowAmplitudeResponse());
    ASSERT_TRUE(command->ShowPhaseResponse());
    ASSERT_EQ(shown.size(), 2u);
    const TableD& amplitude = *shown[0];
    const TableD& phase = *shown[1];
    ASSERT_EQ(phase.ColumnCount(), 2);
    ASSERT_EQ(phase.RowCount(), 2);
    EXPECT_EQ(phase.ColumnName(0), "lg(f [Hz])");
    EXPECT_EQ(unitText(phase, 1), "[deg]");
    ASSERT_EQ(amplitude.ColumnCount(), 2);
    ASSERT_EQ(amplitude.RowCount(), 2);
    EXPECT_EQ(amplitude.ColumnName(0), "lg(f [Hz])");
    EXPECT_EQ(amplitude.ColumnName(1), "x [dB]");
    EXPECT_EQ(unitText(amplitude, 1), "");
    for (std::int64_t r = 0; r < 2; ++r) {
        const double f = r == 0 ? 2.0 : 4.0;
        EXPECT_NEAR(phase.Cell(0, r), std::log10(f), 1e-12);
        EXPECT_NEAR(phase.Cell(1, r), std::arg(Transfer(f)) * 180 / kPi, 0.6) << f;
        EXPECT_NEAR(amplitude.Cell(0, r), std::log10(f), 1e-12);
    }
    EXPECT_EQ(amplitude.Cell(1, 0), 0.0);
    EXPECT_NEAR(amplitude.Cell(1, 1), 20 * std::log10(std::abs(Transfer(4)) / std::abs(Transfer(2))), 0.02);
}

TEST_F(NonlinearViewers, ThePopupMenuCommandsRunTheOperations)
{
    ChooseLinear(true);
    // 1057 with the command as the menu object.
    EXPECT_TRUE(objmenu::RunObjectCommandFor(1057, command));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles.back(), "nl- Амплитудно-частотная характеристика");
    // Without a registered viewer the operation shows nothing.
    command_viewers::RegisterResultViewer("dmsComNonlinearVibration::ShowPhaseResponse", {});
    EXPECT_FALSE(command->ShowPhaseResponse());
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
