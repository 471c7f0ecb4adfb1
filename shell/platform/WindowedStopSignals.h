// SIGTERM and SIGINT in the windowed program (a session's end, a scheduler's stop, Ctrl+C in the terminal that
// started it): a run going on stops as with the stop command, its frames staying in the results cache whose
// lock goes with the project; then the projects close without questions and the frame's loop ends. The log says
// both. The handler only writes the signal's number into a pipe that the frame's event loop reads; a second
// signal of a kind ends the program at once, as it would without this.
#pragma once

class WindowedStopSignals {
public:
    // Installs the handlers and the pipe's reader (needs the application object).
    WindowedStopSignals();
    // Gives the previous handlers back.
    ~WindowedStopSignals();
    WindowedStopSignals(const WindowedStopSignals&) = delete;
    WindowedStopSignals& operator=(const WindowedStopSignals&) = delete;

    // The signal that ended the program, 0 when none came.
    int Signal() const;

private:
    struct Watch;
    Watch* watch_;
};
