// The object command handler: carries out a command chosen in an object's popup menu on the menu object
// (the clicked object where the command concerns what the user clicked) and tells every window. Windows that
// are built elsewhere (the desktop's object editor, boards, monitors, result viewers, edit dialogs) are
// reached through seams; a seam nobody filled logs that the window is not available yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class dmsPassport;

namespace objmenu {

bool RunObjectCommand(int command);
// Runs one command for an object outside a menu (the pointers are put back afterwards).
bool RunObjectCommandFor(int command, dmsPassport* object);
// The clicked object when asked and one is set, else the given object.
dmsPassport* SelectCommandTarget(dmsPassport* object, bool preferClicked);

// The flag object and its owner that the object-class menu remembers for SetPickedFlagValue.
void SetPickedFlag(dmsPassport* flag, dmsPassport* owner);
bool SetPickedFlagValue(int value);

// A window another part of the program opens for a command (edit requests 10006 go to the desktop's object
// editor; boards 10026, monitors 10027, result viewers 1057-1076 and the others to their windows).
using CommandSeam = std::function<bool(int command, dmsPassport* object)>;
void SetCommandSeam(int command, CommandSeam seam);
// The object editor of the desktop (its edit request, 6049).
void SetObjectEditor(std::function<bool(dmsPassport*)> editor);
// The colour chooser: the current COLORREF and the title; the chosen COLORREF or none when cancelled.
using ColourChooser = std::function<std::optional<std::uint32_t>(std::uint32_t current, const std::string& title)>;
void SetColourChooser(ColourChooser chooser);
// The user's deletion of an object (question, dependents); true when it was deleted.
void SetObjectDeleter(std::function<bool(dmsPassport*)> deleter);

// Table files (10025): the path a string names, made absolute against a folder and compared as paths (case
// kept, as the file system has it); the text editor that opens it (true when the file was changed) and the
// re-reading of the project after a change to a file the model uses.
std::filesystem::path TableFilePath(const std::string& name, const std::filesystem::path& folder);
bool IsTableFileUsed(dmsPassport* text, const std::filesystem::path& path);
void SetTableFileEditor(std::function<bool(const std::filesystem::path&)> editor);
void SetProjectRereader(std::function<void()> reread);

// The model classes' own tests that the availability rule asks (the results of the analysis commands, the
// CAD modifications); false for a command the classes have no test for.
bool CommandClassTest(dmsPassport* object, int command);
// A class test that lives with a window elsewhere (the assembly's standard form of 1127); it answers its
// command before the tests above. An empty test takes it away.
void SetCommandClassTest(int command, std::function<bool(dmsPassport*)> test);

// The values board (10026) and monitor (10027) of an object's sensors: the title part and the sensors.
using SensorWindowOpener =
    std::function<bool(int command, const std::string& title, const std::vector<dmsPassport*>& sensors)>;
void SetSensorWindowOpener(SensorWindowOpener opener);
// The sensors and the title part the board and the monitor of an object show.
std::vector<dmsPassport*> SensorsOfObject(dmsPassport* object, std::string& titlePart);

// The colour as COLORREF: red in the lowest byte.
constexpr std::uint32_t ColorRef(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}

}  // namespace objmenu
