/*
 * Runs the window of the model-text editor and keeps its process-wide state. Toolbar clicks go
 * through runCommand, edits and caret moves through signals into updateToolbar and updateStatus,
 * and the program's broadcasts through OnBroadcast, which reloads, detaches or repositions the
 * text. All of them read and write the one record behind State(), whose busy flag blocks re-entry
 * and whose modified flag decides about reloading, saving and the question on closing. While the
 * editor holds the model it raises the program's modal flag, which is brought up to date on each
 * toolbar refresh and when the window goes. The record outlives the window, so closeEvent resets
 * the parts that belong to one session.
 */
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/LegacyEditorSupport.h"

#include "graphics/DrawObjects.h"
#include "shell/platform/FrameWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QToolButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <sstream>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ProjectFilePath.h"
#include "shell/FrameProjects.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace legacy {

// A QPointer, so it turns null by itself if Qt destroys the window by another way than closeEvent.
QPointer<LegacyEditorWindow> g_window;
// Null unless a caller waits for the window in a nested event loop; closeEvent quits that loop.
QEventLoop* g_waitLoop = nullptr;

// The files of the sub-model texts opened through inline links, the last one shown.
std::vector<QString>& subAssemblyFiles()
{
    static std::vector<QString> stack;
    return stack;
}

// Both conversions pass through UTF-8, the form Qt's std::string functions expect; text from the
// model must come through here before it is shown, and go back through toAnsi.
QString fromAnsi(const std::string& text) { return QString::fromStdString(toUtf8(text)); }
std::string toAnsi(const QString& text) { return fromUtf8(text.toStdString()); }

// Empty when there is no manager or the project has no path yet; callers take an empty path as an
// untitled project.
QString projectPath()
{
    vdManager_5s* manager = vdManager_5s::Current();
    return manager ? fromAnsi(manager->ProjectPath()) : QString();
}

bool hasModel() { return dmsObjectStore::Current() && dmsObjectStore::Current()->Root(); }

int ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
        const QString& caption)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    return vdwin::runModal(box);
}

// Replaces the whole text without counting it as the user's edit. The contentsChanged handler runs
// during setPlainText and would set modified, so suppressChange must stay up until the links are
// marked too. The earlier modified value is put back at the end, and the undo history is emptied
// so that undo cannot lead back into the text shown before.
void setText(QPlainTextEdit* edit, const QString& text)
{
    LegacyEditorState& s = State();
    const bool modified = s.modified;
    s.suppressChange = true;
    edit->setPlainText(text);
    edit->document()->clearUndoRedoStacks();
    MarkInlineLinks(edit);
    s.suppressChange = false;
    s.modified = modified;
}

namespace {

int g_lineWidth = 120;

// Set while this editor holds the model and has raised the modal flag for it.
bool g_holdsModalFlag = false;

// While the editor holds the model the program behaves as with a modal dialog open: the other windows'
// edits of the model are refused.
void syncModelHold()
{
    // Acts only when the hold changes. This runs on every toolbar refresh, and passing the value
    // on each time would clear a modal flag that a real dialog has raised meanwhile.
    const bool hold = IsNotepadHoldingModel();
    if (hold != g_holdsModalFlag) {
        g_holdsModalFlag = hold;
        SetModalFlag(hold);
    }
}

// A missing store or shell counts as not fixed and not running, so without both the answer is
// false.
bool modelFixedOrRunning()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    return (store && store->IsFixed()) || (shell && shell->ExecutingCommand());
}

}  // namespace

LegacyEditorState& State()
{
    static LegacyEditorState state;
    return state;
}

int LineWidth() { return g_lineWidth; }

bool SetLineWidth(long long width)
{
    // The check comes before the narrowing to int, so a huge number is refused instead of being
    // cut to one that seems to fit. A refused width reaches neither the variable nor the shell.
    if (!IsAcceptedLineWidth(width))
        return false;
    g_lineWidth = int(width);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->SetTextLineWidth(g_lineWidth);
    return true;
}

// An unknown number gives an empty string. The argument is used by 186, 319, 506 and 507 and
// ignored by the others.
QString EditorMessage(int id, const QString& argument)
{
    switch (id) {
    case 8: return QStringLiteral("без имени");
    case 28: return QStringLiteral("Текст модели изменён. Сохранить изменения?");
    case 44: return QStringLiteral("Предупреждение");
    case 171: return QStringLiteral("Сохранено");
    case 172: return QStringLiteral("Применить текст к проекту (Ctrl+S)");
    case 173: return QStringLiteral("Изменено");
    case 174: return QStringLiteral("Вставить");
    case 175: return QStringLiteral("Вырезать");
    case 176: return QStringLiteral("Копировать");
    case 177: return QStringLiteral("Удалить");
    case 178: return QStringLiteral("Отменить");
    case 179: return QStringLiteral("Повторить");
    case 180: return QStringLiteral("Шрифт...");
    case 182: return QStringLiteral("Правка");
    case 183: return QStringLiteral("Только чтение");
    case 184: return QStringLiteral("Найти (Ctrl+F)");
    case 185: return QStringLiteral("Заменить (Ctrl+H)");
    case 186: return QStringLiteral("Поиск завершён: \"") + argument + QStringLiteral("\"");
    case 261: return QStringLiteral("Ширина строки...");
    case 319: return QStringLiteral("Невозможно записать файл в папку ") + argument;
    case 320: return QStringLiteral("Текст не найден");
    case 506: return QStringLiteral("Это не оператор включения файла: ") + argument;
    case 507: return QStringLiteral("Модель не содержит включённого файла ") + argument;
    case 508: return QStringLiteral("Сначала примените или закройте текст модели");
    case 509: return QStringLiteral("Назад к тексту модели");
    case 510: return QStringLiteral("Этот файл используют и другие подмодели. Сохранить?");
    case 514: return QStringLiteral("Сохранить текст подмодели в её файл?");
    default: return {};
    }
}

LegacyEditorWindow* EditorWindow() { return g_window.data(); }

// ---- the window ----

LegacyEditorWindow::LegacyEditorWindow(QWidget* parent, bool modal) : QDialog(parent), modal_(modal)
{
    setObjectName(QStringLiteral("VDNOTEPAD"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("toolbar300"));
    // Ties a command number to its button: the number is the key in actions_, the action's data
    // and what a click hands to runCommand. updateToolbar looks the actions up by these numbers
    // without a check, so a number listed there must be added here.
    const auto add = [this](int id, QStyle::StandardPixmap icon, int tip) {
        QAction* a = toolbar_->addAction(style()->standardIcon(icon), EditorMessage(tip));
        a->setToolTip(EditorMessage(tip));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions_[id] = a;
    };
    toolbar_->addSeparator();
    add(406, QStyle::SP_DialogSaveButton, 172);
    toolbar_->addSeparator();
    add(402, QStyle::SP_DialogOpenButton, 174);
    add(403, QStyle::SP_DialogDiscardButton, 175);
    add(405, QStyle::SP_FileIcon, 176);
    add(404, QStyle::SP_TrashIcon, 177);
    toolbar_->addSeparator();
    add(400, QStyle::SP_ArrowBack, 178);
    add(401, QStyle::SP_ArrowForward, 179);
    toolbar_->addSeparator();
    add(407, QStyle::SP_FileDialogContentsView, 184);
    add(408, QStyle::SP_FileDialogDetailedView, 185);
    toolbar_->addSeparator();
    add(409, QStyle::SP_FileDialogToParent, 509);
    // The way back to the parent text starts hidden and disabled; updateToolbar never touches this
    // action.
    actions_[409]->setVisible(false);
    actions_[409]->setEnabled(false);
    // The window's settings (the system menu's 777 and 888 of the native window).
    auto* settings = new QMenu(this);
    // These two are found through action() like the rest, but they open their dialogs directly;
    // runCommand answers false for 777 and 888.
    actions_[777] = settings->addAction(EditorMessage(180), this, [this] { runFontDialog(); });
    actions_[888] = settings->addAction(EditorMessage(261), this, [this] { runLineWidthDialog(); });
    auto* settingsButton = new QToolButton(toolbar_);
    settingsButton->setText(QStringLiteral("…"));
    settingsButton->setMenu(settings);
    settingsButton->setPopupMode(QToolButton::InstantPopup);
    toolbar_->addSeparator();
    toolbar_->addWidget(settingsButton);
    layout->addWidget(toolbar_);

    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("edit200"));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setFont(EditorFont());
    layout->addWidget(edit_, 1);
    SubclassEditControl(edit_);
    // Connected after the toolbar is built, since the handler uses its actions. Loading through
    // setText also ends up here: the toolbar is refreshed then, but modified stays as it was.
    connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] {
        LegacyEditorState& s = State();
        if (!s.suppressChange)
            s.modified = true;
        updateToolbar();
    });
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        updateToolbar();
        updateStatus();
    });
    connect(edit_, &QPlainTextEdit::selectionChanged, this, [this] { updateToolbar(); });

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(true);
    // Part 0 shows the mode or a failed search, part 1 whether the text is changed, part 2 the
    // line and column. The stretches 4, 1 and 1 give the first part about two thirds of the width.
    for (int i = 0; i < 3; ++i) {
        parts_[i] = new QLabel(status_);
        status_->addWidget(parts_[i], i == 0 ? 4 : 1);
    }
    layout->addWidget(status_);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "vdNotepad");
}

LegacyEditorWindow::~LegacyEditorWindow()
{
    // Needed besides closeEvent: the modal path there returns before the listener is removed, and
    // a parent may delete the window without closing it.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    // False after an ordinary modeless close, which has already emptied g_window, and false for a
    // window that is not the registered one; the hold is then left alone.
    if (g_window == this) {
        g_window = nullptr;
        syncModelHold();
    }
}

QAction* LegacyEditorWindow::action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void LegacyEditorWindow::updateStatus()
{
    // The line and column of the selection's end, whichever way the selection was made.
    const int end = edit_->textCursor().selectionEnd();
    // Block numbers and positions count from 0, the display from 1. With the selection's end at 14
    // in a third line that starts at 10, the text is "3 : 5".
    const QTextBlock block = edit_->document()->findBlock(end);
    parts_[2]->setText(QString::number(block.blockNumber() + 1) + QStringLiteral(" : ") +
                       QString::number(end - block.position() + 1));
    // The message stays through caret moves until notFoundShown is cleared and the status is
    // updated again.
    if (State().notFoundShown) {
        parts_[0]->setText(EditorMessage(320));
        parts_[0]->setStyleSheet(QStringLiteral("background: palette(highlight); color: palette(highlighted-text)"));
    } else {
        parts_[0]->setText(EditorMessage(edit_->isReadOnly() ? 183 : 182));
        parts_[0]->setStyleSheet(QString());
    }
}

void LegacyEditorWindow::updateToolbar()
{
    const LegacyEditorState& s = State();
    // Typing the first change can make the editor hold the model, and this refresh is where that
    // is noticed.
    syncModelHold();
    const bool selection = edit_->textCursor().hasSelection();
    // No editing is possible: the model is fixed or busy, the project's text was let go, or the
    // field is read-only. Copying is set before the early return because it works in such a text
    // too.
    const bool inert = (s.modelText && modelFixedOrRunning()) || s.detached || edit_->isReadOnly();
    actions_[405]->setEnabled(selection);
    vdShell_0E* shell = vdShell_0E::Instance();
    if (inert) {
        for (int id : {400, 406, 401, 402, 404, 403, 408})
            actions_[id]->setEnabled(false);
        parts_[1]->setText(EditorMessage(171));
        return;
    }
    actions_[406]->setEnabled(s.modified);
    if (shell && s.modelText) {
        // Changed model text switches these shell commands off. They come back only when the text
        // is unmodified, a model exists and the editor does not hold it; in an unmodified text
        // that still holds the model they are left as they are.
        for (int id : {1102, 1101, 1126, 1128, 1129, 1201}) {
            if (s.modified)
                shell->DisableCommand(id);
            else if (hasModel() && !IsNotepadHoldingModel())
                shell->EnableCommandIfAvailable(id);
        }
    }
    actions_[400]->setEnabled(edit_->document()->isUndoAvailable());
    actions_[401]->setEnabled(edit_->document()->isRedoAvailable());
    actions_[402]->setEnabled(edit_->canPaste());
    actions_[408]->setEnabled(true);
    actions_[404]->setEnabled(selection);
    actions_[403]->setEnabled(selection);
    parts_[1]->setText(EditorMessage(s.modified ? 173 : 171));
}

void LegacyEditorWindow::updateReadOnly()
{
    LegacyEditorState& s = State();
    // The calls below can lead back here, and OnBroadcast skips most of its work while busy is
    // set; the flag must be cleared on every way out after this point.
    if (s.busy)
        return;
    s.busy = true;
    bool readOnly = s.detached || (s.modelText && modelFixedOrRunning());
    // A modal dialog elsewhere locks the text. The flag this editor raised itself is left out by
    // g_holdsModalFlag; otherwise holding the model would make its own text read-only.
    if (!s.waiting && !s.modalDialog && IsModalActive() && !g_holdsModalFlag)
        readOnly = true;
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root() && s.modelText) {
        const ProjectFilePath file(toAnsi(projectPath()));
        if (!projectPath().isEmpty() && file.IsReadOnlyKind())
            readOnly = true;
    }
    if (!hasModel() && s.modelText)
        readOnly = readOnly || s.detached;
    // Set before the two updates, as both read the field's read-only state for the buttons and the
    // mode label.
    edit_->setReadOnly(readOnly);
    updateToolbar();
    updateStatus();
    s.busy = false;
}

// The save returns its own result at once and an unknown number returns false; both skip the
// toolbar refresh at the end.
bool LegacyEditorWindow::runCommand(int id)
{
    LegacyEditorState& s = State();
    switch (id) {
    case 400:
        if (edit_->document()->isUndoAvailable()) {
            edit_->undo();
            // An undo counts as a change even when it leads back to the text last saved.
            s.modified = true;
        }
        break;
    case 401: edit_->redo(); break;
    case 402: edit_->insertPlainText(QApplication::clipboard()->text()); break;
    case 403:
        // Copy first: the removal leaves no selection to copy. textCursor() returns a copy of the
        // cursor, but editing through it changes the document itself.
        CopySelectionToClipboard(edit_);
        edit_->textCursor().removeSelectedText();
        break;
    case 404: edit_->textCursor().removeSelectedText(); break;
    case 405: CopySelectionToClipboard(edit_); break;
    case 406: return SaveCommand();
    case 407: openFind(false); break;
    case 408: openFind(true); break;
    case 409: BackToParentText(); break;
    default: return false;
    }
    updateToolbar();
    return true;
}

void LegacyEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape does not throw the text away.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

int LegacyEditorWindow::runLineWidthDialog()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("LINEWIDTH"));
    dialog.setWindowTitle(QStringLiteral("Ширина строки"));
    auto* layout = new QGridLayout(&dialog);
    auto* field = new QLineEdit(QString::number(g_lineWidth), &dialog);
    field->setObjectName(QStringLiteral("field1000"));
    layout->addWidget(
        new QLabel(QStringLiteral("Ширина строки текста модели (%1..%2):").arg(kMinLineWidth).arg(kMaxLineWidth),
                   &dialog),
        0, 0);
    layout->addWidget(field, 0, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (vdwin::runModal(dialog) == QDialog::Accepted) {
        bool number = false;
        // Spaces around the number are accepted; an empty field or "80x" is no number and is
        // refused like a width out of range. The warning then names the width still in force.
        const long long width = field->text().trimmed().toLongLong(&number);
        if (!number || !SetLineWidth(width))
            ask(this, QMessageBox::Warning,
                QStringLiteral("Ширина строки должна быть от %1 до %2; оставлена %3.")
                    .arg(kMinLineWidth)
                    .arg(kMaxLineWidth)
                    .arg(g_lineWidth),
                QMessageBox::Ok);
    }
    // The same answer whether the width was taken, refused or the dialog cancelled.
    return 1;
}

void LegacyEditorWindow::runFontDialog()
{
    QFontDialog dialog(EditorFont(), this);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return;
    // EditorFont() returns a reference to the shared font, so the assignment changes it for later
    // users; this field has to be given the new font explicitly.
    EditorFont() = dialog.selectedFont();
    edit_->setFont(EditorFont());
}

void LegacyEditorWindow::closeEvent(QCloseEvent* event)
{
    LegacyEditorState& s = State();
    // A minimized window's geometry is not kept, so the last usable rectangle stays remembered.
    if (!isMinimized())
        s.savedRect = geometry();
    // Cancel, or a failed save of model text, ignores the event and leaves window and state as
    // they are. After No the saved mark is dropped, so a modal window answers 0.
    if (s.modified) {
        const int answer = ask(this, QMessageBox::Question, EditorMessage(28),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            if (s.modelText) {
                if (!SaveCommand()) {
                    event->ignore();
                    return;
                }
            } else {
                SaveTextToFile(s.editedFile, true);
            }
        } else {
            s.saved = false;
        }
    }
    // A modal window ends here with its result, 1 for saved. The listener and g_window are left to
    // the destructor, and the file names in the record stay for the caller.
    if (modal_) {
        s.modified = false;
        s.untitled = false;
        QDialog::closeEvent(event);
        done(s.saved ? 1 : 0);
        return;
    }
    // A saved text becomes an applied one. Clearing waiting here also skips the question below:
    // with saved and waiting both set, the window closes without asking.
    if (s.saved) {
        s.saved = false;
        s.applied = true;
        s.waiting = false;
        s.busy = false;
        s.modelText = false;
    }
    // Someone waits for a text that was never applied. If changes were just declined with No,
    // modified is still set and message 49 is logged; with no changes it is 50. Any answer but Yes
    // keeps the window open.
    if (s.waiting && !s.applied) {
        logError(3, s.modified ? 49 : 50);
        flushMessages();
        if (showMessageBox(kBoxYesNo | kBoxIconQuestion, this) != kAnswerYes) {
            event->ignore();
            return;
        }
    }
    // The window goes: the temporary file it made goes with it, nothing else.
    subAssemblyFiles().clear();
    s.knownObjects.clear();
    // Must come before editedFile is cleared, which holds the only name passed on for deletion.
    DeleteIfTemporary(s.editedFile);
    s.editedFile.clear();
    s.projectFile.clear();
    s.parentFile.clear();
    s.notFoundShown = false;
    s.modified = false;
    s.untitled = false;
    s.waiting = false;
    if (findBox_)
        findBox_->deleteLater();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    QDialog::closeEvent(event);
    if (g_waitLoop)
        g_waitLoop->quit();
    // Emptied before the hold is worked out again, so that EditorWindow() no longer gives this
    // window. The destructor then finds another value and does not repeat the step.
    g_window = nullptr;
    syncModelHold();
    // Deferred, because the window is still inside its own event handler.
    deleteLater();
}

// 6024, 6028 and 6029: the editor shows the project's model text again (a temporary copy of another project's text
// goes); wParam 1 keeps the text marked as applied.
void LegacyEditorWindow::FollowProjectText(std::intptr_t wParam)
{
    LegacyEditorState& s = State();
    // Cleared even when busy makes the rest be skipped.
    s.detached = false;
    if (s.busy)
        return;
    s.applying = false;
    s.modelText = true;
    if (wParam != 1)
        s.applied = false;
    const QString path = projectPath();
    QString old;
    if (!path.isEmpty()) {
        s.untitled = false;
        // Another project's file withdraws the applied mark even when wParam is 1.
        if (!s.projectFile.isEmpty() && s.projectFile != path)
            s.applied = false;
        s.projectFile = path;
        old = s.editedFile;
        // The edited file is kept only if it is this project's own copy, the project path with the
        // extension tmp. With project plant.txt, an edited other.tmp is remembered in old and
        // dropped from the record, while plant.tmp stays and old is emptied.
        if (old != WithExtension(path, QStringLiteral("tmp")))
            s.editedFile.clear();
        else
            old.clear();
    } else {
        s.untitled = true;
        s.projectFile.clear();
    }
    RefreshEditor(0, 0, false);
    // Deleted only after the refresh has moved the editor off that file.
    if (!old.isEmpty())
        DeleteIfTemporary(old);
    updateReadOnly();
}

// 6025 and 6026: the editor lets the project's text go (6026 keeps the project file it belongs to). False when the
// window closed, as it does after 6025 when it is the only document.
bool LegacyEditorWindow::DetachFromProject(unsigned message)
{
    LegacyEditorState& s = State();
    // The name is taken out while the text is cleared and put back afterwards for 6026 alone.
    const QString remembered = s.projectFile;
    s.knownObjects.clear();
    s.projectFile.clear();
    s.untitled = false;
    s.applying = false;
    ClearEditorText();
    s.detached = true;
    if (message == 6026) {
        s.projectFile = remembered;
    } else {
        setWindowTitle(QString());
        vdShell_0E* shell = vdShell_0E::Instance();
        if (shell && shell->DocumentCount() == 1) {
            // Without this, closeEvent would ask to save a text that has just been cleared. The
            // false answer keeps OnBroadcast from updating a window on its way out.
            s.modified = false;
            close();
            return false;
        }
    }
    return true;
}

// What wParam and lParam hold depends on the message: a mark, a type code, or a pointer carried as
// an integer. Unlisted messages are ignored.
void LegacyEditorWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    LegacyEditorState& s = State();
    switch (message) {
    case 6024:
    case 6028:
    case 6029: FollowProjectText(wParam); break;
    case 6025:
    case 6026:
        if (!s.busy && DetachFromProject(message))
            updateReadOnly();
        break;
    case 6032:
    case 6042:
        // A reload replaces the whole text, so it is done only when there are no edits to lose.
        if (s.modelText && !s.busy && !s.modified)
            LoadFromModel();
        break;
    case 6038:
        if (lParam && s.modelText && !modelFixedOrRunning() && !s.busy && !s.modified) {
            auto* object = reinterpret_cast<dmsPassport*>(lParam);
            // Looked up before the reload, by address alone. The first message about an object
            // moves the selection to its definition; a repeated one only reloads the text. The
            // object is used again after LoadFromModel, so the sender must keep it alive until the
            // broadcast returns.
            const bool known = std::find(s.knownObjects.begin(), s.knownObjects.end(), object) != s.knownObjects.end();
            LoadFromModel();
            if (!known && !object->IsUnnamed() && object->TypeCode() != 1002) {
                s.knownObjects.push_back(object);
                std::string full;
                object->GetFullName(full, '.', dmsObjectStore::Current()->Root());
                SelectObjectDefinition(fromAnsi(full));
            }
        }
        break;
    case 6047:
        // wParam is the field the selection came from; it is only compared. A message from this
        // editor's own field is passed over, so that its selection is not moved in answer to
        // itself.
        if (!s.busy && lParam && reinterpret_cast<QPlainTextEdit*>(wParam) != edit_) {
            auto* object = reinterpret_cast<dmsPassport*>(lParam);
            if (!object->IsUnnamed() && dmsObjectStore::Current()) {
                std::string full;
                object->GetFullName(full, '.', dmsObjectStore::Current()->Root());
                SelectObjectDefinition(fromAnsi(full));
            }
        }
        break;
    case 6054: {
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        std::string keyword = dictionary ? dictionary->GetClassKeyword(int(wParam), int(lParam)) : std::string();
        // A class keyword is inserted with its opening bracket, ready for the arguments. Without a
        // keyword, type 1022 gives a pair of quotes and any other type an empty text. insertText
        // replaces the selection, if there is one.
        QString text =
            keyword.empty() ? (wParam == 1022 ? QStringLiteral("\"\"") : QString()) : fromAnsi(keyword) + QChar('(');
        edit_->textCursor().insertText(text);
        break;
    }
    case 6055: {
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        if (dictionary)
            edit_->textCursor().insertText(fromAnsi(dictionary->GetFlagKeyword(int(wParam))));
        break;
    }
    default: break;
    }
}

void LegacyEditorWindow::openFind(bool replace)
{
    const QString seed = FindSeed(edit_);
    // One box at a time: an open one is only brought forward and keeps its mode and search text,
    // whatever replace and the new seed say.
    if (findBox_) {
        findBox_->raise();
        findBox_->activateWindow();
        return;
    }
    findBox_ = new FindReplaceBox(this, replace, seed);
    // Closing the box deletes it, which empties the QPointer findBox_, and the next call builds a
    // new one.
    findBox_->setAttribute(Qt::WA_DeleteOnClose);
    findBox_->show();
}

}  // namespace legacy
