/*
 * Runs the literal search and replacement of both find dialogs and keeps the orange marks in step
 * with them. A find click goes through findOccurrence, which collects the match starts, picks one
 * relative to the editor's cursor, selects it and replaces the dialog's FindHighlighter. That
 * highlighter lives as a child of the document beside the editor's own one and hands it the same
 * mark text, so both paint alike. In the replace dialog, currentMatch links a find to the
 * replacement that follows. Closing a dialog deletes its highlighter and enables the window's find
 * actions again.
 */
#include "shell/editors/FindDialogs.h"

#include "shell/editors/CodeEditor.h"
#include "shell/editors/MainWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include <algorithm>

std::vector<qsizetype> findAllMatches(const QString& text, const QString& search)
{
    std::vector<qsizetype> matches;
    // An empty search would match at every position without advancing, so the loop below would
    // never end.
    if (search.isEmpty())
        return matches;
    // The search resumes behind the whole match: "aa" in "aaaa" gives 0 and 2, not 1. The starts
    // come out ascending, which the binary searches in findOccurrence rely on.
    for (qsizetype at = text.indexOf(search, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(search, at + search.size(), Qt::CaseSensitive))
        matches.push_back(at);
    return matches;
}

namespace {

// Both kinds of highlighter are direct children of the document, so the cast tells them apart. It
// also works from the constructor and destructor of FindHighlighter, where the object already or
// still counts as one and so never finds itself. Null when the document has no other highlighter.
Highlighter* editorHighlighter(QTextDocument* document)
{
    for (Highlighter* h : document->findChildren<Highlighter*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<FindHighlighter*>(h))
            return h;
    return nullptr;
}

void select(CodeEditor* editor, qsizetype start, qsizetype length)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(static_cast<int>(start));
    // The anchor stays at the start and the cursor ends up behind the match.
    cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
}

// The common part of find next and find previous; the start of the occurrence selected, or -1.
qsizetype findOccurrence(QWidget* dialog, CodeEditor* editor, QLineEdit* edit, QString& lastFindText,
                         FindHighlighter*& highlighter, bool forward)
{
    const QString search = edit->text();
    if (search.isEmpty()) {
        QMessageBox::information(dialog, QStringLiteral("Пустое поле"), QStringLiteral("Пожалуйста, введите текст"),
                                 QMessageBox::Ok);
        return -1;
    }
    // Stored even when nothing is found; an empty field leaves the earlier text in place.
    lastFindText = search;
    const std::vector<qsizetype> matches = findAllMatches(editor->toPlainText(), search);
    if (matches.empty()) {
        QMessageBox::information(dialog, QStringLiteral("Не найдено"), QStringLiteral("Попробуйте снова"),
                                 QMessageBox::Ok);
        return -1;
    }
    qsizetype target;
    const QTextCursor cursor = editor->textCursor();
    if (forward) {
        // Takes the first start greater than the cursor position, or wraps to the first match:
        // with matches at 3 and 10, a cursor at 5 goes to 10 and one at 12 goes to 3.
        const auto it = std::upper_bound(matches.begin(), matches.end(), static_cast<qsizetype>(cursor.position()));
        target = it != matches.end() ? *it : matches.front();
    } else {
        // Measured from the selection's start, because the cursor stands behind a match just
        // found. With matches at 3 and 10 and 10 to 12 selected, the reference 10 leads to 3; the
        // position 12 would give 10 again.
        const qsizetype reference = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
        const auto it = std::lower_bound(matches.begin(), matches.end(), reference);
        target = it != matches.begin() ? *std::prev(it) : matches.back();
    }
    select(editor, target, search.size());
    // Reached only on a hit, so a failed search keeps the earlier marks. The reference is the
    // dialog's own member, null before the first hit.
    delete highlighter;
    highlighter = new FindHighlighter(search, editor->document());
    highlighter->rehighlight();
    return target;
}

void closeFind(FindHighlighter*& highlighter, MainWindow* window)
{
    delete highlighter;
    // Cleared because the dialog object may outlive its closing, and a later search or close
    // deletes this pointer again.
    highlighter = nullptr;
    if (window) {
        window->findAction->setEnabled(true);
        window->findReplaceAction->setEnabled(true);
    }
}

}  // namespace

FindHighlighter::FindHighlighter(const QString& search, QTextDocument* document)
    : Highlighter(document), searchText(search)
{
    if (Highlighter* own = editorHighlighter(document))
        own->setMarkText(search);
}

FindHighlighter::~FindHighlighter()
{
    // Null when the document itself is being destroyed; there is nothing left to repaint then.
    if (QTextDocument* doc = document()) {
        // Detaching comes first because it clears the formats of the blocks; setMarkText below
        // then makes the editor's highlighter colour them anew, even when no marks remain.
        setDocument(nullptr);
        // The marks of a find dialog that is still open stay (the newest one's when there are several).
        QString marks;
        for (FindHighlighter* other : doc->findChildren<FindHighlighter*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->document() == doc)
                marks = other->searchText;
        if (Highlighter* own = editorHighlighter(doc))
            own->setMarkText(marks);
    }
}

void FindHighlighter::highlightBlock(const QString&)
{
    // The same colours as the editor's own highlighter gives, with the marks over them: whichever of the
    // two formats a block last, the block looks the same.
    Highlighter* own = document() ? editorHighlighter(document()) : nullptr;
    // The tree, function names and error range come from the editor's highlighter; without one,
    // this object's own are used.
    formatBlock(own ? *own : *this, searchText);
}

FindDialog::FindDialog(MainWindow* window, CodeEditor* editor, const QString& initial, QWidget* parent)
    : QDialog(parent), editor(editor), mainWindow(window)
{
    auto* row = new QHBoxLayout(this);
    findEdit = new QLineEdit(initial, this);
    findNextButton = new QPushButton(QStringLiteral("Найти следующее"), this);
    findPrevButton = new QPushButton(QStringLiteral("Найти предыдущее"), this);
    row->addWidget(new QLabel(QStringLiteral("Введите текст:"), this));
    row->addWidget(findEdit);
    row->addWidget(findNextButton);
    row->addWidget(findPrevButton);
    setWindowTitle(QStringLiteral("Поиск"));
    connect(findNextButton, &QPushButton::clicked, this, &FindDialog::findNextClicked);
    connect(findPrevButton, &QPushButton::clicked, this, &FindDialog::findPrevClicked);
}

void FindDialog::findNextClicked() { findOccurrence(this, editor, findEdit, lastFindText, findHighlighter, true); }
void FindDialog::findPrevClicked() { findOccurrence(this, editor, findEdit, lastFindText, findHighlighter, false); }

void FindDialog::closeEvent(QCloseEvent* event)
{
    closeFind(findHighlighter, mainWindow);
    // Another dialog may already be registered with the window; its pointer must survive this
    // close.
    if (mainWindow && mainWindow->findDialog == this)
        mainWindow->findDialog = nullptr;
    QDialog::closeEvent(event);
}

FindReplaceDialog::FindReplaceDialog(MainWindow* window, CodeEditor* editor, const QString& initial, QWidget* parent)
    : QDialog(parent), editor(editor), mainWindow(window)
{
    auto* grid = new QGridLayout(this);
    findEdit = new QLineEdit(initial, this);
    replaceEdit = new QLineEdit(this);
    findNextButton = new QPushButton(QStringLiteral("Найти следующее"), this);
    findPrevButton = new QPushButton(QStringLiteral("Найти предыдущее"), this);
    replaceButton = new QPushButton(QStringLiteral("Заменить"), this);
    replaceAllButton = new QPushButton(QStringLiteral("Заменить все"), this);
    grid->addWidget(new QLabel(QStringLiteral("Введите текст:"), this), 0, 0);
    grid->addWidget(findEdit, 0, 1);
    grid->addWidget(findNextButton, 0, 2);
    grid->addWidget(findPrevButton, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Введите текст:"), this), 1, 0);
    grid->addWidget(replaceEdit, 1, 1);
    grid->addWidget(replaceButton, 1, 2);
    grid->addWidget(replaceAllButton, 1, 3);
    setWindowTitle(QStringLiteral("Поиск и замена"));
    connect(findNextButton, &QPushButton::clicked, this, &FindReplaceDialog::findNextClicked);
    connect(findPrevButton, &QPushButton::clicked, this, &FindReplaceDialog::findPrevClicked);
    connect(replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceClicked);
    connect(replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllClicked);
    if (editor->isReadOnly())
        setReplaceDisabled(true);
}

// Changes only the widgets; the replace slots test for read-only themselves, as the editor's state
// can change after construction.
void FindReplaceDialog::setReplaceDisabled(bool disabled)
{
    replaceButton->setDisabled(disabled);
    replaceAllButton->setDisabled(disabled);
    replaceEdit->setDisabled(disabled);
}

void FindReplaceDialog::findNextClicked()
{
    // A failed search returns -1 and moves no selection, so currentMatch keeps its value too.
    if (const qsizetype at = findOccurrence(this, editor, findEdit, lastFindText, findHighlighter, true); at >= 0)
        currentMatch = static_cast<int>(at);
}

void FindReplaceDialog::findPrevClicked()
{
    if (const qsizetype at = findOccurrence(this, editor, findEdit, lastFindText, findHighlighter, false); at >= 0)
        currentMatch = static_cast<int>(at);
}

void FindReplaceDialog::replaceClicked()
{
    // currentMatch is -1 until a find succeeds and again after each replacement, so a second click
    // does nothing before the next find.
    if (currentMatch < 0 || editor->isReadOnly())
        return;
    const QString replacement = replaceEdit->text();
    if (replacement.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Пустое поле"), QStringLiteral("Пожалуйста, введите текст"),
                                 QMessageBox::Ok);
        return;
    }
    lastReplaceText = replacement;
    QTextCursor cursor = editor->textCursor();
    // The edit block makes removal and insertion a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    cursor.insertText(replacement);
    cursor.endEditBlock();
    select(editor, start, replacement.size());
    currentMatch = -1;
}

void FindReplaceDialog::replaceAllClicked()
{
    if (editor->isReadOnly())
        return;
    const QString search = findEdit->text();
    const QString replacement = replaceEdit->text();
    if (search.isEmpty() || replacement.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Пустое поле"), QStringLiteral("Пожалуйста, введите текст"),
                                 QMessageBox::Ok);
        return;
    }
    lastReplaceText = replacement;
    const std::vector<qsizetype> matches = findAllMatches(editor->toPlainText(), search);
    const auto current = std::find(matches.begin(), matches.end(), static_cast<qsizetype>(std::max(currentMatch, 0)));
    // The index of the current match, which equals the number of replacements made before it.
    const qsizetype k = current != matches.end() ? current - matches.begin() : 0;
    const qsizetype growth = replacement.size() - search.size();
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // The starts were taken before any edit, so each shifts by the growth of the earlier
        // replacements. With "ab" replaced by "xyz", growth is 1 and starts 0, 5, 9 become 0, 6,
        // 11.
        const qsizetype start = matches[i] + static_cast<qsizetype>(i) * growth;
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(start + search.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(replacement);
    }
    cursor.endEditBlock();
    // With no occurrence current, the first replacement is selected.
    if (!matches.empty()) {
        // Moves the current match to its new place: start 5 at index 1 with growth 1 gives 6. The
        // first match never shifts, so its old start still holds.
        const qsizetype start = currentMatch >= 0 ? k * growth + currentMatch : matches.front();
        select(editor, std::clamp<qsizetype>(start, 0, editor->document()->characterCount() - 1), replacement.size());
    }
    currentMatch = -1;
}

namespace {
// Whether the key is a plain Escape, which closes a find dialog.
bool closesTheDialog(const QKeyEvent* event)
{
    // The keypad flag is ignored, but Escape with Shift, Ctrl or Alt does not count.
    return event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
}  // namespace

void FindDialog::keyPressEvent(QKeyEvent* event)
{
    if (closesTheDialog(event)) {
        // close() delivers closeEvent, where the marks are removed and the window's actions
        // enabled.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FindReplaceDialog::keyPressEvent(QKeyEvent* event)
{
    if (closesTheDialog(event)) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FindReplaceDialog::closeEvent(QCloseEvent* event)
{
    // Enables both find actions, not just the one for this dialog.
    closeFind(findHighlighter, mainWindow);
    if (mainWindow && mainWindow->findReplaceDialog == this)
        mainWindow->findReplaceDialog = nullptr;
    QDialog::closeEvent(event);
}
