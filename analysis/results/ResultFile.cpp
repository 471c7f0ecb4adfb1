#include "analysis/results/ResultFile.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "model/tables/ResultHeadWriters.h"
#include "project/ActiveProjectFile.h"
#include "project/PathText.h"
#include "project/ProjectFilePath.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;
using projectstorage::PathToAnsi;

namespace {

constexpr int kResultGroup = 37;
constexpr int kResultWritten = 175;
constexpr int kResultNotWritten = 176;

bool Exists(const std::string& text)
{
    std::error_code ec;
    return !text.empty() && fs::exists(AnsiToPath(text), ec);
}

bool IsAbsolute(const std::string& text) { return !text.empty() && AnsiToPath(text).is_absolute(); }

std::string ProjectFolder()
{
    const std::string project = ActiveProjectFileText();
    if (project.empty() || project.front() == ':')
        return {};
    return ProjectFilePath(project).Directory();
}

std::string WithSlashes(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

}  // namespace

std::string FormatValueInUnit(double value, const std::string& unitText)
{
    if (std::isinf(value))
        return value > 0 ? "+inf" : "-inf";
    Unit unit;
    unit.factor = 1.0;
    if (!parseUnit(unit, unitText))
        unit.factor = 1.0;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    out << value / unit.factor;
    std::string text = out.str();
    const auto blank = text.find_first_of(" \t\r\n");
    if (blank != std::string::npos)
        text.resize(blank);
    return text;
}

ResolvedResultPath ResolveResultFileLocation(const std::string& path)
{
    if (Exists(path) && IsAbsolute(path))
        return {path, false};
    const auto split = path.find_last_of("\\/");
    const std::string folder = ProjectFolder();
    if (split == std::string::npos) {
        if (!folder.empty())
            return {folder + "/" + path, false};
        return {documentsFolder() + "/" + path, false};
    }
    const std::string head = path.substr(0, split);
    const std::string tail = path.substr(split + 1);
    if (Exists(head) && IsAbsolute(head))
        return {path, false};
    if (!folder.empty() && Exists(folder + "/" + head)) {
        std::error_code ec;
        fs::path resolved = fs::canonical(fs::absolute(AnsiToPath(folder + "/" + head), ec), ec);
        if (!ec)
            return {WithSlashes(PathToAnsi(resolved)) + "/" + tail, false};
    }
    return {documentsFolder() + "/" + tail, true};
}

std::string ResolveResultFilePath(const std::string& path) { return ResolveResultFileLocation(path).path; }

void ResultTableText::Line(std::string_view text)
{
    text_.append(text);
    text_.append("\r\n");
}

void ResultTableText::Comment(std::string_view text)
{
    text_.append("// ");
    Line(text);
}

void ResultTableText::Head(std::string_view title, const std::string& commandName, bool blankAfterProject)
{
    Comment(title);
    text_.append(fromUtf8(blankAfterProject ? "// Проект: " : "// Проект:"));
    Line(ActiveProjectFileText());
    text_.append(fromUtf8("// Команда: "));
    Line(commandName);
}

void ResultTableText::Columns(const std::vector<std::string>& names, const std::vector<std::string>& unitTexts)
{
    Line(std::to_string(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        Line(names[i] + ' ' + TextOrEmptyList(i < unitTexts.size() ? unitTexts[i] : std::string()));
}

void ResultTableText::NamesLine(const std::vector<std::string>& names, bool lastBlank)
{
    std::string line = "// ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        line += names[i];
        if (lastBlank || i + 1 < names.size())
            line += ' ';
    }
    Line(line);
}

void ResultTableText::Row(int number, const std::vector<std::string>& cells)
{
    std::string line = std::to_string(number) + '\t';
    for (const auto& cell : cells) {
        line += cell;
        line += '\t';
    }
    Line(line);
}

ResultWriteOutcome ReplaceFileWith(const std::string& target, const std::string& bytes)
{
    const fs::path finalPath = AnsiToPath(target);
    std::error_code ec;
    const auto status = fs::symlink_status(finalPath, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return ResultWriteOutcome::OpenFailed;

    // A name of our own beside the target: the rename then stays inside one file system.
    fs::path temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = finalPath;
        temporary += ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        if (!fs::exists(fs::symlink_status(temporary, ec)))
            break;
        temporary.clear();
    }
    if (temporary.empty())
        return ResultWriteOutcome::OpenFailed;

    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return ResultWriteOutcome::OpenFailed;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    if (!written || out.fail()) {
        fs::remove(temporary, ec);
        return ResultWriteOutcome::WriteFailed;
    }
    fs::rename(temporary, finalPath, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return ResultWriteOutcome::WriteFailed;
    }
    return ResultWriteOutcome::Written;
}

bool WriteCommandResultFile(const dmsPassport& command, const std::string& bytes, const std::string& extension,
                            const std::string& fileName)
{
    const std::string fullName = FullDottedName(&command);
    const std::string name = fileName.empty() ? fullName + extension : fileName;
    std::string located = command.ResolvePath(name);
    if (located.empty())
        located = name;
    const ResolvedResultPath resolved = ResolveResultFileLocation(located);
    if (resolved.redirected) {
        logUtf8Message("W: Папка файла результатов < @1 > не найдена, файл записывается в папку документов < @2 >");
        addMessageArg(located);
        addMessageArg(resolved.path);
    }
    if (ReplaceFileWith(resolved.path, bytes) != ResultWriteOutcome::Written) {
        logErrorArgs2(kResultGroup, kResultNotWritten, fullName, resolved.path);
        return false;
    }
    logErrorArgs2(kResultGroup, kResultWritten, fullName, resolved.path);
    return true;
}
