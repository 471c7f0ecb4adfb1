// The group's drawing passes highlighting on to the drawings of its members, and leaves them alone
// while a store deletes an assembly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/assembly.h"
#include "model/lists/GroupDrawObject.h"
#include "model/lists/dmsGroup.h"
#include "model/values/dmsImage.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/model/lists/RecordingDrawing.h"

namespace {

using namespace recording_drawing;

class GroupDrawing : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        g_calls.clear();
        g_onDestroy = nullptr;
    }
    void TearDown() override
    {
        g_onDestroy = nullptr;
        ReaderTest::TearDown();
    }
    // The member's drawing becomes a recorder.
    void Draw(const std::string& name)
    {
        dmsImage* image = Find(name)->AsImage();
        ASSERT_NE(image, nullptr);
        image->SetDrawObjectCreator(&RecordingCreator);
        image->ResetDrawObject(*image);
    }
};

TEST_F(GroupDrawing, HighlightReachesTheMembersThatAreDrawn)
{
    // b has no drawing; c is hidden but drawn; the inner group passes it on to d
    ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\nscalar d = 4;\ngroup inner = group( list( d ) );\n"
                   "group g = group( list( a, b, c, inner ) );"),
              0)
        << error.column;
    Draw("a");
    Draw("c");
    Draw("d");
    Find("c")->AsImage()->cachedVisible = false;
    auto* group = dynamic_cast<dmsGroup*>(Find("g"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->DrawObject(), nullptr);
    group->DrawObject()->highlight(255);
    group->DrawObject()->unhighlight();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a+255", "c+255", "d+255", "a-", "c-", "d-"}));
    // a fresh check takes the members anew, and the drawing follows them
    group->SetParam(0, nullptr);
    ASSERT_TRUE(group->Verify());
    g_calls.clear();
    group->DrawObject()->highlight(7);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(GroupDrawing, NothingIsUnhighlightedWhileAnAssemblyIsDeleted)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar x = 2;\ngroup g = group( list( a ) );"), 0) << error.column;
    Draw("a");
    auto* group = dynamic_cast<dmsGroup*>(Find("g"));
    ASSERT_NE(group, nullptr);
    // x moves into a sub-model; while the sub-model goes, x's drawing asks the group to unhighlight
    auto* sub = new assembly1();
    root->AddChild(sub, false, false);
    store->objectList.Append(sub);
    dmsPassport* x = Find("x");
    sub->AddChild(x, true, true);
    dmsImage* image = x->AsImage();
    image->SetDrawObjectCreator(&RecordingCreator);
    image->ResetDrawObject(*image);
    bool deleting = false;
    g_onDestroy = [&] {
        deleting = dmsObjectStore::IsDeletingAssembly();
        group->DrawObject()->unhighlight();
    };
    EXPECT_TRUE(store->DeleteObject(sub));
    g_onDestroy = nullptr;
    EXPECT_TRUE(deleting);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(dmsObjectStore::IsDeletingAssembly());
    group->DrawObject()->unhighlight();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a-"}));
}

}  // namespace
