// The parts of applying and correcting model text in the editor that need no frame: the temporary file's
// name, window titles, the comparison of a corrected file with the project's own, the marked range of a
// reading error, finding an object's declaration in the text, and writing the text with its failure told.
#pragma once

#include <QString>

#include <optional>
#include <utility>

class MainWindow;

namespace model_text {

// The temporary text file beside the project: the project path with the extension of its file name
// replaced by ".tmp" (".tmp" appended when the name has none; a "." in a folder name is never taken for
// it). Empty for an empty path or a folder path (ending in '/'): the caller then uses "untitled.tmp".
QString TemporaryTextPath(const QString& projectPath);

// The part of a path after its last '\', else after its last '/', else the whole path.
QString FileTitle(const QString& path);

// Whether `path` names the project's own model file: the same path, or the same folder and file name
// without its extension.
bool IsSameProjectFile(const QString& path, const QString& projectPath);

// The position `count` characters after `from`, the characters counted as the model reader counts them in its
// columns: a character beyond the basic plane (a surrogate pair) is one, and one that code page 1251 lacks is
// none (the reader's text does not hold it); never beyond the text's end.
qsizetype AdvanceCharacters(const QString& text, qsizetype from, qsizetype count);

// The range [start, end) marked for a reading error at a 1-based line and column (-1: no column, the
// whole line is marked). With a column (the one after the last character the reader read) the range ends
// after that last character, blanks before it left out, and begins at the last word boundary at or before
// two characters before that last character (the line start when there is none).
std::pair<qsizetype, qsizetype> ErrorRange(const QString& text, int line, int column);

// Where the declaration of an object stands in the text: for an object of the root model (`fullName` equal
// to `name`), the first occurrence of the type keyword as a whole word followed by blanks and the name as
// a whole identifier; for an object of a sub-model, the first occurrence of the full dotted name as a whole
// identifier. Start and length in characters of the text; none when there is none.
std::optional<std::pair<qsizetype, qsizetype>> LocateObject(const QString& text, const QString& keyword,
                                                            const QString& name, const QString& fullName);

// How a text file stores its text, so that an edited text goes back into the file as it came: code page
// 1251 or UTF-8 (with or without the byte-order mark), line ends of a line feed or of CR LF. A file of no
// known form is written as text files are: code page 1251 with CR LF.
struct TextFileForm {
    bool utf8 = false;
    bool byteOrderMark = false;
    bool crlf = true;
};

// The text of a file as the model reader takes it, for an editor: a UTF-8 file (as the reader tells UTF-8
// from code page 1251) is decoded as UTF-8, keeping every character; any other file is code page 1251. Line
// ends as the reader counts them: CR LF is one, and so is a carriage return alone. `form` gets the file's
// form. None when the file can not be opened.
std::optional<QString> ReadTextFile(const QString& path, TextFileForm* form = nullptr);

// The bytes of an editor's text (line feeds) in the given form.
QByteArray EncodeText(const QString& text, const TextFileForm& form);

// Writes the text to the file in the given form (by default code page 1251 with CR LF), replacing it.
// False when the file could not be opened, written or closed.
bool WriteTextFile(const QString& path, const QString& text, const TextFileForm& form = {});

// Applying the editor's text: writes it to `target`; on a failed write reports nothing itself, leaves the
// text modified and answers false, so that nothing is read again. On success the text becomes the window's
// reference text and the document counts as not modified.
bool ApplyEditorText(MainWindow& window, const QString& target, const TextFileForm& form = {});

}  // namespace model_text
