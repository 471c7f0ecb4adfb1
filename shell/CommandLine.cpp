#include "shell/CommandLine.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "base/TextCodec.h"
#include "project/PathText.h"

std::string ParseCommandLine(const std::string& line)
{
    if (line.empty() || line.front() != '^')
        return line;
    std::string part = line.substr(1);
    if (const auto bracket = part.rfind('['); bracket != std::string::npos)
        part.erase(bracket);
    if (part.empty())
        return part;
    if (const auto at = part.find('@'); at != std::string::npos)
        part.erase(at);
    // Only blanks go, and only in front: tabs and trailing blanks belong to the path.
    const auto start = part.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : part.substr(start);
}

CommandLine SplitCommandLine(const std::string& line)
{
    CommandLine out;
    out.filePart = ParseCommandLine(line);
    if (line.empty() || line.front() != '^')
        return out;
    if (const auto open = line.find('['); open != std::string::npos) {
        out.optionPart = line.substr(open + 1);
        if (const auto close = out.optionPart.rfind(']'); close != std::string::npos)
            out.optionPart.erase(close);
    }
    if (const auto at = line.find('@'); at != std::string::npos)
        out.objectPart = line.substr(at + 1);
    return out;
}

CommandLine SplitUtf8CommandLine(const std::string& utf8Line)
{
    const std::string line = fromUtf8(utf8Line);
    CommandLine out = SplitCommandLine(line);
    out.unrepresentable = toUtf8(line) != utf8Line;
    return out;
}

std::string ProjectFileOfCommandLine(const std::string& filePart)
{
    if (filePart.empty() || filePart.front() == ':')
        return filePart;
    const std::filesystem::path path = projectstorage::AnsiToPath(filePart);
    if (path.is_absolute())
        return filePart;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? filePart : projectstorage::PathToAnsi(absolute.lexically_normal());
}

void SplitObjectPart(const std::string& objectPart, std::string& name, std::string& argument)
{
    const auto first = objectPart.find('@');
    if (first == std::string::npos) {
        name = objectPart;
        argument.clear();
        return;
    }
    argument = objectPart.substr(first + 1);
    name = objectPart.substr(0, objectPart.rfind('@'));
}

std::string LowerCp1251(std::string text)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF))
            c = static_cast<char>(b + 32);
        else if (b == 0xA8)
            c = static_cast<char>(0xB8);
    }
    return text;
}

bool IsProjectExtension(const std::string& extension)
{
    static const std::array<const char*, 7> kExtensions = {"mlr", "mbp", "mpp", "mbg", "mlf", "mct", "rgk_xml"};
    std::string e = extension;
    if (!e.empty() && e.front() == '.')
        e.erase(0, 1);
    e = LowerCp1251(e);
    for (const char* known : kExtensions)
        if (e == known)
            return true;
    return false;
}
