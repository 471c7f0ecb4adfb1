// The editor of a natural modes and frequencies command: its name and whether damping is taken into account
// (parameter 0, the flag "yesDamping", or no flag at all).
#pragma once

#include <memory>

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace Ui {
class dlgCommandNormalModes;
}

class dlgCommandNormalModes : public vd::window::CommandDialog {
    Q_OBJECT
public:
    static constexpr int kYesDamping = 2311;

    explicit dlgCommandNormalModes(dmsPassport* command, QWidget* parent = nullptr);
    ~dlgCommandNormalModes() override;

    QLineEdit* commandField() const;
    QCheckBox* damping() const;
    QPushButton* acceptButton() const;
    QPushButton* rejectButton() const;

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }

protected:
    bool acceptStep() override;

private:
    // The widgets of the form NormalModesDialog.ui.
    std::unique_ptr<Ui::dlgCommandNormalModes> ui_;
};

// Shows a new editor of the command, modeless, over the frame window; it deletes itself when it closes.
dlgCommandNormalModes* openNormalModesDialog(dmsPassport* command);
