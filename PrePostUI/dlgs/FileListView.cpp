#include "PrePostUI/dlgs/FileListView.h"

#include "base/TextCodec.h"
#include "project/library/ModelFileText.h"
#include "project/library/ModelLibrary.h"

#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace vd::window {

namespace {

std::optional<ModelLibraryEntry> lookUp(const QString& path)
{
    const std::string name = path.toStdString();
    return path.startsWith("::") ? ModelLibrary::FindLibraryEntry(name) : ModelLibrary::FindBuiltinEntry(name);
}

QString lastPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash >= 0)
        return path.mid(slash + 1);
    return path.startsWith("::") ? path.mid(2) : path.mid(1);
}

}  // namespace

FileListView::FileListView(QWidget* parent) : QAbstractScrollArea(parent), view_(new QListWidget(viewport()))
{
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setViewMode(QListView::IconMode);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    view_->setWordWrap(true);
    view_->setIconSize(QSize(32, 32));
    view_->setGridSize(QSize(110, 64));
    connect(view_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { open(int(view_->row(item))); });
}

bool FileListView::open(const QString& text)
{
    QString path = text.trimmed();
    path.replace('\\', '/');
    if (!path.startsWith(':'))
        return true;
    const auto entry = lookUp(path);
    if (!entry)
        return true;
    if (!entry->isFolder) {
        emit fileOpened(path);
        return true;
    }
    current_ = path;
    const bool user = path.startsWith("::");
    (user ? lastUserModelFolder : lastModelFolder) = path;
    list();
    const FileSpace space = user ? FileSpace::UserModel : FileSpace::Model;
    if (space != space_) {
        space_ = space;
        emit spaceChanged(space);
    }
    const bool top = path == ":" || path == "::";
    if (top != atTop_) {
        atTop_ = top;
        emit topDirChanged(top);
    }
    view_->clearSelection();
    view_->setCurrentRow(-1);
    emit dirOpened(path);
    return true;
}

bool FileListView::open()
{
    const int index = selectedIndex();
    return index >= 0 && open(index);
}

bool FileListView::open(int index)
{
    if (index < 0 || index >= entries_.size())
        return false;
    return open(entries_[index]);
}

bool FileListView::openParentDir()
{
    if (current_.isEmpty() || current_ == ":" || current_ == "::")
        return false;
    // One level up: the part before the last "/", or the space's root.
    const qsizetype slash = current_.lastIndexOf('/');
    return open(slash >= 0 ? current_.left(slash) : (current_.startsWith("::") ? QString("::") : QString(":")));
}

void FileListView::clear()
{
    view_->clear();
    entries_.clear();
    current_.clear();
}

void FileListView::setLargePixmaps(bool isLarge)
{
    large_ = isLarge;
    view_->setIconSize(isLarge ? QSize(64, 64) : QSize(32, 32));
    view_->setGridSize(isLarge ? QSize(140, 100) : QSize(110, 64));
    list();
}

QString FileListView::entryToolTip(int index) const
{
    const QListWidgetItem* item = view_->item(index);
    return item ? item->toolTip() : QString();
}

void FileListView::setSelectedIndex(int index) { view_->setCurrentRow(index); }

int FileListView::selectedIndex() const
{
    const auto selected = view_->selectedItems();
    return selected.isEmpty() ? -1 : int(view_->row(selected.front()));
}

void FileListView::list()
{
    view_->clear();
    entries_.clear();
    if (current_.isEmpty())
        return;
    const std::string name = current_.toStdString();
    const auto children =
        current_.startsWith("::") ? ModelLibrary::ListLibraryChildren(name) : ModelLibrary::ListBuiltinChildren(name);
    for (const std::string& child : children) {
        const QString path = QString::fromStdString(child);
        const auto entry = lookUp(path);
        const bool folder = entry && entry->isFolder;
        auto* item = new QListWidgetItem(style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon),
                                         lastPart(path), view_);
        // A model shows its class as its type.
        QString tip = path;
        if (!folder)
            if (const auto cls = ReadClassNameFromFile(child); cls && !cls->empty())
                tip += " (" + QString::fromStdString(toUtf8(*cls)) + ")";
        item->setToolTip(tip);
        entries_.push_back(path);
    }
}

}  // namespace vd::window
