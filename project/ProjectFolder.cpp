/*
 * Ties one project folder of an archive to its unpacked counterpart in the working copy. The
 * constructor sets the prefixes and paths of the four sections, then empties and recreates their
 * folders, then sorts the archive's rows into them; each step relies on the one before. The object
 * is itself the PROJECT section, beside its members results, postprocessing and info. A record in
 * the info section names the main file, and ExportProjectFiles reads it to tell the caller what to
 * open after unpacking.
 */
#include "project/ProjectFolder.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/SafeFiles.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;

namespace {

// The constructor picks these by index: 0 is the object's own section, then results,
// postprocessing and info. The slashes on both sides let the folder name stand directly in front
// and a file key directly behind.
const char* const kSectionNames[4] = {"/PROJECT/", "/RESULTS/", "/POSTPROCESSING/", "/INFO/"};

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ProjectFolder::ProjectFolder(ProjectDirectory* owner, const std::string& folderName)
    : directory(owner), name(folderName)
{
    folder = this;
    sectionKind = SectionProject;
    results.folder = this;
    results.sectionKind = SectionResults;
    postprocessing.folder = this;
    postprocessing.sectionKind = SectionPostprocessing;
    info.folder = this;
    info.sectionKind = SectionInfo;

    // The folder name becomes one component of a path inside the working copy.
    if (owner->workingFolder.empty() || name.find('/') != std::string::npos ||
        !projectstorage::IsSafeRelativeName(name))
        throw fs::filesystem_error("project folder can not be placed in the working copy", AnsiToPath(name),
                                   std::make_error_code(std::errc::invalid_argument));
    workingRoot = AnsiToPath(owner->workingFolder);
    workingPath = owner->workingFolder;
    if (workingPath.back() != '/')
        workingPath += '/';
    workingPath += name;

    ProjectInfoFiles* keyed[3] = {this, &postprocessing, &info};
    // With the working folder /w and the name demo, the archive prefix is demo/PROJECT/ and the
    // folder is /w/demo/PROJECT/.
    archivePrefix = name + kSectionNames[0];
    folderPath = workingPath + kSectionNames[0];
    results.archivePrefix = name + kSectionNames[1];
    results.folderPath = workingPath + kSectionNames[1];
    keyed[1]->archivePrefix = name + kSectionNames[2];
    keyed[1]->folderPath = workingPath + kSectionNames[2];
    keyed[2]->archivePrefix = name + kSectionNames[3];
    keyed[2]->folderPath = workingPath + kSectionNames[3];
    ResetWorkingFolders(true);
    FillFromArchive();
}

ProjectFolder::~ProjectFolder()
{
    // Nothing can be reported from here; a copy that stays behind is found again by the crash restore.
    projectstorage::RemoveTreeInside(workingRoot, AnsiToPath(workingPath));
}

void ProjectFolder::ResetWorkingFolders(bool recreate)
{
    const std::string paths[4] = {folderPath, results.folderPath, postprocessing.folderPath, info.folderPath};
    for (const auto& p : paths) {
        const fs::path dir = AnsiToPath(p);
        // When recreating, a folder that is not there yet needs no removal; without recreate,
        // removal is asked for in either case. A failure throws at once and leaves the remaining
        // sections as they were.
        if (!recreate || fs::exists(dir)) {
            if (!projectstorage::RemoveTreeInside(workingRoot, dir))
                throw fs::filesystem_error("can not empty a working folder", dir,
                                           std::make_error_code(std::errc::io_error));
        }
        if (recreate) {
            // Checked right before creating, because create_directories would follow a link in the
            // path that leads out of the working copy.
            if (!projectstorage::IsInsideWithoutLinks(workingRoot, dir))
                throw fs::filesystem_error("working folder leaves the working copy", dir,
                                           std::make_error_code(std::errc::invalid_argument));
            fs::create_directories(dir);
        }
    }
}

void ProjectFolder::FillFromArchive()
{
    files.clear();
    results.entries.clear();
    postprocessing.files.clear();
    info.files.clear();
    const auto& rows = directory->archive.entries;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ArchiveEntry& row = rows[i];
        // A rough filter only: for demo it also lets demo2/PROJECT/a.mlr through. The section
        // prefixes below, with a slash after the name, settle where a row belongs.
        if (!startsWith(row.name, name))
            continue;
        ProjectFileEntry e;
        e.name = row.name;
        e.offset = static_cast<std::int64_t>(row.offset);
        e.size = static_cast<std::int64_t>(row.size);
        e.checksum = row.checksum;
        e.scrambled = row.scrambled == 1;
        e.deleted = row.deleted == 1;
        e.inArchive = true;
        // The row's position in the archive's table, passed along with the name when the entry is
        // read. It holds only as long as the rows keep their places.
        e.archiveIndex = static_cast<std::int64_t>(i);
        e.directory = directory;
        // Results keep every matching row in archive order, deleted ones and repeated names
        // included; the other sections are keyed by name.
        if (startsWith(row.name, results.archivePrefix))
            results.entries.push_back(e);
        for (ProjectInfoFiles* section : {static_cast<ProjectInfoFiles*>(this), &postprocessing, &info}) {
            if (startsWith(row.name, section->archivePrefix)) {
                const std::string key = row.name.substr(section->archivePrefix.size());
                // The first of two equal names stays, unless it is deleted and the later one is not (an
                // archive kept whole marks a replaced file's old row deleted and appends the new one).
                const auto [it, added] = section->files.emplace(key, e);
                // If row 3 is a deleted a.mlr and row 9 a live one, row 9 takes its place. With
                // both live, or both deleted, row 3 stays.
                if (!added && it->second.deleted && !e.deleted)
                    it->second = e;
            }
        }
    }
    // Deleted rows count too, so the numbering starts after all result rows found in the archive.
    results.nextFileNumber = results.entries.size();
    results.ResetCursor();
}

Checksum4 ProjectFolder::Checksum(ByteVector bytes) { return directory->Checksum(bytes); }

std::optional<std::string> ProjectFolder::ReadProjectInfo() const
{
    if (!info.Contains("project.info"))
        return std::nullopt;
    const ByteVector bytes = info.Read("project.info");
    // An empty record counts as none, so the caller does not get an empty main file name.
    if (bytes.empty())
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

std::optional<ByteVector> ProjectFolder::ReadResultsInfo() const
{
    if (!info.Contains("results.info"))
        return std::nullopt;
    ByteVector bytes = info.Read("results.info");
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

bool ProjectFolder::WriteProjectInfo(const std::string& mainFileName, bool verify)
{
    if (verify && !files.count(mainFileName))
        return false;
    // An existing record is not overwritten: the call fails and the first name stays, unlike
    // WriteResultsInfo, which replaces its record.
    if (info.Contains("project.info"))
        return false;
    return info.AddFile("project.info", ByteVector(mainFileName.begin(), mainFileName.end()));
}

bool ProjectFolder::WriteResultsInfo(ByteVector data)
{
    if (info.Contains("results.info"))
        return info.ReplaceFile("results.info", std::move(data));
    return info.AddFile("results.info", std::move(data));
}

std::optional<std::string> ProjectFolder::ExportProjectFiles(std::string destination) const
{
    std::replace(destination.begin(), destination.end(), '\\', '/');
    if (destination.empty() || destination.back() != '/')
        destination += '/';
    std::error_code ec;
    if (!fs::is_directory(AnsiToPath(destination), ec))
        return std::nullopt;
    const std::string archiveName = projectstorage::PathToAnsi(AnsiToPath(directory->archive.Path()).stem());
    std::string target = destination + archiveName;
    // An existing folder is not merged into: with demo taken, the next tries are demo(1) and
    // demo(2). A link that leads nowhere counts as taken as well.
    for (int k = 1; fs::symlink_status(AnsiToPath(target), ec).type() != fs::file_type::not_found; ++k)
        target = destination + archiveName + "(" + std::to_string(k) + ")";
    if (!fs::create_directory(AnsiToPath(target), ec) || ec)
        return std::nullopt;

    std::set<std::string> written;
    for (const auto& [key, entry] : files) {
        // The key becomes a path below target, so one that fails the name check is left out, as is
        // a deleted entry.
        if (entry.deleted || !projectstorage::IsSafeRelativeName(key))
            continue;
        ByteVector bytes;
        // An entry that can not be read is skipped and does not end the export; it is then absent
        // from written, which decides at the end whether the main file can be returned.
        if (!entry.ReadData(bytes))
            continue;
        const fs::path file = AnsiToPath(target + "/" + key);
        fs::create_directories(file.parent_path(), ec);
        if (ec || !projectstorage::WriteWholeFile(file, bytes.data(), bytes.size())) {
            // A file that was read and could not be written (a full disk) would leave a project that looks whole
            // and is not: nothing of the unpacking stays.
            projectstorage::RemoveTreeInside(AnsiToPath(destination), AnsiToPath(target));
            return std::nullopt;
        }
        written.insert(key);
    }
    const auto main = ReadProjectInfo();
    // A main file that was not written out must not be handed to the caller to open.
    if (!main || !written.count(*main))
        return std::nullopt;
    return target + "/" + *main;
}
