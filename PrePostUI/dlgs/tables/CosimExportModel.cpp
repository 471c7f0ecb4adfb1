/*
 * Shows objects and their links as one flat table held in two vectors that refer to each other by
 * position. A row names its object through objectIndex, and an object names the row that shows its
 * number and name through firstRow. setContents replaces both vectors in one reset so these
 * positions stay matched, and setData changes texts only, which leaves them valid.
 */
#include "PrePostUI/dlgs/tables/CosimExportModel.h"

#include <QCoreApplication>

namespace vd::window {

void ModelExportCosimulation::setContents(std::vector<ExportObject>& objects, std::vector<ExportRow>& rows)
{
    beginResetModel();
    objects_ = std::move(objects);
    rows_ = std::move(rows);
    // Moving from a vector does not by itself promise an empty one, so both are cleared for the
    // caller.
    objects.clear();
    rows.clear();
    endResetModel();
}

int ModelExportCosimulation::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModelExportCosimulation::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant ModelExportCosimulation::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto r = static_cast<std::size_t>(index.row());
    const ExportRow& row = rows_[r];
    // A row whose objectIndex lies outside the objects still shows its link, region and
    // description; its number and name stay blank.
    const ExportObject* object = row.objectIndex < objects_.size() ? &objects_[row.objectIndex] : nullptr;
    // For example, object 1 with firstRow 3 shows "2" and its name in row 3, and blanks in its
    // following rows.
    const bool first = object && object->firstRow == r;
    switch (index.column()) {
    case 0: return first ? QVariant(QString::number(row.objectIndex + 1)) : QVariant();
    case 1: return first ? QVariant(object->fullName) : QVariant();
    case 2: return row.link;
    case 3: return row.region;
    case 4: return row.description;
    default: return {};
    }
}

bool ModelExportCosimulation::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        index.column() < 3)
        return false;
    ExportRow& row = rows_[static_cast<std::size_t>(index.row())];
    (index.column() == 3 ? row.region : row.description) = value.toString();
    return true;
}

Qt::ItemFlags ModelExportCosimulation::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= 3)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModelExportCosimulation::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5)
        return {};
    static const char* const titles[] = {"№", "Имя объекта воздействия", "Имя звена", "Имя региона", "Описание"};
    // The titles are UTF-8 literals, looked up under the dialog's translation context when the
    // header asks for them.
    return QCoreApplication::translate("dlgExportCosimulation", titles[section]);
}

}  // namespace vd::window
