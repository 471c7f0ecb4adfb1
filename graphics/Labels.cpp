#include "graphics/Labels.h"

#include <osg/BlendFunc>
#include <osg/PolygonMode>
#include <osg/Program>
#include <osg/Texture2D>
#include <osgText/Glyph>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderBin>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/TextCodec.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/LabelAtlas.h"
#include "graphics/LabelBatches.h"
#include "graphics/SceneNodes.h"

namespace Mekvora::Graphics {

namespace {

// The render bin of the label layer: it draws its leaves back to front as the depth-sorted bin does, the labels
// among them only gathering their quads, and then draws the gathered quads together.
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
        takeOver(labels, info.getState());
        labels.open = true;
        osgUtil::RenderBin::drawImplementation(info, previous);
        labels.open = false;
        drawLabels(info, labels);
        drawKept(info, labels, gathered_);
        gathered_.clear();
    }

    // A label of this bin met by the cull: its anchor (in its own coordinates), picture rectangle in pixels and
    // colour join the labels of its camera and projection.
    void gather(osgUtil::CullVisitor& cv, const AtlasCell* cell, const osg::Vec3& position, float x0, float y0,
                float x1, float y1, const osg::Vec4& colour)
    {
        osg::RefMatrix* projection = cv.getProjectionMatrix();
        if (last_ >= gathered_.size() || gathered_[last_].projection != projection) {
            // The labels' world is that of the nearest camera above them: turning its view leaves their anchors.
            const osg::Camera* camera = nullptr;
            const osg::NodePath& path = cv.getNodePath();
            for (auto node = path.rbegin(); node != path.rend() && !camera; ++node)
                camera = (*node)->asCamera();
            if (!camera)
                camera = cv.getCurrentCamera();
            last_ = gathered_.size();
            for (std::size_t i = 0; i < gathered_.size(); ++i)
                if (gathered_[i].projection == projection && gathered_[i].camera == camera)
                    last_ = i;
            if (last_ == gathered_.size()) {
                GatheredLabels g;
                g.camera = camera;
                g.projection = projection;
                if (camera)
                    g.view = camera->getViewMatrix();
                g.inverse_view = osg::Matrixd::inverse(g.view);
                gathered_.push_back(std::move(g));
            }
        }
        GatheredLabels& g = gathered_[last_];
        // The anchor counts for the near and far planes as a leaf's bounds do. One behind the eye shows nothing, as
        // a drawing there does not; it stays in the arrays all the same (the vertex program leaves it out), so
        // that turning the view, which takes anchors behind the eye and back, does not change the labels.
        if (cv.getComputeNearFarMode() != osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR) {
            g.eye_cut = true;
            (void)cv.updateCalculatedNearFar(*cv.getModelViewMatrix(), osg::BoundingBox(position, position));
        }
        const osg::Matrixd& modelview = *cv.getModelViewMatrix();
        if (!g.has_modelview || !(g.modelview == modelview)) {
            g.modelview = modelview;
            g.to_world = modelview * g.inverse_view;
            g.has_modelview = true;
        }
        const osg::Vec3d anchor = osg::Vec3d(position) * g.to_world;
        g.labels.push_back({cell, osg::Vec3f(anchor), x0, y0, x1, y1, colour});
    }

private:
    std::vector<GatheredLabels> gathered_;
    std::size_t last_ = 0;
};

constexpr std::ptrdiff_t kCacheLine = 64;

// The cache lines of a label that its cull reads (set when the first label is made).
std::atomic<const std::vector<std::ptrdiff_t>*> labelLines{nullptr};

// A label whose text box sits at a pixel offset from its anchor, whatever the alignment. In the label bin it
// hands the quad of its atlas cell (or, without one, its glyph quads) to the batch of its context.
class TextWithOffset : public osgText::Text {
public:
    TextWithOffset(const osgText::Text& prototype, double x, double y)
        : osgText::Text(prototype, osg::CopyOp::SHALLOW_COPY), x_offset(x), y_offset(y)
    {
        static const std::vector<std::ptrdiff_t> lines = culled_lines();
        labelLines.store(&lines, std::memory_order_release);
    }
    const char* className() const override { return "TextWithOffset"; }
    double x_offset;
    double y_offset;

    // The cell of the current layout (made at the first draw after a change); null without one.
    const AtlasCell* atlas_cell() const
    {
        refresh_cell();
        return cell_.get();
    }

    // At cull time a label bound for the label bin joins the bin's kept draws instead of becoming a leaf;
    // true when it did (or shows nothing there). Labels the kept draws cannot show stay leaves.
    bool gather(osgUtil::CullVisitor& cv, const osg::Vec3* at = nullptr) const
    {
        // The label's own state may open a bin of its own: nested in the current one, or (not nested) in the
        // stage. Within the label bin, nested bins draw while the label bin gathers.
        osgUtil::RenderBin* bin = cv.getCurrentRenderBin();
        if (const osg::StateSet* own = getStateSet(); own && own->useRenderBinDetails() && !own->getNestRenderBins()) {
            cv.pushStateSet(own);
            bin = cv.getCurrentRenderBin();
            cv.popStateSet();
        }
        LabelBin* label_bin = nullptr;
        for (; bin && !label_bin; bin = bin->getParent())
            label_bin = typeid(*bin) == typeid(LabelBin) ? static_cast<LabelBin*>(bin) : nullptr;
        if (!label_bin)
            return false;
        if (_characterSizeMode != SCREEN_COORDS || !_autoRotateToScreen || !_rotation.zeroRotation() ||
            _glyphNormalized)
            return false;
        if (!(_drawMode & TEXT) || _textureGlyphQuadMap.empty() || !_coords || !_texcoords)
            return true;
        refresh_cell();
        if (!cell_)
            return false;
        if (cell_empty_)
            return true;
        // A unit of the label's own coordinates is a pixel on the screen; its text box is placed by the offset.
        const float x0 = cell_x0_ - _offset.x(), y0 = cell_y0_ - _offset.y();
        label_bin->gather(cv, cell_.get(), at ? *at : _position, x0, y0, x0 + cell_width_, y0 + cell_height_, _color);
        return true;
    }

    // The cache lines of a label that its cull reads, as offsets from the label's address.
    std::vector<std::ptrdiff_t> culled_lines() const
    {
        const char* base = reinterpret_cast<const char*>(this);
        std::vector<std::ptrdiff_t> at;
        auto add = [&](const auto& part) {
            const char* first = reinterpret_cast<const char*>(&part);
            for (const char* byte : {first, first + sizeof(part) - 1}) {
                const std::ptrdiff_t line = (byte - base) / kCacheLine * kCacheLine;
                if (std::find(at.begin(), at.end(), line) == at.end())
                    at.push_back(line);
            }
        };
        add(*base);
        add(_nodeMask);
        add(_cullCallback);
        add(_stateset);
        add(_boundingBox);
        add(_boundingSphereComputed);
        add(_characterSizeMode);
        add(_autoRotateToScreen);
        add(_rotation);
        add(_glyphNormalized);
        add(_drawMode);
        add(_offset);
        add(_position);
        add(_color);
        add(_textureGlyphQuadMap);
        add(_coords);
        add(_texcoords);
        add(layout_changed_);
        add(cell_empty_);
        add(cell_);
        add(cell_x0_);
        add(cell_height_);
        return at;
    }

    void drawImplementation(osg::RenderInfo& info) const override
    {
        osg::State& state = *info.getState();
        ContextLabels& labels = contextLabels(state.getContextID());
        if (!labels.open) {
            osgText::Text::drawImplementation(info);
            return;
        }
        ++labelLeaves;
        if (!(_drawMode & TEXT) || _textureGlyphQuadMap.empty() || !_coords || !_texcoords)
            return;
        osg::Matrix own;
        osg::Matrix toClip = state.getModelViewMatrix() * state.getProjectionMatrix();
        if (computeMatrix(own, &state))
            toClip = own * toClip;
        const osg::Vec4 colour = _color;
        refresh_cell();
        if (cell_) {
            const AtlasCell& c = *cell_;
            if (c.width == 0)
                return;
            const float x1 = c.x0 + static_cast<float>(c.width), y1 = c.y0 + static_cast<float>(c.height);
            labels.quads.push_back({cell_.get(),
                                    {osg::Vec4(c.x0, c.y0, 0, 1) * toClip, osg::Vec4(x1, c.y0, 0, 1) * toClip,
                                     osg::Vec4(x1, y1, 0, 1) * toClip, osg::Vec4(c.x0, y1, 0, 1) * toClip},
                                    colour});
            return;
        }
        for (const auto& [texture, quads] : _textureGlyphQuadMap) {
            const osg::DrawElements* elements = quads._primitives.get();
            if (!elements)
                continue;
            ContextLabels::Run& run = labels.glyph_run(texture.get());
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

    void releaseGLObjects(osg::State* state) const override
    {
        osgText::Text::releaseGLObjects(state);
        // The context's batch goes with the scene that drew into it.
        if (state)
            contextLabels(state->getContextID()).release(state);
    }

protected:
    void computeGlyphRepresentation() override
    {
        osgText::Text::computeGlyphRepresentation();
        layout_changed_ = true;
    }

    void computePositionsImplementation() override
    {
        osgText::Text::computePositionsImplementation();
        _offset = osg::Vec3(_textBB.xMin() - static_cast<float>(x_offset),
                            _textBB.yMin() - static_cast<float>(y_offset), _textBB.zMin());
        _textBBWithMargin.xMin() -= static_cast<float>(x_offset);
        _textBBWithMargin.yMin() -= static_cast<float>(y_offset);
    }

private:
    void refresh_cell() const
    {
        if (!layout_changed_)
            return;
        layout_changed_ = false;
        cell_ = atlas().cell(_textureGlyphQuadMap, _coords.get(), _texcoords.get());
        // A cell's picture keeps its size and place in the label's coordinates (only its place in the atlas may
        // change): the label keeps them by it, so that gathering reads nothing of the cell.
        if (cell_) {
            cell_empty_ = cell_->width == 0;
            cell_x0_ = cell_->x0;
            cell_y0_ = cell_->y0;
            cell_width_ = static_cast<float>(cell_->width);
            cell_height_ = static_cast<float>(cell_->height);
        }
    }

    mutable bool layout_changed_ = true;
    mutable bool cell_empty_ = true;
    mutable osg::ref_ptr<AtlasCell> cell_;
    mutable float cell_x0_ = 0, cell_y0_ = 0, cell_width_ = 0, cell_height_ = 0;
};

// The node kLookAhead places after the cull's current node among its parent's children, null when there is none
// or the place is not known. The cull meets the children of a group in their order: the place of the last one
// met is kept, so that finding the place of the next costs a comparison.
constexpr unsigned kLookAhead = 4;
const osg::Node* followingSibling(const osgUtil::CullVisitor& cv, const osg::Node& node)
{
    thread_local const osg::Group* last_parent = nullptr;
    thread_local unsigned last_index = 0;
    const osg::NodePath& path = cv.getNodePath();
    const osg::Group* parent = path.size() >= 2 ? path[path.size() - 2]->asGroup() : nullptr;
    if (!parent)
        return nullptr;
    // Children hidden by their masks are passed over without a visit.
    constexpr unsigned kPassedOver = 8;
    const unsigned n = parent->getNumChildren();
    unsigned index = parent == last_parent ? last_index + 1 : 0;
    const unsigned end = std::min(n, index + kPassedOver);
    while (index < end && parent->getChild(index) != &node)
        ++index;
    if (index >= end) {
        last_parent = nullptr;
        return nullptr;
    }
    last_parent = parent;
    last_index = index;
    return index + kLookAhead < n ? parent->getChild(index + kLookAhead) : nullptr;
}

// Hands the labels of the label bin to its kept draws at cull time.
class GatherLabel : public osg::DrawableCullCallback {
public:
    bool cull(osg::NodeVisitor* visitor, osg::Drawable* drawable, osg::RenderInfo*) const override
    {
        osgUtil::CullVisitor* cv = visitor ? visitor->asCullVisitor() : nullptr;
        // A copy made by cloning is a plain text, which culls as it is.
        if (!cv || !drawable || typeid(*drawable) != typeid(TextWithOffset))
            return false;
        FetchLabelAhead(followingSibling(*cv, *drawable));
        return static_cast<const TextWithOffset*>(drawable)->gather(*cv);
    }
};

osg::DrawableCullCallback* gatherLabel()
{
    static osg::ref_ptr<GatherLabel> one = new GatherLabel;
    return one.get();
}

}  // namespace

void FetchLabelAhead(const osg::Node* label)
{
    const std::vector<std::ptrdiff_t>* lines = labelLines.load(std::memory_order_acquire);
    if (!label || !lines)
        return;
    const char* base = reinterpret_cast<const char*>(label);
    for (const std::ptrdiff_t line : *lines)
        __builtin_prefetch(base + line);
}

bool GatherLabelAt(osgUtil::CullVisitor& cv, const osg::Node* label, const osg::Matrix& to_parent)
{
    if (!label || typeid(*label) != typeid(TextWithOffset))
        return false;
    const auto& text = static_cast<const TextWithOffset&>(*label);
    const osg::Vec3 point = text.getPosition() * to_parent;
    return text.gather(cv, &point);
}

namespace {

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

// The labels' text state: osgText gives every label of a font one shared state set, whose list of parents a
// leaving label is searched for in, so that thousands of labels leaving took time quadratic in their number.
// Each label takes instead a copy of that state set shared by at most kLabelsPerState labels: the same modes,
// attributes and bin (the copy shares them), a short list of parents.
constexpr unsigned kLabelsPerState = 64;

// A copy of a font's state set made for a few labels.
class LabelStateCopy : public osg::StateSet {
public:
    explicit LabelStateCopy(const osg::StateSet& font_state) : osg::StateSet(font_state, osg::CopyOp::SHALLOW_COPY) {}
};

struct SharedLabelState {
    osg::ref_ptr<osg::StateSet> source;  // held, so that no other state set takes its address
    osg::ref_ptr<LabelStateCopy> copy;
    unsigned given = 0;
};

std::mutex labelStateGuard;
std::unordered_map<const osg::StateSet*, SharedLabelState>& labelStates()
{
    static auto* const states = new std::unordered_map<const osg::StateSet*, SharedLabelState>;
    return *states;
}

// Moves the label from its font's state set to a copy shared by a few labels; a label with no state set, or
// one already on a copy, stays as it is.
void shareLabelState(osgText::Text& label)
{
    osg::StateSet* font_state = label.getStateSet();
    if (!font_state || dynamic_cast<LabelStateCopy*>(font_state))
        return;
    osg::ref_ptr<LabelStateCopy> copy;
    {
        const std::lock_guard<std::mutex> lock(labelStateGuard);
        SharedLabelState& entry = labelStates()[font_state];
        entry.source = font_state;
        if (!entry.copy || entry.given >= kLabelsPerState) {
            entry.copy = new LabelStateCopy(*font_state);
            entry.given = 0;
        }
        ++entry.given;
        copy = entry.copy;
    }
    label.setStateSet(copy.get());
}

osg::ref_ptr<osg::StateSet> makePictogramState(osg::Image* image)
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    texture->setMaxAnisotropy(1.0f);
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
    label->setCullCallback(gatherLabel());
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        label->setFont(workbench->resources().regular_font.get());
    label->setText(toLabelString(text));
    shareLabelState(*label);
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
    shareLabelState(*label);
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

bool LabelPictureSize(const osgText::Text* label, int& width, int& height)
{
    auto* own = dynamic_cast<const TextWithOffset*>(label);
    const AtlasCell* cell = own ? own->atlas_cell() : nullptr;
    if (!cell)
        return false;
    width = cell->width;
    height = cell->height;
    return true;
}

int LabelAtlasPage(const osgText::Text* label)
{
    auto* own = dynamic_cast<const TextWithOffset*>(label);
    const AtlasCell* cell = own ? own->atlas_cell() : nullptr;
    return cell ? cell->page : -1;
}

LabelDrawCounts CurrentLabelDrawCounts()
{
    return {labelsKept.load(), labelsRebuilt.load(), labelLeaves.load(), keptDraws.load()};
}

LabelAtlasCounts CurrentLabelAtlasCounts()
{
    LabelAtlas& a = atlas();
    std::lock_guard<std::mutex> lock(a.guard());
    return {a.drawn(), a.cell_count(), a.page_count()};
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
    // Put where it is already, it dirties no bound.
    const osg::Matrix m = osg::Matrix::translate(point);
    if (pair.transform->getMatrix() != m)
        pair.transform->setMatrix(m);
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
