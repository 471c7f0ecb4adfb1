// The legacy editor's entry points: the project's model text, a file edited modally or with a wait, and the
// questions of the frame about the editor.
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

}  // namespace legacy
