#include "project/ProjectArchive.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"
#include "project/SafeFiles.h"

namespace fs = std::filesystem;

namespace {

void putU64(ByteVector& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putRecord(ByteVector& header, std::uint64_t liveIndex, std::uint64_t size, const Checksum4& sum)
{
    putU64(header, liveIndex);
    putU64(header, size);
    header.insert(header.end(), sum.begin(), sum.end());
}

// The header of a frame file that holds one frame.
ByteVector singleFrameHeader(std::uint64_t liveIndex, std::uint64_t size, const Checksum4& sum)
{
    ByteVector header;
    putU64(header, 1);
    putRecord(header, liveIndex, size, sum);
    return header;
}

}  // namespace

bool ProjectArchive::writeFrameFile(const ByteVector& header, const std::uint8_t* data, std::size_t length,
                                    std::string& path)
{
    // Skip numbers that something else already took: a frame file is never written over.
    std::error_code ec;
    nextFileNumber = std::max<std::uint64_t>(nextFileNumber, entries.size());
    while (true) {
        path = folderPath + std::to_string(nextFileNumber);
        const auto type = fs::symlink_status(projectstorage::AnsiToPath(path), ec).type();
        fs::path temp = projectstorage::AnsiToPath(path);
        temp += ".tmp";
        if (type == fs::file_type::not_found && fs::symlink_status(temp, ec).type() == fs::file_type::not_found)
            break;
        ++nextFileNumber;
    }
    ByteVector bytes;
    bytes.reserve(header.size() + length);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data, data + length);
    if (!projectstorage::WriteFileReplacing(projectstorage::AnsiToPath(path), bytes.data(), bytes.size())) {
        std::cout << "cannot write frame file " << path << std::endl;
        return false;
    }
    ++nextFileNumber;
    return true;
}

bool ProjectArchive::SaveFrame(ByteVector frame)
{
    blockFile_.clear();
    if (!folder->additionsAllowed)
        return false;
    const Checksum4 sum = folder->directory->Checksum(frame);
    const std::uint64_t live = EntryCount();
    std::string path;
    if (!writeFrameFile(singleFrameHeader(live, frame.size(), sum), frame.data(), frame.size(), path))
        return false;
    ProjectFileEntry e;
    e.name = path;
    e.offset = 28;
    e.size = static_cast<std::int64_t>(frame.size());
    e.checksum = sum;
    e.addedHere = true;
    e.directory = folder->directory;
    const bool cursorAtEnd = selected == entries.size();
    entries.push_back(e);
    if (cursorAtEnd)
        selected = entries.size();
    folder->changes.push_back({ChangeRecord::Added, SectionResults, {{path, e}}});
    liveCount = live + 1;
    return true;
}

bool ProjectArchive::SaveFrames(const ByteVector& data,
                                const std::vector<std::pair<std::uint64_t, std::uint64_t>>& spans)
{
    blockFile_.clear();
    if (!folder->additionsAllowed)
        return false;
    const std::uint64_t live = EntryCount();
    if (folder->directory->IsKeptWhole()) {
        // The frames go into the archive file itself, with whatever else the working copy holds beyond it.
        std::vector<ProjectFileEntry> added;
        if (!folder->directory->Commit(folder, &data, &spans, &added))
            return false;
        const bool cursorAtEnd = selected == entries.size();
        ChangeRecord record{ChangeRecord::Added, SectionResults, {}};
        for (auto& e : added) {
            record.files.emplace_back(e.name, e);
            entries.push_back(std::move(e));
        }
        if (cursorAtEnd)
            selected = entries.size();
        folder->changes.push_back(std::move(record));
        liveCount = live + spans.size();
        return true;
    }
    const std::uint64_t headerLength = 8 + 20 * spans.size();
    ByteVector header;
    putU64(header, spans.size());
    std::vector<ProjectFileEntry> added;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [offset, size] = spans[i];
        if (offset > data.size() || size > data.size() - offset)
            return false;  // a span outside the block would record bytes that were never written
        const Checksum4 sum = folder->directory->ChecksumRange(data.data() + offset, size);
        putRecord(header, live + i, size, sum);
        ProjectFileEntry e;
        e.offset = static_cast<std::int64_t>(headerLength + offset);
        e.size = static_cast<std::int64_t>(size);
        e.checksum = sum;
        e.addedHere = true;
        e.directory = folder->directory;
        added.push_back(e);
    }
    std::string path;
    if (!writeFrameFile(header, data.data(), data.size(), path))
        return false;
    const bool cursorAtEnd = selected == entries.size();
    ChangeRecord record{ChangeRecord::Added, SectionResults, {}};
    for (auto& e : added) {
        e.name = path;
        entries.push_back(e);
        record.files.emplace_back(path, e);
    }
    if (cursorAtEnd)
        selected = entries.size();
    folder->changes.push_back(std::move(record));
    liveCount = live + spans.size();
    return true;
}

std::uint64_t ProjectArchive::CommitOverhead() const { return folder->directory->CommitOverhead(); }

std::size_t ProjectArchive::positionOfLive(std::uint64_t liveIndex) const
{
    std::uint64_t live = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted)
            continue;
        if (live == liveIndex)
            return i;
        ++live;
    }
    return entries.size();
}

bool ProjectArchive::ReplaceFrame(std::uint64_t liveIndex, ByteVector frame)
{
    blockFile_.clear();
    const std::size_t pos = positionOfLive(liveIndex);
    if (pos == entries.size())
        return false;
    const Checksum4 sum = folder->Checksum(frame);
    std::string path;
    if (!writeFrameFile(singleFrameHeader(liveIndex, frame.size(), sum), frame.data(), frame.size(), path))
        return false;
    ProjectFileEntry& p = entries[pos];
    p.name = path;
    p.offset = 28;
    p.size = static_cast<std::int64_t>(frame.size());
    p.checksum = sum;
    p.replacedHere = true;
    p.inArchive = false;
    folder->changes.push_back({ChangeRecord::Replaced, SectionResults, {{path, p}}});
    return true;
}

std::string ProjectArchive::deletionsPath() const
{
    if (!folder || folder->workingPath.empty())
        return {};
    return folder->workingPath + "/" + kDeletionsFile;
}

void ProjectArchive::recordDeletion(const std::vector<std::uint64_t>* liveIndices)
{
    // A directory kept whole marks its deletions in the archive file itself (ProjectDirectory::Commit).
    if (!folder || !folder->directory || folder->directory->IsKeptWhole())
        return;
    const std::string path = deletionsPath();
    if (path.empty())
        return;
    ByteVector record;
    putU64(record, std::max<std::uint64_t>(nextFileNumber, entries.size()));
    putU64(record, liveIndices ? liveIndices->size() : kAllFrames);
    if (liveIndices)
        for (std::uint64_t i : *liveIndices)
            putU64(record, i);
    // One write at the end of the file: a record is there whole or, cut by a crash, is the last and is passed over.
    const int fd =
        ::open(projectstorage::AnsiToPath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cout << "cannot record deleted frames in " << path << std::endl;
        return;
    }
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::cout << "cannot record deleted frames in " << path << std::endl;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void ProjectArchive::ForgetDeletions()
{
    const std::string path = deletionsPath();
    if (!path.empty())
        ::unlink(projectstorage::AnsiToPath(path).c_str());
}

bool ProjectArchive::DeleteAll()
{
    blockFile_.clear();
    recordDeletion(nullptr);
    ChangeRecord record{ChangeRecord::Deleted, SectionResults, {}};
    for (auto& e : entries) {
        if (e.deleted)
            continue;
        record.files.emplace_back(e.name, e);
        e.deleted = true;
    }
    folder->changes.push_back(std::move(record));
    selected = entries.size();
    selectedIndex = 0;
    liveCount.reset();
    return true;
}

bool ProjectArchive::DeleteFrames(std::vector<std::uint64_t> liveIndices)
{
    blockFile_.clear();
    std::sort(liveIndices.begin(), liveIndices.end());
    liveIndices.erase(std::unique(liveIndices.begin(), liveIndices.end()), liveIndices.end());
    ChangeRecord record{ChangeRecord::Deleted, SectionResults, {}};
    // Indices are live indices as numbered before the call; collect first, then mark.
    std::vector<std::size_t> positions;
    std::uint64_t live = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size() && next < liveIndices.size(); ++i) {
        if (entries[i].deleted)
            continue;
        if (live == liveIndices[next]) {
            positions.push_back(i);
            ++next;
        }
        ++live;
    }
    if (!positions.empty()) {
        std::vector<std::uint64_t> deleted(liveIndices.begin(), liveIndices.begin() + positions.size());
        recordDeletion(&deleted);
    }
    for (std::size_t pos : positions) {
        record.files.emplace_back(entries[pos].name, entries[pos]);
        entries[pos].deleted = true;
    }
    folder->changes.push_back(std::move(record));
    selected = positionOfLive(0);
    selectedIndex = 0;
    liveCount.reset();
    return true;
}

std::uint64_t ProjectArchive::EntryCount()
{
    if (!liveCount)
        liveCount = static_cast<std::uint64_t>(
            std::count_if(entries.begin(), entries.end(), [](const ProjectFileEntry& e) { return !e.deleted; }));
    return *liveCount;
}

bool ProjectArchive::SelectEntry(std::uint64_t liveIndex)
{
    const std::uint64_t count = EntryCount();
    if (count == 0 || liveIndex >= count)
        return false;
    if (count == entries.size()) {
        // Nothing deleted: the live index is the position.
        selected = static_cast<std::size_t>(liveIndex);
    } else if (selected < entries.size() && !entries[selected].deleted && selectedIndex <= liveIndex) {
        // Forward from the cursor (which stands on the live frame selectedIndex): a walk through the frames in
        // order costs a step a frame, not a count from the first frame each time.
        std::size_t i = selected;
        for (std::uint64_t live = selectedIndex; live < liveIndex;)
            if (!entries[++i].deleted)
                ++live;
        selected = i;
    } else {
        selected = positionOfLive(liveIndex);
    }
    selectedIndex = liveIndex;
    return true;
}

bool ProjectArchive::ReadSelectedEntry(ByteVector& out) const
{
    out.clear();
    if (selected >= entries.size())
        return false;
    const ProjectFileEntry& entry = entries[selected];
    if (blockReading_ && !entry.inArchive && entry.directory && entry.offset >= 0 && entry.size >= 0)
        return readFromBlock(entry, out);
    return entry.ReadData(out);
}

void ProjectArchive::EndBlockReading()
{
    blockReading_ = false;
    blockFile_.clear();
    blockStart_ = 0;
    ByteVector().swap(block_);
}

bool ProjectArchive::readFromBlock(const ProjectFileEntry& entry, ByteVector& out) const
{
    // The block holds the frames of entries blockFirst_ to blockLast_ (positions in `entries`, one file); every
    // change of the entries drops it.
    const bool inBlock = !blockFile_.empty() && selected >= blockFirst_ && selected <= blockLast_ &&
                         entry.offset >= blockStart_ &&
                         entry.offset + entry.size <= blockStart_ + static_cast<std::int64_t>(block_.size());
    if (!inBlock) {
        // The stretch of the file from this frame to the last of the frames after it that the same file holds,
        // as far as the block's size allows (at least this frame).
        std::int64_t end = entry.offset + entry.size;
        std::size_t last = selected;
        for (std::size_t i = selected + 1; i < entries.size(); ++i) {
            const ProjectFileEntry& next = entries[i];
            if (next.deleted)
                continue;
            if (next.inArchive || next.name != entry.name || next.offset < entry.offset || next.size < 0)
                break;
            const std::int64_t nextEnd = next.offset + next.size;
            if (nextEnd - entry.offset > static_cast<std::int64_t>(kBlockBytes))
                break;
            end = std::max(end, nextEnd);
            last = i;
        }
        blockFile_.clear();
        block_.assign(static_cast<std::size_t>(end - entry.offset), 0);
        std::size_t done = 0;
        const int fd = ::open(projectstorage::AnsiToPath(entry.name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            while (done < block_.size()) {
                const ssize_t n = ::pread(fd, block_.data() + done, block_.size() - done,
                                          static_cast<off_t>(entry.offset) + static_cast<off_t>(done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        // A short file keeps what it gave; the frames past its end read as zeros, which their control sums
        // reject, as a frame read alone would be.
        blockFile_ = entry.name;
        blockStart_ = entry.offset;
        blockFirst_ = selected;
        blockLast_ = last;
    }
    const auto* from = block_.data() + (entry.offset - blockStart_);
    out.assign(from, from + entry.size);
    if (entry.directory->Checksum(out) != entry.checksum)
        return false;
    if (entry.scrambled)
        NibbleSwap(out);
    return true;
}

bool ProjectArchive::NextEntry()
{
    if (selectedIndex >= EntryCount() || selected >= entries.size())
        return false;
    ++selectedIndex;
    std::size_t i = selected + 1;
    while (i < entries.size() && entries[i].deleted)
        ++i;
    selected = i;
    return selected < entries.size();
}
