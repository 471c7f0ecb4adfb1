/*
 * Feeds short texts to the lexer and compares the tokens, codes, positions and comments it gives
 * back; the last test does the same for two number formatters. In the lexer tests a text is
 * wrapped in a saSFile, opened, and handed by pointer to a dmsLexer, so the source has to outlive
 * the reading. Each NextToken call returns 0 or a code and leaves its token in the lexer's own
 * fields, which is why the checks stand between calls. Tests that need only kinds and the final
 * code go through Lex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/language/dmsErrorTF.h"
#include "model/language/dmsLexer.h"

namespace {

struct Lexed {
    // One entry for each NextToken call, the failing one included.
    std::vector<std::uint32_t> kinds;
    int lastCode = 0;
};

// Reads tokens until the end or the first failure.
Lexed Lex(const std::string& text, bool unitsMode = false)
{
    saSFile source(text);
    source.Open();
    dmsLexer lexer;
    lexer.unitsMode = unitsMode;
    lexer.SetSource(&source);
    Lexed out;
    // The bound ends the loop even if no call fails; lastCode then stays 0, which matches no
    // expected code below.
    for (int i = 0; i < 64; ++i) {
        const int rc = lexer.NextToken();
        // Stored before the code is looked at, so the last entry is the kind left by the failing
        // call. For "abc" the first call already returns 4, which gives {TK_NAME} and not an empty
        // list.
        out.kinds.push_back(lexer.kind);
        if (rc) {
            out.lastCode = rc;
            break;
        }
    }
    return out;
}

using K = std::vector<std::uint32_t>;

TEST(Lexer, TokenKinds)
{
    // Code 15 together with TK_END is the ordinary end of a text. Some spellings share a kind:
    // "<=" and "->" are both 21, ">" and "!" both 22. A token can also swallow its neighbour: "sin
    // (" is one TK_BUILTIN with no TK_LPAREN after it, "a.b[" is one TK_LBRACKET, and in "x ]" the
    // name gives no token of its own.
    const struct {
        const char* text;
        K kinds;
        int code;
    } cases[] = {
        {"abc;", {TK_NAME, TK_SEMICOLON, TK_END}, 15},
        {"<= -> ! != == > >= < =;", {21, 21, 22, 25, 24, 22, 23, 20, 12, 11, 14}, 15},
        {"yes: ;", {TK_FLAG, TK_SEMICOLON, TK_END}, 15},
        {"aT.B_tire;", {TK_DOTTED, TK_SEMICOLON, TK_END}, 15},
        {"foo (x);", {TK_NAME, TK_LPAREN, TK_NAME, TK_RPAREN, TK_SEMICOLON, TK_END}, 15},
        {"sin (x);", {TK_BUILTIN, TK_NAME, TK_RPAREN, TK_SEMICOLON, TK_END}, 15},
        {"a.b[1]", {TK_LBRACKET, TK_NUMBER, TK_RBRACKET, TK_END}, 15},
        {"x ]. ;", {TK_RBRACKET, TK_MEMBER_DOT, TK_SEMICOLON, TK_END}, 15},
        {"& | ~ * / + - , ( );", {26, 27, 30, 17, 13, 15, 16, 10, 7, 8, 11, 14}, 15},
        {"#scalar ;", {TK_PARAM_WORD, TK_SEMICOLON, TK_END}, 15},
        {"abc", {TK_NAME}, 4},
        {"abc  \n ", {TK_NAME}, 4},
        {"a~b;", {TK_NAME}, 24},
        {"#1", {TK_NONE}, 32},
        {"?", {TK_NONE}, 5},
        {"\"open", {TK_STRING}, 46},
        {"/* open", {TK_END}, 4},
        {"/# a; b; c;", {TK_END}, 15},
        {"// x\n;", {TK_SEMICOLON, TK_END}, 15},
        {"/\\ x\n;", {TK_SEMICOLON, TK_END}, 15},
        {"\xFF\xFE;", {TK_NAME, TK_SEMICOLON, TK_END}, 15},  // 0xFF is a letter, not the end
    };
    for (const auto& c : cases) {
        const Lexed lexed = Lex(c.text);
        EXPECT_EQ(lexed.kinds, c.kinds) << c.text;
        EXPECT_EQ(lexed.lastCode, c.code) << c.text;
    }
    // Zero bytes between tokens are white space.
    EXPECT_EQ(Lex(std::string("a \0 ;", 5)).kinds, (K{TK_NAME, TK_SEMICOLON, TK_END}));
}

TEST(Lexer, TokenTextsAndFunctionIds)
{
    saSFile source("sin (x) pow(1,2) foo(z) a.b [ c [ \"two\nlines\" #word yes:;");
    source.Open();
    dmsLexer lexer;
    lexer.SetSource(&source);
    std::vector<std::string> seen;
    while (lexer.NextToken() == 0) {
        std::string item = std::to_string(lexer.kind);
        if (lexer.kind == TK_NAME || lexer.kind == TK_DOTTED || lexer.kind == TK_STRING || lexer.kind == TK_FLAG ||
            lexer.kind == TK_PARAM_WORD || lexer.kind == TK_BUILTIN || lexer.kind == TK_LBRACKET)
            item += ":" + lexer.text;
        // The id is compared for built-in functions and for "foo", a plain name before a
        // parenthesis, which gets 1.
        if (lexer.kind == TK_BUILTIN || (lexer.kind == TK_NAME && lexer.text == "foo"))
            item += ":" + std::to_string(lexer.functionId);
        seen.push_back(item);
    }
    // "pow(" consumes its parenthesis, so 2 follows 18 directly, while "foo(" leaves a separate 7.
    // A blank before the bracket matters for dotted names only: "a.b [" gives 4 and then 28 with
    // the same text, but "c [" gives just 28.
    EXPECT_EQ(seen, (std::vector<std::string>{"18:sin:201", "3:x", "8", "18:pow:212", "2", "10", "2", "8", "3:foo:1",
                                              "7", "3:z", "8", "4:a.b", "28:a.b", "28:c", "1:two\nlines", "19:word",
                                              "6:yes:", "11"}));
    EXPECT_EQ(lexer.reader.line, 2u);  // the string spans a line end

    // A pushed-back token comes again with its fields, then reading goes on.
    saSFile again("#word yes:;");
    again.Open();
    lexer.SetSource(&again);
    lexer.NextToken();
    lexer.NextToken();
    // Besides queuing "yes:" again, this makes the token before it current, so kind and text
    // describe "#word" until the next call.
    lexer.PushBack();
    EXPECT_EQ(lexer.kind, TK_PARAM_WORD);
    EXPECT_EQ(lexer.text, "word");
    ASSERT_EQ(lexer.NextToken(), 0);
    EXPECT_EQ(lexer.kind, TK_FLAG);
    EXPECT_EQ(lexer.text, "yes:");
    ASSERT_EQ(lexer.NextToken(), 0);
    EXPECT_EQ(lexer.kind, TK_SEMICOLON);
}

// For rows with a nonzero code, value and unitFactor are fillers that are not compared.
struct NumberCase {
    const char* text;
    int code;
    double value;
    // The factor is kept apart from the number: "2 [mm]" reads as 2 with factor 0.001, not as
    // 0.002.
    double unitFactor;
};

TEST(Lexer, Numbers)
{
    // Overflow and underflow differ: 1e400 is refused with 47, while 1e-400 quietly becomes 0. The
    // exponents 2147483647 and 2147483648 lie on both sides of the 32-bit signed limit and must
    // give the same code.
    const NumberCase cases[] = {
        {"15[kg];", 0, 15, 1},
        {"15 [ kg ];", 0, 15, 1},
        {"2\n [mm];", 0, 2, 0.001},
        {"0.3;", 0, 0.3, 1},  // the double nearest to 0.3
        {".5;", 0, 0.5, 1},
        {"1.e3;", 0, 1000, 1},
        {"5. ;", 0, 5, 1},
        {"2.5E-3;", 0, 0.0025, 1},
        {"0.4 [];", 0, 0.4, 1},
        {"123456789012345678901234567890;", 0, 1.2345678901234568e29, 1},
        {"1e-400;", 0, 0.0, 1},
        {"1e214748364;", 47, 0, 1},
        {"1e2147483647;", 47, 0, 1},
        {"1e2147483648;", 47, 0, 1},
        {"1e400;", 47, 0, 1},
        {"1.);", 3, 0, 1},
        {"2E;", 3, 0, 1},
        {"2E+x;", 3, 0, 1},
        {".;", 3, 0, 1},
        {"2e.5;", 15, 0, 1},
        {"3 [k-g];", 35, 0, 1},
        {"3 [k.g];", 35, 0, 1},
        {"3 [zz];", 35, 0, 1},
        {"3 [kg;", 56, 0, 1},
        {"3 [kg", 15, 0, 1},
    };
    for (const auto& c : cases) {
        saSFile source(c.text);
        source.Open();
        dmsLexer lexer;
        lexer.SetSource(&source);
        const int rc = lexer.NextToken();
        EXPECT_EQ(rc, c.code) << c.text;
        if (rc == 0) {
            EXPECT_EQ(lexer.kind, TK_NUMBER) << c.text;
            // Exact comparison, so a result one bit off fails; the factor below is allowed a small
            // rounding difference.
            EXPECT_EQ(lexer.number, c.value) << c.text;
            EXPECT_DOUBLE_EQ(lexer.unit.factor, c.unitFactor) << c.text;
            // The semicolon has to come next, which proves that the bracketed unit was consumed as
            // part of the number.
            EXPECT_EQ(lexer.NextToken(), 0) << c.text;
            EXPECT_EQ(lexer.kind, TK_SEMICOLON) << c.text;
        }
    }
}

TEST(Lexer, UnitsModeReadsInfinityOnlyAfterASign)
{
    saSFile source("- inf [m] + inf ;");
    source.Open();
    dmsLexer lexer;
    lexer.unitsMode = true;
    lexer.SetSource(&source);
    ASSERT_EQ(lexer.NextToken(), 0);
    EXPECT_EQ(lexer.kind, TK_MINUS);
    ASSERT_EQ(lexer.NextToken(), 0);
    EXPECT_EQ(lexer.kind, TK_NUMBER);
    // True for either sign, as the minus was delivered as its own token.
    EXPECT_TRUE(std::isinf(lexer.number));
    EXPECT_EQ(lexer.text, "m");
    ASSERT_EQ(lexer.NextToken(), 0);
    EXPECT_EQ(lexer.kind, TK_PLUS);
    // "inf" followed by blanks then ";" has no unit, which units mode requires of names.
    EXPECT_EQ(lexer.NextToken(), 0);
    EXPECT_TRUE(std::isinf(lexer.number));
    EXPECT_EQ(Lex("x [m] y;", true).lastCode, 35);
    EXPECT_EQ(Lex("inf ;").kinds.front(), TK_NAME);
}

TEST(Lexer, CommentsAreKeptWithTheirOpeningAndLinePlacement)
{
    saSFile source("a // one\n// two\n/* three */ b /\\ dropped\n/# rest ;");
    source.Open();
    dmsLexer lexer;
    std::vector<std::string> comments;
    // A leading line end in the text tells that the comment begins its line: "// one" follows a
    // name and has none. The "/\" comment is skipped without a call, and "/#" takes everything up
    // to the end, semicolon included.
    lexer.onComment = [&](const std::string& text) { comments.push_back(text); };
    lexer.SetSource(&source);
    std::vector<std::uint32_t> kinds;
    while (lexer.NextToken() == 0)
        kinds.push_back(lexer.kind);
    EXPECT_EQ(kinds, (K{TK_NAME, TK_NAME}));
    EXPECT_EQ(comments, (std::vector<std::string>{"// one", "\n// two", "\n/* three */", "\n/# rest ;"}));

    comments.clear();
    // The handler stays installed, so an empty list shows that the flag alone silences it.
    lexer.keepComments = false;
    saSFile again("// x\n;");
    again.Open();
    lexer.SetSource(&again);
    lexer.NextToken();
    EXPECT_TRUE(comments.empty());
}

TEST(Lexer, BlockCommentAtTheStatementMarkMovesTheMark)
{
    saSFile source("/* c */ x;");
    source.Open();
    dmsLexer lexer;
    lexer.SetSource(&source);
    lexer.MarkStatement();
    ASSERT_EQ(lexer.NextToken(), 0);
    // The comment fills offsets 0 to 6, so the mark moves to 7, the blank before the name.
    EXPECT_EQ(lexer.statementStart, 7);
    ASSERT_EQ(lexer.NextToken(), 0);
    // Neither that blank nor the closing semicolon is part of the result.
    EXPECT_EQ(lexer.SourceTextSinceMark(), "x");
}

TEST(Lexer, BracketTextKeepsNestedBrackets)
{
    // The opening bracket is consumed with the name, so reading starts right after it. One inner
    // pair is kept as text; a bracket in first place gives 54 and a second level of nesting gives
    // 1.
    const struct {
        const char* text;
        int code;
        const char* inner;
    } cases[] = {
        {"x[a[b]c] ;", 0, "a[b]c"}, {"x[N1_R-1+~];", 0, "N1_R-1+~"}, {"x[[1]];", 54, ""},
        {"x[abc", 56, ""},          {"x[a[[b]]];", 1, ""},
    };
    for (const auto& c : cases) {
        saSFile source(c.text);
        source.Open();
        dmsLexer lexer;
        lexer.SetSource(&source);
        ASSERT_EQ(lexer.NextToken(), 0) << c.text;
        ASSERT_EQ(lexer.kind, TK_LBRACKET) << c.text;
        std::string inner;
        EXPECT_EQ(lexer.ReadBracketText(inner), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_EQ(inner, c.inner) << c.text;
        }
    }
}

TEST(Lexer, PositionsCountLinesTabsAndPeeksConsumeNothing)
{
    saSFile source("\tab;\n\n  cd ;");
    source.Open();
    dmsLexer lexer;
    lexer.SetSource(&source);
    lexer.NextToken();
    EXPECT_EQ(lexer.reader.line, 1u);
    EXPECT_EQ(lexer.reader.column, 4);  // tab, a, b read; the semicolon is put back
    lexer.NextToken();
    int c = 0;
    // The peek looks past two line ends to find the letter, yet line and column stay just after
    // the semicolon.
    ASSERT_EQ(lexer.PeekChar(c), 0);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(lexer.reader.line, 1u);
    EXPECT_EQ(lexer.reader.column, 5);
    lexer.NextToken();
    EXPECT_EQ(lexer.text, "cd");
    EXPECT_EQ(lexer.reader.line, 3u);
    // Lines are numbered from 1 and the text has three, so 4 and 0 are both out of range.
    EXPECT_TRUE(lexer.SeekLine(3));
    EXPECT_FALSE(lexer.SeekLine(4));
    EXPECT_FALSE(lexer.SeekLine(0));
}

TEST(Lexer, RawReaders)
{
    saSFile source("= Body 1 ;rest");
    source.Open();
    dmsLexer lexer;
    lexer.SetSource(&source);
    lexer.NextToken();
    // Blanks are dropped while collecting, so "Body 1" becomes "Body1". The second call finds no
    // semicolon after "rest" and returns 18.
    ASSERT_EQ(lexer.ReadRestOfStatement(), 0);
    EXPECT_EQ(lexer.kind, TK_REST);
    EXPECT_EQ(lexer.text, "Body1");
    EXPECT_EQ(lexer.ReadRestOfStatement(), 18);

    saSFile items("(a, b\t)tail");
    items.Open();
    lexer.SetSource(&items);
    lexer.NextToken();
    std::string out;
    // The stop character is included in the result; the space is kept but the tab is not. A
    // missing stop character throws instead of returning a code.
    lexer.ReadUpTo(')', out);
    EXPECT_EQ(out, "a, b)");
    EXPECT_THROW(lexer.ReadUpTo(')', out), dmsErrorTF);
}

TEST(Lexer, PushedSourceIsReadAndTheOuterOneResumes)
{
    saSFile outer("a\nb c;");
    saSFile inner("x;");
    outer.Open();
    inner.Open();
    dmsLexer lexer;
    lexer.SetSource(&outer);
    lexer.NextToken();
    ASSERT_EQ(lexer.text, "a");
    const auto line = lexer.reader.line;
    const auto column = lexer.reader.column;
    // The returned state holds the outer position and must be handed back to PopSource, which
    // restores it and returns the outer source.
    auto saved = lexer.PushSource(&inner);
    lexer.NextToken();
    EXPECT_EQ(lexer.text, "x");
    EXPECT_EQ(lexer.reader.line, 1u);
    EXPECT_EQ(lexer.PopSource(std::move(saved)), &outer);
    EXPECT_EQ(lexer.reader.line, line);
    EXPECT_EQ(lexer.reader.column, column);
    lexer.NextToken();
    EXPECT_EQ(lexer.text, "b");
}

TEST(NumberFormats, WidthAndPrecisionAndBounds)
{
    char buffer[32];
    FormatExponent(12, 5, 1234.5, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, " 1.23450e+03");
    FormatFixed(8, 2, 3.14159, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "    3.14");
    char small[16];
    // Filled with nonzero bytes so that the length below can only come from a terminator the
    // formatter wrote.
    std::memset(small, 'x', sizeof small);
    // The full text would need over 300 characters; 15 fit beside the terminator.
    FormatFixed(2, 2, 1e300, small, sizeof small);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);  // cut, not written past the end
    FormatExponent(30, 20, -1e300, buffer, sizeof buffer);
    EXPECT_LT(std::strlen(buffer), sizeof buffer);
}

}  // namespace
