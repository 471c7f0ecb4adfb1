// The spectrum dialogs of a monitor driven in the real frame offscreen: the band spectrum of a swinging
// pendulum, exact spectra of a cosine, the band filter, the change of a shown spectrum, and the edit dialogs
// of band scales.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "analysis/frequency/OmegaSpectrum.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/tables/Table.h"
#include "model/values/ModelValues.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/objmenu/ToolbarSet.h"
#include "shell/results/SpectrumDialogs.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The last messages of the log, for failure reports.
std::string Logged()
{
    std::string out;
    const auto& entries = MessageLog::instance().entries();
    for (std::size_t i = entries.size() > 5 ? entries.size() - 5 : 0; i < entries.size(); ++i)
        out += "(" + std::to_string(entries[i].group) + "," + std::to_string(entries[i].code) + ") " +
               toUtf8(entries[i].text) + "\n";
    return out;
}

QString ReviewDir()
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    std::filesystem::create_directories(dir.toStdString());
    return dir;
}

template <class W>
W* Item(QWidget& d, int id)
{
    return d.findChild<W*>(QString("c%1").arg(id));
}

void Click(QWidget& d, int id)
{
    auto* b = Item<QAbstractButton>(d, id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
}

// OK and Cancel of the spectrum dialogs show pictures of their own on buttons of at least 75 by 23 pixels.
void ExpectButtonPictures(QWidget& d)
{
    auto* ok = Item<QPushButton>(d, 1);
    auto* cancel = Item<QPushButton>(d, 2);
    ASSERT_TRUE(ok && cancel);
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_FALSE(cancel->icon().isNull());
    EXPECT_NE(ok->icon().pixmap(16, 16).toImage(), cancel->icon().pixmap(16, 16).toImage());
    for (QPushButton* b : {ok, cancel}) {
        EXPECT_GE(b->minimumWidth(), 75);
        EXPECT_GE(b->minimumHeight(), 23);
    }
}

void Type(QWidget& d, int id, const char* text)
{
    auto* e = Item<QLineEdit>(d, id);
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromUtf8(text));
}

Unit Seconds()
{
    Unit u;
    u.exponents[kTime] = 1;
    u.quantityCode = kQuantityTime;
    return u;
}

// A two-column table (t, f(t)) of n + 1 points over [0, span].
TableD Curve(const char* name, int n, double span, const std::function<double(double)>& f)
{
    TableD t(2, 0, false);
    std::vector<std::string> names{"t", name};
    t.SetColumnNames(&names);
    t.SetColumnUnitD(0, Seconds());
    t.SetColumnUnitD(1, Unit{});
    t.SetColumnLabel(0, "[s]");
    t.SetColumnLabel(1, "[]");
    for (int i = 0; i <= n; ++i) {
        const double x = i * span / n;
        const double row[2] = {x, f(x)};
        t.AddRow(row);
    }
    return t;
}

// A frequency scale of the method listed in the store under its root, with its defaults set.
template <class Scale, class... Defaults>
Scale* ListedScale(int method, Defaults... defaults)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* scale = static_cast<Scale*>(CreateFrequencyScale(method));
    store->Root()->AddChild(scale, false, true);
    store->objectList.Insert(scale);
    scale->SetDefaults(defaults...);
    return scale;
}

// The scale's unit text, a listed string before it, as its seventh parameter.
void SetListedUnitText(OmegaSpectrum* scale, const char* text)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* unitText = new dmsStringDef(text);
    store->objectList.InsertBefore(scale, unitText);
    store->Root()->AddChild(unitText, false, true);
    scale->SetParam(6, unitText);
}

class SpectrumFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdmon::InstallMonitorCommands();
        vdresp::InstallSpectrumCommands();
        SetTypedValueParser(&ParseTypedValueText);
        Hook();
    }
    void TearDown() override
    {
        vdresp::SpectrumChoices() = {};
        FrameFixture::TearDown();
    }
    // Dialogs of the given name are driven by `drive`; boxes are noted and answered OK; anything else is
    // accepted.
    void Hook()
    {
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            ++opened[dialog.objectName().toStdString()];
            auto it = drivers.find(dialog.objectName().toStdString());
            if (it == drivers.end())
                return int(QDialog::Accepted);
            dialog.resize(dialog.sizeHint());
            it->second(dialog);
            return dialog.result();
        });
    }
    void OpenProject(const char* file, bool research = true)
    {
        const auto copy = dir.path() / file;
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / file, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        if (research)
            frame->action(1201)->trigger();
    }
    vdmon::MonitorWindow* TablesMonitor(std::vector<TableD> tables, const char* title = "curves")
    {
        std::vector<std::unique_ptr<TableD>> own;
        for (TableD& t : tables)
            own.push_back(std::make_unique<TableD>(t));
        return vdmon::OpenTablesMonitor(std::move(own), title);
    }
    vdmon::MonitorWindow* Newest() const
    {
        const auto all = vdmon::OpenMonitors();
        return all.empty() ? nullptr : all.back();
    }
    static const DiagramSettings* Spectrum(vdmon::MonitorWindow* w, int column = 1)
    {
        return w && w->Monitor()->diagram ? w->Monitor()->diagram->ColumnDiagramSettings(column) : nullptr;
    }
    std::map<std::string, std::function<void(QDialog&)>> drivers;
    std::map<std::string, int> opened;
};

// The example pendulum (1 kg at 1 m, central inertia 1e-3) let go at 0.05 rad and recorded every 0.1 s for
// 102.4 s: its band spectrum of root mean squares peaks in the bin of harmonic 51 of 1/102.4 Hz, the one that
// holds the closed-form frequency √(g/1.001)/2π = 0.498154 Hz, at 0.05/√2.
TEST_F(SpectrumFrame, ThePendulumsSpectrumPeaksAtItsFrequency)
{
    OpenProject("pendulum-spectrum.mlr");
    frame->action(1204)->trigger();
    vdmon::MonitorWindow* source = vdmon::OpenObjectsMonitor({"angle"}, {});
    ASSERT_NE(source, nullptr) << OutputText();
    ASSERT_EQ(source->Monitor()->diagram->RowCount(), 1025);
    drivers["FOURIER_S"] = [&](QDialog& d) {
        // The settings a dialog starts with.
        EXPECT_EQ(Item<QLineEdit>(d, 200)->text(), "10");
        EXPECT_EQ(Item<QLabel>(d, 202)->text(), "1024");
        EXPECT_TRUE(Item<QRadioButton>(d, 150)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(d, 311)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(d, 319)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(d, 303)->isChecked());
        EXPECT_TRUE(Item<QListWidget>(d, 102)->item(0)->isSelected());
        Click(d, 1);
    };
    ASSERT_TRUE(source->OnCommand(2332));
    ASSERT_EQ(opened["FOURIER_S"], 1);
    vdmon::MonitorWindow* spectrum = Newest();
    ASSERT_NE(spectrum, source) << ::testing::PrintToString(boxes) << OutputText();
    EXPECT_EQ(toUtf8(spectrum->Monitor()->title), "Спектр # СКЗ #");
    const DiagramSettings* bands = Spectrum(spectrum);
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->bandCount, 512);
    int peak = 0;
    for (int i = 0; i < bands->bandCount; ++i)
        if (bands->bandValues[i] > bands->bandValues[peak])
            peak = i;
    EXPECT_NEAR(bands->bandEdges[peak], 50.5 / 102.4, 1e-6);
    EXPECT_NEAR(bands->bandEdges[peak + 1], 51.5 / 102.4, 1e-6);
    const double frequency = std::sqrt(9.80665 / 1.001) / (2 * kPi);
    EXPECT_GT(frequency, bands->bandEdges[peak]);
    EXPECT_LT(frequency, bands->bandEdges[peak + 1]);
    const double top = bands->bandValues[peak];
    EXPECT_NEAR(top, 0.05 / std::sqrt(2.0), 0.02 * 0.05 / std::sqrt(2.0));
    for (int i = 0; i < bands->bandCount; ++i)
        if (std::abs(i - peak) > 3) {
            EXPECT_LT(bands->bandValues[i], 0.05 * top) << i;
        }

    // The picture: the tallest bar stands at the peak's frequency.
    monitors::TableDiagram& d = *spectrum->Monitor()->diagram;
    d.AutoScaleArgument();
    d.AutoScaleValues(true);
    spectrum->LayOut();
    const QImage picture = d.BackingImage();
    ASSERT_FALSE(picture.isNull());
    const monitors::PlotArea plot = d.Plot();
    const double w = picture.width();
    const auto& axis = d.ArgumentAxis();
    // World y runs up from the bottom of the image, in units of its width.
    const double base = 2 * std::floor(picture.height() / 2.0);
    const int plotTop = int(base - plot.top * w) + 2;
    const int plotBottom = int(base - plot.bottom * w) - 2;
    int tallestX = -1, tallestHeight = 0;
    for (int x = int(plot.left * w) + 2; x < int(plot.right * w) - 2; ++x) {
        for (int y = std::max(plotTop, 0); y < std::min(plotBottom, picture.height()); ++y) {
            if (picture.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            if (plotBottom - y > tallestHeight) {
                tallestHeight = plotBottom - y;
                tallestX = x;
            }
            break;
        }
    }
    EXPECT_GT(tallestHeight, 0);
    const double centre = (bands->bandEdges[peak] + bands->bandEdges[peak + 1]) / 2;
    const double expectedX = (plot.left + (centre - axis.low) / (axis.high - axis.low) * (plot.right - plot.left)) * w;
    EXPECT_NEAR(tallestX, expectedX, 0.02 * w);
}

// 2·cos(2π·5t) on [0, 12.8] at a step of 0.0125 with k = 10: 512 bins of 1/12.8 Hz drawn as 4 rows each, the
// bin of 5 Hz at 2/√2 and all others at rounding; the amplitude kind shows 2.
TEST_F(SpectrumFrame, ExactSpectraOfACosine)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("c", 1024, 12.8, [](double t) { return 2 * std::cos(2 * kPi * 5 * t); })});
    ASSERT_NE(source, nullptr);
    for (int kind : {311, 310}) {
        drivers["FOURIER_S"] = [&](QDialog& d) {
            Click(d, kind);
            Click(d, 1);
        };
        source->OnCommand(2332);
        vdmon::MonitorWindow* result = Newest();
        ASSERT_NE(result, source) << Logged();
        const DiagramSettings* bands = Spectrum(result);
        ASSERT_NE(bands, nullptr);
        ASSERT_EQ(bands->bandCount, 512);
        EXPECT_EQ(result->Monitor()->diagram->ColumnRowCount(1), 2048);
        int peak = 0;
        for (int i = 0; i < 512; ++i)
            if (bands->bandValues[i] > bands->bandValues[peak])
                peak = i;
        EXPECT_NEAR(bands->bandValues[peak], kind == 311 ? std::sqrt(2.0) : 2.0, 1e-6);
        EXPECT_NEAR(bands->bandEdges[peak], 4.9609375, 1e-12);
        EXPECT_NEAR(bands->bandEdges[peak + 1], 5.0390625, 1e-12);
        for (int i = 0; i < 512; ++i)
            if (i != peak) {
                EXPECT_LT(std::abs(bands->bandValues[i]), 1e-9) << i;
            }
    }
}

// "FOURIER_T": the curve and its rebuilt form in a monitor "Fourier", the amplitude spectrum in another.
TEST_F(SpectrumFrame, TheFourierSeriesRebuildsThePeriodicCurve)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("c", 1024, 12.8, [](double t) { return 2 * std::cos(2 * kPi * 5 * t); })});
    drivers["FOURIER_T"] = [&](QDialog& d) {
        ExpectButtonPictures(d);
        Click(d, 1);
    };
    source->OnCommand(2331);
    const auto all = vdmon::OpenMonitors();
    ASSERT_GE(all.size(), 3u);
    vdmon::MonitorWindow* series = all[all.size() - 2];
    EXPECT_EQ(series->Monitor()->title, "Fourier");
    monitors::TableDiagram& d = *series->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 3);
    EXPECT_EQ(d.ColumnName(2), "Fourier_c");
    ASSERT_EQ(d.ColumnRowCount(2), 1024);
    for (std::int64_t r = 0; r < 1024; r += 37)
        EXPECT_NEAR(*d.ValuePtr(2, r), 2 * std::cos(2 * kPi * 5 * *d.ArgumentPtr(2, r)), 1e-9);
    const DiagramSettings* bands = Spectrum(all.back());
    ASSERT_NE(bands, nullptr);
    EXPECT_NEAR(*std::max_element(bands->bandValues.begin(), bands->bandValues.end()), 2.0, 1e-6);
}

// A scale remembered with 111 is where the next dialog starts.
TEST_F(SpectrumFrame, TheRememberedScaleStartsTheNextDialog)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source = TablesMonitor({Curve("c", 64, 1, [](double t) { return t; })});
    // The temporary logarithmic scale has no unit text: it shows its own unit, and its lower bound 1/(1 s) in it.
    drivers["SPECTR_TYPE2"] = [&](QDialog& d) {
        EXPECT_EQ(Item<QLineEdit>(d, 55)->text(), "[Hz]");
        EXPECT_EQ(Item<QLineEdit>(d, 50)->text().simplified(), "1.0000e+00 [Hz]");
        Click(d, 1);
        EXPECT_EQ(d.result(), QDialog::Accepted) << Logged();
    };
    drivers["FOURIER_S"] = [&](QDialog& d) {
        Click(d, 322);
        Click(d, 111);
        Click(d, 2);
    };
    source->OnCommand(2332);
    EXPECT_EQ(opened["SPECTR_TYPE2"], 1);
    drivers["FOURIER_S"] = [&](QDialog& d) {
        EXPECT_TRUE(Item<QRadioButton>(d, 322)->isChecked());
        EXPECT_TRUE(Item<QPushButton>(d, 332)->isEnabled());
        EXPECT_FALSE(Item<QPushButton>(d, 331)->isEnabled());
        ExpectButtonPictures(d);
        Click(d, 2);
    };
    source->OnCommand(2332);
}

// A scale of the model named in 330 gives the bands: 0..10 Hz in five bands of 2 Hz.
TEST_F(SpectrumFrame, AModelScaleGivesTheBands)
{
    OpenProject("pendulum-board.mlr");
    auto* scale = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 0, 10, 5, true);
    scale->Rename("bands");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("c", 1024, 12.8, [](double t) { return 2 * std::cos(2 * kPi * 5 * t); })});
    drivers["FOURIER_S"] = [&](QDialog& d) {
        Type(d, 330, "bands");
        Click(d, 320);
        Click(d, 1);
    };
    source->OnCommand(2332);
    vdmon::MonitorWindow* result = Newest();
    ASSERT_NE(result, source) << Logged();
    const DiagramSettings* bands = Spectrum(result);
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->bandCount, 5);
    for (int i = 0; i <= 5; ++i)
        EXPECT_NEAR(bands->bandEdges[i], 2.0 * i, 1e-12);
    const auto peak = std::max_element(bands->bandValues.begin(), bands->bandValues.end()) - bands->bandValues.begin();
    EXPECT_EQ(peak, 2);
}

TEST_F(SpectrumFrame, TheExponentStaysWithinItsRangeAndBadInputKeepsTheDialogOpen)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("c", 64, 1, [](double t) { return std::sin(2 * kPi * t); }),
                       Curve("short", 64, 0.5, [](double t) { return t; }),
                       Curve("nan", 64, 1, [](double t) { return t > 0.5 ? std::nan("") : t; })});
    ASSERT_NE(source, nullptr);
    const std::size_t monitors = vdmon::OpenMonitors().size();
    std::vector<std::string> shown;
    drivers["FOURIER_S"] = [&](QDialog& d) {
        for (int i = 0; i < 20; ++i)
            Click(d, 2011);
        EXPECT_EQ(Item<QLineEdit>(d, 200)->text(), "17");
        EXPECT_EQ(Item<QLabel>(d, 202)->text(), "131072");
        for (int i = 0; i < 20; ++i)
            Click(d, 2010);
        EXPECT_EQ(Item<QLineEdit>(d, 200)->text(), "3");
        auto* list = Item<QListWidget>(d, 102);
        auto ok = [&](const char* what) {
            const std::size_t before = boxes.size();
            Click(d, 1);
            EXPECT_EQ(d.result(), QDialog::Rejected) << what;
            EXPECT_EQ(boxes.size(), before + 1) << what;
            shown.push_back(boxes.empty() ? std::string() : boxes.back());
        };
        // No curve.
        Click(d, 103);
        ok("no curve");
        // Curves of unequal ranges: their own message.
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        ok("unequal ranges");
        list->clearSelection();
        list->item(2)->setSelected(true);
        ok("not a number");
        list->clearSelection();
        list->item(0)->setSelected(true);
        Type(d, 200, "abc");
        ok("exponent");
        Type(d, 200, "10");
        Click(d, 151);
        Type(d, 160, "x");
        ok("bound");
        Type(d, 160, "0.5 [s]");
        Type(d, 161, "0.2 [s]");
        ok("reversed interval");
        // A hertz scale with angular frequency.
        Click(d, 150);
        Click(d, 304);
        Click(d, 321);
        ok("angular with hertz");
    };
    source->OnCommand(2332);
    EXPECT_EQ(vdmon::OpenMonitors().size(), monitors);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_NE(shown[0].find("хотя бы один"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("диапазон"), std::string::npos) << shown[1];
    EXPECT_NE(shown[6].find("единицы у шкалы"), std::string::npos) << shown[6];
}

// sin(2πt) + sin(2π·10t) over 0..10 s (1025 points), k = 10, band 0.5 .. 2 Hz: the slow sine alone is left.
TEST_F(SpectrumFrame, TheFilterKeepsTheBand)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source = TablesMonitor(
        {Curve("x", 1024, 10, [](double t) { return std::sin(2 * kPi * t) + std::sin(2 * kPi * 10 * t); })});
    ASSERT_NE(source, nullptr);
    const std::size_t monitors = vdmon::OpenMonitors().size();
    drivers["FREQ_FILTER_SETUP"] = [&](QDialog& d) {
        Click(d, 172);
        EXPECT_TRUE(Item<QLabel>(d, 170)->text().startsWith("0.05 ")) << Item<QLabel>(d, 170)->text().toStdString();
        EXPECT_TRUE(Item<QLabel>(d, 171)->text().startsWith("51.25 ")) << Item<QLabel>(d, 171)->text().toStdString();
        // The unit of the frequencies is 1/s, bracketed once.
        EXPECT_EQ(Item<QLabel>(d, 170)->text().toStdString(), "0.05 [1/s]");
        EXPECT_EQ(Item<QLabel>(d, 171)->text().toStdString(), "51.25 [1/s]");
        // Snapped bounds as the fields are left.
        Type(d, 173, "1.05");
        emit Item<QLineEdit>(d, 173)->editingFinished();
        EXPECT_TRUE(Item<QLabel>(d, 175)->text().startsWith("1.0500000e+00"))
            << Item<QLabel>(d, 175)->text().toStdString();
        EXPECT_EQ(Item<QLabel>(d, 175)->text().toStdString(), "1.0500000e+00 [1/s]");
        Type(d, 174, "1.02");
        emit Item<QLineEdit>(d, 174)->editingFinished();
        EXPECT_TRUE(Item<QLabel>(d, 176)->text().startsWith("1.0500000e+00"));
        // An upper bound below the lower one keeps the dialog open.
        Type(d, 173, "5");
        Type(d, 174, "1");
        Click(d, 1);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(vdmon::OpenMonitors().size(), monitors);
        Type(d, 173, "0.5");
        Type(d, 174, "2");
        Click(d, 1);
    };
    source->OnCommand(2340);
    vdmon::MonitorWindow* result = Newest();
    ASSERT_NE(result, source);
    monitors::TableDiagram& d = *result->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 2);
    EXPECT_EQ(d.ColumnName(1), "x*");
    ASSERT_EQ(d.ColumnRowCount(1), 1024);
    double largest = 0;
    for (std::int64_t r = 0; r < 1024; ++r)
        largest = std::max(largest, std::abs(*d.ValuePtr(1, r) - std::sin(2 * kPi * *d.ArgumentPtr(1, r))));
    EXPECT_LT(largest, 1e-9);

    // A time that turns back is refused with (4,99); the dialog stays open and no monitor is made.
    TableD zigzag = Curve("z", 8, 1, [](double t) { return t; });
    zigzag.Cell(0, 5) = 0.1;
    vdmon::MonitorWindow* turning = TablesMonitor({zigzag});
    ASSERT_NE(turning, nullptr);
    const std::size_t count = vdmon::OpenMonitors().size();
    drivers["FREQ_FILTER_SETUP"] = [&](QDialog& dialog) {
        Type(dialog, 173, "0");
        Type(dialog, 174, "100");
        Click(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    };
    turning->OnCommand(2340);
    EXPECT_EQ(vdmon::OpenMonitors().size(), count);
    const auto& entries = MessageLog::instance().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().group, 4);
    EXPECT_EQ(entries.back().code, 99);
}

// A record of 3 s: the resolution is 1/3 Hz, so the range of the transform (k = 10) runs from 1/6 Hz to
// 512/3 + 1/6 Hz, each shown in the shortest form that reads back as the same double.
TEST_F(SpectrumFrame, TheFilterRangeIsShownInFull)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source = TablesMonitor({Curve("x", 300, 3, [](double t) { return std::sin(2 * kPi * t); })});
    ASSERT_NE(source, nullptr);
    drivers["FREQ_FILTER_SETUP"] = [&](QDialog& d) {
        Click(d, 172);
        EXPECT_EQ(Item<QLabel>(d, 170)->text().toStdString(), "0.16666666666666666 [1/s]");
        const QString highest = Item<QLabel>(d, 171)->text();
        ASSERT_TRUE(highest.endsWith(" [1/s]")) << highest.toStdString();
        const QString number = highest.chopped(6);
        EXPECT_GE(number.size(), 17) << number.toStdString();
        EXPECT_NEAR(number.toDouble(), 512.0 / 3 + 1.0 / 6, 1e-12);
        Click(d, 2);
    };
    source->OnCommand(2340);
    EXPECT_EQ(opened["FREQ_FILTER_SETUP"], 1);
}

// A curve over an argument of a composed unit (a speed): the interval and extension fields start as "0 [m/s]",
// which read back, so the spectrum is made. 2·cos(2π·5v) over 12.8 m/s peaks in the bin of 5 [s/m].
TEST_F(SpectrumFrame, AnArgumentOfAComposedUnitIsAnalysed)
{
    OpenProject("pendulum-board.mlr");
    TableD curve = Curve("c", 1024, 12.8, [](double v) { return 2 * std::cos(2 * kPi * 5 * v); });
    Unit speed;
    speed.exponents[kLength] = 1;
    speed.exponents[kTime] = -1;
    curve.SetColumnUnitD(0, speed);
    curve.SetColumnLabel(0, "[m/s]");
    vdmon::MonitorWindow* source = TablesMonitor({curve});
    ASSERT_NE(source, nullptr);
    drivers["FOURIER_S"] = [&](QDialog& d) {
        for (int id : {160, 161, 162, 163, 164})
            EXPECT_EQ(Item<QLineEdit>(d, id)->text().toStdString(), "0 [m/s]") << id;
        Click(d, 310);
        Click(d, 1);
        EXPECT_EQ(d.result(), QDialog::Accepted) << Logged();
    };
    source->OnCommand(2332);
    vdmon::MonitorWindow* result = Newest();
    ASSERT_NE(result, source) << Logged();
    const DiagramSettings* bands = Spectrum(result);
    ASSERT_NE(bands, nullptr);
    const auto peak = std::max_element(bands->bandValues.begin(), bands->bandValues.end()) - bands->bandValues.begin();
    EXPECT_NEAR(bands->bandEdges[peak], 4.9609375, 1e-12);
    EXPECT_NEAR(bands->bandValues[peak], 2.0, 1e-6);
}

// A shown spectrum put on a model scale of the other frequency kind: the scale's edges are taken as the scale
// gives them, in hertz or in radians per second. 2·cos(2π·5t) over 2.56 s (k = 8): the bins of 1/2.56 Hz are
// summed into the scale's bands, so the band holding 5 Hz (10π rad/s) gets nearly the whole amplitude 2.
TEST_F(SpectrumFrame, TheScaleChangeTakesTheScalesOwnEdges)
{
    OpenProject("pendulum-board.mlr");
    auto* hertz = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 0, 24, 6, false);
    hertz->Rename("hertz");
    SetListedUnitText(hertz, "[Hz]");
    ASSERT_TRUE(hertz->Update()) << Logged();
    auto* radians = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 0, 150, 6, false);
    radians->Rename("radians");
    SetListedUnitText(radians, "[rad/s]");
    ASSERT_TRUE(radians->Update()) << Logged();
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("a", 256, 2.56, [](double t) { return 2 * std::cos(2 * kPi * 5 * t); })});
    ASSERT_NE(source, nullptr);
    struct Case {
        const char* what;
        int analysed;  // 303 frequency, 304 angular frequency
        int shown;
        const char* scale;
        double width;  // of the scale's bands
        int peak;      // the band holding 5 Hz
        const char* label;
    };
    for (const Case& c : {Case{"angular to hertz", 304, 303, "hertz", 4, 1, "[1/s]"},
                          Case{"hertz to angular", 303, 304, "radians", 25, 1, "[rad/s]"},
                          Case{"angular to angular", 304, 304, "radians", 25, 1, "[rad/s]"}}) {
        SCOPED_TRACE(c.what);
        drivers["FOURIER_S"] = [&](QDialog& d) {
            Type(d, 200, "8");
            Click(d, c.analysed);
            Click(d, 310);
            Click(d, 1);
        };
        source->OnCommand(2332);
        vdmon::MonitorWindow* spectra = Newest();
        ASSERT_NE(spectra, source) << Logged();
        drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
            Click(d, c.shown);
            Type(d, 330, c.scale);
            Click(d, 320);
            Click(d, 1);
            EXPECT_EQ(d.result(), QDialog::Accepted) << Logged() << ::testing::PrintToString(boxes);
        };
        spectra->OnCommand(2330);
        const DiagramSettings* now = Spectrum(spectra);
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(now->bandCount, 6);
        for (int i = 0; i <= 6; ++i)
            EXPECT_NEAR(now->bandEdges[i], c.width * i, 1e-9) << i;
        const auto peak = std::max_element(now->bandValues.begin(), now->bandValues.end()) - now->bandValues.begin();
        EXPECT_EQ(peak, c.peak);
        EXPECT_NEAR(now->bandValues[peak], 2.0, 0.05);
        EXPECT_EQ(spectra->Monitor()->diagram->DiagramColumnLabel(0), c.label);
    }
}

TEST_F(SpectrumFrame, TheScaleChangeConvertsEveryShownSpectrum)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("a", 256, 2.56, [](double t) { return 2 * std::cos(2 * kPi * 5 * t); }),
                       Curve("b", 256, 2.56, [](double t) { return std::sin(2 * kPi * 10 * t); })});
    drivers["FOURIER_S"] = [&](QDialog& d) {
        Click(d, 104);
        Type(d, 200, "8");
        Click(d, 1);
    };
    source->OnCommand(2332);
    vdmon::MonitorWindow* spectra = Newest();
    ASSERT_NE(spectra, source);
    ASSERT_EQ(spectra->Monitor()->diagram->GetDiagramColumnCount(), 3);
    const DiagramSettings before1 = *Spectrum(spectra, 1);
    const DiagramSettings before2 = *Spectrum(spectra, 2);

    // A hertz scale for angular frequency is refused before any spectrum changes.
    drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
        ExpectButtonPictures(d);
        EXPECT_TRUE(Item<QRadioButton>(d, 311)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(d, 319)->isChecked());
        Click(d, 304);
        Click(d, 321);
        const std::size_t boxesBefore = boxes.size();
        Click(d, 1);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(boxes.size(), boxesBefore + 1);
    };
    spectra->OnCommand(2330);
    EXPECT_EQ(Spectrum(spectra, 2)->bandValues, before2.bandValues);

    // The linear scale the dialog starts with repeats the bands: the powers summed onto them are the same.
    drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
        Click(d, 321);
        Click(d, 1);
        EXPECT_EQ(d.result(), QDialog::Accepted) << Logged() << ::testing::PrintToString(boxes);
    };
    spectra->OnCommand(2330);
    for (const auto& [column, before] : {std::pair{1, before1}, std::pair{2, before2}}) {
        const DiagramSettings* now = Spectrum(spectra, column);
        ASSERT_EQ(now->bandCount, before.bandCount);
        for (int i = 0; i < now->bandCount; ++i) {
            EXPECT_NEAR(now->bandEdges[i], before.bandEdges[i], 1e-9);
            EXPECT_NEAR(now->bandValues[i], before.bandValues[i], 1e-9) << column << " " << i;
        }
    }

    // Mean square squares every band value; only the part between the "#" of the title changes.
    drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
        Click(d, 312);
        Click(d, 1);
    };
    spectra->OnCommand(2330);
    for (const auto& [column, before] : {std::pair{1, before1}, std::pair{2, before2}}) {
        const DiagramSettings* now = Spectrum(spectra, column);
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(now->bandCount, before.bandCount);
        EXPECT_EQ(now->bandEdges, before.bandEdges);
        for (int i = 0; i < now->bandCount; ++i)
            EXPECT_NEAR(now->bandValues[i], before.bandValues[i] * before.bandValues[i], 1e-12);
    }
    EXPECT_EQ(toUtf8(spectra->Monitor()->title), "Спектр # Средний квадрат #");

    // Angular frequency: every edge times 2π, the frequency column in radians per second; and back.
    drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
        Click(d, 304);
        Click(d, 1);
    };
    spectra->OnCommand(2330);
    const DiagramSettings* angular = Spectrum(spectra, 1);
    for (int i = 0; i <= angular->bandCount; ++i)
        EXPECT_NEAR(angular->bandEdges[i], 2 * kPi * before1.bandEdges[i], 1e-9);
    EXPECT_EQ(spectra->Monitor()->diagram->GetDiagramColumnUnit(0)->exponents[kAngle], 1);
    EXPECT_EQ(spectra->Monitor()->diagram->GetDiagramColumnUnit(0)->exponents[kTime], -1);
    drivers["CHAHGE_SPECTR_SCALE"] = [&](QDialog& d) {
        Click(d, 303);
        Click(d, 1);
    };
    spectra->OnCommand(2330);
    for (int i = 0; i <= Spectrum(spectra, 1)->bandCount; ++i)
        EXPECT_NEAR(Spectrum(spectra, 1)->bandEdges[i], before1.bandEdges[i], 1e-9);

    // A title without two "#" keeps its text.
    spectra->Monitor()->title = "plain";
    qobject_cast<QMdiSubWindow*>(spectra->parentWidget())->setWindowTitle("plain");
    spectra->OnCommand(2330);
    EXPECT_EQ(spectra->parentWidget()->windowTitle(), "plain");

    // A monitor without spectra refuses with a message.
    const std::size_t boxesBefore = boxes.size();
    opened.clear();
    source->OnCommand(2330);
    EXPECT_EQ(opened["CHAHGE_SPECTR_SCALE"], 0);
    EXPECT_EQ(boxes.size(), boxesBefore + 1);
}

// Drives the edit dialog that the runner shows, once it is up.
void WhenEditDialogOpens(const std::function<void(objmenu::BandScaleDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* d = dynamic_cast<objmenu::BandScaleDialog*>(objmenu::CurrentEditDialog());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

TEST_F(SpectrumFrame, TheEditDialogOfANewLinearScale)
{
    // The model is edited outside the research mode.
    OpenProject("pendulum-board.mlr", false);
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* scale = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
    store->Root()->AddChild(scale, false, true);
    std::vector<dmsPassport*> opening;
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        EXPECT_DOUBLE_EQ(Item<QLineEdit>(d, 50)->text().toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(Item<QLineEdit>(d, 51)->text().toDouble(), 1000.0);
        EXPECT_DOUBLE_EQ(Item<QLineEdit>(d, 53)->text().toDouble(), 100.0);
        EXPECT_EQ(Item<QLineEdit>(d, 55)->text(), "[ Hz ]");
        EXPECT_TRUE(Item<QRadioButton>(d, 31)->isChecked());
        // Bounds as edges: one value more than the bands.
        EXPECT_EQ(Item<QListWidget>(d, 500)->count(), 101);
        for (int s = 1; s <= 5; ++s)
            opening.push_back(scale->GetParamRaw(s));
        // A unit text equal to the scale's own unit leaves its unit parameter as it is.
        dmsPassport* unitText = scale->GetParamRaw(6);
        d.Refresh();
        EXPECT_EQ(scale->GetParamRaw(6), unitText);
        // A changed field is applied as it is left; an unparsable one empties the band list.
        d.activateWindow();
        QApplication::processEvents();
        Item<QLineEdit>(d, 53)->setFocus();
        QApplication::processEvents();
        Type(d, 53, "10");
        EXPECT_TRUE(d.Editable());
        d.Refresh();
        EXPECT_EQ(Item<QListWidget>(d, 500)->count(), 11) << Logged();
        EXPECT_NE(scale->GetParamRaw(4), opening[3]);
        // The scale itself computes with the typed count: ten bands of 99.9 from 1.
        std::vector<double> typed;
        ASSERT_TRUE(scale->GetBandEdges(typed));
        ASSERT_EQ(typed.size(), 11u);
        EXPECT_NEAR(typed[1], 100.9, 1e-9);
        Type(d, 53, "1 +* 2");
        d.Refresh();
        EXPECT_EQ(Item<QListWidget>(d, 500)->count(), 0);
        // A pick of a scalar goes into the field that had the focus last.
        EXPECT_EQ(d.LastField(), 53);
        Type(d, 53, "");
        dmsPassport* picked = store->Root()->FindChild("phi0");
        EXPECT_NE(picked, nullptr);
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(picked));
        EXPECT_EQ(Item<QLineEdit>(d, 53)->text(), "phi0");
        // Left with the focus on another control, the dialog remembers no field and a pick goes nowhere.
        Item<QRadioButton>(d, 31)->setFocus();
        QApplication::processEvents();
        frame->activateWindow();
        QApplication::processEvents();
        EXPECT_FALSE(d.isActiveWindow());
        EXPECT_EQ(d.LastField(), 0);
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(picked));
        EXPECT_EQ(Item<QLineEdit>(d, 53)->text(), "phi0");
        // Cancel puts the parameter objects of opening back.
        Click(d, 2);
    });
    EXPECT_FALSE(objmenu::EditBandScale(scale));
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(scale->GetParamRaw(s), opening[s - 1]) << s;
    std::vector<double> edges;
    ASSERT_TRUE(scale->GetBandEdges(edges));
    EXPECT_EQ(edges.size(), 101u);
}

TEST_F(SpectrumFrame, AnUnchangedScaleReturnsFalseAndTheParameterStateIsAChange)
{
    OpenProject("pendulum-board.mlr", false);
    auto* scale = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 1, 1000, 100, true);
    scale->Rename("bands");
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        EXPECT_EQ(Item<QLineEdit>(d, 200)->text(), "bands");
        Click(d, 1);
    });
    EXPECT_FALSE(objmenu::EditBandScale(scale));
    // A comment edited through 101 is a change.
    drivers["dmsEditText"] = [&](QDialog& d) {
        d.findChild<QPlainTextEdit*>("c100")->setPlainText("third bands");
        d.accept();
    };
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        Click(d, 101);
        Click(d, 1);
    });
    EXPECT_TRUE(objmenu::EditBandScale(scale));
    EXPECT_EQ(scale->Caption(), "third bands");
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        EXPECT_FALSE(d.Toolbars().IsButtonChecked(102));
        Click(d, 102);
        Click(d, 300);
    });
    EXPECT_TRUE(objmenu::EditBandScale(scale)) << Logged();
    EXPECT_TRUE(scale->IsAssemblyParameter());
    // Cancel puts the state of opening back.
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        EXPECT_TRUE(d.Toolbars().IsButtonChecked(102));
        Click(d, 102);
        EXPECT_FALSE(scale->IsAssemblyParameter());
        Click(d, 301);
    });
    EXPECT_FALSE(objmenu::EditBandScale(scale));
    EXPECT_TRUE(scale->IsAssemblyParameter());
}

TEST_F(SpectrumFrame, AReadOnlyScaleWritesNothing)
{
    OpenProject("pendulum-board.mlr");
    auto* scale = ListedScale<OmegaSpectrumT2>(kLogarithmicScaleMethod, 1, 100, 3, true);
    scale->MarkInternal();
    dmsPassport* lower = scale->GetParamRaw(1);
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        EXPECT_FALSE(d.Editable());
        EXPECT_TRUE(Item<QLineEdit>(d, 50)->isReadOnly());
        EXPECT_DOUBLE_EQ(Item<QLineEdit>(d, 52)->text().toDouble(), 100.0);
        EXPECT_DOUBLE_EQ(Item<QLineEdit>(d, 54)->text().toDouble(), 3.0);
        Item<QLineEdit>(d, 50)->setText("7");
        Click(d, 1);
    });
    EXPECT_FALSE(objmenu::EditBandScale(scale));
    EXPECT_EQ(scale->GetParamRaw(1), lower);
    EXPECT_TRUE(scale->applyUnit);
}

// The main form carries its picture buttons with their tips; the short form only the unit menu. 302 does
// nothing.
TEST_F(SpectrumFrame, ThePictureButtonsOfTheScaleForms)
{
    OpenProject("pendulum-board.mlr", false);
    auto* scale = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 1, 1000, 100, true);
    // The program gives the menus and bars the frame's texts.
    objmenu::SetMenuTextLoader([this](int id) { return shell->LoadResourceString(id); });
    WhenEditDialogOpens([&](objmenu::BandScaleDialog& d) {
        const objmenu::ToolbarSet& bars = d.Toolbars();
        EXPECT_EQ(bars.Count(), 6);
        const std::pair<int, int> tips[] = {{300, 251}, {301, 187}, {302, 248}, {101, 196}, {102, 253}, {106, 358}};
        for (const auto& [command, tip] : tips) {
            int shown = -1;
            EXPECT_TRUE(bars.GetButtonTip(command, shown)) << command;
            EXPECT_EQ(shown, tip) << command;
            auto* button = Item<QToolButton>(d, command);
            ASSERT_NE(button, nullptr) << command;
            EXPECT_FALSE(button->icon().isNull()) << command;
        }
        EXPECT_EQ(Item<QToolButton>(d, 300)->toolTip(), QString::fromUtf8("Принять"));
        EXPECT_EQ(Item<QToolButton>(d, 301)->toolTip(), QString::fromUtf8("Отмена"));
        EXPECT_TRUE(Item<QToolButton>(d, 102)->isCheckable());
        // OK, Cancel and the parameter button show pictures of their own.
        auto picture = [&d](int command) { return Item<QToolButton>(d, command)->icon().pixmap(24, 24).toImage(); };
        EXPECT_NE(picture(300), picture(301));
        EXPECT_NE(picture(300), picture(102));
        Click(d, 302);
        QApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        Click(d, 301);
    });
    EXPECT_FALSE(objmenu::EditBandScale(scale));
    drivers["SPECTR_TYPE1"] = [&](QDialog& d) {
        auto& form = dynamic_cast<objmenu::BandScaleDialog&>(d);
        EXPECT_EQ(form.Toolbars().Count(), 1);
        int tip = -1;
        EXPECT_TRUE(form.Toolbars().GetButtonTip(106, tip));
        EXPECT_EQ(Item<QToolButton>(d, 300), nullptr);
        EXPECT_EQ(Item<QLineEdit>(d, 200), nullptr);
        Click(d, 2);
    };
    EXPECT_FALSE(objmenu::RunBandScaleDialog(*scale, frame));
    EXPECT_EQ(opened["SPECTR_TYPE1"], 1);
    objmenu::SetMenuTextLoader(nullptr);
}

// Once an analysis gave a scale its unit, the bounds and the band width are shown in the current system's
// frequency unit; a bound typed with a unit is kept as a plain number in the scale's own unit.
TEST_F(SpectrumFrame, AScaleWithItsAnalysisUnitShowsItsBoundsInThatUnit)
{
    OpenProject("pendulum-board.mlr", false);
    auto* scale = ListedScale<OmegaSpectrumT1>(kLinearScaleMethod, 1.5, 10, 5, false);
    SetListedUnitText(scale, "[ kHz ]");
    ASSERT_TRUE(scale->Update()) << Logged();
    ASSERT_DOUBLE_EQ(scale->ScaleUnit().factor, 1000.0);
    Unit perSecond;
    perSecond.exponents[kTime] = -1;
    scale->ApplyAnalysisUnit(perSecond);
    drivers["SPECTR_TYPE1"] = [&](QDialog& d) {
        auto& form = dynamic_cast<objmenu::BandScaleDialog&>(d);
        // 1.5 kHz and 10 kHz in hertz; the band count has no unit.
        EXPECT_EQ(Item<QLineEdit>(d, 50)->text().simplified(), "1.5000e+03 [Hz]");
        EXPECT_EQ(Item<QLineEdit>(d, 51)->text().simplified(), "1.0000e+04 [Hz]");
        EXPECT_EQ(Item<QLineEdit>(d, 53)->text(), "5");
        EXPECT_EQ(Item<QLineEdit>(d, 55)->text(), "[ kHz ]");
        // Untouched fields change nothing.
        dmsPassport* lower = scale->GetParamRaw(1);
        form.Refresh();
        EXPECT_EQ(scale->GetParamRaw(1), lower);
        EXPECT_EQ(Item<QListWidget>(d, 500)->count(), 6) << Logged();
        Type(d, 50, "3000 [Hz]");
        form.Refresh();
        auto* typed = dynamic_cast<dmsValue*>(scale->GetParamRaw(1));
        ASSERT_NE(typed, nullptr) << Logged();
        EXPECT_DOUBLE_EQ(typed->Value(), 3.0);
        EXPECT_TRUE(typed->GetUnitOfValue().isDimensionless());
        EXPECT_EQ(Item<QListWidget>(d, 500)->count(), 6) << Logged();
        Click(d, 1);
    };
    EXPECT_TRUE(objmenu::RunBandScaleDialog(*scale, frame)) << Logged();
    std::vector<double> edges;
    ASSERT_TRUE(scale->GetBandEdges(edges));
    ASSERT_EQ(edges.size(), 6u);
    EXPECT_DOUBLE_EQ(edges.front(), 3000.0);
    EXPECT_NEAR(edges.back(), 10000.0, 1e-9);

    // Without an analysis unit the fields hold the texts as written, and the band list of a logarithmic
    // scale writes its edges (2^(i/3) from 1 to 101.5937) in the scale's unit, as its unit text says.
    auto* log = ListedScale<OmegaSpectrumT2>(kLogarithmicScaleMethod, 1, 100, 3, false);
    SetListedUnitText(log, "[ kHz ]");
    ASSERT_TRUE(log->Update()) << Logged();
    drivers["SPECTR_TYPE2"] = [&](QDialog& d) {
        EXPECT_EQ(Item<QLineEdit>(d, 50)->text().trimmed(), "1.0000e+00");
        auto* list = Item<QListWidget>(d, 500);
        ASSERT_EQ(list->count(), 21);
        EXPECT_TRUE(list->item(0)->text().contains("1.0000e+00 [ kHz ]")) << list->item(0)->text().toStdString();
        EXPECT_TRUE(list->item(20)->text().contains("1.0159e+02 [ kHz ]")) << list->item(20)->text().toStdString();
        Click(d, 2);
    };
    EXPECT_FALSE(objmenu::RunBandScaleDialog(*log, frame));
}

// The band-spectrum dialog, the filter dialog and a band-spectrum monitor over the frame at both sizes.
TEST_F(SpectrumFrame, Pictures)
{
    OpenProject("pendulum-board.mlr");
    vdmon::MonitorWindow* source =
        TablesMonitor({Curve("c", 1024, 12.8, [](double t) { return 2 * std::cos(2 * kPi * 5 * t) + std::cos(t); })});
    ASSERT_NE(source, nullptr);
    auto save = [&](QWidget* over, const std::string& name) {
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            frame->showNormal();
            frame->resize(size);
            QApplication::processEvents();
            QImage picture = frame->grab().toImage();
            if (over) {
                QPainter painter(&picture);
                painter.drawImage(QPoint(size.width() / 6, size.height() / 8), over->grab().toImage());
            }
            const QString file = ReviewDir() + "/" + QString::fromStdString(name) +
                                 QString("-%1x%2.png").arg(size.width()).arg(size.height());
            EXPECT_TRUE(picture.save(file));
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 5)
                for (int x = 0; x < picture.width(); x += 5)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 8u) << name;
            if (over) {
                for (QPushButton* b : over->findChildren<QPushButton*>())
                    EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
            }
        }
    };
    drivers["FOURIER_S"] = [&](QDialog& d) {
        d.adjustSize();
        save(&d, "fourier-s-dialog");
        // The model scale's name field shows a name of a dozen letters whole.
        auto* name = Item<QLineEdit>(d, 330);
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance("octave_bands") + 8);
        Click(d, 1);
    };
    drivers["FREQ_FILTER_SETUP"] = [&](QDialog& d) {
        d.adjustSize();
        save(&d, "frequency-filter-dialog");
        Click(d, 2);
    };
    source->OnCommand(2332);
    source->OnCommand(2340);
    vdmon::MonitorWindow* spectrum = Newest();
    ASSERT_NE(spectrum, source);
    spectrum->parentWidget()->showMaximized();
    save(nullptr, "band-spectrum-monitor");
}

}  // namespace
