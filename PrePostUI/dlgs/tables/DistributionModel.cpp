/*
 * Stores and checks rows in which the first two cells govern the rest. The scalar in column 0
 * supplies the unit and name status that the parameters are checked with, and the law in column 1
 * decides whether a second parameter applies. store keeps these in step on an edit, while text,
 * editValue and status read the result. The mark kCellNotApplicable in parameterStatus2 stands for
 * a missing second parameter, and the display follows that mark, not the law.
 */
#include "PrePostUI/dlgs/tables/DistributionModel.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"

namespace vd::window {

namespace {

// The numbers are positions in distributionLawNames: 3 is the chi-squared law (n), 5 the
// exponential one (λ). Reordering the names means changing them here too.
bool oneParameter(int law) { return law == 3 || law == 5; }

}  // namespace

const QStringList& distributionLawNames()
{
    static const QStringList names = {
        QStringLiteral("Равномерный (a, b)"),   QStringLiteral("Нормальный (μ, σ)"),
        QStringLiteral("Логнормальный (m, s)"), QStringLiteral("Хи-квадрат (n)"),
        QStringLiteral("Коши (a, b)"),          QStringLiteral("Экспоненциальный (λ)"),
    };
    return names;
}

// The range is tested because operator[] on the list needs a valid position; the 6 has to match
// the number of names.
QString distributionLawName(int law) { return law >= 0 && law < 6 ? distributionLawNames()[law] : QString(); }

QString ModelDistribution::text(const DistributionRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameText;
    case 1: return distributionLawName(row.law);
    case 2: return row.parameterText1;
    case 3: return row.parameterStatus2 == kCellNotApplicable ? QStringLiteral("—") : row.parameterText2;
    default: return {};
    }
}

QVariant ModelDistribution::editValue(const DistributionRow& row, int column) const
{
    // The law is edited as its number, which store reads back with toInt; the other columns are
    // edited as the text they show.
    return column == 1 ? QVariant(row.law) : QVariant(text(row, column));
}

int ModelDistribution::status(const DistributionRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameStatus;
    case 2: return row.parameterStatus1;
    case 3: return row.parameterStatus2;
    default: return kCellValid;
    }
}

void ModelDistribution::store(DistributionRow& row, int column, const QVariant& value)
{
    // Captures by reference, so it sees the row's current unit and name status. In column 0 it
    // must run after both are assigned, or the parameters would be checked against the previous
    // scalar.
    const auto check = [&](const QString& text) {
        return checkValueCell(ui::modelText(text), row.unit, row.nameStatus, pickLimit());
    };
    switch (column) {
    case 0: {
        row.nameText = value.toString();
        const ReferenceCheck named = checkScalarCell(ui::modelText(row.nameText), pickLimit());
        row.nameStatus = named.status;
        row.unit = named.status == kCellValid ? named.unit : Unit{};
        row.parameterStatus1 = check(row.parameterText1);
        // For a one-parameter law the second check is skipped, as it would overwrite the
        // not-applicable mark.
        if (!oneParameter(row.law))
            row.parameterStatus2 = check(row.parameterText2);
        break;
    }
    case 1:
        row.law = value.toInt();
        // Changing from law 0 to 3 empties the second parameter; from 0 to 1 both its text and its
        // status stay as they were.
        if (oneParameter(row.law)) {
            row.parameterText2.clear();
            row.parameterStatus2 = kCellNotApplicable;
        } else if (row.parameterStatus2 == kCellNotApplicable) {
            row.parameterStatus2 = kCellValid;  // the emptied parameter counts as valid until it is typed
        }
        break;
    case 2:
        row.parameterText1 = value.toString();
        row.parameterStatus1 = check(row.parameterText1);
        break;
    case 3:
        row.parameterText2 = value.toString();
        row.parameterStatus2 = check(row.parameterText2);
        break;
    default: break;
    }
}

int ModelDistribution::titleKind(int column) const
{
    // Kinds for columnTitle, in column order; the column must be 0 to 3, as it is not tested here.
    static constexpr int kinds[] = {1, 17, 18, 19};
    return kinds[column];
}

Unit ModelDistribution::cellUnit(const QModelIndex& index) const
{
    if (index.column() < 2 || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Unit{};
    const DistributionRow& row = rows_[static_cast<std::size_t>(index.row())];
    return row.nameStatus == kCellValid ? row.unit : Unit{};
}

void ModelDistribution::pickIntoCell(const QModelIndex& index, const QString& text)
{
    // A picked name is not a law number: toInt would turn it into 0 and select the first law.
    if (index.column() == 1)
        return;
    setPickedText(index, text);
}

}  // namespace vd::window
