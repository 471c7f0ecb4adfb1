/*
 * Builds the text of one value-list item from a small form whose visible fields depend on the kind
 * chosen in the combo box. The constructor creates the widgets, then the table's model, then the
 * connections, and finally applies the current kind; each later change of kind runs through
 * selectVisible again. Row buttons act on the table through the shared row functions. After
 * acceptance runItemBuilder reads resultText and appendMode and merges the item into the caller's
 * field with combinedListText.
 */
#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ModelString.h"

using namespace vd::window;

namespace vd::window {

// "5" and "list(1)" give "5, list(1)"; "5, " already ends with a comma once trimmed, so the item
// follows directly and no second comma appears.
QString combinedListText(const QString& current, const QString& item, bool append)
{
    QString text;
    if (append) {
        text = current;
        if (!text.isEmpty() && !text.trimmed().endsWith(QLatin1Char(',')))
            text += QStringLiteral(", ");
    }
    return text + item;
}

}  // namespace vd::window

dlgValueRange::dlgValueRange(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setupUi();
    // The model needs the table made in setupUi, and the table needs its model before the row
    // slots can do anything.
    model_ = new ModelString(table_, QStringLiteral("Список частот"));
    model_->setEditable(true);
    setupTableView(table_, model_);
    connectRowButtons(buttons_, this, &dlgValueRange::appendValue, &dlgValueRange::moveValuesUp,
                      &dlgValueRange::moveValuesDown, &dlgValueRange::removeValues);
    connect(element_, &QComboBox::currentIndexChanged, this, &dlgValueRange::selectVisible);
    centreDialog(this);
    // The connection above reports only later changes, so the kind already current is applied by
    // hand.
    selectVisible();
}

dlgValueRange::~dlgValueRange() = default;

void dlgValueRange::setupUi()
{
    setObjectName(QStringLiteral("dlgValueRange"));
    resize(420, 540);
    setWindowTitle(QStringLiteral("Добавить диапазон значений"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    main_ = new QVBoxLayout(this);
    main_->setSpacing(9);

    // The position of a kind is its meaning: resultText switches on 0 logarithmic range, 1 uniform
    // range, 2 list, 3 single value. Reordering the texts means changing that switch and checking
    // the helpers that get the index.
    element_ =
        addItemKindRow(this, main_, 2,
                       {QStringLiteral("Диапазон значений  в логарифмической шкале"),
                        QStringLiteral("Диапазон значений с равномерным шагом"),
                        QStringLiteral("Список произвольно заданных значений"), QStringLiteral("Заданное значение")});

    QVBoxLayout* groupLayout = nullptr;
    QGridLayout* grid = nullptr;
    QGroupBox* group = addItemGroup(this, groupLayout, grid);
    // The labels follow the order value, start, end, step, nstep, the same order in which
    // resetVisible passes the fields.
    value_ = addItemLine(grid, group, 0, labels_[0], QStringLiteral("Значение:"), "value", "label_value");
    start_ = addItemLine(grid, group, 1, labels_[1], QStringLiteral("Левая граница:"), "start", "label_start");
    end_ = addItemLine(grid, group, 2, labels_[2], QStringLiteral("Правая граница:"), "end", "label_end");
    step_ = addItemLine(grid, group, 3, labels_[3], QStringLiteral("Шаг:"), "step", "label_step");
    nstep_ = addStepsPerDecadeLine(grid, group, 4, labels_[4], "label_nstep");
    table_ = new QTableView(group);
    table_->setObjectName(QStringLiteral("table_values"));
    groupLayout->addWidget(table_);
    addRowButtons(group, groupLayout, buttons_, QStringLiteral("button_value"), kUnderscoredRowButtonSuffixes,
                  frequencyRowTips());
    main_->addWidget(group, 1);

    spacer_ = new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Expanding);
    main_->addItem(spacer_);

    const ItemBuilderButtons bottom =
        addItemBuilderButtons(this, main_, {"button_replace_all", "button_append", "button_reject"});
    connect(bottom.append, &QPushButton::clicked, this, &dlgValueRange::closeAndAppendResult);

    chainTabOrder({element_, value_, start_, end_, step_, nstep_, table_, buttons_[0], buttons_[1], buttons_[2],
                   buttons_[3], bottom.replaceAll, bottom.append, bottom.cancel});
}

// The fields go into the text unchecked. The arg() call with several arguments fills all places in
// one pass, so a "%2" typed into a field is not replaced in turn. Bounds 1 and 100 with 5 steps
// give "rangeLg(1, 100, 5)".
QString dlgValueRange::resultText() const
{
    switch (element_->currentIndex()) {
    case 0:
        return QStringLiteral("rangeLg(%1, %2, %3)")
            .arg(start_->text().trimmed(), end_->text().trimmed(), nstep_->text().trimmed());
    case 1:
        return QStringLiteral("range(%1, %2, %3)")
            .arg(start_->text().trimmed(), end_->text().trimmed(), step_->text().trimmed());
    case 2: {
        // Rows "1" and " 2 " become "list(1, 2)"; a table without rows gives "list()".
        QStringList items;
        for (const QString& text : model_->texts())
            items << text.trimmed();
        return QStringLiteral("list(%1)").arg(items.join(QStringLiteral(", ")).trimmed());
    }
    case 3: return value_->text();
    default: return {};
    }
}

// Only this way of accepting sets the flag; otherwise it stays false and the item replaces the
// caller's text.
void dlgValueRange::closeAndAppendResult()
{
    appendMode_ = true;
    QDialog::accept();
}

void dlgValueRange::resetVisible()
{
    showItemFields(element_->currentIndex(), {value_, start_, end_, step_, nstep_}, labels_, table_, buttons_, spacer_,
                   main_);
}

// The fields are shown or hidden first, so that the focus is set on the form as it stands for the
// new kind.
void dlgValueRange::selectVisible()
{
    resetVisible();
    focusItemField(element_->currentIndex(), start_, value_);
}

void dlgValueRange::appendValue() { appendTableRow(table_); }
void dlgValueRange::removeValues() { removeTableRows(table_); }
void dlgValueRange::moveValuesUp() { moveTableRowsUp(table_); }
void dlgValueRange::moveValuesDown() { moveTableRowsDown(table_); }

// Delete arrives here only if the focused child did not use it up, as a line edit does while
// typing. Every key counts as handled and QDialog's own handler is not called, so its Enter and
// Escape actions do not run from here.
void dlgValueRange::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && table_->selectionModel())
        removeTableRows(table_);
    event->accept();
}
