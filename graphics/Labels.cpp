#include "graphics/Labels.h"

#include <osg/BlendFunc>
#include <osg/Program>
#include <osg/Texture2D>
#include <osgText/Glyph>
#include <osgUtil/RenderBin>

#include <map>
#include <memory>
#include <mutex>

#include "base/TextCodec.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneNodes.h"

namespace Mekvora::Graphics {

namespace {

// The labels of one graphics context gathered while the label render bin draws: the glyph quads of every
// label the bin reached, in clip coordinates, one run of triangles per glyph texture. A label drawn outside
// that bin draws itself.
struct ContextLabels {
    struct Run {
        osg::ref_ptr<osgText::GlyphTexture> texture;
        osg::ref_ptr<osg::Geometry> geometry;
        osg::ref_ptr<osg::Vec4Array> vertices;
        osg::ref_ptr<osg::Vec2Array> uv;
        osg::ref_ptr<osg::Vec4Array> colours;
        osg::ref_ptr<osg::DrawArrays> triangles;
    };
    bool open = false;
    std::map<const osgText::GlyphTexture*, Run> runs;

    Run& run(osgText::GlyphTexture* texture)
    {
        Run& r = runs[texture];
        if (!r.texture) {
            r.texture = texture;
            r.geometry = new osg::Geometry;
            r.geometry->setUseDisplayList(false);
            r.geometry->setUseVertexBufferObjects(true);
            r.vertices = new osg::Vec4Array;
            r.uv = new osg::Vec2Array;
            r.colours = new osg::Vec4Array;
            r.geometry->setVertexArray(r.vertices.get());
            r.geometry->setTexCoordArray(0, r.uv.get(), osg::Array::BIND_PER_VERTEX);
            r.geometry->setColorArray(r.colours.get(), osg::Array::BIND_PER_VERTEX);
            r.triangles = new osg::DrawArrays(GL_TRIANGLES, 0, 0);
            r.geometry->addPrimitiveSet(r.triangles.get());
        }
        return r;
    }
};

ContextLabels& contextLabels(unsigned context)
{
    static std::mutex guard;
    static std::map<unsigned, std::unique_ptr<ContextLabels>> all;
    std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<ContextLabels>& entry = all[context];
    if (!entry)
        entry = std::make_unique<ContextLabels>();
    return *entry;
}

const char* kBatchVertex = R"(#version 120
void main()
{
    gl_Position = gl_Vertex;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// Glyph textures hold the coverage in alpha.
const char* kBatchFragment = R"(#version 120
uniform sampler2D glyphTexture;
void main() { gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * texture2D(glyphTexture, gl_TexCoord[0].st).a); }
)";

osg::StateSet* batchState()
{
    static osg::ref_ptr<osg::StateSet> state = [] {
        osg::ref_ptr<osg::StateSet> set = new osg::StateSet;
        osg::ref_ptr<osg::Program> program = new osg::Program;
        program->addShader(new osg::Shader(osg::Shader::VERTEX, kBatchVertex));
        program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kBatchFragment));
        set->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
        set->addUniform(new osg::Uniform("glyphTexture", 0));
        set->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
        set->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
        set->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        set->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        return set;
    }();
    return state.get();
}

// Draws the gathered labels, one draw per glyph texture, and empties the runs.
void drawLabels(osg::RenderInfo& info, ContextLabels& labels)
{
    bool any = false;
    for (auto& [key, run] : labels.runs)
        any = any || !run.vertices->empty();
    if (!any)
        return;
    osg::State& state = *info.getState();
    static osg::ref_ptr<osg::RefMatrix> identity = new osg::RefMatrix;
    state.applyProjectionMatrix(identity.get());
    state.applyModelViewMatrix(identity.get());
    state.pushStateSet(batchState());
    state.apply();
    for (auto& [key, run] : labels.runs) {
        if (run.vertices->empty())
            continue;
        run.triangles->setCount(static_cast<GLsizei>(run.vertices->size()));
        run.vertices->dirty();
        run.uv->dirty();
        run.colours->dirty();
        state.applyTextureAttribute(0, run.texture.get());
        run.geometry->draw(info);
        run.vertices->clear();
        run.uv->clear();
        run.colours->clear();
    }
    state.popStateSet();
    state.apply();
}

// The render bin of the label layer: it draws its leaves back to front as the depth-sorted bin does, the labels
// among them only gathering their glyphs, and then draws the gathered glyphs together.
class LabelBin : public osgUtil::RenderBin {
public:
    LabelBin() : osgUtil::RenderBin(SORT_BACK_TO_FRONT) {}
    LabelBin(const LabelBin& other, const osg::CopyOp& copy) : osgUtil::RenderBin(other, copy) {}
    osg::Object* cloneType() const override { return new LabelBin(); }
    osg::Object* clone(const osg::CopyOp& copy) const override { return new LabelBin(*this, copy); }
    bool isSameKindAs(const osg::Object* object) const override { return dynamic_cast<const LabelBin*>(object); }
    const char* libraryName() const override { return "Mekvora"; }
    const char* className() const override { return "LabelBin"; }

    void drawImplementation(osg::RenderInfo& info, osgUtil::RenderLeaf*& previous) override
    {
        ContextLabels& labels = contextLabels(info.getContextID());
        labels.open = true;
        osgUtil::RenderBin::drawImplementation(info, previous);
        labels.open = false;
        drawLabels(info, labels);
    }
};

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

    void drawImplementation(osg::RenderInfo& info) const override
    {
        osg::State& state = *info.getState();
        ContextLabels& labels = contextLabels(state.getContextID());
        if (!labels.open) {
            osgText::Text::drawImplementation(info);
            return;
        }
        if (!(_drawMode & TEXT) || _textureGlyphQuadMap.empty() || !_coords || !_texcoords)
            return;
        osg::Matrix own;
        osg::Matrix toClip = state.getModelViewMatrix() * state.getProjectionMatrix();
        if (computeMatrix(own, &state))
            toClip = own * toClip;
        const osg::Vec4 colour = _color;
        for (const auto& [texture, quads] : _textureGlyphQuadMap) {
            const osg::DrawElements* elements = quads._primitives.get();
            if (!elements)
                continue;
            ContextLabels::Run& run = labels.run(texture.get());
            for (unsigned i = 0; i < elements->getNumIndices(); ++i) {
                const unsigned k = elements->index(i);
                if (k >= _coords->size() || k >= _texcoords->size())
                    continue;
                run.vertices->push_back(osg::Vec4((*_coords)[k], 1.0f) * toClip);
                run.uv->push_back((*_texcoords)[k]);
                run.colours->push_back(colour);
            }
        }
    }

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

const char* LabelBinName()
{
    static const char* const name = [] {
        osgUtil::RenderBin::addRenderBinPrototype("MekvoraLabelBin", new LabelBin);
        return "MekvoraLabelBin";
    }();
    return name;
}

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
