/*
 * Builds and runs the plotting window: a tool bar on top, the graph view below it and two scroll
 * bars, all positioned by hand without a layout. Buttons, menu entries and the wheel pass their
 * commands to graphView, whose signals come back to place the scroll bars, set their ranges and
 * enable controls. Scroll bar moves reach the view as differences from the last stored value, so
 * both must be reset together. The size formulas rely on toolBarVisible and scrollBarsVisible
 * matching what is shown. One translator serves all windows through a static count.
 */
#include "plotter/PlotterWindow.h"
#include "plotter/Callbacks.h"
#include "plotter/GraphView.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

// Non-null exactly while at least one window lives: the first constructor creates it and the last
// destructor deletes it.
QTranslator* PlotterWindow::pTranslator = nullptr;
unsigned int PlotterWindow::translRefCounter = 0;
// Fits the 32 pixel buttons, which the constructor places 2 pixels from the top, with 2 left
// below.
const int PlotterWindow::toolBarHeight = 36;
const int PlotterWindow::scrollBarThickness = 18;
const int PlotterWindow::toolBarSepWidth = 1;
const int PlotterWindow::toolBarSepMargin = 2;
const int PlotterWindow::toolBarVertMargin = 2;
const int PlotterWindow::toolBarSpacing = 0;

namespace {
QIcon icon(const char* file) { return QIcon(QStringLiteral(":/images/") + QString::fromLatin1(file)); }
}  // namespace

// Answers both icon metrics with iconSize, so menus using this style draw their icons at that
// size; other metrics go to the base style.
int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == QStyle::PM_SmallIconSize || metric == QStyle::PM_LargeIconSize)
        return iconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// Raises menu rows to at least the icon height, as the base style may work out a lower row than
// the enlarged icon needs.
QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == QStyle::CT_MenuItem)
        s.setHeight(std::max(s.height(), iconSize));
    return s;
}

PlotterWindow::PlotterWindow(QWidget* parent, vdPlotter::Window* owner_) : QWidget(parent), owner(owner_)
{
    setAutoFillBackground(true);
    setPalette(style()->standardPalette());
    // Closing the window deletes it, so it must be created with new, and pointers to it are dead
    // after a close. The destructor tells the owner.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    // Has to come before the tr() calls below, which would otherwise yield untranslated texts in
    // the first window. A failed load is ignored, and the source texts then show.
    if (translRefCounter == 0) {
        pTranslator = new QTranslator(QCoreApplication::instance());
        (void)pTranslator->load(QStringLiteral(":ru_RU"));
        QCoreApplication::installTranslator(pTranslator);
    }
    ++translRefCounter;

    graphView = new GraphView(this);
    verticalScrollBar = new QScrollBar(Qt::Vertical, this);
    horizontalScrollBar = new QScrollBar(Qt::Horizontal, this);
    toolBar = new QFrame(this);
    auto makeButton = [this](const char* file) {
        auto* b = new QToolButton(toolBar);
        b->setAutoRaise(true);
        b->setFixedSize(32, 32);
        b->setIconSize(QSize(32, 32));
        b->setIcon(icon(file));
        return b;
    };
    optionsButton = makeButton("options.png");
    tableButton = makeButton("table.png");
    normalGridButton = makeButton("ident_grid.png");
    finerGridButton = makeButton("fine_grid.png");
    coarserGridButton = makeButton("coarse_grid.png");
    zoomInButton = makeButton("zoom_in.png");
    zoomOutButton = makeButton("zoom_out.png");
    autoScaleButton = makeButton("auto_grid.png");
    activeOnlyButton = makeButton("apply_active.png");
    rescaleToActiveButton = makeButton("scale_to_active.png");
    newWindowButton = makeButton("export_active.png");
    freezeButton = makeButton("freeze_all.png");

    // Stays disabled, and all its buttons with it, until graphViewAxesRecreated reports that axes
    // exist.
    toolBar->setEnabled(false);
    toolBar->setFixedHeight(toolBarHeight);
    toolBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    toolBar->setLineWidth(2);
    for (QScrollBar* bar : {verticalScrollBar, horizontalScrollBar}) {
        if (bar == verticalScrollBar)
            bar->setFixedWidth(scrollBarThickness);
        else
            bar->setFixedHeight(scrollBarThickness);
        bar->setMinimum(0);
        bar->setSingleStep(1);
        bar->hide();
    }
    // Reference points for horShiftGraphsTo and vertShiftGraphsTo, which work with differences
    // from these values.
    verticalScrollValue = verticalScrollBar->value();
    horizontalScrollValue = horizontalScrollBar->value();

    optionsButton->setToolTip(tr("Show all options"));
    tableButton->setToolTip(tr("Show table of values"));
    normalGridButton->setToolTip(tr("Set normal grid density"));
    finerGridButton->setToolTip(tr("Make the grid finer"));
    coarserGridButton->setToolTip(tr("Make the grid coarser"));

    menuStyle = new MenuStyle;
    // QWidget::setStyle does not take ownership of a style, so the window is made its parent and
    // deletes it.
    menuStyle->setParent(this);
    menuStyle->iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (QToolButton* b : {zoomInButton, zoomOutButton}) {
        if (!b->menu())
            b->setMenu(new QMenu(b));
        QMenu* menu = b->menu();
        menu->clear();
        menu->setStyle(menuStyle);
    }
    // The window owns the action and the menu only lists it, so clearing a menu does not destroy
    // it. The texts are set further down.
    auto makeAction = [this](const char* file, QMenu* menu) {
        auto* a = new QAction(icon(file), QString(), this);
        menu->addAction(a);
        return a;
    };
    zoomInAllAction = makeAction("zoom_in.png", zoomInButton->menu());
    zoomInHorizontallyAction = makeAction("zoom_in_x.png", zoomInButton->menu());
    zoomInVerticallyAction = makeAction("zoom_in_y.png", zoomInButton->menu());
    zoomOutAllAction = makeAction("zoom_out.png", zoomOutButton->menu());
    zoomOutHorizontallyAction = makeAction("zoom_out_x.png", zoomOutButton->menu());
    zoomOutVerticallyAction = makeAction("zoom_out_y.png", zoomOutButton->menu());
    zoomInAllAction->setText(tr("Zoom in on all axes"));
    zoomInHorizontallyAction->setText(tr("Zoom in horizontally"));
    zoomInVerticallyAction->setText(tr("Zoom in vertically"));
    zoomOutAllAction->setText(tr("Zoom out on all axes"));
    zoomOutHorizontallyAction->setText(tr("Zoom out horizontally"));
    zoomOutVerticallyAction->setText(tr("Zoom out vertically"));

    for (QToolButton* b : {zoomInButton, zoomOutButton}) {
        b->setPopupMode(QToolButton::MenuButtonPopup);
        // The extra 10 pixels make room for the menu arrow. This must precede the placement loop,
        // which advances by each button's width.
        b->setFixedWidth(32 + 10);
        // A checked zoom button means its mode is active; setZoomMode keeps the two from being
        // checked together.
        b->setCheckable(true);
    }
    // Replaces the style's small icon size with the 32 pixels of the buttons, so the menus show
    // the same pictures at the same scale.
    menuStyle->iconSize = zoomInButton->iconSize().width();
    zoomInButton->setToolTip(zoomInAllAction->text());
    zoomOutButton->setToolTip(zoomOutAllAction->text());

    autoScaleButton->setCheckable(true);
    // Set before the toggled signal is connected, so setAutoScaleWhenAppend does not run for this
    // initial state.
    autoScaleButton->setChecked(true);
    autoScaleButton->setToolTip(tr("Automatic rescale mode"));
    activeOnlyButton->setCheckable(true);
    activeOnlyButton->setToolTip(tr("Apply to active axis only"));
    rescaleToActiveButton->setCheckable(true);
    rescaleToActiveButton->setToolTip(tr("Rescale other axes to active axis"));
    newWindowButton->setToolTip(tr("Show active graph in a new window"));
    // Becomes available once an axis is active and the feature is allowed; see recreateAxes and
    // setFeatureEnabled.
    newWindowButton->setEnabled(false);
    freezeButton->setToolTip(tr("Fix all nonempty graphs\n(new axes will be created)"));
    freezeButton->setEnabled(false);

    toolBar->move(0, 0);
    const QList<QList<QToolButton*>> groupsOfButtons = {{optionsButton, tableButton},
                                                        {normalGridButton, finerGridButton, coarserGridButton},
                                                        {zoomInButton, zoomOutButton},
                                                        {autoScaleButton},
                                                        {activeOnlyButton, rescaleToActiveButton, newWindowButton},
                                                        {freezeButton}};
    // Walks the groups from left to right, with x as the next free position. The first two buttons
    // stand at 2 and 34, which leaves x at 66; the separator goes to 68 and the next group starts
    // at 71. The gap of 5 is made up of 2 pixels, the line itself and 2 more.
    int x = 2;
    for (const auto& group : groupsOfButtons) {
        for (QToolButton* b : group) {
            b->move(x, 2);
            x += b->width();
        }
        auto* separator = new QFrame(toolBar);
        separator->setFrameStyle(QFrame::VLine | QFrame::Raised);
        separator->setEnabled(false);
        separator->setFixedSize(1, 28);
        separator->move(x + 2, 4);
        x += 5;
    }

    // Starting positions only; resizeEvent and graphViewGridRectChanged compute the real geometry
    // from the window's size.
    graphView->move(0, toolBarHeight);
    verticalScrollBar->move(graphView->width(), graphView->margin + toolBarHeight);
    horizontalScrollBar->move(graphView->margin, graphView->height());
    // Calls this class's own setMinimumSize, not the one in QWidget, so it may send a resize
    // request to the host.
    setMinimumSize(graphView->minimumWidth() + 18, graphView->minimumHeight() + 90);

    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Connections come last, after the controls have their initial states, so setting those up
    // does not run the slots.
    connect(graphView, &GraphView::gridRectChanged, this, &PlotterWindow::graphViewGridRectChanged);
    connect(graphView, &GraphView::gridVisibilityChanged, this, &PlotterWindow::graphViewGridVisibilityChanged);
    connect(graphView, &GraphView::axesRecreated, this, &PlotterWindow::graphViewAxesRecreated);
    connect(graphView, &GraphView::minimumSizeChanged, this, &PlotterWindow::graphViewMinimumSizeChanged);
    connect(graphView, &GraphView::axisClicked, this, &PlotterWindow::graphViewAxisClicked);
    connect(graphView, &GraphView::abscissaStepChanged, this, &PlotterWindow::changeHorScrollRange);
    connect(graphView, &GraphView::ordinatesStepChanged, this, &PlotterWindow::changeVertScrollRange);
    connect(horizontalScrollBar, &QScrollBar::valueChanged, this, &PlotterWindow::horShiftGraphsTo);
    connect(verticalScrollBar, &QScrollBar::valueChanged, this, &PlotterWindow::vertShiftGraphsTo);
    connect(optionsButton, &QToolButton::clicked, this, &PlotterWindow::execDialogWithAllOptions);
    connect(tableButton, &QToolButton::clicked, this, &PlotterWindow::showPlotsValuesTable);
    connect(normalGridButton, &QToolButton::clicked, this, &PlotterWindow::makeGridNormal);
    connect(finerGridButton, &QToolButton::clicked, this, &PlotterWindow::makeGridFiner);
    connect(coarserGridButton, &QToolButton::clicked, this, &PlotterWindow::makeGridCoarser);
    connect(zoomInButton, &QToolButton::clicked, this, &PlotterWindow::setModeZoomIn);
    connect(zoomOutButton, &QToolButton::clicked, this, &PlotterWindow::setModeZoomOut);
    connect(zoomInAllAction, &QAction::triggered, this, &PlotterWindow::setModeZoomInOnAllDirections);
    connect(zoomInHorizontallyAction, &QAction::triggered, this, &PlotterWindow::setModeZoomInHorizontally);
    connect(zoomInVerticallyAction, &QAction::triggered, this, &PlotterWindow::setModeZoomInVertically);
    connect(zoomOutAllAction, &QAction::triggered, this, &PlotterWindow::setModeZoomOutOnAllDirections);
    connect(zoomOutHorizontallyAction, &QAction::triggered, this, &PlotterWindow::setModeZoomOutHorizontally);
    connect(zoomOutVerticallyAction, &QAction::triggered, this, &PlotterWindow::setModeZoomOutVertically);
    connect(autoScaleButton, &QToolButton::toggled, this, &PlotterWindow::setAutoScaleWhenAppend);
    connect(activeOnlyButton, &QToolButton::toggled, this, &PlotterWindow::setApplyToActivePlotOnly);
    connect(rescaleToActiveButton, &QToolButton::toggled, this, &PlotterWindow::enableRescaleToActive);
    connect(newWindowButton, &QToolButton::clicked, this, &PlotterWindow::showActiveGraphInNewWindow);
    connect(freezeButton, &QToolButton::clicked, this, &PlotterWindow::freezeAllGraphs);
    setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));

    // Only a top-level window picks its own size, half the primary screen each way, such as 960 x
    // 540 on 1920 x 1080. An embedded one is left to its parent.
    if (isWindow()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize s = screen->size();
            resize(static_cast<int>(std::lround(s.width() / 2.0)), static_cast<int>(std::lround(s.height() / 2.0)));
        }
    }
}

PlotterWindow::~PlotterWindow()
{
    // The loop ends only when deleting a dialog also takes it out of tableDialogs, since nothing
    // in the body shortens the list.
    while (!tableDialogs.isEmpty())
        delete tableDialogs.last();
    // The last window takes the translator out of the application before deleting it. Resetting
    // the pointer goes with a count of zero, at which the next window creates a new one.
    if (translRefCounter > 0 && --translRefCounter == 0) {
        QCoreApplication::removeTranslator(pTranslator);
        delete pTranslator;
        pTranslator = nullptr;
    }
    if (owner)
        owner->notifyAboutPlotterDestruct();
}

// Numbers run from 1 to 12 in tool bar order; anything else gives null. Callers depend on this
// order, so a new button belongs at the end.
QToolButton* PlotterWindow::button(int number) const
{
    QToolButton* const all[] = {optionsButton,     tableButton,           normalGridButton, finerGridButton,
                                coarserGridButton, zoomInButton,          zoomOutButton,    autoScaleButton,
                                activeOnlyButton,  rescaleToActiveButton, newWindowButton,  freezeButton};
    return number >= 1 && number <= 12 ? all[number - 1] : nullptr;
}

QList<QAction*> PlotterWindow::zoomActions() const
{
    return {zoomInAllAction,  zoomInHorizontallyAction,  zoomInVerticallyAction,
            zoomOutAllAction, zoomOutHorizontallyAction, zoomOutVerticallyAction};
}

// Wraps the QWidget method, which is not virtual, so a call through a QWidget pointer bypasses it.
// A minimum above the current size makes Qt enlarge the window, and the host is then told the size
// it has grown to: 640 x 480 with a minimum of 700 x 400 reports 700 x 480.
void PlotterWindow::setMinimumSize(int w, int h)
{
    if (w > width() || h > height()) {
        QWidget::setMinimumSize(w, h);
        vdPlotter::Callbacks::sendWindowResizeRequest(owner, width(), height());
    } else {
        QWidget::setMinimumSize(w, h);
    }
}

void PlotterWindow::addPlotsSegments(const PlotsSegments& segments)
{
    if (!graphView)
        return;
    graphView->addPlotsSegments(segments.keys, segments.valuesByPlot);
    // There is now something to freeze; recreateAxes turns the button off again.
    if (!freezeButton->isEnabled())
        freezeButton->setEnabled(true);
}

void PlotterWindow::recreateAxes(const QString& name, const QString& userTitle, const QString& units,
                                 const QList<QString>& names, const QList<QString>& userTitles,
                                 const QList<QString>& unitsList)
{
    if (!graphView)
        return;
    graphView->recreateAxes(name, userTitle, units, names, userTitles, unitsList);
    // Hands the button's state to the view once more after the axes have been replaced, so the two
    // stay in agreement.
    graphView->enableRescaleToActive(rescaleToActiveButton->isChecked());
    // Needs both an active axis and the feature bit; setFeatureEnabled applies the same two
    // conditions.
    newWindowButton->setEnabled(graphView->activeAxisIndex >= 0 && (features & NewWindowFeature));
    freezeButton->setEnabled(false);
}

// Keeps the bit mask and the buttons in step. Bit 1 stands for the values table and bit 2 for the
// new window, so both together make 3. AllFeatures and NoFeatures act only when on is true;
// switching either off changes nothing.
void PlotterWindow::setFeatureEnabled(Feature feature, bool on)
{
    switch (feature) {
    case ValuesTableFeature:
        features = on ? (features | 1) : (features & ~1);
        tableButton->setEnabled(on);
        break;
    case NewWindowFeature:
        if (on) {
            features |= 2;
            newWindowButton->setEnabled(graphView && graphView->activeAxisIndex >= 0);
        } else {
            features &= ~2;
            newWindowButton->setEnabled(false);
        }
        break;
    case AllFeatures:
        if (on) {
            features = 3;
            // The calls to itself set the buttons, and the new window button still depends on an
            // active axis.
            setFeatureEnabled(ValuesTableFeature, true);
            setFeatureEnabled(NewWindowFeature, true);
        }
        break;
    case NoFeatures:
        if (on) {
            features = 0;
            tableButton->setEnabled(false);
            newWindowButton->setEnabled(false);
        }
        break;
    }
}

void PlotterWindow::setMargins(int m)
{
    if (graphView)
        graphView->setMargin(m);
}

// Sets the range to three pages and centres the slider, leaving room to scroll both ways: 100
// steps give a maximum of 300, a page of 100 and a value of 150. Signals are blocked so that
// centring does not shift the graphs, and storedValue is therefore updated by hand; without that
// the next move would jump.
void PlotterWindow::changeScrollRange(QScrollBar* bar, unsigned int steps, int& storedValue)
{
    if (!bar)
        return;
    // Three times the count must fit the bar's int range.
    const unsigned int safe = std::min<unsigned int>(steps, std::numeric_limits<int>::max() / 3);
    const bool blocked = bar->blockSignals(true);
    bar->setMaximum(static_cast<int>(3 * safe));
    bar->setPageStep(static_cast<int>(safe));
    bar->setValue(bar->maximum() / 2);
    // Restores the earlier state rather than plain false, in case the caller had already blocked
    // the bar.
    bar->blockSignals(blocked);
    storedValue = bar->value();
}

// Lines the bars up with the grid area. The rectangle is in graphView's coordinates, so the
// vertical position adds graphView->y(), which changes with the tool bar; x needs no such shift,
// as the view stays at the left edge.
void PlotterWindow::graphViewGridRectChanged(QRect newRect)
{
    verticalScrollBar->move(width() - verticalScrollBar->width(), graphView->y() + newRect.top());
    verticalScrollBar->setFixedHeight(std::max(0, newRect.height()));
    horizontalScrollBar->move(newRect.left(), height() - horizontalScrollBar->height());
    horizontalScrollBar->setFixedWidth(std::max(0, newRect.width()));
}

void PlotterWindow::graphViewGridVisibilityChanged(bool aboutToAppear) { coarserGridButton->setEnabled(aboutToAppear); }

// With axes present, the tool bar works and the scroll bars appear, even if the user had hidden
// them. A window of 800 x 600 with both shown leaves 782 x 546 for the view. The formula must
// agree with the one in resizeEvent.
void PlotterWindow::graphViewAxesRecreated(bool axesExist)
{
    toolBar->setEnabled(axesExist);
    scrollBarsVisible = axesExist;
    verticalScrollBar->setVisible(axesExist);
    horizontalScrollBar->setVisible(axesExist);
    graphView->resize(width() - (axesExist ? scrollBarThickness : 0),
                      height() - (toolBarVisible ? toolBarHeight : 0) - (axesExist ? scrollBarThickness : 0));
}

// Turns the view's minimum into one for the window. With bars shown, a margin of 20 and a new size
// of 300 x 200, the height is the larger of 200 and 76, plus 54, giving 318 x 254 in all.
void PlotterWindow::graphViewMinimumSizeChanged(QSize newSize)
{
    setMinimumSize(newSize.width() + (scrollBarsVisible ? scrollBarThickness : 0),
                   std::max(newSize.height(), 2 * graphView->margin + toolBarHeight) + 54);
}

// Passes the address of its own parameter, which is valid only during the call.
// execDialogWithAllOptions passes null instead, for no particular axis.
void PlotterWindow::graphViewAxisClicked(int selectedAxisIndex) { customizeView(&selectedAxisIndex); }

void PlotterWindow::changeHorScrollRange(uint steps)
{
    changeScrollRange(horizontalScrollBar, steps, horizontalScrollValue);
}

void PlotterWindow::changeVertScrollRange(uint steps)
{
    changeScrollRange(verticalScrollBar, steps, verticalScrollValue);
}

// Stores the new value before calling the view, so that a range change made from within the shift
// is not overwritten afterwards.
void PlotterWindow::horShiftGraphsTo(int newValue)
{
    const int d = newValue - horizontalScrollValue;
    horizontalScrollValue = newValue;
    if (graphView)
        graphView->horShiftBy(d);
}

// The sign is opposite to that in horShiftGraphsTo, because a vertical bar's value grows
// downwards: moving from 150 to 160 shifts by -10.
void PlotterWindow::vertShiftGraphsTo(int newValue)
{
    const int d = verticalScrollValue - newValue;
    verticalScrollValue = newValue;
    if (graphView)
        graphView->vertShiftBy(d);
}

void PlotterWindow::execDialogWithAllOptions() { customizeView(nullptr); }

// The early return matters because the change is relative: applying it twice would move the view
// by 36 pixels too much. The view's top edge moves and its height changes by the same amount, so
// its bottom edge stays in place.
void PlotterWindow::setToolBarVisible(bool show)
{
    if (show == toolBarVisible)
        return;
    toolBarVisible = show;
    toolBar->setVisible(show);
    const int d = show ? toolBarHeight : -toolBarHeight;
    graphView->move(graphView->x(), graphView->y() + d);
    graphView->resize(graphView->width(), graphView->height() - d);
}

// Relative like setToolBarVisible, so an unchanged state must return early. One bar takes width
// and the other height, hence the same 18 pixels off both.
void PlotterWindow::setScrollBarsVisible(bool show)
{
    if (show == scrollBarsVisible)
        return;
    scrollBarsVisible = show;
    verticalScrollBar->setVisible(show);
    horizontalScrollBar->setVisible(show);
    const int d = show ? scrollBarThickness : -scrollBarThickness;
    graphView->resize(graphView->width() - d, graphView->height() - d);
}

void PlotterWindow::makeGridNormal() { graphView->makeGridNormal(); }
void PlotterWindow::makeGridFiner() { graphView->makeGridFiner(); }
void PlotterWindow::makeGridCoarser() { graphView->makeGridCoarser(); }

// Makes the two zoom buttons exclusive while allowing neither to be checked. After a click the
// button has already toggled, so its state is only read; force is for a menu choice, which must
// switch the mode on. The mode falls to 0 only when both are off. setChecked does not emit
// clicked, so the slots are not entered again.
void PlotterWindow::setZoomMode(QToolButton* b, bool force)
{
    if (force)
        b->setChecked(true);
    QToolButton* other = b == zoomInButton ? zoomOutButton : zoomInButton;
    if (b->isChecked()) {
        other->setChecked(false);
        graphView->zoomMode = b == zoomInButton ? zoomInMode : zoomOutMode;
    } else if (!other->isChecked()) {
        graphView->zoomMode = 0;
    }
}

// The button takes over the picture and tip of the chosen action, so it shows which direction a
// plain click will use from now on.
void PlotterWindow::setZoomModeByAction(QToolButton* b, const QAction* action)
{
    b->setIcon(action->icon());
    b->setToolTip(action->text());
    setZoomMode(b, true);
}

void PlotterWindow::setModeZoomIn() { setZoomMode(zoomInButton, false); }
// The mode number must be set before the call, since setZoomMode copies it into the view. Numbers
// 1 to 3 zoom in and 4 to 6 zoom out, each in the order all, horizontal, vertical.
void PlotterWindow::setModeZoomInOnAllDirections()
{
    zoomInMode = 1;
    setZoomModeByAction(zoomInButton, zoomInAllAction);
}
void PlotterWindow::setModeZoomInHorizontally()
{
    zoomInMode = 2;
    setZoomModeByAction(zoomInButton, zoomInHorizontallyAction);
}
void PlotterWindow::setModeZoomInVertically()
{
    zoomInMode = 3;
    setZoomModeByAction(zoomInButton, zoomInVerticallyAction);
}
void PlotterWindow::setModeZoomOut() { setZoomMode(zoomOutButton, false); }
void PlotterWindow::setModeZoomOutOnAllDirections()
{
    zoomOutMode = 4;
    setZoomModeByAction(zoomOutButton, zoomOutAllAction);
}
void PlotterWindow::setModeZoomOutHorizontally()
{
    zoomOutMode = 5;
    setZoomModeByAction(zoomOutButton, zoomOutHorizontallyAction);
}
void PlotterWindow::setModeZoomOutVertically()
{
    zoomOutMode = 6;
    setZoomModeByAction(zoomOutButton, zoomOutVerticallyAction);
}

void PlotterWindow::setAutoScaleWhenAppend(bool on) { graphView->setAutoScaleWhenAppend(on); }
void PlotterWindow::setApplyToActivePlotOnly(bool on) { graphView->applyToActivePlotOnly = on; }
void PlotterWindow::enableRescaleToActive(bool yes) { graphView->enableRescaleToActive(yes); }
void PlotterWindow::freezeAllGraphs() { graphView->freezeAllGraphs(); }

void PlotterWindow::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint delta = event->angleDelta();
    // Wheel events can arrive without any movement, for instance at the start or end of a touchpad
    // gesture, and must not cause a zoom step.
    if (delta.isNull())
        return;
    // Uses the directions last chosen in the button menus, even when neither zoom button is
    // checked.
    graphView->zoomStepAtCursor(delta.y() > 0 ? zoomInMode : zoomOutMode);
}

// Computes the view's size afresh from the window and the two visibility flags, so relative
// changes made by the show and hide methods do not accumulate errors. The view keeps its position;
// only the tool bar is stretched to the full width.
void PlotterWindow::resizeEvent(QResizeEvent* event)
{
    event->accept();
    const QSize s = size();
    graphView->resize(s.width() - (scrollBarsVisible ? scrollBarThickness : 0),
                      s.height() - (toolBarVisible ? toolBarHeight : 0) - (scrollBarsVisible ? scrollBarThickness : 0));
    toolBar->setFixedWidth(s.width());
}

// Builds the menu anew each time, so check marks and enabled states reflect the present moment.
// The menu lives on the stack, which works because exec blocks until it closes.
void PlotterWindow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    QMenu menu;
    menu.addAction(tr("Options..."), this, &PlotterWindow::execDialogWithAllOptions);
    QMenu* spectral = menu.addMenu(tr("Spectral analysis"));
    spectral->addAction(tr("Spectral analysis options..."))->setEnabled(false);
    spectral->addAction(tr("Edit spectrum..."))->setEnabled(false);
    menu.addSeparator();
    QAction* toolBarItem = menu.addAction(tr("Tool bar"));
    toolBarItem->setCheckable(true);
    // Set before connecting; triggered then passes the state after the click, which is just the
    // argument setToolBarVisible expects.
    toolBarItem->setChecked(toolBar->isVisible());
    connect(toolBarItem, &QAction::triggered, this, &PlotterWindow::setToolBarVisible);
    QAction* barsItem = menu.addAction(tr("Scroll bars"));
    barsItem->setCheckable(true);
    barsItem->setChecked(horizontalScrollBar->isVisible());
    connect(barsItem, &QAction::triggered, this, &PlotterWindow::setScrollBarsVisible);
    menu.addSeparator();
    menu.addAction(tr("Table..."), this, &PlotterWindow::showPlotsValuesTable);
    menu.addAction(tr("Window size..."))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(tr("Import graphs from a file..."))->setEnabled(false);
    menu.addSeparator();
    QMenu* exportMenu = menu.addMenu(tr("Export active graph to a new window"));
    // Follows the tool bar button, so the rule about an active axis and the feature bit is kept in
    // one place.
    exportMenu->setEnabled(newWindowButton->isEnabled());
    exportMenu->addAction(tr("Copy"))->setEnabled(false);
    exportMenu->addAction(tr("Move"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(tr("Save image to a file..."), this, &PlotterWindow::saveGraphViewImage);
    QAction* copyItem = menu.addAction(tr("Copy image to clipboard"), this, &PlotterWindow::copyGraphViewImage);
    // The action exists only while the menu is open, so this shows the key beside the entry but
    // does not provide a shortcut for the window.
    copyItem->setShortcut(QKeySequence::Copy);
    menu.addAction(tr("Save graphs' images to separate files..."))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(tr("Close"))->setEnabled(false);
    menu.exec(QCursor::pos());
}
