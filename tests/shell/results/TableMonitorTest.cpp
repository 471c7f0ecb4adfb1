// The monitor the viewers' tables open in, driven in the real frame offscreen: the amplitude viewer of a
// vibration command whose record holds the closed form of a spring-mass (m = 1 kg, k = 100 N/m, c = 0.2 N s/m,
// force amplitude F = 2 N): displacement A(f) = F / √((k − m ω²)² + (c ω)²) and velocity ω A(f), the velocity
// largest at the undamped frequency √(k/m) / 2π = 1.59155 Hz.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <tuple>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/results/ResultCommands.h"
#include "shell/results/ResultTableDisplay.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double Amplitude(double f)
{
    const double w = kTwoPi * f;
    return 2.0 / std::sqrt(std::pow(100 - w * w, 2) + std::pow(0.2 * w, 2));
}

class TableMonitor : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdresults::InstallResultCommands();
        Unit metre, speed;
        parseUnit(metre, "m");
        parseUnit(speed, "m/s");
        command.table.curveNames = {"x", "v"};
        command.table.amplitudeUnits = {metre, speed};
        command.table.amplitudes = {{}, {}};
        for (int i = 0; i <= 250; ++i) {
            const double f = 0.5 + 0.01 * i;
            command.table.abscissa.push_back(f);
            command.table.amplitudes[0].push_back(Amplitude(f));
            command.table.amplitudes[1].push_back(kTwoPi * f * Amplitude(f));
        }
        command.resultsValid = true;
        command.resultsStamp = PositionChangeCounter();
        // The format dialog: linear characteristic, linear argument in Hz, both sensors.
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            dialog.findChild<QButtonGroup*>("characteristicScale")->button(2)->click();
            dialog.findChild<QButtonGroup*>("argumentScale")->button(2)->click();
            dialog.findChild<QPushButton*>("accept")->click();
            return dialog.result();
        });
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        FrameFixture::TearDown();
    }
    vdmon::MonitorWindow* Open()
    {
        const auto before = vdmon::OpenMonitors().size();
        if (!command.ShowAmplitudeResponse())
            return nullptr;
        const auto all = vdmon::OpenMonitors();
        return all.size() == before + 1 ? all.back() : nullptr;
    }
    dmsComVibration command;
};

TEST_F(TableMonitor, TheAmplitudeViewerShowsItsTableAsCurves)
{
    vdmon::MonitorWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "[*]- Амплитудно-частотная характеристика");
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 3);
    EXPECT_EQ(d.ColumnName(0), "f");
    EXPECT_EQ(d.ColumnName(1), "x");
    EXPECT_EQ(d.ColumnName(2), "v");
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(d.ColumnRowCount(c), 251) << c;
        for (std::int64_t r = 0; r < 251; ++r) {
            const double f = 0.5 + 0.01 * static_cast<double>(r);
            const double expected = c == 1 ? Amplitude(f) : kTwoPi * f * Amplitude(f);
            EXPECT_NEAR(*d.ArgumentPtr(c, r), f, 1e-12);
            EXPECT_NEAR(*d.ValuePtr(c, r), expected, 1e-12 * expected) << c << " " << r;
        }
    }
    // The runs' broadcasts leave the table's curves as they are: a new run, its end, stored frames thinned
    // or deleted.
    const std::tuple<int, int, int> broadcasts[] = {
        {6026, 0, 0}, {6029, 1, 0}, {6024, 0, 0}, {6046, 1, 0}, {6046, 0, 5 | (20 << 16)}};
    for (const auto& [message, wParam, lParam] : broadcasts)
        shell->Broadcast(static_cast<unsigned>(message), wParam, lParam);
    ASSERT_NE(window->Monitor()->diagram, nullptr);
    EXPECT_EQ(window->Monitor()->diagram->ColumnRowCount(2), 251);
    EXPECT_EQ(vdmon::OpenMonitors().size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

// Two tables with arguments of their own go into one window, each table's curve against its own argument.
TEST_F(TableMonitor, TablesOfOneCallShareAWindow)
{
    auto table = [](const char* name, int n, double step, double slope) {
        auto t = std::make_unique<TableD>(2, 0, false);
        std::vector<std::string> names{"f", name};
        t->SetColumnNames(&names);
        for (int i = 0; i < n; ++i) {
            const double row[2] = {step * i, slope * step * i};
            t->AddRow(row);
        }
        return t;
    };
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(table("a", 5, 1.0, 2.0));
    tables.push_back(table("b", 3, 0.5, -1.0));
    ASSERT_TRUE(vdresp::ShowTablesInNewMonitor(std::move(tables), "two"));
    const auto all = vdmon::OpenMonitors();
    ASSERT_EQ(all.size(), 1u);
    monitors::TableDiagram& d = *all[0]->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 3);
    ASSERT_EQ(d.ColumnRowCount(1), 5);
    ASSERT_EQ(d.ColumnRowCount(2), 3);
    EXPECT_EQ(*d.ArgumentPtr(1, 4), 4.0);
    EXPECT_EQ(*d.ValuePtr(1, 4), 8.0);
    EXPECT_EQ(*d.ArgumentPtr(2, 2), 1.0);
    EXPECT_EQ(*d.ValuePtr(2, 2), -1.0);
    // Tables without rows make no window.
    std::vector<std::unique_ptr<TableD>> empty;
    empty.push_back(std::make_unique<TableD>(2, 0, false));
    EXPECT_FALSE(vdresp::ShowTablesInNewMonitor(std::move(empty), "none"));
    EXPECT_EQ(vdmon::OpenMonitors().size(), 1u);
}

// The amplitude monitor maximised in the frame at both sizes: every text inside the picture, none over
// another, each curve drawn, and the velocity curve's highest pixel over the undamped frequency.
TEST_F(TableMonitor, Pictures)
{
    vdmon::MonitorWindow* window = Open();
    ASSERT_NE(window, nullptr);
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    std::filesystem::create_directories(dir.toStdString());
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->showNormal();
        frame->resize(size);
        window->parentWidget()->showMaximized();
        QApplication::processEvents();
        monitors::TableDiagram& d = *window->Monitor()->diagram;
        d.rescalePending = true;
        window->Monitor()->Redraw();
        const QImage picture = window->PictureImage();
        const QRectF bounds(QPointF(0, 0), QSizeF(picture.size()));
        const std::vector<QRectF>& texts = d.TextBoxes();
        ASSERT_GT(texts.size(), 10u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(bounds.contains(texts[i])) << i;
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].adjusted(1, 1, -1, -1).intersects(texts[j].adjusted(1, 1, -1, -1)))
                    << i << " " << j;
        }
        const QRect plot = d.PlotAreaDevice().adjusted(2, 2, -2, -2);
        int peakX = -1;
        for (int c = 1; c <= 2; ++c) {
            const QRgb pen = monitors::ColourFromRef(static_cast<std::uint32_t>(d.Pens()[c].colour)).rgb() & 0xffffff;
            int count = 0;
            for (int y = plot.top(); y <= plot.bottom(); ++y)
                for (int x = plot.left(); x <= plot.right(); ++x)
                    if ((picture.pixel(x, y) & 0xffffff) == pen) {
                        ++count;
                        if (c == 2 && peakX < 0)
                            peakX = x;
                    }
            EXPECT_GT(count, 100) << c;
        }
        // The argument axis maps its range onto the plot area's width.
        const QRect full = d.PlotAreaDevice();
        const monitors::DiagramAxis& x = d.ArgumentAxis();
        const double at = x.low + (x.high - x.low) * (peakX - full.left()) / std::max(full.width() - 1, 1);
        EXPECT_NEAR(at, std::sqrt(100.0) / kTwoPi, 0.02) << size.width();
        const QImage shot = frame->grab().toImage();
        EXPECT_TRUE(shot.save(dir + QString("/amplitude-monitor-%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

}  // namespace
