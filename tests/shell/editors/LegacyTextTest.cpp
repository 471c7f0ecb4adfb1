// The text services of the legacy editor and of model-text fields, without widgets.
#include <gtest/gtest.h>

#include <string>

#include "shell/editors/LegacyText.h"

using namespace legacy;

TEST(LegacyText, UpperCasingInCodePage1251)
{
    // Digits, punctuation and the capitals 192..223 stay; a..z and 224..255 lose 32; ё (184) becomes Ё (168).
    std::string text = "az09,.;\xC0\xDF\xE0\xFF\xB8\xA8\x80\x7F";
    ToUpperCp1251(text);
    EXPECT_EQ(text, "AZ09,.;\xC0\xDF\xC0\xDF\xA8\xA8\x80\x7F");
    EXPECT_EQ(ToUpperCopyCp1251("\xB8\xEA"), "\xA8\xCA");
    EXPECT_EQ(ToLowerCopyCp1251("A\xC0\xA8"), "a\xE0\xB8");
}

TEST(LegacyText, WordAtPosition)
{
    struct Case {
        const char* text;
        int position;
        const char* word;
        int start;
    } cases[] = {
        {"scalar a = 5;", 8, "a", 7},  // the word ending before the position
        {"body.pt", 7, "body.pt", 0},  // a dotted name is one word
        {"a= ", 3, "a", 0},            // a single space before the caret is skipped
        {"f(x,len=", 7, "len", 4},     // a key inside an argument list
        {"", 0, "", -1},               // nothing
    };
    for (const Case& c : cases) {
        const EditorWord word = WordAtPosition(QString::fromUtf8(c.text), c.position);
        EXPECT_EQ(word.text.toStdString(), c.word) << c.text;
        EXPECT_EQ(word.start, c.start) << c.text;
    }
}

TEST(LegacyText, ErrorMarks)
{
    const QString text = QStringLiteral("scalar a = 5;\nscalar bb = q;\n\nx");
    // A token: the word that ends before the column.
    ErrorMark mark = ErrorMarkRange(text, 1, 13);
    EXPECT_EQ(text.mid(mark.start, mark.end - mark.start), QStringLiteral("q"));
    EXPECT_EQ(mark.caret, 14 + 13);
    // A line beyond the text is the last line.
    mark = ErrorMarkRange(text, 40, 1);
    EXPECT_EQ(text.mid(mark.start, mark.end - mark.start), QStringLiteral("x"));
    // A ';' between the position and the token marks the statement from the line start.
    mark = ErrorMarkRange(text, 2, 0);
    EXPECT_EQ(mark.start, mark.end);  // an empty line: only the caret moves
    mark = ErrorMarkRange(QStringLiteral("a = 1; b"), 0, 7);
    EXPECT_EQ(mark.start, 0);
    EXPECT_EQ(mark.end, 7);
    // A negative column marks the statement.
    mark = ErrorMarkRange(text, 1, -1);
    EXPECT_EQ(text.mid(mark.start, mark.end - mark.start), QStringLiteral("scalar bb = q;"));
    // Characters that code page 1251 lacks are no column of the reader's (it drops them).
    const QString wide = QString::fromUtf8("/* \xF0\x9F\x98\x80\xCE\xB1 */ scalar b = qq;");
    mark = ErrorMarkRange(wide, 0, 20);
    EXPECT_EQ(wide.mid(mark.start, mark.end - mark.start), QStringLiteral("qq"));
}

TEST(LegacyText, InlineStatementsAreLinks)
{
    const QString text = QStringLiteral(
        "scalar a = 1;\n/* inline x; */ inline file \"a;b.mlr\";\n// inline y;\ninlined z = 2;\n inline(\"c\") ;");
    const auto ranges = InlineLinkRanges(text, QStringLiteral("inline"));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(text.mid(ranges[0].first, ranges[0].second - ranges[0].first), QStringLiteral("inline file \"a;b.mlr\""));
    EXPECT_EQ(text.mid(ranges[1].first, ranges[1].second - ranges[1].first), QStringLiteral("inline(\"c\") "));
}

TEST(LegacyText, TestProjectPath)
{
    struct Case {
        std::string text;
        std::string path;
        std::string expected;
    } cases[] = {
        // The same length: overwritten, no ';' added.
        {"set __test_project = \"abcd\";x", "wxyz", "set __test_project = \"wxyz\";x"},
        // Shorter: quote, ';' and blanks up to and including the old ';' (a second ';' would be an empty
        // statement, which the model reader refuses); the text keeps its length.
        {"set __test_project = \"abcdef\";x", "ab", "set __test_project = \"ab\";    x"},
        {"set __test_project = \"abcdef\";\nscalar a = 1;", "abcde", "set __test_project = \"abcde\"; \nscalar a = 1;"},
        // Shorter, with the old closing quote ending the text.
        {"__test_project = \"abcdef\"", "ab", "__test_project = \"ab\";   "},
        // Longer: rebuilt; what follows the old ';' is kept.
        {"set __test_project = \"ab\";\nnext", "abcdef", "set __test_project = \"abcdef\";\nnext"},
        // Blanks, "*" and "/" between the name and '='.
        {"__test_project /**/ = \"ab\";", "xy", "__test_project /**/ = \"xy\";"},
        // A longer path keeps a character after the old quote that is not its ';'.
        {"__test_project = \"ab\" ;", "abc", "__test_project = \"abc\"; ;"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_TRUE(SubstituteTestProjectPath(text, c.path)) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
    std::string missing = "set __test_project = \"ab;";
    EXPECT_FALSE(SubstituteTestProjectPath(missing, "x"));
    EXPECT_EQ(missing, "set __test_project = \"ab;");
}

TEST(LegacyText, FileNamesAndLineWidth)
{
    EXPECT_EQ(WithExtension(QStringLiteral("/w/car.mlr"), QStringLiteral("tmp")), QStringLiteral("/w/car.tmp"));
    // A '.' in a folder name never moves the file.
    EXPECT_EQ(WithExtension(QStringLiteral("/w/v1.2/car"), QStringLiteral("bak")), QStringLiteral("/w/v1.2/car.bak"));
    EXPECT_EQ(FileExtension(QStringLiteral("/w/v1.2/car")), QString());
    EXPECT_EQ(FileNamePart(QStringLiteral("c:\\a\\b.tmp")), QStringLiteral("b.tmp"));
    EXPECT_FALSE(IsAcceptedLineWidth(0));
    EXPECT_FALSE(IsAcceptedLineWidth(-5));
    EXPECT_FALSE(IsAcceptedLineWidth(70000));
    EXPECT_TRUE(IsAcceptedLineWidth(20));
    EXPECT_TRUE(IsAcceptedLineWidth(1000));
}

TEST(LegacyText, Search)
{
    const QString text = QStringLiteral("Abc abc xabc abc");
    EXPECT_EQ(FindInText(text, QStringLiteral("abc"), kFindDown | kFindMatchCase, 0, 16), 4);
    EXPECT_EQ(FindInText(text, QStringLiteral("abc"), kFindDown, 0, 16), 0);
    EXPECT_EQ(FindInText(text, QStringLiteral("abc"), kFindDown | kFindWholeWord, 5, 16), 13);
    EXPECT_EQ(FindInText(text, QStringLiteral("abc"), kFindMatchCase, 16, 0), 13);  // up: the last one
    EXPECT_EQ(FindInText(text, QStringLiteral("abc"), kFindMatchCase, 12, 0), 9);
    EXPECT_EQ(FindInText(text, QStringLiteral("zz"), kFindDown, 0, 16), -1);
}
