// Committing a project directory that is kept whole: what the working copy holds beyond the archive file is
// appended to the file itself, which reads as a whole archive before, during and after every commit.
#include <string>
#include <vector>

#include "project/ProjectDirectory.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool ProjectDirectory::Commit(ProjectFolder* frames, const ByteVector* data, const FrameSpans* spans,
                              std::vector<ProjectFileEntry>* added)
{
    if (!durable || !archive.isOpen || archive.mode != 2)
        return false;
    const std::vector<ArchiveEntry>& rows = archive.entries;
    std::vector<ProjectArchiveFile::AppendedFile> files;
    // The entries that become rows of the archive, in the order of `files`; null for the block's frames.
    std::vector<ProjectFileEntry*> targets;
    std::vector<std::size_t> deleteRows;
    // A row that an entry no longer stands for (deleted, or replaced by a newer file) is marked deleted.
    const auto dropRow = [&](const ProjectFileEntry& e, const std::string& rowName) {
        const auto i = static_cast<std::size_t>(e.archiveIndex);
        if (e.archiveIndex >= 0 && i < rows.size() && !rows[i].deleted && rows[i].name == rowName)
            deleteRows.push_back(i);
    };
    // Each file goes across by blocks as it is appended: a large file (a road, a mesh) is never held whole. One
    // that cannot be read whole and right fails the commit, which then leaves the archive file as it was.
    const auto take = [&](ProjectFileEntry& e, const std::string& rowName, bool scramble) {
        BlockSource source = [&e, scramble](const BlockSink& sink) {
            ByteVector swapped;
            return e.ReadBlocks([&](const std::uint8_t* data, std::size_t length) {
                if (!scramble)
                    return sink(data, length);
                swapped.assign(data, data + length);
                NibbleSwap(swapped);
                return sink(swapped.data(), swapped.size());
            });
        };
        files.push_back({rowName, {}, scramble, std::move(source)});
        targets.push_back(&e);
        return true;
    };

    for (auto& [folderName, folder] : folders) {
        if (folder->removed)
            continue;
        // As a save stores them: the project's files always scrambled, the others as they are kept.
        const auto keyed = [&](ProjectInfoFiles& section, bool forceScramble) {
            for (auto& [key, e] : section.files) {
                const std::string rowName = section.archivePrefix + key;
                if (e.deleted) {
                    if (e.inArchive)
                        dropRow(e, rowName);
                    continue;
                }
                if (e.inArchive)
                    continue;
                if (e.replacedHere)
                    dropRow(e, rowName);
                if (!take(e, rowName, forceScramble || e.scrambled))
                    return false;
            }
            return true;
        };
        if (!keyed(*folder, true) || !keyed(folder->postprocessing, false) || !keyed(folder->info, false))
            return false;
        // Frame rows are named by their number among the folder's frame rows, so no two share a name.
        std::uint64_t frameRows = 0;
        for (const ArchiveEntry& row : rows)
            frameRows += startsWith(row.name, folder->results.archivePrefix) ? 1 : 0;
        for (ProjectFileEntry& e : folder->results.entries) {
            if (e.deleted) {
                if (e.inArchive)
                    dropRow(e, e.name);
                continue;
            }
            if (e.inArchive)
                continue;
            if (e.replacedHere && e.archiveIndex >= 0 && static_cast<std::size_t>(e.archiveIndex) < rows.size() &&
                startsWith(rows[static_cast<std::size_t>(e.archiveIndex)].name, folder->results.archivePrefix))
                dropRow(e, rows[static_cast<std::size_t>(e.archiveIndex)].name);
            if (!take(e, folder->results.archivePrefix + std::to_string(frameRows++), e.scrambled))
                return false;
        }
        if (folder.get() == frames && data && spans) {
            for (const auto& [offset, size] : *spans) {
                if (offset > data->size() || size > data->size() - offset)
                    return false;
                const auto from = data->begin() + static_cast<std::ptrdiff_t>(offset);
                files.push_back({folder->results.archivePrefix + std::to_string(frameRows++),
                                 ByteVector(from, from + static_cast<std::ptrdiff_t>(size)), false});
                targets.push_back(nullptr);
            }
        }
    }
    if (files.empty() && deleteRows.empty())
        return true;
    const std::optional<std::size_t> first = archive.AppendAndSeal(files, deleteRows);
    if (!first)
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t at = *first + i;
        const ArchiveEntry& row = archive.entries[at];
        ProjectFileEntry fresh;
        ProjectFileEntry& e = targets[i] ? *targets[i] : fresh;
        e.name = row.name;
        e.offset = static_cast<std::int64_t>(row.offset);
        e.size = static_cast<std::int64_t>(row.size);
        e.checksum = row.checksum;
        e.scrambled = row.scrambled == 1;
        e.inArchive = true;
        e.archiveIndex = static_cast<std::int64_t>(at);
        e.directory = this;
        if (!targets[i] && added) {
            e.addedHere = true;
            added->push_back(e);
        }
    }
    return true;
}
