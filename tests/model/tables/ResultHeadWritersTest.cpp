/*
 * Checks the pieces of text that make up a result head by writing them to a string stream and
 * comparing the exact characters. The last test swaps in a buffer that counts its syncs, because
 * flushing leaves no trace in the text itself.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/tables/ResultHeadWriters.h"

namespace {

TEST(ResultHeadWriters, TextOrEmptyList)
{
    EXPECT_EQ(TextOrEmptyList(""), "[]");
    EXPECT_EQ(TextOrEmptyList("[m/s]"), "[m/s]");
    EXPECT_EQ(TextOrEmptyList(" "), " ");
}

TEST(ResultHeadWriters, NameUnitLines)
{
    // The shorter list sets the number of lines: three names with two units give two lines, and
    // "c" is not written.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> units;
        const char* expected;
    } cases[] = {
        {{"x"}, {""}, "x []\n"},
        {{""}, {"[m]"}, " [m]\n"},
        {{"a", "b", "c"}, {"[s]", ""}, "a [s]\nb []\n"},
        {{}, {}, ""},
        {{"\xcd\xee\xec\xe5\xf0"}, {"[]"}, "\xcd\xee\xec\xe5\xf0 []\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        WriteNameUnitLines(c.names, c.units, out);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(ResultHeadWriters, SpacedTexts)
{
    std::ostringstream out;
    WriteSpacedTexts({"t", "x"}, out);
    EXPECT_EQ(out.str(), "t x ");
    std::ostringstream none;
    WriteSpacedTexts({}, none);
    EXPECT_EQ(none.str(), "");
}

// A stream buffer that counts flushes, to see that every finished head line is handed on.
class CountingBuffer : public std::stringbuf {
public:
    int syncs = 0;

protected:
    int sync() override
    {
        // A stream flush reaches the buffer through this virtual call, whereas a plain newline
        // character would leave the count at 0.
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(ResultHeadWriters, EachLineIsFlushed)
{
    CountingBuffer buffer;
    std::ostream out(&buffer);
    WriteNameUnitLines({"a", "b"}, {"[m]", "[s]"}, out);
    EXPECT_EQ(buffer.syncs, 2);
    EXPECT_EQ(buffer.str(), "a [m]\nb [s]\n");
}

}  // namespace
