#include "shell/editors/ModelTextEditing.h"

#include "base/TextCodec.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

namespace model_text {

namespace {

bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QChar('_') || c == QChar('$'); }

// Whether [at, at + length) of the text is a whole identifier (no identifier character on either side).
bool wholeIdentifier(const QString& text, qsizetype at, qsizetype length)
{
    return (at == 0 || !isIdentifierChar(text[at - 1])) &&
           (at + length >= text.size() || !isIdentifierChar(text[at + length]));
}

QByteArray toLocal8Bit(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        return text.toLocal8Bit();
    return encoder.encode(text);
}

}  // namespace

QString TemporaryTextPath(const QString& projectPath)
{
    if (projectPath.isEmpty() || projectPath.endsWith('/'))
        return {};
    const qsizetype nameStart = std::max(projectPath.lastIndexOf('/'), projectPath.lastIndexOf('\\')) + 1;
    const qsizetype dot = projectPath.lastIndexOf('.');
    const QString stem = dot >= nameStart ? projectPath.left(dot) : projectPath;
    return stem + ".tmp";
}

QString FileTitle(const QString& path)
{
    qsizetype cut = path.lastIndexOf('\\');
    if (cut < 0)
        cut = path.lastIndexOf('/');
    return cut < 0 ? path : path.mid(cut + 1);
}

bool IsSameProjectFile(const QString& path, const QString& projectPath)
{
    if (path == projectPath)
        return true;
    if (path.isEmpty() || projectPath.isEmpty())
        return false;
    const QFileInfo a(path), b(projectPath);
    return a.path() == b.path() && a.completeBaseName() == b.completeBaseName();
}

qsizetype AdvanceCharacters(const QString& text, qsizetype from, qsizetype count)
{
    qsizetype at = std::clamp<qsizetype>(from, 0, text.size());
    while (count > 0 && at < text.size()) {
        const qsizetype length =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
        // The reader's code page drops what it has no place for.
        const bool kept = text[at].unicode() < 0x80 || !fromUtf8(text.mid(at, length).toStdString()).empty();
        if (kept)
            --count;
        at += length;
    }
    return at;
}

std::pair<qsizetype, qsizetype> ErrorRange(const QString& text, int line, int column)
{
    qsizetype lineStart = 0;
    for (int k = 1; k < line; ++k) {
        const qsizetype feed = text.indexOf('\n', lineStart);
        if (feed < 0)
            break;  // a line beyond the last: the last line start found
        lineStart = feed + 1;
    }
    if (column < 0) {
        const qsizetype feed = text.indexOf('\n', lineStart);
        return {lineStart, feed < 0 ? text.size() : feed};
    }
    // The reader's column is the one after the last character it read; the mark takes every character read on
    // the line (the name the reader stopped after whole, its last letter too), without the blanks it read past.
    // The reader's column counts characters; the text counts a character beyond the basic plane twice.
    const qsizetype reach = AdvanceCharacters(text, lineStart, column - 1);
    qsizetype end = reach;
    while (end > lineStart && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    static const QRegularExpression boundary(QStringLiteral("\\b(=|[|]|(|)|s|\\n)\\b"));
    qsizetype start = reach - 3 >= 0 ? text.lastIndexOf(boundary, reach - 3) : -1;
    if (start < 0 || start >= end)
        start = lineStart;
    return {start, end};
}

std::optional<std::pair<qsizetype, qsizetype>> LocateObject(const QString& text, const QString& keyword,
                                                            const QString& name, const QString& fullName)
{
    if (keyword.isEmpty() || fullName.isEmpty())
        return std::nullopt;
    if (name == fullName) {
        for (qsizetype at = text.indexOf(keyword); at >= 0; at = text.indexOf(keyword, at + 1)) {
            if (!wholeIdentifier(text, at, keyword.size()))
                continue;
            qsizetype p = at + keyword.size();
            while (p < text.size() && text[p] == QChar(' '))
                ++p;
            if (QStringView(text).mid(p, fullName.size()) == fullName && wholeIdentifier(text, p, fullName.size()))
                return std::make_pair(p, fullName.size());
        }
        return std::nullopt;
    }
    for (qsizetype at = text.indexOf(fullName); at >= 0; at = text.indexOf(fullName, at + 1))
        if (wholeIdentifier(text, at, fullName.size()))
            return std::make_pair(at, fullName.size());
    return std::nullopt;
}

std::optional<QString> ReadTextFile(const QString& path, TextFileForm* form)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    TextFileForm read;
    // A file of one line, or empty, says nothing of its line ends: it takes those of text files, CR LF.
    read.crlf = bytes.contains("\r\n") || !bytes.contains('\n');
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    read.utf8 = isUtf8FileText(view);
    read.byteOrderMark = view.starts_with(kUtf8ByteOrderMark);
    if (form)
        *form = read;
    if (read.utf8)
        return QString::fromUtf8(bytes.mid(read.byteOrderMark ? qsizetype(kUtf8ByteOrderMark.size()) : 0));
    return QString::fromStdString(toUtf8(view));
}

QByteArray EncodeText(const QString& text, const TextFileForm& form)
{
    QByteArray bytes;
    if (form.utf8) {
        if (form.byteOrderMark)
            bytes.append(kUtf8ByteOrderMark.data(), qsizetype(kUtf8ByteOrderMark.size()));
        bytes.append(text.toUtf8());
    } else {
        bytes = toLocal8Bit(text);
    }
    if (form.crlf)
        bytes.replace("\n", "\r\n");
    return bytes;
}

bool WriteTextFile(const QString& path, const QString& text, const TextFileForm& form)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = EncodeText(text, form);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool ApplyEditorText(MainWindow& window, const QString& target, const TextFileForm& form)
{
    const QString text = window.editor->toPlainText();
    if (!WriteTextFile(target, text, form))
        return false;
    window.referenceText = text;
    window.editor->document()->setModified(false);
    return true;
}

}  // namespace model_text
