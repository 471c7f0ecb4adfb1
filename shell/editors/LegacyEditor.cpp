#include "shell/editors/LegacyEditor.h"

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

bool g_equalsPrompts = true;
bool g_dotPrompts = true;

namespace {

QPointer<LegacyEditorWindow> g_window;
int g_lineWidth = 120;

// The files of the sub-model texts opened through inline links, the last one shown.
std::vector<QString>& subAssemblyFiles()
{
    static std::vector<QString> stack;
    return stack;
}
// Set while this editor holds the model and has raised the modal flag for it.
bool g_holdsModalFlag = false;

// While the editor holds the model the program behaves as with a modal dialog open: the other windows'
// edits of the model are refused.
void syncModelHold()
{
    const bool hold = IsNotepadHoldingModel();
    if (hold != g_holdsModalFlag) {
        g_holdsModalFlag = hold;
        SetModalFlag(hold);
    }
}
QEventLoop* g_waitLoop = nullptr;

QString fromAnsi(const std::string& text) { return QString::fromStdString(toUtf8(text)); }
std::string toAnsi(const QString& text) { return fromUtf8(text.toStdString()); }

QString projectPath()
{
    vdManager_5s* manager = vdManager_5s::Current();
    return manager ? fromAnsi(manager->ProjectPath()) : QString();
}

bool hasModel() { return dmsObjectStore::Current() && dmsObjectStore::Current()->Root(); }

bool modelFixedOrRunning()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    return (store && store->IsFixed()) || (shell && shell->ExecutingCommand());
}

int ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
        const QString& caption = {})
{
    QMessageBox box(icon, caption, text, buttons, parent);
    return vdwin::runModal(box);
}

// Every file this editor exchanges is raw Windows-1251 bytes.
bool readFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    bytes.replace("\r\n", "\n");
    text = fromAnsi(bytes.toStdString());
    return true;
}

void reportUnopenable(const QString& path)
{
    logError(3, 0);
    addMessageArg(toAnsi(path));
    addMessageArg(defaultFileFolder());
    flushMessages();
    showMessageBox(kBoxOk | kBoxIconWarning, nullptr);
}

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

}  // namespace

LegacyEditorState& State()
{
    static LegacyEditorState state;
    return state;
}

int LineWidth() { return g_lineWidth; }

bool SetLineWidth(long long width)
{
    if (!IsAcceptedLineWidth(width))
        return false;
    g_lineWidth = int(width);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->SetTextLineWidth(g_lineWidth);
    return true;
}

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
    actions_[409]->setVisible(false);
    actions_[409]->setEnabled(false);
    // The window's settings (the system menu's 777 and 888 of the native window).
    auto* settings = new QMenu(this);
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
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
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
    const QTextCursor cursor = edit_->textCursor();
    parts_[2]->setText(QString::number(cursor.blockNumber() + 1) + QStringLiteral(" : ") +
                       QString::number(cursor.positionInBlock() + 1));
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
    syncModelHold();
    const bool selection = edit_->textCursor().hasSelection();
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
    if (s.busy)
        return;
    s.busy = true;
    bool readOnly = s.detached || (s.modelText && modelFixedOrRunning());
    if (!s.waiting && !s.modalDialog && IsModalActive() && !g_holdsModalFlag)
        readOnly = true;
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root() && s.modelText) {
        const ProjectFilePath file(toAnsi(projectPath()));
        if (!projectPath().isEmpty() && file.IsReadOnlyKind())
            readOnly = true;
    }
    if (!hasModel() && s.modelText)
        readOnly = readOnly || s.detached;
    edit_->setReadOnly(readOnly);
    updateToolbar();
    updateStatus();
    s.busy = false;
}

bool LegacyEditorWindow::runCommand(int id)
{
    LegacyEditorState& s = State();
    switch (id) {
    case 400:
        if (edit_->document()->isUndoAvailable()) {
            edit_->undo();
            s.modified = true;
        }
        break;
    case 401: edit_->redo(); break;
    case 402: edit_->insertPlainText(QApplication::clipboard()->text()); break;
    case 403:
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
        const long long width = field->text().trimmed().toLongLong(&number);
        if (!number || !SetLineWidth(width))
            ask(this, QMessageBox::Warning,
                QStringLiteral("Ширина строки должна быть от %1 до %2; оставлена %3.")
                    .arg(kMinLineWidth)
                    .arg(kMaxLineWidth)
                    .arg(g_lineWidth),
                QMessageBox::Ok);
    }
    return 1;
}

void LegacyEditorWindow::runFontDialog()
{
    QFontDialog dialog(EditorFont(), this);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return;
    EditorFont() = dialog.selectedFont();
    edit_->setFont(EditorFont());
}

void LegacyEditorWindow::closeEvent(QCloseEvent* event)
{
    LegacyEditorState& s = State();
    if (!isMinimized())
        s.savedRect = geometry();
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
    if (modal_) {
        s.modified = false;
        s.untitled = false;
        QDialog::closeEvent(event);
        done(s.saved ? 1 : 0);
        return;
    }
    if (s.saved) {
        s.saved = false;
        s.applied = true;
        s.waiting = false;
        s.busy = false;
        s.modelText = false;
    }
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
    g_window = nullptr;
    syncModelHold();
    deleteLater();
}

void LegacyEditorWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    LegacyEditorState& s = State();
    switch (message) {
    case 6024:
    case 6028:
    case 6029: {
        s.detached = false;
        if (s.busy)
            break;
        s.applying = false;
        s.modelText = true;
        if (wParam != 1)
            s.applied = false;
        const QString path = projectPath();
        QString old;
        if (!path.isEmpty()) {
            s.untitled = false;
            if (!s.projectFile.isEmpty() && s.projectFile != path)
                s.applied = false;
            s.projectFile = path;
            old = s.editedFile;
            if (old != WithExtension(path, QStringLiteral("tmp")))
                s.editedFile.clear();
            else
                old.clear();
        } else {
            s.untitled = true;
            s.projectFile.clear();
        }
        RefreshEditor(0, 0, false);
        if (!old.isEmpty())
            DeleteIfTemporary(old);
        updateReadOnly();
        break;
    }
    case 6025:
    case 6026:
        if (s.busy)
            break;
        {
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
                    s.modified = false;
                    close();
                    return;
                }
            }
        }
        updateReadOnly();
        break;
    case 6032:
    case 6042:
        if (s.modelText && !s.busy && !s.modified)
            LoadFromModel();
        break;
    case 6038:
        if (lParam && s.modelText && !modelFixedOrRunning() && !s.busy && !s.modified) {
            auto* object = reinterpret_cast<dmsPassport*>(lParam);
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
    if (findBox_) {
        findBox_->raise();
        findBox_->activateWindow();
        return;
    }
    findBox_ = new FindReplaceBox(this, replace, seed);
    findBox_->setAttribute(Qt::WA_DeleteOnClose);
    findBox_->show();
}

// ---- entry points ----

namespace {

void createWindow(bool modal, int line, int column, bool withPosition)
{
    LegacyEditorState& s = State();
    auto* window = new LegacyEditorWindow(vd::window::frameWidget(), modal);
    g_window = window;
    s.detached = false;
    s.applied = false;
    if (!s.savedRect.isNull())
        window->setGeometry(s.savedRect);
    RefreshEditor(line, column, withPosition);
    s.modified = false;
    window->updateReadOnly();
    if (!modal)
        window->show();
    window->edit()->setFocus();
}

}  // namespace

int OpenProjectTextEditor()
{
    LegacyEditorState& s = State();
    s.detached = false;
    const QString path = projectPath();
    s.untitled = path.isEmpty();
    s.projectFile = path;
    s.applying = false;
    s.returnToModel = false;
    s.saved = false;
    if (!s.waiting)
        s.modelText = true;
    s.modalDialog = false;
    if (g_window) {
        RefreshEditor(0, 0, false);
        g_window->show();
        g_window->raise();
    } else {
        createWindow(false, 0, 0, false);
    }
    return 0;
}

bool EditTextFileModal(const std::string& path)
{
    LegacyEditorState& s = State();
    s.detached = false;
    s.modalDialog = true;
    QPointer<LegacyEditorWindow> modeless = g_window;
    const LegacyEditorState kept = s;
    if (modeless)
        modeless->hide();
    s.editedFile = fromAnsi(path);
    s.modelText = false;
    s.saved = false;
    bool result = false;
    {
        LegacyEditorWindow dialog(vd::window::frameWidget(), true);
        g_window = &dialog;
        RefreshEditor(0, 0, false);
        s.modified = false;
        dialog.updateReadOnly();
        result = vdwin::runModal(dialog) != 0 && s.saved;
    }
    s.modalDialog = false;
    g_window = modeless;
    if (modeless) {
        // The modeless editor comes back as it was.
        s.editedFile = kept.editedFile;
        s.modified = kept.modified;
        s.modelText = kept.modelText;
        s.returnToModel = kept.returnToModel;
        s.saved = false;
        modeless->show();
    }
    return result;
}

bool OpenLegacyNotepad(const std::string& path, int line, int column)
{
    LegacyEditorState& s = State();
    s.detached = false;
    s.applied = false;
    s.waiting = true;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell) {
        for (int id : {1101, 1102, 1126, 1182, 1103, 1104})
            shell->DisableCommand(id);
        shell->EnableClose(false);
    }
    if (!g_window) {
        s.applying = false;
        s.projectFile = projectPath();
    } else if (s.untitled || s.applying) {
        s.projectFile = s.editedFile;
    } else if (s.projectFile.isEmpty()) {
        s.projectFile = projectPath();
    }
    // The project's own model text is applied to the project through a temporary copy beside it (only the
    // file name's extension replaced); any other file is edited and saved as it is.
    const QString file = fromAnsi(path);
    const QString project = projectPath();
    const bool ownText =
        !project.isEmpty() && WithExtension(file, QStringLiteral("x")) == WithExtension(project, QStringLiteral("x"));
    if (ownText) {
        s.projectFile = file;
        s.editedFile = WithExtension(file, QStringLiteral("tmp"));
    } else {
        s.editedFile = file;
    }
    s.returnToModel = true;
    s.modelText = ownText;
    s.saved = false;
    s.modalDialog = false;
    if (g_window)
        RefreshEditor(line - 1, column - 1, true);
    else
        createWindow(false, line - 1, column - 1, true);
    if (g_window) {
        g_window->setEnabled(true);
        // The caller waits here; the program goes on serving every window meanwhile.
        QEventLoop loop;
        QEventLoop* outer = g_waitLoop;
        g_waitLoop = &loop;
        if (s.waiting && g_window)
            loop.exec();
        g_waitLoop = outer;
    }
    if (shell) {
        shell->EnableClose(true);
        for (int id : {1101, 1102, 1103, 1126, 1182, 1104})
            shell->EnableCommandIfAvailable(id);
    }
    const bool result = s.applied;
    s.waiting = false;
    return result;
}

bool IsNotepadHoldingModel()
{
    const LegacyEditorState& s = State();
    if (!g_window)
        return false;
    if (s.modalDialog || s.waiting)
        return true;
    return !s.modelText || s.modified;
}

bool AskSaveLegacyEditorText()
{
    LegacyEditorState& s = State();
    if (!s.saved && !s.modified)
        return true;
    const int answer = ask(g_window, QMessageBox::Question, EditorMessage(28),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        SaveCommand();
        return true;
    }
    // No: the project file gets the model's text; its old text is kept as the ".bak" copy first.
    const QString path = projectPath();
    if (!path.isEmpty() && FileExtension(path) != QStringLiteral("tmp") && QFile::exists(path)) {
        const QString backup = WithExtension(path, QStringLiteral("bak"));
        QFile::remove(backup);
        QFile::copy(path, backup);
    }
    if (vdManager_5s* manager = vdManager_5s::Current(); manager && !path.isEmpty())
        manager->WriteProjectFile(toAnsi(path));
    s.modified = false;
    return true;
}

void ClearLegacyEditorApplied() { State().applied = false; }

// ---- text exchange ----

void ClearEditorText()
{
    if (!g_window)
        return;
    setText(g_window->edit(), QString());
}

bool LoadTextFromFile(const QString& path)
{
    if (!g_window)
        return false;
    QString text;
    if (!readFile(path, text)) {
        reportUnopenable(path);
        return false;
    }
    setText(g_window->edit(), text);
    g_window->updateToolbar();
    return true;
}

bool LoadFromModel()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!g_window || !store || !store->Root())
        return false;
    std::ostringstream out;
    if (!modeltext::WriteRootModelText(out, false))
        return false;
    setText(g_window->edit(), fromAnsi(out.str()));
    g_window->updateToolbar();
    return true;
}

bool SaveTextToFile(const QString& path, bool withMessages)
{
    LegacyEditorState& s = State();
    if (!g_window)
        return false;
    if (FileExtension(path) != QStringLiteral("tmp") && QFile::exists(path)) {
        const QString backup = WithExtension(path, QStringLiteral("bak"));
        QFile::remove(backup);
        QFile::copy(path, backup);
    }
    QFile file(path);
    const QByteArray bytes = QByteArray::fromStdString(toAnsi(g_window->edit()->toPlainText()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (withMessages)
            reportUnopenable(path);
        return false;
    }
    file.close();
    s.modified = false;
    s.saved = true;
    g_window->action(406)->setEnabled(false);
    return true;
}

void DeleteIfTemporary(const QString& path)
{
    const LegacyEditorState& s = State();
    if (path.isEmpty() || FileExtension(path) != QStringLiteral("tmp"))
        return;
    // Only the temporary file this editor wrote (its full path), never the project's own file.
    if (FileNamePart(projectPath()) == FileNamePart(path))
        return;
    if (!s.ownTemporaryFile.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(s.ownTemporaryFile).absoluteFilePath()) {
        QFile::remove(path);
        State().ownTemporaryFile.clear();
    }
}

bool ApplyEditorText()
{
    LegacyEditorState& s = State();
    s.busy = true;
    s.knownObjects.clear();
    s.applying = true;
    if (!SaveTextToFile(s.editedFile, false)) {
        ask(g_window, QMessageBox::Warning, EditorMessage(319, QFileInfo(s.editedFile).absolutePath()), QMessageBox::Ok,
            EditorMessage(44));
        s.busy = false;
        s.applying = false;
        return false;
    }
    if (FileExtension(s.editedFile) == QStringLiteral("tmp"))
        s.ownTemporaryFile = QFileInfo(s.editedFile).absoluteFilePath();
    // A sub-model's text is saved into its own file; the model is then read from the project's file.
    const bool result = ReloadProjectModel(subAssemblyFiles().empty() ? toAnsi(s.editedFile) : std::string());
    if (result) {
        // The views draw the model read again as they drew it when it was opened.
        if (vdFrameWindow::instance()) {
            Mekvora::Graphics::DrawStoreObjects();
            RefreshScene();
        }
        s.saved = false;
        s.applying = false;
        if (g_window)
            g_window->setWindowTitle(s.untitled ? EditorMessage(8) : projectPath());
    } else if (g_window) {
        // The reader told what it refused; the text stays for correcting.
        s.modified = true;
    }
    if (s.waiting) {
        s.applied = result;
        s.waiting = result ? false : s.waiting;
    }
    s.busy = false;
    if (g_window)
        g_window->updateToolbar();
    return result;
}

bool SaveCommand()
{
    LegacyEditorState& s = State();
    bool result = false;
    const bool subText = !subAssemblyFiles().empty() && hasModel();
    if (subText && ask(g_window, QMessageBox::Warning, EditorMessage(514), QMessageBox::Yes | QMessageBox::No,
                       EditorMessage(44)) != QMessageBox::Yes)
        return false;
    if (s.modelText) {
        result = ApplyEditorText();
        if (result && g_waitLoop && g_window) {
            s.applied = true;
            QMetaObject::invokeMethod(
                g_window,
                [] {
                    if (g_window)
                        g_window->close();
                },
                Qt::QueuedConnection);
        }
    } else {
        result = SaveTextToFile(s.editedFile, true);
        if (g_window && (s.modalDialog || g_waitLoop))
            QMetaObject::invokeMethod(
                g_window,
                [] {
                    if (g_window)
                        g_window->close();
                },
                Qt::QueuedConnection);
    }
    if (subText && g_window) {
        // Back to the model's text.
        s.editedFile = s.parentFile;
        s.parentFile.clear();
        subAssemblyFiles().clear();
        g_window->action(409)->setVisible(false);
        g_window->action(409)->setEnabled(false);
        LoadFromModel();
    }
    return result;
}

void RefreshEditor(int line, int column, bool withPosition)
{
    LegacyEditorState& s = State();
    LegacyEditorWindow* window = g_window;
    if (!window)
        return;
    if (window->isHidden() && !s.modalDialog)
        window->show();
    if (s.modelText) {
        if (s.modified) {
            window->raise();
            return;
        }
        if (s.untitled) {
            s.editedFile = s.untitledName;
        } else {
            const QString base = s.editedFile.isEmpty() ? s.projectFile : s.editedFile;
            s.editedFile = WithExtension(base, QStringLiteral("tmp"));
        }
    }
    window->setWindowTitle(s.modelText ? (projectPath().isEmpty() ? EditorMessage(8) : projectPath()) : s.editedFile);
    vdManager_5s* manager = vdManager_5s::Current();
    const bool otherText = manager && manager->readFromOtherText;
    const bool packedOrCad =
        s.modelText && !otherText && !s.projectFile.isEmpty() && ProjectFilePath(toAnsi(s.projectFile)).IsBinaryKind();
    if (s.modalDialog) {
        LoadTextFromFile(s.editedFile);
    } else if (packedOrCad) {
        LoadFromModel();
    } else if (s.modelText && !s.waiting) {
        if (s.projectFile.isEmpty() || (otherText && hasModel()))
            LoadFromModel();
        else
            LoadTextFromFile(s.applied ? s.editedFile : s.projectFile);
    } else {
        if (!window->edit()->document()->isUndoAvailable()) {
            window->edit()->setReadOnly(false);
            LoadTextFromFile(s.waiting && s.modelText ? s.projectFile : s.editedFile);
            std::string text = toAnsi(window->edit()->toPlainText());
            if (manager && !manager->testedProjectPath.empty() &&
                SubstituteTestProjectPath(text, manager->testedProjectPath)) {
                setText(window->edit(), fromAnsi(text));
            }
            s.modified = false;
        }
        if (withPosition)
            ApplyEditorFont(window->edit(), line, column);
    }
    if (s.modelText && dmsObjectStore::Current()) {
        s.knownObjects.clear();
        for (dmsPassport* object : dmsObjectStore::Current()->objectList.ToVector())
            s.knownObjects.push_back(object);
    }
    window->updateToolbar();
}

void MarkInlineLinks(QPlainTextEdit* control)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    MarkInlineLinks(control, dictionary ? fromAnsi(dictionary->GetTypeKeyword(2002)) : QString());
}

void MarkInlineLinks(QPlainTextEdit* control, const QString& keyword)
{
    const QString text = control->toPlainText();
    QTextDocument* document = control->document();
    const bool wasModified = document->isModified();
    const bool changeSuppressed = State().suppressChange;
    State().suppressChange = true;
    // One edit block: the layout is brought up to date once, after all the ranges are formatted.
    QTextCursor batch(document);
    batch.beginEditBlock();
    // Only the links there are lose their format (a fresh text has none).
    QTextCharFormat plain;
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.setFontUnderline(false);
    plain.setForeground(control->palette().text());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isAnchor()) {
                batch.setPosition(fragment.position());
                batch.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                batch.mergeCharFormat(plain);
            }
        }
    if (!keyword.isEmpty()) {
        QTextCharFormat format;
        format.setAnchor(true);
        format.setFontUnderline(true);
        format.setForeground(QColor(0, 0, 255));
        for (const auto& [start, end] : InlineLinkRanges(text, keyword)) {
            batch.setPosition(start);
            batch.setPosition(end, QTextCursor::KeepAnchor);
            format.setAnchorHref(text.mid(start, end - start));
            batch.mergeCharFormat(format);
        }
    }
    batch.endEditBlock();
    document->setModified(wasModified);
    State().suppressChange = changeSuppressed;
}

int SelectObjectDefinition(const QString& fullName)
{
    if (!g_window)
        return -1;
    QPlainTextEdit* edit = g_window->edit();
    const QString text = edit->toPlainText();
    for (int at = FindInText(text, fullName, kFindDown | kFindWholeWord | kFindMatchCase, 0, int(text.size())); at >= 0;
         at = FindInText(text, fullName, kFindDown | kFindWholeWord | kFindMatchCase, at + 1, int(text.size()))) {
        const EditorWord word = legacy::WordAtPosition(text, at + int(fullName.size()));
        if (word.text == fullName) {
            QTextCursor cursor(edit->document());
            cursor.setPosition(at);
            cursor.setPosition(at + int(fullName.size()), QTextCursor::KeepAnchor);
            edit->setTextCursor(cursor);
            edit->ensureCursorVisible();
            return at;
        }
    }
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    return -1;
}

QString InlineFileName(const QString& statement, const QString& inlineKeyword, const QString& fileKeyword)
{
    int i = 0;
    const int size = int(statement.size());
    const auto blanks = [&] {
        const int from = i;
        while (i < size && statement[i].isSpace())
            ++i;
        return i - from;
    };
    blanks();
    if (inlineKeyword.isEmpty() || !QStringView(statement).mid(i).startsWith(inlineKeyword))
        return {};
    i += int(inlineKeyword.size());
    blanks();
    if (fileKeyword.isEmpty() || !QStringView(statement).mid(i).startsWith(fileKeyword))
        return {};
    i += int(fileKeyword.size());
    if (blanks() == 0 || i >= size || statement[i] != '"')
        return {};
    const int close = int(statement.indexOf(QChar('"'), i + 1));
    if (close < 0)
        return {};
    return statement.mid(i + 1, close - i - 1);
}

void FollowInlineLink(const QString& statement)
{
    LegacyEditorState& s = State();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!g_window || !dictionary)
        return;
    const QString name = InlineFileName(statement, fromAnsi(dictionary->GetTypeKeyword(2002)),
                                        fromAnsi(dictionary->GetOperatorKeyword(37)));
    if (name.isEmpty()) {
        ask(g_window, QMessageBox::Critical, EditorMessage(506, statement), QMessageBox::Ok, EditorMessage(44));
        return;
    }
    bool found = false;
    if (store && store->Root())
        for (dmsPassport* object : store->objectList.ToVector())
            if (object->TypeCode() == 2002 && object->GetParamRaw(0) &&
                fromAnsi(object->GetParamRaw(0)->GetValueText()) == name) {
                found = true;
                break;
            }
    if (!found) {
        ask(g_window, QMessageBox::Warning, EditorMessage(507, name), QMessageBox::Ok, EditorMessage(44));
        return;
    }
    if (IsNotepadHoldingModel()) {
        ask(g_window, QMessageBox::Warning, EditorMessage(508), QMessageBox::Ok, EditorMessage(44));
        return;
    }
    const QFileInfo file(QFileInfo(projectPath()).dir(), name);
    s.suppressChange = true;
    if (subAssemblyFiles().empty())
        s.parentFile = s.editedFile;
    s.editedFile = file.absoluteFilePath();
    subAssemblyFiles().push_back(s.editedFile);
    g_window->action(409)->setVisible(true);
    g_window->action(409)->setEnabled(true);
    LoadTextFromFile(s.editedFile);
    s.suppressChange = false;
}

void BackToParentText()
{
    LegacyEditorState& s = State();
    if (!g_window)
        return;
    if (s.modalDialog || s.waiting || s.modified) {
        ask(g_window, QMessageBox::Warning, EditorMessage(508), QMessageBox::Ok, EditorMessage(44));
        return;
    }
    auto& stack = subAssemblyFiles();
    if (stack.size() >= 2) {
        stack.pop_back();
        s.editedFile = stack.back();
        LoadTextFromFile(s.editedFile);
        return;
    }
    s.editedFile = s.parentFile;
    s.parentFile.clear();
    stack.clear();
    LoadFromModel();
    g_window->action(409)->setVisible(false);
    g_window->action(409)->setEnabled(false);
}

// ---- find and replace ----

QString FindSeed(QPlainTextEdit* edit)
{
    const QString selected = edit->textCursor().selectedText();
    if (!selected.isEmpty())
        return selected.size() <= 254 ? selected : QString();
    const QString clip = QApplication::clipboard()->text();
    return clip.size() < 256 ? clip : QString();
}

int FindInEditor(const QString& what, int flags, bool fromStart)
{
    LegacyEditorWindow* window = g_window;
    if (!window)
        return -1;
    QPlainTextEdit* edit = window->edit();
    const QString text = edit->toPlainText();
    const QTextCursor cursor = edit->textCursor();
    int at;
    if (fromStart)
        at = FindInText(text, what, flags | kFindDown, 0, int(text.size()));
    else if (flags & kFindDown)
        at = FindInText(text, what, flags, cursor.selectionEnd(), int(text.size()));
    else
        at = FindInText(text, what, flags, cursor.selectionStart(), 0);
    const auto select = [&](int position) {
        QTextCursor hit(edit->document());
        hit.setPosition(position);
        hit.setPosition(position + int(what.size()), QTextCursor::KeepAnchor);
        edit->setTextCursor(hit);
        edit->ensureCursorVisible();
    };
    LegacyEditorState& s = State();
    if (at >= 0) {
        s.notFoundShown = false;
        window->updateStatus();
        select(at);
        return at;
    }
    if (fromStart)
        return -1;
    s.notFoundShown = true;
    window->updateStatus();
    QApplication::beep();
    const int wrapped = (flags & kFindDown) ? FindInText(text, what, flags, 0, int(text.size()))
                                            : FindInText(text, what, flags, int(text.size()), 0);
    if (wrapped >= 0)
        select(wrapped);
    return -1;
}

FindReplaceBox::FindReplaceBox(QWidget* parent, bool replace, const QString& seed) : QDialog(parent)
{
    setObjectName(QStringLiteral("FINDREPLACE"));
    setWindowTitle(replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
    auto* layout = new QGridLayout(this);
    findField = new QLineEdit(seed, this);
    findField->setMaxLength(255);
    layout->addWidget(new QLabel(QStringLiteral("Что:"), this), 0, 0);
    layout->addWidget(findField, 0, 1);
    if (replace) {
        replaceField = new QLineEdit(this);
        replaceField->setMaxLength(255);
        layout->addWidget(new QLabel(QStringLiteral("Чем:"), this), 1, 0);
        layout->addWidget(replaceField, 1, 1);
    }
    matchCase = new QCheckBox(QStringLiteral("С учётом регистра"), this);
    wholeWord = new QCheckBox(QStringLiteral("Слово целиком"), this);
    down = new QCheckBox(QStringLiteral("Вниз"), this);
    down->setChecked(true);
    layout->addWidget(matchCase, 2, 0, 1, 2);
    layout->addWidget(wholeWord, 3, 0, 1, 2);
    layout->addWidget(down, 4, 0, 1, 2);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), this);
    layout->addWidget(next, 0, 2);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    if (replace) {
        auto* one = new QPushButton(QStringLiteral("Заменить"), this);
        auto* all = new QPushButton(QStringLiteral("Заменить все"), this);
        layout->addWidget(one, 1, 2);
        layout->addWidget(all, 2, 2);
        connect(one, &QPushButton::clicked, this, [this] { replaceOne(); });
        connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
    }
}

int FindReplaceBox::flags() const
{
    return (matchCase->isChecked() ? kFindMatchCase : 0) | (wholeWord->isChecked() ? kFindWholeWord : 0) |
           (down->isChecked() ? kFindDown : 0);
}

namespace {
void searchEnded(QWidget* parent, const QString& what)
{
    ask(parent, QMessageBox::Information, EditorMessage(186, what), QMessageBox::Ok, EditorMessage(44));
}
}  // namespace

void FindReplaceBox::findNext()
{
    if (FindInEditor(findField->text(), flags(), false) < 0)
        searchEnded(this, findField->text());
}

void FindReplaceBox::replaceOne()
{
    LegacyEditorWindow* window = g_window;
    if (!window)
        return;
    QTextCursor cursor = window->edit()->textCursor();
    const QString what = findField->text();
    if (cursor.hasSelection()) {
        const std::string selected = toAnsi(cursor.selectedText());
        const std::string wanted = toAnsi(what);
        const bool equal =
            (flags() & kFindMatchCase) ? selected == wanted : ToUpperCopyCp1251(selected) == ToUpperCopyCp1251(wanted);
        if (equal)
            cursor.insertText(replaceField->text());
        window->edit()->setTextCursor(cursor);
        FindInEditor(what, flags(), false);
    } else if (FindInEditor(what, flags(), false) < 0) {
        searchEnded(this, what);
    }
}

void FindReplaceBox::replaceAll()
{
    LegacyEditorWindow* window = g_window;
    if (!window)
        return;
    QPlainTextEdit* edit = window->edit();
    QTextCursor start(edit->document());
    edit->setTextCursor(start);
    const QString what = findField->text();
    const int f = flags() | kFindDown;
    // Every hit after the caret, then the search runs out and says so.
    const QString text = edit->toPlainText();
    QTextCursor batch(edit->document());
    batch.beginEditBlock();
    int from = 0;
    int shift = 0;
    for (int at = FindInText(text, what, f, from, int(text.size())); at >= 0;
         at = FindInText(text, what, f, from, int(text.size()))) {
        batch.setPosition(at + shift);
        batch.setPosition(at + shift + int(what.size()), QTextCursor::KeepAnchor);
        batch.insertText(replaceField ? replaceField->text() : QString());
        shift += int((replaceField ? replaceField->text().size() : 0) - what.size());
        from = at + int(what.size());
    }
    batch.endEditBlock();
    State().notFoundShown = true;
    window->updateStatus();
    searchEnded(this, what);
}

// ---- services of model-text fields ----

QString GetEditText(QPlainTextEdit* control) { return control ? control->toPlainText() : QString(); }

EditorWord WordAtPosition(QPlainTextEdit* control, int position, bool select)
{
    const EditorWord word = legacy::WordAtPosition(control->toPlainText(), position);
    if (select && !word.empty()) {
        QTextCursor cursor(control->document());
        cursor.setPosition(word.start);
        cursor.setPosition(word.end, QTextCursor::KeepAnchor);
        control->setTextCursor(cursor);
    }
    return word;
}

QFont& EditorFont()
{
    static QFont font;
    static bool filled = false;
    if (!filled) {
        filled = true;
        const VisualSettings& settings = VisualSettings::instance();
        font = QFont(QString::fromStdString(settings.notepad_font),
                     settings.notepad_font_size > 0 ? settings.notepad_font_size : 10);
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

void ApplyEditorFont(QPlainTextEdit* control, int line, int column)
{
    QTextCursor cursor = control->textCursor();
    QTextCharFormat plain;
    plain.setFont(EditorFont());
    plain.setForeground(control->palette().text());
    if (cursor.hasSelection())
        cursor.mergeCharFormat(plain);
    const ErrorMark mark = ErrorMarkRange(control->toPlainText(), line, column);
    const bool wasModified = control->document()->isModified();
    if (mark.end > mark.start) {
        QTextCursor range(control->document());
        range.setPosition(mark.start);
        range.setPosition(mark.end, QTextCursor::KeepAnchor);
        QTextCharFormat error;
        error.setFont(EditorFont());
        error.setFontWeight(QFont::Bold);
        error.setFontUnderline(true);
        error.setForeground(QColor(255, 0, 0));
        range.mergeCharFormat(error);
    }
    control->document()->setModified(wasModified);
    QTextCursor caret(control->document());
    caret.setPosition(mark.caret);
    control->setTextCursor(caret);
    control->ensureCursorVisible();
}

void CopySelectionToClipboard(QPlainTextEdit* control)
{
    const QString selected = control->textCursor().selection().toPlainText();
    if (selected.isEmpty())
        return;
    QApplication::clipboard()->setText(selected);
    if (QApplication::clipboard()->text() != selected)
        QApplication::beep();
}

EditControlHooks& editControlHooks()
{
    static EditControlHooks hooks;
    return hooks;
}

namespace {

class EditKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

dmsPassport* findObject(const QString& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root() || name.isEmpty())
        return nullptr;
    return store->Root()->FindChild(toAnsi(name));
}

void closePrompt()
{
    if (editControlHooks().closeChildPrompt)
        editControlHooks().closeChildPrompt();
}

bool promptOpen() { return editControlHooks().isChildPromptOpen && editControlHooks().isChildPromptOpen(); }

void promptAfterEquals(QPlainTextEdit* edit)
{
    const QString text = edit->toPlainText();
    const EditorWord word = legacy::WordAtPosition(text, edit->textCursor().selectionStart() - 1);
    if (word.empty())
        return;
    int i = word.start;
    while (i > 0 && text[i - 1] == ' ')
        --i;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return;
    EditControlHooks& hooks = editControlHooks();
    if (i > 0 && (text[i - 1] == '(' || text[i - 1] == ',')) {
        const int key = dictionary->FindKeyCode(toAnsi(word.text));
        if (key == 1) {
            const EditorWord type = legacy::WordAtPosition(text, word.start - 2);
            const int code = type.empty() ? 1 : dictionary->FindTypeCode(toAnsi(type.text));
            if (code != 1 && hooks.showClassMenu)
                hooks.showClassMenu(edit, code, 3);
        } else if (hooks.showFlagMenu) {
            hooks.showFlagMenu(edit, key);
        }
        return;
    }
    if (word.start > 0) {
        const EditorWord type = legacy::WordAtPosition(text, word.start - 2);
        const int code = type.empty() ? 1 : dictionary->FindTypeCode(toAnsi(type.text));
        if (code >= 1000 && code <= 1054 && hooks.showClassMenu)
            hooks.showClassMenu(edit, code, 3);
    }
}

bool EditKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QPlainTextEdit*>(watched);
    if (!edit)
        edit = qobject_cast<QPlainTextEdit*>(watched->parent());
    if (!edit)
        return false;
    EditControlHooks& hooks = editControlHooks();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        closePrompt();
        if (mouse->button() == Qt::LeftButton && g_window && g_window->edit() == edit) {
            const QString link = edit->anchorAt(mouse->position().toPoint());
            if (!link.isEmpty()) {
                FollowInlineLink(link);
                return true;
            }
        }
        if (mouse->button() == Qt::RightButton) {
            const int position = edit->cursorForPosition(mouse->position().toPoint()).position();
            const EditorWord word = legacy::WordAtPosition(edit->toPlainText(), position + 1);
            if (dmsPassport* object = findObject(word.text); object && hooks.showObjectPopupMenu) {
                hooks.showObjectPopupMenu(edit, object, "vdNotepad");
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        closePrompt();
        const int position = edit->cursorForPosition(mouse->position().toPoint()).position();
        const EditorWord word = legacy::WordAtPosition(edit->toPlainText(), position + 1);
        if (dmsPassport* object = findObject(word.text)) {
            WordAtPosition(edit, position + 1, true);
            if (vdShell_0E* shell = vdShell_0E::Instance())
                shell->BroadcastPost(6047, reinterpret_cast<std::intptr_t>(edit), object);
        }
        return true;
    }
    case QEvent::ShortcutOverride: {
        // The field's own Ctrl keys come before the frame's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_F || key->key() == Qt::Key_H || key->key() == Qt::Key_S || key->key() == Qt::Key_C ||
             key->key() == Qt::Key_V || key->key() == Qt::Key_X || key->key() == Qt::Key_Z || key->key() == Qt::Key_Y ||
             key->key() == Qt::Key_A)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (promptOpen()) {
            if (key->key() == Qt::Key_Escape) {
                closePrompt();
                return true;
            }
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                key->key() == Qt::Key_Enter) {
                if (hooks.forwardKeyToChildPrompt)
                    hooks.forwardKeyToChildPrompt(key->key());
                return true;
            }
        }
        // Ctrl shortcuts by key code: they work whatever keyboard layout is active.
        if (key->modifiers() & Qt::ControlModifier) {
            LegacyEditorWindow* window = g_window;
            const int code = key->key();
            if (code == Qt::Key_F && window) {
                window->runCommand(407);
                return true;
            }
            if (!edit->isReadOnly() && window && window->edit() == edit) {
                if (code == Qt::Key_H) {
                    window->runCommand(408);
                    return true;
                }
                if (code == Qt::Key_S) {
                    window->runCommand(406);
                    return true;
                }
            }
        }
        if (!key->text().isEmpty() && promptOpen() && hooks.forwardKeyToChildPrompt)
            hooks.forwardKeyToChildPrompt(key->text().at(0).unicode());
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (edit->isReadOnly() || (key->modifiers() & Qt::ControlModifier))
            return false;
        const bool unitKey = hooks.isUnitMenuKey ? hooks.isUnitMenuKey(key->key()) : key->key() == Qt::Key_F3;
        if (unitKey) {
            if (hooks.showUnitMenu)
                hooks.showUnitMenu(edit);
        } else if (key->text() == QStringLiteral("=") && g_equalsPrompts) {
            promptAfterEquals(edit);
        } else if (key->text() == QStringLiteral(".") && g_dotPrompts) {
            const EditorWord word =
                legacy::WordAtPosition(edit->toPlainText(), edit->textCursor().selectionStart() - 1);
            QString name = word.text;
            if (name.endsWith(QChar('.')))
                name = name.left(name.lastIndexOf(QChar('.')));
            if (dmsPassport* object = findObject(name); object && hooks.openChildPrompt)
                hooks.openChildPrompt(edit, object);
        } else if (key->text() == QStringLiteral(";")) {
            MarkInlineLinks(edit);
        }
        return false;
    }
    case QEvent::FocusOut: closePrompt(); return false;
    case QEvent::FocusIn:
        // The editor decides again whether its text may be edited now.
        if (g_window && g_window->edit() == edit)
            g_window->updateReadOnly();
        return false;
    default: return false;
    }
}

}  // namespace

void SubclassEditControl(QPlainTextEdit* control)
{
    auto* filter = new EditKeyFilter(control);
    control->installEventFilter(filter);
    control->viewport()->installEventFilter(filter);
}

}  // namespace legacy
