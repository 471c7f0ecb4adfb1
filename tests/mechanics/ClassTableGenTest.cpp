// The class-table generator refuses tables that break an invariant the reader relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

// Copies the data files, applies one edit and runs the generator on the copy.
int RunGenerator(const TempDir& dir, const std::string& file, const std::string& from, const std::string& to,
                 std::string& messages)
{
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(MEKVORA_CLASS_TABLE_DATA))
        fs::copy_file(entry.path(), data / entry.path().filename(), fs::copy_options::overwrite_existing);
    if (!file.empty()) {
        std::string text = readFile(data / file);
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return -1;
        text.replace(at, from.size(), to);
        writeFile(data / file, text);
    }
    const fs::path log = dir / "log.txt";
    const std::string command = std::string("\"") + MEKVORA_CLASS_TABLE_GEN + "\" \"" + data.string() +
                                "\" force kForceClasses \"" + (dir / "out.cpp").string() + "\" 2> \"" + log.string() +
                                "\"";
    const int status = std::system(command.c_str());
    messages = readFile(log);
    return status;
}

TEST(ClassTableGenerator, AcceptsTheDataAsItIs)
{
    TempDir dir;
    std::string messages;
    EXPECT_EQ(RunGenerator(dir, "", "", "", messages), 0) << messages;
    EXPECT_NE(readFile(dir / "out.cpp").find("\"forcesOutRigid\""), std::string::npos);
}

TEST(ClassTableGenerator, FailsOnEachBrokenInvariant)
{
    const struct {
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        // Two classes under one keyword: the second would read back as the first.
        {"force_classes.tsv", "forcesOutRigid", "forceOutRigid", "names two classes"},
        {"force_classes.tsv", "springTrans\tFORCE_SPRING_TRANS\tdmsSpringTrans\t6\t6",
         "springTrans\tFORCE_SPRING_TRANS\tdmsSpringTrans\t6\t7", "expected"},
        {"force_classes.tsv", "springTrans\tFORCE_SPRING_TRANS\tdmsSpringTrans\t6\t6",
         "springTrans\tFORCE_SPRING_ROTATE\tdmsSpringTrans\t6\t6", "registered twice"},
        {"force_classes.tsv", "dmsTireRoad\t5\t4\t11422\t0\telement", "dmsTireRoad\t5\t4\t11422\t2\telement",
         "must be 0 or 1"},
        {"force_classes.tsv", "dmsTireRoad\t5\t4\t11422\t0\telement", "dmsTireRoad\t5\t4\t11422\t0\t-", "expected"},
        {"force_classes.tsv", "dmsTireRoad\t5\t4\t11422\t0\telement", "dmsTireRoad\t5\t4\t11422\t0\tall",
         "unknown standard key set"},
        {"force_params.tsv", "FORCE_SPRING_TRANS\t6\tkeyFORCEZERO1\t", "FORCE_SPRING_TRANS\t6\tkeyFORCEZERO1\tSCALAR",
         "takes its kind from its key"},
        {"force_params.tsv", "FORCE_SPRING_TRANS\t0\tpos\tREFtoOBJECT\tBODY",
         "FORCE_SPRING_TRANS\t0\tpos\tREFtoOBJECT\t", "referenced type"},
        {"force_params.tsv", "FORCE_SPRING_TRANS\t4\tpos", "FORCE_SPRING_TRANS\t3\tpos", "out of order"},
        {"force_params.tsv", "FORCE_SPRING_TRANS\t0", "NO_SUCH_METHOD\t0", "unknown method"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string messages;
        const int status = RunGenerator(dir, c.file, c.from, c.to, messages);
        ASSERT_NE(status, -1) << "edit not found: " << c.from;
        EXPECT_NE(status, 0) << c.from;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.from << ": " << messages;
    }
}

}  // namespace
