// The rules of the picture-menu columns, the child prompt's typing, the linked window sizes and the object
// manager's labels, each from hand-counted cases.
#include <gtest/gtest.h>

#include "shell/objmenu/SmallDialogRules.h"

using namespace objmenu;

TEST(PictureMenuColumns, ColumnsByCountAndGroups)
{
    EXPECT_EQ(PictureMenuColumns(5, std::vector<bool>(5, false)), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(PictureMenuColumns(13, std::vector<bool>(13, false)), (std::vector<int>{4, 4, 4, 1}));
    EXPECT_EQ(PictureMenuColumns(4, std::vector<bool>(4, false)), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(PictureMenuColumns(12, std::vector<bool>(12, false)), (std::vector<int>{3, 3, 3, 3}));
    // A group start opens a new column even when the current one is not full.
    EXPECT_EQ(PictureMenuColumns(6, {false, true, false, false, false, false}), (std::vector<int>{1, 2, 2, 1}));
}

TEST(ChildPrompt, TypingSelectsByPrefixAndClosesOnBadInput)
{
    ChildPromptState prompt({"xa", "xb", "y1"});
    EXPECT_TRUE(prompt.Character('x'));
    EXPECT_EQ(prompt.selection(), 0);  // the first match, xa
    EXPECT_TRUE(prompt.Character('b'));
    EXPECT_EQ(prompt.selection(), 1);
    EXPECT_TRUE(prompt.Character('q'));
    EXPECT_EQ(prompt.selection(), -1);  // no match clears the selection
    EXPECT_TRUE(prompt.Backspace());
    EXPECT_EQ(prompt.typed(), "xb");
    EXPECT_TRUE(prompt.Backspace());
    EXPECT_TRUE(prompt.Backspace());
    EXPECT_TRUE(prompt.open());
    EXPECT_FALSE(prompt.Backspace());  // Backspace on an empty text closes
    EXPECT_FALSE(prompt.open());

    ChildPromptState digit({"a1"});
    EXPECT_FALSE(digit.Character('1'));  // a digit first closes
    ChildPromptState later({"a1"});
    EXPECT_TRUE(later.Character('a'));
    EXPECT_TRUE(later.Character('1'));  // a digit later is accepted
    EXPECT_EQ(later.selection(), 0);
}

TEST(ChildPrompt, TypedAmpersandAndBracketAreCharactersNotArrowKeys)
{
    ChildPromptState prompt({"a", "b", "c"});
    EXPECT_TRUE(prompt.KeyDown(ChildPromptState::Key::Down));
    EXPECT_TRUE(prompt.KeyDown(ChildPromptState::Key::Down));
    EXPECT_EQ(prompt.selection(), 1);
    // '&' (38, the code of Up) typed is a character that forms no name: the prompt closes.
    EXPECT_FALSE(prompt.Character('&'));
    ChildPromptState other({"a", "b"});
    EXPECT_FALSE(other.Character('('));
    ChildPromptState enter({"alpha", "beta"});
    enter.Character('b');
    EXPECT_FALSE(enter.KeyDown(ChildPromptState::Key::Enter));
    EXPECT_EQ(enter.chosen(), "beta");
}

TEST(CustomWindowSize, LinkedFieldsAndClamping)
{
    int other = 0;
    ASSERT_TRUE(LinkedWindowSize(400, true, 4, 3, other));
    EXPECT_EQ(other, 300);
    ASSERT_TRUE(LinkedWindowSize(300, false, 4, 3, other));
    EXPECT_EQ(other, 400);
    EXPECT_FALSE(LinkedWindowSize(400, true, 4, 0, other));   // ratio 0: independent fields
    EXPECT_FALSE(LinkedWindowSize(400, true, 4, -1, other));  // negative reference height: independent
    // Beyond 16 bits the size is clamped, not wrapped round to a negative number.
    ASSERT_TRUE(LinkedWindowSize(30000, false, 4, 1, other));
    EXPECT_EQ(other, 32767);
    EXPECT_DOUBLE_EQ(WindowSizeRatio(4, 3), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(WindowSizeRatio(4, -2), 1.0);
}

TEST(ObjectManager, LabelsAreCutToTheLabelLength)
{
    EXPECT_EQ(ObjectManagerLabel("fourteenchars!", 10), "fourtee...");
    EXPECT_EQ(ObjectManagerLabel("short", 10), "short");
    EXPECT_EQ(ObjectManagerLabel("tenletters", 10), "tenletters");
    EXPECT_EQ(ObjectManagerLabel("anything", 3), "");
    EXPECT_EQ(ObjectManagerLabel("anything", 0), "");
}
