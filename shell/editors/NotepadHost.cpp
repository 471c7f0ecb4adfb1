#include "shell/editors/NotepadHost.h"

#include "graphics/DrawObjects.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QTreeWidget>
#include <QFile>
#include <QTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>

#include <filesystem>
#include <sstream>
#include <unordered_map>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/FrameCommands.h"
#include "shell/FrameProjects.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/Highlighter.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/ModelTextEditing.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace notepad {
namespace {

std::unordered_map<const vdManager_5s*, NotepadWindow*>& notepadWindows()
{
    static std::unordered_map<const vdManager_5s*, NotepadWindow*> map;
    return map;
}

std::unordered_map<const vdManager_5s*, std::string>& errorEditFiles()
{
    static std::unordered_map<const vdManager_5s*, std::string> map;
    return map;
}

// The editor window of a host: a top-level window of the frame's own, registered with it so that it goes and
// comes with its project as the host does.
class HostedEditorWindow : public MainWindow, public BroadcastListener {
public:
    HostedEditorWindow() : MainWindow(nullptr)
    {
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->AddModelessWindow(this, "NotepadEditor");
    }
    // The host takes the project's broadcasts.
    void OnBroadcast(unsigned, std::intptr_t, std::intptr_t) override {}
};

// The process-wide modified-text flag; the scene views read it and add no points while it is set.
bool& g_modelTextModified = Mekvora::Graphics::WorkbenchCallbacks::model_text_modified();
// Corrections running (OpenNotepad nests in the reader's error report).
int g_correctionDepth = 0;

// The window and its editor go once the event that closed them has run its course; nothing happens when
// they went another way meanwhile.
void scheduleDelete(NotepadWindow* window)
{
    QPointer<MainWindow> alive = window->editorWindow();
    QMetaObject::invokeMethod(
        qApp,
        [window, alive] {
            if (alive)
                delete window;
        },
        Qt::QueuedConnection);
}

QString fromAnsi(const std::string& text) { return QString::fromStdString(toUtf8(text)); }
std::string toAnsi(const QString& text) { return fromUtf8(text.toStdString()); }

const char* const kProjectClosingQuestion =
    "I: Проект будет закрыт\n Все исправления, сделанные в текстовом редакторе, будут потеряны.\n Вы согласны?";

const char* const kModelHeldMessage = "E: Модель закреплена для расчёта или исследования.\nТекст не применён к "
                                      "проекту; исправления остаются в редакторе.";

bool modelFixedOrRunning()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    return (store && store->IsFixed()) || (shell && (shell->IsCalculating() || shell->ExecutingCommand()));
}

const char* const kObjectFileHelpKey = "!#@HELP_FILE_OBJECT@#!";

bool isWritableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isWritable();
}

// The (3,0) report of a file that can not be written, shown in a box.
void reportUnwritable(const QString& path)
{
    logError(3, 0);
    addMessageArg(toAnsi(path));
    addMessageArg(defaultFileFolder());
    flushMessages();
    showMessageBox(kBoxOk | kBoxIconWarning, nullptr);
}

// The file the editors write a project's text to before the project reads it: beside the project's file, or
// "untitled.tmp" in the default file folder while the project has no file.
QString projectTextFile(const QString& projectPath)
{
    const QString beside = model_text::TemporaryTextPath(projectPath);
    if (!beside.isEmpty())
        return beside;
    const std::filesystem::path folder = std::filesystem::path(toUtf8(defaultFileFolder()));
    return QString::fromStdString((folder / "untitled.tmp").string());
}

// Whether `path` holds the project's own text: its file, or, for a project without a file, the text its editor
// wrote for it to read (a correction given up there stays recorded as one of a project's file does).
bool isProjectsOwnText(const QString& path, const QString& projectPath)
{
    if (model_text::IsSameProjectFile(path, projectPath))
        return true;
    return !path.isEmpty() && model_text::TemporaryTextPath(projectPath).isEmpty() &&
           path == projectTextFile(projectPath);
}

int askBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString(), text, buttons, parent);
    return vdwin::runModal(box);
}

// The project's views draw the model read again as they drew it when it was opened (the bodies, joints and
// forces get their drawings from the graphics layer, not from the reader).
void drawReadModel()
{
    if (!vdFrameWindow::instance())
        return;
    Mekvora::Graphics::DrawStoreObjects();
    RefreshScene();
}

void redrawSceneViews()
{
    // The scene views ask the flag through the workbench's host callbacks when they draw next.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6051, 0, 0);
}

// The window's messages; OnBroadcast does the work, the rows tell the frame which ones it takes.
std::intptr_t handledInOnBroadcast(void*, unsigned, std::intptr_t, std::intptr_t) { return 0; }
const MessageTableEntry kNotepadTable[] = {
    {1, handledInOnBroadcast},    {2, handledInOnBroadcast},
    {546, handledInOnBroadcast},  {6025, handledInOnBroadcast},
    {6026, handledInOnBroadcast}, {6024, handledInOnBroadcast},
    {6038, handledInOnBroadcast}, {6042, handledInOnBroadcast},
    {6043, handledInOnBroadcast}, {6033, handledInOnBroadcast},
    {6032, handledInOnBroadcast}, {6047, handledInOnBroadcast},
    {6050, handledInOnBroadcast}, {6028, handledInOnBroadcast},
    {6029, handledInOnBroadcast}, {0, nullptr},
};

}  // namespace

NotepadWindow* NotepadWindowOf(const vdManager_5s* manager)
{
    const auto it = notepadWindows().find(manager);
    if (it == notepadWindows().end())
        return nullptr;
    // A window whose MDI child went with its frame is gone too.
    if (!it->second->host()) {
        NotepadWindow* stale = it->second;
        notepadWindows().erase(it);
        delete stale;
        return nullptr;
    }
    return it->second;
}

std::string ErrorEditFileOf(const vdManager_5s* manager)
{
    auto& files = errorEditFiles();
    const auto it = files.find(manager);
    if (it == files.end())
        return {};
    // Outside a correction an entry stays only for the project's own file; one that no longer names the
    // manager's project was left by a closed project whose manager's address came back.
    if (g_correctionDepth == 0 &&
        !isProjectsOwnText(fromAnsi(it->second), manager ? fromAnsi(manager->ProjectPath()) : QString())) {
        files.erase(it);
        return {};
    }
    return it->second;
}

QString ModelText()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    if (store && shell && shell->RunState() == 9 && store->modelTextSnapshot && !store->modelTextSnapshot->empty())
        return fromAnsi(*store->modelTextSnapshot);
    if (!store || !store->Root())
        return {};
    std::ostringstream out;
    modeltext::WriteRootModelText(out, false);
    return fromAnsi(out.str());
}

// ---- the host window ----

NotepadWindow::NotepadWindow()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    if (frame && frame->mdiClient()) {
        host_ = frame->mdiClient()->addSubWindow(new QWidget, Qt::FramelessWindowHint);
        host_->setObjectName(QStringLiteral("vdNotepad_data"));
        vdwin::setWindowData(host_, this);
        host_->setWindowTitle(QStringLiteral("Текстовый редактор"));
        host_->setMinimumSize(1, 1);
        host_->setGeometry(0, 0, 1, 1);
        host_->show();
        host_->showNormal();
        host_->setGeometry(0, 0, 1, 1);
    }
    mainWindow_ = new HostedEditorWindow;
    if (frame) {
        // The frame's title is built by the current project's manager: the editor window of that project follows.
        QObject::connect(frame, &QWidget::windowTitleChanged, mainWindow_, [this](const QString& title) {
            if (!destroying_ && NotepadWindowOf(vdManager_5s::Current()) == this)
                UpdateNotepadTitle(title);
        });
    }
    if (host_) {
        // The host made active (from the frame's window menu or list): the editor window comes to the front.
        QObject::connect(frame->mdiClient(), &QMdiArea::subWindowActivated, mainWindow_, [this](QMdiSubWindow* active) {
            if (active && active == host_ && !destroying_) {
                mainWindow_->show();
                mainWindow_->raise();
                mainWindow_->activateWindow();
            }
        });
    }
    mainWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(
        mainWindow_, &MainWindow::windowIsClosing, mainWindow_,
        [this] {
            if (!destroying_)
                destroyHost();
        },
        Qt::DirectConnection);
    QObject::connect(
        mainWindow_, &MainWindow::saveText, mainWindow_, [this] { saveText(); }, Qt::DirectConnection);
    QObject::connect(
        mainWindow_, &MainWindow::shouldClose, mainWindow_, [this] { answerClose(); }, Qt::DirectConnection);
    QObject::connect(
        mainWindow_->editor->document(), &QTextDocument::modificationChanged, mainWindow_,
        [this](bool modified) { onModificationChanged(modified); }, Qt::DirectConnection);

    vdManager_5s* current = vdManager_5s::Current();
    projectPath_ = current ? fromAnsi(current->ProjectPath()) : QString();
    tempFilePath_ = projectTextFile(projectPath_);
    if (!model_text::TemporaryTextPath(projectPath_).isEmpty())
        mainWindow_->setFilePath(projectPath_);

    // The text: the file under correction, else the model's.
    const std::string errorFile = ErrorEditFileOf(current);
    if (!errorFile.empty()) {
        // Line ends as the reader counts them (a carriage return alone ends a line too, which a text-mode read
        // would drop, joining the words on either side and shifting the lines); the file's form is kept for
        // writing the correction back into it.
        const QString text = model_text::ReadTextFile(fromAnsi(errorFile), &errorFileForm_).value_or(QString());
        mainWindow_->referenceText = text;
        loadText(text);
        // A copy read in place of the project's file (the text applied in the editor) is titled as that file,
        // the one the user opened and wrote in.
        mainWindow_->setWindowTitle(model_text::FileTitle(fromAnsi(ShownSourceName::Of(errorFile))));
    } else {
        const QString text = ModelText();
        mainWindow_->referenceText = text;
        loadText(text);
        mainWindow_->setWindowTitle(model_text::FileTitle(projectPath_));
        if (dmsObjectStore* store = dmsObjectStore::Current()) {
            vdShell_0E* shell = vdShell_0E::Instance();
            mainWindow_->setReadOnly(IsModalActive() || store->IsFixed() || (shell && shell->IsDesktopOpen()));
        }
    }
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddChildWindow(this);
}

NotepadWindow::~NotepadWindow()
{
    destroying_ = true;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveChildWindow(this);
    if (textModified_)
        SetModalFlag(false);
    for (auto it = notepadWindows().begin(); it != notepadWindows().end();)
        it = it->second == this ? notepadWindows().erase(it) : std::next(it);
    delete mainWindow_;
    if (host_)
        delete host_.data();
}

const MessageTableEntry* NotepadWindow::MessageMap() const { return kNotepadTable; }

bool NotepadWindow::IsHiddenOrMinimised() const { return !host_ || host_->isHidden() || host_->isMinimized(); }

void NotepadWindow::destroyHost()
{
    // The window goes with its host once the close has run its course.
    if (errorEditing || ErrorEditFileOf(manager).size())
        return;
    destroying_ = true;
    scheduleDelete(this);
}

void NotepadWindow::loadText(const QString& text)
{
    loadingText_ = true;
    mainWindow_->editor->setPlainText(text);
    mainWindow_->editor->document()->setModified(false);
    loadingText_ = false;
    textModified_ = false;
    stale_ = false;
}

void NotepadWindow::showEditor(bool show)
{
    if (host_) {
        host_->setEnabled(show);
        host_->setVisible(show);
    }
    mainWindow_->setVisible(show);
}

void NotepadWindow::onModificationChanged(bool modified)
{
    if (loadingText_)
        return;
    if (modified != g_modelTextModified) {
        g_modelTextModified = modified;
        redrawSceneViews();
    }
    textModified_ = modified;
    SetModalFlag(modified);
}

void NotepadWindow::refreshText()
{
    const QString text = ModelText();
    if (text != mainWindow_->referenceText) {
        if (textModified_ || mainWindow_->editor->document()->isModified()) {
            // Unapplied edits are never replaced: the text is flagged as no longer the model's.
            stale_ = true;
            mainWindow_->statusBar()->showMessage(
                QStringLiteral("Модель изменилась после начала правки; текст редактора не совпадает с моделью"));
        } else {
            mainWindow_->referenceText = text;
            loadText(text);
        }
    }
    vdManager_5s* current = vdManager_5s::Current();
    mainWindow_->setWindowTitle(model_text::FileTitle(current ? fromAnsi(current->ProjectPath()) : QString()));
}

void NotepadWindow::saveText()
{
    const QString text = mainWindow_->editor->toPlainText();
    vdManager_5s* current = vdManager_5s::Current();
    std::string errorFile = ErrorEditFileOf(current);
    if (errorFile.empty() && modelFixedOrRunning()) {
        // The model is held by a calculation or the research mode: the text is not applied and stays edited.
        logUtf8Message(kModelHeldMessage);
        flushMessages();
        showMessageBox(kBoxOk | kBoxIconWarning, mainWindow_);
        return;
    }
    errorEditing = false;
    // A correction of the project's own text that was given up leaves its file recorded; the project's own
    // editor window applying its text takes over from it, so that its apply reads the model again.
    if (!errorFile.empty() && NotepadWindowOf(current) == this &&
        isProjectsOwnText(fromAnsi(errorFile), projectPath_)) {
        errorEditFiles().erase(current);
        errorFile.clear();
    }
    QString target = tempFilePath_;
    model_text::TextFileForm form;
    if (!errorFile.empty() && !isProjectsOwnText(fromAnsi(errorFile), projectPath_)) {
        // The corrected file itself: written back as it came.
        target = fromAnsi(errorFile);
        form = errorFileForm_;
    }
    if (!model_text::ApplyEditorText(*mainWindow_, target, form)) {
        // A failed write is told; the text stays modified and nothing is read again.
        reportUnwritable(target);
        return;
    }
    if (!errorFile.empty())
        return;
    const QString source = QFile::exists(tempFilePath_) ? tempFilePath_ : projectPath_;
    const bool loaded = ReloadProjectModel(toAnsi(source));
    if (loaded) {
        drawReadModel();
        if (g_modelTextModified) {
            g_modelTextModified = false;
            redrawSceneViews();
        }
        textModified_ = false;
        stale_ = false;
        SetModalFlag(false);
        mainWindow_->statusBar()->clearMessage();
        QFile::remove(tempFilePath_);
    } else {
        // The reader told what it refused; the text stays as the user's work, modified, and the file stays
        // for the correction.
        loadingText_ = true;
        mainWindow_->editor->document()->setModified(true);
        loadingText_ = false;
        textModified_ = true;
        SetModalFlag(true);
    }
}

void NotepadWindow::answerClose()
{
    if (errorEditing) {
        vdManager_5s* current = vdManager_5s::Current();
        const QString path = fromAnsi(ErrorEditFileOf(current));
        if (isWritableFile(path)) {
            logUtf8Message(kProjectClosingQuestion);
            flushMessages();
            mainWindow_->closeAllowed = showMessageBox(kBoxYesNo | kBoxIconQuestion, mainWindow_) == kAnswerYes;
        } else {
            mainWindow_->closeAllowed = true;
        }
        return;
    }
    if (mainWindow_->editor->toPlainText() == mainWindow_->referenceText) {
        mainWindow_->closeAllowed = true;
        return;
    }
    const int answer = askBox(mainWindow_, QMessageBox::Warning,
                              QStringLiteral("Текст проекта был изменён.\nВнести изменения в проект?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        mainWindow_->save();
        // A text that was not applied keeps the window.
        mainWindow_->closeAllowed = !mainWindow_->editor->document()->isModified();
    } else {
        mainWindow_->closeAllowed = answer == QMessageBox::No;
    }
}

void NotepadWindow::locateObject(const void* object)
{
    const auto* passport = static_cast<const dmsPassport*>(object);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!passport || !store)
        return;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const std::string keyword = dictionary ? dictionary->GetTypeKeyword(passport->TypeCode()) : std::string();
    if (keyword.empty())
        return;
    std::string full;
    passport->GetFullName(full, '.', store->Root());
    const auto found = model_text::LocateObject(mainWindow_->editor->toPlainText(), fromAnsi(keyword),
                                                fromAnsi(passport->GetName()), fromAnsi(full));
    if (!found)
        return;
    QTextCursor cursor(mainWindow_->editor->document());
    cursor.setPosition(int(found->first));
    cursor.setPosition(int(found->first + found->second), QTextCursor::KeepAnchor);
    mainWindow_->editor->setTextCursor(cursor);
}

void NotepadWindow::OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam)
{
    switch (message) {
    case 6024: showEditor(true); break;
    case 6025:
    case 6026:
        showEditor(false);
        if (message == 6025) {
            // Closing the project with unapplied edits asks first, as the other editor does; the answer
            // decides whether they are applied before the window goes.
            if (textModified_ && !errorEditing) {
                const int answer = askBox(mainWindow_, QMessageBox::Warning,
                                          QStringLiteral("Текст проекта был изменён.\nВнести изменения в проект?"),
                                          QMessageBox::Yes | QMessageBox::No);
                if (answer == QMessageBox::Yes)
                    saveText();
            }
            destroying_ = true;
            scheduleDelete(this);
        }
        break;
    case 6038:
    case 6042:
    case 6043:
    case 6033:
    case 6032: RefreshNotepadText(); break;
    case 6028:
    case 6029:
        // The model was fixed for a calculation or released: the frame's read-only switch follows it.
        if (dmsObjectStore* store = dmsObjectStore::Current())
            SetNotepadReadOnly(store->IsFixed());
        break;
    case 6047:
        if (NotepadWindow* own = NotepadWindowOf(vdManager_5s::Current()))
            own->locateObject(reinterpret_cast<const void*>(lParam));
        break;
    default: break;
    }
}

// ---- frame operations ----

NotepadWindow* ShowNotepad()
{
    vdManager_5s* current = vdManager_5s::Current();
    NotepadWindow* window = NotepadWindowOf(current);
    if (!window) {
        window = new NotepadWindow();
        notepadWindows()[current] = window;
    }
    MainWindow* editor = window->editorWindow();
    if (editor->isMaximized())
        editor->showMaximized();
    else
        editor->showNormal();
    editor->raise();
    editor->activateWindow();
    return window;
}

void RefreshNotepadText()
{
    if (NotepadWindow* window = NotepadWindowOf(vdManager_5s::Current()))
        window->refreshText();
}

bool SetNotepadReadOnly(bool readOnly)
{
    NotepadWindow* window = NotepadWindowOf(vdManager_5s::Current());
    if (!window)
        return false;
    if (!window->textModified())
        window->editorWindow()->setReadOnly(readOnly);
    return true;
}

bool UpdateNotepadTitle(const QString& title)
{
    NotepadWindow* window = NotepadWindowOf(vdManager_5s::Current());
    if (!window)
        return false;
    window->editorWindow()->setWindowTitle(title);
    if (vdManager_5s* current = vdManager_5s::Current())
        window->editorWindow()->setFilePath(fromAnsi(current->ProjectPath()));
    return true;
}

// ---- error correction ----

EditErrorDialog::EditErrorDialog(QWidget* parent, MainWindow* editor) : QDialog(parent), editor_(editor)
{
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint);
    connect(editor, &MainWindow::saveText, this, &QDialog::accept);
    connect(editor, &MainWindow::windowIsClosing, this, &QDialog::reject);
    const QString path = fromAnsi(ErrorEditFileOf(vdManager_5s::Current()));
    if (!isWritableFile(path)) {
        const QString text = QStringLiteral("Файл <") + path +
                             QStringLiteral("> доступен только для чтения.\nИсправление ошибок невозможно.");
        askBox(editor, QMessageBox::Warning, text, QMessageBox::Ok);
        logUtf8Message(("E: " + text).toStdString());
        flushMessages();
        closedAtOnce = true;
        close();
    }
}

bool EditErrorDialog::event(QEvent* event)
{
    if (event->type() == QEvent::EnterWhatsThisMode) {
        SetHelpTopicKey(kObjectFileHelpKey);
        return false;
    }
    return QWidget::event(event);
}

void EditErrorDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 asks for the help of object files; Escape does not close the correction.
    if (event->key() == Qt::Key_F1) {
        SetHelpTopicKey(kObjectFileHelpKey);
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void EditErrorDialog::closeEvent(QCloseEvent* event)
{
    if (closedAtOnce) {
        QDialog::closeEvent(event);
        return;
    }
    vdManager_5s* current = vdManager_5s::Current();
    const std::string path = ErrorEditFileOf(current);
    bool own = false;
    if (current && path == current->ProjectPath()) {
        own = true;
        logUtf8Message(kProjectClosingQuestion);
        flushMessages();
        editor_->closeAllowed = showMessageBox(kBoxYesNo | kBoxIconQuestion, this) == kAnswerYes;
    } else {
        editor_->closeAllowed =
            askBox(editor_, QMessageBox::Warning,
                   QStringLiteral("В тексте агрегата присутствует ошибка.\nПрекратить создание объекта?"),
                   QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
    }
    if (!editor_->closeAllowed) {
        event->ignore();
        return;
    }
    if (own)
        if (NotepadWindow* normal = NotepadWindowOf(current))
            scheduleDelete(normal);
    QDialog::closeEvent(event);
}

bool OpenNotepad(const std::string& path, int column, int line)
{
    vdManager_5s* current = vdManager_5s::Current();
    const QString projectPath = current ? fromAnsi(current->ProjectPath()) : QString();
    (void)ErrorEditFileOf(current);  // a stale entry goes first
    struct Depth {
        Depth() { ++g_correctionDepth; }
        ~Depth() { --g_correctionDepth; }
    } depth;
    auto& files = errorEditFiles();
    const auto recorded = files.find(current);
    if (recorded == files.end() || isProjectsOwnText(fromAnsi(recorded->second), projectPath))
        files[current] = path;
    NotepadWindow* normal = NotepadWindowOf(current);
    if (normal)
        normal->showEditor(false);
    bool answer = false;
    QString held;
    {
        NotepadWindow window;
        MainWindow* editor = window.editorWindow();
        editor->setFilePath(fromAnsi(path));
        const QString text = editor->editor->toPlainText();
        const auto [start, end] = model_text::ErrorRange(text, line, column);
        window.errorEditing = true;
        if (editor->editor->highlighter)
            editor->editor->highlighter->setErrorRange(int(start), int(end - start));
        EditErrorDialog dialog(vd::window::frameWidget(), editor);
        const QSize size = editor->size();
        editor->setParent(&dialog, Qt::Widget);
        auto* layout = new QHBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        dialog.setSizeGripEnabled(true);
        dialog.setWindowTitle(editor->windowTitle());
        dialog.resize(size);
        editor->show();
        if (OutputWindow* output = OutputWindow::instance(); output && !output->IsVisible())
            output->Show(true);
        QTextCursor cursor = editor->editor->textCursor();
        cursor.setPosition(int(start));
        editor->editor->setTextCursor(cursor);
        // The error's line is brought into view once the dialog is shown at its own size: the editor's view of
        // the cursor was taken at the window's size before, and the line could lie just outside the dialog's.
        QTimer::singleShot(0, editor->editor, [view = editor->editor] { view->ensureCursorVisible(); });
        answer = !dialog.closedAtOnce && vdwin::runModal(dialog) == QDialog::Accepted;
        held = QFile::exists(window.tempFilePath()) ? window.tempFilePath() : window.projectPath();
        layout->removeWidget(editor);
        editor->setParent(nullptr);
        window.errorEditing = false;
    }
    const auto entry = files.find(current);
    const bool own = entry != files.end() && isProjectsOwnText(fromAnsi(entry->second), projectPath);
    if (answer && own) {
        files.erase(current);
        const bool loaded = ReloadProjectModel(toAnsi(held));
        if (loaded) {
            drawReadModel();
            if (held.endsWith(QStringLiteral(".tmp")))
                QFile::remove(held);
        } else {
            files[current] = path;
            answer = false;
        }
    } else if (!own) {
        files.erase(current);
    }
    if (NotepadWindow* again = NotepadWindowOf(current))
        again->showEditor(true);
    return answer;
}

bool HoldsUnappliedEdits(bool anyProject)
{
    if (!anyProject) {
        const NotepadWindow* window = NotepadWindowOf(vdManager_5s::Current());
        return window && window->textModified();
    }
    for (const auto& [manager, window] : notepadWindows())
        if (window && window->host() && window->textModified())
            return true;
    return false;
}

static bool GoToModelPlace(const OutputPlace& place)
{
    // A place in the current project's model (its file, or the temporary copy its applied text was read from)
    // is shown in the project's model text editor, its cursor on the place and the place selected, as the
    // correction window marks it.
    vdManager_5s* current = vdManager_5s::Current();
    if (!current || place.line < 1 || !isProjectsOwnText(fromAnsi(place.file), fromAnsi(current->ProjectPath())))
        return false;
    NotepadWindow* window = ShowNotepad();
    MainWindow* editor = window ? window->editorWindow() : nullptr;
    if (!editor)
        return false;
    const auto [start, end] = model_text::ErrorRange(editor->editor->toPlainText(), place.line, place.column);
    QTextCursor cursor = editor->editor->textCursor();
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    editor->editor->setTextCursor(cursor);
    editor->editor->ensureCursorVisible();
    editor->show();
    editor->raise();
    editor->activateWindow();
    return true;
}

void InstallEditorCommands()
{
    SetOutputPlaceHandler(GoToModelPlace);
    vdShell_0E::InstallModelTextHooks({RefreshNotepadText, SetNotepadReadOnly, HoldsUnappliedEdits,
                                       [] { return legacy::IsNotepadHoldingModel() || HoldsUnappliedEdits(false); }});
    InstallFrameCommandHandler(1304, [](vdFrameWindow&) { ShowNotepad(); });
    InstallFrameCommandHandler(1301, [](vdFrameWindow&) { legacy::OpenProjectTextEditor(); });
    setSourceErrorHook([](const void* record, int line, int column) {
        // Only a program with its frame window corrects texts; a run without windows reports and stops.
        const auto* error = static_cast<const dmsErrorTF*>(record);
        if (!error || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !vdFrameWindow::instance())
            return false;
        return OpenNotepad(error->source, column, line);
    });
}

}  // namespace notepad
