#include "PrePostUI/dlgs/commands/NormalModesDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"
#include "ui_NormalModesDialog.h"

using namespace vd::window;

dlgCommandNormalModes::dlgCommandNormalModes(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___NORMAL_MODES@#!"), parent),
      ui_(std::make_unique<Ui::dlgCommandNormalModes>())
{
    ui_->setupUi(this);
    connect(ui_->command, &QLineEdit::editingFinished, this, &dlgCommandNormalModes::validateCommandName);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::modificationChanged, ui_->button_accept, &QWidget::setDisabled);
    prepareCommand(ui_->command);
    if (command)
        ui_->damping->setChecked(isFlagValue(command->GetParamRaw(0), kYesDamping));
    beginEditing();
}

dlgCommandNormalModes::~dlgCommandNormalModes() = default;

QLineEdit* dlgCommandNormalModes::commandField() const { return ui_->command; }
QCheckBox* dlgCommandNormalModes::damping() const { return ui_->damping; }
QPushButton* dlgCommandNormalModes::acceptButton() const { return ui_->button_accept; }
QPushButton* dlgCommandNormalModes::rejectButton() const { return ui_->button_reject; }

bool dlgCommandNormalModes::acceptStep()
{
    if (!invalidFields().isEmpty()) {
        showError(fieldReport({ui_->command}));
        return false;
    }
    applyCommandName(command(), ui::modelText(ui_->command->text()));
    const bool ok = attachFlagObject(0, ui_->damping->isChecked(), kYesDamping, command());
    return finishEdits(ok);
}

dlgCommandNormalModes* openNormalModesDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandNormalModes(command, frameWidget());
    dialog->show();
    return dialog;
}
