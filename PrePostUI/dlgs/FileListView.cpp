#include "PrePostUI/dlgs/FileListView.h"

#include "base/TextCodec.h"
#include "project/PathText.h"
#include "project/library/ModelFileText.h"
#include "project/library/ModelLibrary.h"

#include <QFileIconProvider>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vd::window {

namespace {

std::optional<ModelLibraryEntry> lookUp(const std::string& path, bool user)
{
    return user ? ModelLibrary::FindLibraryEntry(path) : ModelLibrary::FindBuiltinEntry(path);
}

}  // namespace

FileListView::FileListView(QWidget* parent) : PaintedListBase(parent) {}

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
    selected_ = index;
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
    const QPixmap filePixmap = fitIconPixmap(fileIcon, limit);
    const QPixmap folderPixmap = fitIconPixmap(folderIcon, limit);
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
            {entry->isFolder ? folderPixmap : filePixmap, libraryShownName(full, prefix), full, entry->isFolder});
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
            selected_ = -1;
            emit dirOpened(p);
            break;
        case Outcome::NotFound: break;
        }
    }
    updateLayout();
    return true;
}

bool FileListView::open() { return open(selected_); }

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
    selected_ = -1;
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
    const QFontMetricsF metrics = measureFont();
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
    setContentSize(cellWidth_ * columnCount_, cellHeight_ * rowCount_);
}

void FileListView::trackMouse(const QPoint& point)
{
    hovered_ = -1;
    if (cellWidth_ && cellHeight_ && point.x() >= 0 && point.y() >= 0) {
        const int c = point.x() / cellWidth_;
        if (c < columnCount_)
            hovered_ = c + columnCount_ * (point.y() / cellHeight_);
    }
    viewport()->update();
}

void FileListView::pressHovered() { selected_ = hovered_; }

void FileListView::doubleClickHovered()
{
    selected_ = hovered_;
    open(selected_);
}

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
    stepSelection(step, count, cellHeight_, columnCount_);
}

void FileListView::paintEvent(QPaintEvent*)
{
    if (entries_.empty())
        return;
    PaintedListPainter paint(this);
    QPainter& painter = paint.painter;
    const QTextOption& option = paint.option;
    const int dx = paint.dx;
    const int dy = paint.dy;
    const auto cellOf = [&](int index) {
        return QRect(-dx + cellWidth_ * (index % columnCount_), cellHeight_ * (index / columnCount_) - dy, cellWidth_,
                     cellHeight_);
    };
    if (columnCount_ && hovered_ >= 0 && hovered_ < int(entries_.size()))
        paint.fillHover(cellOf(hovered_));
    painter.setPen(paint.colours.color(QPalette::Text));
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
    if (columnCount_ && selected_ >= 0 && selected_ < int(entries_.size()))
        paint.frameSelection(cellOf(selected_));
}

}  // namespace vd::window
