// The RESULTS section of a project folder: the ordered result frames of the results history, kept in the
// archive or in frame files of the working copy, with a cursor over the live frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectFileEntry.h"

class ProjectFolder;

class ProjectArchive {
public:
    bool SaveFrame(ByteVector frame);
    // Stores a block of frames (their bytes back to back and each one's offset and size): as a frame file
    // of the working copy, or, in a directory kept whole, in the archive file itself.
    bool SaveFrames(const ByteVector& data, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& spans);
    // What writing a block costs beyond its frames (ProjectDirectory::CommitOverhead).
    std::uint64_t CommitOverhead() const;
    bool ReplaceFrame(std::uint64_t liveIndex, ByteVector frame);
    bool DeleteAll();
    bool DeleteFrames(std::vector<std::uint64_t> liveIndices);
    // Deleting frames of the working copy is only marked until the directory is saved; each deletion is also
    // written, beside the section's folder, to the file of this name in the project folder's working place, so
    // that a restore of the working copy after a crash leaves the deleted frames out. Each record: the number
    // that the next frame file takes at least (frame files below it were written before the deletion), the count
    // of live indices (kAllFrames: every frame), and the indices as numbered then; all little-endian 64-bit.
    static constexpr const char* kDeletionsFile = "RESULTS.deleted";
    static constexpr std::uint64_t kAllFrames = ~std::uint64_t(0);
    // Drops the record of deletions (the directory was saved: the deleted frames are gone from the archive).
    void ForgetDeletions();
    std::uint64_t EntryCount();
    bool IsValidIndex(std::uint64_t liveIndex) { return liveIndex < EntryCount(); }
    bool SelectEntry(std::uint64_t liveIndex);
    bool ReadSelectedEntry(ByteVector& out) const;
    bool NextEntry();
    // While block reading is on, a frame of a working-copy frame file is read together with the frames that
    // follow it in the same file (one open and one read of up to kBlockBytes), and the next reads of those
    // frames take their bytes from that block: for reading many frames in order. Off again, the block is
    // dropped; anything that changes the section ends block reading first.
    void BeginBlockReading() { blockReading_ = true; }
    void EndBlockReading();
    static constexpr std::size_t kBlockBytes = std::size_t(8) << 20;

    std::string archivePrefix;
    std::string folderPath;
    ProjectFolder* folder = nullptr;
    int sectionKind = SectionResults;
    std::vector<ProjectFileEntry> entries;
    std::uint64_t selectedIndex = 0;
    std::size_t selected = 0;  // position in `entries`; entries.size() means nothing is selected
    std::optional<std::uint64_t> liveCount;
    // Lowest number the next frame file may take. A frame file is named after the number of entries, or
    // after this when that is higher; it only grows until the section is rebuilt by saving, so a frame
    // file is never written over by a later addition or replacement.
    std::uint64_t nextFileNumber = 0;

    void ResetCursor()
    {
        selected = entries.size();
        selectedIndex = 0;
        liveCount.reset();
    }

private:
    bool readFromBlock(const ProjectFileEntry& entry, ByteVector& out) const;
    bool blockReading_ = false;
    mutable std::string blockFile_;
    mutable std::int64_t blockStart_ = 0;
    mutable std::size_t blockFirst_ = 0;
    mutable std::size_t blockLast_ = 0;
    mutable ByteVector block_;
    void recordDeletion(const std::vector<std::uint64_t>* liveIndices);
    std::string deletionsPath() const;
    bool writeFrameFile(const ByteVector& header, const std::uint8_t* data, std::size_t length, std::string& path);
    std::size_t positionOfLive(std::uint64_t liveIndex) const;
};
