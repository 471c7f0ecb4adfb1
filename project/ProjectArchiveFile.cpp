#include "project/ProjectArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "project/PathText.h"
#include "project/SafeFiles.h"

using projectstorage::AnsiToPath;

namespace {

// Windows-1251 bytes of "Не удалось открыть файл".
const char* const kCannotOpen =
    "\xcd\xe5\x20\xf3\xe4\xe0\xeb\xee\xf1\xfc\x20\xee\xf2\xea\xf0\xfb\xf2\xfc\x20\xf4\xe0\xe9\xeb";

void putU64(ByteVector& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t getU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The name of the deleted row that covers a table left behind by AppendAndSeal.
const char* const kUnusedRowName = "unused";

// The length of the longest run of whole records at the start of the stored table whose digest is `hash`,
// or nothing.
std::optional<std::uint64_t> SealedPrefix(const ByteVector& stored, const Digest32& hash)
{
    Sha256 sha;
    if (sha.Digest() == hash)
        return 0;
    std::uint64_t pos = 0;
    const std::uint64_t length = stored.size();
    while (length - pos > 8) {
        std::uint8_t lengthBytes[8];
        std::copy(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                  stored.begin() + static_cast<std::ptrdiff_t>(pos + 8), lengthBytes);
        NibbleSwap(lengthBytes, 8);
        const std::uint64_t n = getU64(lengthBytes);
        if (length - pos < 22 || n > length - pos - 22)
            return std::nullopt;
        sha.Add(stored.data() + pos, static_cast<std::size_t>(22 + n));
        pos += 22 + n;
        if (sha.Digest() == hash)
            return pos;
    }
    return std::nullopt;
}

}  // namespace

void AppendTableRecord(ByteVector& table, const ArchiveEntry& entry)
{
    putU64(table, entry.name.size());
    table.insert(table.end(), entry.name.begin(), entry.name.end());
    putU64(table, entry.offset);
    table.insert(table.end(), entry.checksum.begin(), entry.checksum.end());
    table.push_back(entry.scrambled);
    table.push_back(entry.deleted);
}

ProjectArchiveFile::~ProjectArchiveFile() { Close(); }

void ProjectArchiveFile::fail(int code, std::string text)
{
    errorCode = code;
    errorText = std::move(text);
}

Checksum4 ProjectArchiveFile::Checksum(const std::uint8_t* data, std::size_t length)
{
    crc.Reset();
    crc.Add(data, length);
    return crc.Digest();
}

ByteVector ProjectArchiveFile::EmptyArchiveBytes()
{
    ByteVector header(kMagic, kMagic + 6);
    const Digest32 empty = Sha256().Digest();
    header.insert(header.end(), empty.begin(), empty.end());
    putU64(header, kHeaderSize);
    return header;
}

bool ProjectArchiveFile::CreateEmptyFile(const std::string& filePath)
{
    const ByteVector header = EmptyArchiveBytes();
    if (projectstorage::WriteWholeFile(AnsiToPath(filePath), header.data(), header.size()))
        return true;
    // A header cut short (a full disk) is no archive: left there, it would refuse every later opening of the name.
    ::unlink(AnsiToPath(filePath).c_str());
    return false;
}

bool ProjectArchiveFile::OpenFile(const std::string& filePath, int openMode)
{
    if (isOpen || archiveFd >= 0)
        return false;
    const int flags = (openMode == 2 ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    archiveFd = ::open(AnsiToPath(filePath).c_str(), flags);
    if (archiveFd < 0) {
        fail(Unavailable, kCannotOpen);
        return false;
    }
    ByteVector header;
    std::uint64_t total = 0;
    if (!fileSize(total) || !ReadAt(0, kHeaderSize, header)) {
        ::close(archiveFd);
        archiveFd = -1;
        return false;
    }
    // A file too short for a header is not an archive, whatever its first bytes.
    if (total < kHeaderSize || std::memcmp(header.data(), kMagic, 6) != 0) {
        errorCode = NotAnArchive;
        ::close(archiveFd);
        archiveFd = -1;
        return false;
    }
    std::memcpy(tableHash.data(), header.data() + 6, tableHash.size());
    tableOffset = getU64(header.data() + 38);
    path = filePath;
    isOpen = true;
    mode = openMode;
    return true;
}

bool ProjectArchiveFile::fileSize(std::uint64_t& size)
{
    struct stat st {};
    if (archiveFd < 0 || ::fstat(archiveFd, &st) != 0) {
        fail(Unavailable, std::strerror(errno));
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool ProjectArchiveFile::ReadContentsTable()
{
    entries.clear();
    std::uint64_t total = 0;
    if (!fileSize(total)) {
        Release();
        return false;
    }
    // The offset comes from the file: check it before it decides how much is read.
    if (tableOffset < kHeaderSize || tableOffset > total) {
        fail(Damaged, "Contents table offset is out of range\n");
        Release();
        return false;
    }
    std::uint64_t length = total - tableOffset;
    ByteVector table;
    if (!ReadAt(tableOffset, length, table)) {
        Release();
        return false;
    }
    sha.Reset();
    sha.Add(table.data(), table.size());
    if (sha.Digest() != tableHash) {
        std::optional<std::uint64_t> sealed = SealedPrefix(table, tableHash);
        // Bytes past the table the header names are an append that never reached the header. An append of a
        // kept-whole archive leaves the side table as the opening wrote it; an addition that was never closed has
        // recorded its file there, and over a table of nothing it overwrote no table byte: still damage.
        struct stat side {};
        if (sealed && ::stat(AnsiToPath(path + ".table").c_str(), &side) == 0 &&
            static_cast<std::uint64_t>(side.st_size) > *sealed)
            sealed.reset();
        if (!sealed) {
            fail(Damaged, "Control sum of contents table is incorrect\n");
            Release();
            return false;
        }
        length = *sealed;
        table.resize(static_cast<std::size_t>(length));
    }
    tableEnd = tableOffset + length;
    NibbleSwap(table);

    dataEnd = tableOffset;
    std::uint64_t pos = 0;
    const char* problem = nullptr;
    while (pos < length) {
        if (length - pos <= 8) {
            problem = "Line is chopped\n";
            break;
        }
        const std::uint64_t n = getU64(table.data() + pos);
        if (length - pos < 22 || n > length - pos - 22) {
            problem = "Line is chopped\n";
            break;
        }
        const std::uint8_t* rec = table.data() + pos;
        ArchiveEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(rec + 8), static_cast<std::size_t>(n));
        entry.offset = getU64(rec + 8 + n);
        std::memcpy(entry.checksum.data(), rec + 16 + n, 4);
        entry.scrambled = rec[20 + n];
        entry.deleted = rec[21 + n];
        // Names become file names of the working copy and of exports; offsets decide what is read.
        if (!projectstorage::IsSafeRelativeName(entry.name)) {
            problem = "Unsafe file name in contents table\n";
            break;
        }
        const std::uint64_t floor = entries.empty() ? kHeaderSize : entries.back().offset;
        if (entry.offset < floor || entry.offset > tableOffset) {
            problem = "File offset in contents table is out of range\n";
            break;
        }
        if (!entries.empty())
            entries.back().size = entry.offset - entries.back().offset;
        entries.push_back(std::move(entry));
        pos += 22 + n;
    }
    if (problem) {
        fail(Damaged, problem);
        Release();
        return false;
    }
    if (!entries.empty())
        entries.back().size = dataEnd - entries.back().offset;

    if (mode == 2) {
        tablePath = path + ".table";
        projectstorage::WriteWholeFile(AnsiToPath(tablePath), table.data(), table.size());
    }
    return true;
}

const ArchiveEntry* ProjectArchiveFile::EntryToRead(const std::string& name, std::size_t startIndex)
{
    if (!isOpen) {
        fail(Unavailable, "reading file from unopened archive");
        return nullptr;
    }
    if (name.empty()) {
        fail(Refused, "cannot read file with an empty name");
        return nullptr;
    }
    for (std::size_t i = startIndex; i < entries.size(); ++i)
        if (entries[i].name == name)
            return &entries[i];
    fail(Unavailable, "file not found");
    return nullptr;
}

bool ProjectArchiveFile::ReadFile(const std::string& name, ByteVector& out, std::size_t startIndex)
{
    out.clear();
    const ArchiveEntry* found = EntryToRead(name, startIndex);
    if (!found)
        return false;
    if (!ReadAt(found->offset, found->size, out))
        return false;
    if (Checksum(out.data(), out.size()) != found->checksum) {
        fail(Damaged, "file " + name + " is broken, control sum is incorrect");
        out.clear();
        return false;
    }
    if (found->scrambled == 1)
        NibbleSwap(out);
    return true;
}

bool ProjectArchiveFile::ReadFileBlocks(const std::string& name, std::size_t startIndex, const BlockSink& sink)
{
    const ArchiveEntry* found = EntryToRead(name, startIndex);
    if (!found)
        return false;
    const ArchiveEntry entry = *found;
    Crc32 sum;
    ByteVector block;
    for (std::uint64_t done = 0; done < entry.size;) {
        const std::uint64_t length = std::min<std::uint64_t>(entry.size - done, kCopyBlockSize);
        if (!ReadAt(entry.offset + done, length, block))
            return false;
        sum.Add(block.data(), block.size());
        if (entry.scrambled == 1)
            NibbleSwap(block);
        if (!sink(block.data(), block.size()))
            return false;
        done += length;
    }
    if (sum.Digest() != entry.checksum) {
        fail(Damaged, "file " + name + " is broken, control sum is incorrect");
        return false;
    }
    return true;
}

bool ProjectArchiveFile::CanAdd(const std::string& name, bool skipDuplicateCheck)
{
    if (!isOpen) {
        fail(Unavailable, "adding file to unopened archive");
        return false;
    }
    if (mode == 1) {
        fail(Refused, "trying to edit readonly archive");
        return false;
    }
    if (name.empty()) {
        fail(Refused, "cannot add file with an empty name");
        return false;
    }
    // A name the reader would refuse must never be written.
    if (!projectstorage::IsSafeRelativeName(name)) {
        fail(Refused, "cannot add file with an unsafe name");
        return false;
    }
    if (!skipDuplicateCheck) {
        for (const auto& e : entries) {
            if (e.name == name) {
                fail(Refused, "trying to add already existing file");
                return false;
            }
        }
    }
    return true;
}

bool ProjectArchiveFile::AddFileFrom(const std::string& name, const BlockSource& source, bool scrambled,
                                     bool skipDuplicateCheck)
{
    if (!CanAdd(name, skipDuplicateCheck))
        return false;
    Crc32 sum;
    std::uint64_t written = 0;
    ByteVector swapped;
    const bool copied = source([&](const std::uint8_t* data, std::size_t length) {
        if (scrambled) {
            swapped.assign(data, data + length);
            NibbleSwap(swapped);
            data = swapped.data();
        }
        if (!WriteAt(dataEnd + written, data, length))
            return false;
        sum.Add(data, length);
        written += length;
        return true;
    });
    if (!copied)
        return false;
    RecordEntry(name, written, sum.Digest(), scrambled);
    return true;
}

bool ProjectArchiveFile::AddFile(const std::string& name, ByteVector data, bool scrambled, bool skipDuplicateCheck)
{
    if (!CanAdd(name, skipDuplicateCheck))
        return false;
    if (scrambled)
        NibbleSwap(data);
    if (!WriteAt(dataEnd, data.data(), data.size()))
        return false;
    RecordEntry(name, data.size(), Checksum(data.data(), data.size()), scrambled);
    return true;
}

void ProjectArchiveFile::RecordEntry(const std::string& name, std::uint64_t size, Checksum4 checksum, bool scrambled)
{
    ArchiveEntry entry;
    entry.name = name;
    entry.offset = dataEnd;
    entry.size = size;
    entry.checksum = checksum;
    entry.scrambled = scrambled ? 1 : 0;
    entries.push_back(entry);
    dataEnd += size;

    if (!tablePath.empty()) {
        ByteVector record;
        AppendTableRecord(record, entry);
        const int fd = ::open(AnsiToPath(tablePath).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, record.data(), record.size());
            ::close(fd);
        }
    }
}

ByteVector ProjectArchiveFile::BuildContentsTable() const
{
    ByteVector table;
    for (const auto& e : entries)
        AppendTableRecord(table, e);
    NibbleSwap(table);
    return table;
}

std::optional<std::size_t> ProjectArchiveFile::AppendAndSeal(const std::vector<AppendedFile>& files,
                                                             const std::vector<std::size_t>& deleteRows)
{
    if (!isOpen || mode != 2) {
        fail(Refused, "trying to edit readonly archive");
        return std::nullopt;
    }
    std::vector<ArchiveEntry> rows = entries;
    for (const std::size_t i : deleteRows) {
        if (i >= rows.size())
            continue;
        rows[i].deleted = 1;
        // A reader files the first row of a name: the old row of a file appended again (a replaced command
        // list) gives its name up, so that one row, the live one, carries it.
        if (std::any_of(files.begin(), files.end(), [&](const AppendedFile& f) { return f.name == rows[i].name; }))
            rows[i].name = kUnusedRowName;
    }
    std::uint64_t at = std::max(tableEnd, dataEnd);
    if (at > dataEnd) {
        // The table in use stays untouched until the header names the new one; then it is space nobody uses.
        // Its row carries the control sum of the bytes it covers, as every row does.
        ArchiveEntry unused;
        unused.name = kUnusedRowName;
        unused.offset = dataEnd;
        unused.size = at - dataEnd;
        unused.deleted = 1;
        ByteVector covered;
        if (!ReadAt(unused.offset, unused.size, covered))
            return std::nullopt;
        unused.checksum = Checksum(covered.data(), covered.size());
        rows.push_back(std::move(unused));
    }
    const std::size_t first = rows.size();
    struct stat before {};
    const bool sized = ::fstat(archiveFd, &before) == 0;
    // Whatever failed after the first write (a file that could not be read, a disk that filled), the bytes written
    // past the table go: the file is cut back to its length before the call. An error reported already (a write,
    // an unsafe name) stays the one reported.
    const auto cutBack = [&](bool reported) -> std::optional<std::size_t> {
        if (sized && ::ftruncate(archiveFd, before.st_size) != 0 && !reported)
            fail(Unavailable, std::strerror(errno));
        return std::nullopt;
    };
    for (const AppendedFile& file : files) {
        if (file.name.empty() || !projectstorage::IsSafeRelativeName(file.name)) {
            fail(Refused, "cannot add file with an unsafe name");
            return cutBack(true);
        }
        ArchiveEntry row;
        row.name = file.name;
        row.offset = at;
        row.scrambled = file.scrambled ? 1 : 0;
        if (file.source) {
            Crc32 sum;
            std::uint64_t written = 0;
            bool wrote = true;
            const bool copied = file.source([&](const std::uint8_t* data, std::size_t length) {
                wrote = WriteAt(at + written, data, length);
                sum.Add(data, length);
                written += length;
                return wrote;
            });
            if (!copied)
                return cutBack(!wrote);
            row.size = written;
            row.checksum = sum.Digest();
        } else {
            if (!WriteAt(at, file.bytes.data(), file.bytes.size()))
                return cutBack(true);
            row.size = file.bytes.size();
            row.checksum = Checksum(file.bytes.data(), file.bytes.size());
        }
        at += row.size;
        rows.push_back(std::move(row));
    }
    ByteVector table;
    for (const auto& row : rows)
        AppendTableRecord(table, row);
    NibbleSwap(table);
    Sha256 digest;
    digest.Add(table.data(), table.size());
    const Digest32 hash = digest.Digest();
    ByteVector tail(hash.begin(), hash.end());
    putU64(tail, at);
    // The new files and table reach the disk before the header names them; the header is one small write
    // within the first block of the file.
    if (!WriteAt(at, table.data(), table.size()))
        return cutBack(true);
    struct stat st {};
    if (::fstat(archiveFd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > at + table.size() &&
        ::ftruncate(archiveFd, static_cast<off_t>(at + table.size())) != 0) {
        fail(Unavailable, std::strerror(errno));
        return std::nullopt;
    }
    if (::fdatasync(archiveFd) != 0) {
        fail(Unavailable, std::strerror(errno));
        return cutBack(true);
    }
    if (!WriteAt(6, tail.data(), tail.size()))
        return std::nullopt;
    entries = std::move(rows);
    dataEnd = at;
    tableOffset = at;
    tableEnd = at + table.size();
    tableHash = hash;
    return first;
}

bool ProjectArchiveFile::Close()
{
    if (!isOpen)
        return true;
    bool ok = true;
    if (mode == 2 && keptWhole) {
        // The file is whole already (the last append sealed it); an archive of nothing but deleted rows goes.
        const bool anyLive =
            std::any_of(entries.begin(), entries.end(), [](const ArchiveEntry& e) { return !e.deleted; });
        const std::string closedPath = path;
        Release();
        if (!anyLive)
            ::unlink(AnsiToPath(closedPath).c_str());
        return true;
    }
    if (mode == 2) {
        std::uint64_t removed = 0;
        std::vector<ArchiveEntry> live;
        live.reserve(entries.size());
        ByteVector moving;
        for (auto& e : entries) {
            if (e.deleted) {
                removed += e.size;
                continue;
            }
            if (removed > 0) {
                if (!ReadAt(e.offset, e.size, moving) || !WriteAt(e.offset - removed, moving.data(), moving.size())) {
                    ok = false;
                    break;
                }
                e.offset -= removed;
            }
            live.push_back(std::move(e));
        }
        if (ok) {
            entries = std::move(live);
            dataEnd -= removed;
            const ByteVector table = BuildContentsTable();
            sha.Reset();
            sha.Add(table.data(), table.size());
            tableHash = sha.Digest();
            ByteVector tail(tableHash.begin(), tableHash.end());
            putU64(tail, dataEnd);
            ok = WriteAt(dataEnd, table.data(), table.size()) && WriteAt(6, tail.data(), tail.size());
            if (ok && ::ftruncate(archiveFd, static_cast<off_t>(dataEnd + table.size())) != 0) {
                fail(Unavailable, std::strerror(errno));
                ok = false;
            }
            if (ok && ::fsync(archiveFd) != 0) {
                fail(Unavailable, std::strerror(errno));
                ok = false;
            }
        }
    }
    const std::size_t count = entries.size();
    const int closedMode = mode;
    const std::string closedPath = path;
    Release();
    // Only an editing open may delete the file: a reader never destroys what it merely looked at.
    if (ok && count == 0 && closedMode == 2)
        ::unlink(AnsiToPath(closedPath).c_str());
    return ok;
}

void ProjectArchiveFile::Release()
{
    if (!lockPath.empty())
        ::unlink(AnsiToPath(lockPath).c_str());
    if (!tablePath.empty())
        ::unlink(AnsiToPath(tablePath).c_str());
    isOpen = false;
    entries.clear();
    if (archiveFd >= 0)
        ::close(archiveFd);
    archiveFd = -1;
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
    path.clear();
    lockPath.clear();
    tablePath.clear();
    mode = 0;
}

bool ProjectArchiveFile::ReadAt(std::uint64_t offset, std::uint64_t length, ByteVector& out)
{
    out.assign(static_cast<std::size_t>(length), 0);
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(archiveFd, out.data() + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(Unavailable, std::strerror(errno));
            return false;
        }
        if (n == 0)
            break;  // missing bytes stay zero; the control sums reject them
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool ProjectArchiveFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(archiveFd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(Unavailable, n < 0 ? std::strerror(errno) : "write failed");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
