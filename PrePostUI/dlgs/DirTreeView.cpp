#include "PrePostUI/dlgs/DirTreeView.h"

#include "project/library/ModelLibrary.h"

#include <QFileIconProvider>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vd::window {

namespace {

constexpr int kCell = 28;
const QSize kIconLimit(24, 24);

struct FoldPixmaps {
    QPixmap folded, foldedHover, unfolded, unfoldedHover;
};

const FoldPixmaps& foldPixmaps()
{
    static const FoldPixmaps pixmaps{QPixmap(":/icons/folded.png"), QPixmap(":/icons/folded_hover.png"),
                                     QPixmap(":/icons/unfolded.png"), QPixmap(":/icons/unfolded_hover.png")};
    return pixmaps;
}

}  // namespace

DirTreeView::DirTreeView(QWidget* parent) : PaintedListBase(parent)
{
    unfoldedPaths_ = {QStringLiteral(":"), QStringLiteral("::")};
}

QStringList DirTreeView::nodePaths() const
{
    QStringList paths;
    for (const Row& row : rows_)
        paths.push_back(row.path);
    return paths;
}

void DirTreeView::setFileSpace(FileSpace space)
{
    fileSpace_ = space;
    rows_.clear();
    if (space == FileSpace::Unset) {
        updateLayout();
        return;
    }
    QFileIconProvider provider;
    Row root;
    switch (space) {
    case FileSpace::Computer:
        root.icon = fitIconPixmap(provider.icon(QFileIconProvider::Computer), kIconLimit);
        root.name = root.path = QStringLiteral("Этот компьютер");
        break;
    case FileSpace::Model:
        root.icon = fitIconPixmap(provider.icon(QFileIconProvider::Drive), kIconLimit);
        root.name = root.path = QStringLiteral(":");
        break;
    default:
        root.icon = fitIconPixmap(provider.icon(QFileIconProvider::Drive), kIconLimit);
        root.name = root.path = QStringLiteral("::");
        break;
    }
    rows_.push_back(root);
    if (unfoldedPaths_.remove(root.path))
        toggleFolded(0);
    else
        updateLayout();
}

int DirTreeView::unfold(int index)
{
    const bool user = fileSpace_ == FileSpace::UserModel;
    const QString prefix = user ? QStringLiteral("::") : QStringLiteral(":");
    unfoldedPaths_.insert(rows_[std::size_t(index)].path);
    QFileIconProvider provider;
    const QIcon folderIcon = provider.icon(QFileIconProvider::Folder);
    const QPixmap icon = fitIconPixmap(folderIcon, kIconLimit);
    int added = 0;
    int firstLevel = -1;
    for (std::size_t i = std::size_t(index); i < rows_.size(); ++i) {
        if (!unfoldedPaths_.contains(rows_[i].path))
            continue;
        if (firstLevel >= 0 && rows_[i].level <= firstLevel)
            break;
        if (firstLevel < 0)
            firstLevel = rows_[i].level;
        const std::string path = rows_[i].path.toStdString();
        std::vector<Row> children;
        for (const std::string& child :
             user ? ModelLibrary::ListLibraryChildren(path) : ModelLibrary::ListBuiltinChildren(path)) {
            const auto entry = user ? ModelLibrary::FindLibraryEntry(child) : ModelLibrary::FindBuiltinEntry(child);
            if (!entry || !entry->isFolder)
                continue;
            const QString full = QString::fromStdString(child);
            children.push_back({icon, libraryShownName(full, prefix), full, rows_[i].level + 1, 0});
        }
        // Case-sensitive order of the UTF-16 code units.
        std::sort(children.begin(), children.end(),
                  [](const Row& a, const Row& b) { return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0; });
        rows_.insert(rows_.begin() + std::ptrdiff_t(i + 1), children.begin(), children.end());
        added += int(children.size());
    }
    return added;
}

bool DirTreeView::toggleFolded(int index)
{
    if (index < 0 || index >= int(rows_.size()))
        return false;
    const QString path = rows_[std::size_t(index)].path;
    int change = 0;
    if (!unfoldedPaths_.contains(path)) {
        if (fileSpace_ == FileSpace::Model || fileSpace_ == FileSpace::UserModel)
            change = unfold(index);
        if (selected_ > index)
            selected_ += change;
    } else {
        unfoldedPaths_.remove(path);
        const int level = rows_[std::size_t(index)].level;
        int end = index + 1;
        while (end < int(rows_.size()) && rows_[std::size_t(end)].level > level)
            ++end;
        const int removed = end - index - 1;
        rows_.erase(rows_.begin() + index + 1, rows_.begin() + end);
        if (selected_ > index && selected_ < end)
            selected_ = index;
        else if (selected_ >= end)
            selected_ -= removed;
    }
    updateLayout();
    return true;
}

void DirTreeView::updateLayout()
{
    const QFontMetricsF metrics = measureFont();
    rowHeight_ = std::max(lineHeight_, kCell);
    int widest = 0;
    for (Row& row : rows_) {
        row.indent = row.level * charWidth_;
        widest = std::max(widest, row.indent + int(std::ceil(metrics.boundingRect(row.name).width())));
    }
    contentWidth_ = kCell + kCell + 2 * charWidth_ + widest;
    updateScrollBars();
}

void DirTreeView::updateScrollBars() { setContentSize(contentWidth_, int(rows_.size()) * rowHeight_); }

void DirTreeView::trackMouse(const QPoint& point)
{
    foldButtonHovered_ = false;
    if (rowHeight_ == 0) {
        hovered_ = -1;
    } else {
        hovered_ = point.y() >= 0 ? point.y() / rowHeight_ : -1;
        if (hovered_ >= 0 && hovered_ < int(rows_.size())) {
            const int indent = rows_[std::size_t(hovered_)].indent;
            foldButtonHovered_ = indent <= point.x() && point.x() < indent + kCell;
        }
    }
    viewport()->update();
}

void DirTreeView::pressHovered()
{
    if (foldButtonHovered_) {
        toggleFolded(hovered_);
    } else {
        selected_ = hovered_;
        if (selected_ >= 0 && selected_ < int(rows_.size()))
            emit dirSelected(rows_[std::size_t(selected_)].path);
    }
    viewport()->update();
}

void DirTreeView::doubleClickHovered()
{
    if (!foldButtonHovered_)
        selected_ = hovered_;
    toggleFolded(hovered_);
    viewport()->update();
}

void DirTreeView::keyPressEvent(QKeyEvent* event)
{
    // Arrows walk the rows, Right and Left open and fold, Enter selects and announces the row.
    const int count = int(rows_.size());
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: stepSelection(event->key() == Qt::Key_Down ? 1 : -1, count, rowHeight_); return;
    case Qt::Key_Right:
    case Qt::Key_Left:
        if (selected_ >= 0 && selected_ < count &&
            unfoldedPaths_.contains(rows_[std::size_t(selected_)].path) == (event->key() == Qt::Key_Left))
            toggleFolded(selected_);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected_ >= 0 && selected_ < count)
            emit dirSelected(rows_[std::size_t(selected_)].path);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void DirTreeView::paintEvent(QPaintEvent*)
{
    if (rows_.empty())
        return;
    PaintedListPainter paint(this);
    QPainter& painter = paint.painter;
    const int dx = paint.dx;
    const int dy = paint.dy;
    const int width = viewport()->width();
    if (hovered_ >= 0 && hovered_ < int(rows_.size()))
        paint.fillHover(QRect(0, rowHeight_ * hovered_ - dy, width - 1, rowHeight_));
    const FoldPixmaps& fold = foldPixmaps();
    QRect rect(-dx, -dy, contentWidth_, rowHeight_);
    const int t = std::max(0, (rowHeight_ - lineHeight_) / 2);
    painter.setPen(paint.colours.color(QPalette::Text));
    for (std::size_t i = 0; i < rows_.size(); ++i, rect.translate(0, rowHeight_)) {
        if (rect.bottom() < 0 || rect.top() > viewport()->height())
            continue;
        const Row& row = rows_[i];
        const bool open = unfoldedPaths_.contains(row.path);
        const bool hover = int(i) == hovered_ && foldButtonHovered_;
        const QPixmap& arrow =
            open ? (hover ? fold.unfoldedHover : fold.unfolded) : (hover ? fold.foldedHover : fold.folded);
        const int x = rect.x() + row.indent;
        const QSizeF arrowSize = arrow.deviceIndependentSize();
        painter.drawPixmap(
            QPointF(x + (kCell - arrowSize.width()) / 2, rect.y() + (rowHeight_ - arrowSize.height()) / 2), arrow);
        const QSizeF iconSize = row.icon.deviceIndependentSize();
        painter.drawPixmap(
            QPointF(x + kCell + (kCell - iconSize.width()) / 2, rect.y() + (rowHeight_ - iconSize.height()) / 2),
            row.icon);
        const int textX = x + 2 * kCell;
        painter.drawText(QRectF(textX, rect.y() + t, contentWidth_ - textX, lineHeight_), row.name, paint.option);
    }
    if (selected_ >= 0 && selected_ < int(rows_.size()))
        paint.frameSelection(QRect(0, rowHeight_ * selected_ - dy, width - 1, rowHeight_));
}

}  // namespace vd::window
