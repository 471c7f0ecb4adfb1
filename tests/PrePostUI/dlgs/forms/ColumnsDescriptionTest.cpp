// The column description of form tables read without Qt: columns, keys, the three kinds of value and lists.
#include <gtest/gtest.h>

#include "PrePostUI/dlgs/forms/ColumnsDescription.h"

using vd::window::ColumnDescription;
using vd::window::parseColumnsDescription;
using vd::window::parseDescriptionList;

TEST(ColumnsDescription, AComboColumnThenAFreeColumnWithUnits)
{
    const auto columns =
        parseColumnsDescription("widget=vdComboBox,title=Тип,items=[\"А\",\"Б\"];;title=Значение,unit=[\"м\",\"мм\"]");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].kind, 1);
    EXPECT_EQ(columns[0].title, "Тип");
    EXPECT_EQ(columns[0].items, (std::vector<std::string>{"А", "Б"}));
    EXPECT_TRUE(columns[0].units.empty());
    EXPECT_EQ(columns[1].kind, 0);
    EXPECT_EQ(columns[1].title, "Значение");
    EXPECT_EQ(columns[1].units, (std::vector<std::string>{"м", "мм"}));
    EXPECT_TRUE(columns[1].items.empty());
}

TEST(ColumnsDescription, PairsSeparatedBySemicolonsCloseAColumnAtEverySecondOne)
{
    // Every second ";" closes the column before the pair it ends is read: the combo kind stays in a column of its
    // own and the title goes with the items.
    const auto columns =
        parseColumnsDescription("widget=vdComboBox;title=Тип;items=[\"А\",\"Б\"];;title=Значение;unit=[\"м\",\"мм\"]");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].kind, 1);
    EXPECT_EQ(columns[0].title, "");
    EXPECT_EQ(columns[1].title, "Тип");
    EXPECT_EQ(columns[1].items.size(), 2u);
    EXPECT_EQ(columns[2].title, "Значение");
    EXPECT_EQ(columns[2].units.size(), 2u);
}

TEST(ColumnsDescription, ThreeColumnsWithSingleSemicolonsGiveTwo)
{
    const auto columns = parseColumnsDescription("title=A,object=a;title=B,object=b;title=C,object=c");
    ASSERT_EQ(columns.size(), 2u);
    // The first ";" closes nothing: the first column takes the second one's pairs up to its last.
    EXPECT_EQ(columns[0].title, "B");
    EXPECT_EQ(columns[0].object, "a");
    EXPECT_EQ(columns[1].title, "C");
    EXPECT_EQ(columns[1].object, "c");
}

TEST(ColumnsDescription, ValuesKeysAndEnds)
{
    const struct {
        const char* text;
        std::size_t columns;
        const char* title;
        const char* object;
    } cases[] = {
        {"title=Длина", 1, "Длина", ""},                // a bare value at the end keeps its last character
        {"title = Длина ", 1, " Длина ", ""},           // keys are trimmed, bare values are not
        {"title=\"a,b;c\",object=x", 1, "a,b;c", "x"},  // quotes hold separators
        {"title=[a\"b]", 1, "a\"b", ""},                // quotes inside brackets are plain
        {"a=b=c,title=T", 1, "T", ""},                  // the last "=" splits; an unknown key is ignored
        {"Title=T,object", 1, "", ""},                  // keys are case-sensitive; a pair without "=" is ignored
        {"", 0, "", ""},
        {"title=\"open", 0, "", ""},  // ends inside quotes: no last column
        {"title=[open", 0, "", ""},   // ends inside brackets
        {"widget=QLineEdit,title=T", 1, "T", ""},
    };
    for (const auto& c : cases) {
        const auto columns = parseColumnsDescription(c.text);
        ASSERT_EQ(columns.size(), c.columns) << c.text;
        if (c.columns) {
            EXPECT_EQ(columns[0].title, c.title) << c.text;
            EXPECT_EQ(columns[0].object, c.object) << c.text;
            EXPECT_EQ(columns[0].kind, 0) << c.text;
        }
    }
}

TEST(ColumnsDescription, UnquotedListElementsAreTakenTrimmed)
{
    EXPECT_EQ(parseDescriptionList("м, мм"), (std::vector<std::string>{"м", "мм"}));
    EXPECT_EQ(parseDescriptionList("\"м\",\"мм\""), (std::vector<std::string>{"м", "мм"}));
    EXPECT_EQ(parseDescriptionList("\" a \", b"), (std::vector<std::string>{" a ", "b"}));
    EXPECT_EQ(parseDescriptionList("\"x,y\""), (std::vector<std::string>{"x,y"}));
    EXPECT_TRUE(parseDescriptionList("").empty());
    const auto columns = parseColumnsDescription("title=L,unit=[м, мм]");
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].units, (std::vector<std::string>{"м", "мм"}));
}
