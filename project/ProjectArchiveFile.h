// The single-file project archive: a 46-byte header, the stored files back to back, and a nibble-swapped
// contents table at the end guarded by a SHA-256 digest in the header; every stored file carries a CRC-32.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/Checksums.h"

// Takes one block of a file that is copied by blocks; false stops the copy.
using BlockSink = std::function<bool(const std::uint8_t* data, std::size_t length)>;
// Hands a file's bytes to the sink block by block, in order; false when the file cannot be read whole and right.
using BlockSource = std::function<bool(const BlockSink& sink)>;

// One row of the contents table. `size` is not stored: it is the distance to the next entry's offset,
// or to the table for the last entry.
struct ArchiveEntry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    Checksum4 checksum{};
    std::uint8_t scrambled = 0;
    std::uint8_t deleted = 0;
};

class ProjectArchiveFile {
public:
    static constexpr std::uint64_t kHeaderSize = 46;
    static constexpr char kMagic[7] = "mpp025";
    // The most of a file that is held at once where files are copied by blocks.
    static constexpr std::size_t kCopyBlockSize = std::size_t{1} << 20;

    // Error codes of `errorCode`.
    enum : int { NoError = 0, Locked = 1, Refused = 2, Damaged = 3, Unavailable = 4, NotAnArchive = 5 };

    ProjectArchiveFile() = default;
    explicit ProjectArchiveFile(std::string archivePath) : path(std::move(archivePath)) {}
    ~ProjectArchiveFile();
    ProjectArchiveFile(const ProjectArchiveFile&) = delete;
    ProjectArchiveFile& operator=(const ProjectArchiveFile&) = delete;

    // Writes a new empty archive (header only) at `filePath`, creating or truncating it.
    bool CreateEmptyFile(const std::string& filePath);
    // The bytes of an archive that holds no entry: its header with the digest of an empty table.
    static ByteVector EmptyArchiveBytes();

    // Opens the file in `openMode` (1 reading, 2 reading and writing, never creating) and checks the header;
    // on success the archive is open with `tableHash` and `tableOffset` from the header. The contents table
    // is read separately by ReadContentsTable.
    bool OpenFile(const std::string& filePath, int openMode);

    // Reads and checks the contents table. A table followed by bytes of its own (an append that was cut
    // short before the header named its new table) is found as the run of whole records whose digest the
    // header holds; what follows it is ignored.
    bool ReadContentsTable();
    bool ReadFile(const std::string& name, ByteVector& out, std::size_t startIndex = 0);
    // ReadFile by blocks: the sink takes the file's bytes (unscrambled) as they are read, and the control sum is
    // checked only after the last block, so a false result may follow blocks the sink has taken already.
    bool ReadFileBlocks(const std::string& name, std::size_t startIndex, const BlockSink& sink);
    bool AddFile(const std::string& name, ByteVector data, bool scrambled, bool skipDuplicateCheck);
    // AddFile of the bytes a source hands over by blocks, so that no file is held whole. When the source or a write
    // fails, no row is added; the bytes written so far lie past the data and go with the next addition or close.
    bool AddFileFrom(const std::string& name, const BlockSource& source, bool scrambled, bool skipDuplicateCheck);
    bool Close();
    void Release();

    // One file for AppendAndSeal, in its stored form (nibble-swapped already when `scrambled`): its bytes, or,
    // when `source` is set, what the source hands over by blocks, so that a large file is never held whole.
    struct AppendedFile {
        std::string name;
        ByteVector bytes;
        bool scrambled = false;
        BlockSource source;
    };
    // Appends the files after the stored table, marks the rows `deleteRows` deleted, writes the new table
    // after the files and only then names it in the header: the file reads as a whole archive before, during
    // and after the call (the old table, now unused, becomes a deleted row). The position in `entries` of the
    // first appended file, or nothing when the file could not be written or a source failed (the archive is as
    // it was then: the file is cut back to its length before the call).
    std::optional<std::size_t> AppendAndSeal(const std::vector<AppendedFile>& files,
                                             const std::vector<std::size_t>& deleteRows);

    bool ReadAt(std::uint64_t offset, std::uint64_t length, ByteVector& out);
    bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length);
    ByteVector BuildContentsTable() const;

    std::string Path() const { return path; }
    bool IsOpen() const { return isOpen; }

    // The control sum of stored bytes, through the archive's own engine.
    Checksum4 Checksum(const std::uint8_t* data, std::size_t length);

    // Keeps the lock file on disk at the next Release (the caller takes it over, with the descriptor that
    // holds it, returned here; -1 when none).
    int DetachLock()
    {
        lockPath.clear();
        const int fd = lockFd;
        lockFd = -1;
        return fd;
    }

    int errorCode = 0;
    std::string errorText;
    std::vector<ArchiveEntry> entries;
    std::string path;
    std::string lockPath;
    // Open on the lock file and holding an exclusive advisory lock on it while the archive is open for
    // editing: the system lets the lock go with the process, so a lock file that no process holds is
    // known to be left by a program that ended without closing the archive.
    int lockFd = -1;
    std::string tablePath;
    bool isOpen = false;
    std::uint64_t tableOffset = 0;
    int mode = 0;
    int archiveFd = -1;
    Crc32 crc;
    Sha256 sha;
    Digest32 tableHash{};
    std::uint64_t dataEnd = 0;
    // Where the stored table ends (appends start there); set by ReadContentsTable and AppendAndSeal.
    std::uint64_t tableEnd = 0;
    // Set by an owner that keeps the file whole through AppendAndSeal: closing then rewrites nothing (a
    // compaction in place could not survive being cut short), and the unused space goes at the next save.
    bool keptWhole = false;

private:
    void fail(int code, std::string text);
    // Whether a file of this name may be added now; false with the reason recorded when not.
    bool CanAdd(const std::string& name, bool skipDuplicateCheck);
    // The entry of this name from startIndex on, to be read; null with the reason recorded when there is none.
    const ArchiveEntry* EntryToRead(const std::string& name, std::size_t startIndex);
    // Records a file just written at the data's end: its entry, and its record in the table file where one is kept.
    void RecordEntry(const std::string& name, std::uint64_t size, Checksum4 checksum, bool scrambled);
    bool fileSize(std::uint64_t& size);
};

// The plain form of one contents-table record.
void AppendTableRecord(ByteVector& table, const ArchiveEntry& entry);
