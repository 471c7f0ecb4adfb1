// A pair's drawing passes highlighting on to the drawings of its two objects; a pair of numbers (the points
// of a piecewise-linear function) gets none, and the function reads as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/DrawServices.h"
#include "model/functions/dmsFunction.h"
#include "model/values/dmsImage.h"
#include "model/values/PairDrawObject.h"
#include "model/values/dmsPair.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/model/lists/RecordingDrawing.h"

namespace {

using namespace recording_drawing;

class PairDrawing : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        g_calls.clear();
        Mekvora::Graphics::SetCurrentWorkbench(&workbench);
    }
    void TearDown() override
    {
        ReaderTest::TearDown();
        Mekvora::Graphics::SetCurrentWorkbench(nullptr);
    }
    // The object becomes one of a drawable class, drawn by a recorder.
    void Draw(const std::string& name)
    {
        dmsImage* image = Find(name)->AsImage();
        ASSERT_NE(image, nullptr);
        image->SetDrawObjectCreator(&RecordingCreator);
        image->ResetDrawObject(*image);
    }
    bool Registered(const Mekvora::Graphics::DrawObjectBase* drawing) const
    {
        const auto& all = workbench.registered();
        return drawing && std::find(all.begin(), all.end(), drawing) != all.end();
    }
    Mekvora::Graphics::Workbench workbench;
};

TEST_F(PairDrawing, HighlightReachesBothObjectsAndUnhighlightBoth)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\npair p = ( a, b );"), 0) << error.column;
    auto* pair = dynamic_cast<dmsPair*>(Find("p"));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->DrawObject(), nullptr);  // numbers are never drawn
    Draw("a");
    Draw("b");
    ASSERT_TRUE(pair->Verify());
    Mekvora::Graphics::DrawObjectBase* drawing = pair->DrawObject();
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(Registered(drawing));
    EXPECT_EQ(pair->AsImage(), nullptr);  // still a value
    drawing->highlight(255);
    drawing->highlight(255);  // every call is passed on; the members ignore a second one themselves
    drawing->unhighlight();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a+255", "b+255", "a+255", "b+255", "a-", "b-"}));

    // The kept drawing follows a new second object; one that is not drawn is skipped.
    pair->SetParam(1, Find("c"));
    ASSERT_TRUE(pair->Verify());
    EXPECT_EQ(pair->DrawObject(), drawing);
    g_calls.clear();
    drawing->highlight(7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a+7"}));

    // Without a drawn object the drawing goes, out of the registry.
    pair->SetParam(0, Find("c"));
    ASSERT_TRUE(pair->Verify());
    EXPECT_EQ(pair->DrawObject(), nullptr);
    EXPECT_FALSE(Registered(drawing));
}

TEST_F(PairDrawing, APairOfDrawnObjectsLeavesTheRegistryWithThePair)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\npair p = ( a, b );"), 0) << error.column;
    Draw("a");
    Draw("b");
    auto* pair = dynamic_cast<dmsPair*>(Find("p"));
    ASSERT_TRUE(pair && pair->Verify());
    Mekvora::Graphics::DrawObjectBase* drawing = pair->DrawObject();
    ASSERT_TRUE(Registered(drawing));
    workbench.set_highlighted(drawing);
    ASSERT_TRUE(store->DeleteObject(pair));
    EXPECT_FALSE(Registered(drawing));
    EXPECT_EQ(workbench.highlighted(), nullptr);
}

TEST_F(PairDrawing, PointsOfAPiecewiseLinearFunctionGetNoDrawingAndReadAsBefore)
{
    ASSERT_EQ(Read("function f = pieceLine( list( ( 0, 0 ), ( 1, 2 ), ( 3, 0 ) ) );"), 0) << error.column;
    auto* f = AsFunction(Find("f"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Verify());
    std::size_t pairs = 0;
    for (dmsPassport* o : store->objectList.ToVector())
        if (auto* pair = dynamic_cast<dmsPair*>(o)) {
            ++pairs;
            EXPECT_EQ(pair->DrawObject(), nullptr);
        }
    EXPECT_EQ(pairs, 3u);
    for (Mekvora::Graphics::DrawObjectBase* d : workbench.registered())
        EXPECT_EQ(dynamic_cast<Mekvora::Graphics::DrawObject<Mekvora::Graphics::Pair_tag>*>(d), nullptr);
    // The broken line through (0, 0), (1, 2), (3, 0).
    for (const auto& [x, expected] : {std::pair{0.5, 1.0}, std::pair{1.0, 2.0}, std::pair{2.0, 1.0}}) {
        double y = 0;
        ASSERT_TRUE(f->Calc(&y, x, 0, 0, 0, 0));
        EXPECT_DOUBLE_EQ(y, expected) << x;
    }
}

}  // namespace
