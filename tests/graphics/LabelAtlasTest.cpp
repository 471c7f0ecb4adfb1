// The label atlas without a display: labels that look the same share one picture, a colour change draws none,
// a change of text or font draws the new look once.
#include <gtest/gtest.h>

#include <osg/observer_ptr>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"

using namespace Mekvora::Graphics;

TEST(LabelAtlas, OneLookIsDrawnOnceAndOnlyTextOrFontChangesDrawAgain)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    std::vector<osg::ref_ptr<osgText::Text>> labels(50);
    for (auto& label : labels)
        MakeTextLabel(label, "axle_q7", 5, 5);
    const LabelAtlasCounts before = CurrentLabelAtlasCounts();
    int w = 0, h = 0, w1 = 0, h1 = 0;
    ASSERT_TRUE(LabelPictureSize(labels[0].get(), w, h));
    for (auto& label : labels) {
        ASSERT_TRUE(LabelPictureSize(label.get(), w1, h1));
        EXPECT_EQ(w1, w);
        EXPECT_EQ(h1, h);
    }
    EXPECT_EQ(CurrentLabelAtlasCounts().drawn, before.drawn + 1) << "fifty labels, one picture";
    EXPECT_GE(CurrentLabelAtlasCounts().pages, 1u);
    // Colour and place are the quad's: nothing drawn.
    for (auto& label : labels) {
        SetLabelColor(label.get(), osg::Vec4(1, 0, 0, 1));
        SetLabelPositionXYZ(label.get(), 1, 2, 3);
        ASSERT_TRUE(LabelPictureSize(label.get(), w1, h1));
    }
    EXPECT_EQ(CurrentLabelAtlasCounts().drawn, before.drawn + 1);
    // A longer text is a new, wider look; the same text again finds it.
    SetLabelText(labels[0].get(), "axle_q7_axle_q7");
    ASSERT_TRUE(LabelPictureSize(labels[0].get(), w1, h1));
    EXPECT_GT(w1, w + w / 2);
    SetLabelText(labels[1].get(), "axle_q7_axle_q7");
    ASSERT_TRUE(LabelPictureSize(labels[1].get(), w1, h1));
    EXPECT_EQ(CurrentLabelAtlasCounts().drawn, before.drawn + 2);
    // The bold font is another look, and back to the regular one finds the first.
    SetLabelFont(labels[2].get(), 1);
    ASSERT_TRUE(LabelPictureSize(labels[2].get(), w1, h1));
    EXPECT_GE(w1, w);
    SetLabelFont(labels[2].get(), 0);
    ASSERT_TRUE(LabelPictureSize(labels[2].get(), w1, h1));
    EXPECT_EQ(w1, w);
    EXPECT_EQ(CurrentLabelAtlasCounts().drawn, before.drawn + 3);
    // An empty text has an empty picture.
    SetLabelText(labels[3].get(), "");
    EXPECT_TRUE(!LabelPictureSize(labels[3].get(), w1, h1) || w1 == 0);
    SetCurrentWorkbench(nullptr);
}

// Every label of a font shared its one text state set, whose list of parents each leaving label was searched for
// in: thousands of labels took quadratic time to go. A label's state set now equals its font's and is shared by
// a few labels only, and labels that go leave no parent behind.
TEST(LabelAtlas, LabelsShareTheirFontsStateInSmallGroupsAndLeaveNoParentBehind)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    osgText::Font* regular = workbench.resources().regular_font.get();
    osgText::Font* bold = workbench.resources().bold_font.get();
    ASSERT_NE(regular, nullptr);
    const auto fontParents = [](osgText::Font* font) {
        std::size_t n = 0;
        for (const auto& state : font->getCachedStateSets())
            n += state->getNumParents();
        return n;
    };
    std::vector<osg::ref_ptr<osgText::Text>> labels(1000);
    for (std::size_t i = 0; i < labels.size(); ++i)
        MakeTextLabel(labels[i], "body_" + std::to_string(i), 5, 5);
    const std::size_t before = fontParents(regular);
    EXPECT_LT(before, 16u) << "the font's own state set keeps no list of every label";
    for (int i = 0; i < 300; ++i)
        SetLabelFont(labels[static_cast<std::size_t>(i)].get(), i % 3 == 0 ? 1 : 0);
    if (bold) {
        EXPECT_LT(fontParents(bold), 16u);
    }

    std::vector<osg::observer_ptr<osg::StateSet>> states;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        osg::StateSet* state = labels[i]->getStateSet();
        ASSERT_NE(state, nullptr);
        EXPECT_LE(state->getNumParents(), 64u) << i;
        // The same modes, attributes and bin as the font's own state set.
        osgText::Font* font = i < 300 && i % 3 == 0 && bold ? bold : regular;
        bool equal = false;
        for (const auto& own : font->getCachedStateSets())
            equal = equal || own->compare(*state, true) == 0;
        EXPECT_TRUE(equal) << i;
        if (std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.get() == state; }) == states.end())
            states.emplace_back(state);
    }
    EXPECT_GE(states.size(), labels.size() / 64);

    labels.clear();
    for (const auto& state : states)
        if (state.valid()) {
            EXPECT_EQ(state->getNumParents(), 0u) << "a label gone stays a parent";
        }
    EXPECT_LE(fontParents(regular), before);
    SetCurrentWorkbench(nullptr);
}
