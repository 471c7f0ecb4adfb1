/*
 * Gives the settings tables a flat index scheme and turns a remembered cell check into colours and
 * message text, fetched from the log by the stored index.
 */
#include "PrePostUI/dlgs/tables/TableModel.h"

#include <QBrush>
#include <QColor>

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "base/MessageLog.h"

namespace vd::window {

// The position is taken as given, without a range test, so callers must stay inside the table.
QModelIndex TableModel::index(int row, int column, const QModelIndex& /*parent*/) const
{
    return createIndex(row, column);
}

QModelIndex TableModel::parent(const QModelIndex& /*child*/) const { return {}; }

QVariant TableModel::checkData(const CellCheck& check, int role)
{
    if (check.valid)
        return {};
    switch (role) {
    case Qt::ToolTipRole: return ui::dialogText(messageText(check.messageIndex, true));
    case Qt::BackgroundRole: return QBrush(QColor(255, 227, 227));
    case Qt::ForegroundRole: return QBrush(QColor(Qt::red));
    default: return {};
    }
}

// An empty result means no problem, which is how validateRows recognises a cell to skip.
QString checkProblem(const CellCheck& check)
{
    return check.valid ? QString() : ui::dialogText(messageText(check.messageIndex, false));
}

}  // namespace vd::window
