// The editor of a command sequence: the nestable commands of the project before it, copied into the sequence in
// the order they shall run (the same command may run several times).
#pragma once

#include "PrePostUI/dlgs/commands/ReformsDialog.h"

class dlgCommandList : public vd::window::ObjectSequenceDialog {
    Q_OBJECT
public:
    explicit dlgCommandList(dmsPassport* command, QWidget* parent = nullptr);

protected:
    std::vector<dmsPassport*> offeredObjects() const override;
};

dlgCommandList* openCommandListDialog(dmsPassport* command);
