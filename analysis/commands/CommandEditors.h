// The editors of the analysis commands: which editor each command class opens, and the registry into
// which the interface puts the editors it has. Editing a command of a class whose editor is not there
// yet is refused with a message naming the command; classes outside the table keep the object editor.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class dmsCommand;

namespace command_editors {

// How an editor is opened: shown and left to itself, or run until it closes.
enum class Opening { Modeless, Modal };

// One row of the table: the command class, the editor it opens and how.
struct EditorRow {
    const char* commandClass;
    const char* editor;
    Opening opening;
};
// The seventeen classes that open an editor of their own (the seven dynamics variants share one row).
const std::vector<EditorRow>& EditorTable();

// Opens the editor for the command. closed, when given, is called once the editor has closed, with
// whether the user accepted it; an editor that has nothing to show calls it at once. The answer is
// whether the editor was shown (modeless) or has closed (modal).
using EditorFactory = std::function<bool(dmsCommand& command, std::function<void(bool accepted)> closed)>;
// An empty factory takes the class's editor out again.
void RegisterCommandEditor(std::string_view commandClass, EditorFactory factory);
bool HasCommandEditor(std::string_view commandClass);
// The classes of the table whose editor is not registered, in table order.
std::vector<std::string> MissingCommandEditors();

// What editing the command does: the class of its row (its editor), "" for the object editor, or "-"
// for a class that opens nothing.
std::string EditorClassOf(dmsCommand& command);

// Edits the command as its class says (the route that dmsCommand::Edit takes). Without a registered
// editor (4,10) names the command and the answer is false; closed is not called then.
bool EditCommand(dmsCommand& command, std::function<void(bool accepted)> closed = {});

// Makes EditCommand the editing route of every command.
void InstallCommandEditing();

}  // namespace command_editors
