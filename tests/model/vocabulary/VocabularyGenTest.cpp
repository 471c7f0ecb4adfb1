// The build-time generator refuses data that breaks an invariant the program relies on.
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
    // The generator works on a copy in the caller's temporary directory, so an edit never touches
    // the real data files and both outputs and the log are left there for the caller to look at.
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(MEKVORA_VOCABULARY_DATA))
        fs::copy_file(entry.path(), data / entry.path().filename(), fs::copy_options::overwrite_existing);
    // An empty file name skips the edit, and the generator then sees the data unchanged.
    if (!file.empty()) {
        std::string text = readFile(data / file);
        const size_t at = text.find(from);
        // Leaves before the generator runs, with messages untouched, so a case whose text is no
        // longer in the data file can be told from one the generator refused.
        if (at == std::string::npos)
            return -1;
        // Only the first occurrence is replaced, so the searched text must be long enough to hit
        // the intended line first. An empty replacement deletes it.
        text.replace(at, from.size(), to);
        writeFile(data / file, text);
    }
    const fs::path log = dir / "log.txt";
    // Each path stands in its own quotes so that a blank in it does not split an argument; 2>
    // sends the error stream to the log, which is read back below.
    const std::string command = std::string("\"") + MEKVORA_VOCABULARY_GEN + "\" \"" + data.string() + "\" \"" +
                                (dir / "out.cpp").string() + "\" \"" + (dir / "out.h").string() + "\" 2> \"" +
                                log.string() + "\"";
    const int status = std::system(command.c_str());
    messages = readFile(log);
    // The value is what std::system gives, whose nonzero form depends on the platform, so callers
    // compare it with 0 and -1 only.
    return status;
}

TEST(VocabularyGenerator, AcceptsTheDataAsItIs)
{
    TempDir dir;
    std::string messages;
    EXPECT_EQ(RunGenerator(dir, "", "", "", messages), 0) << messages;
    EXPECT_TRUE(fs::exists(dir / "out.cpp"));
    EXPECT_TRUE(fs::exists(dir / "out.h"));
}

TEST(VocabularyGenerator, FailsOnEachBrokenInvariant)
{
    // Each case makes one edit, from one text to another in the named file, and message is a
    // fragment that must occur in the error output, not the whole of it.
    const struct {
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"key_flags.tsv", "axisAdd\tflagAxisX,flagAxisY,flagAxisZ\tflagAxisX",
         "axisAdd\tflagAxisX,flagAxisY,flagAxisZ\tflagYES", "is not allowed"},
        {"key_flags.tsv", "rot\tflagRRot,flagLRot\t", "rot\tflagRRot,flagLRot,flagRightRot\t",
         "share the keyword rRot:"},
        {"flag_records.tsv", "BM_F_flag1component", "BM_F_nothing", "'BM_F_nothing' is not in"},
        {"keys.tsv", "abs_Vmax\t", "abs_Amax\t", "repeated keyword"},
        {"keys.tsv", "keyAbsAmax", "keyAbsAmaxx", "is not in key_codes.tsv"},
        {"methods.tsv", "UNDEFINED_METHOD\n", "", "computed end"},
        {"methods.tsv", "UNDEFINED_METHOD\n", "ERROR_METHOD\n", "name repeated"},
        {"types.tsv", "pair\tPAIR", "pair\tPAIRS", "is not in object_kinds.tsv"},
        {"types.tsv", "tensor\tTENSOR\t1\t1\t0\t1\tREFERENCE\tBM_Tensor\t0\n", "", "64 entries"},
        {"bitmaps.tsv", "series\tpoint\t9000\t6", "series\tpoint\t9001\t6", "already belongs to"},
        {"help_topics.tsv", "!#@ASSEMBLY@#!", "!#@ASSEMBLY@#", "malformed marker"},
        {"getters.tsv", "flag\tflagYES", "flag\tflagYESS", "is not in flags.tsv"},
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps edits from adding up and keeps an earlier out.cpp
        // from being taken for this one's.
        TempDir dir;
        std::string messages;
        const int status = RunGenerator(dir, c.file, c.from, c.to, messages);
        // Without the edit the generator would run on good data and the case would prove nothing,
        // so the test stops here.
        ASSERT_NE(status, -1) << c.file << ": the edit does not apply";
        EXPECT_NE(status, 0) << c.file << " " << c.to;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.file << ": " << messages;
        // Refused data must leave no source file behind that a build could pick up.
        EXPECT_FALSE(fs::exists(dir / "out.cpp")) << c.file;
    }
}

}  // namespace
