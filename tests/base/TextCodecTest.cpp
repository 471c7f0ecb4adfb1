#include <gtest/gtest.h>

#include <string>

#include "base/TextCodec.h"

TEST(TextCodec, EveryMappedByteSurvivesTheRoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // the one byte without a character
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(fromUtf8(toUtf8(one)), one) << "byte " << b;
    }
}

TEST(TextCodec, KnownCharacters)
{
    struct Case {
        std::string cp1251;
        std::string utf8;
    };
    const Case cases[] = {
        {"\xA8", "\xD0\x81"},              // Ё
        {"\xC0\xFF", "\xD0\x90\xD1\x8F"},  // А я
        {"\xB9", "\xE2\x84\x96"},          // №
        {"\x88", "\xE2\x82\xAC"},          // euro sign
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(fromUtf8(c.utf8), c.cp1251);
    }
}

TEST(TextCodec, WhatWindows1251LacksIsSkipped)
{
    EXPECT_EQ(fromUtf8("a\xE4\xB8\xAD"
                       "b"),
              "ab");  // a CJK character
    EXPECT_EQ(fromUtf8("a\xF0\x9F\x98\x80"
                       "b"),
              "ab");  // an emoji (four bytes)
    EXPECT_EQ(fromUtf8("a\x80\xC3"
                       "b"),
              "ab");                    // stray continuation, cut sequence
    EXPECT_EQ(fromUtf8("a\xD0"), "a");  // truncated at the end
    EXPECT_EQ(toUtf8("a\x98"
                     "b"),
              "ab");
}

// Malformed UTF-8 is skipped, never read as a character: an overlong form (a second spelling of an ASCII or a
// Cyrillic character, or of NUL) gives nothing, and a sequence cut short gives nothing while the byte that cut
// it is read as itself, at the end of the text as inside it.
TEST(TextCodec, MalformedSequencesAreSkippedAndTheirNeighboursKept)
{
    const struct {
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        {"a\xC1\x81z", "az"},          // overlong A
        {"a\xC0\x80z", "az"},          // overlong NUL
        {"a\xC0\xAFz", "az"},          // overlong /
        {"a\xE0\x81\x81z", "az"},      // three-byte overlong A
        {"a\xE0\x90\x90z", "az"},      // three-byte overlong of U+0410 (А, C0 in 1251)
        {"a\xF0\x80\x81\x81z", "az"},  // four-byte overlong A
        {"a\xE2z", "az"},              // cut short by the last byte
        {"a\xE2zy", "azy"},            // cut short inside the text
        {"a\xF0\x9Fz", "az"},          // four bytes cut after two
        {"a\xE2\x80", "a"},            // cut short by the end
        {"\xD0\x90\xD0", "\xC0"},      // А, then a lead byte alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf8(c.utf8), c.cp1251) << c.utf8;
}
