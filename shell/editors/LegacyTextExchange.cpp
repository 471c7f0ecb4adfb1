// The legacy editor's text exchange with the project: loading and saving, applying the text to the model,
// the temporary copy, and the inline statements shown as links to the sub-model texts.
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
#include "model/language/saFile.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ProjectFilePath.h"
#include "shell/FrameProjects.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace legacy {

namespace {

// A file is read as the model reader reads it, and its form (code page, line ends) is kept, so that saving
// the text into the same file writes it back as it came.
bool readFile(const QString& path, QString& text)
{
    // The form is collected beside the text and stored in the shared state only after a good read,
    // so a failed read leaves both the caller's text and the form remembered for the previous file
    // as they were.
    model_text::TextFileForm form;
    const std::optional<QString> read = model_text::ReadTextFile(path, &form);
    if (!read)
        return false;
    text = *read;
    // SaveTextToFile compares its path with this string exactly, so the form is reused only when
    // the file is saved under the same spelling of the path.
    State().fileFormPath = path;
    State().fileForm = form;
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

}  // namespace

// ---- text exchange ----

void ClearEditorText()
{
    if (!g_window)
        return;
    setText(g_window->edit(), QString());
}

// Replaces the editor's text by the file's. When the file cannot be read the user is told and the
// old text stays in the control, because setText is reached only after a successful read.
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

// Takes the text from the model in memory instead of from a file. The remembered file form is not
// touched, since no file is read here.
bool LoadFromModel()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!g_window || !store || !store->Root())
        return false;
    // The model is written into a string first, so a writer that fails halfway leaves the editor's
    // text untouched.
    std::ostringstream out;
    if (!modeltext::WriteRootModelText(out, false))
        return false;
    setText(g_window->edit(), fromAnsi(out.str()));
    g_window->updateToolbar();
    return true;
}

// Writes the editor's text to `path` and marks it as saved. With `withMessages` false the caller
// has to report a failure itself, as ApplyEditorText does.
bool SaveTextToFile(const QString& path, bool withMessages)
{
    LegacyEditorState& s = State();
    if (!g_window)
        return false;
    // An existing file is copied before it is overwritten: "a.txt" goes to "a.bak". A "tmp" file
    // gets no backup, as it is itself only a working copy.
    if (FileExtension(path) != QStringLiteral("tmp") && QFile::exists(path)) {
        const QString backup = WithExtension(path, QStringLiteral("bak"));
        // QFile::copy refuses to overwrite, so without removing the old backup first the copy
        // would fail and the backup would stay at an earlier state.
        QFile::remove(backup);
        QFile::copy(path, backup);
    }
    QFile file(path);
    // The file read last keeps its own form; any other is written in the program's code page.
    const model_text::TextFileForm form = path == s.fileFormPath ? s.fileForm : model_text::TextFileForm{};
    // The bytes are prepared before the file is opened, because opening with Truncate already
    // empties it.
    const QByteArray bytes = model_text::EncodeText(g_window->edit()->toPlainText(), form);
    // The three steps run in this order and stop at the first failure. A short write counts as
    // one, and so does a failed flush, since buffered bytes may meet a full disk only there.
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

// Removes the working copy that ApplyEditorText recorded. An empty path or any extension other
// than "tmp" is ignored, so it can be called with whatever file the editor was showing.
void DeleteIfTemporary(const QString& path)
{
    const LegacyEditorState& s = State();
    if (path.isEmpty() || FileExtension(path) != QStringLiteral("tmp"))
        return;
    // Only the temporary file this editor wrote (its full path), never the project's own file.
    if (FileNamePart(projectPath()) == FileNamePart(path))
        return;
    // Both sides are made absolute, so a relative and a full spelling of the same file match.
    if (!s.ownTemporaryFile.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(s.ownTemporaryFile).absoluteFilePath()) {
        QFile::remove(path);
        // The record is dropped with the file, so a second call with the same path removes
        // nothing.
        State().ownTemporaryFile.clear();
    }
}

// Applies the text in two steps: it is saved to the edited file, then the project's model is read
// again. The result is true only when both succeed; if saving fails, the model is not read at all.
bool ApplyEditorText()
{
    LegacyEditorState& s = State();
    s.busy = true;
    // The list holds plain pointers to objects of the present model, so it is emptied before the
    // model is read again. RefreshEditor fills it anew.
    s.knownObjects.clear();
    s.applying = true;
    if (!SaveTextToFile(s.editedFile, false)) {
        ask(g_window, QMessageBox::Warning, EditorMessage(319, QFileInfo(s.editedFile).absolutePath()), QMessageBox::Ok,
            EditorMessage(44));
        s.busy = false;
        s.applying = false;
        return false;
    }
    // Remembers the full path of the working copy, which is what later allows DeleteIfTemporary to
    // remove it.
    if (FileExtension(s.editedFile) == QStringLiteral("tmp"))
        s.ownTemporaryFile = QFileInfo(s.editedFile).absoluteFilePath();
    // A sub-model's text is saved into its own file; the model is then read from the project's file.
    const bool result = ReloadProjectModel(subAssemblyFiles().empty() ? toAnsi(s.editedFile) : std::string());
    // SaveTextToFile has already cleared the modified flag. When the reader refuses the text the
    // flag is set again, and RefreshEditor then leaves the refused text in the window instead of
    // loading another over it.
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
    // Someone is waiting for the outcome: it is stored in `applied`, and the wait ends only with
    // success, so after a refusal the text can be corrected and applied again.
    if (s.waiting) {
        s.applied = result;
        s.waiting = result ? false : s.waiting;
    }
    s.busy = false;
    if (g_window)
        g_window->updateToolbar();
    return result;
}

// Saves what the editor shows: a model text goes through ApplyEditorText, another text is just
// written to its file.
bool SaveCommand()
{
    LegacyEditorState& s = State();
    bool result = false;
    // Taken once at the start, because both the question before saving and the return to the
    // model's text after it depend on the same answer.
    const bool subText = !subAssemblyFiles().empty() && hasModel();
    if (subText && ask(g_window, QMessageBox::Warning, EditorMessage(514), QMessageBox::Yes | QMessageBox::No,
                       EditorMessage(44)) != QMessageBox::Yes)
        return false;
    if (s.modelText) {
        result = ApplyEditorText();
        if (result && g_waitLoop && g_window) {
            s.applied = true;
            // The close is queued so that it happens after this command has returned, not in the
            // middle of it. The window may be gone by then, so the lambda checks g_window again.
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
    // However deep the sub-models are nested, this returns straight to the outermost text:
    // `parentFile` was set when the first one was opened. BackToParentText, in contrast, goes up
    // one level.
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

// Shows the window and picks the source of its text: the edited file, the project's file or the
// model in memory.
void RefreshEditor(int line, int column, bool withPosition)
{
    LegacyEditorState& s = State();
    LegacyEditorWindow* window = g_window;
    if (!window)
        return;
    if (window->isHidden() && !s.modalDialog)
        window->show();
    if (s.modelText) {
        // Unapplied edits win over any refresh: the window is only raised, and nothing is loaded.
        if (s.modified) {
            window->raise();
            return;
        }
        if (s.untitled) {
            s.editedFile = s.untitledName;
        } else {
            // Edits of a project's text go to a working copy beside it: "D:/p/model.txt" gives
            // "D:/p/model.tmp". Repeating the step on the result gives the same name, so
            // refreshing again is harmless.
            const QString base = s.editedFile.isEmpty() ? s.projectFile : s.editedFile;
            s.editedFile = WithExtension(base, QStringLiteral("tmp"));
        }
    }
    window->setWindowTitle(s.modelText ? (projectPath().isEmpty() ? EditorMessage(8) : projectPath()) : s.editedFile);
    vdManager_5s* manager = vdManager_5s::Current();
    const bool otherText = manager && manager->readFromOtherText;
    // A project file of a binary kind cannot be loaded as text, so its text is written from the
    // model instead.
    const bool packedOrCad =
        s.modelText && !otherText && !s.projectFile.isEmpty() && ProjectFilePath(toAnsi(s.projectFile)).IsBinaryKind();
    // The order of the cases matters: a modal dialog shows its own file whatever the project is,
    // and the binary kind is tested before the branch that would load the project file as text.
    if (s.modalDialog) {
        LoadTextFromFile(s.editedFile);
    } else if (packedOrCad) {
        LoadFromModel();
    } else if (s.modelText && !s.waiting) {
        // Without a project file the model is the only source. Otherwise the working copy is
        // loaded once it has been applied, and the project's file before that.
        if (s.projectFile.isEmpty() || (otherText && hasModel()))
            LoadFromModel();
        else
            LoadTextFromFile(s.applied ? s.editedFile : s.projectFile);
    } else {
        // Available undo steps mean that the text has been edited since it was loaded, so the file
        // is not read over it.
        if (!window->edit()->document()->isUndoAvailable()) {
            window->edit()->setReadOnly(false);
            LoadTextFromFile(s.waiting && s.modelText ? s.projectFile : s.editedFile);
            // The substitution works on bytes, hence the way through the ANSI text and back; the
            // control is set again only when a line was really replaced.
            std::string text = toAnsi(window->edit()->toPlainText());
            if (manager && !manager->testedProjectPath.empty() &&
                SubstituteTestProjectPath(text, manager->testedProjectPath)) {
                setText(window->edit(), fromAnsi(text));
            }
            // Loading the file and putting in the tested path are not edits of the user, so the
            // text counts as unmodified.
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

// Without a dictionary the keyword is empty, and the overload then only removes the links there
// are.
void MarkInlineLinks(QPlainTextEdit* control)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    MarkInlineLinks(control, dictionary ? fromAnsi(dictionary->GetTypeKeyword(2002)) : QString());
}

void MarkInlineLinks(QPlainTextEdit* control, const QString& keyword)
{
    // The ranges found in this plain text serve directly as cursor positions, because a line break
    // takes one position in both.
    const QString text = control->toPlainText();
    QTextDocument* document = control->document();
    // Changing formats also counts as a change of the document, so its modified flag and the
    // suppression flag are kept here and put back at the end. Restoring the old suppression value,
    // not false, lets a caller that had set it keep it.
    const bool wasModified = document->isModified();
    const bool changeSuppressed = State().suppressChange;
    State().suppressChange = true;
    // One edit block: the layout is brought up to date once, after all the ranges are formatted.
    QTextCursor batch(document);
    batch.beginEditBlock();
    // Only the links there are lose their format (a fresh text has none).
    QTextCharFormat plain;
    // mergeCharFormat changes only the properties set here, so each property given to a link below
    // has to be reset by name.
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
        // With a statement starting at 10 and its ';' at 30, positions 10 to 30 are formatted and
        // the address is those 20 characters, without the ';'. The whole statement serves as
        // address, in the form InlineFileName can parse.
        for (const auto& [start, end] : InlineLinkRanges(text, keyword)) {
            batch.setPosition(start);
            batch.setPosition(end, QTextCursor::KeepAnchor);
            format.setAnchorHref(text.mid(start, end - start));
            batch.mergeCharFormat(format);
        }
    }
    // The document reports the grouped change when the block ends, so the suppression has to last
    // until after this call.
    batch.endEditBlock();
    document->setModified(wasModified);
    State().suppressChange = changeSuppressed;
}

// Selects the first place where `fullName` stands as a complete word and returns its position.
// With no such place the cursor goes to the end of the text and the result is -1.
int SelectObjectDefinition(const QString& fullName)
{
    if (!g_window)
        return -1;
    QPlainTextEdit* edit = g_window->edit();
    const QString text = edit->toPlainText();
    for (int at = FindInText(text, fullName, kFindDown | kFindWholeWord | kFindMatchCase, 0, int(text.size())); at >= 0;
         at = FindInText(text, fullName, kFindDown | kFindWholeWord | kFindMatchCase, at + 1, int(text.size()))) {
        // The position just past the name belongs to its last character: "A.B" found at 12 is
        // asked for at 15. A dot does not end a word, so inside "C.A.B" the word taken is "C.A.B",
        // the comparison fails and the search goes on from the next character.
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

// Takes the quoted file name out of a statement made of the two keywords and the name; any other
// form gives an empty string. With the keywords K and F, `K F "a.b"` has its quotes at 4 and 8,
// and the three characters from 5 are returned.
QString InlineFileName(const QString& statement, const QString& inlineKeyword, const QString& fileKeyword)
{
    int i = 0;
    const int size = int(statement.size());
    // Moves `i` past white space and returns how many characters were skipped, so a caller can
    // insist on at least one.
    const auto blanks = [&] {
        const int from = i;
        while (i < size && statement[i].isSpace())
            ++i;
        return i - from;
    };
    blanks();
    // Every string starts with the empty one, so a missing keyword has to be refused explicitly or
    // it would match anything.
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

// Opens the text of the sub-model a link names. The checks come first, and until all have passed
// neither the edited file nor the stack of sub-model files changes.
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
    // The name must belong to an object of the model as last read, so a statement just typed and
    // not yet applied is not followed.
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
    // A relative name is looked up from the project's folder, also when the link stands in a
    // nested sub-model; an absolute name is taken as it is.
    const QFileInfo file(QFileInfo(projectPath()).dir(), name);
    s.suppressChange = true;
    // Only the first level records the parent. Deeper levels are held by the stack, whose last
    // entry is the file being shown.
    if (subAssemblyFiles().empty())
        s.parentFile = s.editedFile;
    s.editedFile = file.absoluteFilePath();
    subAssemblyFiles().push_back(s.editedFile);
    g_window->action(409)->setVisible(true);
    g_window->action(409)->setEnabled(true);
    LoadTextFromFile(s.editedFile);
    s.suppressChange = false;
}

// Goes up one level from a sub-model's text. It refuses while there are unsaved edits, because
// loading the parent would replace them.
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
    // With files a and b on the stack, b is shown: removing it leaves a, which is loaded. With a
    // alone the parent is the model's own text, handled below.
    if (stack.size() >= 2) {
        stack.pop_back();
        s.editedFile = stack.back();
        LoadTextFromFile(s.editedFile);
        return;
    }
    // `parentFile` has to be read before it is cleared. The action for going back is hidden only
    // here, as no level is left above.
    s.editedFile = s.parentFile;
    s.parentFile.clear();
    stack.clear();
    LoadFromModel();
    g_window->action(409)->setVisible(false);
    g_window->action(409)->setEnabled(false);
}

}  // namespace legacy
