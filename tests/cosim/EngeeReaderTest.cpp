// The reading of an Engee model library for its set-up: the counts, the missing entry point before any call,
// the failed statuses, a negative count, a library that needs another from its own folder, and the current
// folder left alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "cosim/engee/EngeeLibraryReader.h"
#include "tests/support/TempDir.h"

namespace {

using Mekvora::Cosim::EngeeLibraryCounts;
using Mekvora::Cosim::ReadEngeeLibraryInterface;
using mekvora::test::readFile;
using mekvora::test::TempDir;

// The name must carry its extension: the table of cases appends ".so" itself, the other test
// passes full file names.
std::filesystem::path Built(const std::string& name) { return std::filesystem::path(COSIM_TEST_LIBRARIES) / name; }

// Gives {0, 0} for an empty log, so a case expecting a code fails its comparison instead of
// reading back() of an empty container.
std::pair<int, int> LastCode()
{
    const auto& e = MessageLog::instance().entries();
    return e.empty() ? std::pair{0, 0} : std::pair{e.back().group, e.back().code};
}

TEST(EngeeReader, CountsStatusesAndEntryPoints)
{
    TempDir dir;
    // The test libraries get this path through the environment; the text found in the file is
    // compared whole, so the order of the calls counts as well as their number.
    const std::string marker = (dir / "calls.txt").string();
    ::setenv("ENGEE_MARKER", marker.c_str(), 1);
    struct Case {
        const char* library;
        bool ok;
        int inputs, outputs;
        std::pair<int, int> message;
        const char* calls;
    };
    const Case cases[] = {
        {"engee_counts", true, 3, 2, {0, 0}, "SML_Initialize\nSML_GetNumU\nSML_GetNumY\n"},
        {"engee_zero", true, 0, 0, {0, 0}, "SML_Initialize\nSML_GetNumU\nSML_GetNumY\n"},
        {"engee_no_gety", false, -1, -1, {48, 4}, ""},
        {"engee_numy_fails", false, -1, -1, {48, 5}, "SML_Initialize\nSML_GetNumU\nSML_GetNumY\n"},
        {"engee_init_fails", false, -1, -1, {48, 5}, "SML_Initialize\n"},
        {"engee_negative", false, -1, -1, {48, 5}, "SML_Initialize\nSML_GetNumU\nSML_GetNumY\n"},
        {"missing", false, -1, -1, {48, 6}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // Clears the calls of the previous case, which would otherwise be compared too; with no
        // file there, remove returns false and does not throw.
        std::filesystem::remove(marker);
        // The failing cases expect -1 back, so a reading that breaks off after SML_GetNumU, as in
        // engee_numy_fails, must not leave one count filled in.
        EngeeLibraryCounts counts{-1, -1};
        // Earlier cases have already logged errors, so a success is judged by the count not
        // growing.
        const auto before = messageCount();
        const std::string path = Built(std::string(c.library) + ".so").string();
        EXPECT_EQ(ReadEngeeLibraryInterface(path, "E", counts), c.ok);
        EXPECT_EQ(counts.inputs, c.inputs);
        EXPECT_EQ(counts.outputs, c.outputs);
        if (c.ok) {
            EXPECT_EQ(messageCount(), before);
        } else {
            EXPECT_EQ(LastCode(), c.message);
            // One case has this code, engee_no_gety, which is why the text below can name SML_GetY
            // outright; another case with {48, 4} would need its own function name.
            if (c.message == std::pair{48, 4}) {
                EXPECT_EQ(toUtf8(lastMessageText(true)),
                          "E: В исполняемом файле < " + path +
                              " > объекта косимуляции < E > не найдена функция < SML_GetY > "
                              "или ее интерфейс некорректен.");
            }
        }
        EXPECT_EQ(readFile(marker), c.calls);
    }
    ::unsetenv("ENGEE_MARKER");
}

TEST(EngeeReader, ALibraryFindsItsNeighboursWithoutChangingTheCurrentFolder)
{
    TempDir dir;
    for (const char* name : {"engee_with_helper.so", "engee_helper.so"})
        std::filesystem::copy_file(Built(name), dir / name);
    const auto cwd = std::filesystem::current_path();
    // If the two folders were the same, a helper found through the current folder would look like
    // one found beside its library.
    ASSERT_NE(cwd, dir.path());
    EngeeLibraryCounts counts;
    ASSERT_TRUE(ReadEngeeLibraryInterface((dir / "engee_with_helper.so").string(), "E", counts))
        << lastMessageText(true);
    EXPECT_EQ(counts.inputs, 7);
    EXPECT_EQ(counts.outputs, 2);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    // Read twice: nothing of the first reading stays in the way.
    ASSERT_TRUE(ReadEngeeLibraryInterface((dir / "engee_with_helper.so").string(), "E", counts));
}

}  // namespace
