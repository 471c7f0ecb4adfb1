// What the hand-painted views of the model library (the folder tree and the file list) share: a scroll area whose
// viewport follows the mouse, the hovered and the selected item, the font's measures, the scroll ranges of the
// content, and the frame of their painting.
#pragma once

#include <QAbstractScrollArea>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTextOption>

namespace vd::window {

// The largest available size of the icon (mode Normal, state Off) within the limit; invalid when none fits.
QSize fitIconSize(const QIcon& icon, const QSize& limit);
// The icon's picture at fitIconSize.
QPixmap fitIconPixmap(const QIcon& icon, const QSize& limit);
// A library child's name as shown: what follows its first "/", or the name without the library's prefix.
QString libraryShownName(const QString& child, const QString& prefix);

class PaintedListBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PaintedListBase(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Finds the item under a point of the content and repaints.
    virtual void trackMouse(const QPoint& contentPoint) = 0;
    // A left press, after the focus is taken and the hovered item found.
    virtual void pressHovered() = 0;
    // A left double click, after the hovered item is found.
    virtual void doubleClickHovered() = 0;
    // Sets the scroll ranges for the present content (through setContentSize).
    virtual void updateScrollBars() = 0;

    QPoint contentPoint(const QPointF& viewportPoint) const;
    // Measures charWidth_ and lineHeight_ in the widget's font, whose metrics it returns.
    QFontMetricsF measureFont();
    // Scroll ranges and page steps for content of this size; repaints.
    void setContentSize(int width, int height);
    // Moves the selection by step among count items (to the first when none is selected) and scrolls the least that
    // shows the band of `bandHeight` whose index is the selection's divided by `perBand`; false when count is 0.
    bool stepSelection(int step, int count, int bandHeight, int perBand = 1);

    int hovered_ = -1;
    int selected_ = -1;
    int charWidth_ = 0;
    int lineHeight_ = 0;
};

// One painting of a library view's viewport: the painter, the colours, a left-aligned text option without wrapping
// and the scroll offsets.
struct PaintedListPainter {
    explicit PaintedListPainter(QAbstractScrollArea* area);
    // The background of the hovered item.
    void fillHover(const QRect& rect);
    // The frame of the selected item.
    void frameSelection(const QRect& rect);

    QPainter painter;
    const QPalette& colours;
    QTextOption option;
    int dx = 0;
    int dy = 0;
};

}  // namespace vd::window
