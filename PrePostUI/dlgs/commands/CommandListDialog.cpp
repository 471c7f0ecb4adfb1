/*
 * Supplies the object sequence dialog with what is particular to a list of commands: its texts,
 * its help key and the commands that may be added. The base class does the rest, asking
 * offeredObjects for the candidates.
 */
#include "PrePostUI/dlgs/commands/CommandListDialog.h"

#include "model/commands/dmsCommand.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/QtBridge.h"

using namespace vd::window;

namespace {

// Filled by position, so the entries must keep the order of the fields in Texts.
const ObjectSequenceDialog::Texts kSequenceTexts = {
    "dlgCommandList",
    "Настройка последовательности команд",
    "Имя последовательности:",
    "Последовательность команд",
    "Добавить выделенные команды в последовательность",
    "Переместить команду выше",
    "Переместить команду ниже",
    "Удалить команду",
    "Не удалось сохранить данные последовательности команд:",
    1801,
};

}  // namespace

dlgCommandList::dlgCommandList(dmsPassport* command, QWidget* parent)
    : ObjectSequenceDialog(command, kSequenceTexts, QStringLiteral("!#@COMMAND___LIST_COMMAND@#!"), parent)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // this class's overrides.
    load();
}

std::vector<dmsPassport*> dlgCommandList::offeredObjects() const
{
    std::vector<dmsPassport*> out;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return out;
    store->CollectModelLists();
    for (dmsPassport* object : store->modelLists.commands) {
        auto* other = dynamic_cast<dmsCommand*>(object);
        // The null test comes first because CanBeNested is called through the cast pointer. The
        // edited list itself is left out, so it cannot be put inside itself. With A and B owned by
        // the root and C owned by A, editing B can offer A but neither B nor C.
        if (!other || object == command() || !isPickable(object->ListOrdinal()) || !other->CanBeNested() ||
            object->GetOwner() != static_cast<dmsPassport*>(store->Root()))
            continue;
        out.push_back(object);
    }
    return out;
}

// Makes a new dialog on every call; editWith looks for an open one before it comes here.
dlgCommandList* openCommandListDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandList(command, frameWidget());
    dialog->show();
    return dialog;
}
