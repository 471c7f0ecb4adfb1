#include "graphics/Labels.h"

#include <osg/Texture2D>

#include "base/TextCodec.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneNodes.h"

namespace Mekvora::Graphics {

namespace {

// A label whose text box sits at a pixel offset from its anchor, whatever the alignment.
class TextWithOffset : public osgText::Text {
public:
    TextWithOffset(const osgText::Text& prototype, double x, double y)
        : osgText::Text(prototype, osg::CopyOp::SHALLOW_COPY), x_offset(x), y_offset(y)
    {
    }
    const char* className() const override { return "TextWithOffset"; }
    double x_offset;
    double y_offset;

protected:
    void computePositionsImplementation() override
    {
        osgText::Text::computePositionsImplementation();
        _offset = osg::Vec3(_textBB.xMin() - static_cast<float>(x_offset),
                            _textBB.yMin() - static_cast<float>(y_offset), _textBB.zMin());
        _textBBWithMargin.xMin() -= static_cast<float>(x_offset);
        _textBBWithMargin.yMin() -= static_cast<float>(y_offset);
    }
};

osgText::Text& prototype()
{
    static osg::ref_ptr<osgText::Text> text = [] {
        osg::ref_ptr<osgText::Text> t = new osgText::Text;
        t->setAxisAlignment(osgText::TextBase::SCREEN);
        t->setColor(osg::Vec4(0, 0, 0, 1));
        if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
            t->setFont(workbench->resources().regular_font.get());
        t->setCharacterSize(12.0f);
        t->setCharacterSizeMode(osgText::TextBase::SCREEN_COORDS);
        t->setAlignment(osgText::TextBase::LEFT_BOTTOM);
        t->setPosition(osg::Vec3(0, 0, 0));
        t->setAutoRotateToScreen(true);
        t->setFontResolution(12, 12);
        t->setBackdropType(osgText::Text::NONE);
        t->setLineSpacing(0.25f);
        return t;
    }();
    return *text;
}

osg::ref_ptr<osg::StateSet> makePictogramState(osg::Image* image)
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    texture->setMaxAnisotropy(16.0f);
    texture->setResizeNonPowerOfTwoHint(false);
    osg::ref_ptr<osg::StateSet> set = new osg::StateSet;
    set->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    set->addUniform(new osg::Uniform("Texture", 0));
    return set;
}

// The texture state of an image: shared by all its quads while a workbench keeps it (its texture holds the
// image, so the entry's key stays valid), a state of its own otherwise. Quads never change this state: their
// grey look and highlight go on their transforms.
osg::StateSet* pictogramState(osg::Image* image)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!workbench)
        return makePictogramState(image).release();
    osg::ref_ptr<osg::StateSet>& entry = workbench->resources().pictogram_states[image];
    if (!entry)
        entry = makePictogramState(image);
    return entry.get();
}

osgText::String toLabelString(const std::string& text)
{
    return osgText::String(toUtf8(text), osgText::String::ENCODING_UTF8);
}

}  // namespace

void MakeTextLabel(osg::ref_ptr<osgText::Text>& out, const std::string& text, double x_offset, double y_offset)
{
    osg::ref_ptr<osgText::Text> label = new TextWithOffset(prototype(), x_offset, y_offset);
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        label->setFont(workbench->resources().regular_font.get());
    label->setText(toLabelString(text));
    out = label;
}

void SetLabelText(osgText::Text* label, const std::string& text)
{
    if (!label)
        return;
    const osgText::String converted = toLabelString(text);
    if (converted == label->getText())
        return;
    label->setText(converted);
}

void SetLabelColor(osgText::Text* label, const osg::Vec4& colour)
{
    if (label)
        label->setColor(colour);
}

void SetLabelPosition(osgText::Text* label, const osg::Vec3& point)
{
    if (label)
        label->setPosition(point);
}

void SetLabelPositionXYZ(osgText::Text* label, double x, double y, double z)
{
    SetLabelPosition(label, osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

void SetLabelFont(osgText::Text* label, int font)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!label || !workbench || (font != 0 && font != 1))
        return;
    label->setFont(font == 0 ? workbench->resources().regular_font.get() : workbench->resources().bold_font.get());
    label->dirtyGLObjects();
}

bool LabelOffsets(const osgText::Text* label, double& x, double& y)
{
    auto* own = dynamic_cast<const TextWithOffset*>(label);
    if (!own)
        return false;
    x = own->x_offset;
    y = own->y_offset;
    return true;
}

void MakePictogramQuad(osg::ref_ptr<osg::Geometry>& out, osg::ref_ptr<osg::Image> image, int placement)
{
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    if (image) {
        const float s = static_cast<float>(image->s()), t = static_cast<float>(image->t());
        float x0 = -s / 2, y0 = -t / 2;
        if (placement == 1) {
            x0 = 0;
            y0 = -t;
        } else if (placement == 2) {
            x0 = -s;
            y0 = -t;
        }
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        vertices->push_back({x0, y0, 0});
        vertices->push_back({x0 + s, y0, 0});
        vertices->push_back({x0 + s, y0 + t, 0});
        vertices->push_back({x0, y0 + t, 0});
        osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
        uv->push_back({0, 0});
        uv->push_back({1, 0});
        uv->push_back({1, 1});
        uv->push_back({0, 1});
        quad->setVertexArray(vertices.get());
        quad->setTexCoordArray(0, uv.get());
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        colours->push_back({1, 1, 1, 1});
        quad->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
        quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        quad->setStateSet(pictogramState(image.get()));
    }
    quad->setComputeBoundingBoxCallback(ZeroBoundingBoxCallback());
    out = quad;
}

void MakePictogram(PictogramPair& out, const std::string& path, int placement)
{
    osg::ref_ptr<osg::Image> image;
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        image = LoadPictogram(workbench->resources(), path);
    MakePictogramQuad(out.quad, image, placement);
    out.transform = new osg::MatrixTransform;
    out.transform->addChild(out.quad.get());
}

void SetPictogramPosition(PictogramPair& pair, const osg::Vec3& point)
{
    if (!pair.transform)
        return;
    pair.transform->setMatrix(osg::Matrix::translate(point));
    pair.transform->dirtyBound();
}

void SetPictogramHighlight(PictogramPair& pair, bool highlighted)
{
    if (!pair.transform)
        return;
    if (highlighted) {
        pair.transform->setStateSet(nullptr);
        return;
    }
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        pair.transform->setStateSet(workbench->resources().state_slots[16].get());
}

void ReleasePictogram(PictogramPair& pair)
{
    pair.transform = nullptr;
    pair.quad = nullptr;
}

}  // namespace Mekvora::Graphics
