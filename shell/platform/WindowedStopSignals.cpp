#include "shell/platform/WindowedStopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "project/ResultsHistory.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// The pipe's writing end, read by the handler.
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void WriteSignalToPipe(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        const ssize_t written = ::write(g_writeEnd, &byte, 1);
        (void)written;
    }
    errno = saved;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "?";
    }
}

void KeepResults(vdManager_5s* manager)
{
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (!history)
        return;
    history->Flush();
    if (history->FrameCount() == 0)
        return;
    const std::string path = manager->CachePath();
    const bool kept = manager->SaveResults(path);
    logUtf8Message(kept ? "I: Результаты расчёта сохранены: @1" : "E: Результаты расчёта не удалось сохранить: @1");
    addMessageArg(path);
}

bool RunGoesOn(const vdShell_0E& shell)
{
    return shell.RunState() > 1 || RunInProgress() || shell.ExecutingCommand() || shell.IsCalculating();
}

}  // namespace

struct WindowedStopSignals::Watch {
    int pipe[2] = {-1, -1};
    struct sigaction previous[2]{};
    QSocketNotifier* notifier = nullptr;
    QTimer* closer = nullptr;
    int signal = 0;
    // The full name of the command whose run the signal stopped; empty when none was running.
    std::string stoppedRun;
    bool closing = false;

    void Received()
    {
        unsigned char bytes[16];
        ssize_t read = 0;
        int first = 0;
        while ((read = ::read(pipe[0], bytes, sizeof bytes)) > 0)
            if (!first)
                first = bytes[0];
        if (!first || signal)
            return;
        signal = first;
        vdShell_0E* shell = vdShell_0E::Instance();
        if (shell && RunGoesOn(*shell)) {
            const dmsCommand* command = RunInProgress() ? RunInProgress() : shell->ExecutingCommand();
            stoppedRun = command ? FullDottedName(command) : std::string("?");
            // As the stop command does: the run ends at its next step. Nothing is logged while it may still
            // log from its worker.
            shell->RequestStopByRunState();
        }
        // The frame closes once the run has ended (its loop may be the one this is called from).
        closer->start();
    }

    void CloseWhenIdle()
    {
        vdShell_0E* shell = vdShell_0E::Instance();
        if (shell && RunGoesOn(*shell))
            return;
        // A box or dialog open at the moment goes first, as its Cancel would close it.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        if (!closing) {
            closing = true;
            if (stoppedRun.empty()) {
                logUtf8Message("I: Получен сигнал @1");
                addMessageArg(SignalName(signal));
            } else {
                logUtf8Message("I: Расчёт по команде @1 остановлен сигналом @2: записанные кадры сохраняются");
                addMessageArg(stoppedRun);
                addMessageArg(SignalName(signal));
            }
            // What the runs recorded stays in their results caches beside the models, as after the batch form's
            // run: a project closed without saving them would take its cache away.
            if (shell)
                for (MekvoraDoc* document : shell->Documents())
                    KeepResults(document ? document->Manager() : nullptr);
            logUtf8Message("I: Программа завершает работу по сигналу @1");
            addMessageArg(SignalName(signal));
            flushMessages();
            // The frame goes without its close: its place is kept here, as its close keeps it.
            if (const vdFrameWindow* frame = vdFrameWindow::instance())
                frame->KeepPlace();
        }
        // The frame's loop ends once the command that may be on the stack now has returned; the projects then
        // close as at every end of the frame, without questions. Said again at every tick, for a signal that came
        // before the loop began.
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            emit frame->frameClosed();
    }
};

WindowedStopSignals::WindowedStopSignals() : watch_(new Watch)
{
    if (::pipe2(watch_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        watch_->pipe[0] = watch_->pipe[1] = -1;
        return;
    }
    g_writeEnd = watch_->pipe[1];
    watch_->notifier = new QSocketNotifier(watch_->pipe[0], QSocketNotifier::Read);
    QObject::connect(watch_->notifier, &QSocketNotifier::activated, [watch = watch_] { watch->Received(); });
    watch_->closer = new QTimer;
    watch_->closer->setInterval(50);
    QObject::connect(watch_->closer, &QTimer::timeout, [watch = watch_] { watch->CloseWhenIdle(); });
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, &watch_->previous[0]);
    sigaction(SIGINT, &action, &watch_->previous[1]);
}

WindowedStopSignals::~WindowedStopSignals()
{
    if (watch_->pipe[0] >= 0) {
        sigaction(SIGTERM, &watch_->previous[0], nullptr);
        sigaction(SIGINT, &watch_->previous[1], nullptr);
        g_writeEnd = -1;
        delete watch_->notifier;
        delete watch_->closer;
        ::close(watch_->pipe[0]);
        ::close(watch_->pipe[1]);
    }
    delete watch_;
}

int WindowedStopSignals::Signal() const { return watch_->signal; }
