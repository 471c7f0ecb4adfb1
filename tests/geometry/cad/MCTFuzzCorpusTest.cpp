// Runs the MCT reader's fuzz entry point over the sample files, cut short and with bytes changed; any
// crash, uncaught exception or sanitizer report fails the suite.
#include <gtest/gtest.h>

#include "tests/support/FuzzCorpus.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MCTFuzzCorpusTest, DamagedFilesNeverCrashTheReader)
{
    mekvora::test::TempDir scratch;
    EXPECT_GE(mekvora::test::replayFuzzCorpus(mekvora::test::dataDir() / "mct", scratch, 4096), 2);
}

}  // namespace
