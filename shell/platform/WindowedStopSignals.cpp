#include "shell/platform/WindowedStopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "shell/FrameProjects.h"
#include "shell/platform/FrameWindow.h"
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
            logUtf8Message("W: Получен сигнал @1: расчёт по команде @2 останавливается, записанные кадры сохраняются");
            addMessageArg(SignalName(signal));
            addMessageArg(command ? FullDottedName(command) : std::string("?"));
            // As the stop command does: the run ends at its next step.
            shell->RequestStopByRunState();
        } else {
            logUtf8Message("W: Получен сигнал @1");
            addMessageArg(SignalName(signal));
        }
        flushMessages();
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
            logUtf8Message("I: Программа завершает работу по сигналу @1");
            addMessageArg(SignalName(signal));
            flushMessages();
        }
        // The frame's loop ends once the command that may be on the stack now has returned; the projects then
        // close as at every end of the frame, without questions: what a run recorded is in the results cache
        // already. Said again at every tick, for a signal that came before the loop began.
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
