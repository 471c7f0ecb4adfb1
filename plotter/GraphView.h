// The graph area of a plotting window: one abscissa under a grid, one ordinate band per curve to
// its left, the curves, and the mouse work on them (panning, zooming, hovering the axes).
#pragma once

#include "plotter/Axis.h"
#include "plotter/PlotData.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A detached snapshot of one axis: the getters fill it, and the setters compare it with the live
// axis and apply only the differences. Editing a copy changes nothing until it is handed back.
struct AxisSettings {
    std::pair<double, double> range{0.0, 0.0};
    QString units;
    // The default of 0 is not usable as a count; applying the settings raises it to at least 1.
    int intervals = 0;
    int precision = 0;
    QString name;
    QString userTitle;
    // 0 is linear and 1 logarithmic, as in AxisScale. The two logarithm fields below matter only
    // for 1.
    int scaleKind = 0;
    int logBaseIndex = 3;
    double logMultiplier = 1.0;
    QColor color = QColor(0, 0, 0, 255);
    // Counts for ordinates only. A negative value leaves the curve where it stands.
    int position = -1;
};

class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);
    ~GraphView() override;

    // Axes and layout.
    void recreateAxes(const QString& name, const QString& userTitle, const QString& units, const QList<QString>& names,
                      const QList<QString>& userTitles, const QList<QString>& unitsList);
    // An index into the ordinates list also serves as the logical index of the curve on that axis,
    // so removing or reordering entries would break the lookup of plots by index.
    void clearAxes();
    void updateLayout(QSize size);
    int ordinateAtPosition(int position) const;
    void updateOutsideGrid();

    // Painting.
    void renderPlotImage();
    void invertRubberBand();
    QPixmap renderToPixmap(QSize size, bool withoutMargin);

    // Interaction.
    void makeGridNormal();
    void makeGridFiner();
    void makeGridCoarser();
    void horShiftBy(int steps);
    void vertShiftBy(int steps);
    void zoomStepAtCursor(int mode);
    void enableRescaleToActive(bool yes);
    void propagateActiveRange();
    void updateAbscissaStep();
    void updateOrdinatesStep();

    // Data and settings.
    void addPlotsSegments(const QList<double>& keys, const QMap<int, QList<double>>& valuesByPlot);
    void autoScale();
    // Switching this on rescales at once, without waiting for the next batch of points.
    void setAutoScaleWhenAppend(bool on);
    void freezeAllGraphs();
    AxisSettings abscissaSettings() const;
    AxisSettings ordinateSettings(int index) const;
    // The outputs are set to 0, 0 and false for an index without a curve.
    void ordinateLineSettings(int index, int& style, qint8& thicknessPx, bool& visible) const;
    void setAbscissaSettings(const AxisSettings& s);
    void setOrdinateSettings(int index, const AxisSettings& s);
    void setOrdinateLineSettings(int index, int style, qint8 thicknessPx, bool visible);
    void setTitlesFont(const QFont& font, bool sizeFixed);
    void setMarksFont(const QFont& font, bool sizeFixed);
    void setBackgroundColor(const QColor& color);
    void setMargin(int m);
    Plot* plotAt(int index) const;
    PlotGroup* groupOfPlot(int logicalIndex) const;

    int dpi() const;

    IndependentAxis abscissa;
    QList<PlotAxis> ordinates;
    QList<PlotGroup*> groups;
    // While this is set, each appended batch refits the ranges, which discards a range set by hand
    // or by zooming.
    bool autoScaleWhenAppend = true;
    QFont marksFont;
    QFont titlesFont;
    bool marksFontSizeFixed = false;
    bool titlesFontSizeFixed = false;
    QRect gridRect;
    QColor gridColor;
    // The requested density is kept apart from the effective one below.
    unsigned int gridDensity = 1;
    int effectiveGridDensity = 1;
    int activeAxisIndex = -1;
    bool applyToActivePlotOnly = false;
    QList<int> sameUnitsAxes;
    int hoveredAxis = -2;
    QImage plotImage;
    // Has to be cleared by whatever changes the look of the curves; a call to update() alone does
    // not clear it.
    bool plotImageValid = false;
    bool dragging = false;
    QPoint lastMousePos;
    // Both shifts go back to 0 whenever a range is rebuilt by auto-scaling or from settings, and
    // after the layout changes made by the font, margin and line setters.
    int horShift = 0;
    int vertShift = 0;
    int zoomMode = 0;
    QRect rubberBand;
    QPoint rubberBandAnchor;
    // Kept at 0 or above by setMargin, which also makes twice this value the smallest width and
    // height of the widget.
    int margin = 20;

    // Freezing curves asks for indexes 0 to 7 and then starts again at 0.
    static const QColor& paletteColor(int i);

signals:
    void gridRectChanged(QRect newRect);
    void gridVisibilityChanged(bool aboutToAppear);
    void axesRecreated(bool axesExist);
    void minimumSizeChanged(QSize newMinimumSize);
    void axisClicked(int selectedAxisIndex);
    void abscissaStepChanged(uint newStep);
    void ordinatesStepChanged(uint newStep);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Measures {
        int hm = 0;
        int ht = 0;
        int gap30 = 0;
        int gap80 = 0;
        int bottomHeight = 0;
    };
    Measures measures() const;
    int lineWidth(const PlotAxis& axis) const;
    int maxLabelWidth(const AbstractAxis& axis) const;
    int bandWidth(const PlotAxis& axis, const Measures& m) const;
    QList<int> verticalSet() const;
    void keyRange(double& kmin, double& kmax) const;
    void dropHover();
    // The flag is only ever raised, never lowered, so the caller sets it to false first and can
    // collect several changes in it.
    void applyScale(AbstractAxis& axis, const AxisSettings& s, bool& changed);
    void fitFont(QFont& font, QChar ch, int target);
    void changeGridDensity(unsigned int density);
};

// A whole-number count of mark steps for the scroll bars; NaN, negative and huge spans are
// clamped so that the conversion is always defined.
unsigned int clampedStepCount(double steps);
