// dmsCommand: the base of every analysis command (type COMMAND). A command is a model object that
// is declared in model text, checked by Verify and run by Execute; the frame, a command sequence or
// another command starts it. Also the message helpers the commands use to report numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "model/core/ParameterVariation.h"
#include "model/core/dmsPassport.h"

class dmsCommand : public dmsPassport, public ExecutableCommand {
public:
    // Type COMMAND with the class's method code; kindCode is a constant of the command class.
    dmsCommand(int methodCode, std::int32_t kindCode);
    ~dmsCommand() override;

    // Whether the command integrates the equations of motion in time.
    virtual bool IsTimeIntegration() const { return false; }
    // Progress of the running command in percent.
    virtual int Progress() const { return 100; }
    // Runs the command; true on success.
    bool Execute() override { return true; }
    // Whether the command may run inside another command (a sequence member or the calculation
    // command of an analysis).
    virtual bool CanBeNested() const { return true; }
    // Opens the command's editor through the editing route of the analysis layer (the editor of its
    // class); without a route, or where the route keeps it, the object editor of every model object.
    bool Edit() override;

    // The editing route: the answer of Edit, or nothing for the object editor.
    using EditRoute = std::function<std::optional<bool>(dmsCommand& command)>;
    static void SetEditRoute(EditRoute route);

    // The command kind code of the class (302 for every dynamics command).
    const std::int32_t kindCode;
    // The model change counter at which the command's results were made; 0 while it has none.
    std::uint64_t resultsStamp = 0;
};

// The command the user started (null when none runs); set by whoever starts a run, cleared by a
// command whose run was refused.
dmsCommand* RunningCommand();
void SetRunningCommand(dmsCommand* command);

// Logs (group, code) and fills its next placeholder with the value formatted "%f".
void logErrorWithValue(int group, int code, double value);
// Fills the next placeholder of the current message with the value formatted "%f".
void ReportValue(double value);
// Logs (group, code) and fills @1 to @4 with the four texts in order.
void logErrorArgs4(int group, int code, std::string_view text1, std::string_view text2, std::string_view text3,
                   std::string_view text4);
