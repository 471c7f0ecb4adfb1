// The base of the settings dialogs' parameter tables: rows kept as plain records, texts stored as typed, a
// remembered check per cell that names a project object, one validation format, and the table operations the
// dialogs call through this class.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <set>

class dmsPassport;

namespace vd::window {

struct ValidationResult {
    bool ok = true;
    QString message;
};

// The remembered result of checking one cell: on failure the log index of the message the check logged.
struct CellCheck {
    bool valid = true;
    std::uint64_t messageIndex = 0;
};

class TableModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TableModel(QObject* parent) : QAbstractItemModel(parent) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;

    virtual ValidationResult validate() const = 0;
    virtual void appendEmptyRow() = 0;
    // The sets hold row numbers; the one of removeRows ends with the row count (added here when a caller left it
    // out).
    virtual void moveRowsUp(const std::set<int>& rows) = 0;
    virtual void moveRowsDown(const std::set<int>& rows) = 0;
    virtual void removeRows(const std::set<int>& rows) = 0;
    virtual void requestPick(const QModelIndex& index) = 0;
    virtual void setPickedObject(const QModelIndex& index, dmsPassport* object) = 0;

    QString tableName;

protected:
    // The tool tip, background and foreground of a failed check; nothing for a passed one.
    static QVariant checkData(const CellCheck& check, int role);
};

// The common validation of a table whose cells carry checks: one line per failing cell under the table's title,
// or the empty-list message. cellProblem gives a cell's problem text, empty for none.
template <class Rows, class Problem>
ValidationResult validateRows(const QString& tableName, const Rows& rows, bool rowsRequired, int columns,
                              Problem cellProblem)
{
    ValidationResult result;
    if (rowsRequired && rows.empty()) {
        result.ok = false;
        result.message = QStringLiteral("Список %1 не должен быть пустым").arg(tableName);
        return result;
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) {
            const QString problem = cellProblem(rows[r], c);
            if (problem.isEmpty())
                continue;
            if (!result.message.isEmpty())
                result.message += QLatin1Char('\n');
            result.ok = false;
            result.message += QStringLiteral("Строка %1, столбец %2: ").arg(r).arg(c) + problem;
        }
    if (!result.ok)
        result.message.prepend(QStringLiteral("Таблица %1:\n").arg(tableName));
    return result;
}

// The text of a failed check: the logged message without its prefix.
QString checkProblem(const CellCheck& check);

}  // namespace vd::window
