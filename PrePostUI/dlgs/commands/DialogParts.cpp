#include "PrePostUI/dlgs/commands/DialogParts.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kScalarType = 1021;
constexpr int kSensorType = 1015;
constexpr int kSensorDefinedType = 1049;
// Limits the pick to objects of a type within the pick limit.
constexpr unsigned kMsgPickLimit = 6039;

}  // namespace

QToolButton* toolButton(QWidget* parent, const QString& name, const char* icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(28, 28);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    return button;
}

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, const QString& tip)
{
    return toolButton(parent, QString::fromLatin1(name), icon, tip);
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(26);
    return button;
}

const RowButtonTips& parameterRowTips()
{
    static const RowButtonTips tips = {QStringLiteral("Добавить параметр"), QStringLiteral("Переместить параметр выше"),
                                       QStringLiteral("Переместить параметр ниже"), QStringLiteral("Удалить параметр")};
    return tips;
}

const RowButtonTips& sensorRowTips()
{
    static const RowButtonTips tips = {QStringLiteral("Добавить датчик"), QStringLiteral("Переместить датчик выше"),
                                       QStringLiteral("Переместить датчик ниже"), QStringLiteral("Удалить датчик")};
    return tips;
}

const RowButtonTips& ruleRowTips()
{
    static const RowButtonTips tips = {QStringLiteral("Добавить правило"), QStringLiteral("Переместить правило выше"),
                                       QStringLiteral("Переместить правило ниже"), QStringLiteral("Удалить правило")};
    return tips;
}

const RowButtonTips& frequencyRowTips()
{
    static const RowButtonTips tips = {QStringLiteral("Добавить частоту"), QStringLiteral("Переместить частоту выше"),
                                       QStringLiteral("Переместить частоту ниже"), QStringLiteral("Удалить частоту")};
    return tips;
}

void addRowButtons(QWidget* parent, QBoxLayout* into, QToolButton* (&buttons)[4], const QString& prefix,
                   const char* const (&suffixes)[4], const RowButtonTips& tips)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(3);
    row->addStretch(1);
    const char* icons[4] = {":/icons/add.png", ":/icons/move_up.png", ":/icons/move_down.png", ":/icons/remove.png"};
    for (int b = 0; b < 4; ++b) {
        buttons[b] = toolButton(parent, prefix + QLatin1String(suffixes[b]), icons[b], tips[b]);
        row->addWidget(buttons[b]);
    }
    into->addLayout(row);
}

QWidget* addTableWithRowButtons(QWidget* parent, QLayout* into, QTableView*& table, QToolButton* (&buttons)[4],
                                const char* tableName, const QString& prefix, const QString (&tips)[4])
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QTableView(box);
    table->setObjectName(QString::fromLatin1(tableName));
    layout->addWidget(table);
    addRowButtons(box, layout, buttons, prefix, kRowButtonSuffixes, tips);
    into->addWidget(box);
    return box;
}

void addTableTab(QTabWidget* tabs, const QString& title, QTableView*& table, QToolButton* (&buttons)[4],
                 const char* tableName, const QString& prefix, const RowButtonTips& tips)
{
    auto* tab = new QWidget();
    auto* layout = new QVBoxLayout(tab);
    addTableWithRowButtons(tab, layout, table, buttons, tableName, prefix, tips);
    tabs->addTab(tab, title);
}

void addNameAndCommandRows(QWidget* dialog, QBoxLayout* main, QLineEdit*& name, QComboBox*& command)
{
    auto* top = new QGridLayout();
    top->setSpacing(3);
    top->addWidget(new QLabel(QStringLiteral("Имя команды:"), dialog), 0, 0);
    name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("command"));
    name->setMinimumHeight(26);
    top->addWidget(name, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Выполняемая команда:"), dialog), 1, 0);
    command = new QComboBox(dialog);
    command->setObjectName(QStringLiteral("outCommand"));
    command->setMinimumHeight(26);
    top->addWidget(command, 1, 1);
    top->setColumnStretch(1, 1);
    main->addLayout(top);
}

void addLabelledRows(QWidget* dialog, QBoxLayout* main, const std::vector<std::pair<QString, QWidget*>>& rows)
{
    auto* grid = new QGridLayout();
    grid->setSpacing(3);
    int r = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(label, dialog), r, 0);
        field->setMinimumHeight(26);
        grid->addWidget(field, r++, 1);
    }
    grid->setColumnStretch(1, 1);
    main->addLayout(grid);
}

QLineEdit* addCommandNameRow(QWidget* dialog, QBoxLayout* main, const QString& label, const char* labelName)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(3);
    auto* caption = new QLabel(label, dialog);
    caption->setObjectName(QString::fromLatin1(labelName));
    row->addWidget(caption);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("command"));
    field->setMinimumHeight(26);
    row->addWidget(field);
    main->addLayout(row);
    return field;
}

QGroupBox* addParameterTableGroup(QWidget* dialog, QBoxLayout* main, const QString& title, const char* tableName,
                                  QTableView*& table, QToolButton* (&buttons)[4], const QString& prefix,
                                  const char* const (&suffixes)[4])
{
    auto* group = new QGroupBox(title, dialog);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(3);
    table = new QTableView(group);
    table->setObjectName(QString::fromLatin1(tableName));
    layout->addWidget(table);
    addRowButtons(group, layout, buttons, prefix, suffixes, parameterRowTips());
    main->addWidget(group, 1);
    return group;
}

void chainTabOrder(const std::vector<QWidget*>& order)
{
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void chainThreeTableTabOrder(std::vector<QWidget*> order, QTableView* const (&tables)[3],
                             QToolButton* const (&buttons)[3][4], QTabWidget* tabs, std::vector<QWidget*> tail)
{
    for (int t = 0; t < 3; ++t) {
        if (t == 1)
            order.push_back(tabs);
        order.push_back(tables[t]);
        for (QToolButton* b : buttons[t])
            order.push_back(b);
    }
    order.insert(order.end(), tail.begin(), tail.end());
    chainTabOrder(order);
}

QHBoxLayout* addAcceptRejectRow(QDialog* dialog, QBoxLayout* main, QPushButton*& accept, QPushButton*& reject,
                                const QString& acceptName, const QString& rejectName)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(3);
    row->addStretch(1);
    accept = new QPushButton(QStringLiteral("Да"), dialog);
    accept->setObjectName(acceptName);
    accept->setMinimumHeight(26);
    accept->setDefault(true);
    reject = new QPushButton(QStringLiteral("Отмена"), dialog);
    reject->setObjectName(rejectName);
    reject->setMinimumHeight(26);
    row->addWidget(accept);
    row->addWidget(reject);
    main->addLayout(row);
    // accept and reject are virtual: the connection reaches the dialog's own.
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(reject, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(message, wParam, lParam);
}

void addLine(QString& report, const QString& line)
{
    if (line.isEmpty())
        return;
    if (!report.isEmpty())
        report += QLatin1Char('\n');
    report += line;
}

void addCell(QString& lines, const QString& heading, int row, int column, int status, const QString& emptyText)
{
    if (status == kCellValid || status == kCellNotApplicable)
        return;
    if (lines.isEmpty())
        lines = heading;
    lines += QStringLiteral("\nСтрока %1, столбец %2: ").arg(row).arg(column);
    lines += status == kCellEmpty ? emptyText : QString::fromStdString(cellStatusTip(status));
}

QString boundRowsReport(const std::vector<BoundRow>& rows, const QString& heading, const QString& nameEmptyText,
                        bool oneSidedBounds)
{
    const QString value = QStringLiteral("Необходимо указать значение скаляра");
    QString lines;
    int r = 0;
    for (const BoundRow& row : rows) {
        addCell(lines, heading, r, 0, row.nameStatus, nameEmptyText);
        // A constraint may leave one bound empty (one-sided); a row needs at least one.
        const bool oneSided = oneSidedBounds && (row.valueStatus1 == kCellEmpty) != (row.valueStatus2 == kCellEmpty);
        if (!oneSided || row.valueStatus1 != kCellEmpty)
            addCell(lines, heading, r, 1, row.valueStatus1, value);
        if (!oneSided || row.valueStatus2 != kCellEmpty)
            addCell(lines, heading, r, 2, row.valueStatus2, value);
        ++r;
    }
    return lines;
}

dmsList* listItems(dmsPassport* list) { return list ? dynamic_cast<dmsList*>(list->GetParamRaw(0)) : nullptr; }

void announceScalarPick(int column, int pickLimit)
{
    if (column == 0)
        broadcast(kMsgPickFilter, kScalarType, reinterpret_cast<std::intptr_t>(&isValueScalarPickable));
    else
        broadcast(kMsgPickLimit, kScalarType, pickLimit);
}

void announceSensorPick(int pickLimit) { broadcast(kMsgPickLimit, kSensorDefinedType, pickLimit); }

bool takeRowSelection(QTableView* table, QTableView* other)
{
    if (!table->selectionModel()->hasSelection())
        return false;
    other->selectionModel()->clear();
    extendSelectionToRows(table);
    return true;
}

void selectScalarRows(QTableView* table, QTableView* other, int pickLimit)
{
    if (takeRowSelection(table, other))
        announceScalarPick(table->selectionModel()->currentIndex().column(), pickLimit);
}

void selectSensorRows(QTableView* table, QTableView* other, int pickLimit)
{
    if (takeRowSelection(table, other))
        announceSensorPick(pickLimit);
}

QModelIndex scalarPickCell(QTableView* table, dmsPassport* object)
{
    const QModelIndex index = table->selectionModel()->currentIndex();
    if (object->TypeCode() != kScalarType || !index.isValid() || index.model() != table->model())
        return {};
    return index;
}

void pickIntoOutputTable(QTableView* table, ModelOutput* model, dmsPassport* object)
{
    const QModelIndex index = table->selectionModel()->currentIndex();
    if (object->TypeCode() != kSensorType || !index.isValid())
        return;
    table->setFocus(Qt::OtherFocusReason);
    model->setCellText(index, ui::fullNameText(object));
}

void selectInTables(QTableView* const (&tables)[3], int table, int pickLimit)
{
    QItemSelectionModel* selection = tables[table]->selectionModel();
    if (!selection->hasSelection())
        return;
    for (int t = 0; t < 3; ++t)
        if (t != table)
            tables[t]->selectionModel()->clear();
    extendSelectionToRows(tables[table]);
    const int column = selection->currentIndex().column();
    if (table == 0)
        announceScalarPick(column, pickLimit);
    else if (column == 0)
        announceSensorPick(pickLimit);
    else
        broadcast(kMsgPickLimit, kScalarType, pickLimit);
}

PickTarget pickTargetInTables(QTableView* const (&tables)[3], dmsPassport* object)
{
    for (int t = 0; t < 3; ++t) {
        QItemSelectionModel* selection = tables[t]->selectionModel();
        if (!selection->hasSelection())
            continue;
        const QModelIndex index = selection->currentIndex();
        if (!index.isValid() || index.model() != tables[t]->model())
            return {};
        const int wanted = t == 0 || index.column() > 0 ? kScalarType : kSensorType;
        if (object->TypeCode() != wanted)
            return {};
        return {t, index};
    }
    return {};
}

void focusPickedCell(QTableView* table, const QModelIndex& index)
{
    table->setFocus(Qt::OtherFocusReason);
    table->selectionModel()->select(index, QItemSelectionModel::Select);
}

void setTableEnabled(QTableView* table, QToolButton* const (&buttons)[4], bool enabled)
{
    table->setEnabled(enabled);
    for (QToolButton* b : buttons)
        b->setEnabled(enabled);
}

void setReadOnlyRestyled(QAbstractSpinBox* field, bool readOnly)
{
    field->setReadOnly(readOnly);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

void setReadOnlyRestyled(QLineEdit* field, bool readOnly)
{
    field->setReadOnly(readOnly);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QComboBox* addItemKindRow(QWidget* dialog, QBoxLayout* main, int spacing, const QStringList& kinds)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(spacing);
    row->addWidget(new QLabel(QStringLiteral("Тип элемента:"), dialog));
    auto* kind = new QComboBox(dialog);
    kind->setObjectName(QStringLiteral("element"));
    kind->setMinimumHeight(26);
    kind->addItems(kinds);
    row->addWidget(kind, 1);
    main->addLayout(row);
    return kind;
}

QGroupBox* addItemGroup(QWidget* dialog, QVBoxLayout*& layout, QGridLayout*& grid)
{
    auto* group = new QGroupBox(QStringLiteral("Параметры элемента"), dialog);
    group->setObjectName(QStringLiteral("groupBox"));
    layout = new QVBoxLayout(group);
    layout->setSpacing(3);
    grid = new QGridLayout();
    grid->setSpacing(3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    return group;
}

QLineEdit* addItemLine(QGridLayout* grid, QWidget* parent, int row, QLabel*& label, const QString& text,
                       const char* name, const char* labelName)
{
    label = new QLabel(text, parent);
    if (labelName)
        label->setObjectName(QString::fromLatin1(labelName));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumHeight(26);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QSpinBox* addStepsPerDecadeLine(QGridLayout* grid, QWidget* parent, int row, QLabel*& label, const char* labelName)
{
    label = new QLabel(QStringLiteral("Число шагов за декаду:"), parent);
    if (labelName)
        label->setObjectName(QString::fromLatin1(labelName));
    auto* steps = new QSpinBox(parent);
    steps->setObjectName(QStringLiteral("nstep"));
    steps->setMinimumHeight(26);
    steps->setRange(1, 1000);
    steps->setValue(1);
    grid->addWidget(label, row, 0);
    grid->addWidget(steps, row, 1);
    return steps;
}

ItemBuilderButtons addItemBuilderButtons(QDialog* dialog, QBoxLayout* main, const char* const (&names)[3])
{
    ItemBuilderButtons buttons;
    auto* row = new QHBoxLayout();
    row->setSpacing(3);
    buttons.replaceAll = pushButton(dialog, names[0], QStringLiteral("Заменить все"));
    row->addWidget(buttons.replaceAll);
    row->addStretch(1);
    buttons.append = pushButton(dialog, names[1], QStringLiteral("Добавить"));
    buttons.cancel = pushButton(dialog, names[2], QStringLiteral("Отмена"));
    row->addWidget(buttons.append);
    row->addWidget(buttons.cancel);
    main->addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons.replaceAll, &QPushButton::clicked, dialog, &QDialog::accept);
    return buttons;
}

void showItemFields(int kind, QWidget* const (&fields)[5], QLabel* const (&labels)[5], QTableView* table,
                    QToolButton* const (&buttons)[4], QSpacerItem* spacer, QLayout* layout)
{
    const bool range = kind == 0 || kind == 1;
    const bool shown[5] = {kind == 3, range, range, kind == 1, kind == 0};
    for (int f = 0; f < 5; ++f) {
        fields[f]->setVisible(shown[f]);
        labels[f]->setVisible(shown[f]);
    }
    table->setVisible(kind == 2);
    for (QToolButton* b : buttons)
        b->setVisible(kind == 2);
    spacer->changeSize(20, 7, QSizePolicy::Minimum, kind == 2 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    layout->invalidate();
}

void focusItemField(int kind, QLineEdit* start, QLineEdit* value)
{
    QLineEdit* first = kind == 0 || kind == 1 ? start : kind == 3 ? value : nullptr;
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
}

CalculationSettings addCalculationSettings(QWidget* dialog, QBoxLayout* main, int limit, const QString& checkText,
                                           const char* checkName, const char* countName, int countValue)
{
    CalculationSettings parts;
    auto* settings = new QGroupBox(QStringLiteral("Настройки расчета"), dialog);
    settings->setObjectName(QStringLiteral("groupBox_3"));
    auto* grid = new QGridLayout(settings);
    grid->setSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("Относительная погрешность:"), settings), 0, 0);
    parts.precision = new QLineEdit(QStringLiteral("0.01"), settings);
    parts.precision->setObjectName(QStringLiteral("RelPrecision"));
    parts.precision->setMinimumHeight(26);
    grid->addWidget(parts.precision, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество итераций:"), settings), 1, 0);
    parts.iterations = new QSpinBox(settings);
    parts.iterations->setObjectName(QStringLiteral("NIteration"));
    parts.iterations->setMinimumHeight(26);
    parts.iterations->setRange(1, limit);
    parts.iterations->setValue(100);
    grid->addWidget(parts.iterations, 1, 1);
    parts.check = new QCheckBox(checkText, settings);
    parts.check->setObjectName(QString::fromLatin1(checkName));
    grid->addWidget(parts.check, 2, 0);
    parts.count = new QSpinBox(settings);
    parts.count->setObjectName(QString::fromLatin1(countName));
    parts.count->setMinimumHeight(26);
    parts.count->setRange(1, limit);
    parts.count->setValue(countValue);
    parts.count->setReadOnly(true);
    grid->addWidget(parts.count, 2, 1);
    grid->setColumnStretch(1, 1);
    main->addWidget(settings);
    return parts;
}

}  // namespace vd::window
