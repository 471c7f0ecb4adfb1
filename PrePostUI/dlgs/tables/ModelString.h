// The one-column list of texts of the value-range, frequency and mode-shape dialogs.
#pragma once

#include <QString>

#include <vector>

#include "PrePostUI/dlgs/tables/BasicItemModel.h"

namespace vd::window {

class ModelString : public BasicItemModel {
    Q_OBJECT
public:
    ModelString(QObject* parent, QString headerText);

    const std::vector<QString>& texts() const { return texts_; }
    // Replaces every text inside one model reset.
    void setTexts(std::vector<QString> texts);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int appendEmptyRow() override;
    void removeSelectedRows(QModelIndex& current, QModelIndexList& rows) override;
    void moveSelectedRowsUp(QModelIndex& current, QModelIndexList& rows) override;
    void moveSelectedRowsDown(QModelIndex& current, QModelIndexList& rows) override;

private:
    std::vector<QString> texts_;
    QString headerText_;
};

// Shared by the tables of both families: the greys of a read-only table.
QColor readOnlyBackground();
QColor readOnlyForeground();

}  // namespace vd::window
