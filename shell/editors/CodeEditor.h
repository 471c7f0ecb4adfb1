// The text widget of the script editor: line numbers, colouring of model text, fixed Ctrl commands, comment
// markers around lines or a selection, zoom with Ctrl and the wheel.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <utility>

class Highlighter;
class MainWindow;

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget* parent = nullptr);

    Highlighter* highlighter = nullptr;
    QWidget* lineNumberArea = nullptr;
    MainWindow* mainWindow = nullptr;

    int numberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);

    void commentSelection();
    void uncommentSelection();
    void cutIfEditable();
    void pasteIfEditable();
    void undoIfEditable();
    void redoIfEditable();

    // Whether the selection [start, end) touches a "//" or "/*" comment, and the range it then covers.
    std::pair<bool, std::pair<int, int>> commentSpan(int start, int end) const;

public slots:
    void updateLineNumberAreaWidth(int newBlockCount);
    void updateLineNumberArea(const QRect& rect, int dy);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int lineOf(int position) const;
    int lineStart(int line) const;
    bool selectsWholeLines(int start, int end) const;
    void commentLines(int first, int count);
    void uncommentLines(int first, int count);
    void wrapInBlockComment(int s, int e);
    void unwrapBlockComment(int s, int e);
    void selectAfter(int s, int e, bool cursorAtStart);
};

class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(CodeEditor* editor) : QWidget(editor), codeEditor(editor) {}
    QSize sizeHint() const override { return QSize(codeEditor->numberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { codeEditor->paintLineNumbers(event); }

private:
    CodeEditor* codeEditor;
};
