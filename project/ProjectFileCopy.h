// Copying every file of a project into another folder, keeping the files' places below their common
// folder. Files already at the target are replaced only when the user agrees; they are kept as numbered
// backups until the copy is complete. A copy that is given up leaves the target folder as it was: the
// copies go, the backups come back and the folders the copy made are removed, deepest first.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

struct ProjectFileRecord {
    std::string path;  // absolute, in the core's code page
    bool exists = false;
};

// The project's files: the project file first, then the files its objects name (resolved against the folder of
// the model file that holds the object), each once; and their common folder.
struct ProjectFileList {
    std::vector<ProjectFileRecord> files;
    std::string baseFolder;
};
// The common folder of the paths (empty for none).
std::string CommonBaseFolder(const std::vector<ProjectFileRecord>& files);

// The questions and messages of the copy: the message id with its argument and a box style (vdShell_0E's
// MessageBoxStyle flags); the answer (kAnswer* values: 1 OK, 2 Cancel, 6 Yes, 7 No).
using CopyQuestion = std::function<int(int messageId, const std::string& argument, unsigned style)>;
// Copies one file; with overwrite false an existing target is an error (file_exists). Tests put their own in.
using FileCopier = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to,
                                      bool overwrite, std::error_code& error)>;
// The plain copy of the file system.
bool CopyOneFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite,
                 std::error_code& error);

enum class ProjectCopyResult { Copied, Aborted, Cancelled };

// Copies the existing files of the list into the target folder (messages 511, 498, 496, 293, 500, 501, 499 as
// the copy goes; see the source). Cancelled when the user gave up at the missing-files warning.
ProjectCopyResult CopyProjectFileList(const ProjectFileList& list, const std::string& targetFolder,
                                      const CopyQuestion& ask, const FileCopier& copier = CopyOneFile);
