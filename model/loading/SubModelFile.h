// Reading a model or sub-model from its file and saving it back as model text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/language/dmsErrorTF.h"

class assembly;

namespace modelfiles {

// A reader error that a failed read left for its caller to report.
struct PendingSourceError {
    assembly* model = nullptr;
    dmsErrorTF error;
    bool reportedByRead = false;
};
std::unique_ptr<PendingSourceError>& PendingError();

// The chain of model files being read, outermost first (canonical paths).
const std::vector<std::string>& OpenFiles();

// The path in a canonical form: absolute, "." and ".." resolved, links followed as far as the path
// exists. Library names (":...") stay as they are.
std::string CanonicalModelPath(const std::string& path);

// Resolves the model's file from its parameter 0 into sourcePath.
void UpdateSourcePath(assembly& model);
// Resolves the file name (relative to the model's place) into sourcePath.
void UpdateSourcePath(assembly& model, const std::string& fileName);

// Reads the file the name gives into the model (nothing to do when it is loaded already). False with
// the reason logged, or with the reader's error left in PendingError for the caller to report.
bool ReadModelFile(assembly& model, const std::string& fileName);
// Reads the file the model's parameter 0 names.
bool ReadModelFile(assembly& model);

// Checks a loaded model against its file name: reads the new file when the name now resolves to
// another one (keeping the bindings of its formal parameters), else places the model on its node.
// A model not yet loaded is brought up to date instead.
bool VerifyModelFile(assembly& model);
// Writes the model as model text to the path: a backup of the old file first when asked, then the
// new text through a temporary file, so that a failure never loses the old file.
bool SaveModelFile(assembly& model, const std::string& path, bool makeBackup);

// The text of a library model file: the "modelName" header line, then "//{" and the model text.
std::string LibraryModelFileText(const std::string& modelName, const std::string& modelText);
// Whether the text names the model's file or one of its included files (compared in capitals of the
// 8-bit code page).
bool UsesFile(const assembly& model, const std::string& text);

// Upper-cases Latin and Cyrillic letters of the 8-bit code page (ё to Ё).
std::string UpperCp1251(std::string text);

}  // namespace modelfiles
