/*
 * Collects message lines and shows them in one text control that moves between two homes, a dock
 * in the frame and a window in the MDI client. Lines that find no home wait in a queue, which Show
 * writes out after building one; the others gather in a pending batch for the end of the event
 * loop's pass. The control has to be parked on a hidden widget before its home is deleted, because
 * Qt deletes children with their parent. One event filter watches the control and both homes.
 */
#include "shell/platform/OutputWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/vdManager_5s.h"

namespace {

OutputWindow* g_output = nullptr;
constexpr int kDockHeight = 100;

bool modelOpen()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    return manager && manager->Store();
}

std::string messageText(int id)
{
    std::string text;
    if (vdShell_0E* frame = vdShell_0E::Instance())
        text = frame->LoadResourceString(id);
    return text;
}

// The static is made on first use and stays empty until SetOutputPlaceHandler fills it, so
// FilterEvent tests it before calling.
std::function<bool(const OutputPlace&)>& placeHandler()
{
    static std::function<bool(const OutputPlace&)> handler;
    return handler;
}

}  // namespace

// Reads a file name, line and column from a message in either of two wordings: "(a.txt : строка -
// 12, колонка - -1)" yields a.txt, 12 and -1. Only the column may be negative.
std::optional<OutputPlace> OutputLinePlace(const QString& line)
{
    static const QRegularExpression named(QStringLiteral(
        "\\((.+) : строка - (\\d+), колонка - (-?\\d+)\\)|в файле (.+) \\(строка - (\\d+), колонка - (-?\\d+)\\)"));
    const QRegularExpressionMatch match = named.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // Groups 1 to 3 belong to the first wording, 4 to 6 to the second; a group that took no part
    // in the match starts at -1.
    const int first = match.capturedStart(1) >= 0 ? 1 : 4;
    return OutputPlace{fromUtf8(match.captured(first).toStdString()), match.captured(first + 1).toInt(),
                       match.captured(first + 2).toInt()};
}

void SetOutputPlaceHandler(std::function<bool(const OutputPlace&)> handler) { placeHandler() = std::move(handler); }

// Passes the watched widgets' events to FilterEvent through a plain pointer, so it must not
// outlive its owner, whose destructor deletes it.
class OutputWindow::Filter : public QObject {
public:
    explicit Filter(OutputWindow* owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return owner_->FilterEvent(watched, event); }

private:
    OutputWindow* owner_;
};

// The mark is a letter and a colon after the first closing bracket and any spaces. In "[7] E: bad"
// the bracket is at 2, the letter at 4 and the colon at 5, so the line is an error; a line without
// a bracket stays default.
OutputLineColour outputLineColour(const std::string& line)
{
    const std::size_t bracket = line.find(']');
    if (bracket == std::string::npos)
        return OutputLineColour::Default;
    std::size_t at = bracket + 1;
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at + 1 >= line.size() || line[at + 1] != ':')
        return OutputLineColour::Default;
    if (line[at] == 'E')
        return OutputLineColour::Error;
    if (line[at] == 'W')
        return OutputLineColour::Warning;
    return OutputLineColour::Default;
}

namespace {

QTextCharFormat lineFormat(const QTextEdit* control, OutputLineColour colour)
{
    QTextCharFormat format;
    switch (colour) {
    case OutputLineColour::Error: format.setForeground(QColor(255, 0, 0)); break;
    case OutputLineColour::Warning: format.setForeground(QColor(255, 127, 0)); break;
    case OutputLineColour::Default: format.setForeground(control->palette().color(QPalette::Text)); break;
    }
    return format;
}

// Later text starts in the default colour; the view follows the end.
void finishAppend(QTextEdit* control, QTextCursor& cursor)
{
    cursor.setCharFormat(lineFormat(control, OutputLineColour::Default));
    control->setTextCursor(cursor);
    control->verticalScrollBar()->setValue(control->verticalScrollBar()->maximum());
}

}  // namespace

// With toEnd false the text goes in at the control's own cursor. The whole text takes one colour,
// even when it holds several lines.
void AppendOutputText(QTextEdit* control, bool toEnd, const std::string& text)
{
    if (!control)
        return;
    QTextCursor cursor = control->textCursor();
    if (toEnd)
        cursor.movePosition(QTextCursor::End);
    // The first line of an empty control needs no break before it.
    if (!control->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QString::fromStdString(toUtf8(text)), lineFormat(control, outputLineColour(text)));
    finishAppend(control, cursor);
}

void AppendOutputLines(QTextEdit* control, const std::vector<std::string>& lines)
{
    if (!control || lines.empty())
        return;
    QTextCursor cursor = control->textCursor();
    cursor.movePosition(QTextCursor::End);
    // A run of lines of one colour is one insertion: a text control lays out and scrolls once per insertion,
    // which line by line costs a fifth of a millisecond and more as the text grows.
    for (std::size_t first = 0; first < lines.size();) {
        // Lines coloured default, default, error, default make three insertions; the line feeds
        // inside a run start new blocks just as insertBlock does between runs.
        const OutputLineColour colour = outputLineColour(lines[first]);
        std::size_t end = first + 1;
        while (end < lines.size() && outputLineColour(lines[end]) == colour)
            ++end;
        QString run;
        for (std::size_t k = first; k < end; ++k) {
            if (k > first)
                run += QChar('\n');
            run += QString::fromStdString(toUtf8(lines[k]));
        }
        if (!control->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(run, lineFormat(control, colour));
        first = end;
    }
    finishAppend(control, cursor);
}

OutputWindow* OutputWindow::instance() { return g_output; }

OutputWindow::OutputWindow(QMainWindow* frame, QMdiArea* client) : frame_(frame), client_(client)
{
    parking_ = new QWidget(frame_);
    parking_->hide();
    filter_ = new Filter(this);
    g_output = this;
}

// Destroy runs while the filter still exists, since DropChild takes it off the child. The global
// is cleared only if it still points here, as a window made later may have replaced it.
OutputWindow::~OutputWindow()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    Destroy();
    delete filter_;
    if (g_output == this)
        g_output = nullptr;
}

// Both drops park the text control, so it is still there for the one explicit delete, whichever
// home it had.
void OutputWindow::Destroy()
{
    DropChild();
    DropDock();
    delete text_.data();
    queue_.clear();
    pending_.clear();
}

// Makes the control once and afterwards only moves it, so the text survives a change of mode.
// Changing a widget's parent hides it, hence the show at the end.
void OutputWindow::EnsureText(QWidget* parent)
{
    if (!text_) {
        text_ = new QTextEdit(parent);
        text_->setObjectName(QStringLiteral("OutputText"));
        text_->setReadOnly(true);
        text_->setLineWrapMode(QTextEdit::NoWrap);
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSize(9);
        text_->setFont(mono);
        text_->setContextMenuPolicy(Qt::DefaultContextMenu);
        // A text edit gets its mouse events through its viewport, so the filter has to sit there
        // as well as on the control.
        text_->viewport()->installEventFilter(filter_);
        text_->installEventFilter(filter_);
    } else {
        text_->setParent(parent);
    }
    if (parent && parent->layout())
        parent->layout()->addWidget(text_);
    text_->show();
}

void OutputWindow::AddLine(const std::string& text)
{
    // Only the first line of a batch sets the timer. The text control is the timer's context, so
    // deleting the control cancels the call.
    if ((dock_ && dock_->isVisible()) || child_) {
        // Lines that come in one pass of the message loop (a worker's log catching up) are written together
        // when the pass ends, or as soon as the text is asked for.
        if (pending_.empty() && text_)
            QTimer::singleShot(0, text_.data(), [this] { FlushPending(); });
        pending_.push_back(text);
        return;
    }
    // "a\nb\n" becomes two queue entries, a and b, with none for the closing line feed; an empty
    // text still becomes one empty entry.
    std::string rest = text;
    do {
        const std::size_t feed = rest.find('\n');
        queue_.push_back(rest.substr(0, feed));
        rest = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
    } while (!rest.empty());
}

QTextEdit* OutputWindow::textControl() const
{
    FlushPending();
    return text_;
}

// The swap empties pending_ before writing, so a timer that fires after an early flush finds
// nothing to do, and the next AddLine starts a new batch.
void OutputWindow::FlushPending() const
{
    if (pending_.empty())
        return;
    std::vector<std::string> lines;
    lines.swap(pending_);
    AppendOutputLines(text_, lines);
}

// Needs the text control, so Show calls it after Create. From 51 queued entries on, a wait cursor
// is shown and the control is disabled; override cursors stack, so the same flag decides on the
// restore and keeps the two calls paired.
void OutputWindow::FlushQueue()
{
    FlushPending();
    lastFlushLong_ = queue_.size() > 50;
    if (lastFlushLong_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        text_->setEnabled(false);
    }
    AppendOutputLines(text_, std::vector<std::string>(queue_.begin(), queue_.end()));
    queue_.clear();
    if (lastFlushLong_) {
        text_->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

void OutputWindow::BuildDock()
{
    dock_ = new QDockWidget(frame_);
    dock_->setObjectName(QStringLiteral("MekvoraDockWindow"));
    dock_->setWindowTitle(QString::fromStdString(toUtf8(messageText(109))));
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock_->setTitleBarWidget(new QWidget(dock_));
    auto* body = new QWidget(dock_);
    body->setLayout(new QVBoxLayout);
    body->layout()->setContentsMargins(0, 0, 0, 0);
    dock_->setWidget(body);
    dock_->installEventFilter(filter_);
    frame_->addDockWidget(Qt::TopDockWidgetArea, dock_);
    frame_->resizeDocks({dock_}, {kDockHeight}, Qt::Vertical);
    EnsureText(body);
    dock_->show();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "InfoWindow");
}

void OutputWindow::BuildChild()
{
    auto* body = new QWidget;
    body->setLayout(new QVBoxLayout);
    body->layout()->setContentsMargins(0, 0, 0, 0);
    child_ = client_->addSubWindow(body);
    child_->setObjectName(QStringLiteral("MekvoraOutputWindow"));
    child_->setAttribute(Qt::WA_DeleteOnClose);
    child_->setWindowTitle(QString::fromStdString(toUtf8(messageText(109))));
    const QSize area = client_->size();
    // A client of 1000 by 800 gives a child of 700 by 240.
    child_->resize(area.width() * 7 / 10, area.height() * 3 / 10);
    child_->installEventFilter(filter_);
    EnsureText(body);
    child_->show();
    client_->setActiveSubWindow(child_);
}

void OutputWindow::DropDock()
{
    if (!dock_)
        return;
    if (text_)
        text_->setParent(parking_);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    frame_->removeDockWidget(dock_);
    delete dock_.data();
}

void OutputWindow::DropChild()
{
    if (!child_)
        return;
    if (text_)
        text_->setParent(parking_);
    // child_ is cleared and the filter removed before the window goes, so its teardown cannot
    // enter FilterEvent's close branch, which would release the command button in the middle of a
    // mode switch.
    QMdiSubWindow* child = child_;
    child_ = nullptr;
    child->removeEventFilter(filter_);
    client_->removeSubWindow(child);
    delete child;
}

// Switches the mode rather than just making a window: docked_ flips, the old home is dropped and
// the other one is built around the same text control.
void OutputWindow::Create()
{
    docked_ = docked_ ? 0 : 1;
    if (docked_ == 0) {
        // The dock goes first: it parks the text control, which the child then takes (the other order left the
        // child empty, its text parked).
        DropDock();
        BuildChild();
    } else {
        DropChild();
        BuildDock();
    }
}

// Hiding deletes the home but keeps the text parked, and showing builds it again in the same mode:
// docked_ 1 is inverted to 0, Create flips it back to 1 and builds the dock. The queue is written
// last, once the control has a home.
void OutputWindow::Show(bool show)
{
    if (show) {
        if (IsVisible())
            return;
        if (docked_ && dock_) {
            dock_->show();
            text_->show();
        } else if (!docked_ && child_) {
            child_->show();
            text_->show();
        } else {
            // Create switches mode: invert first, so that the current mode is built.
            docked_ = docked_ ? 0 : 1;
            Create();
            FlushQueue();
        }
    } else {
        if (docked_)
            DropDock();
        else
            DropChild();
    }
    MirrorButton(show);
}

// Waiting lines are dropped along with the shown ones; otherwise a timer already set would write
// them into the emptied control.
void OutputWindow::Clear()
{
    queue_.clear();
    pending_.clear();
    if (text_)
        text_->clear();
    ResetProgressWindow();
}

// Asks only the home of the current mode, so docked_ must be up to date before the call.
bool OutputWindow::IsVisible() const
{
    if (docked_)
        return dock_ && dock_->isVisible();
    return child_ && child_->isVisible();
}

void OutputWindow::MirrorButton(bool pressed)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->CheckCommandButton(2201, pressed);
}

// Command 2201 reads message 47 while the window is visible and 46 while it is not. The enabling
// goes through the shell's command states, not the menu's actions, so it reaches beyond the menu
// passed in; 2204 needs both a visible window and an open model.
void OutputWindow::UpdateOutputMenu(QMenu& menu) const
{
    vdShell_0E* shell = vdShell_0E::Instance();
    for (QAction* action : menu.actions()) {
        const int id = action->data().toInt();
        if (id == 2201)
            action->setText(QString::fromStdString(toUtf8(messageText(IsVisible() ? 47 : 46))));
        if (id == 2204) {
            action->setCheckable(true);
            action->setChecked(docked_ == 1);
        }
    }
    if (!shell)
        return;
    if (IsVisible()) {
        if (modelOpen())
            shell->EnableCommandIfAvailable(2204);
        else
            shell->DisableCommand(2204);
        shell->EnableCommandIfAvailable(2203);
    } else {
        shell->DisableCommand(2204);
    }
}

// The low 16 bits hold the width and the next 16 the height: 0x00640320 gives 800 by 100.
int OutputWindow::OnSize(std::intptr_t lParam)
{
    if (text_)
        text_->setGeometry(0, 0, static_cast<int>(lParam & 0xffff), static_cast<int>((lParam >> 16) & 0xffff));
    return 0;
}

// True consumes the event. The order of the branches matters: a double click in the text returns
// from the first one whether or not it names a place, and so never reaches the mode switch below
// it.
bool OutputWindow::FilterEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && text_ && (watched == text_ || watched == text_->viewport())) {
        // A double click in the text is the text's: on a message that names a place in the model text it goes
        // there; elsewhere the control takes it as its own (a word selected). Only a double click on the window
        // itself switches its mode.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QTextCursor at = text_->cursorForPosition(
            text_->viewport()->mapFrom(static_cast<QWidget*>(watched), mouse->position().toPoint()));
        const std::optional<OutputPlace> place = OutputLinePlace(at.block().text());
        return place && placeHandler() && placeHandler()(*place);
    }
    if (event->type() == QEvent::MouseButtonDblClick && modelOpen()) {
        Create();
        return true;
    }
    if (child_ && watched == child_ && event->type() == QEvent::Close) {
        // Closing the child is a hide that keeps the text.
        if (text_)
            text_->setParent(parking_);
        // With child_ cleared, IsVisible reports false and new lines go to the queue. Returning
        // false lets the close go on, which deletes the window, so the text had to be parked
        // first.
        child_ = nullptr;
        MirrorButton(false);
        return false;
    }
    if (event->type() == QEvent::ContextMenu && text_ && (watched == text_ || watched == text_->viewport())) {
        QMenu menu;
        // The items of the frame's menu that holds 2201, with their texts.
        QList<QAction*> frameActions = frame_->actions();
        for (int id : {2201, 2203, 2204}) {
            // An id that no action of the frame carries keeps its number as text, except 2201,
            // whose text UpdateOutputMenu sets.
            QString text = QString::number(id);
            for (QAction* frameAction : frameActions)
                if (frameAction->data().toInt() == id)
                    text = frameAction->text();
            QAction* action = menu.addAction(text);
            action->setData(id);
        }
        UpdateOutputMenu(menu);
        QObject::connect(&menu, &QMenu::triggered, [this](QAction* action) {
            switch (action->data().toInt()) {
            case 2201: Show(!IsVisible()); break;
            case 2203: Clear(); break;
            case 2204: Create(); break;
            default: break;
            }
        });
        // exec returns only when the menu has closed, so the chosen command runs while the local
        // menu still exists.
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return false;
}

void OutputWindow::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t)
{
    if (message == 6028 || message == 6029)
        MirrorButton(true);
}
