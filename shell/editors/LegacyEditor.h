// The legacy model-text editor "VDNOTEPAD": one window at a time, modeless on the project's model text
// (1301), modal on a given file, or modeless with a wait until it closes; its text exchange with the
// project (temporary copy beside the project, apply, backups, inline statements as links) and its find and
// replace. Also the services of model-text fields that the dialogs share: reading the text, the word at a
// position, the editor font and the error mark, copying, and the key handling of a field (completion
// prompts, class and flag menus, object selection and object menus), reached through hooks.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/editors/LegacyText.h"
#include "shell/editors/ModelTextEditing.h"
#include "shell/vdShell_0E.h"

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QStatusBar;
class QPlainTextEdit;
class QToolBar;
class dmsPassport;

namespace legacy {

// The editor's process-wide record.
struct LegacyEditorState {
    QString editedFile;
    QString projectFile;
    QString parentFile;
    QString untitledName = QStringLiteral("untitled.tmp");
    std::vector<const void*> knownObjects;
    bool modelText = true;
    bool untitled = false;
    bool modified = false;
    bool busy = false;
    bool applying = false;
    bool saved = false;
    bool applied = false;
    bool waiting = false;
    bool modalDialog = false;
    bool returnToModel = false;
    bool detached = false;
    bool suppressChange = false;
    bool notFoundShown = false;
    QRect savedRect;
    // The temporary file this editor made itself (full path); only that one is ever deleted on closing.
    QString ownTemporaryFile;
    // The file whose text was read last, and how it stores its text.
    QString fileFormPath;
    model_text::TextFileForm fileForm;
};
LegacyEditorState& State();

// The line width of written model text (the frame hands it to the writer).
int LineWidth();
// Takes the width when it lies in [kMinLineWidth, kMaxLineWidth]; false (the width unchanged) otherwise.
bool SetLineWidth(long long width);

class FindReplaceBox;

class LegacyEditorWindow : public QDialog, public BroadcastListener {
public:
    explicit LegacyEditorWindow(QWidget* parent, bool modal);
    ~LegacyEditorWindow() override;

    QPlainTextEdit* edit() const { return edit_; }
    QAction* action(int id) const;
    QLabel* statusPart(int i) const { return parts_[i]; }
    FindReplaceBox* findBox() const { return findBox_; }

    // Runs an editor command (400-409); the save's result for 406, else true.
    bool runCommand(int id);
    void updateToolbar();
    void updateStatus();
    void updateReadOnly();
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    // The LINEWIDTH dialog; its answer (1).
    int runLineWidthDialog();
    // The font dialog (777): the editor font for the editor and every model-text field.
    void runFontDialog();
    void openFind(bool replace);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The steps of OnBroadcast.
    void FollowProjectText(std::intptr_t wParam);
    bool DetachFromProject(unsigned message);

    QToolBar* toolbar_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* parts_[3] = {};
    std::map<int, QAction*> actions_;
    QPointer<FindReplaceBox> findBox_;
    bool modal_ = false;
};

// The open editor window; null when there is none.
LegacyEditorWindow* EditorWindow();

// 1301: opens the editor on the project's model text, or refreshes the open one in place.
int OpenProjectTextEditor();
// The file in the editor as a modal dialog (over a modeless editor, which is hidden and restored); true
// when the text was saved.
bool EditTextFileModal(const std::string& path);
// The frame's text-editor operation: shows the file and waits (a nested event loop) until the window
// closes; true when the model was read again from the editor's text.
bool OpenLegacyNotepad(const std::string& path, int line, int column);
// Whether the editor holds the model: a modal or waiting editor, an independent file, or changed model text.
bool IsNotepadHoldingModel();
// Before the project is left: message 28 with Yes, No and Cancel when there is something to save; false on Cancel.
bool AskSaveLegacyEditorText();
void ClearLegacyEditorApplied();

// ---- text exchange ----
bool LoadTextFromFile(const QString& path);
bool LoadFromModel();
bool SaveTextToFile(const QString& path, bool withMessages);
bool ApplyEditorText();
bool SaveCommand();
void RefreshEditor(int line, int column, bool withPosition);
void ClearEditorText();
void MarkInlineLinks(QPlainTextEdit* control);
// The same with the keyword of inline statements given.
void MarkInlineLinks(QPlainTextEdit* control, const QString& keyword);
// Deletes the file when it is the temporary file this editor made, never the project's own file.
void DeleteIfTemporary(const QString& path);
int SelectObjectDefinition(const QString& fullName);
// A click on an inline statement: its file's text is shown (the way back is command 409). The statement is
// the link's text; messages 506, 507 and 508 tell why a link leads nowhere.
void FollowInlineLink(const QString& statement);
void BackToParentText();
// The file name of an inline file statement ("inline <file keyword> "name""); empty when it is none.
QString InlineFileName(const QString& statement, const QString& inlineKeyword, const QString& fileKeyword);

// ---- find and replace ----
// The search of the editor: from the selection (down: from its end; up: from its start), or the whole text
// from the start. A miss shows the status message, wraps round and selects a hit from the other end; the
// answer is -1 then.
int FindInEditor(const QString& what, int flags, bool fromStart);
// The seed of a new search: the selection of 1 to 254 characters, else the clipboard's text under 256.
QString FindSeed(QPlainTextEdit* edit);

class FindReplaceBox : public QDialog {
public:
    FindReplaceBox(QWidget* parent, bool replace, const QString& seed);
    QLineEdit* findField = nullptr;
    QLineEdit* replaceField = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWord = nullptr;
    QCheckBox* down = nullptr;
    int flags() const;
    void findNext();
    void replaceOne();
    void replaceAll();
};

// ---- services of model-text fields ----
QString GetEditText(QPlainTextEdit* control);
EditorWord WordAtPosition(QPlainTextEdit* control, int position, bool select);
// The editor font: face and size from the "notepad" visual settings until the font dialog sets it.
QFont& EditorFont();
// Applies the editor font to the control and marks the token (or statement) of an error at (line, column),
// both from 0, in red bold underlined; the caret goes to the error.
void ApplyEditorFont(QPlainTextEdit* control, int line, int column);
void CopySelectionToClipboard(QPlainTextEdit* control);
// Gives the field the key handling of model text.
void SubclassEditControl(QPlainTextEdit* control);

// What the key handling reaches of the object menus, the child prompt and the unit menu; the windows that
// own them install these. Empty hooks do nothing.
struct EditControlHooks {
    std::function<void(QPlainTextEdit* control, dmsPassport* object)> openChildPrompt;
    std::function<void()> closeChildPrompt;
    std::function<bool()> isChildPromptOpen;
    std::function<void(int key)> forwardKeyToChildPrompt;
    std::function<void(QPlainTextEdit* control)> showUnitMenu;
    std::function<void(QPlainTextEdit* control, int typeCode, int mode)> showClassMenu;
    std::function<void(QPlainTextEdit* control, int keyCode)> showFlagMenu;
    std::function<void(QPlainTextEdit* control, dmsPassport* object, const char* ownerName)> showObjectPopupMenu;
    std::function<bool(int key)> isUnitMenuKey;
};
EditControlHooks& editControlHooks();
// The '=' and '.' prompts (both on at start).
extern bool g_equalsPrompts;
extern bool g_dotPrompts;

// The text of an editor message by its number.
QString EditorMessage(int id, const QString& argument = {});

}  // namespace legacy
