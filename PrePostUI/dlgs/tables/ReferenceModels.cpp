/*
 * Every text entered goes through ModelOutput::store to the virtual check(), so the derived lists
 * replace only the check and keep the storing path.
 */
#include "PrePostUI/dlgs/tables/ReferenceModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"

namespace vd::window {

void ModelOutput::store(ReferenceRow& row, int column, const QVariant& value)
{
    if (column != 0)
        return;
    row.text = value.toString();
    row.status = check(row.text);
}

int ModelOutput::check(const QString& text) const { return checkSensorCell(ui::modelText(text), pickLimit()).status; }

int ModelForce::check(const QString& text) const { return checkForceCell(ui::modelText(text), pickLimit()); }

// There is no name cell to depend on here, so the check gets a default unit and a name status of
// valid.
int ModelScalar::check(const QString& text) const
{
    return checkValueCell(ui::modelText(text), Unit{}, kCellValid, pickLimit());
}

void ModelOutput::setCellText(const QModelIndex& index, const QString& text)
{
    if (index.row() < 0 || index.row() >= rowCount())
        return;
    setData(index, text, Qt::DisplayRole);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

}  // namespace vd::window
