// The monitor window's tool bar: its buttons and pictures, the zoom menus and the bar's commands.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/saFile.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/CurveTransfer.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/monitors/window/PlotterHooks.h"
#include "plotter/Window.h"
#include "shell/journal/JournalFrames.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/tree/ObjectImages.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/ShellRunServices.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdManager_5s.h"
#include "shell/monitors/window/MonitorInternal.h"

namespace vdmon {
using namespace monitors;
using namespace monitor_internal;

namespace {

// One row of the bar's table. The command number ties a button to its picture, its tip text, its
// action's data and its case in barCommand. For command 0 makeBar goes on to the next row before
// reading the tip, so the tip may be null there.
struct BarButton {
    int command;  // 0: a separator
    const char* tip;
    bool checkable;
};

// The tool bar's buttons in their order (200 is there but hidden).
const BarButton kBarButtons[] = {
    {200, "", true},
    {0, nullptr, false},
    {210, "Диапазоны и единицы", false},
    {0, nullptr, false},
    {201, "Цвета", false},
    {202, "Перья", false},
    {203, "Шрифты", false},
    {204, "Шкалы", false},
    {0, nullptr, false},
    {205, "Исходный масштаб", false},
    {206, "Увеличить", false},
    {207, "Уменьшить", false},
    {0, nullptr, false},
    {208, "Лупа: увеличение", true},
    {209, "Лупа: уменьшение", true},
    {0, nullptr, false},
    {214, "Перерисовать с новыми шкалами", false},
    {0, nullptr, false},
    {211, "Признак отображения", true},
    {212, "Общая шкала кривых", true},
    {213, "Кривая в отдельный монитор", false},
    {0, nullptr, false},
    {215, "Копия кривых результатов", false},
    {0, nullptr, false},
};

// Tool tips come from the string table where it has them.
int TipText(int command)
{
    // The numbers do not run in step with the commands (210 gives 338, 201 gives 339), hence a
    // switch and not an offset. 0 means no entry, and the tip then comes from the button table.
    switch (command) {
    case 201: return 339;
    case 202: return 340;
    case 203: return 341;
    case 204: return 342;
    case 205: return 343;
    case 206: return 344;
    case 207: return 345;
    case 208: return 348;
    case 209: return 351;
    case 210: return 338;
    case 211: return 346;
    case 212: return 347;
    case 213: return 354;
    case 214: return 365;
    case 215: return 482;
    default: return 0;
    }
}

// The bar's pictures, drawn: a glyph or a few strokes in the palette's text colour on a clear square.
QIcon BarIcon(int command)
{
    // The same 24 by 24 as the bar's icon size; every coordinate below lies in this square.
    QPixmap picture(24, 24);
    // A new pixmap's contents are undefined, so it is cleared before the first stroke.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.6));
    // The size is set in pixels, not points, so the glyph fits the square at any screen
    // resolution.
    const auto glyph = [&p](const QString& text, int pixels) {
        QFont font = p.font();
        font.setPixelSize(pixels);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, text);
    };
    // A 13-pixel lens with the sign centred in it and a handle running to the lower right corner.
    const auto loupe = [&p](const QString& sign) {
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(21.5, 21.5));
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(2.5, 2.5, 13, 13), Qt::AlignCenter, sign);
    };
    switch (command) {
    case 210: glyph(QStringLiteral("[ ]"), 14); break;
    case 201: {
        // Four 9-pixel cells, two to a row: i = 1 lands at (12, 3), i = 2 at (3, 12).
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRect(3 + (i % 2) * 9, 3 + (i / 2) * 9, 9, 9), colours[i]);
        // Drawn after the cells, or their fills would cover the frame.
        p.drawRect(QRect(3, 3, 18, 18));
        break;
    }
    case 202:
        for (int i = 0; i < 3; ++i) {
            // Widths 1, 2.5 and 4 for the lines at heights 6, 12 and 18.
            p.setPen(QPen(ink, 1 + 1.5 * i));
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(21, 6 + 6 * i));
        }
        break;
    case 203: glyph(QStringLiteral("A"), 18); break;
    case 204:
        p.drawLine(QPointF(2, 19), QPointF(22, 19));
        // Ticks stand every 3 pixels; those at 3, 9, 15 and 21 leave 3 when divided by 6 and are
        // the long ones.
        for (int x = 3; x <= 21; x += 3)
            p.drawLine(QPointF(x, 19), QPointF(x, x % 6 == 3 ? 11 : 15));
        break;
    case 205: glyph(QStringLiteral("1:1"), 11); break;
    case 206: glyph(QStringLiteral("+"), 22); break;
    case 207: glyph(QString(QChar(0x2212)), 22); break;
    case 208: loupe(QStringLiteral("+")); break;
    case 209: loupe(QString(QChar(0x2212))); break;
    case 214:
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock: from 60
        // degrees over 280, which leaves a gap of 80 at the right for the arrow head.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        p.drawLine(QPointF(17, 3), QPointF(17.5, 8.5));
        p.drawLine(QPointF(17.5, 8.5), QPointF(12, 8));
        break;
    case 211:
        p.drawEllipse(QRectF(2, 7, 20, 10));
        // Set only after the outer ellipse, so that the eye stays hollow and just the pupil is
        // filled.
        p.setBrush(ink);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        break;
    case 212:
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(21, 6 + 6 * i));
        p.drawLine(QPointF(3, 3), QPointF(3, 21));
        break;
    case 213:
        p.drawRect(QRectF(2.5, 2.5, 12, 10));
        p.drawRect(QRectF(9.5, 11.5, 12, 10));
        break;
    case 215:
        p.drawRect(QRectF(3.5, 2.5, 11, 14));
        // The front sheet is filled first to hide the part of the back sheet's outline that lies
        // under it.
        p.fillRect(QRectF(8.5, 7.5, 11, 14), QApplication::palette().color(QPalette::Base));
        p.drawRect(QRectF(8.5, 7.5, 11, 14));
        break;
    // A command without a picture shows its number; the hidden 200 ends here.
    default: glyph(QString::number(command), 9); break;
    }
    return QIcon(picture);
}

// Finds a button by the number makeBar stored in its action. Separators carry no data and read as
// 0, so a search for a real command passes them by. Null when nothing matches.
QAction* BarAction(QToolBar* bar, int command)
{
    for (QAction* action : bar->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

}  // namespace

// Builds the bar from the table once, in the window's constructor. Each action carries its command
// as data, by which BarAction finds it later for the zoom menus and for updateToolBar.
void MonitorWindow::makeBar()
{
    bar_ = new QToolBar(this);
    bar_->setObjectName("MonitorBar");
    bar_->setIconSize(QSize(24, 24));
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const BarButton& b : kBarButtons) {
        if (b.command == 0) {
            bar_->addSeparator();
            continue;
        }
        const QString tip = qt(resourceText(TipText(b.command), b.tip));
        QAction* action = bar_->addAction(BarIcon(b.command), tip);
        action->setData(b.command);
        action->setToolTip(tip);
        action->setCheckable(b.checkable);
        action->setVisible(b.command != 200);
        // The id is copied into the handler. The triggered signal comes from the user's click and
        // not from setChecked, so updateToolBar can set the checks without running commands.
        QObject::connect(action, &QAction::triggered, this, [this, id = b.command] { barCommand(id); });
    }
    // The zoom tools' buttons drop down their variants.
    for (const bool in : {true, false}) {
        QAction* action = BarAction(bar_, in ? 208 : 209);
        // The bar makes the tool button for an action itself; the menu has to be hung on that
        // widget, not on the action.
        auto* button = action ? qobject_cast<QToolButton*>(bar_->widgetForAction(action)) : nullptr;
        if (!button)
            continue;
        // setMenu does not take ownership, so the button is also passed as the menu's parent and
        // frees it.
        button->setMenu(MakeZoomMenu(*this, in, button));
        // Only the arrow opens the menu; a click on the button proper still triggers 208 or 209.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// Builds the three variants of one zoom direction, for the bar's buttons and for ShowZoomMenu
// alike. The parent owns the menu.
QMenu* MakeZoomMenu(MonitorWindow& window, bool zoomIn, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(zoomIn ? "menu1060" : "menu1050");
    static const char* const kTexts[3] = {"По обеим осям", "По оси аргумента", "По осям значений"};
    for (int k = 0; k < 3; ++k) {
        // Zooming in gives 2501, 2502 and 2503, zooming out 2401, 2402 and 2403, in the order of
        // the texts.
        const int id = (zoomIn ? 2501 : 2401) + k;
        QAction* item = menu->addAction(BarIcon(zoomIn ? 208 : 209), QString::fromUtf8(kTexts[k]));
        item->setData(id);
        // The menu belongs to the given parent, not to the window, so the handler checks that the
        // window still exists.
        QPointer<MonitorWindow> target(&window);
        QObject::connect(item, &QAction::triggered, menu, [target, id] {
            if (target)
                target->OnCommand(id);
        });
    }
    return menu;
}

// Shows the menu at a point given in window coordinates and returns what TrackPopup returned; only
// a positive number is passed on as a command.
int ShowZoomMenu(MonitorWindow& window, bool zoomIn, int x, int y)
{
    // Never shown itself: it is the parent that frees the real menu when the function returns.
    QMenu menu(&window);
    QMenu* items = MakeZoomMenu(window, zoomIn, &menu);
    // The chosen item is carried out once, here.
    for (QAction* item : items->actions())
        item->blockSignals(true);
    const int chosen = objmenu::TrackPopup(*items, window.mapToGlobal(QPoint(x, y)));
    if (chosen > 0)
        window.OnCommand(chosen);
    return chosen;
}

// Carries out one button. The settings, range, separate monitor and copy commands return from
// their own case; the others change state and go on to the common end, which refreshes the bar and
// redraws where needed.
void MonitorWindow::barCommand(int id)
{
    monitor& m = *monitor_;
    gCurrent = this;
    switch (id) {
    // The page number is the command less 200: colours are page 1, scales page 4.
    case 201:
    case 202:
    case 203:
    case 204:
        // The settings on their page: colours, pens, font, scales.
        if (RunMonitorPropertySheet(*this, id - 200))
            updateScrollBars();
        return;
    case 210:
        if (!m.rebuildFailed && RunMonitorRangeDialog(*this))
            updateScrollBars();
        return;
    case 213:
        // The selected curve on its own: a monitor of its sensor (against this monitor's argument sensor, else
        // time), or, for a curve of several tables or without a sensor, a monitor of its table.
        if (m.diagram && m.diagram->CurveCount() > 0) {
            TableDiagram& d = *m.diagram;
            // Curves count from 0, but column 0 is the argument, hence c + 1 below. With three
            // curves a stored index of 7 becomes 2; the check for at least one curve keeps the
            // clamp's bounds in order.
            const int c = std::clamp<int>(d.Options().currentCurve, 0, d.CurveCount() - 1);
            dmsPassport* sensor = m.FindSensor(c + 1);
            if (!d.Tables().empty() || !sensor) {
                auto table = std::make_unique<TableD>();
                d.ExtractColumnTable(*table, c + 1, false);
                // The monitor of tables takes code-page names; the diagram's are UTF-8.
                for (int k = 0; k < table->ColumnCount(); ++k)
                    table->SetColumnName(k, fromUtf8(table->Table::ColumnName(k)));
                // Filled by push_back because an initializer list would have to copy the unique
                // pointers.
                std::vector<std::unique_ptr<TableD>> tables;
                tables.push_back(std::move(table));
                OpenTablesMonitor(std::move(tables), fromUtf8(d.ColumnName(c + 1)));
            } else {
                OpenObjectsMonitor({FullDottedName(sensor)}, {}, m.argumentName);
            }
        }
        return;
    case 215:
        // The result-fed curves are kept as copies, each copy's name one "*" longer than the last.
        if (m.diagram) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool kept = KeepCurveCopies(*m.diagram, copies_);
            // Override cursors stack, so each set needs its own restore, here before the redraw.
            QApplication::restoreOverrideCursor();
            if (kept) {
                // Counted only when something was kept, so an attempt without result does not
                // lengthen the next names.
                ++copies_;
                updateToolBar();
                m.Redraw();
                updateScrollBars();
            }
        }
        return;
    case 205: zoomLevel = 1; break;
    case 206: ++zoomLevel; break;
    // Level 1 is the original scale and 0 the lowest: from 1, two presses give 0 and 0.
    case 207: zoomLevel = std::max(zoomLevel - 1, 0); break;
    // Mode 1 is the enlarging loupe, 2 the reducing one, 0 neither. A second press puts the tool
    // away; pressing the other one switches straight over.
    case 208: markerMode = markerMode == 1 ? 0 : 1; break;
    case 209: markerMode = markerMode == 2 ? 0 : 2; break;
    case 211: displayFlag1 = !displayFlag1; break;
    case 212:
        commonScale = !commonScale;
        if (m.diagram) {
            m.diagram->Options().sameUnitSameScale = commonScale;
            if (commonScale)
                m.diagram->MatchSameUnitScales(nullptr, false);
        }
        break;
    case 214:
        // One redraw with automatic scaling on: the divisions and ranges are chosen afresh to fit the data, and
        // a run's widening ahead of its newest point ends with it.
        if (m.diagram) {
            DiagramOptions& options = m.diagram->Options();
            // Automatic scaling is lent to this one redraw, then the user's own setting is put
            // back.
            const bool automatic = options.autoScale;
            options.autoScale = true;
            m.Redraw();
            options.autoScale = automatic;
            m.diagram->rescalePending = false;
        }
        break;
    default: break;
    }
    // The diagram keeps its own copy of the mode, which has to follow the buttons.
    if (m.diagram && (id == 208 || id == 209))
        m.diagram->mouseMode = markerMode;
    // Needed even where no redraw follows: Qt has already toggled the clicked button, and its
    // check must again agree with the state.
    updateToolBar();
    // Command 214 has redrawn in its case, so only its scroll bars are left to do.
    if (id >= 205 && id <= 207) {
        m.Redraw();
    } else if (id == 212) {
        m.Redraw();
        updateScrollBars();
    } else if (id == 214) {
        updateScrollBars();
    }
}

// Sets the buttons from the window's state; it also runs after each redraw through the afterRedraw
// hook.
void MonitorWindow::updateToolBar()
{
    auto set = [this](int command, bool enabled, bool checked) {
        if (QAction* action = BarAction(bar_, command)) {
            action->setEnabled(enabled);
            action->setChecked(checked);
        }
    };
    // The two display flags belong to curves on separate axes, more than one of them.
    const TableDiagram* d = monitor_->diagram.get();
    // The column count includes the argument, so more than 2 means at least two curves. Without a
    // diagram both flags are off and disabled.
    const bool separate = d && d->separateAxes && d->GetDiagramColumnCount() > 2;
    set(211, separate, separate && displayFlag1);
    set(212, separate, separate && commonScale);
    set(208, true, markerMode == 1);
    set(209, true, markerMode == 2);
}

}  // namespace vdmon
