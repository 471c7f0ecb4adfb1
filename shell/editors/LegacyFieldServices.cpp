// The services of model-text fields that the dialogs share: reading the text, the word at a position, the
// editor font, copying, and the key handling of a field (completion prompts, menus, object selection).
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

bool g_equalsPrompts = true;
bool g_dotPrompts = true;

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
        } else if (dictionary->GetKeyType(key) == 1038 && hooks.showFlagMenu) {
            // Only a key that takes a flag has values to offer.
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

// A left click on an inline link of the editor's own text follows it; a right click on an object's name opens the
// object's menu.
bool mousePress(QPlainTextEdit* edit, QMouseEvent* mouse)
{
    EditControlHooks& hooks = editControlHooks();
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

// A double click on an object's name selects it and announces the object.
bool mouseDoubleClick(QPlainTextEdit* edit, QMouseEvent* mouse)
{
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

// The keys of an open completion prompt go to it; the editor's Ctrl shortcuts run its commands.
bool keyPress(QPlainTextEdit* edit, QKeyEvent* key)
{
    EditControlHooks& hooks = editControlHooks();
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

// After a typed key: the unit menu, the prompts after "=" and after an object's name and ".", and the links again
// after ";".
bool keyRelease(QPlainTextEdit* edit, QKeyEvent* key)
{
    EditControlHooks& hooks = editControlHooks();
    if (edit->isReadOnly() || (key->modifiers() & Qt::ControlModifier))
        return false;
    const bool unitKey = hooks.isUnitMenuKey ? hooks.isUnitMenuKey(key->key()) : key->key() == Qt::Key_F3;
    if (unitKey) {
        if (hooks.showUnitMenu)
            hooks.showUnitMenu(edit);
    } else if (key->text() == QStringLiteral("=") && g_equalsPrompts) {
        promptAfterEquals(edit);
    } else if (key->text() == QStringLiteral(".") && g_dotPrompts) {
        const EditorWord word = legacy::WordAtPosition(edit->toPlainText(), edit->textCursor().selectionStart() - 1);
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

bool EditKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QPlainTextEdit*>(watched);
    if (!edit)
        edit = qobject_cast<QPlainTextEdit*>(watched->parent());
    if (!edit)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: return mousePress(edit, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick: return mouseDoubleClick(edit, static_cast<QMouseEvent*>(event));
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
    case QEvent::KeyPress: return keyPress(edit, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: return keyRelease(edit, static_cast<QKeyEvent*>(event));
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
