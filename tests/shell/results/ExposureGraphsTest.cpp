// The vibration-exposure graphs on acceleration histories made from closed forms: the proposed interval of an
// acceleration that is zero outside [0.5 s, 2 s), the rows of an interval and its refusals, the band RMS of a
// sine of amplitude 1 m/s² at a band's centre (1/√2 in that band), and the dialog and monitor in the frame.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <fstream>
#include <memory>

#include "analysis/frequency/VibrationExposureSensors.h"
#include "mechanics/reforms/dmsReform.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "shell/results/ExposureGraphs.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using namespace vdresp;

constexpr double kPi = 3.14159265358979323846;

// Rows every 1/rate s over [0, span]; the value of each time.
template <class Value>
SpectrumTable History(double span, double rate, Value value)
{
    SpectrumTable table(2);
    Unit second;
    second.exponents[2] = 1;
    table.SetColumnUnit(0, second);
    Unit acceleration;
    acceleration.exponents[1] = 1;
    acceleration.exponents[2] = -2;
    table.SetColumnUnit(1, acceleration);
    table.SetColumnName(1, "Az");
    const auto rows = static_cast<int>(std::lround(span * rate));
    for (int i = 0; i <= rows; ++i) {
        const double t = i / rate;
        table.AddRow({t, value(i, t)});
    }
    return table;
}

bool Logged(int group, int code)
{
    for (const auto& entry : MessageLog::instance().entries())
        if (entry.group == group && entry.code == code)
            return true;
    return false;
}

TEST(ExposureIntervals, TheProposedIntervalAndItsRows)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    const SpectrumTable pulse = History(3, 100, [](int i, double) { return i >= 50 && i < 200 ? 1.0 : 0.0; });
    const auto [start, end] = ProposedInterval(pulse);
    EXPECT_EQ(start, 0.5);
    EXPECT_EQ(end, 2.0);
    EXPECT_EQ(IntervalFieldText(start), "  5.0000000e-01[s]");
    EXPECT_EQ(IntervalFieldText(end), "  2.0000000e+00[s]");
    // Never zero: the whole recorded span.
    const SpectrumTable steady = History(3, 100, [](int, double) { return 1.0; });
    EXPECT_EQ(ProposedInterval(steady), (std::pair<double, double>{0, 3}));

    struct Case {
        double start, end;
        std::int64_t a, b;
    };
    const Case cases[] = {
        {-1, 10, 0, 300},         // before the first and beyond the last time: the first and the last row
        {0.504, 0.996, 50, 100},  // the nearest row, then the first row reaching the end
        {0.505, 1, 50, 100},      // equally near 0.50 and 0.51: the earlier
        {1, 1, 100, 100},
    };
    for (const Case& c : cases) {
        const auto rows = IntervalRows(pulse, c.start, c.end);
        ASSERT_TRUE(rows) << c.start;
        EXPECT_EQ(rows->first, c.a) << c.start;
        EXPECT_EQ(rows->second, c.b) << c.end;
    }
    EXPECT_FALSE(IntervalRows(pulse, 3.5, 4));

    EXPECT_EQ(DurationItems("a;bb;c;"), (std::vector<std::string>{"a", "bb", "c"}));
    EXPECT_EQ(ClampDurationIndex(6, 3), 2);
    EXPECT_EQ(ClampDurationIndex(-1, 3), 0);
}

TEST(ExposureIntervals, TheBandsOfASineAndTheRefusals)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    // 10 s at 1000 rows per second of sin(2π·4·t): the 4 Hz band holds 1/√2.
    const SpectrumTable sine = History(10, 1000, [](int, double t) { return std::sin(2 * kPi * 4 * t); });
    const std::array<bool, 3> all{true, true, true};
    // Option 1: one point per band at its centre.
    const auto person = BuildExposureGraph(true, 2, sine, nullptr, all, 6, 1);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->limits.size(), 3u);
    ASSERT_EQ(person->spectrum.RowCount(), 21);
    // The band of 4 Hz: the point nearest 4 Hz (its edges lie a sixth of an octave either side).
    std::int64_t band = 0;
    for (std::int64_t r = 0; r < person->spectrum.RowCount(); ++r)
        if (std::abs(person->spectrum.Cell(0, r) - 4) < std::abs(person->spectrum.Cell(0, band) - 4))
            band = r;
    ASSERT_NEAR(person->spectrum.Cell(0, band), 4, 0.05);

    EXPECT_NEAR(person->spectrum.Cell(1, band), 1 / std::sqrt(2.0), 1e-3);
    // The bands a third of an octave off hold next to nothing.
    EXPECT_LT(person->spectrum.Cell(1, band - 1), 1e-6);
    EXPECT_LT(person->spectrum.Cell(1, band + 1), 1e-6);
    // The vehicle: 15 bands and no limit curves whatever the flags.
    // Option 0 outlines every band with four rows.
    const auto vehicle = BuildExposureGraph(false, 2, sine, nullptr, all, 6, 0);
    ASSERT_TRUE(vehicle);
    EXPECT_TRUE(vehicle->limits.empty());
    EXPECT_EQ(vehicle->spectrum.RowCount(), 4 * 15);

    // A start after the last time: (20, 43); an end before the start leaves too few rows: (20, 31).
    const std::pair<double, double> late{11, 12};
    EXPECT_FALSE(BuildExposureGraph(true, 2, sine, &late, all, 6, 0));
    EXPECT_TRUE(Logged(20, 43));
    const std::pair<double, double> reversed{5, 1};
    EXPECT_FALSE(BuildExposureGraph(true, 2, sine, &reversed, all, 6, 0));
    EXPECT_TRUE(Logged(20, 31));
}

class ExposureFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        ExposureGraphDialog::ResetRemembered();
    }
};

TEST_F(ExposureFrame, TheDialogProposesTheIntervalAndTheMonitorShowsTheGraph)
{
    dmsVibrationActionMan person;
    const SpectrumTable history =
        History(10, 1000, [](int i, double t) { return i >= 500 && i < 9000 ? std::sin(2 * kPi * 4 * t) + 2 : 0.0; });
    {
        ExposureGraphDialog dialog(person, true, 2, history, nullptr);
        EXPECT_EQ(dialog.objectName(), "ORDER_FOR_VIBR1");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("c100")->text(), "  5.0000000e-01[s]");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("c101")->text(), "  9.0000000e+00[s]");
        auto* durations = dialog.findChild<QComboBox*>("c210");
        EXPECT_EQ(durations->count(), 9);
        EXPECT_EQ(durations->currentIndex(), 6);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("c400")->isChecked());
        // Unchecking the three boxes greys the durations.
        for (int id : {200, 201, 202})
            dialog.findChild<QCheckBox*>(QStringLiteral("c%1").arg(id))->setChecked(false);
        EXPECT_FALSE(durations->isEnabled());
        dialog.findChild<QCheckBox*>("c201")->setChecked(true);
        EXPECT_TRUE(durations->isEnabled());
        // An unreadable start: its message, and the dialog stays.
        dialog.findChild<QLineEdit*>("c100")->setText("abc");
        const std::size_t before = boxes.size();
        dialog.findChild<QPushButton*>("c1")->click();
        EXPECT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(dialog.result(), 0);
        // Then the interval 1-8 s, duration 3 and option 401.
        dialog.findChild<QLineEdit*>("c100")->setText("1");
        dialog.findChild<QLineEdit*>("c101")->setText("8");
        durations->setCurrentIndex(3);
        dialog.findChild<QRadioButton*>("c401")->setChecked(true);
        dialog.findChild<QPushButton*>("c1")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ExposureGraphDialog::RememberedDuration(), 3);
    EXPECT_EQ(ExposureGraphDialog::RememberedOption(), 401);
    // The monitor: one limit curve (box 201) and the spectrum, the current curve, on geometric scales.
    auto* window = dynamic_cast<vdmon::MonitorWindow*>(LastExposureMonitor());
    ASSERT_NE(window, nullptr) << OutputText();
    monitors::TableDiagram& diagram = *window->Monitor()->diagram;
    EXPECT_EQ(diagram.CurveCount(), 2);
    EXPECT_EQ(diagram.Options().currentCurve, 1);
    EXPECT_TRUE(diagram.Options().sameUnitSameScale);
    EXPECT_TRUE(diagram.ArgumentAxis().IsLog());
    EXPECT_NEAR(diagram.ArgumentAxis().log.base, std::cbrt(2.0), 1e-12);
    EXPECT_NEAR(diagram.ArgumentAxis().log.anchor, 0.01, 1e-12);
    EXPECT_TRUE(diagram.ValueAxis(1)->IsLog());
    EXPECT_EQ(diagram.Options().xDivisions, 20);
    EXPECT_EQ(diagram.ColumnName(2).rfind(".Az_rms"), diagram.ColumnName(2).size() - 7) << diagram.ColumnName(2);

    // The opener outside the results view, or for an object that is no exposure sensor: no dialog.
    bool asked = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        asked = asked || dialog.objectName().startsWith("ORDER_FOR_VIBR");
        return 0;
    });
    OpenExposureGraphDialog(&person, 2);
    OpenExposureGraphDialog(nullptr, 0);
    EXPECT_FALSE(asked);

    // The next opening preselects what OK took.
    dmsVibrationActionCar car;
    ExposureGraphDialog next(car, false, 2, history, nullptr);
    EXPECT_EQ(next.objectName(), "ORDER_FOR_VIBR2");
    EXPECT_EQ(next.findChild<QComboBox*>("c210")->currentIndex(), 3);
    EXPECT_FALSE(next.findChild<QComboBox*>("c210")->isEnabled());
    EXPECT_TRUE(next.findChild<QRadioButton*>("c401")->isChecked());
    // The proposed fields read back as they stand: the vehicle's graph of 0.5-9 s, 15 bands, no limit curves.
    next.findChild<QPushButton*>("c1")->click();
    EXPECT_EQ(next.result(), QDialog::Accepted);
    auto* vehicle = dynamic_cast<vdmon::MonitorWindow*>(LastExposureMonitor());
    ASSERT_NE(vehicle, nullptr) << OutputText();
    EXPECT_EQ(vehicle->Monitor()->diagram->CurveCount(), 1);
    EXPECT_EQ(vehicle->Monitor()->diagram->Options().xDivisions, 15);
    EXPECT_NEAR(vehicle->Monitor()->diagram->ArgumentAxis().log.anchor, 1, 1e-12);
}

// A recorded run: a 1 kg slider on a spring of k = (2π·4 Hz)² N/m let go with a preload of 1 N, so that its
// acceleration along z is −cos(2π·4·t) m/s² (recorded while the sensor's process is open); in the results view the z
// axis's graph shows 1/√2 in the 4 Hz band.
TEST_F(ExposureFrame, TheOpenerReadsTheRecordedAxis)
{
    vdresults::InstallResultCommands();
    const double k = std::pow(2 * kPi * 4, 2);
    const auto model = dir.path() / "shaker.mlr";
    std::ofstream(model) << "set modelName = \"shaker\";\nset units = SI;\n"
                            "body G = body();\nbody B = body();\n"
                            "point O = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\nbody G < (O, ez);\n"
                            "point P = point(0 [m], 0 [m], 0.5 [m]);\nnode N = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor T = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                            "MIP m = massNode(N, 1 [kg], T);\nbody B < (P, N, m);\n"
                            "joint slide = translational(G, B, P, ez);\n"
                            "force K = springTrans(G, O, ez, B, P, "
                         << k
                         << " [N/m], F01 = 1 [N]);\n"
                            "sensor_array V = vibration(B, N);\n"
                            "reform open = startProcess(list(V));\n"
                            "command run = constRK4(5 [s], 0.001 [s], stepOut = 1, minTimeOut = 0 [s]);\n"
                            "set ground = G;\nset dynamics = run;\n";
    OpenThroughMenu(fromUtf8(model.string()));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr) << OutputText();
    auto* sensor = dynamic_cast<dmsVibrationActionMan*>(manager->Store()->FindByName("V"));
    ASSERT_NE(sensor, nullptr);
    bool asked = false;
    std::string start, end;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "ORDER_FOR_VIBR1")
            return int(QMessageBox::Ok);
        asked = true;
        start = dialog.findChild<QLineEdit*>("c100")->text().toStdString();
        end = dialog.findChild<QLineEdit*>("c101")->text().toStdString();
        // One point per band.
        dialog.findChild<QRadioButton*>("c401")->setChecked(true);
        dialog.findChild<QPushButton*>("c1")->click();
        return dialog.result();
    });
    // Before a run there is nothing to read.
    objmenu::RunObjectCommandFor(10041, sensor);
    EXPECT_FALSE(asked);
    frame->action(1201)->trigger();
    // The sensor records while its process is open.
    auto* open = dynamic_cast<dmsReform*>(manager->Store()->FindByName("open"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->Perform());
    frame->action(1204)->trigger();
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_GT(manager->History()->FrameCount(), 4000u) << OutputText();
    manager->resultsView = true;
    ASSERT_EQ(shell->ProjectMode(), 4);
    objmenu::RunObjectCommandFor(10041, sensor);
    ASSERT_TRUE(asked) << OutputText();
    // Never zero: the whole recorded span is proposed.
    EXPECT_EQ(start, "  0.0000000e+00[s]");
    EXPECT_EQ(end, "  5.0000000e+00[s]");
    auto* window = dynamic_cast<vdmon::MonitorWindow*>(LastExposureMonitor());
    ASSERT_NE(window, nullptr) << OutputText();
    monitors::TableDiagram& diagram = *window->Monitor()->diagram;
    // The three limit curves and the spectrum, named after the sensor.
    ASSERT_EQ(diagram.CurveCount(), 4);
    EXPECT_EQ(diagram.ColumnName(4), "V.Az_rms");
    const TableD* spectrum = diagram.Tables().empty() ? nullptr : diagram.Tables().back().get();
    ASSERT_NE(spectrum, nullptr);
    ASSERT_EQ(spectrum->RowCount(), 21);
    std::int64_t band = 0;
    for (std::int64_t r = 0; r < spectrum->RowCount(); ++r)
        if (std::abs(spectrum->Cell(0, r) - 4) < std::abs(spectrum->Cell(0, band) - 4))
            band = r;
    EXPECT_NEAR(spectrum->Cell(1, band), 1 / std::sqrt(2.0), 5e-3) << spectrum->Cell(0, band);
}

}  // namespace
