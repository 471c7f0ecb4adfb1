/*
 * Lets the user arrange window pictures and text blocks on a scaled-down page and prints the
 * result. PreparePage has to succeed first: it creates the page widget and fixes the
 * screen-to-printer scale that DrawAllItems multiplies by. An item stays in the composer's element
 * list while it moves between the name list and the page; its window exists only while it is
 * placed. Screen painting and printing both end in dmsIllustrate::Draw, differing in target
 * rectangle and mode. The current mode decides whether item windows react to the mouse, offer
 * their menu or paint at all.
 */
#include "shell/journal/PictureComposer.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/TextCodec.h"
#include "shell/journal/FontChoice.h"
#include <QDockWidget>
#include <QTreeWidget>

#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace vdjournal {

namespace {

// Names and lines are kept in the code page, widgets hold Unicode; both directions pass through
// UTF-8.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

PictureComposer* g_composer = nullptr;
PictureComposer::PrinterChooser g_chooser;
// The thickness of an item window's frame in layout mode.
constexpr int kFrame = 3;

// Created on first use and not deleted, so the pointer a composer keeps stays valid from one
// dialog to the next.
QPrinter& KeptPrinter()
{
    // One printer record for the process: the last choice is offered again.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// An installed chooser replaces the print dialog entirely, and its result is taken as the user's
// answer.
bool ChoosePrinter(QPrinter& printer, QWidget* parent)
{
    if (g_chooser)
        return g_chooser(printer, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

// Text of the given character height (the line's full height) and width in the face, its reference point
// (x, y) at the top left of the line.
void DrawTextLine(QPainter& painter, const std::string& faceName, const QString& text, double x, double y,
                  double height, double charWidth)
{
    // A font's pixel size is not its line height, so the size is set twice: first to the wanted
    // height, to measure ascent plus descent, then scaled by their ratio. With height 40 and a
    // measured 50, the final size is 40 * 40 / 50 = 32.
    QFont font(qt(faceName));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
    const double full = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    if (full > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / full))));
    // Width is fitted after the size is final, as a percentage of the face's average character: 8
    // wanted against 10 natural gives a stretch of 80. The clamp keeps to the range QFont accepts.
    const double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0)
        font.setStretch(std::clamp(static_cast<int>(std::lround(100 * charWidth / natural)), 1, 4000));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText positions the baseline, while y is the top of the line, hence the added ascent.
    painter.drawText(QPointF(x, y + QFontMetricsF(font).ascent()), text);
}

}  // namespace

// Two lines in a block 100 high give a line height of 40 and a spacing of 48, so the tops stand 96
// and 48 above the bottom. The whole block takes 0.96 of the height whatever the number of lines.
// With no lines the result stays zeroed, which also avoids dividing by the count.
TextLayout LayoutTextBlock(double width, double height, const TextLines& lines)
{
    TextLayout layout;
    const std::size_t count = lines.size();
    if (count == 0)
        return layout;
    // The longest line, counted in bytes of its code-page text, sets one character width for the
    // whole block. If every line is empty the width is 0 instead of a division by zero.
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    layout.lineHeight = 0.8 * height / static_cast<double>(count);
    layout.spacing = 1.2 * layout.lineHeight;
    layout.charWidth = longest > 0 ? 0.8 * width / static_cast<double>(longest) : 0.0;
    layout.margin = 0.2 * layout.charWidth;
    // Drawn from the last line to the first: the k-th drawn line stands k spacings above the bottom.
    layout.baselines.resize(count);
    for (std::size_t k = 1; k <= count; ++k)
        layout.baselines[count - k] = static_cast<double>(k) * layout.spacing;
    return layout;
}

// The longer side of the paper gets 90% of the placeholder and the other side follows from the
// aspect, centred. In a 400 x 400 placeholder at the origin, aspect 1.5 gives 240 x 360 at (80,
// 18), and aspect 0.5 gives 360 x 180 at (18, 110).
QRect LayoutPage(const QRect& r, double aspect)
{
    const int width = r.right() - r.left() + 1;
    const int height = r.bottom() - r.top() + 1;
    double w = 0.9 * width;
    double h = 0.9 * height;
    double left = 0;
    double top = 0;
    if (aspect > 1) {
        h = std::trunc(h);
        w = std::trunc(h / aspect);
        top = r.top() + 0.05 * h;
        left = r.left() + 0.5 * (r.left() + width - w - r.left());
    } else {
        w = std::trunc(w);
        h = std::trunc(w * aspect);
        left = r.left() + 0.05 * w;
        top = r.top() + 0.5 * (r.top() + height - h - r.top());
    }
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

// Starts from 70% of the page and shrinks or widens one side to the source's proportions. On a 300
// x 400 page (210 x 280 to start), a 200 x 100 source becomes 210 x 105 and a 100 x 200 source
// becomes 140 x 280.
QSize PlacedPictureSize(const QSize& page, const QSize& source)
{
    double w = 0.7 * page.width();
    double h = 0.7 * page.height();
    // A source without height has no proportions; it keeps the plain 70% rectangle and the
    // division is skipped.
    if (source.height() > 0 && h > 0) {
        const double e = static_cast<double>(source.width()) / source.height();
        if (std::fabs(e - w / h) > 1e-12) {
            if (e > 1)
                h = w / e;
            else
                w = h * e;
        }
    }
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

QImage PictureOf(QWidget* source)
{
    if (!source)
        return {};
    // For an MDI window the inner widget is grabbed, so the title bar and border stay out of the
    // picture.
    QWidget* shown = source;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(source); sub && sub->widget())
        shown = sub->widget();
    return shown->grab().toImage();
}

void RequestPicture(QWidget* source, QPainter& painter, const DrawArea& area)
{
    // DrawArea's right and bottom are exclusive, whereas QRect's corner is inclusive: left 0 and
    // right 100 must give a width of 100.
    const QRect target(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
    // With the source gone, neither picture nor frame is drawn and the area keeps what was painted
    // before.
    if (!source)
        return;
    QWidget* shown = source;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(source); sub && sub->widget())
        shown = sub->widget();
    // A PictureSource draws itself at the painter's own resolution; any other widget is grabbed
    // from the screen and stretched to the target. The save and restore keep its pen, clip or
    // transform changes from reaching the frame and later items.
    if (auto* drawing = dynamic_cast<PictureSource*>(shown)) {
        painter.save();
        drawing->DrawPicture(painter, area);
        painter.restore();
    } else {
        painter.drawImage(target, PictureOf(shown));
    }
    if (area.framed) {
        painter.save();
        // A pen of width 0 is one device pixel wide at any scale. The rectangle is reduced by one
        // because drawRect's outline falls one pixel past the right and bottom.
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(target.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

// ---- items ----

dmsIllustrate::dmsIllustrate(std::string itemName, int itemKind, QWidget* sourceWindow)
    : listElement(std::move(itemName)), source(sourceWindow), kind(itemKind), faceName(DrawingFontName())
{
}

dmsIllustrate::~dmsIllustrate()
{
    // The window holds a reference to this item, so it must not outlive it. If the page has
    // already deleted the window, the QPointer is null and nothing is deleted twice.
    if (itemWindow)
        delete itemWindow.data();
}

void dmsIllustrate::Draw(QPainter& painter, const QRect& target, int mode, const DrawArea& area)
{
    // On the screen an item is opaque. In print no background is filled here, so whatever lies
    // beneath shows through where the item draws nothing.
    if (mode != kPrinting)
        painter.fillRect(target, Qt::white);
    if (kind == 0) {
        const TextLayout layout = LayoutTextBlock(target.width(), target.height(), lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            DrawTextLine(painter, faceName, qt(lines[i]), target.left() + layout.margin,
                         target.top() + target.height() - layout.baselines[i], layout.lineHeight, layout.charWidth);
        if (framed) {
            painter.setPen(QPen(Qt::black, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(0, 0, -1, -1));
        }
    } else {
        // Works on a copy because the frame flag belongs to the item, not to the caller's area.
        // Pictures are placed by the area alone; the target rectangle serves the text branch.
        DrawArea request = area;
        request.framed = framed ? 1 : 0;
        RequestPicture(source, painter, request);
    }
}

// ---- item windows ----

IllustrateWindow::IllustrateWindow(dmsIllustrate& item, PictureComposer& composer, QWidget* page)
    : QWidget(page), item_(item), composer_(composer)
{
    setObjectName(QStringLiteral("Illustrate"));
    // Closing merely hides the window; it is deleted by its item or along with the page.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setAutoFillBackground(false);
}

bool IllustrateWindow::MenuAllowed() const { return composer_.mode() == kLayout; }

void IllustrateWindow::SetThickFrame(bool on)
{
    // Without this check a repeated call would grow or shrink the window again. The frame is added
    // outside the content, so content of 100 x 50 at (10, 10) has a framed window of 106 x 56 at
    // (7, 7) and does not move when the mode changes.
    if (thick_ == on)
        return;
    thick_ = on;
    setGeometry(on ? geometry().adjusted(-kFrame, -kFrame, kFrame, kFrame)
                   : geometry().adjusted(kFrame, kFrame, -kFrame, -kFrame));
    update();
}

void IllustrateWindow::paintEvent(QPaintEvent*)
{
    // Print sets this mode directly, and repaints that arrive meanwhile are dropped.
    if (composer_.mode() == kPrinting)
        return;
    QPainter painter(this);
    const QRect content = thick_ ? rect().adjusted(kFrame, kFrame, -kFrame, -kFrame) : rect();
    if (thick_) {
        painter.fillRect(rect(), palette().button());
    }
    DrawArea area;
    area.left = content.left();
    area.top = content.top();
    area.right = content.right() + 1;
    area.bottom = content.bottom() + 1;
    // Page height in pixels times the screen's dpi, over the printer's height in dots: 500 * 96 /
    // 10000 = 4.8. The page needs no check, since this window is its child.
    const double dpi = logicalDpiY();
    area.scaleX = area.scaleY = composer_.printer() && composer_.printer()->height() > 0
                                    ? composer_.page()->height() * dpi / composer_.printer()->height()
                                    : 1.0;
    item_.Draw(painter, content, composer_.mode(), area);
}

void IllustrateWindow::mousePressEvent(QMouseEvent* event)
{
    if (composer_.mode() != kLayout || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are kept because the window moves under the pointer during a drag, which
    // would shift local ones.
    pressAt_ = event->globalPosition().toPoint();
    startGeometry_ = geometry();
    const QPoint p = event->position().toPoint();
    // A bit mask: 1 left, 2 right, 4 top, 8 bottom. A corner sets two bits, for example 5 at the
    // top left, and 0 means the whole item is moved. The sensitive band is the frame plus two
    // pixels.
    edges_ = 0;
    if (thick_) {
        if (p.x() < kFrame + 2)
            edges_ |= 1;
        if (p.x() >= width() - kFrame - 2)
            edges_ |= 2;
        if (p.y() < kFrame + 2)
            edges_ |= 4;
        if (p.y() >= height() - kFrame - 2)
            edges_ |= 8;
    }
    // Raising also moves the window to the end of the page's children, the order from which
    // PlacedWindows and so the printing sequence are taken.
    raise();
}

void IllustrateWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (composer_.mode() != kLayout || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint d = event->globalPosition().toPoint() - pressAt_;
    // Each move is computed from the geometry at the press, so limits reached on the way leave no
    // residue when the pointer returns.
    QRect g = startGeometry_;
    if (edges_ == 0) {
        g.translate(d);  // the whole item drags like a caption
    } else {
        // Each pulled edge stops 10 short of the opposite one, which stays put. With left 0 and
        // right 99, pulling the left edge by 200 gives min(200, 89) = 89, a width of 11.
        if (edges_ & 1)
            g.setLeft(std::min(g.left() + d.x(), g.right() - 10));
        if (edges_ & 2)
            g.setRight(std::max(g.right() + d.x(), g.left() + 10));
        if (edges_ & 4)
            g.setTop(std::min(g.top() + d.y(), g.bottom() - 10));
        if (edges_ & 8)
            g.setBottom(std::max(g.bottom() + d.y(), g.top() + 10));
    }
    setGeometry(g);
}

void IllustrateWindow::mouseReleaseEvent(QMouseEvent* event)
{
    edges_ = 0;
    QWidget::mouseReleaseEvent(event);
}

QMenu* IllustrateWindow::MakeMenu()
{
    // The command numbers travel as action data and are what Command switches on; text editing and
    // the font apply to text blocks only.
    auto* menu = new QMenu(item_.kind == 1 ? QStringLiteral("&Illustrate") : QStringLiteral("&Text"), this);
    if (item_.kind == 0)
        menu->addAction(QStringLiteral("Редактировать текст"))->setData(701);
    QAction* frame = menu->addAction(QStringLiteral("Рамка"));
    frame->setData(702);
    frame->setCheckable(true);
    frame->setChecked(item_.framed);
    menu->addAction(QStringLiteral("Убрать со страницы"))->setData(703);
    if (item_.kind == 0)
        menu->addAction(QStringLiteral("Шрифт…"))->setData(1410);
    return menu;
}

void IllustrateWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!MenuAllowed())
        return;
    QMenu* menu = MakeMenu();
    QAction* chosen = menu->exec(event->globalPos());
    const int id = chosen ? chosen->data().toInt() : 0;
    // Goes before the command runs: the menu is a child of this window, and command 703 deletes
    // the window.
    delete menu;
    if (id)
        Command(id);
}

void IllustrateWindow::Command(int id)
{
    switch (id) {
    case 701:
        if (RunTextBlockDialog(item_.lines, this))
            update();
        break;
    case 702:
        item_.framed = !item_.framed;
        update();
        break;
    // This deletes the window itself, so no member may be used after the call.
    case 703: composer_.ReturnItemToList(item_); break;
    case 1410: {
        // Binding comes first, as the font dialog is given no face of its own to work on.
        BindFaceName(item_.faceName);
        if (RunFontChoice(this))
            update();
        break;
    }
    default: break;
    }
}

// ---- the composer ----

PictureComposer::PictureComposer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Illustrate"));
    setWindowTitle(QStringLiteral("Печать рисунка"));
    g_composer = this;
    printer_ = &KeptPrinter();
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("103"));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    left->addWidget(list_, 1);
    // Buttons appear in the order of these calls. The id serves both as object name and as the key
    // for button().
    auto addButton = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        left->addWidget(b);
        buttons_.emplace_back(id, b);
        return b;
    };
    connect(addButton(105, "Поместить на страницу"), &QPushButton::clicked, this, &PictureComposer::PlaceSelected);
    connect(addButton(106, "Новый текст…"), &QPushButton::clicked, this, [this] { NewTextBlock(); });
    connect(addButton(300, "Принтер…"), &QPushButton::clicked, this, [this] { PreparePage(); });
    layoutRadio_ = new QRadioButton(QStringLiteral("Разметка"), this);
    layoutRadio_->setObjectName(QStringLiteral("601"));
    previewRadio_ = new QRadioButton(QStringLiteral("Просмотр"), this);
    previewRadio_->setObjectName(QStringLiteral("602"));
    layoutRadio_->setChecked(true);
    left->addWidget(layoutRadio_);
    left->addWidget(previewRadio_);
    // The clicked signal comes from the user only, so the setChecked in SetMode does not call back
    // into it.
    connect(layoutRadio_, &QRadioButton::clicked, this, [this] { SetMode(kLayout); });
    connect(previewRadio_, &QRadioButton::clicked, this, [this] { SetMode(kPreview); });
    connect(addButton(505, "Печать"), &QPushButton::clicked, this, [this] { Print(); });
    connect(addButton(503, "Закрыть"), &QPushButton::clicked, this, &PictureComposer::reject);
    layout->addLayout(left);
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QStringLiteral("104"));
    placeholder_->setMinimumSize(300, 300);
    layout->addWidget(placeholder_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (dmsIllustrate* found = FindItem(cp(item->text())))
            PlaceItem(*found);
    });
}

PictureComposer::~PictureComposer()
{
    // A composer created later may have taken over the pointer; it is cleared only if it is still
    // this one.
    if (g_composer == this)
        g_composer = nullptr;
    // Item windows refer to their item and to the composer, so the items are cleared before the
    // base class destroys the page.
    items_.Clear();
}

PictureComposer* ComposerInstance() { return g_composer; }

void PictureComposer::SetPrinterChooser(PrinterChooser chooser) { g_chooser = std::move(chooser); }

QPushButton* PictureComposer::button(int id) const
{
    for (const auto& [bid, b] : buttons_)
        if (bid == id)
            return b;
    // SetEditingEnabled uses the result unchecked, so ids 105 and 106 must stay registered.
    return nullptr;
}

dmsIllustrate* PictureComposer::FindItem(const std::string& name) const
{
    return static_cast<dmsIllustrate*>(items_.Find(name));
}

std::vector<dmsIllustrate*> PictureComposer::Items() const
{
    std::vector<dmsIllustrate*> all;
    if (!items_.first)
        return all;
    listElement* e = items_.first;
    // Ends on a null link as well as on coming back to the first element, so it walks a ring or an
    // open chain.
    do {
        all.push_back(static_cast<dmsIllustrate*>(e));
        e = e->next;
    } while (e && e != items_.first);
    std::reverse(all.begin(), all.end());  // in the order they were added
    return all;
}

std::vector<IllustrateWindow*> PictureComposer::PlacedWindows() const
{
    std::vector<IllustrateWindow*> windows;
    // The test below is isHidden, not isVisible, so placed windows count even while the dialog
    // itself is not on the screen.
    if (!page_)
        return windows;
    // Children are kept bottom of the z-order first.
    for (QObject* child : page_->children())
        if (auto* window = qobject_cast<IllustrateWindow*>(child); window && !window->isHidden())
            windows.push_back(window);
    std::reverse(windows.begin(), windows.end());
    return windows;
}

void PictureComposer::AddName(const std::string& name)
{
    list_->addItem(qt(name));
    int longest = 0;
    for (int i = 0; i < list_->count(); ++i)
        longest = std::max(longest, static_cast<int>(list_->item(i)->text().size()));
    // One and a half average characters per letter plus 24, at most 260: ten letters of 8 pixels
    // give 80 * 6 / 4 + 24 = 144.
    list_->setMinimumWidth(std::min(260, list_->fontMetrics().averageCharWidth() * longest * 6 / 4 + 24));
}

void PictureComposer::ReturnItemToList(dmsIllustrate& item)
{
    AddName(item.name);
    if (item.itemWindow) {
        delete item.itemWindow.data();
        item.itemWindow = nullptr;
    }
    if (page_)
        page_->update();
}

bool PictureComposer::PreparePage()
{
    QPrinter& printer = KeptPrinter();
    if (!ChoosePrinter(printer, this))
        return false;
    printer_ = &printer;
    // Must precede the deletion of the old page, which would take the item windows with it, clear
    // these pointers and leave the names out of the list.
    for (dmsIllustrate* item : Items())
        if (item->itemWindow)
            ReturnItemToList(*item);
    // Print repeats the page itself, so the printer's own count is set to 1; leaving 3 in both
    // places would give 9 sheets.
    copies_ = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    // Settles the placeholder's geometry, which the page is computed from even before the dialog
    // is first shown.
    if (layout())
        layout()->activate();
    // Proportions come from millimetres, not dots, since horizontal and vertical resolution may
    // differ. The two scales are kept apart for the same reason: 4800 dots over a page 300 pixels
    // wide give 16.
    const QRectF paper = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const double aspect = paper.width() > 0 ? paper.height() / paper.width() : 1.0;
    const QRect pageRect = LayoutPage(placeholder_->geometry(), aspect);
    scaleX_ = pageRect.width() > 0 ? static_cast<double>(printer.width()) / pageRect.width() : 1.0;
    scaleY_ = pageRect.height() > 0 ? static_cast<double>(printer.height()) / pageRect.height() : 1.0;
    delete shadow_;
    shadow_ = new QWidget(this);
    shadow_->setObjectName(QStringLiteral("200"));
    shadow_->setAutoFillBackground(true);
    QPalette grey = shadow_->palette();
    grey.setColor(QPalette::Window, Qt::gray);
    shadow_->setPalette(grey);
    shadow_->setGeometry(pageRect.translated(6, 6));
    shadow_->show();
    delete page_;
    page_ = new QWidget(this);
    page_->setObjectName(QStringLiteral("MainIllustrate"));
    page_->setAutoFillBackground(true);
    QPalette white = page_->palette();
    white.setColor(QPalette::Window, Qt::white);
    page_->setPalette(white);
    page_->setGeometry(pageRect);
    page_->show();
    page_->raise();
    return true;
}

void PictureComposer::PlaceItem(dmsIllustrate& item)
{
    if (!page_ || item.itemWindow)
        return;
    QRect geometry;
    if (item.kind == 1) {
        // A picture whose window has been closed is placed as a square.
        QSize source(1, 1);
        if (item.source) {
            QWidget* shown = item.source;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(item.source.data()); sub && sub->widget())
                shown = sub->widget();
            source = shown->size();
        }
        geometry = QRect(QPoint(0, 0), PlacedPictureSize(page_->size(), source));
    } else {
        const int quarter = page_->height() / 4;
        geometry = QRect(0, page_->height() - quarter, page_->width(), quarter);
    }
    auto* window = new IllustrateWindow(item, *this, page_);
    // The geometry above is that of the content; a new window starts with its thick frame on,
    // which goes around it.
    window->setGeometry(geometry.adjusted(-kFrame, -kFrame, kFrame, kFrame));
    window->show();
    window->raise();
    item.itemWindow = window;
    const QString name = qt(item.name);
    for (int i = list_->count() - 1; i >= 0; --i)
        if (list_->item(i)->text() == name) {
            // takeItem hands the entry over to the caller, hence the delete. One entry is removed,
            // even if several share the name.
            delete list_->takeItem(i);
            break;
        }
}

void PictureComposer::PlaceSelected()
{
    // The names are copied first because PlaceItem deletes list entries, which would leave the
    // selected pointers dangling.
    std::vector<std::string> names;
    for (QListWidgetItem* selected : list_->selectedItems())
        names.push_back(cp(selected->text()));
    for (const std::string& name : names)
        if (dmsIllustrate* item = FindItem(name))
            PlaceItem(*item);
}

bool PictureComposer::NewTextBlock()
{
    TextLines lines;
    if (!RunTextBlockDialog(lines, this))
        return false;
    // Counted after the editor is accepted, so a cancelled block uses up no number. The new block
    // goes straight to the page; its name enters the list when it is taken off.
    ++textCounter_;
    auto* item = new dmsIllustrate(fromUtf8("текст ") + std::to_string(textCounter_), 0, nullptr);
    item->lines = std::move(lines);
    items_.Append(item);
    if (page_) {
        const int quarter = page_->height() / 4;
        auto* window = new IllustrateWindow(*item, *this, page_);
        window->setGeometry(
            QRect(0, page_->height() - quarter, page_->width(), quarter).adjusted(-kFrame, -kFrame, kFrame, kFrame));
        window->show();
        window->raise();
        item->itemWindow = window;
        item->source = window;
    }
    return true;
}

void PictureComposer::SetEditingEnabled(bool enabled)
{
    for (int id : {105, 106})
        button(id)->setEnabled(enabled);
    list_->setEnabled(enabled);
}

void PictureComposer::SetMode(int mode)
{
    if (mode == mode_)
        return;
    // Set before the redraw, as the item windows read the mode when they paint.
    mode_ = mode;
    (mode == kPreview ? previewRadio_ : layoutRadio_)->setChecked(true);
    DrawAllItems(mode);
    SetEditingEnabled(mode == kLayout);
}

void PictureComposer::DrawAllItems(int mode, QPainter* painter)
{
    const std::vector<IllustrateWindow*> windows = PlacedWindows();
    // These modes only switch frames and schedule repaints; the painter is used for printing
    // alone.
    if (mode == kLayout || mode == kPreview) {
        for (IllustrateWindow* window : windows) {
            window->SetThickFrame(mode == kLayout);
            window->update();
        }
        if (page_)
            page_->update();
        return;
    }
    if (!painter || !page_)
        return;
    // The bottom of the z-order first, so upper items cover lower ones.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        IllustrateWindow* window = *it;
        const QRect content =
            window->thickFrame() ? window->geometry().adjusted(kFrame, kFrame, -kFrame, -kFrame) : window->geometry();
        // Window geometry is relative to the page, so scaling alone gives printer dots: content of
        // 100 x 80 at (50, 20) with scale 16 becomes 1600 x 1280 at (800, 320).
        const QRect target(static_cast<int>(content.left() * scaleX_), static_cast<int>(content.top() * scaleY_),
                           static_cast<int>(content.width() * scaleX_), static_cast<int>(content.height() * scaleY_));
        DrawArea area;
        area.left = target.left();
        area.top = target.top();
        area.right = target.right() + 1;
        area.bottom = target.bottom() + 1;
        area.printing = 1;
        area.scaleX = printer_ ? printer_->logicalDpiX() : 1;
        area.scaleY = printer_ ? printer_->logicalDpiY() : 1;
        window->item().Draw(*painter, target, kPrinting, area);
    }
}

bool PictureComposer::Print()
{
    if (!printer_)
        return false;
    const int saved = mode_;
    // Assigned directly, not through SetMode, so the item windows keep their frames and geometry
    // while the page is drawn.
    mode_ = kPrinting;
    SetEditingEnabled(false);
    printer_->setDocName(QStringLiteral("Mekvora Picture"));
    QPainter painter;
    bool printed = false;
    if (painter.begin(printer_)) {
        const QRect paper(0, 0, printer_->width(), printer_->height());
        for (int copy = 0; copy < copies_; ++copy) {
            // begin has already opened the first page, so a new one is requested from the second
            // copy on.
            if (copy > 0 && !printer_->newPage())
                continue;
            painter.setClipping(false);
            // The white fill reaches 10 dots past the paper on each side; the clip set afterwards
            // cuts off items that hang over the page edge.
            painter.fillRect(paper.adjusted(-10, -10, 10, 10), Qt::white);
            painter.setClipRect(paper);
            DrawAllItems(kPrinting, &painter);
            painter.setClipping(false);
        }
        printed = painter.end();
    }
    SetEditingEnabled(true);
    mode_ = saved;
    // After printing from the preview, editing goes back to being disabled.
    if (mode_ != kLayout)
        SetEditingEnabled(false);
    return printed;
}

void PictureComposer::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

void PictureComposer::reject()
{
    // The close button, Esc and closing the window all arrive here, and the items are cleared
    // while the page still exists.
    items_.Clear();
    QDialog::reject();
}

void RunPictureComposer()
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager || !manager->Store())
        return;
    PictureComposer composer(vd::window::frameWidget());
    composer.resize(900, 640);
    // Asked before any item is created, so cancelling has nothing to undo.
    if (!composer.PreparePage())
        return;
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && frame->mdiClient()) {
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList()) {
            if (!window->isVisible())
                continue;
            // Cut to 77 bytes of code-page text. This name is also the key by which the list finds
            // the item.
            const std::string title = cp(window->windowTitle()).substr(0, 77);
            auto* item = new dmsIllustrate(title, 1, window);
            composer.items_.Append(item);
        }
    }
    for (dmsIllustrate* item : composer.Items())
        composer.AddName(item->name);
    vdwin::runModal(composer);
}

}  // namespace vdjournal
