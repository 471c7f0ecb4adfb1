// The output window: every flushed message of the log as one line with its time stamp, errors in red and
// warnings in orange. Docked as a strip at the top of the frame's client area, or undocked as an MDI child;
// while no window exists lines wait in a queue. The text survives hiding.
#pragma once

#include <QPointer>
#include <QTextEdit>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/vdShell_0E.h"

class QDockWidget;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

// The colour of a line by the letter after its stamp: "E:" red, "W:" orange, else the default.
enum class OutputLineColour { Default, Error, Warning };
OutputLineColour outputLineColour(const std::string& line);
// Appends one line (code-page text) to the control in its colour; later text starts in the default colour.
void AppendOutputText(QTextEdit* control, bool toEnd, const std::string& text);
// Appends lines at the end of the control, each in its colour, as AppendOutputText line by line would.
void AppendOutputLines(QTextEdit* control, const std::vector<std::string>& lines);

// The place a line of the log names, as the model reader's messages give it: "(file : строка - N, колонка - M)"
// or "в файле file (строка - N, колонка - M)" (the file as the line shows it, in code page 1251); none when the
// line names no place.
struct OutputPlace {
    std::string file;
    int line = 0;
    int column = -1;
};
std::optional<OutputPlace> OutputLinePlace(const QString& line);
// Who goes to a place named in the log (the model text editor); answers whether it went there. A double click on
// a line that names a place calls it.
void SetOutputPlaceHandler(std::function<bool(const OutputPlace&)> handler);

class OutputWindow : public BroadcastListener {
public:
    // No window yet; docked mode.
    OutputWindow(QMainWindow* frame, QMdiArea* client);
    ~OutputWindow() override;
    // Destroys the text control and drops the queue.
    void Destroy();

    // While a window shows, writes the text when the current pass of the message loop ends (or when the text
    // control is asked for); else queues the text line by line.
    void AddLine(const std::string& text);
    // Shows (building the window of the current mode and writing out the queue) or hides the window.
    void Show(bool show);
    // Switches mode (docked <-> MDI child) and builds the window of the new mode.
    void Create();
    // Empties the queue and the text, and resets the progress display.
    void Clear();
    bool IsVisible() const;

    bool docked() const { return docked_ == 1; }
    // The text control, with every line added so far written to it.
    QTextEdit* textControl() const;
    QDockWidget* dockWindow() const { return dock_; }
    QMdiSubWindow* mdiChild() const { return child_; }
    const std::deque<std::string>& queue() const { return queue_; }
    // Whether the last flush of the queue ran with the control disabled and the wait cursor (above 50 lines).
    bool lastFlushWasLong() const { return lastFlushLong_; }
    // Fills the text control's popup menu (2201 show/hide text, 2203, 2204 with its check mark).
    void UpdateOutputMenu(QMenu& menu) const;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    // The size handler: the text control fills the new client area (width in the low 16 bits of lParam,
    // height in the high 16 bits) from (0, 0); answers 0.
    int OnSize(std::intptr_t lParam);

    // The process's one output window; null when none.
    static OutputWindow* instance();

private:
    void EnsureText(QWidget* parent);
    void FlushQueue();
    void FlushPending() const;
    void BuildDock();
    void BuildChild();
    void DropDock();
    void DropChild();
    void MirrorButton(bool pressed);
    bool FilterEvent(QObject* watched, QEvent* event);

    class Filter;
    QMainWindow* frame_;
    QMdiArea* client_;
    QPointer<QDockWidget> dock_;
    QPointer<QMdiSubWindow> child_;
    QPointer<QTextEdit> text_;
    QWidget* parking_ = nullptr;  // holds the text control while no window shows it
    Filter* filter_ = nullptr;
    int docked_ = 1;
    std::deque<std::string> queue_;
    mutable std::vector<std::string> pending_;  // added while shown, not yet written
    bool lastFlushLong_ = false;
};
