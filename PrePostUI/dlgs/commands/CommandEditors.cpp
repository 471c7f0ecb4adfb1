#include "PrePostUI/dlgs/commands/CommandEditors.h"

#include <QDialog>

#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "model/commands/dmsCommand.h"

namespace vd::window {

std::vector<std::pair<std::string_view, CommandDialogFactory>> commandDialogFactories()
{
    return {{"dmsComNormalModesUser", &editNormalModesCommand}};
}

bool editNormalModesCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    dlgCommandNormalModes* dialog = openNormalModesDialog(&command);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    return true;
}

}  // namespace vd::window
