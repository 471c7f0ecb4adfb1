#include "PrePostUI/dlgs/Dialog.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <mutex>

namespace vd::window {

namespace {

struct TitleButtonPixmaps {
    QPixmap help;
    QPixmap close;
    QPixmap closeHover;
};

// Made once for the process, on the first paint, and kept to its end.
const TitleButtonPixmaps& titleButtonPixmaps()
{
    static TitleButtonPixmaps* pixmaps = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        pixmaps = new TitleButtonPixmaps;
        QIcon help = QIcon::fromTheme(QStringLiteral("help-faq"));
        if (help.isNull())
            help = QIcon(QStringLiteral(":/icons/help.png"));
        pixmaps->help = help.pixmap(QSize(15, 15), QIcon::Normal, QIcon::Off);
        pixmaps->close = QPixmap(QStringLiteral(":/icons/close.png"));
        pixmaps->closeHover = QPixmap(QStringLiteral(":/icons/close_hover.png"));
    });
    return *pixmaps;
}

void drawCentred(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    const QSize size = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2,
                       pixmap);
}

}  // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent)
{
    // The system's frame and title stay, without its menu and buttons: the strip below paints its own two.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_LayoutOnEntireRect, true);
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, true);
    setAttribute(Qt::WA_MouseTracking, true);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Dialog::requestOpenHelp);
    timer->start(250);
}

Dialog::~Dialog() = default;

int Dialog::titleHeight() { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, nullptr); }

QRect Dialog::closeButtonRect() const { return QRect(width() - kButtonWidth, 0, kButtonWidth, titleHeight()); }

QRect Dialog::helpButtonRect() const { return QRect(width() - 2 * kButtonWidth, 0, kButtonWidth, titleHeight()); }

void Dialog::requestOpenHelp()
{
    if (!helpRequested_)
        return;
    helpRequested_ = false;
    openHelp();
}

void Dialog::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    bool close = false;
    bool help = false;
    if (pos.y() < titleHeight()) {
        close = pos.x() >= width() - kButtonWidth;
        help = pos.x() >= width() - 2 * kButtonWidth && pos.x() < width() - kButtonWidth;
    }
    const bool changed = close != closeHovered_ || help != helpHovered_;
    closeHovered_ = close;
    helpHovered_ = help;
    if (changed)
        update();
    QWidget::mouseMoveEvent(event);
}

void Dialog::leaveEvent(QEvent* event)
{
    if (closeHovered_ || helpHovered_)
        update();
    closeHovered_ = helpHovered_ = false;
    QWidget::leaveEvent(event);
}

void Dialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (closeHovered_) {
            reject();
            return;
        }
        if (helpHovered_) {
            helpRequested_ = true;
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void Dialog::paintEvent(QPaintEvent*)
{
    const TitleButtonPixmaps& pixmaps = titleButtonPixmaps();
    QPainter painter(this);
    QRect rect = closeButtonRect();
    if (closeHovered_) {
        painter.fillRect(rect, QColor(192, 0, 0, 255));
        drawCentred(painter, rect, pixmaps.closeHover);
    } else {
        drawCentred(painter, rect, pixmaps.close);
    }
    rect.translate(-kButtonWidth, 0);
    if (helpHovered_) {
        QColor mid = palette().color(QPalette::Mid);
        mid.setAlpha(100);
        painter.fillRect(rect, mid);
    }
    drawCentred(painter, rect, pixmaps.help);
}

void applyDialogFrameMargins(QWidget* dialog, int margin)
{
    if (dialog && dialog->layout())
        dialog->layout()->setContentsMargins(margin, margin + Dialog::titleHeight(), margin, margin);
}

}  // namespace vd::window
