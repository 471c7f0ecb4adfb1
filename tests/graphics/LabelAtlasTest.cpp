// The label atlas without a display: labels that look the same share one picture, a colour change draws none,
// a change of text or font draws the new look once.
#include <gtest/gtest.h>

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
