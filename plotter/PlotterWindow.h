// The plotting widget a host embeds: tool bar, graph view, scroll bars and context menu, with the
// commands that open the options, values-table and save-image dialogs.
#pragma once

#include "plotter/Export.h"

#include <QList>
#include <QMap>
#include <QProxyStyle>
#include <QWidget>

struct AxisOptions;
class GraphView;
class PlotGroupValuesTableDialog;
class QAction;
class QDialog;
class QFrame;
class QScrollBar;
class QToolButton;
class QTranslator;

namespace vdPlotter {
class Window;
}

// One batch of samples to append: keys is a single list shared by the batch, and valuesByPlot
// holds a list of values per plot index. showActiveGraphInNewWindow builds such a batch with the
// one entry 0, matching the single ordinate it sets up there.
struct PlotsSegments {
    QList<double> keys;
    QMap<int, QList<double>> valuesByPlot;
};

class MenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int iconSize = 16;
};

class VDPLOTTER_EXPORT PlotterWindow : public QWidget {
    Q_OBJECT
public:
    // The values are bits, so they combine: 1 | 2 = 3 is AllFeatures. A further feature needs the
    // next free bit, 4, and AllFeatures and the initial value of features have to grow with it.
    enum Feature { NoFeatures = 0, ValuesTableFeature = 1, NewWindowFeature = 2, AllFeatures = 3 };

    explicit PlotterWindow(QWidget* parent = nullptr, vdPlotter::Window* owner = nullptr);
    ~PlotterWindow() override;

    void addPlotsSegments(const PlotsSegments& segments);
    void recreateAxes(const QString& name, const QString& userTitle, const QString& units, const QList<QString>& names,
                      const QList<QString>& userTitles, const QList<QString>& unitsList);
    void setFeatureEnabled(Feature feature, bool on);
    void setMargins(int m);

    GraphView* graph() const { return graphView; }
    QToolButton* button(int number) const;  // tool buttons 1 to 12 in tool-bar order
    QScrollBar* horizontalBar() const { return horizontalScrollBar; }
    QScrollBar* verticalBar() const { return verticalScrollBar; }
    // Returns the live list, not a copy. A table that closes takes itself out of it, so don't keep
    // an iterator or index into it while events are being processed.
    const QList<PlotGroupValuesTableDialog*>& openTableDialogs() const { return tableDialogs; }
    bool isToolBarShown() const { return toolBarVisible; }
    bool areScrollBarsShown() const { return scrollBarsVisible; }
    QList<QAction*> zoomActions() const;

    static QTranslator* pTranslator;
    static unsigned int translRefCounter;
    static const int toolBarHeight;
    static const int scrollBarThickness;
    static const int toolBarSepWidth;
    static const int toolBarSepMargin;
    static const int toolBarVertMargin;
    static const int toolBarSpacing;

    // Static, so it works on its arguments alone. The stored value is passed by reference and can
    // be rewritten for the caller.
    static void changeScrollRange(QScrollBar* bar, unsigned int steps, int& storedValue);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void graphViewGridRectChanged(QRect newRect);
    void graphViewGridVisibilityChanged(bool aboutToAppear);
    void graphViewAxesRecreated(bool axesExist);
    void graphViewMinimumSizeChanged(QSize newSize);
    void graphViewAxisClicked(int selectedAxisIndex);
    void changeHorScrollRange(uint steps);
    void changeVertScrollRange(uint steps);
    void horShiftGraphsTo(int newValue);
    void vertShiftGraphsTo(int newValue);
    void execDialogWithAllOptions();
    void setToolBarVisible(bool show);
    void setScrollBarsVisible(bool show);
    void showPlotsValuesTable();
    // Takes a plain QObject because it is connected to QObject::destroyed. By then the dialog part
    // of the object no longer exists, so the pointer serves for comparison only.
    void removeDeletedTableDialogFromList(QObject* p_deleted_table_dialog);
    void makeGridNormal();
    void makeGridFiner();
    void makeGridCoarser();
    void setModeZoomIn();
    void setModeZoomInOnAllDirections();
    void setModeZoomInHorizontally();
    void setModeZoomInVertically();
    void setModeZoomOut();
    void setModeZoomOutOnAllDirections();
    void setModeZoomOutHorizontally();
    void setModeZoomOutVertically();
    void setAutoScaleWhenAppend(bool on);
    void setApplyToActivePlotOnly(bool on);
    void enableRescaleToActive(bool yes);
    void showActiveGraphInNewWindow() const;
    void freezeAllGraphs();
    void saveGraphViewImage();
    void copyGraphViewImage();

private:
    // Hides the QWidget functions of the same name for calls made through PlotterWindow. They are
    // not virtual, so a call through a QWidget pointer still reaches the base version and bypasses
    // this one.
    void setMinimumSize(int w, int h);
    void setZoomMode(QToolButton* button, bool force);
    void setZoomModeByAction(QToolButton* button, const QAction* action);
    void correctDialogWindowParentChain(QDialog& dialog) const;
    // A null axisIndex opens the options without selecting an axis; otherwise the index pointed to
    // is selected before the dialog is shown.
    void customizeView(const int* axisIndex);
    QList<AxisOptions> withSharedScalesFollowingEdits(const QList<AxisOptions>& opened,
                                                      const QList<AxisOptions>& edited) const;

    // May be null, as the constructor's default shows. It is handed to the callbacks when the
    // options dialog changes the size, to tell them which window is meant.
    vdPlotter::Window* owner = nullptr;
    // A combination of Feature bits; 3 means that everything is enabled from the start.
    int features = 3;
    // The commands test this for null before they touch the graph, and new commands should do the
    // same.
    GraphView* graphView = nullptr;
    QScrollBar* verticalScrollBar = nullptr;
    QScrollBar* horizontalScrollBar = nullptr;
    int verticalScrollValue = 0;
    int horizontalScrollValue = 0;
    bool scrollBarsVisible = false;
    QFrame* toolBar = nullptr;
    QToolButton* optionsButton = nullptr;
    QToolButton* tableButton = nullptr;
    QToolButton* normalGridButton = nullptr;
    QToolButton* finerGridButton = nullptr;
    QToolButton* coarserGridButton = nullptr;
    QToolButton* zoomInButton = nullptr;
    QAction* zoomInAllAction = nullptr;
    QAction* zoomInHorizontallyAction = nullptr;
    QAction* zoomInVerticallyAction = nullptr;
    QToolButton* zoomOutButton = nullptr;
    QAction* zoomOutAllAction = nullptr;
    QAction* zoomOutHorizontallyAction = nullptr;
    QAction* zoomOutVerticallyAction = nullptr;
    QToolButton* autoScaleButton = nullptr;
    QToolButton* activeOnlyButton = nullptr;
    // Its checked state is what customizeView reads to put rescaling back after it has applied new
    // settings.
    QToolButton* rescaleToActiveButton = nullptr;
    QToolButton* newWindowButton = nullptr;
    QToolButton* freezeButton = nullptr;
    bool toolBarVisible = true;
    // Tables that are currently open. The list doesn't own them: each has this window as its
    // parent, deletes itself on closing and is then removed from here.
    QList<PlotGroupValuesTableDialog*> tableDialogs;
    int zoomInMode = 1;
    int zoomOutMode = 4;
    MenuStyle* menuStyle = nullptr;
};
