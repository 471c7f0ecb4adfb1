// Runs the model reader's fuzz entry point over its seed corpus (whole models, cuts and changed bytes);
// any crash or sanitizer report fails the suite.
#include <gtest/gtest.h>

#include "tests/support/FuzzCorpus.h"

TEST(ModelReaderFuzzCorpus, SeedsAndTheirDamageNeverCrashTheReader)
{
    mekvora::test::TempDir scratch;
    const int files =
        mekvora::test::replayFuzzCorpus(mekvora::test::dataDir() / "fuzz" / "model-reader", scratch, 1024);
    EXPECT_GE(files, 8);
}
