// Colouring of model text in a Qt document: a mirror of the document text, its syntax tree kept up to date
// edit by edit, the names of the text's own functions and one error range.
#pragma once

#include "project/syntax/ModelSyntaxTree.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>

#include <optional>
#include <string>
#include <unordered_set>

class QTextCursor;

// The cursor's selection as the plain text holds it: line breaks in place of the cursor's paragraph separators,
// so that a selection over several lines can be searched for, compared and mirrored.
QString plainSelectedText(const QTextCursor& cursor);

class Highlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit Highlighter(QTextDocument* document);

    // Marks [position, position + length) of the document as the place of a reading error; drawn while the
    // document is unmodified.
    void setErrorRange(qint64 position, qint64 length);

    const QString& text() const { return documentText; }
    const ModelSyntaxTree* syntaxTree() const { return tree ? &*tree : nullptr; }
    const std::unordered_set<std::string>& knownFunctions() const { return functionNames; }

public slots:
    // After every change of the document, with the arguments of its content-change signal.
    void updateText(int pos, int removed, int added);
    // Collects the names of the text's function declarations; when they changed the whole document is
    // coloured again, else only the statements edited since the last run (nothing while the text rests).
    void updateFunctionNames();

    // Text whose occurrences get an orange background over the colours (the find dialogs' marks).
    void setMarkText(const QString& text);

protected:
    void highlightBlock(const QString& text) override;
    // The colours and marks of the current block, from the tree and text of `source`.
    void formatBlock(const Highlighter& source, const QString& marks);

private:
    QString markText;

    std::unordered_set<std::string> functionNames;
    std::optional<ModelSyntaxTree> tree;
    qint64 errorPosition = -1;
    qint64 errorLength = -1;
    // Whether the text changed since the error range was set: the document's modified flag is raised only
    // after the blocks of the first edit have been formatted again.
    bool editedSinceErrorRange = false;
    QString documentText;
    QTimer* timer = nullptr;
    // The range edited since the timer last ran; empty (start > end) when nothing was.
    qint64 editedStart = 1;
    qint64 editedEnd = 0;
    // A text was loaded whose function names the timer has not collected yet.
    bool namesPending = false;
};
