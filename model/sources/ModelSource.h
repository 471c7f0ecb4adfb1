// Opens every text that the model core reads by name: the in-memory files of a packed project,
// modules of the model library ("::name"), built-in library texts (":name") and files on disk, with
// library-model inheritance applied to model texts that name a library model in their header.
#pragma once

#include <functional>
#include <ios>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class dmsPassport;

// What a model library knows of one of its names.
struct LibraryEntry {
    bool found = false;
    bool isDirectory = false;
    std::string decodedPath;  // the file the library records for the entry; may be empty
};

// What the sources need of the project storage and the model library. Each may be left empty: the
// case it serves then finds nothing.
struct ModelSourceServices {
    // The bytes of a file held in memory by the current packed project, none when it holds no such file.
    std::function<std::optional<std::string>(const std::string& name)> packedFile;
    // The file of a module of the model library ("::..."): its path, or none (folders included).
    std::function<std::optional<std::string>(const std::string& name)> moduleFile;
    // The text of a built-in library entry (":..."): none for unknown names and folders.
    std::function<std::optional<std::string>(const std::string& name)> builtinText;
    // The text of the named library model with the editable block of the given model text merged in;
    // none when there is no such model.
    std::function<std::optional<std::string>(const std::string& modelText, const std::string& modelName)> mergedModel;
    // The entries of the user model library ("::...") and of the built-in library (":..."). Left empty,
    // the user library finds nothing and a built-in name is found when `builtinText` gives it a text.
    std::function<LibraryEntry(const std::string& name)> libraryEntry;
    std::function<LibraryEntry(const std::string& name)> builtinEntry;
    // The model name that the current project's packed file records, when it was opened from one.
    std::function<std::optional<std::string>()> packedProjectModelName;
};

void SetModelSourceServices(ModelSourceServices services);
const ModelSourceServices& GetModelSourceServices();

// Opens the named text. The stream is null when the name can not be opened; nothing is reported.
void OpenModelSource(bool packedProject, std::unique_ptr<std::istream>& result, const std::string& name,
                     std::ios_base::openmode mode);
// The same for a name that a model object gives: a file on disk is looked for relative to the
// folder of the model file that holds the owner.
void OpenModelSourceFor(bool packedProject, std::unique_ptr<std::istream>& result, const dmsPassport* owner,
                        const std::string& name, std::ios_base::openmode mode);

// The name under which a file that an object names is opened: an absolute path, a built-in library
// name (":..."), or empty after a logged message (3,104)-(3,119). A user-library name ("::...") gives the
// file the library records; a relative name is taken against the files of the enclosing models, from the
// innermost outward. Backslashes are read as '/'; nothing on disk is looked at but backup texts (".mlt").
std::string ResolveReferencedFilePath(const dmsPassport* object, const std::string& name);

// Lexical normal form: "." elements dropped, an element followed by ".." dropped with it, repeated
// separators collapsed; backslashes become '/'.
std::string NormalisedPath(std::string_view path);
