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

class dmsPassport;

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
    // The full path of a file that an object names (relative names against the object's model file).
    std::function<std::string(const dmsPassport* owner, const std::string& name)> resolveForOwner;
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

// The full path of a name that an object gives: absolute names and library names stay; a relative
// name is taken in the folder of the model file that holds the object.
std::string ResolveReferencedFilePath(const dmsPassport* owner, const std::string& name);
