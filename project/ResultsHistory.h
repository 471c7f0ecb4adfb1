// ResultsHistory: the executed commands of one open project and the model-state frames their runs
// produced. Frames are buffered in memory and written in batches as entries of the results archive;
// any frame can be read back and the model restored to it. The command list is kept in the
// archive's "results.info". The model is reached only through HistoryModel.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/Checksums.h"
#include "project/StateFrame.h"
#include "project/StateStream.h"

class ProjectFolder;

struct ResultEntry {
    std::uint64_t firstFrame = 0;
    std::uint64_t frameCount = 0;
    // The command's full dotted name, Windows-1251.
    std::string name;
    // The command's method code (5564 for Monte Carlo).
    std::int32_t type = 0;
    // The command object, or null when no command of that name exists.
    const void* command = nullptr;
};

// A command as the history records it.
struct HistoryCommand {
    std::string fullName;
    // Its own name, searched in the command-name list for a frame's command index.
    std::string ownName;
    std::int32_t type = 0;
    const void* object = nullptr;
};

// What the history needs of the model: the frame's objects, the time and the calculation-state
// counters, and the names of its commands and sensors.
class HistoryModel : public FrameObjects {
public:
    virtual double CurrentTime() const = 0;
    virtual void SetCurrentTime(double t) = 0;
    virtual void GetStamps(std::array<std::uint64_t, 7>& counters, std::array<std::uint8_t, 7>& valid) const = 0;
    virtual void SetStamps(const std::array<std::uint64_t, 7>& counters, const std::array<std::uint8_t, 7>& valid) = 0;
    // Full dotted names of every command of the root model (type 1801) with their objects.
    virtual std::vector<std::pair<std::string, const void*>> Commands() const = 0;
    // Full dotted names of every sensor of the root model (unnamed ones by their path names).
    virtual std::vector<std::string> SensorNames() const = 0;
    // The value of the first sensor of the root model with this full dotted name; false when there
    // is none or its value is not valid.
    virtual bool SensorValue(const std::string& /*name*/, double& /*value*/) { return false; }
    // Rebuilds the root model's per-type object lists.
    virtual void CollectLists() {}
    // The frame's update section around a restore.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    // Objects whose active state a restore changed (window message 6064 to the interface).
    virtual void ObjectsChanged(const std::vector<const void*>& /*objects*/) {}
};

// "vdCache_YYYY.MM.DD-hh.mm.ss.bin" in local time; throws std::runtime_error when the local time
// cannot be determined.
std::string MakeCacheFileName();
std::string MakeCacheFileName(std::time_t when);
// The cache's main and fallback paths for a name: in the project's folder (or the file-dialog folder
// when the project has none) and in the temporary folder, each made unique by " (k)", k = 2 … 9999.
// The main path is taken at once by an empty archive made there, so that runs choosing in the same
// second each get a name of their own.
std::pair<std::filesystem::path, std::filesystem::path> ChooseCachePaths(const std::filesystem::path& projectFolder,
                                                                         const std::filesystem::path& tempFolder,
                                                                         const std::string& name);
// The two paths for a new cache, or nothing when no name can be made (the warning
// "W: Не удалось создать буфер для записи результатов" is logged then and no results are recorded).
std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
NewCachePaths(const std::filesystem::path& projectFolder, const std::filesystem::path& tempFolder,
              std::time_t when = std::time(nullptr));

// One command-list record from the front of bytes; the bytes used (name length + 36), or 0.
std::uint64_t ParseEntryRecord(const std::uint8_t* bytes, std::uint64_t size, ResultEntry& entry);

class ResultsHistory {
public:
    static constexpr std::uint64_t kBufferCapacity = 2'099'200;
    // The longest wall time buffered frames wait for their write: a run that is killed loses at most the
    // frames of this last stretch. In a store kept whole (a results cache) a block also waits until its frames
    // are four times the contents table that its write rewrites (WorthWriting).
    static constexpr std::chrono::seconds kFlushInterval{2};

    ResultsHistory(HistoryModel& model, ProjectFolder& store);
    ~ResultsHistory();
    ResultsHistory(const ResultsHistory&) = delete;
    ResultsHistory& operator=(const ResultsHistory&) = delete;

    void Clear();
    bool ClearResults();
    bool BeginCommand(const HistoryCommand& command);
    bool RecordFrame();
    bool CaptureModelState();
    // Writes the buffered frames to the store; nothing buffered is nothing to do and succeeds.
    bool Flush();
    // Closes the entry of the running command; false when a write of its frames is refused now (logged, and
    // marked as writeFailed), or when its last frame's write was refused (which stopped its run short of its end).
    bool EndCommand();
    std::uint64_t FrameCount() const;
    void SeekFrame(std::uint64_t frame);
    bool ShowFrame(std::int32_t& viewKind);
    // For showing many stored frames in order (a rebuild from the history): while on, the frame files are
    // read a block of frames at a time instead of one open and read per frame.
    void BeginBlockReading();
    void EndBlockReading();
    bool RestoreModelState();
    bool LoadFrameTimes();
    double FrameTime(std::uint64_t frame);
    std::uint64_t CountRepeatedTimes(std::uint64_t from, std::uint64_t to);
    bool HasName(const std::string& name) const;
    bool LoadFromStore(int mode);
    bool SaveToStore();
    void DeleteFrames(const std::vector<std::uint64_t>& frames);
    // Takes the frames (indices as numbered before the call) out of the journal: buffered frames are
    // written first, the frames leave the store, the command entries and the time table close the
    // gap, and the position goes to frame 0 (not loaded). False when the buffered frames cannot be
    // written; nothing is removed then. A store kept whole gets the deletion in its file at once
    // (WriteDeletions), unless `writeThrough` is false: a caller that removes in portions writes once at
    // the end.
    bool RemoveFrames(std::vector<std::uint64_t> frames, bool writeThrough = true);
    // In a store whose file holds everything at all times (a results cache), marks the frames deleted since
    // the last write deleted in the file itself and writes the command list with them, so that frames the
    // user deleted stay deleted when the program is killed afterwards. A working copy, which records its
    // deletions beside its frames, gets the command list that goes with them.
    bool WriteDeletions();
    // The named sensors' values over the frames from firstFrame on (0 where a sensor is missing or
    // invalid) and the frames' times; the model shows the current frame again afterwards.
    void CollectSensorHistories(const std::vector<std::string>& names, std::vector<std::vector<double>>& values,
                                std::vector<double>& times, std::uint64_t firstFrame = 0);
    // The same with one reader per series, called with the model at each frame (0 where it answers false):
    // a caller that holds the objects themselves reads those, whatever their names.
    using FrameValueReader = std::function<bool(double&)>;
    void CollectHistories(const std::vector<FrameValueReader>& readers, std::vector<std::vector<double>>& values,
                          std::vector<double>& times, std::uint64_t firstFrame = 0);
    struct SensorSeries {
        std::string name;
        std::vector<double> values;
    };
    bool ReadSensorSeries(std::vector<SensorSeries>& series, std::vector<double>& times);
    // Called by objects whose restore switched them on or off.
    void AddChangedObject(const void* object) { changedObjects.push_back(object); }
    // The history whose frame is being restored into the model right now; null outside a restore.
    static ResultsHistory* Restoring();

    ByteVector SerializeEntries() const;
    bool LoadEntries(const ByteVector& bytes);

    bool enabled = true;
    std::vector<std::string> sensorNames;
    std::vector<ResultEntry> entries;
    std::uint64_t currentFrame = 0;
    std::int32_t currentEntry = 0;
    std::vector<double> frameTimes;
    StateStream stream;
    ByteVector buffer;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> index;
    std::chrono::steady_clock::time_point lastFlush;
    bool flushedOnce = false;
    std::vector<std::string> commandNames;
    std::vector<const void*> changedObjects;
    // Asked between frames while frame times load; true cancels.
    std::function<bool()> stopRequested;
    // The background task that runs a simulation, registered by the project manager for the time of
    // the run (null when none); while it is set, commands leave the enabled flag alone.
    const void* runningTask = nullptr;
    // Set when a frame's write to the store failed and the run that recorded it was told to stop, or the write at
    // the close of its entry failed; the run's starter clears it before the run and reads it after, so that a run
    // cut short is not said to be complete.
    bool writeFailed = false;

private:
    bool WriteBuffer();
    // Tells the user that a write of the frames was refused and the run ends with it.
    void LogRefusedWrite() const;
    // Whether writing the buffer now is worth its cost: always, but in a store kept whole (a results cache),
    // where a write rewrites the contents table and the command list as well, only once the buffered frames
    // outweigh those four times; so the tables that a long run, or a series of many short commands, leaves
    // behind in the file stay a fraction of its frames (they go at the next save).
    bool WorthWriting() const;
    std::uint64_t StoreCount();

    HistoryModel& model_;
    ProjectFolder& store_;
    std::int32_t recordingCommandIndex_ = 0;
    // Set when the write that the current entry's last frame made due was refused, so that the run recording it
    // stopped there; cleared by BeginCommand and by a later frame of the entry.
    bool stoppedByRefusedWrite_ = false;
};
