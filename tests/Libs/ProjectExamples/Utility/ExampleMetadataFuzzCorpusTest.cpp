// Runs the example metadata reader's fuzz entry point over its seed corpus (whole files, cuts and changed
// bytes); any crash or sanitizer report fails the suite.
#include <gtest/gtest.h>

#include "tests/support/FuzzCorpus.h"

TEST(ExampleMetadataFuzzCorpus, SeedsAndTheirDamageNeverCrashTheReader)
{
    mekvora::test::TempDir scratch;
    const int files =
        mekvora::test::replayFuzzCorpus(mekvora::test::dataDir() / "fuzz" / "example-metadata", scratch, 256);
    EXPECT_GE(files, 4);
}
