// The editor of a natural modes and frequencies command: its name and whether damping is taken into account
// (parameter 0, the flag "yesDamping", or no flag at all).
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class dlgCommandNormalModes : public vd::window::CommandDialog {
    Q_OBJECT
public:
    static constexpr int kYesDamping = 2311;

    explicit dlgCommandNormalModes(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QCheckBox* damping() const { return damping_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }

protected:
    bool acceptStep() override;

private:
    void setupUi();

    QLineEdit* commandField_ = nullptr;
    QCheckBox* damping_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

// Shows a new editor of the command, modeless, over the frame window; it deletes itself when it closes.
dlgCommandNormalModes* openNormalModesDialog(dmsPassport* command);
