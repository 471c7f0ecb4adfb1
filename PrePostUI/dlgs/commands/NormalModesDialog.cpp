#include "PrePostUI/dlgs/commands/NormalModesDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"

using namespace vd::window;

dlgCommandNormalModes::dlgCommandNormalModes(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___NORMAL_MODES@#!"), parent)
{
    setupUi();
    connect(commandField_, &QLineEdit::editingFinished, this, &dlgCommandNormalModes::validateCommandName);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::modificationChanged, accept_, &QWidget::setDisabled);
    prepareCommand(commandField_);
    if (command)
        damping_->setChecked(isFlagValue(command->GetParamRaw(0), kYesDamping));
    beginEditing();
}

void dlgCommandNormalModes::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("dlgCommandNormalModes"));
    resize(400, 120);
    setStyleSheet(QString::fromUtf8(kShortCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout_2"));
    main->setSpacing(9);
    auto* nameRow = new QHBoxLayout();
    nameRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    nameRow->setSpacing(3);
    const QMargins margins = nameRow->contentsMargins();
    nameRow->setContentsMargins(margins.left(), margins.top(), margins.right(), 5);
    auto* label = new QLabel(QStringLiteral("Имя команды:"), this);
    label->setObjectName(QStringLiteral("label_11"));
    nameRow->addWidget(label);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    commandField_->setMinimumHeight(26);
    nameRow->addWidget(commandField_);
    main->addLayout(nameRow);
    damping_ = new QCheckBox(QStringLiteral("Учитывать демпфирование"), this);
    damping_->setObjectName(QStringLiteral("damping"));
    main->addWidget(damping_);
    main->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(3);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    accept_ = new QPushButton(QStringLiteral("Да"), this);
    accept_->setObjectName(QStringLiteral("button_accept"));
    accept_->setMinimumHeight(26);
    accept_->setDefault(true);
    buttons->addWidget(accept_);
    reject_ = new QPushButton(QStringLiteral("Отмена"), this);
    reject_->setObjectName(QStringLiteral("button_reject"));
    reject_->setMinimumHeight(26);
    buttons->addWidget(reject_);
    main->addLayout(buttons);
    setWindowTitle(QStringLiteral("Настройка расчета собственных форм и частот"));
    setTabOrder(commandField_, damping_);
    setTabOrder(damping_, accept_);
    setTabOrder(accept_, reject_);
    connect(accept_, &QPushButton::clicked, this, &dlgCommandNormalModes::accept);
    connect(reject_, &QPushButton::clicked, this, &dlgCommandNormalModes::reject);
}

bool dlgCommandNormalModes::acceptStep()
{
    if (!invalidFields().isEmpty()) {
        showError(fieldReport({commandField_}));
        return false;
    }
    applyCommandName(command(), ui::modelText(commandField_->text()));
    const bool ok = attachFlagObject(0, damping_->isChecked(), kYesDamping, command());
    return finishEdits(ok);
}

dlgCommandNormalModes* openNormalModesDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandNormalModes(command, frameWidget());
    dialog->show();
    return dialog;
}
