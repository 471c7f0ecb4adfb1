// The table of the co-simulation export: one row per link of each affecting object, with the region name and the
// description the export writes for the link. The number and name of an object stand on its first row only; the
// region and the description are edited.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <vector>

class dmsPassport;

namespace vd::window {

struct ExportObject {
    dmsPassport* object = nullptr;
    QString fullName;
    std::size_t firstRow = 0;
    std::size_t rowCount = 0;
};

struct ExportRow {
    QString link;
    QString region;
    QString description;
    std::size_t objectIndex = 0;
};

class ModelExportCosimulation : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes both vectors over (they are left empty), inside a model reset.
    void setContents(std::vector<ExportObject>& objects, std::vector<ExportRow>& rows);
    const std::vector<ExportObject>& objects() const { return objects_; }
    const std::vector<ExportRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Columns 3 and 4 take the text without a change notice; the others and an index outside the table refuse it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Horizontal titles only; the vertical header has no texts.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ExportObject> objects_;
    std::vector<ExportRow> rows_;
};

}  // namespace vd::window
