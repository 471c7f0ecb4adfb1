// The snapshot of a model that a results file carries so that its model can be opened again: the
// model text as held in memory and every file the model's objects read, each under a name inside
// the results file, with the stored model texts rewritten to name the stored files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class dmsObjectStore;
class dmsPassport;

struct FileReference {
    std::string writtenName;             // as the object gives it
    std::optional<std::string> newName;  // the snapshot name, when it differs from writtenName
    std::string referringFile;           // the model file whose text holds the mention ('/' form)
    bool operator==(const FileReference& other) const = default;
};

// Paths in the order of their first mention (the model file first), each with its references.
class ModelFileMap {
public:
    std::vector<FileReference>& operator[](const std::string& path);
    const std::vector<std::pair<std::string, std::vector<FileReference>>>& Entries() const { return entries_; }
    std::vector<std::pair<std::string, std::vector<FileReference>>>& Entries() { return entries_; }
    bool Contains(const std::string& path) const { return index_.count(path) != 0; }

private:
    std::vector<std::pair<std::string, std::vector<FileReference>>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

using SnapshotNames = std::vector<std::pair<std::string, std::string>>;  // (full path, snapshot name)
using FileContents = std::map<std::string, std::string>;

class ResultsSnapshot {
public:
    // Sets the store and the model's folder and path ("unsaved.mlr" in the default folder for a model
    // without a file).
    void Describe(dmsObjectStore* store, const std::string& defaultFolder);
    ModelFileMap CollectModelFiles(bool skipLibraries) const;
    SnapshotNames AssignSnapshotNames(ModelFileMap& map) const;
    // The model's own name inside the snapshot.
    std::string ModelSnapshotName() const;
    // The snapshot entries (name, bytes) in the order of the names; false when a file is missing or
    // the model text can not be written.
    bool BuildEntries(std::vector<std::pair<std::string, std::string>>& entries, bool skipLibraries) const;

    dmsObjectStore* store = nullptr;
    std::string modelFolder;
    std::string modelPath;
};

// "global", or "global(1)", "global(2)", ... when a path of the map holds the folder already.
std::string ChooseOutsideFolderName(const std::string& modelFolder, const ModelFileMap& map);
bool AnyPathContains(const ModelFileMap& map, const std::string& text);
std::optional<std::string> ReadWholeFile(const std::string& path);
// Reads every file of the map and every referring model text, the model's own text taken from the
// store, and renames the mentions of files in the referring texts.
bool GatherFileContents(const std::string& modelPath, const ModelFileMap& map, FileContents& contents);
// Replaces the name where it stands as a whole string literal of a model text ("name"), and nowhere
// else: not inside longer names, comments or other strings.
std::string ReplaceFileNameLiterals(const std::string& text, const std::string& writtenName,
                                    const std::string& newName);
// The model that directly holds the object: the included file's object, or the enclosing model.
dmsPassport* InnermostModel(const dmsPassport* object);
