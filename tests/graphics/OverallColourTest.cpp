// A drawing's single colour: changed in place on the geometry's own array (merged drawables that hold the
// geometry then rewrite one colour), never on an array a copy of the geometry shares.
#include <gtest/gtest.h>

#include <osg/CopyOp>
#include <osg/Geometry>

#include "graphics/DrawingKit.h"

using namespace Mekvora::Graphics;

namespace {

osg::Vec4 colourOf(const osg::Geometry& g)
{
    const auto* c = dynamic_cast<const osg::Vec4Array*>(g.getColorArray());
    return c && c->size() == 1 ? (*c)[0] : osg::Vec4(-1, -1, -1, -1);
}

}  // namespace

TEST(OverallColour, ChangesInPlaceOnlyTheGeometrysOwnArray)
{
    osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
    SetOverallColor(line.get(), {0, 0, 1, 1});
    const osg::Array* own = line->getColorArray();
    ASSERT_NE(own, nullptr);
    const unsigned changes = own->getModifiedCount();
    SetOverallColor(line.get(), {1, 0, 0, 1});
    EXPECT_EQ(line->getColorArray(), own) << "the same array, its one colour rewritten";
    EXPECT_GT(own->getModifiedCount(), changes);
    EXPECT_EQ(colourOf(*line), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(line->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);

    // A shallow copy shares the array: colouring the copy leaves the original's colour alone, and the
    // other way round.
    osg::ref_ptr<osg::Geometry> copy = new osg::Geometry(*line, osg::CopyOp::SHALLOW_COPY);
    ASSERT_EQ(copy->getColorArray(), own);
    SetOverallColor(copy.get(), {0, 0, 0, 1});
    EXPECT_EQ(colourOf(*copy), osg::Vec4(0, 0, 0, 1));
    EXPECT_EQ(colourOf(*line), osg::Vec4(1, 0, 0, 1));
    SetOverallColor(line.get(), {0, 1, 0, 1});
    EXPECT_EQ(colourOf(*copy), osg::Vec4(0, 0, 0, 1));
    EXPECT_EQ(colourOf(*line), osg::Vec4(0, 1, 0, 1));

    // An array of several colours, or one the geometry was made with, is replaced as before.
    osg::ref_ptr<osg::Geometry> shaded = new osg::Geometry;
    osg::ref_ptr<osg::Vec4Array> made = new osg::Vec4Array(2);
    shaded->setColorArray(made.get(), osg::Array::BIND_PER_VERTEX);
    SetOverallColor(shaded.get(), {1, 1, 0, 1});
    EXPECT_NE(shaded->getColorArray(), made.get());
    EXPECT_EQ(colourOf(*shaded), osg::Vec4(1, 1, 0, 1));
    EXPECT_EQ(made->size(), 2u);
}
