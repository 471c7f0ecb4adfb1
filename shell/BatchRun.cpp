#include "shell/BatchRun.h"

#include <csignal>

#include <atomic>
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
#include "shell/vdShell_0E.h"

namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the stop is raised from a signal handler");

extern "C" void StopOnSignal(int signal)
{
    g_stopSignal.store(signal);
    SetStopRequested(true);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "?";
    }
}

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

void InstallBatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    // The first signal of a kind stops the run; the handler then gives way to the default, which ends the
    // program at the second.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

int BatchStopSignal() { return g_stopSignal.load(); }

void ClearFailedFrameWrite(vdManager_5s& manager)
{
    if (ResultsHistory* history = manager.History())
        history->writeFailed = false;
}

bool FrameWriteFailed(const vdManager_5s& manager)
{
    const ResultsHistory* history = manager.History();
    return history && history->writeFailed;
}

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
    ClearFailedFrameWrite(manager);
    // A stop that came while the model was read or prepared stops the run before its first step. A run that
    // stopped because its frames could not be written did not run to its end: it failed.
    const bool done =
        !BatchStopSignal() && WithinMemory(name, [&] { return ExecuteCommand(*object); }) && !FrameWriteFailed(manager);
    if (const int signal = BatchStopSignal()) {
        logUtf8Message("E: Расчёт по команде @1 остановлен сигналом @2: записанные кадры сохраняются");
        addMessageArg(name);
        addMessageArg(SignalName(signal));
    } else if (!done) {
        logUtf8Message("E: Расчёт по команде @1 завершился неудачно");
        addMessageArg(name);
    }
    flushMessages();
    return done && !BatchStopSignal() ? BatchResult::Done : BatchResult::RunFailed;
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
