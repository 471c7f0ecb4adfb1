/*
 * Shows a curve group's numbers as a table and copies selected cells as text. The model keeps no
 * numbers of its own: columnPlots_ lists the logical indices of the shown curves, and each request
 * for a cell looks the curve up in the group again. Column 0 holds the keys, so the curve at
 * position k of columnPlots_ is column k + 1 throughout. Signals of the group keep that list and
 * the attached views in step, and the dialog joins model, view and copy action together.
 */
#include "plotter/ValuesTable.h"
#include "plotter/PlotData.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

GraphTableModel::GraphTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Switches the model to another group by removing the old columns, then inserting the new ones. A
// null group is ignored, so this call cannot be used to detach the current one.
void GraphTableModel::setPlotGroup(PlotGroup* group)
{
    if (!group || group == group_)
        return;
    if (group_) {
        // The last index is the curve count itself, because the key column goes too: three curves
        // occupy columns 0 to 3.
        beginRemoveColumns(QModelIndex(), 0, static_cast<int>(columnPlots_.size()));
        // The old group may live on. Still connected, its signals would be applied to the new
        // group's columns wherever logical indices coincide.
        for (const auto& c : std::as_const(connections_))
            disconnect(c);
        connections_.clear();
        group_ = nullptr;
        columnPlots_.clear();
        endRemoveColumns();
    }
    group_ = group;
    connections_ << connect(group, &PlotGroup::plotNameChanged, this, &GraphTableModel::updatePlotDataOnTitleChange)
                 << connect(group, &PlotGroup::plotUserTitleChanged, this,
                            &GraphTableModel::updatePlotDataOnTitleChange)
                 << connect(group, &PlotGroup::pointAppendedToPlot, this, &GraphTableModel::updatePlotDataOnPointAppend)
                 // A curve that leaves the group must leave the table too, or its column would
                 // read a vector the group no longer holds.
                 << connect(group, &PlotGroup::plotRemoved, this, &GraphTableModel::updatePlotDataOnPlotRemoved)
                 << connect(group, &QObject::destroyed, this, [this] {
                        // By the time destroyed is emitted only the QObject part of the group is
                        // left, so the model just forgets the pointer and reads nothing through
                        // it.
                        beginResetModel();
                        group_ = nullptr;
                        columnPlots_.clear();
                        connections_.clear();
                        endResetModel();
                    });
    const int n = static_cast<int>(group->plots.size());
    // An empty group adds no columns, not even the one for keys, which matches columnCount()
    // returning 0.
    if (n > 0)
        beginInsertColumns(QModelIndex(), 0, n);
    for (Plot* p : std::as_const(group->plots))
        columnPlots_.append(p->logicalIndex);
    // Columns follow the logical index and not the group's own order: curves stored as 2, 0, 1
    // appear as 0, 1, 2 in columns 1 to 3.
    std::sort(columnPlots_.begin(), columnPlots_.end());
    if (n > 0)
        endInsertColumns();
}

void GraphTableModel::setAbscissaTitle(const QString& title)
{
    if (title == abscissaTitle_)
        return;
    abscissaTitle_ = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int GraphTableModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children. Without curves the
    // key column is hidden as well.
    if (parent.isValid() || columnPlots_.isEmpty())
        return 0;
    return static_cast<int>(columnPlots_.size()) + 1;
}

int GraphTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !group_ || columnPlots_.isEmpty())
        return 0;
    // The first curve column decides the length for the whole table. With 10 keys and 9 values in
    // that curve there are 9 rows, so a key still waiting for its value is not shown.
    const Plot* p = group_->findPlot(columnPlots_.first());
    if (!p || !group_->keys())
        return 0;
    return static_cast<int>(std::min(group_->keys()->size(), p->values.size()));
}

QVariant GraphTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !group_ || !group_->keys())
        return {};
    const int row = index.row();
    const int column = index.column();
    // A column equal to columnPlots_.size() is valid, being the last curve, since column 0 is
    // taken by the keys.
    if (row < 0 || row >= rowCount() || column < 0 || column > columnPlots_.size())
        return {};
    const std::size_t r = static_cast<std::size_t>(row);
    if (column == 0) {
        if (r >= group_->keys()->size())
            return {};
        // Six significant digits, with an exponent where that is shorter: 1234567 is shown as
        // 1.23457e+06. Copied cells carry this rounded text too.
        return QString::number(group_->keys()->coords[r], 'g', 6);
    }
    const Plot* p = group_->findPlot(columnPlots_[column - 1]);
    // A curve shorter than the first one leaves its lower cells blank.
    if (!p || r >= p->values.size())
        return {};
    return QString::number(p->values.coords[r], 'g', 6);
}

QVariant GraphTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && group_ && section >= 0 &&
        section <= columnPlots_.size()) {
        QString title;
        QString units;
        if (section == 0) {
            title = abscissaTitle_;
            units = group_->keysDisplayUnits();
        } else {
            const Plot* p = group_->findPlot(columnPlots_[section - 1]);
            // The base class answers with the section number counted from 1; it also supplies the
            // row numbers of the vertical header.
            if (!p)
                return QAbstractTableModel::headerData(section, orientation, role);
            title = p->title();
            units = p->values.displayUnits();
        }
        // Without units "Time, " is trimmed to "Time,", and the comma is then cut off, leaving
        // "Time".
        QString text = (title + QStringLiteral(", ") + units).trimmed();
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
        return text;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void GraphTableModel::updatePlotDataOnTitleChange(int plot_logical_index, const QString&)
{
    // A curve that is not in the table gives -1 and is ignored. Otherwise only its own header, one
    // to the right of its list position, is refreshed.
    const qsizetype k = columnPlots_.indexOf(plot_logical_index);
    if (k >= 0)
        emit headerDataChanged(Qt::Horizontal, static_cast<int>(k + 1), static_cast<int>(k + 1));
}

// Called once for each curve that receives a point, yet announces a row only when all curves of
// the group have reached the same length.
void GraphTableModel::updatePlotDataOnPointAppend(int plot_logical_index)
{
    if (!group_ || !columnPlots_.contains(plot_logical_index) || group_->plots.isEmpty())
        return;
    const std::size_t keyCount = group_->keys()->size();
    std::size_t e = 0;
    bool first = true;
    for (const Plot* p : std::as_const(group_->plots)) {
        const std::size_t count = std::min(keyCount, p->values.size());
        if (first) {
            e = count;
            // While one curve has 5 values and another still has 4, the row is incomplete and
            // nothing is announced; the append that brings the last curve to 5 gets past this
            // loop.
            first = false;
        } else if (count != e) {
            return;
        }
    }
    if (e == 0)
        return;
    // The new row is the last one: with 5 complete points it has index 4.
    beginInsertRows(QModelIndex(), static_cast<int>(e - 1), static_cast<int>(e - 1));
    endInsertRows();
}

void GraphTableModel::updatePlotDataOnPlotRemoved(int plot_logical_index)
{
    const qsizetype k = columnPlots_.indexOf(plot_logical_index);
    if (k < 0)
        return;
    // With the last curve the key column disappears too, taking the column count from 2 to 0,
    // which a removal of one column could not express.
    if (columnPlots_.size() == 1) {
        beginResetModel();
        columnPlots_.clear();
        endResetModel();
        return;
    }
    if (k == 0) {
        // The row count follows the first curve column: a new first column may hold another count.
        beginResetModel();
        columnPlots_.removeAt(k);
        endResetModel();
        return;
    }
    // Any later curve leaves the row count alone, so removing its single column is enough, and
    // views keep their scroll position and selection elsewhere.
    beginRemoveColumns(QModelIndex(), static_cast<int>(k + 1), static_cast<int>(k + 1));
    columnPlots_.removeAt(k);
    endRemoveColumns();
}

GraphTableView::GraphTableView(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->setSectionsMovable(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get the smallest height the style allows, and the Fixed mode above keeps the user from
    // changing it.
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize());
}

QSize GraphTableView::sizeHint() const
{
    if (!model())
        return QAbstractScrollArea::sizeHint();
    // The frame and a vertical scroll bar take their room beside the columns: without them the last column
    // opens cut off.
    const int frame = 2 * frameWidth();
    // The width covers all columns at their present widths; the height leaves room for 20 rows,
    // however many the model has.
    return QSize(verticalHeader()->sizeHint().width() + horizontalHeader()->length() + frame +
                     verticalScrollBar()->sizeHint().width(),
                 20 * verticalHeader()->defaultSectionSize() + horizontalHeader()->sizeHint().height() + frame);
}

void GraphTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // sizeHint() depends on the model, so the layout has to be told to ask for it again.
    updateGeometry();
}

PlotGroupValuesTableDialog::PlotGroupValuesTableDialog(PlotGroup* group, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlotGroupValuesTableWidget"));
    resize(280, 370);
    verticalLayout_ = new QVBoxLayout(this);
    verticalLayout_->setObjectName(QStringLiteral("verticalLayout"));
    gridLayout_ = new QGridLayout();
    gridLayout_->setObjectName(QStringLiteral("gridLayout"));
    gridLayout_->setSpacing(3);
    // Stretching spacers in the outer columns 0 and 3, each spanning both button rows, keep the
    // buttons centred in columns 1 and 2.
    gridLayout_->addItem(new QSpacerItem(1, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 2, 1);
    gridLayout_->addItem(new QSpacerItem(1, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 2, 1);
    // QT_TRANSLATE_NOOP only marks the texts for extraction; the lookup happens in the loop, under
    // the same context, which has to stay identical in both places.
    const struct {
        const char* name;
        const char* text;
        int row;
        int column;
    } buttons[] = {{"commentBtn", QT_TRANSLATE_NOOP("PlotGroupValuesTableWidget", "Comment..."), 0, 1},
                   {"formatBtn", QT_TRANSLATE_NOOP("PlotGroupValuesTableWidget", "Numeric format..."), 0, 2},
                   {"saveBtn", QT_TRANSLATE_NOOP("PlotGroupValuesTableWidget", "Save to file..."), 1, 1},
                   {"helpBtn", QT_TRANSLATE_NOOP("PlotGroupValuesTableWidget", "Help"), 1, 2}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QCoreApplication::translate("PlotGroupValuesTableWidget", b.text));
        button->setEnabled(false);
        if (qstrcmp(b.name, "saveBtn") == 0) {
            button->setAutoDefault(true);
            button->setDefault(true);
        }
        gridLayout_->addWidget(button, b.row, b.column);
    }
    verticalLayout_->addLayout(gridLayout_);
    tableView_ = new GraphTableView(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    // The view builds its context menu from its own actions, so adding the copy action to it below
    // provides both the menu entry and the shortcut.
    tableView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setWordWrap(false);
    tableView_->setCornerButtonEnabled(false);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    verticalLayout_->addWidget(tableView_);

    model_ = new GraphTableModel(this);
    tableView_->setModel(model_);
    model_->setPlotGroup(group);
    auto* copy = new QAction(QCoreApplication::translate("PlotGroupValuesTableDialog", "Copy selected cells"), this);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table itself has the focus, leaving the copy key free for
    // other widgets.
    copy->setShortcutContext(Qt::WidgetShortcut);
    tableView_->addAction(copy);
    connect(copy, &QAction::triggered, this, &PlotGroupValuesTableDialog::copySelectedCells);
    if (parentWidget())
        setWindowTitle(QCoreApplication::translate("PlotGroupValuesTableDialog", "Table for \"%1\"")
                           .arg(parentWidget()->windowTitle()));
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    adjustSize();
}

void PlotGroupValuesTableDialog::showEvent(QShowEvent* event)
{
    // Sizes are fitted at the first showing only; later ones keep the widths and the dialog size
    // the user has set.
    if (!opened_) {
        opened_ = true;
        // Column widths come first, because the view's size hint, used by the steps below, is
        // computed from them.
        tableView_->resizeColumnsToContents();
        tableView_->updateGeometry();
        adjustSize();
        // The layout may still hold the table's size hint from before its columns took their widths: the dialog
        // then opened narrower than its table, the last column cut behind a scroll bar. It grows by what is
        // missing.
        if (const int missing = tableView_->sizeHint().width() - tableView_->width(); missing > 0)
            resize(width() + missing, height());
    }
    QDialog::showEvent(event);
}

PlotGroup* PlotGroupValuesTableDialog::plotGroup() const { return model_->plotGroup(); }

void PlotGroupValuesTableDialog::setAbscissaTitle(const QString& title) { model_->setAbscissaTitle(title); }

// For cells (0,0)="1", (0,2)="3" and (2,0)="5" the bounding grid is 3 by 3. Row 1 and column 1 are
// empty and dropped, leaving the line "1", tab, "3" and the line "5", tab. The order is that of
// the model, so header sections moved by the user do not change it.
QString selectionToText(const QModelIndexList& selected)
{
    if (selected.isEmpty())
        return {};
    int minRow = selected.first().row();
    int maxRow = minRow;
    int minCol = selected.first().column();
    int maxCol = minCol;
    for (const QModelIndex& i : selected) {
        minRow = std::min(minRow, i.row());
        maxRow = std::max(maxRow, i.row());
        minCol = std::min(minCol, i.column());
        maxCol = std::max(maxCol, i.column());
    }
    const int rows = maxRow - minRow + 1;
    const int cols = maxCol - minCol + 1;
    // Grid positions with no selected cell stay empty strings, which keeps the remaining values in
    // their proper columns.
    QList<QList<QString>> grid(rows, QList<QString>(cols));
    for (const QModelIndex& i : selected)
        grid[i.row() - minRow][i.column() - minCol] = i.model() ? i.data(Qt::DisplayRole).toString() : QString();
    // A column is kept as soon as one of its rows has text.
    QList<int> keptColumns;
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            if (!grid[r][c].isEmpty()) {
                keptColumns.append(c);
                break;
            }
        }
    }
    QString text;
    for (int r = 0; r < rows; ++r) {
        const bool any = std::any_of(grid[r].cbegin(), grid[r].cend(), [](const QString& s) { return !s.isEmpty(); });
        if (!any)
            continue;
        QString line;
        for (int c : std::as_const(keptColumns))
            line += grid[r][c] + QLatin1Char('\t');
        // Removes just the one separator added after the last column; a tab standing for an empty
        // last cell remains.
        line.chop(1);
        text += line + QLatin1Char('\n');
    }
    // Drops the final line feed. If every cell was empty, the text is empty and chop() does
    // nothing.
    text.chop(1);
    return text;
}

void PlotGroupValuesTableDialog::copySelectedCells()
{
    const QModelIndexList selected =
        tableView_->selectionModel() ? tableView_->selectionModel()->selectedIndexes() : QModelIndexList();
    // With nothing selected the clipboard keeps its earlier contents.
    if (selected.isEmpty())
        return;
    const QString text = selectionToText(selected);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}
