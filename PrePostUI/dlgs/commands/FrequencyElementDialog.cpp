/*
 * Builds the text of one frequency list element from a small form. The constructor creates the
 * widgets, fills the unit chooser and shows the fields of the first kind. From then on a change of
 * the kind chooser runs selectVisible, which shows the matching fields and moves the focus. The
 * caller reads the outcome after the dialog closes: resultText assembles the text from the fields
 * of the chosen kind, and appendMode tells whether to append it or to replace the list. The index
 * of the kind chooser is the key shared by the visibility, the focus and the text.
 */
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

// The first opening and the last closing bracket decide. With the unit "Hz", "50" becomes "50
// [Hz]", while "50[kHz]" becomes "50 [kHz]" and ignores the chooser. A lone bracket or a reversed
// pair does not count as a unit, so the chosen one is added.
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
    // The quantity code is an index into baseUnitTable, so both bounds are tested before the
    // lookup; entries with a code of zero or less are skipped.
    for (const UnitSymbolEntry& entry : unitSymbolTable)
        if (entry.quantityCode > 0 && entry.quantityCode < static_cast<int>(baseUnitTable.size()) &&
            std::strcmp(baseUnitTable[static_cast<std::size_t>(entry.quantityCode)].name, frequencyBase) == 0)
            units_->addItem(QString::fromLatin1(entry.symbol));
    // The kinds were put into the chooser before its signal was connected, so the first display
    // has to be started by hand.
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

    element_ =
        addItemKindRow(this, main_, 3,
                       {QStringLiteral("Диапазон частот в логарифмической шкале"),
                        QStringLiteral("Диапазон частот с равномерным шагом"),
                        QStringLiteral("Список произвольно заданных частот"), QStringLiteral("Заданная частота")});

    QVBoxLayout* groupLayout = nullptr;
    QGridLayout* grid = nullptr;
    QGroupBox* group = addItemGroup(this, groupLayout, grid);
    // The label of the units is not kept in labels_, because this row stays visible for all four
    // kinds.
    grid->addWidget(new QLabel(QStringLiteral("Единицы измерения:"), group), 0, 0);
    units_ = new QComboBox(group);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMinimumHeight(26);
    grid->addWidget(units_, 0, 1);
    value_ = addItemLine(grid, group, 1, labels_[0], QStringLiteral("Значение:"), "value");
    start_ = addItemLine(grid, group, 2, labels_[1], QStringLiteral("Начальная частота:"), "start");
    end_ = addItemLine(grid, group, 3, labels_[2], QStringLiteral("Конечная частота:"), "end");
    step_ = addItemLine(grid, group, 4, labels_[3], QStringLiteral("Шаг:"), "step");
    nstep_ = addStepsPerDecadeLine(grid, group, 5, labels_[4]);
    table_ = new QTableView(group);
    table_->setObjectName(QStringLiteral("frequencies"));
    groupLayout->addWidget(table_);
    addRowButtons(group, groupLayout, buttons_, QStringLiteral("frequency"), kRowButtonSuffixes, frequencyRowTips());
    main_->addWidget(group, 1);

    // The layout owns the spacer. The pointer is kept so that resetVisible can hand it over to
    // fill the room of the hidden table.
    spacer_ = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    main_->addItem(spacer_);

    const ItemBuilderButtons bottom =
        addItemBuilderButtons(this, main_, {"buttonReplaceAll", "buttonAppend", "buttonCancel"});
    connect(bottom.append, &QPushButton::clicked, this, &dlgVibrationFrequency::closeAndAppendResult);

    chainTabOrder({element_, units_, value_, start_, end_, step_, nstep_, table_, buttons_[0], buttons_[1], buttons_[2],
                   buttons_[3], bottom.replaceAll, bottom.append, bottom.cancel});
}

// The case numbers follow the order of the kinds given in setupUi, so reordering those means
// changing this switch too. With "Hz" chosen, a logarithmic range from 1 to 100 with 10 steps
// gives "rangeLg(1 [Hz], 100 [Hz], 10)"; the step count carries no unit. The three arguments are
// substituted in one call, so a percent sign typed into a field is not taken for a placeholder.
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
    // Units may be mixed, since each item is completed on its own: "10" and "2 [kHz]" give
    // "list(10 [Hz], 2 [kHz])". An empty table gives "list()".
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
    // Set before accept, whose signals may already lead a receiver to read appendMode. The replace
    // button accepts directly and leaves the flag false.
    appendMode_ = true;
    QDialog::accept();
}

void dlgVibrationFrequency::resetVisible()
{
    // Fields and labels are matched by position: value, start, end, step, nstep.
    showItemFields(element_->currentIndex(), {value_, start_, end_, step_, nstep_}, labels_, table_, buttons_, spacer_,
                   main_);
}

void dlgVibrationFrequency::selectVisible()
{
    // The fields are shown first, because a hidden field cannot hold the keyboard focus.
    resetVisible();
    focusItemField(element_->currentIndex(), start_, value_);
}

void dlgVibrationFrequency::appendFrequency() { appendTableRow(table_); }
void dlgVibrationFrequency::removeFrequencies() { removeTableRows(table_); }
void dlgVibrationFrequency::moveFrequenciesUp() { moveTableRowsUp(table_); }
void dlgVibrationFrequency::moveFrequenciesDown() { moveTableRowsDown(table_); }

void dlgVibrationFrequency::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && table_->selectionModel() && table_->selectionModel()->hasSelection())
        removeTableRows(table_);
    // Keys are accepted without calling the QDialog handler, so Escape does not reject the dialog
    // here and Enter does not press its default button.
    event->accept();
}
