#include "shell/editors/Highlighter.h"

#include "project/syntax/SyntaxColouring.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <QTextDocument>

namespace {

std::u16string_view view(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QTextCharFormat errorFormat()
{
    QTextCharFormat format;
    format.setForeground(QBrush(QColor(Qt::red)));
    format.setFontWeight(700);
    format.setFontUnderline(true);
    return format;
}

}  // namespace

QString plainSelectedText(const QTextCursor& cursor)
{
    QString text = cursor.selectedText();
    text.replace(QChar(0x2029), QChar('\n'));
    return text;
}

Highlighter::Highlighter(QTextDocument* document) : QSyntaxHighlighter(static_cast<QObject*>(document))
{
    // The mirror and the tree follow an edit before the blocks it touched are coloured: connected before
    // the document is set, so this runs ahead of the reformatting that the document's change starts.
    connect(document, &QTextDocument::contentsChange, this, &Highlighter::updateText);
    setDocument(document);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Highlighter::updateFunctionNames);
    timer->start(2000);
}

void Highlighter::setErrorRange(qint64 position, qint64 length)
{
    errorPosition = position;
    errorLength = length;
    editedSinceErrorRange = false;
    rehighlight();
}

void Highlighter::updateText(int pos, int removed, int added)
{
    QTextDocument* doc = document();
    if (!doc)
        return;
    const bool wasEmpty = documentText.isEmpty();
    editedSinceErrorRange = true;
    QTextCursor cursor(doc);
    const int last = doc->characterCount() - 1;
    cursor.setPosition(std::min(pos, last));
    cursor.setPosition(std::min(pos + added, last), QTextCursor::KeepAnchor);
    QString inserted = plainSelectedText(cursor);
    // The content-change signal counts the document's final separator, which the mirror does not hold.
    pos = std::min<int>(pos, documentText.size());
    removed = std::min<int>(removed, documentText.size() - pos);
    documentText.replace(pos, removed, inserted);
    const qint64 shift = static_cast<qint64>(inserted.size()) - removed;
    if (editedStart > editedEnd) {
        editedStart = pos;
        editedEnd = pos + inserted.size();
    } else {
        if (pos <= editedEnd)
            editedEnd = std::max<qint64>(editedEnd + shift, pos + inserted.size());
        else
            editedEnd = pos + inserted.size();
        editedStart = std::min<qint64>(editedStart, pos);
    }
    if (tree) {
        const ModelSyntaxTree::TextEdit edit{static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos + removed),
                                             static_cast<std::uint32_t>(pos + inserted.size())};
        tree = ModelSyntaxTree::Reparse(std::move(*tree), view(documentText), edit);
        // The statements that read differently now, also far from the edit (an unreadable statement before
        // it that reaches further or less far, a string or comment that opens or closes the text behind it),
        // are coloured again with the edited ones.
        editedStart = std::min<qint64>(editedStart, static_cast<qint64>(tree->changedStart()));
        editedEnd = std::max<qint64>(editedEnd, static_cast<qint64>(tree->changedEnd()));
    } else {
        tree = ModelSyntaxTree::ParseUtf16(view(documentText));
    }
    if (wasEmpty) {
        // A first text: its blocks are coloured next, from the new tree; the timer has only its function
        // names left to collect.
        editedStart = 1;
        editedEnd = 0;
        namesPending = true;
    } else {
        const QTextBlock block = doc->findBlock(pos + static_cast<int>(inserted.size()));
        if (block.isValid())
            rehighlightBlock(block);
    }
}

void Highlighter::updateFunctionNames()
{
    if (!tree)
        return;
    if (namesPending) {
        namesPending = false;
        std::unordered_set<std::string> names = FunctionNames(tree->root(), view(documentText));
        if (names != functionNames) {
            functionNames = std::move(names);
            editedStart = 1;
            editedEnd = 0;
            rehighlight();
            return;
        }
    }
    if (editedStart > editedEnd)
        return;
    const qint64 start = editedStart;
    qint64 end = editedEnd;
    editedStart = 1;
    editedEnd = 0;
    std::unordered_set<std::string> names = FunctionNames(tree->root(), view(documentText));
    if (names != functionNames) {
        functionNames = std::move(names);
        rehighlight();
        return;
    }
    // The statements the edits touched, to the end of the one that holds the last edit (a comment opened
    // there runs on to its end).
    const std::vector<SyntaxNode>& nodes = tree->topLevelNodes();
    auto after = std::upper_bound(nodes.begin(), nodes.end(), end,
                                  [](qint64 position, const SyntaxNode& node) { return position < node.startByte; });
    if (after != nodes.begin())
        end = std::max<qint64>(end, std::prev(after)->endByte);
    if (after != nodes.end())
        end = std::max<qint64>(end, after->startByte);
    QTextDocument* doc = document();
    if (!doc)
        return;
    for (QTextBlock block = doc->findBlock(int(start)); block.isValid() && block.position() <= end;
         block = block.next())
        rehighlightBlock(block);
}

void Highlighter::setMarkText(const QString& text)
{
    markText = text;
    rehighlight();
}

void Highlighter::highlightBlock(const QString&) { formatBlock(*this, markText); }

void Highlighter::formatBlock(const Highlighter& source, const QString& marks)
{
    const std::optional<ModelSyntaxTree>& tree = source.tree;
    const QString& documentText = source.documentText;
    const auto& functionNames = source.functionNames;
    const QTextBlock block = currentBlock();
    const qint64 blockStart = block.position();
    const qint64 blockEnd = blockStart + block.length();
    const std::vector<ColourSpan> spans =
        tree ? ColourBlock(*tree, view(documentText), functionNames, blockStart, blockEnd) : std::vector<ColourSpan>{};
    for (const ColourSpan& span : spans) {
        if (span.error) {
            setFormat(static_cast<int>(span.start), static_cast<int>(span.length), errorFormat());
        } else {
            QTextCharFormat format;
            format.setForeground(QColor::fromRgb(span.rgb));
            setFormat(static_cast<int>(span.start), static_cast<int>(span.length), format);
        }
    }
    const qint64 errorPosition = source.errorPosition;
    const qint64 errorEnd = source.errorPosition + source.errorLength;
    const bool touches =
        (errorPosition >= blockStart && errorPosition < blockEnd) || (errorEnd >= blockStart && errorEnd < blockEnd);
    if (errorPosition >= 0 && touches && document() && !document()->isModified() && !source.editedSinceErrorRange)
        setFormat(static_cast<int>(std::max(errorPosition - blockStart, qint64{0})),
                  static_cast<int>(errorEnd - std::max(errorPosition, blockStart)), errorFormat());
    if (!marks.isEmpty()) {
        const QString blockText = block.text();
        const QColor orange = QColor::fromHsv(32, 255, 255, 255);
        for (qsizetype at = blockText.indexOf(marks); at >= 0; at = blockText.indexOf(marks, at + 1))
            for (qsizetype i = at; i < at + marks.size(); ++i) {
                QTextCharFormat f = format(static_cast<int>(i));
                f.setBackground(QBrush(orange));
                setFormat(static_cast<int>(i), 1, f);
            }
    }
}
