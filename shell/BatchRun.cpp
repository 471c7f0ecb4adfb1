#include "shell/BatchRun.h"

#include <new>

#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "project/ResultsHistory.h"
#include "shell/vdManager_5s.h"

namespace {

// The command runs as the one the user started; an object of the command type that is no command
// class of this program cannot run.
bool ExecuteCommand(dmsPassport& object)
{
    auto* command = dynamic_cast<dmsCommand*>(&object);
    if (!command) {
        logUtf8Message("E: Команда @1 не выполнена: эта версия программы пока не выполняет команды этого вида");
        addMessageArg(FullDottedName(&object));
        return false;
    }
    SetRunningCommand(command);
    const bool done = command->Execute();
    SetRunningCommand(nullptr);
    return done;
}

// An allocation failure while the model is prepared or the command runs ends the run with a message
// naming the command (the objects that build tables name themselves).
template <class Step>
bool WithinMemory(const std::string& name, Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        SetRunningCommand(nullptr);
        logUtf8Message("E: Для расчёта по команде @1 не хватило памяти");
        addMessageArg(name);
        return false;
    }
}

}  // namespace

BatchResult RunProjectCommand(vdManager_5s& manager, const std::string& name)
{
    dmsObjectStore* store = manager.Store();
    assembly* root = store ? store->Root() : nullptr;
    dmsPassport* object = root && !name.empty() ? root->FindChild(name) : nullptr;
    if (!object) {
        logUtf8Message("E: Команда @1 не найдена в модели");
        addMessageArg(name);
        flushMessages();
        return BatchResult::NotRun;
    }
    if (object->TypeCode() != typecode::COMMAND) {
        logUtf8Message("E: Объект @1 не является командой расчёта");
        addMessageArg(name);
        flushMessages();
        return BatchResult::NotRun;
    }
    if (!WithinMemory(name, [&] { return manager.PrepareCalculation(); })) {
        logUtf8Message("E: Модель не подготовлена к расчёту, команда @1 не выполнена");
        addMessageArg(name);
        flushMessages();
        return BatchResult::NotRun;
    }
    const bool done = WithinMemory(name, [&] { return ExecuteCommand(*object); });
    if (!done) {
        logUtf8Message("E: Расчёт по команде @1 завершился неудачно");
        addMessageArg(name);
    }
    flushMessages();
    return done ? BatchResult::Done : BatchResult::RunFailed;
}

bool KeepResultsAndClose(vdManager_5s& manager)
{
    bool kept = true;
    if (ResultsHistory* history = manager.History()) {
        // A command that is still open writes its last block first.
        history->Flush();
        if (history->FrameCount() > 0) {
            const std::string path = manager.CachePath();
            kept = manager.SaveResults(path);
            logUtf8Message(kept ? "I: Результаты расчёта сохранены: @1"
                                : "E: Результаты расчёта не удалось сохранить: @1");
            addMessageArg(path);
        }
    }
    manager.EndCalculation();
    manager.CloseResults();
    flushMessages();
    return kept;
}
