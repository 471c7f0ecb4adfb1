// A keyed section of a project folder (PROJECT, POSTPROCESSING or INFO): files by their name within the
// section, stored in the archive or, once added or replaced, nibble-swapped in the working copy.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectFileEntry.h"

class ProjectFolder;

class ProjectInfoFiles {
public:
    bool Contains(const std::string& name) const;
    ByteVector Read(std::string name) const;
    bool AddFile(const std::string& name, ByteVector data);
    bool AddFiles(std::vector<std::pair<std::string, ByteVector>> files);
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
