#include "project/ResultsHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/MessageLog.h"
#include "project/ProjectArchiveFile.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"

namespace fs = std::filesystem;

namespace {

void PutU64(ByteVector& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t GetU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The view a frame is shown in, by the method code of the command that recorded it.
std::int32_t ViewKind(std::int32_t type)
{
    switch (type) {
    case 5551: return 4;
    case 5552: return 2;
    case 5553: return 5;
    case 5554:
    case 5556: return 3;
    case 5561: return 0;
    default: return 1;
    }
}

fs::path Unique(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return path;
    for (int k = 2; k <= 9999; ++k) {
        fs::path candidate = path;
        candidate += " (" + std::to_string(k) + ")";
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
    return path;
}

// Hands the frame's time and counters to the model before its first section is restored.
class HeaderFirst : public FrameObjects {
public:
    HeaderFirst(HistoryModel& model, const FrameHeader& header) : model_(model), header_(header) {}
    void SaveSection(std::int32_t, StateStream&) override {}
    bool RestoreSection(std::int32_t kind, StateStream& stream) override
    {
        if (!applied_) {
            model_.SetCurrentTime(header_.time);
            model_.SetStamps(header_.counters, header_.valid);
            applied_ = true;
        }
        return model_.RestoreSection(kind, stream);
    }

private:
    HistoryModel& model_;
    const FrameHeader& header_;
    bool applied_ = false;
};

}  // namespace

std::string MakeCacheFileName(std::time_t when)
{
    std::tm local{};
    if (!::localtime_r(&when, &local))
        throw std::runtime_error("could not convert calendar time to local time");
    char name[64];
    std::snprintf(name, sizeof name, "vdCache_%04d.%02d.%02d-%02d.%02d.%02d.bin", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

std::string MakeCacheFileName() { return MakeCacheFileName(std::time(nullptr)); }

namespace {

enum class Reservation { Made, Taken, Failed };

// Makes the empty archive of a new cache at path, only if no file of that name exists: the name is then
// this run's, whatever other runs started in the same second in the same folder choose.
Reservation ReserveEmptyArchive(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? Reservation::Taken : Reservation::Failed;
    const ByteVector header = ProjectArchiveFile::EmptyArchiveBytes();
    std::size_t done = 0;
    while (done < header.size()) {
        const ssize_t n = ::write(fd, header.data() + done, header.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || done != header.size()) {
        ::unlink(path.c_str());
        return Reservation::Failed;
    }
    return Reservation::Made;
}

// The first free name of Unique, taken at once by an empty archive; a folder that takes no file gives the
// name unmade, and its opening then fails as it would have.
fs::path ReservedUnique(const fs::path& path)
{
    for (int k = 1; k <= 9999; ++k) {
        fs::path candidate = path;
        if (k > 1)
            candidate += " (" + std::to_string(k) + ")";
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec)))
            continue;
        switch (ReserveEmptyArchive(candidate)) {
        case Reservation::Made: return candidate;
        case Reservation::Taken: continue;
        case Reservation::Failed: return candidate;
        }
    }
    return path;
}

}  // namespace

std::pair<fs::path, fs::path> ChooseCachePaths(const fs::path& projectFolder, const fs::path& tempFolder,
                                               const std::string& name)
{
    return {ReservedUnique(projectFolder / name), Unique(tempFolder / name)};
}

std::optional<std::pair<fs::path, fs::path>> NewCachePaths(const fs::path& projectFolder, const fs::path& tempFolder,
                                                           std::time_t when)
{
    std::string name;
    try {
        name = MakeCacheFileName(when);
    } catch (const std::runtime_error&) {
        // Without a name there is no cache: the run goes on unrecorded, and the user is told.
        logUtf8Message("W: Не удалось создать буфер для записи результатов");
        return std::nullopt;
    }
    return ChooseCachePaths(projectFolder, tempFolder, name);
}

std::uint64_t ParseEntryRecord(const std::uint8_t* bytes, std::uint64_t size, ResultEntry& entry)
{
    if (size < 8)
        return 0;
    const std::uint64_t recordSize = GetU64(bytes);
    if (size < recordSize || size < 36)
        return 0;
    const std::uint64_t nameLength = GetU64(bytes + 24);
    if (nameLength > size - 36 || recordSize != nameLength + 36)
        return 0;
    entry.firstFrame = GetU64(bytes + 8);
    entry.frameCount = GetU64(bytes + 16);
    entry.name.assign(reinterpret_cast<const char*>(bytes + 32), nameLength);
    const std::uint8_t* t = bytes + 32 + nameLength;
    entry.type =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(t[0]) | static_cast<std::uint32_t>(t[1]) << 8 |
                                  static_cast<std::uint32_t>(t[2]) << 16 | static_cast<std::uint32_t>(t[3]) << 24);
    entry.command = nullptr;
    return nameLength + 36;
}

ResultsHistory::ResultsHistory(HistoryModel& model, ProjectFolder& store) : model_(model), store_(store)
{
    buffer.reserve(kBufferCapacity);
    lastFlush = std::chrono::steady_clock::now();
}

ResultsHistory::~ResultsHistory() { Clear(); }

std::uint64_t ResultsHistory::StoreCount() { return store_.results.EntryCount(); }

void ResultsHistory::Clear()
{
    frameTimes.clear();
    commandNames.clear();
    sensorNames.clear();
    entries.clear();
    currentFrame = 0;
}

bool ResultsHistory::ClearResults()
{
    if (!store_.results.DeleteAll())
        return false;
    frameTimes.clear();
    entries.clear();
    currentFrame = 0;
    currentEntry = 0;
    buffer.clear();
    index.clear();
    WriteDeletions();
    return true;
}

bool ResultsHistory::WriteDeletions()
{
    if (!store_.directory)
        return true;
    // A working copy keeps its deletions beside its frames until the project is saved; the command list goes
    // there with them, so that a restore after a kill pairs the frames left with the commands that recorded them.
    if (!store_.directory->IsKeptWhole())
        return SaveToStore();
    return SaveToStore() && store_.directory->Commit();
}

bool ResultsHistory::BeginCommand(const HistoryCommand& command)
{
    // Frames kept in the buffer after a failed write come before this command's frames.
    entries.push_back({StoreCount() + index.size(), 0, command.fullName, command.type, command.object});
    currentEntry = static_cast<std::int32_t>(entries.size() - 1);
    const auto found = std::find(commandNames.begin(), commandNames.end(), command.ownName);
    recordingCommandIndex_ = static_cast<std::int32_t>(found - commandNames.begin());
    stoppedByRefusedWrite_ = false;
    return true;
}

bool ResultsHistory::CaptureModelState()
{
    FrameHeader header;
    header.time = model_.CurrentTime();
    header.commandIndex = recordingCommandIndex_;
    model_.GetStamps(header.counters, header.valid);
    WriteFrame(header, model_, stream);
    return true;
}

bool ResultsHistory::WriteBuffer()
{
    // A store whose every write reaches its file beside the model gets the command list with the frames, so
    // that the file read after a kill names the commands that recorded them (the counts already hold the
    // buffered frames).
    if (store_.directory && store_.directory->IsKeptWhole())
        SaveToStore();
    if (!store_.results.SaveFrames(buffer, index))
        return false;
    buffer.clear();
    index.clear();
    lastFlush = std::chrono::steady_clock::now();
    flushedOnce = true;
    return true;
}

bool ResultsHistory::RecordFrame()
{
    if (!enabled)
        return true;
    if (entries.empty())
        return false;
    stream.owner = this;
    stream.Clear();
    if (!CaptureModelState()) {
        stream.Clear();
        return false;
    }
    index.emplace_back(buffer.size(), stream.bytes.size());
    buffer.insert(buffer.end(), stream.bytes.begin(), stream.bytes.end());
    stream.Clear();
    // The frame is buffered and counted whatever becomes of the write: buffered frames follow the
    // stored ones, and a later write takes them along.
    ++currentFrame;
    ++entries.back().frameCount;
    const bool due = WorthWriting() && (!flushedOnce || buffer.size() > kBufferCapacity ||
                                        std::chrono::steady_clock::now() - lastFlush > kFlushInterval);
    if (!due || WriteBuffer()) {
        // A command that goes on recording after a refused write was not stopped by it.
        stoppedByRefusedWrite_ = false;
        return true;
    }
    // The caller stops the run here: the user learns why it ended early and that its last frames are not stored.
    writeFailed = true;
    stoppedByRefusedWrite_ = true;
    LogRefusedWrite();
    return false;
}

void ResultsHistory::LogRefusedWrite() const
{
    logUtf8Message("E: Кадры расчёта не удалось записать в буфер результатов @1: расчёт остановлен",
                   {store_.directory ? store_.directory->archive.Path() : std::string()});
}

bool ResultsHistory::WorthWriting() const
{
    const std::uint64_t table = store_.results.CommitOverhead();
    // The command list goes with every write to such a store as well (a record of about 64 bytes a command).
    return table == 0 || buffer.size() >= 4 * (table + 64 * entries.size());
}

bool ResultsHistory::Flush() { return index.empty() || WriteBuffer(); }

bool ResultsHistory::EndCommand()
{
    // The frames of a short command may wait for the next block in a store kept whole (they are read from
    // the buffer meanwhile, and Flush writes them whenever asked).
    const bool ok = WorthWriting() ? Flush() : true;
    flushedOnce = false;
    // A refused write of the frames left at the end fails the command: the user learns why, once (a run whose
    // last frame's write was refused has said so already).
    if (!ok && !stoppedByRefusedWrite_) {
        writeFailed = true;
        LogRefusedWrite();
    }
    // A command whose run was stopped by a refused write did not record what it was to record, even when the
    // frames it left in the buffer are written now.
    return ok && !stoppedByRefusedWrite_;
}

std::uint64_t ResultsHistory::FrameCount() const
{
    std::uint64_t n = 0;
    for (const ResultEntry& e : entries)
        n += e.frameCount;
    return n;
}

void ResultsHistory::SeekFrame(std::uint64_t frame)
{
    if (frame >= FrameCount())
        return;
    currentFrame = frame;
    if (frame < StoreCount())
        store_.results.SelectEntry(frame);
}

namespace {
ResultsHistory* g_restoring = nullptr;
}  // namespace

ResultsHistory* ResultsHistory::Restoring() { return g_restoring; }

bool ResultsHistory::RestoreModelState()
{
    FrameHeader header;
    HeaderFirst objects(model_, header);
    // Objects that the restore switches report themselves to this history; a restore that throws
    // leaves no history behind as the restoring one.
    struct Restoring {
        ResultsHistory* previous;
        explicit Restoring(ResultsHistory* history) : previous(g_restoring) { g_restoring = history; }
        ~Restoring() { g_restoring = previous; }
    } restoring(this);
    return ReadFrame(stream, header, objects);
}

void ResultsHistory::BeginBlockReading() { store_.results.BeginBlockReading(); }

void ResultsHistory::EndBlockReading() { store_.results.EndBlockReading(); }

bool ResultsHistory::ShowFrame(std::int32_t& viewKind)
{
    model_.BeginUpdate();
    changedObjects.clear();
    const std::uint64_t stored = StoreCount();
    stream.owner = this;
    stream.Clear();
    bool read = true;
    if (currentFrame >= stored) {
        const std::uint64_t k = currentFrame - stored;
        read = k < index.size();
        if (read) {
            const auto [offset, size] = index[k];
            stream.bytes.assign(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                                buffer.begin() + static_cast<std::ptrdiff_t>(offset + size));
        }
    } else {
        read = store_.results.ReadSelectedEntry(stream.bytes);
    }
    const bool restored = read && RestoreModelState();
    stream.Clear();
    if (!restored) {
        model_.EndUpdate();
        return false;
    }
    if (currentFrame + 1 < FrameCount()) {
        if (currentFrame < stored)
            store_.results.NextEntry();
        ++currentFrame;
    }
    viewKind = ViewKind(entries.empty() ? 0 : entries.back().type);
    model_.EndUpdate();
    if (!changedObjects.empty())
        model_.ObjectsChanged(changedObjects);
    return true;
}

void ResultsHistory::CollectSensorHistories(const std::vector<std::string>& names,
                                            std::vector<std::vector<double>>& values, std::vector<double>& times,
                                            std::uint64_t firstFrame)
{
    std::vector<FrameValueReader> readers;
    readers.reserve(names.size());
    for (const std::string& name : names)
        readers.emplace_back([this, &name](double& value) { return model_.SensorValue(name, value); });
    CollectHistories(readers, values, times, firstFrame);
}

void ResultsHistory::CollectHistories(const std::vector<FrameValueReader>& readers,
                                      std::vector<std::vector<double>>& values, std::vector<double>& times,
                                      std::uint64_t firstFrame)
{
    const std::uint64_t n = FrameCount();
    const std::uint64_t kept = currentFrame;
    model_.CollectLists();
    times.clear();
    values.assign(readers.size(), {});
    for (auto& v : values)
        v.reserve(n);
    std::int32_t view = 0;
    for (std::uint64_t k = firstFrame; k < n; ++k) {
        SeekFrame(k);
        if (!ShowFrame(view))
            continue;
        times.push_back(model_.CurrentTime());
        for (std::size_t i = 0; i < readers.size(); ++i) {
            double value = 0;
            if (!readers[i] || !readers[i](value))
                value = 0;
            values[i].push_back(value);
        }
    }
    currentFrame = kept;
    SeekFrame(kept);
    ShowFrame(view);
}

bool ResultsHistory::ReadSensorSeries(std::vector<SensorSeries>& series, std::vector<double>& times)
{
    std::vector<std::string> names;
    for (const SensorSeries& s : series)
        names.push_back(s.name);
    std::vector<std::vector<double>> values;
    CollectSensorHistories(names, values, times);
    for (std::size_t i = 0; i < series.size(); ++i)
        series[i].values = std::move(values[i]);
    return true;
}

bool ResultsHistory::LoadFrameTimes()
{
    const std::uint64_t n = FrameCount();
    const std::uint64_t keptFrame = currentFrame;
    const std::int32_t keptEntry = currentEntry;
    const std::uint64_t stored = StoreCount();
    frameTimes.assign(n, 0.0);
    if (n > 0 && stored > 0)
        store_.results.SelectEntry(0);
    StateStream s;
    for (std::uint64_t i = 0; i < n; ++i) {
        double t = -1.0;
        s.Clear();
        if (i < stored) {
            if (store_.results.ReadSelectedEntry(s.bytes) && !ReadFrameTime(s, t))
                t = -1.0;
            store_.results.NextEntry();
        } else if (i - stored < index.size()) {
            const auto [offset, size] = index[i - stored];
            s.bytes.assign(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                           buffer.begin() + static_cast<std::ptrdiff_t>(offset + size));
            if (!ReadFrameTime(s, t))
                t = -1.0;
        }
        frameTimes[i] = t;
        if (stopRequested && stopRequested()) {
            currentEntry = keptEntry;
            frameTimes.clear();
            currentFrame = 0;
            SeekFrame(keptFrame);
            currentFrame = keptFrame;
            return false;
        }
    }
    currentEntry = keptEntry;
    currentFrame = 0;
    SeekFrame(keptFrame);
    currentFrame = keptFrame;
    return true;
}

double ResultsHistory::FrameTime(std::uint64_t frame)
{
    if (frame >= frameTimes.size() && !LoadFrameTimes())
        return 0.0;
    return frame < frameTimes.size() ? frameTimes[frame] : 0.0;
}

std::uint64_t ResultsHistory::CountRepeatedTimes(std::uint64_t from, std::uint64_t to)
{
    std::uint64_t end = to;
    if (from == 0 && to == 0)
        end = FrameCount();
    if (from >= end)
        return 0;
    std::uint64_t count = 0;
    double c = FrameTime(from);
    for (std::uint64_t i = from + 1; i < end; ++i) {
        const double d = FrameTime(i);
        if (std::fabs(c - d) <= 1e-8)
            ++count;
        c = d;
    }
    return count;
}

bool ResultsHistory::HasName(const std::string& name) const
{
    return std::find(sensorNames.begin(), sensorNames.end(), name) != sensorNames.end();
}

bool ResultsHistory::LoadFromStore(int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    const std::uint64_t n = StoreCount();
    entries.clear();
    const std::optional<ByteVector> info = store_.ReadResultsInfo();
    const bool listed = n > 0 && info && !info->empty() && LoadEntries(*info);
    if (n > 0 && !listed) {
        // No list, or one that does not parse: the stored frames stay reachable as one entry.
        entries.clear();
        entries.push_back({0, n, {}, 0, nullptr});
    }
    // A list written after the last frames that reached the store (a working copy's list restored after a
    // kill) counts frames that are not there: every entry ends with the stored frames.
    for (ResultEntry& e : entries) {
        e.firstFrame = std::min(e.firstFrame, n);
        e.frameCount = std::min(e.frameCount, n - e.firstFrame);
    }
    currentFrame = n;
    currentEntry = static_cast<std::int32_t>(entries.size());
    commandNames.clear();
    const auto commands = model_.Commands();
    for (const auto& [name, object] : commands)
        commandNames.push_back(name);
    for (ResultEntry& e : entries) {
        e.command = nullptr;
        for (const auto& [name, object] : commands)
            if (name == e.name) {
                e.command = object;
                break;
            }
    }
    sensorNames = model_.SensorNames();
    return true;
}

ByteVector ResultsHistory::SerializeEntries() const
{
    ByteVector out;
    for (const ResultEntry& e : entries) {
        PutU64(out, e.name.size() + 36);
        PutU64(out, e.firstFrame);
        PutU64(out, e.frameCount);
        PutU64(out, e.name.size());
        out.insert(out.end(), e.name.begin(), e.name.end());
        const auto type = static_cast<std::uint32_t>(e.type);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(type >> (8 * i)));
    }
    return out;
}

bool ResultsHistory::LoadEntries(const ByteVector& bytes)
{
    entries.clear();
    std::uint64_t at = 0;
    while (at < bytes.size()) {
        ResultEntry e;
        const std::uint64_t used = ParseEntryRecord(bytes.data() + at, bytes.size() - at, e);
        if (used == 0) {
            entries.clear();
            return false;
        }
        entries.push_back(std::move(e));
        at += used;
    }
    return true;
}

bool ResultsHistory::SaveToStore() { return store_.WriteResultsInfo(SerializeEntries()); }

void ResultsHistory::DeleteFrames(const std::vector<std::uint64_t>& frames)
{
    for (ResultEntry& e : entries) {
        std::uint64_t inside = 0;
        std::uint64_t before = 0;
        for (std::uint64_t f : frames) {
            if (f < e.firstFrame)
                ++before;
            else if (f < e.firstFrame + e.frameCount)
                ++inside;
        }
        e.frameCount -= inside;
        e.firstFrame -= before;
    }
}

bool ResultsHistory::RemoveFrames(std::vector<std::uint64_t> frames, bool writeThrough)
{
    if (!Flush())
        return false;
    const std::uint64_t n = FrameCount();
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    frames.erase(std::lower_bound(frames.begin(), frames.end(), n), frames.end());
    if (!frames.empty()) {
        store_.results.DeleteFrames(frames);
        DeleteFrames(frames);
        if (frameTimes.size() == n) {
            std::size_t out = 0;
            std::size_t next = 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                if (next < frames.size() && frames[next] == i) {
                    ++next;
                    continue;
                }
                frameTimes[out++] = frameTimes[i];
            }
            frameTimes.resize(out);
        } else {
            frameTimes.clear();
        }
        // A failed write leaves the marks for the next one: the frames are gone from this session either way.
        if (writeThrough)
            WriteDeletions();
    }
    currentFrame = 0;
    SeekFrame(0);
    return true;
}
