// The program's command line: a plain project path, or the special form
// "^<project>[<options>]@<command>@<argument>" that opens a project, optionally hidden, and runs one
// of its analysis commands. All texts are 8-bit (the core's code page).
#pragma once

#include <string>

struct CommandLine {
    // The file to open.
    std::string filePart;
    // The text between the first "[" and the last "]"; "hide" (in any letter case) hides the project.
    std::string optionPart;
    // The text after the first "@": the command to run and, behind a further "@", its argument.
    std::string objectPart;
    // Set when the line held characters that the core's code page has not: the parts lack them, so nothing
    // the line names is opened (a file of the shortened name would be another file).
    bool unrepresentable = false;
};

// The file part of a line: the whole line in the plain form; in the special form the text after "^",
// before the last "[" and before the first "@", without leading blanks.
std::string ParseCommandLine(const std::string& line);
// All three parts of a line.
CommandLine SplitCommandLine(const std::string& line);
// The parts of a line given in UTF-8 (as the program's argument comes), taken into the core's code page.
CommandLine SplitUtf8CommandLine(const std::string& utf8Line);
// The project file a file part names, as the frame's file dialogs would give it: a relative path is taken
// against the current folder and made absolute, its "." and ".." steps taken, so that the files the model
// names are found beside the model's file. Library names (a leading ':') and an empty part stay as they are.
std::string ProjectFileOfCommandLine(const std::string& filePart);
// The command's name (before the last "@") and argument (after the first "@") of an object part; the
// whole part is the name when it holds no "@".
void SplitObjectPart(const std::string& objectPart, std::string& name, std::string& argument);
// Lower case as Windows-1251 has it: A–Z, the Cyrillic capitals and Ё.
std::string LowerCp1251(std::string text);
// Whether the file's extension (compared in lower case) is one the program opens as a project.
bool IsProjectExtension(const std::string& extension);
