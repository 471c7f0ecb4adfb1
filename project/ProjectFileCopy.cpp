/*
 * Copies a list of project files below a target folder, asking the user when something stands in
 * the way, and undoes the run when it is given up. CopyProjectFileList drives the work: it finds
 * each file's place relative to the base folder, calls the copier and picks its next step from the
 * error code. A copier passed in must therefore report the same codes as CopyOneFile. Two local
 * lists, the finished copies and the folders created, hold what the last step has to undo or tidy.
 */
#include "project/ProjectFileCopy.h"

#include <optional>

#include "project/PathText.h"

namespace {

constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kYesNoCancel = 0x3, kYesNo = 0x4;
constexpr unsigned kError = 0x10, kWarning = 0x30, kInformation = 0x40;
constexpr int kCancel = 2, kYes = 6, kNo = 7;

namespace fs = std::filesystem;

// One finished copy, as needed to undo it. backup is the number given to backupOf, or -1 when
// nothing was moved aside; 0 is a valid number, hence the tests for >= 0.
struct CopyRecord {
    fs::path target;
    int backup = -1;
};

fs::path backupOf(const fs::path& target, int n)
{
    fs::path backup = target;
    // The number is added to the full name without a separator: a.tbl with 0 becomes a.tbl0 in the
    // same folder.
    backup += std::to_string(n);
    return backup;
}

bool isDiskFull(const std::error_code& error)
{
    return error == std::errc::no_space_on_device || error == std::errc::file_too_large || error == std::errc::io_error;
}

}  // namespace

std::string CommonBaseFolder(const std::vector<ProjectFileRecord>& files)
{
    // Folds the folders into their shared leading part, file by file. The comparison goes by whole
    // components, so /p/ab and /p/a share /p and not /p/a. The optional tells "no file yet" from a
    // common part that has become empty.
    std::optional<fs::path> base;
    for (const auto& record : files) {
        const fs::path folder = projectstorage::AnsiToPath(record.path).parent_path();
        if (!base) {
            base = folder;
            continue;
        }
        fs::path common;
        auto a = base->begin();
        auto b = folder.begin();
        for (; a != base->end() && b != folder.end() && *a == *b; ++a, ++b)
            common /= *a;
        base = common;
    }
    return base ? projectstorage::PathToAnsi(*base) : std::string();
}

bool CopyOneFile(const fs::path& from, const fs::path& to, bool overwrite, std::error_code& error)
{
    error.clear();
    if (!fs::exists(from, error)) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    if (!overwrite && fs::exists(to, error)) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    // Without overwrite this still refuses a target that appeared after the check above, and the
    // file_exists result then keeps the cleanup below from deleting it.
    if (fs::copy_file(from, to, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, error))
        return true;
    // A new file that broke off midway (a full disk) keeps only its first bytes: it goes, so that a copy that is
    // given up leaves nothing of it. A file that was there before is the caller's (it keeps a backup of it).
    if (!overwrite && error != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return false;
}

ProjectCopyResult CopyProjectFileList(const ProjectFileList& list, const std::string& targetFolder,
                                      const CopyQuestion& ask, const FileCopier& copier)
{
    std::string missing;
    for (const auto& record : list.files) {
        if (record.exists)
            continue;
        if (!missing.empty())
            missing += ",\n";
        missing += record.path;
    }
    if (!missing.empty() && ask(511, missing, kWarning | kOkCancel) == kCancel) {
        ask(498, {}, kError | kOk);
        return ProjectCopyResult::Cancelled;
    }
    const fs::path base = projectstorage::AnsiToPath(list.baseFolder);
    const fs::path target = projectstorage::AnsiToPath(targetFolder);
    std::vector<CopyRecord> copied;
    std::vector<fs::path> createdFolders;
    bool abort = false;
    for (const auto& record : list.files) {
        if (abort)
            break;
        if (!record.exists)
            continue;
        const fs::path source = projectstorage::AnsiToPath(record.path);
        // With base /p and source /p/sub/a.tbl this gives sub/a.tbl: sub is created level by level
        // below the target, and a.tbl is added last.
        const fs::path relative = source.lexically_relative(base);
        fs::path destination = target;
        const fs::path folderPart = relative.parent_path();
        for (const auto& component : folderPart) {
            destination /= component;
            std::error_code error;
            // True only for a folder made by this call, so one that was there before is not listed
            // for removal. Parents are listed before their children.
            if (fs::create_directory(destination, error))
                createdFolders.push_back(destination);
        }
        destination /= relative.filename();
        std::error_code error;
        if (copier(source, destination, false, error)) {
            copied.push_back({destination, -1});
            continue;
        }
        if (error == std::errc::no_such_file_or_directory)
            continue;
        if (error == std::errc::permission_denied) {
            if (ask(496, projectstorage::PathToAnsi(destination.parent_path()), kWarning | kYesNo) == kNo)
                abort = true;
            continue;
        }
        if (error == std::errc::file_exists) {
            const int answer = ask(293, projectstorage::PathToAnsi(destination), kWarning | kYesNoCancel);
            if (answer == kNo)
                continue;
            if (answer != kYes) {
                abort = true;
                continue;
            }
            // Looks for the first free number: if a.tbl0 exists and a.tbl1 does not, n ends as 1.
            // If the old file can not be moved aside, n turns -1 and the copy is not tried.
            int n = 0;
            for (;; ++n) {
                const fs::path backup = backupOf(destination, n);
                std::error_code exists;
                if (fs::exists(backup, exists))
                    continue;
                std::error_code renamed;
                fs::rename(destination, backup, renamed);
                if (!renamed)
                    break;
                n = -1;
                break;
            }
            if (n < 0) {
                ask(501, {}, kError | kOk);
                abort = true;
                continue;
            }
            if (copier(source, destination, true, error)) {
                copied.push_back({destination, n});
                continue;
            }
            std::error_code ignored;
            // The old file is still whole under its backup name. It is put back here because this
            // file was not added to copied, so the undo step below would miss it.
            fs::remove(destination, ignored);
            fs::rename(backupOf(destination, n), destination, ignored);
            ask(501, {}, kError | kOk);
            abort = true;
            continue;
        }
        ask(isDiskFull(error) ? 500 : 501, {}, kError | kOk);
        abort = true;
    }
    std::error_code ignored;
    if (abort) {
        for (const auto& record : copied) {
            fs::remove(record.target, ignored);
            if (record.backup >= 0)
                fs::rename(backupOf(record.target, record.backup), record.target, ignored);
        }
        // fs::remove deletes a folder only when it is empty, so the copies must be gone first. A
        // folder that has gained other content stays.
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
            fs::remove(*it, ignored);
        ask(498, {}, kError | kOk);
        return ProjectCopyResult::Aborted;
    }
    for (const auto& record : copied)
        if (record.backup >= 0)
            fs::remove(backupOf(record.target, record.backup), ignored);
    ask(499, {}, kInformation | kOk);
    return ProjectCopyResult::Copied;
}
