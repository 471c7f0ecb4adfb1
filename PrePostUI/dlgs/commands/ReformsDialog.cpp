#include "PrePostUI/dlgs/commands/ReformsDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_map>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/NameListModels.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "shell/platform/QtBridge.h"

using namespace vd::window;

namespace {

constexpr int kReformType = 1019;

const ObjectSequenceDialog::Texts kReformTexts = {
    "dlgCommandReforms",
    "Настройка команды «Выполнить реформы»",
    "Имя команды:",
    "Список реформ",
    "Добавить выделенные реформы в список реформ",
    "Переместить реформы выше",
    "Переместить реформы ниже",
    "Удалить реформы",
    "Не удалось сохранить данные команды:",
    kReformType,
};

QToolButton* iconButton(QWidget* parent, const char* name, const char* icon, const char* tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(28, 28);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(QString::fromUtf8(tip));
    return button;
}

}  // namespace

namespace vd::window {

ObjectSequenceDialog::ObjectSequenceDialog(dmsPassport* command, const Texts& texts, QString helpKey, QWidget* parent)
    : CommandDialog(command, std::move(helpKey), parent), texts_(texts)
{
    setupUi();
    availableModel_ = new ModelList(available_);
    availableModel_->setEditable(false);
    chosenModel_ = new ModelList(available_);
    chosenModel_->setCellsEditable(true);
    setupListView(available_, availableModel_);
    setupListView(chosen_, chosenModel_);
    connect(append_, &QPushButton::clicked, this, &ObjectSequenceDialog::appendOutput);
    connect(available_, &QListView::doubleClicked, this, &ObjectSequenceDialog::appendOutput);
    connect(remove_, &QToolButton::clicked, this, &ObjectSequenceDialog::removeOutput);
    connect(up_, &QToolButton::clicked, this, &ObjectSequenceDialog::moveOutputUp);
    connect(down_, &QToolButton::clicked, this, &ObjectSequenceDialog::moveOutputDown);
    connect(commandField_, &QLineEdit::editingFinished, this, &ObjectSequenceDialog::validateCommandName);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::modificationChanged, accept_, &QWidget::setDisabled);
}

void ObjectSequenceDialog::load()
{
    prepareCommand(commandField_);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    candidates_ = offeredObjects();
    offered_ = static_cast<int>(candidates_.size());
    mapListToRows();
    beginEditing();
}

void ObjectSequenceDialog::mapListToRows()
{
    std::vector<int> chosenRows;
    if (dmsPassport* c = command())
        if (auto* list = dynamic_cast<dmsEnumList*>(c->GetParamRaw(0)))
            if (auto* items = dynamic_cast<dmsList*>(list->GetParamRaw(0))) {
                std::unordered_map<dmsPassport*, int> index;
                for (int i = 0; i < offered_; ++i)
                    index.emplace(candidates_[static_cast<std::size_t>(i)], i);
                for (int i = 0; i < items->Size(); ++i) {
                    dmsPassport* element = items->GetParamRaw(i);
                    if (!element)
                        continue;
                    auto found = index.find(element);
                    if (found == index.end()) {
                        // Not offered on the left, but the command holds it: it stays in the list.
                        found = index.emplace(element, static_cast<int>(candidates_.size())).first;
                        candidates_.push_back(element);
                    }
                    chosenRows.push_back(found->second);
                }
            }
    QStringList names;
    for (dmsPassport* candidate : candidates_)
        names << ui::objectNameText(candidate);
    std::vector<int> offeredRows;
    for (int i = 0; i < offered_; ++i)
        offeredRows.push_back(i);
    availableModel_->setNames(names);
    availableModel_->setRows(std::move(offeredRows));
    chosenModel_->setNames(names);
    chosenModel_->setRows(std::move(chosenRows));
}

void ObjectSequenceDialog::setupUi()
{
    setObjectName(QString::fromLatin1(texts_.objectName));
    resize(720, 420);
    setWindowTitle(QString::fromUtf8(texts_.title));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout"));
    main->setSpacing(9);
    commandField_ = addCommandNameRow(this, main, QString::fromUtf8(texts_.nameLabel), "label");

    auto* group = new QGroupBox(QString::fromUtf8(texts_.groupTitle), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    groupLayout->setSpacing(3);
    auto* lists = new QHBoxLayout();
    lists->setObjectName(QStringLiteral("horizontalLayout_3"));
    lists->setSpacing(3);
    available_ = new QListView(group);
    available_->setObjectName(QStringLiteral("table_input"));
    chosen_ = new QListView(group);
    chosen_->setObjectName(QStringLiteral("table_output"));
    lists->addWidget(available_);
    lists->addWidget(chosen_);
    groupLayout->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(3);
    append_ = new QPushButton(QStringLiteral("Добавить выделенные"), group);
    append_->setObjectName(QStringLiteral("button_output_append"));
    append_->setMinimumHeight(28);
    append_->setIcon(QIcon(QStringLiteral(":/icons/add_sequence.png")));
    append_->setIconSize(QSize(24, 24));
    append_->setToolTip(QString::fromUtf8(texts_.appendTip));
    buttons->addWidget(append_);
    buttons->addStretch(1);
    up_ = iconButton(group, "button_output_up", ":/icons/move_up.png", texts_.upTip);
    down_ = iconButton(group, "button_output_down", ":/icons/move_down.png", texts_.downTip);
    remove_ = iconButton(group, "button_output_remove", ":/icons/remove.png", texts_.removeTip);
    buttons->addWidget(up_);
    buttons->addWidget(down_);
    buttons->addWidget(remove_);
    groupLayout->addLayout(buttons);
    main->addWidget(group, 1);

    addAcceptRejectRow(this, main, accept_, reject_)->setObjectName(QStringLiteral("horizontalLayout_4"));

    QWidget* order[] = {commandField_, available_, chosen_, append_, up_, down_, remove_, accept_, reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ObjectSequenceDialog::appendOutput() { chosenModel_->appendRows(available_->selectionModel()->selectedRows(0)); }

void ObjectSequenceDialog::removeOutput() { removeTableRows(chosen_); }
void ObjectSequenceDialog::moveOutputUp() { moveTableRowsUp(chosen_); }
void ObjectSequenceDialog::moveOutputDown() { moveTableRowsDown(chosen_); }

void ObjectSequenceDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && chosen_->selectionModel() && chosen_->selectionModel()->hasSelection())
        removeTableRows(chosen_);
    event->accept();
}

bool ObjectSequenceDialog::acceptStep()
{
    const QString caption = QString::fromUtf8(texts_.errorCaption);
    if (!invalidFields().isEmpty()) {
        showError(fieldReport({commandField_}), caption);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    const NewEnumList made = attachNewEnumList(0, texts_.elementType, c);
    int entry = 0;
    for (int row : chosenModel_->rows())
        if (row >= 0 && row < static_cast<int>(candidates_.size()))
            made.items->SetElement(entry++, candidates_[static_cast<std::size_t>(row)]);
    return finishEdits(made.list->Update(), caption);
}

}  // namespace vd::window

dlgCommandReforms::dlgCommandReforms(dmsPassport* command, QWidget* parent)
    : ObjectSequenceDialog(command, kReformTexts, QStringLiteral("!#@COMMAND___DO_REFORMS@#!"), parent)
{
    load();
}

std::vector<dmsPassport*> dlgCommandReforms::offeredObjects() const
{
    std::vector<dmsPassport*> out;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return out;
    for (dmsPassport* object : store->objectList.Objects())
        if (object && object->TypeCode() == kReformType && isPickable(object->ListOrdinal()))
            out.push_back(object);
    return out;
}

dlgCommandReforms* openReformsDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandReforms(command, frameWidget());
    dialog->show();
    return dialog;
}
