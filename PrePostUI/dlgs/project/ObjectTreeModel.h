// The project tree of the filter and mass-inertia dialogs: a read-only one-column model over the item records
// a builder fills (shell/tree/ObjectTreeItems.h), and a proxy that shows the rows whose branch holds one of the
// chosen object types.
#pragma once

#include <QAbstractItemModel>
#include <QMetaType>
#include <QSet>
#include <QSortFilterProxyModel>

#include <unordered_map>
#include <vector>

#include "shell/tree/ObjectTreeItems.h"

namespace vd::window {

// An object type code.
enum dmsObject : int {};
inline size_t qHash(dmsObject key, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(key), seed); }
using TypeSet = QSet<dmsObject>;
TypeSet typeSet(std::initializer_list<int> codes);

// The item pointer in the data of every index.
inline constexpr int kItemRole = Qt::UserRole;

class ObjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ObjectTreeModel(QObject* parent = nullptr);
    ~ObjectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Items without children are marked as never having any: the tree is fixed once built.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The index's item; the root for an invalid index.
    objectItem* itemFromIndex(const QModelIndex& index) const;
    // The first item under the parent, depth first in pre-order, whose full name is the text; invalid for none.
    QModelIndex findItemByFullName(const QString& text, const QModelIndex& parent = {}) const;

    objectItem* rootItem;

private:
    int rowOf(const objectItem* item) const;
    mutable std::unordered_map<const objectItem*, int> rows_;
};

class ObjectFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ObjectFilterProxyModel(QObject* parent = nullptr);
    ~ObjectFilterProxyModel() override;

    // Replaces the type filter and filters again (also for the same set). Empty: every row; {-1}: every type
    // below 1055; otherwise the rows whose branch types meet the set. Items of type -1 are always shown.
    void setTypeFilter(const TypeSet& types);
    const TypeSet& typeFilter() const { return typeFilter_; }

    void setSourceModel(QAbstractItemModel* source) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TypeSet typeFilter_;
    // The filter as it is asked for every row: the codes in a plain array, and whether -1 is among them.
    std::vector<int> codes_;
    bool everyTypeBelowLimit_ = false;
    // The source when it is the tree model: its items are then reached without building indexes.
    const ObjectTreeModel* treeSource_ = nullptr;
};

// Registers "vd::window::objectItem*" and "QSet<dmsObject>" (called by the models' constructors).
void registerObjectTreeTypes();

}  // namespace vd::window

Q_DECLARE_METATYPE(vd::window::objectItem*)
Q_DECLARE_METATYPE(vd::window::TypeSet)
