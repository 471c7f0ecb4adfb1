// Pictogram quads of one image share one texture state, so that a view binds the image once for all of them;
// the grey look of a switched-off element stays on its own transform.
#include <gtest/gtest.h>

#include <osg/Image>
#include <osg/Texture2D>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneResources.h"

using namespace Mekvora::Graphics;

namespace {

osg::ref_ptr<osg::Image> SolidImage(int size)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    return image;
}

}  // namespace

TEST(PictogramState, QuadsOfOneImageShareTheirTextureStateAndKeepTheirOwnLook)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    const osg::ref_ptr<osg::Image> a = SolidImage(8), b = SolidImage(16);
    PictogramPair first, second, other;
    for (auto [pair, image] : {std::pair{&first, a}, std::pair{&second, a}, std::pair{&other, b}}) {
        MakePictogramQuad(pair->quad, image, 0);
        pair->transform = new osg::MatrixTransform;
        pair->transform->addChild(pair->quad.get());
    }
    ASSERT_NE(first.quad->getStateSet(), nullptr);
    EXPECT_EQ(first.quad->getStateSet(), second.quad->getStateSet());
    EXPECT_NE(first.quad->getStateSet(), other.quad->getStateSet());
    auto* texture =
        dynamic_cast<osg::Texture2D*>(first.quad->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getImage(), a.get());
    // Switching one off greys its transform only; the shared state is untouched.
    const osg::StateSet* shared = first.quad->getStateSet();
    const unsigned uniforms = shared->getUniformList().size();
    SetPictogramHighlight(first, false);
    EXPECT_EQ(first.transform->getStateSet(), workbench.resources().state_slots[16].get());
    EXPECT_EQ(second.transform->getStateSet(), nullptr);
    EXPECT_EQ(shared->getUniformList().size(), uniforms);
    // Without a workbench a quad gets a state of its own.
    SetCurrentWorkbench(nullptr);
    PictogramPair alone;
    MakePictogramQuad(alone.quad, a, 0);
    ASSERT_NE(alone.quad->getStateSet(), nullptr);
    EXPECT_NE(alone.quad->getStateSet(), shared);
}
