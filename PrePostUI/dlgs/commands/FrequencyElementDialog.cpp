#include "PrePostUI/dlgs/commands/FrequencyElementDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ModelString.h"
#include "base/Unit.h"

using namespace vd::window;

namespace vd::window {

QString withFrequencyUnit(const QString& text, const QString& unit)
{
    const QString t = text.trimmed();
    const int open = t.indexOf(QLatin1Char('['));
    const int close = t.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        return t.left(open).trimmed() + QLatin1Char(' ') + t.mid(open);
    return t + QStringLiteral(" [%1]").arg(unit);
}

}  // namespace vd::window

namespace {

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(26);
    return button;
}

}  // namespace

dlgVibrationFrequency::dlgVibrationFrequency(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setupUi();
    model_ = new ModelString(table_, QStringLiteral("Список частот"));
    model_->setEditable(true);
    setupTableView(table_, model_);
    connectRowButtons(buttons_, this, &dlgVibrationFrequency::appendFrequency,
                      &dlgVibrationFrequency::moveFrequenciesUp, &dlgVibrationFrequency::moveFrequenciesDown,
                      &dlgVibrationFrequency::removeFrequencies);
    connect(element_, &QComboBox::currentIndexChanged, this, &dlgVibrationFrequency::selectVisible);
    centreDialog(this);
    // The symbols of the units whose base unit is the frequency's.
    const char* frequencyBase = "Hz";
    for (const UnitSymbolEntry& entry : unitSymbolTable)
        if (entry.quantityCode > 0 && entry.quantityCode < static_cast<int>(baseUnitTable.size()) &&
            std::strcmp(baseUnitTable[static_cast<std::size_t>(entry.quantityCode)].name, frequencyBase) == 0)
            units_->addItem(QString::fromLatin1(entry.symbol));
    selectVisible();
}

dlgVibrationFrequency::~dlgVibrationFrequency() = default;

void dlgVibrationFrequency::setupUi()
{
    setObjectName(QStringLiteral("dlgVibrationFrequency"));
    resize(420, 540);
    setWindowTitle(QStringLiteral("Добавить элемент в список частот"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    main_ = new QVBoxLayout(this);
    main_->setSpacing(9);

    auto* top = new QHBoxLayout();
    top->setSpacing(3);
    top->addWidget(new QLabel(QStringLiteral("Тип элемента:"), this));
    element_ = new QComboBox(this);
    element_->setObjectName(QStringLiteral("element"));
    element_->setMinimumHeight(26);
    element_->addItems({QStringLiteral("Диапазон частот в логарифмической шкале"),
                        QStringLiteral("Диапазон частот с равномерным шагом"),
                        QStringLiteral("Список произвольно заданных частот"), QStringLiteral("Заданная частота")});
    top->addWidget(element_, 1);
    main_->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("Параметры элемента"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(3);
    auto* grid = new QGridLayout();
    grid->setSpacing(3);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Единицы измерения:"), group), 0, 0);
    units_ = new QComboBox(group);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMinimumHeight(26);
    grid->addWidget(units_, 0, 1);
    auto line = [&](int row, const QString& label, const char* name) {
        labels_[row - 1] = new QLabel(label, group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumHeight(26);
        grid->addWidget(labels_[row - 1], row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    value_ = line(1, QStringLiteral("Значение:"), "value");
    start_ = line(2, QStringLiteral("Начальная частота:"), "start");
    end_ = line(3, QStringLiteral("Конечная частота:"), "end");
    step_ = line(4, QStringLiteral("Шаг:"), "step");
    labels_[4] = new QLabel(QStringLiteral("Число шагов за декаду:"), group);
    nstep_ = new QSpinBox(group);
    nstep_->setObjectName(QStringLiteral("nstep"));
    nstep_->setMinimumHeight(26);
    nstep_->setRange(1, 1000);
    nstep_->setValue(1);
    grid->addWidget(labels_[4], 5, 0);
    grid->addWidget(nstep_, 5, 1);
    groupLayout->addLayout(grid);
    table_ = new QTableView(group);
    table_->setObjectName(QStringLiteral("frequencies"));
    groupLayout->addWidget(table_);
    auto* rowButtons = new QHBoxLayout();
    rowButtons->setSpacing(3);
    rowButtons->addStretch(1);
    buttons_[0] = toolButton(group, "frequencyAdd", ":/icons/add.png", QStringLiteral("Добавить частоту"));
    buttons_[1] = toolButton(group, "frequencyUp", ":/icons/move_up.png", QStringLiteral("Переместить частоту выше"));
    buttons_[2] =
        toolButton(group, "frequencyDown", ":/icons/move_down.png", QStringLiteral("Переместить частоту ниже"));
    buttons_[3] = toolButton(group, "frequencyRemove", ":/icons/remove.png", QStringLiteral("Удалить частоту"));
    for (QToolButton* b : buttons_)
        rowButtons->addWidget(b);
    groupLayout->addLayout(rowButtons);
    main_->addWidget(group, 1);

    spacer_ = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    main_->addItem(spacer_);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(3);
    QPushButton* replaceAll = pushButton(this, "buttonReplaceAll", QStringLiteral("Заменить все"));
    bottom->addWidget(replaceAll);
    bottom->addStretch(1);
    QPushButton* append = pushButton(this, "buttonAppend", QStringLiteral("Добавить"));
    QPushButton* cancel = pushButton(this, "buttonCancel", QStringLiteral("Отмена"));
    bottom->addWidget(append);
    bottom->addWidget(cancel);
    main_->addLayout(bottom);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(replaceAll, &QPushButton::clicked, this, &QDialog::accept);
    connect(append, &QPushButton::clicked, this, &dlgVibrationFrequency::closeAndAppendResult);

    QWidget* order[] = {element_,    units_,      value_,      start_,      end_,       step_,  nstep_, table_,
                        buttons_[0], buttons_[1], buttons_[2], buttons_[3], replaceAll, append, cancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QString dlgVibrationFrequency::resultText() const
{
    const QString unit = units_->currentText();
    switch (element_->currentIndex()) {
    case 0:
        return QStringLiteral("rangeLg(%1, %2, %3)")
            .arg(withFrequencyUnit(start_->text(), unit), withFrequencyUnit(end_->text(), unit), nstep_->text());
    case 1:
        return QStringLiteral("range(%1, %2, %3)")
            .arg(withFrequencyUnit(start_->text(), unit), withFrequencyUnit(end_->text(), unit),
                 withFrequencyUnit(step_->text(), unit));
    case 2: {
        QStringList items;
        for (const QString& text : model_->texts())
            items << withFrequencyUnit(text, unit);
        return QStringLiteral("list(%1)").arg(items.join(QStringLiteral(", ")));
    }
    case 3: return withFrequencyUnit(value_->text(), unit);
    default: return {};
    }
}

void dlgVibrationFrequency::closeAndAppendResult()
{
    appendMode_ = true;
    QDialog::accept();
}

void dlgVibrationFrequency::resetVisible()
{
    const int i = element_->currentIndex();
    value_->setVisible(i == 3);
    labels_[0]->setVisible(i == 3);
    for (QWidget* w : {static_cast<QWidget*>(start_), static_cast<QWidget*>(end_), static_cast<QWidget*>(labels_[1]),
                       static_cast<QWidget*>(labels_[2])})
        w->setVisible(i == 0 || i == 1);
    step_->setVisible(i == 1);
    labels_[3]->setVisible(i == 1);
    nstep_->setVisible(i == 0);
    labels_[4]->setVisible(i == 0);
    table_->setVisible(i == 2);
    for (QToolButton* b : buttons_)
        b->setVisible(i == 2);
    spacer_->changeSize(20, 7, QSizePolicy::Minimum, i == 2 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    main_->invalidate();
}

void dlgVibrationFrequency::selectVisible()
{
    resetVisible();
    const int i = element_->currentIndex();
    QLineEdit* first = i == 0 || i == 1 ? start_ : i == 3 ? value_ : nullptr;
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
}

void dlgVibrationFrequency::appendFrequency() { appendTableRow(table_); }
void dlgVibrationFrequency::removeFrequencies() { removeTableRows(table_); }
void dlgVibrationFrequency::moveFrequenciesUp() { moveTableRowsUp(table_); }
void dlgVibrationFrequency::moveFrequenciesDown() { moveTableRowsDown(table_); }

void dlgVibrationFrequency::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && table_->selectionModel() && table_->selectionModel()->hasSelection())
        removeTableRows(table_);
    event->accept();
}
