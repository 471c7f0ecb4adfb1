// Runs the settings files' fuzz entry point over its seed corpus (whole files, cuts and changed bytes);
// any crash, sanitizer report or value that does not survive a round trip fails the suite.
#include <gtest/gtest.h>

#include "tests/support/FuzzCorpus.h"

TEST(SettingsFuzzCorpus, SeedsAndTheirDamageNeverBreakTheSettingsFiles)
{
    mekvora::test::TempDir scratch;
    const int files = mekvora::test::replayFuzzCorpus(mekvora::test::dataDir() / "fuzz" / "settings", scratch, 16);
    EXPECT_GE(files, 6);
}
