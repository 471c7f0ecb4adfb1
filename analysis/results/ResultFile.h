// The result files that analysis commands write at the end of their runs: where a file goes, how it
// replaces an earlier one, how a value is written in the unit of its column, and the frame of a ".tbl"
// result table (comment head, column count, column declarations, names line, numbered rows).
// Texts are Windows-1251 byte strings; every line of a result file ends with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class dmsPassport;

// One cell: the value divided by the SI factor of the unit text, fixed with six decimals; "+inf" and
// "-inf" for infinities. A unit text that does not parse leaves the value in SI.
std::string FormatValueInUnit(double value, const std::string& unitText);

// Where a result file named by a path really goes: an existing absolute path stays; a bare name goes
// into the folder of the active project's file, else into the Documents folder; a path whose folder
// exists (absolute, or relative to the project folder) keeps its folder; any other path loses its
// folders and goes into the Documents folder.
std::string ResolveResultFilePath(const std::string& path);

struct ResolvedResultPath {
    std::string path;
    bool redirected = false;  // the folders of the given path were dropped for the Documents folder
};
ResolvedResultPath ResolveResultFileLocation(const std::string& path);

// The text of a result table, built line by line.
class ResultTableText {
public:
    // A line with its CR LF.
    void Line(std::string_view text);
    // "// " and the text.
    void Comment(std::string_view text);
    // The title line, the project line ("// Проект: " or, without the blank, "// Проект:") and the
    // command line with the command's full dotted name. The title is Windows-1251.
    void Head(std::string_view title, const std::string& commandName, bool blankAfterProject = true);
    // The column count and one declaration per column: the name, a blank and the unit label ("[]" for
    // an empty unit text).
    void Columns(const std::vector<std::string>& names, const std::vector<std::string>& unitTexts);
    // "// " and every name followed by a blank; the last blank is left out when lastBlank is false.
    void NamesLine(const std::vector<std::string>& names, bool lastBlank = true);
    // The row number, a tab, and every cell followed by a tab, then the line end.
    void Row(int number, const std::vector<std::string>& cells);

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// How a file of bytes was put in place.
enum class ResultWriteOutcome { Written, OpenFailed, WriteFailed };

// Writes the bytes into a new file beside the target and renames it over the target, so a reader never
// sees half a file and a failed write leaves the earlier file as it was. Only a regular file is ever
// replaced: a folder, or anything else that is not a regular file, at the target refuses the write.
ResultWriteOutcome ReplaceFileWith(const std::string& target, const std::string& bytes);

// The whole writing of one command's result file: the file is named by the command's full dotted name
// and the extension (".tbl"), or by fileName when that is not empty; the name is resolved against the
// command's model and then by ResolveResultFilePath. Reports (37,175) when the file was written,
// (37,176) when it could not be opened or written, and a warning when its folders were dropped for
// the Documents folder. True when the file was written.
bool WriteCommandResultFile(const dmsPassport& command, const std::string& bytes, const std::string& extension = ".tbl",
                            const std::string& fileName = {});
