// Frame commands on the project as a whole and the programs beside ours: results recovery (1187), the outside
// converter (1117), the examples browser (1106), copying the project's files (1124), the root model's parameter
// form (1127) and position verification (1421, 1422).
#pragma once

#include <QString>

#include <string>

class QDialog;
class assembly;
class dmsObjectStore;
class vdManager_5s;

// The folder of the programs delivered beside ours (the program's own folder unless a test sets another).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// Starts the program of that name from the program folder, detached, with the arguments; false, with a
// message in the output window, when it is missing or does not start.
bool StartProgramBeside(const QString& name, const QStringList& arguments);
// 1117: the converter with (our folder, the current working folder).
bool LaunchShapeBridge();
// 1106: the examples browser.
bool OpenExamplesBrowser();

// 1187: asks for a results file (starting at the newest recent file), rebuilds a readable copy of its
// results and says where it is, or that the file could not be recovered.
void RecoverResults();

// The project's files as the copy sees them.
struct ProjectFileList;
ProjectFileList CollectProjectFiles(const dmsObjectStore& store, const std::string& projectFile);
// 1124: copies the current project's files into a folder the user chooses.
void CopyProjectFiles();

// 1127 (a null assembly is the root model): runs the parameter form of the model and applies its fields: a
// numeric field sets its scalar, a text field its string. A numeric field that does not read as a number is
// refused with a message and its scalar keeps its value. True when the form was accepted and applied.
bool EditModelForm(assembly* model);

// Whether the model (null: the root) has a parameter form: its file's text holds a parameter block.
bool HasModelForm(assembly* model);

// The position-verification flag of a project; switching it on while the model is fixed or running warns
// (335). The menu's check of 1421 follows.
bool PositionVerification(const vdManager_5s& manager);
void SetPositionVerification(vdManager_5s& manager, bool on);
// 1421: toggles the flag of the current store (nothing without one).
void TogglePositionVerification();
// 1422: the "POSVERIFY" dialog with the flag's box; OK stores it.
void EditPositionVerification();
