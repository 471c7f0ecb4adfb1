#include "shell/editors/CodeEditor.h"

#include "shell/editors/Highlighter.h"
#include "shell/editors/MainWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    // The active selection colours are copied to the inactive and disabled groups, so a selection
    // looks the same when the focus goes elsewhere, for example to a search dialog.
    QPalette palette = this->palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor highlightedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Highlight, QBrush(highlight));
        palette.setBrush(group, QPalette::HighlightedText, QBrush(highlightedText));
    }
    setPalette(palette);
    highlighter = new Highlighter(document());
    // Created before the signals are connected and the margins set, because the resize and update
    // handlers use this pointer without a null check.
    lineNumberArea = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    setViewportMargins(numberAreaWidth(), 0, 0, 0);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setStyleSheet("QPlainTextEdit { background-color: #FCFCFC; }");
}

// Room for the widest number: dividing by 10 counts the digits, so 250 blocks go 250, 25, 2 and
// give 3 digits, while 9 blocks give 1 and 10 give 2. The result is in pixels of the current font
// and so changes with zoom.
int CodeEditor::numberAreaWidth() const
{
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return 3 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

// The signal's count is ignored, since numberAreaWidth() reads blockCount() itself.
void CodeEditor::updateLineNumberAreaWidth(int) { setViewportMargins(numberAreaWidth(), 0, 0, 0); }

void CodeEditor::updateLineNumberArea(const QRect& rect, int dy)
{
    // A scroll moves the painted numbers by the same pixels as the text; otherwise just the strip
    // beside the changed text is repainted.
    if (dy != 0)
        lineNumberArea->scroll(0, dy);
    else
        lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
    // An update that covers the whole viewport may come from a font change, so the margin is
    // measured again.
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    // The margin widget lies over the strip that setViewportMargins() keeps free at the left of
    // the contents, so both take their width from numberAreaWidth().
    lineNumberArea->setGeometry(QRect(cr.left(), cr.top(), numberAreaWidth(), cr.height()));
}

// Paints on the margin widget, not on the editor, so it has to run within that widget's paint
// event. It walks down from the first visible block, adding up block heights, and stops below the
// area to be repainted.
void CodeEditor::paintLineNumbers(QPaintEvent* event)
{
    QPainter painter(lineNumberArea);
    painter.fillRect(event->rect(), QColor(Qt::lightGray));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(Qt::black);
            // Block numbers count from 0, the shown ones from 1.
            painter.drawText(0, top, lineNumberArea->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

void CodeEditor::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (event->modifiers() == Qt::ControlModifier) {
        if (dy > 0)
            zoomIn(1);
        else
            zoomOut(1);
    } else {
        // One wheel event is one scroll step, whatever the size of its delta.
        verticalScrollBar()->triggerAction(dy > 0 ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
    }
    event->accept();
}

bool CodeEditor::event(QEvent* event)
{
    // The editor's own Ctrl keys come before any shortcut of a window that hosts it (the frame's Ctrl+S
    // saves the project, the editor's applies its text).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a shortcut. A new Ctrl command in keyPressEvent() needs its key here too. Ctrl is
        // tested as a mask, not for equality, so that Ctrl+Shift+K gets through as well.
        if (key->modifiers() & Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_C:
            case Qt::Key_X:
            case Qt::Key_V:
            case Qt::Key_Z:
            case Qt::Key_Y:
            case Qt::Key_K:
            case Qt::Key_F:
            case Qt::Key_H:
            case Qt::Key_S: event->accept(); return true;
            default: break;
            }
        }
    }
    return QPlainTextEdit::event(event);
}

void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped because the comparisons below are exact.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_C: copy(); return;
        case Qt::Key_X: cutIfEditable(); return;
        case Qt::Key_V: pasteIfEditable(); return;
        case Qt::Key_Z: undoIfEditable(); return;
        case Qt::Key_Y: redoIfEditable(); return;
        case Qt::Key_K: commentSelection(); return;
        case Qt::Key_F:
            // With no mainWindow set the key is still consumed and does nothing; the same holds
            // for Ctrl+H and Ctrl+S.
            if (mainWindow)
                mainWindow->openFindDialog();
            return;
        case Qt::Key_H:
            if (mainWindow)
                mainWindow->openFindReplaceDialog();
            return;
        case Qt::Key_S:
            if (mainWindow)
                mainWindow->save();
            return;
        default: break;
        }
    } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_K) {
        uncommentSelection();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CodeEditor::cutIfEditable()
{
    if (!isReadOnly())
        cut();
}
void CodeEditor::pasteIfEditable()
{
    if (!isReadOnly())
        paste();
}
void CodeEditor::undoIfEditable()
{
    if (!isReadOnly())
        undo();
}
void CodeEditor::redoIfEditable()
{
    if (!isReadOnly())
        redo();
}

// Counts the newlines before the position, giving a line number from 0 that lineStart() turns back
// into a position. A position past the end counts as the end.
int CodeEditor::lineOf(int position) const
{
    const QString text = toPlainText();
    return static_cast<int>(std::count(text.begin(), text.begin() + std::min<int>(position, text.size()), QChar('\n')));
}

int CodeEditor::lineStart(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    // A line that does not exist gives the last valid cursor position.
    return block.isValid() ? block.position() : document()->characterCount() - 1;
}

// Tells whether a comment begins or ends strictly inside the selection, and stretches the end to
// the furthest such comment's end. In "a//b\nc" the selection 0 to 3 holds the opening at 1, so
// the span becomes 0 to 4. A selection lying wholly within one comment touches nothing. The start
// is never moved.
std::pair<bool, std::pair<int, int>> CodeEditor::commentSpan(int start, int end) const
{
    if (start >= end)
        return {false, {start, end}};
    const QString text = toPlainText();
    std::vector<std::pair<int, int>> ranges;
    for (int from = 0;;) {
        const int open = static_cast<int>(text.indexOf(QStringLiteral("//"), from));
        if (open < 0)
            break;
        const int close = static_cast<int>(text.indexOf(QChar('\n'), open));
        ranges.emplace_back(open, close);
        if (close < 0)
            break;
        from = close;
    }
    for (int from = 0;;) {
        const int open = static_cast<int>(text.indexOf(QStringLiteral("/*"), from));
        if (open < 0)
            break;
        const int close = static_cast<int>(text.indexOf(QStringLiteral("*/"), open));
        ranges.emplace_back(open, close);
        if (close < 0)
            break;
        from = close;
    }
    bool touches = false;
    int last = end;
    for (const auto& [a, b] : ranges) {
        if ((a > start && a < end) || (b > start && b < end)) {
            touches = true;
            last = std::max(last, b);
        }
    }
    return {touches, {start, last}};
}

bool CodeEditor::selectsWholeLines(int start, int end) const
{
    const QString text = toPlainText();
    const bool atLineStart = start == 0 || (start <= text.size() && text[start - 1] == QChar('\n'));
    // The end must stand on a newline: in "ab\ncd\n" the selections 0 to 2 and 0 to 5 qualify, but
    // 0 to 3 does not.
    return atLineStart && end < text.size() && text[end] == QChar('\n');
}

// Takes positions in the text after the edit. The anchor is set first and the cursor second, so a
// selection made backwards stays backwards and Shift with the arrows goes on extending the same
// side.
void CodeEditor::selectAfter(int s, int e, bool cursorAtStart)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursorAtStart ? e : s);
    cursor.setPosition(cursorAtStart ? s : e, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CodeEditor::commentLines(int first, int count)
{
    QTextCursor current = textCursor();
    const int p = current.position();
    const bool selection = current.hasSelection();
    int s = selection ? current.selectionStart() : p;
    int e = selection ? current.selectionEnd() : p;
    const bool cursorAtStart = selection && p == current.selectionStart();
    std::vector<int> starts;
    // All starts are taken before the first insertion; the loop below adds the 2 characters
    // inserted for each earlier line.
    for (int k = 0; k < count; ++k)
        starts.push_back(lineStart(first + k));
    QTextCursor edit(document());
    // The edit block makes the whole change one undo step.
    edit.beginEditBlock();
    for (int k = 0; k < count; ++k) {
        const int o = starts[k];
        edit.setPosition(o + 2 * k);
        edit.insertText(QStringLiteral("//"));
        // For "ab\ncd" selected 0 to 5, the end goes to 7 and then 9, the length of "//ab\n//cd".
        // A start at the beginning of its line stays put, so the new slashes are selected too.
        if (e > o)
            e += 2;
        if (s > o)
            s += 2;
    }
    edit.endEditBlock();
    if (!selection) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::min(p + 2, document()->characterCount() - 1));
        setTextCursor(cursor);
    } else {
        selectAfter(s, e, cursorAtStart);
    }
}

void CodeEditor::uncommentLines(int first, int count)
{
    QTextCursor current = textCursor();
    const int p = current.position();
    const bool selection = current.hasSelection();
    int s = selection ? current.selectionStart() : p;
    int e = selection ? current.selectionEnd() : p;
    const bool cursorAtStart = selection && p == current.selectionStart();
    const QString text = toPlainText();
    std::vector<int> starts;
    for (int k = 0; k < count; ++k) {
        const int o = lineStart(first + k);
        if (s > o)
            s -= 2;
        if (e > o)
            e -= 2;
        // All or nothing: one line without "//" in its first column ends the command before
        // anything is edited.
        if (text.mid(o, 2) != QStringLiteral("//"))
            return;
        starts.push_back(o);
    }
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (int k = 0; k < count; ++k) {
        edit.setPosition(starts[k] - 2 * k);
        edit.setPosition(starts[k] - 2 * k + 2, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    edit.endEditBlock();
    if (!selection) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::max(p - 2, 0));
        setTextCursor(cursor);
    } else {
        selectAfter(std::max(s, 0), std::max(e, 0), cursorAtStart);
    }
}

void CodeEditor::wrapInBlockComment(int s, int e)
{
    const bool cursorAtStart = textCursor().position() == textCursor().selectionStart();
    QTextCursor edit(document());
    edit.beginEditBlock();
    // The closing mark goes in first, so that s still holds for the opening one.
    edit.setPosition(e);
    edit.insertText(QStringLiteral("*/"));
    edit.setPosition(s);
    edit.insertText(QStringLiteral("/*"));
    edit.endEditBlock();
    selectAfter(s, e + 4, cursorAtStart);
}

void CodeEditor::unwrapBlockComment(int s, int e)
{
    const QString text = toPlainText();
    if (text.size() < 4 || e - s < 4 || text.mid(s, 2) != QStringLiteral("/*") ||
        text.mid(e - 2, 2) != QStringLiteral("*/"))
        return;
    const bool cursorAtStart = textCursor().position() == textCursor().selectionStart();
    QTextCursor edit(document());
    edit.beginEditBlock();
    edit.setPosition(e - 2);
    edit.setPosition(e, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.setPosition(s);
    edit.setPosition(s + 2, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    selectAfter(s, e - 4, cursorAtStart);
}

void CodeEditor::commentSelection()
{
    // Edits through a QTextCursor are not stopped by the read-only state, so it is checked here.
    if (isReadOnly())
        return;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        commentLines(lineOf(cursor.position()), 1);
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (const auto [touches, range] = commentSpan(start, end); touches) {
        const int first = lineOf(range.first);
        commentLines(first, lineOf(range.second) - first + 1);
    } else if (selectsWholeLines(start, end)) {
        const int first = lineOf(start);
        commentLines(first, lineOf(end) - first + 1);
    } else {
        wrapInBlockComment(start, end);
    }
}

void CodeEditor::uncommentSelection()
{
    if (isReadOnly())
        return;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        uncommentLines(lineOf(cursor.position()), 1);
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString text = toPlainText();
    if (const auto [touches, range] = commentSpan(start, end); touches) {
        const auto [s, r] = range;
        if (text.mid(s, 2) == QStringLiteral("/*") && r >= 2 && text.mid(r - 2, 2) == QStringLiteral("*/")) {
            unwrapBlockComment(s, r);
        } else {
            const int first = lineOf(s);
            uncommentLines(first, lineOf(r) - first + 1);
        }
    } else if (selectsWholeLines(start, end)) {
        // A single selected line "//ab" comes this way, since its comment starts and ends on the
        // selection's edges and so does not count as touched.
        const int first = lineOf(start);
        uncommentLines(first, lineOf(end) - first + 1);
    } else {
        unwrapBlockComment(start, end);
    }
}
