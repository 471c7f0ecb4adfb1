// The snapshot of a model that a results file carries so that its model can be opened again: the
// model text as held in memory and every file the model's objects read, each under a name inside
// the results file, with the stored model texts rewritten to name the stored files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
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
    // The references to a path; none for a path that is not in the map.
    const std::vector<FileReference>& ReferencesOf(const std::string& path) const
    {
        static const std::vector<FileReference> none;
        const auto found = index_.find(path);
        return found == index_.end() ? none : entries_[found->second].second;
    }

private:
    std::vector<std::pair<std::string, std::vector<FileReference>>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

using SnapshotNames = std::vector<std::pair<std::string, std::string>>;  // (full path, snapshot name)
using FileContents = std::map<std::string, std::string>;

// One file of the snapshot: its bytes, or, for a file that goes into the snapshot as it stands on disk, where it
// is, so that it is copied by blocks rather than held (`bytes` stays empty then).
struct SnapshotEntry {
    std::string name;
    std::string bytes;
    std::filesystem::path copiedFrom;
};

// What the snapshot needs of the project manager's project directory and its result stores.
class ResultStoreAccess {
public:
    virtual ~ResultStoreAccess() = default;
    virtual bool IsOpen() const = 0;
    // Opens the archive at the results path for writing and makes it ready to take results.
    virtual bool OpenForResults(const std::string& resultsPath) = 0;
    // False when the name is registered already.
    virtual bool RegisterResultName(const std::string& name) = 0;
    virtual void UnregisterResultName(const std::string& name) = 0;
    virtual bool HasResultStore(const std::string& name) = 0;
    virtual bool AddFiles(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) = 0;
    virtual bool WriteProjectInfo(const std::string& name, const std::string& mainFile, bool mustExist) = 0;
    virtual void MakeCurrent(const std::string& name) = 0;
};

class ResultsSnapshot {
public:
    // Makes the result store of the results file ready and current: registers the file's name, takes
    // its store and fills it with the snapshot. On failure the name is registered no longer, so that
    // a later attempt with the same results file is not refused.
    bool Prepare(const std::string& resultsPath, dmsObjectStore* store, int skipLibraries, ResultStoreAccess& access);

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
    // The same entries, a file that no model text of the snapshot is and that is stored as it stands on disk
    // named by where it is instead of read; such a file was a regular file when the entries were built.
    bool BuildEntries(std::vector<SnapshotEntry>& entries, bool skipLibraries) const;

    dmsObjectStore* store = nullptr;
    std::string resultsPath;
    std::string modelFolder;
    std::string modelPath;
};

// "global", or "global(1)", "global(2)", ... when a path of the map holds the folder already.
std::string ChooseOutsideFolderName(const std::string& modelFolder, const ModelFileMap& map);
bool AnyPathContains(const ModelFileMap& map, const std::string& text);
std::optional<std::string> ReadWholeFile(const std::string& path);
// Reads every file of the map and every referring model text, the model's own text taken from the
// store, and renames the mentions of files in the referring texts.
// With `leftOnDisk`, a file of the map that is no referring text and is read from disk is only checked to be a
// regular file: its path goes into the set instead of its bytes into the contents.
bool GatherFileContents(const std::string& modelPath, const ModelFileMap& map, FileContents& contents,
                        std::set<std::string>* leftOnDisk = nullptr);
// Replaces the name where it stands as a whole string literal of a model text ("name"), and nowhere
// else: not inside longer names, comments or other strings.
std::string ReplaceFileNameLiterals(const std::string& text, const std::string& writtenName,
                                    const std::string& newName);
// The model that directly holds the object: the included file's object, or the enclosing model.
dmsPassport* InnermostModel(const dmsPassport* object);
