// What the dialog benchmarks share: the program's offscreen application and the timed opening and closing of a
// dialog.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>

namespace mekvora::guibench {

// The program's application, made on the first call under the name given then.
inline QApplication& BenchApp(const char* name)
{
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Times, once an iteration, open() with the events it leaves and close(dialog) with the deletion of the dialog;
// skips the benchmark with an error and returns false when the model is not `ready`.
template <class Open, class Close>
bool TimeOpenAndClose(benchmark::State& state, bool ready, Open open, Close close)
{
    if (!ready) {
        state.SkipWithError("the model did not read");
        return false;
    }
    for (auto _ : state) {
        auto* dialog = open();
        QApplication::processEvents();
        close(dialog);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace mekvora::guibench
