// Rebuilding a project's model from text: reload reads the project file (or another file) again; update
// writes the model into a temporary twin file and reads it back. The model is read into a fresh store that
// takes the project's place only when it read; a model that does not read leaves the project as it was.
#pragma once

#include <functional>
#include <string>

class vdManager_5s;

// The twin of a model file: its folder, its stem, "_", year.month.day-hour.minute.second, "." and "x" in
// front of the extension ("a/b.mlr" -> "a/b_2026.12.18-14.05.09.xmlr"). An empty name becomes "project.xmlr"
// in the default file folder. Texts in the core's code page.
std::string TimestampedTwinName(const std::string& path);

// Writes the root model of the manager's store as model text into the file, checking the write, the flush
// and the close; a file that did not write whole is deleted. False (with a message logged) then.
bool WriteModelTextFile(vdManager_5s& manager, const std::string& fileName);

// Reads the project file again (or the given file, after which the project counts as modified). Asks to
// save a modified project first when interactive; Cancel changes nothing. True unless the model did not
// read (the project stays as it was then); done tells whether the model was rebuilt.
bool ReloadProject(vdManager_5s& manager, bool& done, bool interactive, const std::string& fileName = {});
// Writes the model into its twin and reads it back; the modified flag stays as it was. The twin is deleted
// after a good rebuild; after a failed one it is kept (it is the only copy of the edits) and its path logged.
bool UpdateProjectModel(vdManager_5s& manager, bool& done, bool interactive);
// Sees each twin after it was written and before it is read (tests change it there).
void SetTwinObserver(std::function<void(const std::string& twin)> observer);

// Reload when preferred or when the project is unmodified, else update; CAD structure files always reload.
bool ReloadOrUpdateAfterChange(vdManager_5s& manager, bool& done, bool preferReload, bool interactive);
