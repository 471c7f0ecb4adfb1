#include "PrePostUI/dlgs/commands/ConditionDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/ConditionModel.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;
constexpr int kCondChangeMethod = 5554;

// The unit the dialog on screen asks picked scalars for (one pick filter for the dialog class).
Unit& conditionPickKey()
{
    static Unit key;
    return key;
}

bool isConditionValuePickable(dmsPassport* object)
{
    if (!object || object->TypeCode() != kScalarType || !isPickable(object->ListOrdinal()))
        return false;
    const ui::NameAndUnit named = ui::referenceNameAndUnit(object);
    return named.unit.sameDimension(conditionPickKey());
}

}  // namespace

namespace vd::window {

dmsPassport* mainCommandOf(int methodCode)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    for (dmsPassport* object : store->activeSettings)
        if (object && object->MethodCode() == methodCode)
            return object;
    return nullptr;
}

void setMainCommand(dmsPassport* command, bool main)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !command)
        return;
    if (main) {
        if (dmsPassport* former = mainCommandOf(command->MethodCode()); former && former != command)
            store->RemoveActiveSetting(former);
        store->SetActiveSetting(command);
    } else {
        store->RemoveActiveSetting(command);
    }
    // The system's condition change and the frame's position trace read the published settings.
    store->PublishActiveSettings();
}

ConditionTableDialog::ConditionTableDialog(dmsPassport* command, QString helpKey, bool namesOnPick, QWidget* parent)
    : CommandDialog(command, std::move(helpKey), parent), namesOnPick_(namesOnPick)
{
}

void ConditionTableDialog::buildTable(QWidget* parent)
{
    conditions_ = new QTableView(parent);
    conditions_->setObjectName(QStringLiteral("conditions"));
}

void ConditionTableDialog::connectTable()
{
    model_ = new ModelCondition(conditions_);
    setupTableView(conditions_, model_);
    setComboDelegate(conditions_, 1, conditionValueTypeNames());
    connect(conditions_, &QTableView::clicked, this, &ConditionTableDialog::editCondition);
    connect(conditions_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ConditionTableDialog::selectCondition);
    connect(commandField_, &QLineEdit::editingFinished, this, &ConditionTableDialog::validateCommandName);
    if (EventHandler* handler = eventHandler()) {
        connect(handler, &EventHandler::pickedObject, this, &ConditionTableDialog::pickObject);
        connect(handler, &EventHandler::modificationChanged, accept_, &QWidget::setDisabled);
    }
}

void ConditionTableDialog::editCondition(const QModelIndex& index)
{
    if (index.column() == 1)
        conditions_->edit(index);
}

void ConditionTableDialog::selectCondition()
{
    const QModelIndex current = conditions_->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    pickKey_ = model_->cellUnit(current);
    conditionPickKey() = pickKey_;
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(kMsgPickFilter, kScalarType, reinterpret_cast<std::intptr_t>(&isConditionValuePickable));
}

void ConditionTableDialog::pickObject(dmsPassport* pObject)
{
    conditionPickKey() = pickKey_;
    const QModelIndex current = conditions_->selectionModel()->currentIndex();
    if (!isConditionValuePickable(pObject) || !current.isValid())
        return;
    conditions_->setFocus(Qt::OtherFocusReason);
    pickIntoConditionCell(*model_, model_->index(current.row(), 2),
                          namesOnPick_ ? ui::fullNameText(pObject) : ui::objectCellText(pObject).text);
    conditions_->selectRow(current.row());
}

bool ConditionTableDialog::checkTable()
{
    QString report = fieldReport({commandField_});
    QString lines;
    int r = 0;
    for (const ConditionRow& row : model_->rows()) {
        if (row.valueStatus != kCellValid && row.valueStatus != kCellNotApplicable) {
            if (lines.isEmpty())
                lines = QStringLiteral("Таблица условий:");
            lines += QStringLiteral("\nСтрока %1, столбец %2: ").arg(r).arg(0);
            lines += row.valueStatus == kCellEmpty ? QStringLiteral("Необходимо указать значение условия")
                                                   : QString::fromStdString(cellStatusTip(row.valueStatus));
        }
        ++r;
    }
    if (!lines.isEmpty())
        report += (report.isEmpty() ? QString() : QStringLiteral("\n")) + lines;
    if (report.isEmpty())
        return true;
    showError(report);
    return false;
}

bool ConditionTableDialog::finishWithMain(bool ok, int methodCode)
{
    (void)methodCode;
    if (!finishEdits(ok))
        return false;
    setMainCommand(command(), useAsMain_->isChecked());
    return true;
}

}  // namespace vd::window

dlgCommandCondition::dlgCommandCondition(dmsPassport* command, QWidget* parent)
    : ConditionTableDialog(command, QStringLiteral("!#@COMMAND___CONDITION_CHANGE@#!"), false, parent)
{
    setupUi();
    connectTable();
    prepareCommand(commandField_);
    if (dmsPassport* c = this->command()) {
        useAsMain_->setChecked(mainCommandOf(kCondChangeMethod) == c);
        model_->setPickLimit(pickLimit().ordinal());
        fillConditionModel(conditionEntries(c->GetParamRaw(0)), *model_);
        pointBefore_->setChecked(isFlagValue(c->GetParamRaw(1), kYes));
        pointAfter_->setChecked(isFlagValue(c->GetParamRaw(2), kYes));
    }
    beginEditing();
}

void dlgCommandCondition::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandCondition"));
    resize(600, 480);
    setWindowTitle(QStringLiteral("Изменение текущего состояния механизма"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout_2"));
    main->setSpacing(9);
    auto* nameRow = new QHBoxLayout();
    nameRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    nameRow->setSpacing(3);
    auto* label = new QLabel(QStringLiteral("Имя команды:"), this);
    label->setObjectName(QStringLiteral("label_11"));
    nameRow->addWidget(label);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    commandField_->setMinimumHeight(26);
    nameRow->addWidget(commandField_);
    main->addLayout(nameRow);
    buildTable(this);
    main->addWidget(conditions_, 1);
    auto* group = new QGroupBox(QStringLiteral("Вывод информации"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    groupLayout->setSpacing(3);
    pointBefore_ = new QCheckBox(QStringLiteral("Вывод перед командой"), group);
    pointBefore_->setObjectName(QStringLiteral("pointBefore"));
    pointAfter_ = new QCheckBox(QStringLiteral("Вывод после команды"), group);
    pointAfter_->setObjectName(QStringLiteral("pointAfter"));
    groupLayout->addWidget(pointBefore_);
    groupLayout->addWidget(pointAfter_);
    groupLayout->addStretch(1);
    main->addWidget(group);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout"));
    useAsMain_ = new CheckBox(frame);
    useAsMain_->setText(
        QStringLiteral("Использовать в качестве главной команды изменения текущего состояния механизма"));
    useAsMain_->setObjectName(QStringLiteral("useAsMain"));
    frameLayout->addWidget(useAsMain_);
    main->addWidget(frame);
    addAcceptRejectRow(this, main, accept_, reject_)->setObjectName(QStringLiteral("horizontalLayout"));
    QWidget* order[] = {commandField_, conditions_, pointBefore_, pointAfter_, useAsMain_, accept_, reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool dlgCommandCondition::acceptStep()
{
    if (!checkTable())
        return false;
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = writeConditionModel(0, *model_, c);
    ok = ok && attachFlagObject(1, pointBefore_->isChecked(), kYes, c);
    ok = ok && attachFlagObject(2, pointAfter_->isChecked(), kYes, c);
    return finishWithMain(ok, kCondChangeMethod);
}

dlgCommandCondition* openConditionChangeDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandCondition(command, frameWidget());
    dialog->show();
    return dialog;
}
