// One stored file of a project folder section, and the change records through which sections report
// what was added, deleted or replaced since the last save.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/Checksums.h"
#include "project/ProjectArchiveFile.h"

class ProjectDirectory;

struct ProjectFileEntry {
    // The archive name for a file in the archive; the working-copy path (8-bit text) otherwise.
    std::string name;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    Checksum4 checksum{};
    bool scrambled = false;
    bool deleted = false;
    bool addedHere = false;
    bool replacedHere = false;
    bool inArchive = false;
    std::int64_t archiveIndex = 0;
    ProjectDirectory* directory = nullptr;

    // The entry's bytes, verified against the control sum and unscrambled.
    bool ReadData(ByteVector& out) const;
    // The same bytes handed to the sink by blocks, so that a large file is never held whole; the control sum is
    // checked after the last block, so a false result may follow blocks the sink has taken already.
    bool ReadBlocks(const BlockSink& sink) const;
};

enum SectionKind : int { SectionProject = 1, SectionResults = 2, SectionPostprocessing = 3, SectionInfo = 4 };

struct ChangeRecord {
    enum : int { Added = 1, Deleted = 2, Replaced = 3 };
    int changeKind = 0;
    int sectionKind = 0;
    std::vector<std::pair<std::string, ProjectFileEntry>> files;
};
