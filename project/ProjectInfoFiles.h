// A keyed section of a project folder (PROJECT, POSTPROCESSING or INFO): files by their name within the
// section, stored in the archive or, once added or replaced, nibble-swapped in the working copy.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectFileEntry.h"

class ProjectFolder;

// A file for ProjectInfoFiles::AddFileSources: its bytes, or, when `copiedFrom` is set, the file there, copied by
// blocks as it reads at the time of the call so that it is never held whole (`bytes` is not used then).
struct SectionFile {
    std::string name;
    ByteVector bytes;
    std::filesystem::path copiedFrom;
};

class ProjectInfoFiles {
public:
    bool Contains(const std::string& name) const;
    ByteVector Read(std::string name) const;
    bool AddFile(const std::string& name, ByteVector data);
    bool AddFiles(std::vector<std::pair<std::string, ByteVector>> files);
    // AddFiles of files given by their bytes or by where they are; all or none, as AddFiles.
    bool AddFileSources(std::vector<SectionFile> files);
    bool ReplaceFile(const std::string& name, ByteVector data);

    std::string archivePrefix;
    std::string folderPath;
    ProjectFolder* folder = nullptr;
    int sectionKind = 0;
    // Ordered by name, so that saved archives come out the same from the same contents.
    std::map<std::string, ProjectFileEntry> files;

protected:
    ProjectInfoFiles() = default;
    ProjectInfoFiles(const ProjectInfoFiles&) = default;
    ProjectInfoFiles& operator=(const ProjectInfoFiles&) = default;
    friend class ProjectFolder;

private:
    bool additionsRefused() const;
    bool readOnly() const;
    ProjectFileEntry newEntry(const std::string& name, const ByteVector& swapped) const;
};
