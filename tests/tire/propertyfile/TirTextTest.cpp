// The text rules of tire property files: number and integer tokens, quoted texts, comments and line ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tire/propertyfile/TirText.h"

namespace {

using Mekvora::Tire::PropertyFile::TirError;
using Mekvora::Tire::PropertyFile::TirScanner;

TEST(TirTextTest, RealNumberTokens)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
        std::size_t consumed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"42", true, 42, 2},
        {"-0.125", true, -0.125, 6},
        {".5", true, 0.5, 2},
        {"5.", true, 5, 2},
        {"+3", true, 3, 2},
        {"1e3", true, 1000, 3},
        {"2.5E-2", true, 0.025, 6},
        {"1e+2x", true, 100, 4},
        {"1e", true, 1, 1},
        {"7ex", true, 7, 1},
        {"inf", true, inf, 3},
        {"-Infinity", true, -inf, 9},
        {"INF ", true, inf, 3},
        {"1e999", true, inf, 5},
        {"1e-999", true, 0, 6},
        {"- 1", false, 0, 0},
        {"+-1", false, 0, 0},
        {".", false, 0, 0},
        {"-.e1", false, 0, 0},
        {"e5", false, 0, 0},
        {"x", false, 0, 0},
        {"", false, 0, 0},
        {"  \n $ c\n 8", true, 8, 10},
    };
    for (const Case& c : cases) {
        TirScanner scan(c.text);
        double value = -1;
        EXPECT_EQ(scan.realNumber(value), c.ok) << c.text;
        EXPECT_EQ(scan.position(), c.consumed) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    TirScanner nan("NaN");
    double value = 0;
    EXPECT_TRUE(nan.realNumber(value));
    EXPECT_TRUE(std::isnan(value));
}

TEST(TirTextTest, IntegerTokens)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"+7", true, 7},
        {"007", true, 7},
        {"-12", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"-", false, 0},
        {"1.5", true, 1},
    };
    for (const Case& c : cases) {
        TirScanner scan(c.text);
        std::int32_t value = -1;
        EXPECT_EQ(scan.integer(value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(scan.position(), 0u) << c.text;
        }
    }
}

TEST(TirTextTest, QuotedTexts)
{
    std::string out;
    TirScanner escapes(" 'a\\'b\\\\c$\nd' rest");
    ASSERT_TRUE(escapes.quotedText(out));
    EXPECT_EQ(out, "a'b\\c$\nd");
    TirScanner empty("''");
    ASSERT_TRUE(empty.quotedText(out));
    EXPECT_EQ(out, "");
    TirScanner none("abc");
    EXPECT_FALSE(none.quotedText(out));
    EXPECT_EQ(none.position(), 0u);
    TirScanner open("'abc");
    EXPECT_THROW(open.quotedText(out), TirError);
    TirScanner escape("'a\\b'");
    EXPECT_THROW(escape.quotedText(out), TirError);
}

TEST(TirTextTest, BlanksCommentsAndLineNumbers)
{
    // 0x85 and 0xA0 are not blanks; VT, FF and CR end lines, CR LF counts once.
    TirScanner scan("\t\v\f\r\n (x\n{y}\n\x85");
    scan.skip();
    EXPECT_EQ(scan.position(), 13u);
    EXPECT_EQ(scan.lineOf(13), 6u);
    TirScanner a0("\xA0");
    a0.skip();
    EXPECT_EQ(a0.position(), 0u);
}

// The excerpt of a diagnostic shows a UTF-8 text (a Russian title line) as written; bytes that form no UTF-8
// character (a lone lead byte, a cut sequence, an overlong form, a surrogate) and control bytes show as "?", and the
// excerpt is cut after 40 characters, never inside one.
TEST(TirTextTest, ExcerptsKeepUtf8CharactersWhole)
{
    struct Case {
        const char* text;
        const char* excerpt;
    };
    const Case cases[] = {
        {"\xD0\xA8\xD0\xB8\xD0\xBD\xD0\xB0 205/55 R16\n", "\xD0\xA8\xD0\xB8\xD0\xBD\xD0\xB0 205/55 R16"},
        {"a\xE2\x82\xAC\xF0\x9F\x98\x80"
         "b",
         "a\xE2\x82\xAC\xF0\x9F\x98\x80"
         "b"},
        {"\xEF\xBB\xBF[MODEL]", "\xEF\xBB\xBF[MODEL]"},
        {"x\xD0", "x?"},
        {"\xD0x", "?x"},
        {"\xC0\xAF\xE0\x80\xAF", "?????"},
        {"\xED\xA0\x80", "???"},
        {"\xF4\x90\x80\x80", "????"},
        {"\x01\x7F\xFF", "???"},
    };
    for (const Case& c : cases) {
        TirScanner scan(c.text);
        EXPECT_EQ(scan.excerptAt(0), c.excerpt) << c.text;
    }
    std::string cyrillic;
    for (int i = 0; i < 45; ++i)
        cyrillic += "\xD0\x96";
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "\xD0\x96";
    EXPECT_EQ(TirScanner(cyrillic).excerptAt(0), forty + "...");
    EXPECT_EQ(TirScanner(forty + "\n").excerptAt(0), forty);
}

}  // namespace
