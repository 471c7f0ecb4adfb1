// Find and replace in the legacy editor.
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/LegacyEditorSupport.h"
#include "shell/editors/Highlighter.h"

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

// ---- find and replace ----

QString FindSeed(QPlainTextEdit* edit)
{
    const QString selected = plainSelectedText(edit->textCursor());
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
        const std::string selected = toAnsi(plainSelectedText(cursor));
        const std::string wanted = toAnsi(what);
        const bool equal =
            (flags() & kFindMatchCase) ? selected == wanted : ToUpperCopyCp1251(selected) == ToUpperCopyCp1251(wanted);
        if (equal) {
            // The replacement stays selected, so that the search goes on from its far side in either
            // direction and never finds the sought text inside what it has just put in.
            const int start = cursor.selectionStart();
            cursor.insertText(replaceField->text());
            cursor.setPosition(start, QTextCursor::KeepAnchor);
        }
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

}  // namespace legacy
