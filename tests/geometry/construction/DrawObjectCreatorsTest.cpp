// Draw-object creators: a creator replaces what a holder held by one fresh drawing of its kind made
// through the graphics layer's maker; the family base's empty creator leaves the holder alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/construction/DrawObjectCreators.h"
#include "model/core/TypeCodes.h"

namespace {

struct Kinded : Mekvora::Graphics::DrawObjectBase {
    DrawObjectKind kind;
    explicit Kinded(DrawObjectKind k) : kind(k) {}
};

class Drawable : public dmsImage {
public:
    Drawable() : dmsImage(typecode::BASE_VECTOR, methodcode::DEFINE, 0, std::nullopt, nullptr) {}
};

class DrawObjectCreators : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mekvora::Graphics::SetCurrentWorkbench(&workbench);
        for (auto kind : {DrawObjectKind::Vector, DrawObjectKind::Point})
            SetDrawObjectMaker(kind, [kind, this](dmsImage&) {
                auto drawing = Mekvora::Graphics::DrawObjectPtr(new Kinded(kind));
                workbench.register_draw_object(drawing.get());
                return drawing;
            });
    }
    void TearDown() override
    {
        SetDrawObjectMaker(DrawObjectKind::Vector, {});
        SetDrawObjectMaker(DrawObjectKind::Point, {});
        Mekvora::Graphics::SetCurrentWorkbench(nullptr);
    }
    Mekvora::Graphics::Workbench workbench;
};

TEST_F(DrawObjectCreators, ACreatorLeavesExactlyOneDrawingInTheHolder)
{
    Drawable object;
    object.SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Vector));
    Mekvora::Graphics::DrawObjectPtr holder;
    object.CreateDrawing(holder);
    auto* first = holder.get();
    ASSERT_NE(first, nullptr);
    object.CreateDrawing(holder);
    ASSERT_NE(holder.get(), nullptr);
    EXPECT_EQ(static_cast<Kinded*>(holder.get())->kind, DrawObjectKind::Vector);
    // The old drawing was unregistered when it went.
    EXPECT_EQ(workbench.registered(), (std::vector<Mekvora::Graphics::DrawObjectBase*>{holder.get()}));

    // The object's own drawing is made by the same creator.
    ASSERT_NE(object.ResetDrawObject(object), nullptr);
    EXPECT_EQ(static_cast<Kinded*>(object.DrawObject())->kind, DrawObjectKind::Vector);
}

TEST_F(DrawObjectCreators, TheEmptyCreatorAndAMissingMakerMakeNothing)
{
    Drawable object;
    Mekvora::Graphics::DrawObjectPtr holder(new Kinded(DrawObjectKind::Point));
    auto* kept = holder.get();
    object.SetDrawObjectCreator(&EmptyDrawObjectCreator);
    object.CreateDrawing(holder);
    EXPECT_EQ(holder.get(), kept);

    // Without a graphics maker for the kind the holder ends up empty: nothing is drawn.
    object.SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Plane));
    object.CreateDrawing(holder);
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(DrawObjectCreatorOf(DrawObjectKind::Count), &EmptyDrawObjectCreator);
}

}  // namespace
