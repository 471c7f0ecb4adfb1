/*
 * Decides what editing a command does and carries it out. The tests turn the dynamic type of the
 * command into a class name, and the registry turns that name into the factory that opens the
 * editor. Route joins the two steps and gives no answer when the object editor should be used.
 * EditCommand and the route installed in dmsCommand both go through it. The registry starts empty,
 * so a command with an editor of its own is refused until RegisterCommandEditor has been called
 * for its class.
 */
#include "analysis/commands/CommandEditors.h"

#include <map>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComCondChangeSys.h"
#include "analysis/commands/dmsComDoReforms.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComList.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComPosTrace.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"

namespace command_editors {
namespace {

using M = Opening;

// The first column holds registry keys, so its names must match those in kTests letter for letter.
// Route does not read this table; it serves EditorTable and the check for missing editors.
const std::vector<EditorRow> kTable = {
    {"dmsComBoundaryProblem", "dlgCommandBoundProblem", M::Modeless},
    {"dmsComCondChangeUser", "dlgCommandCondition", M::Modeless},
    {"dmsComDoReforms", "dlgCommandReforms", M::Modeless},
    {"dmsComDynamicsSys", "dlgIntegratorParameters", M::Modal},
    {"dmsComDynamicsVariant", "vd::window::DynamicsDialog", M::Modeless},
    {"dmsComIdentification", "vd::window::IdentificationDialog", M::Modeless},
    {"dmsComList", "dlgCommandList", M::Modeless},
    {"dmsComMonteCarlo", "dlgCommandMonteCarlo", M::Modeless},
    {"dmsComNonlinearVibration", "dlgCommandNonlinearVibration", M::Modeless},
    {"dmsComNormalModesUser", "dlgCommandNormalModes", M::Modeless},
    {"dmsComOptimizeComplex", "dlgCommandOptimizeComplex", M::Modeless},
    {"dmsComOptimizeHookeJeeves", "dlgCommandHookeJeeves", M::Modeless},
    {"dmsComParametricSweep", "dlgCommandParametric", M::Modeless},
    {"dmsComPosTraceUser", "dlgCommandPosTrace", M::Modeless},
    {"dmsComSensitivity", "vd::window::SensitivityDialog", M::Modeless},
    {"dmsComSensitivityHC", "vd::window::SensitivityHCDialog", M::Modeless},
    {"dmsComVibration", "dlgCommandVibration", M::Modeless},
};

// The cast also succeeds for classes derived from T, which is why the order of the tests matters.
template <class T>
bool Is(dmsCommand& command)
{
    return dynamic_cast<T*>(&command) != nullptr;
}

// The class of a command's own editing, most derived first: a class that opens nothing is tested
// before the base whose editor it would otherwise inherit.
struct ClassTest {
    const char* commandClass;
    bool (*matches)(dmsCommand&);
};
// The first match wins. A dmsComPosTraceUser stops at its own row, while any other dmsComPosTrace
// reaches the row below it and opens nothing.
const ClassTest kTests[] = {
    {"-", &Is<dmsComNormalModesSys>},
    {"-", &Is<dmsComCondChangeSys>},
    {"dmsComPosTraceUser", &Is<dmsComPosTraceUser>},
    {"-", &Is<dmsComPosTrace>},
    {"dmsComBoundaryProblem", &Is<dmsComBoundaryProblem>},
    {"dmsComCondChangeUser", &Is<dmsComCondChangeUser>},
    {"dmsComDoReforms", &Is<dmsComDoReforms>},
    {"dmsComDynamicsSys", &Is<dmsComDynamicsSys>},
    {"dmsComDynamicsVariant", &Is<dmsComDynamicsVariant>},
    {"dmsComIdentification", &Is<dmsComIdentification>},
    {"dmsComList", &Is<dmsComList>},
    {"dmsComMonteCarlo", &Is<dmsComMonteCarlo>},
    {"dmsComNonlinearVibration", &Is<dmsComNonlinearVibration>},
    {"dmsComNormalModesUser", &Is<dmsComNormalModesUser>},
    {"dmsComOptimizeComplex", &Is<dmsComOptimizeComplex>},
    {"dmsComOptimizeHookeJeeves", &Is<dmsComOptimizeHookeJeeves>},
    {"dmsComParametricSweep", &Is<dmsComParametricSweep>},
    {"dmsComSensitivityHC", &Is<dmsComSensitivityHC>},
    {"dmsComSensitivity", &Is<dmsComSensitivity>},
    {"dmsComVibration", &Is<dmsComVibration>},
};

// Created on the first call, so registration works even from a static initialiser elsewhere.
// std::less<> lets find and count take a string_view without building a string.
std::map<std::string, EditorFactory, std::less<>>& registry()
{
    static std::map<std::string, EditorFactory, std::less<>> factories;
    return factories;
}

}  // namespace

const std::vector<EditorRow>& EditorTable() { return kTable; }

void RegisterCommandEditor(std::string_view commandClass, EditorFactory factory)
{
    // Registering a class again replaces its factory, and taking out a class that has none changes
    // nothing.
    if (factory)
        registry()[std::string(commandClass)] = std::move(factory);
    else if (auto it = registry().find(commandClass); it != registry().end())
        registry().erase(it);
}

bool HasCommandEditor(std::string_view commandClass) { return registry().count(commandClass) != 0; }

std::vector<std::string> MissingCommandEditors()
{
    std::vector<std::string> missing;
    for (const EditorRow& row : kTable)
        if (!HasCommandEditor(row.commandClass))
            missing.emplace_back(row.commandClass);
    return missing;
}

std::string EditorClassOf(dmsCommand& command)
{
    for (const ClassTest& test : kTests)
        if (test.matches(command))
            return test.commandClass;
    return {};
}

namespace {
// The route's answer: nothing for the object editor.
std::optional<bool> Route(dmsCommand& command, std::function<void(bool)> closed)
{
    // No answer and false are different results: after false the caller must not fall back to the
    // object editor.
    const std::string commandClass = EditorClassOf(command);
    if (commandClass.empty())
        return std::nullopt;
    if (commandClass == "-") {
        // No window will open, so the callback runs at once; a caller waiting for the close would
        // otherwise never go on.
        if (closed)
            closed(true);
        return true;
    }
    auto it = registry().find(commandClass);
    if (it == registry().end()) {
        std::string name;
        command.GetFullName(name, '.', nullptr);
        logErrorArg(4, 10, name);
        return false;
    }
    // A copy: the editor may register or remove editors while it runs.
    const EditorFactory factory = it->second;
    return factory(command, std::move(closed));
}
}  // namespace

bool EditCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    // Route gets a copy because closed is still needed below. When Route has no answer it has not
    // called the copy, so the callback runs once.
    if (std::optional<bool> answer = Route(command, closed))
        return *answer;
    // The qualified name skips virtual dispatch, so the call cannot come back through
    // dmsCommand::Edit and the route installed below.
    const bool shown = command.dmsPassport::Edit();
    if (closed)
        closed(shown);
    return shown;
}

void InstallCommandEditing()
{
    // Hands on the optional itself, so that dmsCommand can tell a class without a row from a
    // refused edit. The callback is empty, and Route tests for that before calling it.
    dmsCommand::SetEditRoute([](dmsCommand& command) { return Route(command, {}); });
}

}  // namespace command_editors
