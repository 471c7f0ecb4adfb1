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
