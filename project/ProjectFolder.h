// One project folder of an open project directory: its PROJECT section (the folder itself), its result
// frames, its POSTPROCESSING and INFO sections, and its place in the working copy.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "project/ProjectArchive.h"
#include "project/ProjectInfoFiles.h"

class ProjectDirectory;

class ProjectFolder : public ProjectInfoFiles {
public:
    // Creates the folder's place in the working copy and files the archive rows that belong to it.
    // Throws std::filesystem::filesystem_error when the working folders cannot be made.
    ProjectFolder(ProjectDirectory* owner, const std::string& folderName);
    ~ProjectFolder();
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    Checksum4 Checksum(ByteVector bytes);

    std::optional<std::string> ReadProjectInfo() const;
    std::optional<ByteVector> ReadResultsInfo() const;
    bool WriteProjectInfo(const std::string& mainFileName, bool verify);
    bool WriteResultsInfo(ByteVector data);
    std::optional<std::string> ExportProjectFiles(std::string destination) const;
    bool HasUnsavedChanges() const { return !changes.empty(); }
    bool IsRemoved() const { return removed; }

    // Empties the four sections and files the rows of the directory's contents table into them again.
    void FillFromArchive();
    // Removes the four section folders of the working copy; with `recreate` makes them again, empty.
    void ResetWorkingFolders(bool recreate);

    ProjectArchive results;
    ProjectInfoFiles postprocessing;
    ProjectInfoFiles info;
    ProjectDirectory* directory = nullptr;
    std::vector<ChangeRecord> changes;
    std::string name;
    std::string workingPath;
    bool additionsAllowed = true;
    bool removed = false;
    bool createdHere = false;

private:
    std::filesystem::path workingRoot;  // the directory's working folder: nothing is removed outside it
};
