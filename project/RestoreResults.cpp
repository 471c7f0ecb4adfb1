#include "project/RestoreResults.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <vector>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/SafeFiles.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;
using projectstorage::PathToAnsi;

namespace {

const char* const kSections[4] = {"PROJECT", "RESULTS", "POSTPROCESSING", "INFO"};

bool isRealDirectory(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

bool hasFolderLayout(const fs::path& d)
{
    for (const char* section : kSections)
        if (!isRealDirectory(d / section))
            return false;
    return true;
}

// A working copy is only ever a folder we made: a direct child of the private parent, named after the
// archive file (with "(k)" when the name was taken), holding nothing but project folders.
bool isOurWorkingCopy(const fs::path& parent, const fs::path& folder, const std::string& archivePath)
{
    const fs::path normal = folder.lexically_normal();
    if (normal.parent_path() != parent.lexically_normal() || !isRealDirectory(normal))
        return false;
    const std::string leaf = AnsiToPath(archivePath).filename().string();
    const std::string name = normal.filename().string();
    if (name != leaf) {
        if (name.size() < leaf.size() + 3 || name.compare(0, leaf.size(), leaf) != 0 || name[leaf.size()] != '(' ||
            name.back() != ')')
            return false;
        const std::string number = name.substr(leaf.size() + 1, name.size() - leaf.size() - 2);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return true;
}

bool onlyProjectFolders(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& d : fs::directory_iterator(folder, ec))
        if (!isRealDirectory(d.path()) || !hasFolderLayout(d.path()))
            return false;
    return !ec;
}

// Regular files below `root`, links neither followed nor taken, with their names relative to `root`.
std::vector<std::pair<fs::path, std::string>> regularFilesBelow(const fs::path& root)
{
    std::vector<std::pair<fs::path, std::string>> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::regular)
            continue;
        out.emplace_back(it->path(), PathToAnsi(it->path().lexically_relative(root).generic_string()));
    }
    return out;
}

// A pipe, socket or device below `root`: an entry that is neither a folder, a link nor a regular file,
// which no file of the project can be, and which is never opened (a pipe would block the reader).
bool specialFileBelow(const fs::path& root)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_type type = it->symlink_status(ec).type();
        if (type == fs::file_type::fifo || type == fs::file_type::socket || type == fs::file_type::block ||
            type == fs::file_type::character)
            return true;
    }
    return false;
}

std::uint64_t getU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct FrameRecord {
    std::uint64_t index = 0;  // live index in the session that wrote it
    ByteVector bytes;
    bool intact = false;  // its control sum matches
};

// The frames of one frame file, in file order; a file too short for its count and record table gives none, and
// reading stops at the first frame whose bytes the file does not hold. `whole` tells whether every frame of the
// header was read.
std::vector<FrameRecord> readFrameFile(const ProjectFolder& folder, const ByteVector& bytes, bool& whole)
{
    std::vector<FrameRecord> out;
    whole = false;
    if (bytes.size() < 8)
        return out;
    const std::uint64_t count = getU64(bytes.data());
    if (count > (bytes.size() - 8) / 20)
        return out;
    std::uint64_t cursor = 8 + 20 * count;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* rec = bytes.data() + 8 + 20 * i;
        const std::uint64_t size = getU64(rec + 8);
        Checksum4 sum;
        std::copy(rec + 16, rec + 20, sum.begin());
        if (bytes.size() - cursor < size)
            return out;
        FrameRecord frame;
        frame.index = getU64(rec);
        frame.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(cursor),
                           bytes.begin() + static_cast<std::ptrdiff_t>(cursor + size));
        cursor += size;
        frame.intact = folder.directory->Checksum(frame.bytes) == sum;
        out.push_back(std::move(frame));
    }
    whole = true;
    return out;
}

// The live index of the first frame a frame file holds, read from its header; none when the file holds no frame.
std::optional<std::uint64_t> firstFrameIndex(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint8_t header[16];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    if (getU64(header) == 0)
        return std::nullopt;
    return getU64(header + 8);
}

// Replays the frame files of one folder, in the order they were written, for a working copy that holds no record
// of deletions (none were made, or an older program left it). A recording session writes each block of new frames
// with the live index the first of them took, that is the number of live frames then; without the record a
// deletion leaves no trace in the working copy. So a frame's index names the frame it
// replaces only while no frame was deleted: a block that begins below the live count the frames before it left
// shows a deletion, and from then on every frame is appended (a deleted frame comes back rather than a kept one
// being overwritten). A single frame below that count is a replacement only when the next file goes on from that
// count and not from the frame itself; when nothing tells, the frame is appended.
bool replayFrameFiles(ProjectFolder& folder, const std::vector<fs::path>& files)
{
    std::uint64_t sessionLive = folder.results.EntryCount();
    bool shifted = false;
    for (std::size_t f = 0; f < files.size(); ++f) {
        ByteVector bytes;
        if (!projectstorage::ReadWholeFile(files[f], bytes))
            return false;
        bool whole = false;
        std::vector<FrameRecord> frames = readFrameFile(folder, bytes, whole);
        bytes.clear();
        if (!whole || std::any_of(frames.begin(), frames.end(), [](const FrameRecord& r) { return !r.intact; }))
            shifted = true;  // frames the session had are missing here: the indices after them are off
        if (frames.empty())
            continue;
        const std::uint64_t first = frames.front().index;
        bool replacement = false;
        if (!shifted && whole && frames.size() == 1 && first < sessionLive && first + 1 != sessionLive) {
            std::optional<std::uint64_t> next;
            for (std::size_t g = f + 1; g < files.size() && !next; ++g)
                next = firstFrameIndex(files[g]);
            replacement = next == sessionLive;
        }
        if (replacement) {
            if (folder.results.IsValidIndex(first))
                folder.results.ReplaceFrame(first, std::move(frames.front().bytes));
            continue;
        }
        if (first < sessionLive)
            shifted = true;
        sessionLive = first + frames.size();
        for (FrameRecord& frame : frames)
            if (frame.intact)
                folder.results.SaveFrame(std::move(frame.bytes));
    }
    return true;
}

struct Deletion {
    std::uint64_t before = 0;  // frame files numbered below this were written before the deletion
    bool all = false;
    std::vector<std::uint64_t> indices;  // live indices in the session, ascending
};

// The deletions a session recorded beside its frame files, in the order they were made; a record cut short (the
// last one, by a crash while it was written) is passed over. None when the session recorded none.
std::optional<std::vector<Deletion>> readDeletions(const fs::path& file)
{
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular)
        return std::nullopt;
    ByteVector bytes;
    if (!projectstorage::ReadWholeFile(file, bytes))
        return std::nullopt;
    std::vector<Deletion> out;
    std::size_t at = 0;
    while (bytes.size() - at >= 16) {
        Deletion d;
        d.before = getU64(bytes.data() + at);
        const std::uint64_t count = getU64(bytes.data() + at + 8);
        at += 16;
        d.all = count == ProjectArchive::kAllFrames;
        if (!d.all) {
            if (count > (bytes.size() - at) / 8)
                break;
            for (std::uint64_t i = 0; i < count; ++i, at += 8)
                d.indices.push_back(getU64(bytes.data() + at));
            std::sort(d.indices.begin(), d.indices.end());
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Replays the frame files of one folder with the deletions the session made between them, so that the folder ends
// with the frames the session had: every frame is appended, and a deletion takes out the frames that it took out
// in the session. `kept` follows the session's live frames: true for one that the folder holds, false for one that
// could not be read back (its file was damaged or cut short), so that the session's indices find their frames.
bool replayWithDeletions(ProjectFolder& folder,
                         const std::vector<std::pair<std::optional<std::uint64_t>, fs::path>>& files,
                         const std::vector<Deletion>& deletions)
{
    std::vector<bool> kept(folder.results.EntryCount(), true);
    std::size_t next = 0;
    const auto apply = [&](const Deletion& d) {
        if (d.all) {
            folder.results.DeleteAll();
            kept.clear();
            return;
        }
        std::vector<std::uint64_t> restoredIndices;
        std::uint64_t restoredLive = 0;
        std::size_t k = 0;
        std::vector<bool> left;
        for (std::uint64_t i = 0; i < kept.size(); ++i) {
            const bool deleted = k < d.indices.size() && d.indices[k] == i;
            if (deleted)
                ++k;
            if (deleted && kept[i])
                restoredIndices.push_back(restoredLive);
            if (!deleted)
                left.push_back(kept[i]);
            restoredLive += kept[i] ? 1 : 0;
        }
        kept = std::move(left);
        if (!restoredIndices.empty())
            folder.results.DeleteFrames(std::move(restoredIndices));
    };
    for (const auto& [number, path] : files) {
        while (next < deletions.size() && number && deletions[next].before <= *number)
            apply(deletions[next++]);
        ByteVector bytes;
        if (!projectstorage::ReadWholeFile(path, bytes))
            return false;
        bool whole = false;
        std::vector<FrameRecord> frames = readFrameFile(folder, bytes, whole);
        const std::uint64_t count = bytes.size() >= 8 ? getU64(bytes.data()) : 0;
        const bool headerWhole = bytes.size() >= 8 && count <= (bytes.size() - 8) / 20;
        bytes.clear();
        for (FrameRecord& frame : frames)
            kept.push_back(frame.intact && folder.results.SaveFrame(std::move(frame.bytes)));
        // Frames the header counts and the file does not hold were live in the session all the same.
        if (!whole && headerWhole)
            kept.insert(kept.end(), static_cast<std::size_t>(count - frames.size()), false);
    }
    while (next < deletions.size())
        apply(deletions[next++]);
    return true;
}

// Puts the files of one keyed section back; a file from the working copy is newer than the archived one.
bool restoreKeyed(ProjectInfoFiles& section, const fs::path& root, bool unreadableDropsFolder)
{
    if (unreadableDropsFolder && specialFileBelow(root))
        return false;
    for (const auto& [file, name] : regularFilesBelow(root)) {
        ByteVector bytes;
        if (!projectstorage::ReadWholeFile(file, bytes)) {
            if (unreadableDropsFolder)
                return false;
            continue;
        }
        if (!projectstorage::IsSafeRelativeName(name))
            continue;
        NibbleSwap(bytes);
        if (section.Contains(name))
            section.ReplaceFile(name, std::move(bytes));
        else
            section.AddFile(name, std::move(bytes));
    }
    return true;
}

bool restoreResults(ProjectFolder& folder, const fs::path& root)
{
    auto files = regularFilesBelow(root);
    files.erase(std::remove_if(files.begin(), files.end(), [](const auto& f) { return f.first.extension() == ".tmp"; }),
                files.end());
    // Frame files are numbered in the order they were written; replay them in that order.
    const auto key = [](const std::string& name) {
        const bool numeric = !name.empty() && name.size() < 20 &&
                             std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        return std::make_tuple(!numeric, numeric ? std::stoull(name) : 0ULL, name);
    };
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return key(a.second) < key(b.second); });
    // A session that recorded its deletions is replayed exactly; an older one by the frames' indices.
    if (const auto deletions = readDeletions(root.parent_path() / ProjectArchive::kDeletionsFile)) {
        std::vector<std::pair<std::optional<std::uint64_t>, fs::path>> numbered;
        for (const auto& f : files) {
            [[maybe_unused]] const auto [other, number, name] = key(f.second);
            numbered.emplace_back(other ? std::nullopt : std::optional<std::uint64_t>(number), f.first);
        }
        return replayWithDeletions(folder, numbered, *deletions);
    }
    std::vector<fs::path> paths;
    for (const auto& f : files)
        paths.push_back(f.first);
    return replayFrameFiles(folder, paths);
}

}  // namespace

std::optional<std::string> RestoreResults(const std::string& archivePath)
{
    ByteVector lock;
    if (!projectstorage::ReadWholeFile(AnsiToPath(archivePath + ".lock"), lock))
        return std::nullopt;
    const auto feed = std::find(lock.begin(), lock.end(), '\n');
    if (feed == lock.end())
        return std::nullopt;
    // The working-folder line is the last one and runs to the end of the file: a line feed after the first one
    // is a swapped byte A0 (a no-break space) of the path, not the end of the line.
    ByteVector line(feed + 1, lock.end());
    NibbleSwap(line);
    const std::string workingText(line.begin(), line.end());
    const auto parent = projectstorage::PrivateWorkingParent();
    const fs::path oldCopy = AnsiToPath(workingText);
    if (workingText.empty() || !parent || !isOurWorkingCopy(*parent, oldCopy, archivePath))
        return std::nullopt;

    const std::string restoredPath = archivePath + "-restored";
    std::error_code ec;
    if (!fs::copy_file(AnsiToPath(archivePath), AnsiToPath(restoredPath), fs::copy_options::none, ec) || ec) {
        // A copy that broke off midway (a full disk) made the file: it would pass for a restored archive and refuse
        // every later restore. One that was there before is left as it is.
        if (ec != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(AnsiToPath(restoredPath), ignored);
        }
        return std::nullopt;
    }

    bool saved = false;
    bool restoredAny = false;
    {
        ProjectDirectory directory;
        try {
            if (directory.Open(restoredPath, 2)) {
                for (const auto& d : fs::directory_iterator(oldCopy, ec)) {
                    const std::string name = PathToAnsi(d.path().filename());
                    if (!isRealDirectory(d.path()) || !hasFolderLayout(d.path()) ||
                        !projectstorage::IsSafeRelativeName(name) || name.find('/') != std::string::npos)
                        continue;
                    if (!directory.folderNames.count(name))
                        directory.AddFolder(name);
                    ProjectFolder* folder = directory.GetFolder(name);
                    if (!folder)
                        continue;
                    restoredAny = true;
                    if (!restoreKeyed(*folder, d.path() / "PROJECT", true) ||
                        !restoreResults(*folder, d.path() / "RESULTS")) {
                        directory.RemoveFolder(name);
                        continue;
                    }
                    restoreKeyed(folder->postprocessing, d.path() / "POSTPROCESSING", false);
                    if (!restoreKeyed(folder->info, d.path() / "INFO", true))
                        directory.RemoveFolder(name);
                }
                saved = directory.Save();
            }
        } catch (const fs::filesystem_error&) {
            saved = false;
        }
    }
    if (!saved) {
        // The copy is of no use and would block the next attempt.
        fs::remove(AnsiToPath(restoredPath), ec);
        return std::nullopt;
    }
    // The old copy goes only when something came out of it and it is plainly one of ours.
    if (restoredAny && onlyProjectFolders(oldCopy))
        projectstorage::RemoveTreeInside(*parent, oldCopy);
    return restoredPath;
}
