/*
 * Shows the frequencies of a normal-modes command in a modal table of three columns, and works out
 * the phases, the timer interval and the mode number limits for the mode animation. The table path
 * reads the result lists straight from the command, refuses with a logged message when there is
 * nothing to show, and otherwise fills read-only text cells and fits the window to its columns
 * before running it. The animation functions depend on their arguments alone and share no state
 * with the table.
 */
#include "shell/results/NormalModesViewer.h"

#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/commands/dmsComNormalModes.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdresp {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// "%f" gives six decimals, so 0.05 becomes "0.050000"; snprintf cuts text that would overrun the
// buffer.
QString printed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return QString::fromLatin1(buffer);
}

}  // namespace

QString ResultTableHeaderStyle()
{
    return QStringLiteral("QTableWidget QHeaderView::section {background-color: #FAFAFA;border: 0;border-color: "
                          "#CDCDCD;border-style: solid;border-width: 0 1px 2px 0;} QTableWidget "
                          "QHeaderView::section:last {border-right-width: 0;} QTableWidget "
                          "QHeaderView::section:only-one {border-right-width: 0;} QTableWidget "
                          "QHeaderView::section:hover {background-color: #D9EBF9;} ");
}

std::vector<double> ModeAnimationPhases(int framesPerCycle, int cycles)
{
    std::vector<double> phases;
    // An empty list answers counts below 1, which also keeps the division below away from zero.
    if (framesPerCycle < 1 || cycles < 1)
        return phases;
    phases.reserve(static_cast<std::size_t>(framesPerCycle) * static_cast<std::size_t>(cycles));
    // The phases keep growing over the cycles and are not wrapped: 24 frames and 3 cycles give 72
    // values, from about 0.262 up to 6 pi.
    for (int k = 1; k <= framesPerCycle * cycles; ++k)
        phases.push_back(k * kTwoPi / framesPerCycle);
    return phases;
}

// 60 frames give 16 ms, and more than 1000 frames give 0.
int ModeAnimationInterval(int framesPerCycle) { return framesPerCycle > 0 ? 1000 / framesPerCycle : 1000; }

// The inner max keeps the upper bound at 1 or more, because std::clamp needs bounds in order; mode
// 7 of 5 gives 5, and a count of 0 gives 1.
int ClampModeNumber(int mode, int modeCount) { return std::clamp(mode, 1, std::max(modeCount, 1)); }

bool ShowFrequencyTable(dmsComNormalModesUser& command)
{
    std::string name;
    command.GetFullName(name, '.', nullptr);
    if (!command.HasResults() || command.dampedFrequencies.empty()) {
        // No modes to show: the reason, and no window.
        logError(34, 13);
        showMessageBox(0, nullptr);
        return false;
    }
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("FrequencyTable"));
    dialog.setWindowTitle(QStringLiteral("Результаты выполнения команды модального анализа - ") +
                          QString::fromStdString(toUtf8(name)));
    auto* layout = new QVBoxLayout(&dialog);
    const int rows = static_cast<int>(command.dampedFrequencies.size());
    auto* table = new QTableWidget(rows, 3, &dialog);
    table->setObjectName(QStringLiteral("frequencies"));
    table->setHorizontalHeaderLabels({QStringLiteral("Частота без демпфирования [Hz]"),
                                      QStringLiteral("Частота с демпфированием [Hz]"),
                                      QStringLiteral("Относительное демпфирование")});
    table->horizontalHeader()->setStyleSheet(ResultTableHeaderStyle());
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(200);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row count comes from the damped list alone, so the shortest list limits the filling:
    // lengths 5, 5 and 3 give five rows, the last two blank.
    const std::size_t filled = std::min(
        {command.dampedFrequencies.size(), command.undampedFrequencies.size(), command.relativeDamping.size()});
    for (std::size_t i = 0; i < filled; ++i) {
        const int r = static_cast<int>(i);
        table->setItem(r, 0, new QTableWidgetItem(printed(command.undampedFrequencies[i])));
        table->setItem(r, 1, new QTableWidgetItem(printed(command.dampedFrequencies[i])));
        table->setItem(r, 2, new QTableWidgetItem(printed(command.relativeDamping[i])));
    }
    layout->addWidget(table);
    // The columns as wide as their titles (the two frequency titles are wider than the 200 pixels of the
    // smallest section), and the window wide enough to show all three side by side.
    table->resizeColumnsToContents();
    // Sums the row-number header, the frame on both sides, room for a vertical scroll bar and the
    // columns; the sections must have their final widths before this.
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() +
                table->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->horizontalHeader()->sectionSize(c);
    const QMargins margins = layout->contentsMargins();
    dialog.setMinimumSize(700, 400);
    dialog.resize(std::max(700, width + margins.left() + margins.right()), 400);
    vdwin::runModal(dialog);
    return true;
}

}  // namespace vdresp
