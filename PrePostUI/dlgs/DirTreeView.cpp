#include "PrePostUI/dlgs/DirTreeView.h"

#include "project/library/ModelLibrary.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vd::window {

namespace {

std::vector<std::string> childrenOf(const std::string& path)
{
    return path.starts_with("::") ? ModelLibrary::ListLibraryChildren(path) : ModelLibrary::ListBuiltinChildren(path);
}

bool isFolder(const std::string& path)
{
    const auto entry =
        path.starts_with("::") ? ModelLibrary::FindLibraryEntry(path) : ModelLibrary::FindBuiltinEntry(path);
    return entry && entry->isFolder;
}

QString lastPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash >= 0)
        return path.mid(slash + 1);
    return path.startsWith("::") ? path.mid(2) : path.mid(1);
}

}  // namespace

DirTreeView::DirTreeView(QWidget* parent) : QAbstractScrollArea(parent), tree_(new QTreeWidget(viewport()))
{
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    tree_->setHeaderHidden(true);
    tree_->setFrameShape(QFrame::NoFrame);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item)
            emit dirSelected(item->data(0, Qt::UserRole).toString());
    });
}

void DirTreeView::addFolders(QTreeWidgetItem* item, const QString& path)
{
    for (const std::string& child : childrenOf(path.toStdString())) {
        if (!isFolder(child))
            continue;
        const QString childPath = QString::fromStdString(child);
        auto* node = new QTreeWidgetItem(item, QStringList{lastPart(childPath)});
        node->setData(0, Qt::UserRole, childPath);
        addFolders(node, childPath);
    }
}

void DirTreeView::setFileSpace(FileSpace space)
{
    space_ = space;
    tree_->clear();
    QString rootText;
    QString rootPath;
    switch (space) {
    case FileSpace::Computer: rootText = rootPath = QStringLiteral("Этот компьютер"); break;
    case FileSpace::Model: rootText = rootPath = QStringLiteral(":"); break;
    case FileSpace::UserModel: rootText = rootPath = QStringLiteral("::"); break;
    case FileSpace::Unset: return;
    }
    auto* root = new QTreeWidgetItem(tree_, QStringList{rootText});
    root->setData(0, Qt::UserRole, rootPath);
    if (space != FileSpace::Computer)
        addFolders(root, rootPath);
    root->setExpanded(true);
}

QList<QTreeWidgetItem*> DirTreeView::allItems() const
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        items.push_back(*it);
    return items;
}

void DirTreeView::toggleFolded(int index)
{
    const auto items = allItems();
    if (index >= 0 && index < items.size())
        items[index]->setExpanded(!items[index]->isExpanded());
}

QStringList DirTreeView::nodePaths() const
{
    QStringList paths;
    for (QTreeWidgetItem* item : allItems())
        paths.push_back(item->data(0, Qt::UserRole).toString());
    return paths;
}

}  // namespace vd::window
