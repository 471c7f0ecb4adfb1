// The spectrum dialogs' figures, offscreen, with the dialog's own work included (reading the curves from the
// diagram, the transforms, the tables and the new monitor): the band spectrum of 8 curves of 131,073 points
// at exponent 17 on a logarithmic scale, and the band filter of one such curve at exponent 17.
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_spectrum_dialog_bench
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/VisualSettings.h"
#include "model/tables/Table.h"
#include "model/values/ModelValues.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/results/SpectrumDialogs.h"
#include "shell/vdShell_0E.h"
#include "bench/gui/GuiBenchModels.h"

namespace {

// The loop includes both ends, so n = 131072 gives 131,073 rows, 1 ms apart and 131.072 s long.
// Each curve is a sine of 3 + curve Hz, from 3 Hz for the first to 10 Hz for the eighth, with a
// weaker cosine of 77 rad/s (about 12.3 Hz) added.
TableD Curve(int curve, int n)
{
    TableD t(2, 0, false);
    std::vector<std::string> names{"t", "s" + std::to_string(curve)};
    t.SetColumnNames(&names);
    Unit seconds;
    seconds.exponents[kTime] = 1;
    seconds.quantityCode = kQuantityTime;
    t.SetColumnUnitD(0, seconds);
    t.SetColumnLabel(0, "[s]");
    for (int i = 0; i <= n; ++i) {
        const double x = i * 1e-3;
        const double row[2] = {x, std::sin(2 * 3.141592653589793 * (3.0 + curve) * x) + 0.1 * std::cos(77.0 * x)};
        t.AddRow(row);
    }
    return t;
}

// Controls are found by object name, "c" followed by the number. A missing button is passed over
// silently, so the dialog then simply ends without that click.
void Click(QDialog& d, int id)
{
    if (auto* b = d.findChild<QAbstractButton*>(QString("c%1").arg(id)))
        b->click();
}

}  // namespace

int main()
{
    mekvora::guibench::UseScratchSettings("mekvora_spectrum_dialog_bench");
    startQt();
    RegisterValueClasses();
    auto shell = std::make_unique<vdShell_0E>();
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    // This hook plays the user: it picks the dialog by object name, fills its fields and clicks
    // its buttons. It returns the dialog's own result rather than a fixed answer, so input the
    // dialog turns down shows as "refused" in the printed line.
    vdwin::setModalHook([](QDialog& dialog) {
        if (dialog.objectName() == "FOURIER_S") {
            Click(dialog, 104);
            // The exponent 17 stands for 2^17 = 131,072 points, the same number as n in main; the
            // filter dialog gets the same exponent.
            dialog.findChild<QLineEdit*>("c200")->setText("17");
            Click(dialog, 322);
            Click(dialog, 1);
            return dialog.result();
        }
        if (dialog.objectName() == "FREQ_FILTER_SETUP") {
            dialog.findChild<QLineEdit*>("c200")->setText("17");
            dialog.findChild<QLineEdit*>("c173")->setText("2");
            dialog.findChild<QLineEdit*>("c174")->setText("20");
            Click(dialog, 1);
            return dialog.result();
        }
        // Other dialogs are simply accepted, but the text of a message box is printed first, so
        // the reason for a refusal can be read.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            std::printf("message: %s\n", box->text().toStdString().c_str());
        return int(QDialog::Accepted);
    });
    if (!CreateMainFrame(1)) {
        std::puts("the frame did not start");
        return 1;
    }
    const int n = 131072;
    std::vector<std::unique_ptr<TableD>> curves;
    for (int c = 0; c < 8; ++c)
        curves.push_back(std::make_unique<TableD>(Curve(c, n)));
    vdmon::MonitorWindow* source = vdmon::OpenTablesMonitor(std::move(curves), "curves");
    if (!source) {
        std::puts("no monitor");
        return 1;
    }
    // All three runs work on the same source diagram and print a line each, so a slower first run
    // is visible instead of being averaged in.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The hook answers within this call, so its typing and clicks are part of the time. Events
        // are handled only after each reading, which keeps drawing that waits for the event loop
        // out of both figures.
        const bool ok = vdresp::RunFourierSDialog(*source->Monitor()->diagram);
        const double spectra = clock.nsecsElapsed() / 1e9;
        QApplication::processEvents();
        clock.restart();
        const bool filtered = vdresp::RunFrequencyFilterDialog(*source->Monitor()->diagram);
        const double filter = clock.nsecsElapsed() / 1e9;
        QApplication::processEvents();
        std::printf("band spectra of 8 curves, k = 17, logarithmic scale: %.3f s (%s); filter of one curve, k = 17: "
                    "%.3f s (%s)\n",
                    spectra, ok ? "ok" : "refused", filter, filtered ? "ok" : "refused");
    }
    // The frame is shut down while the shell still exists; the shell is a local and goes when main
    // returns.
    ShutdownMainFrame();
    return 0;
}
