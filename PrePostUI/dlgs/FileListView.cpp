#include "PrePostUI/dlgs/FileListView.h"

#include "PrePostUI/dlgs/DirTreeView.h"
#include "base/TextCodec.h"
#include "project/PathText.h"
#include "project/library/ModelFileText.h"
#include "project/library/ModelLibrary.h"

#include <QFileIconProvider>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vd::window {

namespace {

std::optional<ModelLibraryEntry> lookUp(const std::string& path, bool user)
{
    return user ? ModelLibrary::FindLibraryEntry(path) : ModelLibrary::FindBuiltinEntry(path);
}

QString shownName(const QString& child, const QString& prefix)
{
    const qsizetype slash = child.indexOf('/');
    if (slash >= 0)
        return child.mid(slash + 1);
    return child.startsWith(prefix) ? child.mid(prefix.size()) : child;
}

}  // namespace

FileListView::FileListView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QStringList FileListView::entries() const
{
    QStringList paths;
    for (const Entry& entry : entries_)
        paths.push_back(entry.path);
    return paths;
}

QString FileListView::entryToolTip(int index) const
{
    if (index < 0 || index >= int(entries_.size()))
        return {};
    const Entry& entry = entries_[std::size_t(index)];
    QString tip = entry.path;
    if (!entry.isFolder)
        if (const auto cls = ReadClassNameFromFile(entry.path.toStdString()); cls && !cls->empty())
            tip += " (" + QString::fromStdString(toUtf8(*cls)) + ")";
    return tip;
}

void FileListView::setSelectedIndex(int index)
{
    selectedIndex_ = index;
    viewport()->update();
}

FileListView::Outcome FileListView::list(const QString& path, bool user, bool& isRoot)
{
    const std::string name = path.toStdString();
    const auto found = lookUp(name, user);
    if (!found)
        return Outcome::NotFound;
    if (!found->isFolder)
        return Outcome::Model;
    isRoot = path == (user ? QStringLiteral("::") : QStringLiteral(":"));
    entries_.clear();
    (user ? lastUserModelFolder : lastModelFolder) = path;
    QFileIconProvider provider;
    const QSize limit = largePixmaps_ ? QSize(48, 48) : QSize(24, 24);
    const QIcon fileIcon = provider.icon(QFileIconProvider::File);
    const QIcon folderIcon = provider.icon(QFileIconProvider::Folder);
    const QPixmap filePixmap = fileIcon.pixmap(fitIconSize(fileIcon, limit), QIcon::Normal, QIcon::Off);
    const QPixmap folderPixmap = folderIcon.pixmap(fitIconSize(folderIcon, limit), QIcon::Normal, QIcon::Off);
    const QString prefix = user ? QStringLiteral("::") : QStringLiteral(":");
    for (const std::string& child :
         user ? ModelLibrary::ListLibraryChildren(name) : ModelLibrary::ListBuiltinChildren(name)) {
        const auto entry = lookUp(child, user);
        if (!entry)
            continue;
        // A user model whose file is gone is not offered.
        if (user && !entry->isFolder) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(projectstorage::AnsiToPath(entry->filePath), error))
                continue;
        }
        const QString full = QString::fromStdString(child);
        entries_.push_back(
            {entry->isFolder ? folderPixmap : filePixmap, shownName(full, prefix), full, entry->isFolder});
    }
    return Outcome::Folder;
}

bool FileListView::open(const QString& text)
{
    QString p = text.trimmed();
    p.replace('\\', '/');
    const bool user = p.startsWith(QStringLiteral("::"));
    if (user || p.startsWith(':')) {
        const FileSpace space = user ? FileSpace::UserModel : FileSpace::Model;
        bool isRoot = false;
        switch (list(p, user, isRoot)) {
        case Outcome::Model: emit fileOpened(p); break;
        case Outcome::Folder:
            if (space != fileSpace_)
                emit spaceChanged(space);
            if (isRoot != isTopDir_)
                emit topDirChanged(isRoot);
            currentPath_ = p;
            fileSpace_ = space;
            isTopDir_ = isRoot;
            selectedIndex_ = -1;
            emit dirOpened(p);
            break;
        case Outcome::NotFound: break;
        }
    }
    updateLayout();
    return true;
}

bool FileListView::open() { return open(selectedIndex_); }

bool FileListView::open(int index)
{
    if (index < 0 || index >= int(entries_.size()))
        return false;
    return open(entries_[std::size_t(index)].path);
}

bool FileListView::openParentDir()
{
    if (isTopDir_ || (fileSpace_ != FileSpace::Model && fileSpace_ != FileSpace::UserModel))
        return false;
    // One level up: the part before the last "/", or the root of the space.
    const qsizetype slash = currentPath_.lastIndexOf('/');
    const QString root = fileSpace_ == FileSpace::UserModel ? QStringLiteral("::") : QStringLiteral(":");
    return open(slash >= 0 ? currentPath_.left(slash) : root);
}

void FileListView::clear()
{
    entries_.clear();
    currentPath_.clear();
    selectedIndex_ = -1;
    cellWidth_ = cellHeight_ = 0;
    nameWidth_ = 0;
    isTopDir_ = false;
    updateScrollBars();
}

void FileListView::setLargePixmaps(bool is_large)
{
    largePixmaps_ = is_large;
    open(currentPath_);
}

void FileListView::updateLayout()
{
    const QFontMetricsF metrics(font());
    charWidth_ = int(std::ceil(metrics.boundingRect(QStringLiteral("W")).width()));
    lineHeight_ = int(std::ceil(metrics.lineSpacing()));
    nameWidth_ = 0;
    for (const Entry& entry : entries_)
        nameWidth_ = std::max(nameWidth_, int(std::ceil(metrics.boundingRect(entry.name).width())));
    if (largePixmaps_) {
        cellWidth_ = 18 * charWidth_ + 52;
        cellHeight_ = std::max(52, 3 * lineHeight_);
    } else {
        cellWidth_ = 28 + 7 * charWidth_ + std::max(nameWidth_, 14 * charWidth_);
        cellHeight_ = std::max(28, lineHeight_);
    }
    updateScrollBars();
}

void FileListView::updateScrollBars()
{
    rowCount_ = columnCount_ = 0;
    const int count = int(entries_.size());
    const QSize view = viewport()->size();
    if (largePixmaps_ && count && cellWidth_) {
        columnCount_ = view.width() / cellWidth_;
        if (columnCount_ < 2)
            columnCount_ = 1;
        rowCount_ = (count + columnCount_ - 1) / columnCount_;
    } else if (!largePixmaps_ && count) {
        columnCount_ = 1;
        rowCount_ = count;
    }
    const int width = cellWidth_ * columnCount_;
    const int height = cellHeight_ * rowCount_;
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

QPoint FileListView::contentPoint(const QPointF& point) const
{
    return QPoint(int(std::lround(point.x())) + horizontalScrollBar()->value(),
                  int(std::lround(point.y())) + verticalScrollBar()->value());
}

void FileListView::trackMouse(const QPoint& point)
{
    hoveredIndex_ = -1;
    if (cellWidth_ && cellHeight_ && point.x() >= 0 && point.y() >= 0) {
        const int c = point.x() / cellWidth_;
        if (c < columnCount_)
            hoveredIndex_ = c + columnCount_ * (point.y() / cellHeight_);
    }
    viewport()->update();
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    trackMouse(contentPoint(event->position()));
    selectedIndex_ = hoveredIndex_;
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    trackMouse(contentPoint(event->position()));
    selectedIndex_ = hoveredIndex_;
    open(selectedIndex_);
}

void FileListView::mouseMoveEvent(QMouseEvent* event) { trackMouse(contentPoint(event->position())); }

void FileListView::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
    trackMouse(contentPoint(event->position()));
}

void FileListView::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    hoveredIndex_ = -1;
    viewport()->update();
}

void FileListView::resizeEvent(QResizeEvent*) { updateScrollBars(); }

void FileListView::keyPressEvent(QKeyEvent* event)
{
    // Arrows walk the cells, Enter opens the selected entry, Backspace the parent folder.
    const int count = int(entries_.size());
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down: step = std::max(1, columnCount_); break;
    case Qt::Key_Up: step = -std::max(1, columnCount_); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: open(); return;
    case Qt::Key_Backspace: openParentDir(); return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (!count)
        return;
    selectedIndex_ = std::clamp(selectedIndex_ < 0 ? 0 : selectedIndex_ + step, 0, count - 1);
    if (columnCount_ && cellHeight_) {
        const int row = selectedIndex_ / columnCount_;
        verticalScrollBar()->setValue(std::clamp(verticalScrollBar()->value(),
                                                 (row + 1) * cellHeight_ - viewport()->height(), row * cellHeight_));
    }
    viewport()->update();
}

void FileListView::paintEvent(QPaintEvent*)
{
    if (entries_.empty())
        return;
    QPainter painter(viewport());
    const QPalette& colours = palette();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const auto cellOf = [&](int index) {
        return QRect(-dx + cellWidth_ * (index % columnCount_), cellHeight_ * (index / columnCount_) - dy, cellWidth_,
                     cellHeight_);
    };
    if (columnCount_ && hoveredIndex_ >= 0 && hoveredIndex_ < int(entries_.size()))
        painter.fillRect(cellOf(hoveredIndex_), colours.color(QPalette::AlternateBase));
    painter.setPen(colours.color(QPalette::Text));
    const int band = largePixmaps_ ? 52 : 28;
    for (int i = 0; i < int(entries_.size()) && columnCount_; ++i) {
        const QRect cell = cellOf(i);
        if (cell.bottom() < 0 || cell.top() > viewport()->height())
            continue;
        const Entry& entry = entries_[std::size_t(i)];
        const QSizeF size = entry.icon.deviceIndependentSize();
        painter.drawPixmap(QPointF(cell.x() + (band - size.width()) / 2, cell.y() + (cellHeight_ - size.height()) / 2),
                           entry.icon);
        if (largePixmaps_) {
            const int g = std::max(0, (cellHeight_ - 3 * lineHeight_) / 2);
            painter.drawText(QRectF(cell.x() + 52, cell.y() + g, cellWidth_ - 52, lineHeight_), entry.name, option);
        } else {
            const int m = std::max(0, (cellHeight_ - lineHeight_) / 2);
            painter.drawText(QRectF(cell.x() + 28, cell.y() + m, std::max(nameWidth_, 14 * charWidth_) + 7 * charWidth_,
                                    lineHeight_),
                             entry.name, option);
        }
    }
    if (columnCount_ && selectedIndex_ >= 0 && selectedIndex_ < int(entries_.size())) {
        painter.setPen(colours.color(QPalette::Highlight));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cellOf(selectedIndex_));
    }
}

}  // namespace vd::window
