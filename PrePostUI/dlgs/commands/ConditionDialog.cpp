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

QVBoxLayout* ConditionTableDialog::buildNameAndTable()
{
    auto* main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout_2"));
    main->setSpacing(9);
    commandField_ = addCommandNameRow(this, main, QStringLiteral("Имя команды:"), "label_11");
    conditions_ = new QTableView(this);
    conditions_->setObjectName(QStringLiteral("conditions"));
    main->addWidget(conditions_, 1);
    return main;
}

void ConditionTableDialog::buildMainCommandFoot(QVBoxLayout* main, const QString& useAsMainText)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout"));
    useAsMain_ = new CheckBox(frame);
    useAsMain_->setText(useAsMainText);
    useAsMain_->setObjectName(QStringLiteral("useAsMain"));
    frameLayout->addWidget(useAsMain_);
    main->addWidget(frame);
    addAcceptRejectRow(this, main, accept_, reject_)->setObjectName(QStringLiteral("horizontalLayout"));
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
    connectFrameEvents(this, &ConditionTableDialog::pickObject, accept_);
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
    for (const ConditionRow& row : model_->rows())
        addCell(lines, QStringLiteral("Таблица условий:"), r++, 0, row.valueStatus,
                QStringLiteral("Необходимо указать значение условия"));
    addLine(report, lines);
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
    QVBoxLayout* main = buildNameAndTable();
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
    buildMainCommandFoot(
        main, QStringLiteral("Использовать в качестве главной команды изменения текущего состояния механизма"));
    chainTabOrder({commandField_, conditions_, pointBefore_, pointAfter_, useAsMain_, accept_, reject_});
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
