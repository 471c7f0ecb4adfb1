// Lists of the command dialogs without cell checks: the candidates of a reforms or command-list dialog, as numbers
// into a shared list of names, and the co-simulation objects of the model with their icons.
#pragma once

#include <QIcon>
#include <QStringList>

#include <vector>

#include "PrePostUI/dlgs/tables/BasicItemModel.h"

class dmsPassport;

namespace vd::window {

class ModelList : public BasicItemModel {
    Q_OBJECT
public:
    using BasicItemModel::BasicItemModel;

    const std::vector<int>& rows() const { return rows_; }
    const QStringList& names() const { return names_; }
    void setNames(QStringList names) { names_ = std::move(names); }
    void setCellsEditable(bool on) { cellsEditable_ = on; }
    void setRows(std::vector<int> rows);
    // Appends the rows of another view's indexes, in ascending row order, at the end; the same row twice stays twice.
    void appendRows(QModelIndexList indexes);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Refused for a row outside the list and for a number that is not one of the names.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int appendEmptyRow() override { return -1; }
    void removeSelectedRows(QModelIndex& current, QModelIndexList& rows) override;
    void moveSelectedRowsUp(QModelIndex& current, QModelIndexList& rows) override;
    void moveSelectedRowsDown(QModelIndex& current, QModelIndexList& rows) override;

private:
    std::vector<int> rows_;
    QStringList names_;
    bool cellsEditable_ = false;
};

struct ObjectRow {
    dmsPassport* object = nullptr;
    QIcon icon;
    QString fullName;
};

class ModelObjects : public BasicItemModel {
    Q_OBJECT
public:
    ModelObjects(QObject* parent, QString title) : BasicItemModel(parent), title_(std::move(title)) {}

    const std::vector<ObjectRow>& rows() const { return rows_; }
    // Takes the rows over; the given vector is left empty.
    void setRows(std::vector<ObjectRow>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int appendEmptyRow() override { return -1; }
    void removeSelectedRows(QModelIndex& current, QModelIndexList& rows) override;
    void moveSelectedRowsUp(QModelIndex&, QModelIndexList&) override {}
    void moveSelectedRowsDown(QModelIndex&, QModelIndexList&) override {}

private:
    std::vector<ObjectRow> rows_;
    QString title_;
};

}  // namespace vd::window
