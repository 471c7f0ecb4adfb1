/*
 * Checks what a ProjectFilePath derives from its text alone, what it learns from the disk or from
 * library lookups, and how such paths are resolved, copied and given time-stamped names. The text
 * tests walk tables of inputs and expected values. The disk tests write small files into the
 * fixture's work folder, build paths from at() and look at the folder again after each call.
 * Library lookups are set through a free function and outlive a path object, so the test that sets
 * them also clears them. The copy tests cap the file size to make a copy fail partway, then check
 * what stays on the disk.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <array>
#include <regex>

#include "project/ProjectFileCopy.h"
#include "project/ProjectFilePath.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;

namespace {

TEST(ProjectFilePathTest, KindsAndFlagsFromTheText)
{
    // Kinds are matched by exact case: "car.mlr" gives 1, "car.MLR" and "p.Mlr" give 0. Kind 7
    // stands for a text without an extension, and a leading dot does not start one, so
    // "a/.profile" has the stem ".profile". A leading colon makes a library name and two make a
    // user library name; these get kind 0 and no extension, so ":a:b/c.mlr" keeps "c.mlr" as its
    // whole stem.
    const struct {
        const char* text;
        int kind;
        bool xcopy, library, user;
        const char* extension;
        const char* stem;
        const char* directory;
    } cases[] = {
        {"D:/work/car.mlr", 1, false, false, false, "mlr", "car", "D:/work"},
        {"car.MLR", 0, false, false, false, "MLR", "car", ""},
        {"a/b.xmlr", 1, true, false, false, "xmlr", "b", "a"},
        {"a/b.xtbl", 0, false, false, false, "xtbl", "b", "a"},
        {"a/b.RGK_XML", 8, false, false, false, "RGK_XML", "b", "a"},
        {"a/b.xmpp", 4, true, false, false, "xmpp", "b", "a"},
        {"a/b.tb2", 6, false, false, false, "tb2", "b", "a"},
        {"a/.profile", 7, false, false, false, "", ".profile", "a"},
        {"archive.tar.gz", 0, false, false, false, "gz", "archive.tar", ""},
        {"dir\\model.mlt", 2, false, false, false, "mlt", "model", "dir"},
        {"a/..", 7, false, false, false, "", "..", "a"},
        {":", 0, false, true, false, "", ":", ":"},
        {"::", 0, false, true, true, "", "::", "::"},
        {":tire", 0, false, true, false, "", ":tire", ":"},
        {":a:b/c.mlr", 0, false, true, false, "", "c.mlr", ":a:b"},
        {"::m/x/y", 0, false, true, true, "", "y", "::m"},
        {"", 7, false, false, false, "", "", ""},
        {"a/noext", 7, false, false, false, "", "noext", "a"},
        {"p.XMLF", 0, false, false, false, "XMLF", "p", ""},
        {"p.xmlf", 3, true, false, false, "xmlf", "p", ""},
        {"p.Mlr", 0, false, false, false, "Mlr", "p", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Building the path also asks for the file's time, so the relative texts of the table must
        // not name files in the folder the tests run in, or the last check of the loop fails.
        const ProjectFilePath p(c.text);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.isXCopy, c.xcopy);
        EXPECT_EQ(p.isLibraryName, c.library);
        EXPECT_EQ(p.isUserLibraryName, c.user);
        EXPECT_EQ(p.Extension(), c.extension);
        EXPECT_EQ(p.Stem(), c.stem);
        EXPECT_EQ(p.Directory(), c.directory);
        EXPECT_EQ(p.lastWriteTime, ProjectFilePath::kNoTime);
    }
}

TEST(ProjectFilePathTest, KindGroups)
{
    // The groups overlap: "m.mpp" is a project, read-only and binary at once. Library names count
    // as read-only projects although their kind is 0, the same as for an unknown extension, so the
    // groups can't be told from the kind number alone.
    const struct {
        const char* text;
        bool project, readOnly, cad, binary, table;
    } cases[] = {
        {"m.mlr", true, false, false, false, false},  {"m.mlt", true, true, false, false, false},
        {"m.mlf", true, true, false, false, false},   {"m.mpp", true, true, false, true, false},
        {"m.tbl", false, false, false, false, true},  {"m.mct", false, true, true, false, false},
        {"m.mbg", false, false, true, true, false},   {"m.RGK_XML", false, false, true, false, false},
        {":lib", true, true, false, false, false},    {"::lib/m", true, true, false, false, false},
        {"m.txt", false, false, false, false, false}, {"m", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const ProjectFilePath p(c.text);
        EXPECT_EQ(p.IsProjectKind(), c.project) << c.text;
        EXPECT_EQ(p.IsReadOnlyKind(), c.readOnly) << c.text;
        EXPECT_EQ(p.IsCadKind(), c.cad) << c.text;
        EXPECT_EQ(p.IsBinaryKind(), c.binary) << c.text;
        EXPECT_EQ(p.IsTableKind(), c.table) << c.text;
    }
}

// Adds nothing to StorageTest; it gives the tests that need work() and at() a suite of their own,
// apart from the plain text tests.
class FilePathDiskTest : public projecttest::StorageTest {};

TEST_F(FilePathDiskTest, FileStatusTimeAndLibraryLookups)
{
    writeFile(at("m.mlr"), "model");
    ::utimensat(AT_FDCWD, at("m.mlr").c_str(), std::array<timespec, 2>{{{1700000000, 0}, {1700000000, 0}}}.data(), 0);
    // The file gets its fixed time before this line because the path takes the time when it is
    // built.
    ProjectFilePath p(at("m.mlr"));
    EXPECT_EQ(p.lastWriteTime, 1700000000);
    EXPECT_TRUE(p.Exists() && p.IsRegularFile() && !p.IsDirectory());
    const ProjectFilePath folder(work().string());
    EXPECT_TRUE(folder.Exists() && folder.IsDirectory());
    EXPECT_FALSE(ProjectFilePath(at("none.mlr")).Exists());
    // Clearing has to reset the time together with the text, or an empty path would still carry
    // the time of m.mlr.
    p.Clear();
    EXPECT_EQ(p.lastWriteTime, ProjectFilePath::kNoTime);
    EXPECT_TRUE(p.path.empty());

    EXPECT_FALSE(ProjectFilePath("::lib/m").Exists());  // no library loaded
    // The first function answers for names with two colons, the second for names with one. The
    // leading bool of an answer says whether the name is a folder: "::lib" gives true and is a
    // directory, ":tire" gives false and is a regular file. An empty optional means the library
    // has no such name.
    SetLibraryLookups(
        [&](const std::string& name) -> std::optional<LibraryEntryInfo> {
            if (name == "::lib")
                return LibraryEntryInfo{true, ""};
            if (name == "::lib/m")
                return LibraryEntryInfo{false, at("m.mlr")};
            return std::nullopt;
        },
        [](const std::string& name) -> std::optional<LibraryEntryInfo> {
            if (name == ":tire")
                return LibraryEntryInfo{false, ""};
            if (name == ":")
                return LibraryEntryInfo{true, ""};
            return std::nullopt;
        });
    // One name for each answer above, plus "::x", which the first function doesn't know and which
    // must therefore be neither file nor directory.
    const ProjectFilePath userFolder("::lib"), userModel("::lib/m"), builtin(":tire"), root(":"), absent("::x");
    EXPECT_TRUE(userFolder.Exists() && userFolder.IsDirectory() && !userFolder.IsRegularFile());
    EXPECT_TRUE(userModel.Exists() && userModel.IsRegularFile());
    EXPECT_TRUE(builtin.Exists() && builtin.IsRegularFile() && !builtin.IsDirectory());
    EXPECT_TRUE(root.IsDirectory());
    EXPECT_FALSE(absent.Exists() || absent.IsDirectory() || absent.IsRegularFile());
    // The first function holds a reference to this fixture through at(). Left in place, it would
    // be called after the fixture is gone as soon as a later test asks for a library name.
    SetLibraryLookups(nullptr, nullptr);
}

TEST_F(FilePathDiskTest, ResolveAndCopy)
{
    const ProjectFilePath base(work().string());
    // Only a relative name is joined to the base; an absolute one and both sorts of library name
    // come back unchanged.
    EXPECT_EQ(ResolveProjectPath(base, "t.tbl"), (work() / "t.tbl").string());
    EXPECT_EQ(ResolveProjectPath(base, "/x.tbl"), "/x.tbl");
    EXPECT_EQ(ResolveProjectPath(base, ":tire"), ":tire");
    EXPECT_EQ(ResolveProjectPath(base, "::lib/m"), "::lib/m");

    // One file spelled through ".." and "." steps resolves to one text.
    const ProjectFilePath project("/work/p");
    // For "../x.tbl" the step up drops "p" from "/work/p", which leaves "/work/x.tbl". Steps
    // beyond the root are dropped, backslashes separate folders as slashes do, and a library name
    // keeps its ".." as written.
    const struct {
        const char* name;
        const char* resolved;
    } steps[] = {
        {"../x.tbl", "/work/x.tbl"},     {"a/./b/../c.tbl", "/work/p/a/c.tbl"}, {"..\\q\\r.tbl", "/work/q/r.tbl"},
        {"../../../../x.tbl", "/x.tbl"}, {"/abs/../y.tbl", "/y.tbl"},           {":lib/../m", ":lib/../m"},
    };
    for (const auto& c : steps)
        EXPECT_EQ(ResolveProjectPath(project, c.name), c.resolved) << c.name;
    // A relative base has no root to stop at: two of the three steps use up "rel/dir" and the
    // third stays in the result.
    EXPECT_EQ(ResolveProjectPath(ProjectFilePath("rel/dir"), "../../../t.tbl"), "../t.tbl");

    writeFile(at("a.mlr"), "A");
    writeFile(at("b.mlr"), "B");
    // Without the overwrite flag an existing target makes the copy fail, and the target must keep
    // its own text.
    EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("a.mlr")), ProjectFilePath(at("b.mlr")), false));
    EXPECT_EQ(readFile(at("b.mlr")), "B");
    EXPECT_TRUE(CopyProjectFile(ProjectFilePath(at("a.mlr")), ProjectFilePath(at("b.mlr")), true));
    EXPECT_EQ(readFile(at("b.mlr")), "A");
    EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("none.mlr")), ProjectFilePath(at("c.mlr")), true));
}

TEST_F(FilePathDiskTest, ACopyOverAFileThatFailsMidwayLeavesTheOldFile)
{
    // The old file, at 500 bytes, fits under the limit of 1000 set below, while the new one, at
    // 5000, does not.
    const std::string old(500, 'o');
    writeFile(at("old.mlr"), old);
    writeFile(at("new.mlr"), std::string(5000, 'n'));
    {
        // The disk takes no more than 1000 bytes of any file: the copy breaks off after its first kilobyte.
        projecttest::FileSizeLimit limit(1000);
        EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("new.mlr")), ProjectFilePath(at("old.mlr")), true));
    }
    // This holds only if the target stays untouched until the new bytes are written in full.
    EXPECT_EQ(readFile(at("old.mlr")), old);
    // Nothing but the two files stays in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(work()))
        ++files;
    // A partial file left under another name would make this 3.
    EXPECT_EQ(files, 2u);

    // A whole copy replaces the file; a file linked to is replaced where it lies, the link stays.
    fs::create_directories(work() / "real");
    writeFile(work() / "real" / "model.mlr", old);
    fs::create_symlink(work() / "real" / "model.mlr", work() / "link.mlr");
    EXPECT_TRUE(CopyProjectFile(ProjectFilePath(at("new.mlr")), ProjectFilePath(at("link.mlr")), true));
    EXPECT_TRUE(fs::is_symlink(work() / "link.mlr"));
    EXPECT_EQ(readFile(work() / "real" / "model.mlr"), std::string(5000, 'n'));
    // Copying a file onto itself is refused even with overwriting allowed; opening the target for
    // writing first would empty the source.
    EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("new.mlr")), ProjectFilePath(at("new.mlr")), true));
    EXPECT_EQ(readFile(at("new.mlr")), std::string(5000, 'n'));
}

// A copy to a new name that breaks off midway (the disk takes no more than 1000 bytes of any file) is reported and
// leaves nothing: the file system's copy made the target and kept its first kilobyte, which stayed as a model
// file cut short; a copy of a project's files that was given up left it in the target folder, with the folder
// the copy had made for it.
TEST_F(FilePathDiskTest, ANewCopyThatFailsMidwayLeavesNoFileBehind)
{
    writeFile(at("new.mlr"), std::string(5000, 'n'));
    fs::create_directories(work() / "project" / "sub");
    writeFile(work() / "project" / "main.mlr", "main");
    writeFile(work() / "project" / "sub" / "part.mlr", std::string(5000, 'p'));
    fs::create_directories(work() / "target");
    ProjectFileList list;
    list.files = {{(work() / "project" / "main.mlr").string(), true},
                  {(work() / "project" / "sub" / "part.mlr").string(), true}};
    list.baseFolder = (work() / "project").string();
    std::vector<int> messages;
    // Records the id of each question and answers 1, so the order of the questions can be compared
    // afterwards.
    const auto ask = [&](int id, const std::string&, unsigned) {
        messages.push_back(id);
        return 1;
    };
    // Starts as Copied so that the Aborted expected below can only come from the call.
    ProjectCopyResult result = ProjectCopyResult::Copied;
    std::error_code error;
    {
        projecttest::FileSizeLimit limit(1000);
        // The target doesn't exist yet, so both settings of the flag must clean up alike.
        for (const bool overwrite : {false, true})
            EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("new.mlr")), ProjectFilePath(at("fresh.mlr")), overwrite));
        EXPECT_FALSE(CopyOneFile(at("new.mlr"), at("one.mlr"), false, error));
        result = CopyProjectFileList(list, (work() / "target").string(), ask, CopyOneFile);
    }
    EXPECT_FALSE(fs::exists(at("fresh.mlr")));
    EXPECT_FALSE(fs::exists(at("one.mlr")));
    EXPECT_EQ(result, ProjectCopyResult::Aborted);
    EXPECT_EQ(messages, (std::vector<int>{500, 498}));
    // The four bytes of main.mlr fit under the limit, so an empty target shows that neither that
    // file nor the "sub" folder is kept once part.mlr fails.
    EXPECT_TRUE(fs::is_empty(work() / "target"));
    // A file that is there already is never taken for a broken copy.
    writeFile(at("old.mlr"), "old");
    // The size limit is gone here, so these refusals come from the existing target alone. Cleaning
    // up after a failed copy must tell this case apart, or it would delete a file the copy never
    // made.
    EXPECT_FALSE(CopyProjectFile(ProjectFilePath(at("new.mlr")), ProjectFilePath(at("old.mlr")), false));
    EXPECT_FALSE(CopyOneFile(at("new.mlr"), at("old.mlr"), false, error));
    EXPECT_EQ(readFile(at("old.mlr")), "old");
}

TEST(ProjectFilePathTest, TimestampedNames)
{
    // Matches the digits by their form, not their value, so the test doesn't depend on the clock.
    // The closing dot belongs to the stamp, which is why a name without an extension,
    // "D:/work/car", ends in a dot.
    const std::string stamp = R"(_\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}\.)";
    // An empty name falls back to "autosave" or "project". The xcopy form puts an x before the
    // extension, "mlt" to "xmlt", and the packed form sets "@@" and the inner name between stem
    // and stamp.
    const struct {
        std::string produced;
        std::string pattern;
    } cases[] = {
        {TimestampedFileName("model", "mlr"), "model" + stamp + "mlr"},
        {TimestampedCopyName(""), "autosave" + stamp + "mlr"},
        {TimestampedCopyName("D:/work/car.mlr"), "D:/work/car" + stamp + "mlr"},
        {TimestampedCopyName("D:/work/car"), "D:/work/car" + stamp},
        {TimestampedXCopyName("D:/work/car.mlt"), "D:/work/car" + stamp + "xmlt"},
        {TimestampedXCopyName(""), "project" + stamp + "xmlr"},
        {PackedCopyName("D:/p/fleet.mpp", "truck"), "D:/p/fleet@@truck" + stamp + "mpp"},
        {PackedCopyName("fleet.mpp", "truck"), "fleet@@truck" + stamp + "mpp"},
    };
    // regex_match has to cover the whole name, so stray text before or after the expected parts
    // fails as well.
    for (const auto& c : cases)
        EXPECT_TRUE(std::regex_match(c.produced, std::regex(c.pattern))) << c.produced;
}

}  // namespace
