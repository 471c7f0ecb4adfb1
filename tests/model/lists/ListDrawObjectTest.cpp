// A drawn list's drawing passes highlighting on to the drawings of what its elements stand for, and
// stays registered with the workbench, highlighted as it was, across checks and edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/DrawServices.h"
#include "model/lists/ListDrawObject.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/dmsImage.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/model/lists/RecordingDrawing.h"

namespace {

using namespace recording_drawing;

class ListDrawing : public ReaderTest {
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
    void Draw(const std::string& name)
    {
        dmsImage* image = Find(name)->AsImage();
        ASSERT_NE(image, nullptr);
        image->SetDrawObjectCreator(&RecordingCreator);
        image->ResetDrawObject(*image);
    }
    std::size_t Registrations(const Mekvora::Graphics::DrawObjectBase* drawing) const
    {
        const auto& r = workbench.registered();
        return static_cast<std::size_t>(std::count(r.begin(), r.end(), drawing));
    }

    Mekvora::Graphics::Workbench workbench;
};

TEST_F(ListDrawing, HighlightReachesTheDrawnElementsAndSurvivesChecksAndEdits)
{
    // b has no drawing; the nested list's elements are flattened in
    ASSERT_EQ(
        Read("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\nlist inner = list( c );\nlist L = list( a, b, inner );"), 0)
        << error.column;
    Draw("a");
    Draw("c");
    auto* list = dynamic_cast<dmsEnumList*>(Find("L"));
    ASSERT_NE(list, nullptr);
    Mekvora::Graphics::DrawObjectBase* drawing = list->DrawObject();
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(Registrations(drawing), 1u);
    // the inner list is drawn too
    EXPECT_EQ(workbench.registered().size(), 2u);
    drawing->highlight(255);
    drawing->unhighlight();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a+255", "c+255", "a-", "c-"}));

    // A check keeps the drawing, registered once and still the highlighted one.
    workbench.set_highlighted(drawing);
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(list->DrawObject(), drawing);
    EXPECT_EQ(Registrations(drawing), 1u);
    EXPECT_EQ(workbench.highlighted(), drawing);

    // An edit draws the list anew: the old drawing leaves the workbench, the new one follows the items.
    auto* literal = dynamic_cast<dmsList*>(list->GetParamRaw(0));
    ASSERT_NE(literal, nullptr);
    ASSERT_TRUE(literal->SetElement(0, Find("c")));
    ASSERT_TRUE(list->Update());
    Mekvora::Graphics::DrawObjectBase* redrawn = list->DrawObject();
    ASSERT_NE(redrawn, nullptr);
    EXPECT_EQ(Registrations(redrawn), 1u);
    EXPECT_EQ(workbench.registered().size(), 2u);
    g_calls.clear();
    redrawn->highlight(7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c+7", "c+7"}));
}

}  // namespace
