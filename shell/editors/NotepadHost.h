// The model text editor inside the frame: one editor window per project (command 1304), hosted by a 1 x 1
// MDI child "vdNotepad_data" that carries the project's broadcasts and the window's life, and the
// correction of a model text the reader refused, in a modal dialog (the frame's source-error operation).
// Applying writes the text to the temporary file beside the project and has the project read its model
// again from it; the editor never changes model objects itself.
#pragma once

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

#include "shell/editors/ModelTextEditing.h"
#include "shell/vdShell_0E.h"

class MainWindow;

class vdManager_5s;

namespace notepad {

// The host of one editor window: the MDI child of the frame and the editor window it owns.
class NotepadWindow : public FrameChildWindow, public vdWindow {
public:
    // Made in the frame's MDI client; `errorFile` non-empty makes the window of an error correction.
    NotepadWindow();
    ~NotepadWindow() override;
    const MessageTableEntry* MessageMap() const override;
    const vdWindow* NativeWindow() const override { return this; }
    bool IsHiddenOrMinimised() const override;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    MainWindow* editorWindow() const { return mainWindow_; }
    QMdiSubWindow* host() const { return host_; }
    const QString& tempFilePath() const { return tempFilePath_; }
    const QString& projectPath() const { return projectPath_; }
    bool textModified() const { return textModified_; }
    // Set when the model changed while the text held unapplied edits: the text shown is no longer the model's.
    bool isStale() const { return stale_; }
    bool errorEditing = false;

    // Reloads the text of the model (or marks the text stale when it holds edits).
    void refreshText();
    // The save command of the editor: write, read the model again, tidy up.
    void saveText();
    // The close question of the editor.
    void answerClose();
    // Selects the declaration of the object in the text.
    void locateObject(const void* object);
    // Replaces the editor's text as the program (no modification reaction).
    void loadText(const QString& text);
    void showEditor(bool show);

private:
    void onModificationChanged(bool modified);
    void destroyHost();

    QPointer<QMdiSubWindow> host_;
    MainWindow* mainWindow_ = nullptr;
    QString tempFilePath_;
    // How the file under correction stores its text.
    model_text::TextFileForm errorFileForm_;
    QString projectPath_;
    bool textModified_ = false;
    bool loadingText_ = false;
    bool stale_ = false;
    bool destroying_ = false;
};

// The editor window of a project manager (the normal one, from 1304); null when there is none.
NotepadWindow* NotepadWindowOf(const vdManager_5s* manager);
// The file under correction for the manager; empty when none.
std::string ErrorEditFileOf(const vdManager_5s* manager);

// 1304: opens the current project's editor window, or shows the one it has.
NotepadWindow* ShowNotepad();
// The frame's operation after a command and on model broadcasts: the current project's editor follows the model.
void RefreshNotepadText();
// The frame's read-only switch; a text with unapplied edits is never switched. True when the window exists.
bool SetNotepadReadOnly(bool readOnly);
// The project's title changed: the editor's window title follows. True when the window exists.
bool UpdateNotepadTitle(const QString& title);
// The editor window of the current project (or of any project) holds edits not applied to its model.
bool HoldsUnappliedEdits(bool anyProject);
// The model text of the current project (the snapshot while an unmapped command runs).
QString ModelText();

// The modal correction of a text the reader refused.
class EditErrorDialog : public QDialog {
public:
    EditErrorDialog(QWidget* parent, MainWindow* editor);
    bool closedAtOnce = false;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow* editor_;
};

// The frame's operation for a reading error in `path` at a 1-based line and a column (-1: none): the text
// opens in a modal editor with the error marked. True when the user applied it and, for the project's own
// file, the model read again from it.
bool OpenNotepad(const std::string& path, int column, int line);

// The frame's commands of the model text editors (1304 and 1301) and the source-error operation.
void InstallEditorCommands();

}  // namespace notepad
