#include "PrePostUI/dlgs/project/ObjectTreeModel.h"

#include "shell/files/TypeIcons.h"

namespace vd::window {

TypeSet typeSet(std::initializer_list<int> codes)
{
    TypeSet out;
    for (int code : codes)
        out.insert(static_cast<dmsObject>(code));
    return out;
}

void registerObjectTreeTypes()
{
    static const bool done = [] {
        qRegisterMetaType<objectItem*>("vd::window::objectItem*");
        qRegisterMetaType<TypeSet>("QSet<dmsObject>");
        return true;
    }();
    (void)done;
}

ObjectTreeModel::ObjectTreeModel(QObject* parent) : QAbstractItemModel(parent), rootItem(new objectItem)
{
    registerObjectTreeTypes();
}

ObjectTreeModel::~ObjectTreeModel() { delete rootItem; }

objectItem* ObjectTreeModel::itemFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<objectItem*>(index.internalPointer()) : rootItem;
}

QModelIndex ObjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    objectItem* owner = itemFromIndex(parent);
    if (!owner || row < 0 || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, column, owner->children[static_cast<std::size_t>(row)].get());
}

int ObjectTreeModel::rowOf(const objectItem* item) const
{
    // The tree is fixed once built: the rows of all items are found in one walk, on the first question.
    if (rows_.empty()) {
        std::vector<const objectItem*> pending{rootItem};
        while (!pending.empty()) {
            const objectItem* at = pending.back();
            pending.pop_back();
            for (std::size_t i = 0; i < at->children.size(); ++i) {
                rows_.emplace(at->children[i].get(), static_cast<int>(i));
                pending.push_back(at->children[i].get());
            }
        }
    }
    if (const auto found = rows_.find(item); found != rows_.end())
        return found->second;
    // An item added after the walk: its position among its siblings, the first match (0 when it has none).
    const auto& siblings = item->parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == item)
            return static_cast<int>(i);
    return 0;
}

QModelIndex ObjectTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    auto* item = static_cast<objectItem*>(child.internalPointer());
    objectItem* p = item ? item->parent : nullptr;
    if (!p || p == rootItem || !p->parent)
        return {};
    return createIndex(rowOf(p), 0, p);
}

int ObjectTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() > 0)
        return 0;
    const objectItem* item = itemFromIndex(parent);
    return item ? static_cast<int>(item->children.size()) : 0;
}

int ObjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ObjectTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    auto* item = static_cast<objectItem*>(index.internalPointer());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole: return item->name;
    case Qt::DecorationRole: return objectTypeIcon(item->targetTypeCode);
    case Qt::ToolTipRole: return item->fullName;
    case kItemRole: return QVariant::fromValue(item);
    default: return {};
    }
}

Qt::ItemFlags ObjectTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags out = QAbstractItemModel::flags(index);
    // A view then neither keeps a leaf among its expanded rows (expanding a branch to its end would otherwise
    // hold every leaf, and each filter change would carry all of them over) nor asks a leaf for its children.
    if (const auto* item = index.isValid() ? static_cast<const objectItem*>(index.internalPointer()) : nullptr;
        item && item->children.empty())
        out |= Qt::ItemNeverHasChildren;
    return out;
}

QVariant ObjectTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Дерево проекта");
    return {};
}

QModelIndex ObjectTreeModel::findItemByFullName(const QString& text, const QModelIndex& parent) const
{
    for (int i = 0; i < rowCount(parent); ++i) {
        const QModelIndex child = index(i, 0, parent);
        const objectItem* item = itemFromIndex(child);
        if (item && item->fullName == text)
            return child;
        const QModelIndex found = findItemByFullName(text, child);
        if (found.isValid())
            return found;
    }
    return {};
}

ObjectFilterProxyModel::ObjectFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    registerObjectTreeTypes();
}

ObjectFilterProxyModel::~ObjectFilterProxyModel() = default;

void ObjectFilterProxyModel::setSourceModel(QAbstractItemModel* source)
{
    treeSource_ = qobject_cast<const ObjectTreeModel*>(source);
    QSortFilterProxyModel::setSourceModel(source);
}

void ObjectFilterProxyModel::setTypeFilter(const TypeSet& types)
{
    typeFilter_ = types;
    // Every row of an expanded tree is asked again: iterating a hash set per row costs far more than the test
    // itself, so the codes are laid out once here.
    everyTypeBelowLimit_ = types.contains(static_cast<dmsObject>(-1));
    codes_.clear();
    for (dmsObject code : types)
        codes_.push_back(static_cast<int>(code));
    // One layout change for the whole tree: filtering again row range by row range would make an expanded view of
    // a large project redo its layout once per removed range.
    invalidate();
}

bool ObjectFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (typeFilter_.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    const objectItem* item = nullptr;
    if (treeSource_ == source) {
        // The tree model's own items, straight from the parent's children.
        const objectItem* owner = treeSource_->itemFromIndex(sourceParent);
        if (owner && sourceRow >= 0 && sourceRow < static_cast<int>(owner->children.size()))
            item = owner->children[static_cast<std::size_t>(sourceRow)].get();
    } else {
        // Another source is asked for its item role.
        item = source->index(sourceRow, 0, sourceParent).data(kItemRole).value<objectItem*>();
    }
    if (!item)
        return false;
    if (item->targetTypeCode == -1)
        return true;
    if (everyTypeBelowLimit_)
        return item->targetTypeCode < 1055;
    for (int code : codes_)
        if (item->types.count(code))
            return true;
    return false;
}

}  // namespace vd::window
