#include "graphics/BatchBin.h"

#include <osg/Camera>
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/observer_ptr>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osg/State>
#include <osg/ValueObject>
#include <osg/Viewport>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderBin>
#include <osgUtil/RenderLeaf>
#include <osgUtil/StateGraph>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "graphics/BatchJoin.h"
#include "graphics/LabelBatches.h"
#include "graphics/PerCamera.h"

namespace Mekvora::Graphics {

namespace Batching {

BatchCounts& counts()
{
    static BatchCounts c;
    return c;
}

GLenum glMode(Kind k)
{
    switch (k) {
    case Kind::Points: return GL_POINTS;
    case Kind::Lines: return GL_LINES;
    case Kind::Triangles: return GL_TRIANGLES;
    case Kind::Quads: return GL_QUADS;
    }
    return GL_POINTS;
}

bool kindOf(GLenum mode, bool stippled, Kind& kind)
{
    switch (mode) {
    case GL_POINTS: kind = Kind::Points; return true;
    case GL_LINES: kind = Kind::Lines; return true;
    // A stipple runs on along a strip and starts again at every separate segment.
    case GL_LINE_STRIP:
    case GL_LINE_LOOP: kind = Kind::Lines; return !stippled;
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: kind = Kind::Triangles; return true;
    case GL_QUADS: kind = Kind::Quads; return true;
    default: return false;
    }
}

namespace {

bool knownBinding(const osg::Array* a, std::size_t vertices)
{
    if (!a)
        return true;
    if (a->getBinding() == osg::Array::BIND_OVERALL)
        return a->getNumElements() >= 1;
    return a->getBinding() == osg::Array::BIND_PER_VERTEX && a->getNumElements() >= vertices;
}

}  // namespace

const osg::Geometry* joinable(const osg::Drawable* drawable, bool stippled, bool textured, Layout& layout)
{
    const osg::Geometry* g = drawable ? drawable->asGeometry() : nullptr;
    if (!g || (typeid(*g) != typeid(osg::Geometry) && typeid(*g) != typeid(osg::ShapeDrawable)))
        return nullptr;
    if (g->getDrawCallback())
        return nullptr;
    const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray());
    if (!v || v->getBinding() == osg::Array::BIND_OVERALL)
        return nullptr;
    const osg::Array* n = g->getNormalArray();
    const osg::Array* c = g->getColorArray();
    if ((n && !dynamic_cast<const osg::Vec3Array*>(n)) || (c && !dynamic_cast<const osg::Vec4Array*>(c)))
        return nullptr;
    if (!knownBinding(n, v->size()) || !knownBinding(c, v->size()))
        return nullptr;
    // Texture coordinates matter only under a texture (the shapes' own are left out otherwise).
    if (g->getSecondaryColorArray() || g->getFogCoordArray() || (textured && !g->getTexCoordArrayList().empty()) ||
        !g->getVertexAttribArrayList().empty())
        return nullptr;
    for (const auto& p : g->getPrimitiveSetList()) {
        Kind kind = Kind::Points;
        if (!p || !kindOf(p->getMode(), stippled, kind))
            return nullptr;
        const osg::PrimitiveSet::Type t = p->getType();
        if (t != osg::PrimitiveSet::DrawArraysPrimitiveType && t != osg::PrimitiveSet::DrawArrayLengthsPrimitiveType &&
            t != osg::PrimitiveSet::DrawElementsUBytePrimitiveType &&
            t != osg::PrimitiveSet::DrawElementsUShortPrimitiveType &&
            t != osg::PrimitiveSet::DrawElementsUIntPrimitiveType)
            return nullptr;
        if (p->getNumInstances() > 0)
            return nullptr;
        // Indices past the vertices would read what is not there.
        if (t == osg::PrimitiveSet::DrawArraysPrimitiveType) {
            const auto* a = static_cast<const osg::DrawArrays*>(p.get());
            if (a->getFirst() < 0 || static_cast<std::size_t>(a->getFirst()) + a->getCount() > v->size())
                return nullptr;
        } else if (t == osg::PrimitiveSet::DrawArrayLengthsPrimitiveType) {
            const auto* a = static_cast<const osg::DrawArrayLengths*>(p.get());
            std::size_t end = static_cast<std::size_t>(std::max(0, a->getFirst()));
            for (GLsizei l : *a)
                end += static_cast<std::size_t>(std::max(0, l));
            if (a->getFirst() < 0 || end > v->size())
                return nullptr;
        } else {
            const auto* e = static_cast<const osg::DrawElements*>(p.get());
            for (unsigned i = 0; i < e->getNumIndices(); ++i)
                if (e->index(i) >= v->size())
                    return nullptr;
        }
    }
    layout.normals = n != nullptr;
    layout.colours = c != nullptr;
    return g;
}

bool nearlyEqual(const osg::Matrix& a, const osg::Matrix& b)
{
    double scale = 0;
    for (int i = 0; i < 16; ++i)
        scale = std::max({scale, std::abs(a.ptr()[i]), std::abs(b.ptr()[i])});
    const double tolerance = 1e-9 * scale;
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.ptr()[i] - b.ptr()[i]) > tolerance)
            return false;
    return true;
}

const osg::Geometry* joinableSprite(const osg::Drawable* drawable)
{
    const osg::Geometry* g = drawable ? drawable->asGeometry() : nullptr;
    if (!g || typeid(*g) != typeid(osg::Geometry) || g->getDrawCallback() || g->getNumPrimitiveSets() != 1)
        return nullptr;
    const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray());
    const auto* t = dynamic_cast<const osg::Vec2Array*>(g->getTexCoordArray(0));
    const auto* c = dynamic_cast<const osg::Vec4Array*>(g->getColorArray());
    if (!v || v->size() != 4 || !t || t->size() < 4 || !c || c->empty() || g->getNormalArray() ||
        g->getTexCoordArrayList().size() != 1 || !g->getVertexAttribArrayList().empty() ||
        g->getSecondaryColorArray() || g->getFogCoordArray())
        return nullptr;
    if (c->getBinding() != osg::Array::BIND_OVERALL &&
        !(c->getBinding() == osg::Array::BIND_PER_VERTEX && c->size() >= 4))
        return nullptr;
    const osg::PrimitiveSet* p = g->getPrimitiveSet(0);
    const auto* a = dynamic_cast<const osg::DrawArrays*>(p);
    if (!a || a->getMode() != GL_QUADS || a->getFirst() != 0 || a->getCount() != 4 || a->getNumInstances() > 0)
        return nullptr;
    return g;
}

}  // namespace Batching

using namespace Batching;

namespace {

// Sets a context's draws of a frame back to the first when a new frame begins (or the frames carry no stamp):
// frame is the number of the frame the draws were last used for, next the draw the frame goes on with.
void startFrame(const osg::State& state, unsigned& frame, std::size_t& next)
{
    const osg::FrameStamp* stamp = state.getFrameStamp();
    const unsigned number = stamp ? stamp->getFrameNumber() : 0u;
    if (number != frame || !stamp) {
        frame = number;
        next = 0;
    }
}

// The joined draws of a context, in the order a frame draws them.
struct Batch {
    std::vector<std::unique_ptr<JoinedDraw>> draws;
    std::size_t next = 0;
    unsigned frame = ~0u;
    // Scratch space of the draw being made.
    std::vector<Gathered> leaves;
    std::vector<osg::Matrix> matrices;
    Layout layout;
    bool stippled = false;

    // Starts a frame's first bin from the first joined draw.
    void begin(const osg::State& state) { startFrame(state, frame, next); }

    void add(const osg::Geometry& g, const osg::RefMatrix* modelview) { leaves.push_back({&g, modelview}); }

    // Draws the gathered leaves as one joined draw: the one kept at this place of the frame if nothing changed,
    // else one made anew.
    void draw(osg::RenderInfo& info, const osg::RefMatrix* projection)
    {
        if (leaves.empty())
            return;
        osg::State& state = *info.getState();
        if (next == draws.size())
            draws.push_back(std::make_unique<JoinedDraw>());
        JoinedDraw& d = *draws[next++];
        osg::ref_ptr<osg::RefMatrix> reference = new osg::RefMatrix(*leaves.front().modelview);
        osg::Matrix inverse;
        if (!inverse.invert(*reference)) {
            reference->makeIdentity();
            inverse.makeIdentity();
        }
        matrices.clear();
        for (const Gathered& g : leaves)
            matrices.push_back(*g.modelview * inverse);
        if (!d.same(leaves, matrices, layout, stippled)) {
            d.layout = layout;
            d.stippled = stippled;
            d.rebuild(leaves, matrices);
        }
        state.applyProjectionMatrix(const_cast<osg::RefMatrix*>(projection));
        state.applyModelViewMatrix(reference.get());
        if (state.getUseModelViewAndProjectionUniforms())
            state.applyModelViewAndProjectionUniformsIfRequired();
        if (d.used > 0 && !d.vertices->empty()) {
            d.geometry->draw(info);
        }
        counts().leaves += leaves.size();
        counts().draws += d.used;
        leaves.clear();
    }
};

bool keptApart(const osgUtil::StateGraph* graph)
{
    for (; graph; graph = graph->_parent) {
        bool apart = false;
        if (graph->getStateSet() && graph->getStateSet()->getUserValue(kKeepApart, apart) && apart)
            return true;
    }
    return false;
}

// Sets the state of leaf as RenderLeaf::render does, coming from previous.
void applyLeafState(osg::State& state, osgUtil::RenderLeaf* leaf, osgUtil::RenderLeaf* previous)
{
    osgUtil::StateGraph* graph = leaf->_parent;
    if (previous) {
        osgUtil::StateGraph* before = previous->_parent;
        if (before->_parent != graph->_parent) {
            osgUtil::StateGraph::moveStateGraph(state, before->_parent, graph->_parent);
            state.apply(graph->getStateSet());
        } else if (graph != before) {
            state.apply(graph->getStateSet());
        }
    } else {
        osgUtil::StateGraph::moveStateGraph(state, nullptr, graph->_parent);
        state.apply(graph->getStateSet());
    }
}

// The batches of the contexts, by context number, and those of closed contexts that were never released.
template <class B>
struct ContextBatches {
    struct Entry {
        const osg::State* state = nullptr;
        std::unique_ptr<B> batch;
    };
    static std::unordered_map<unsigned, Entry>& table()
    {
        static std::unordered_map<unsigned, Entry> batches;
        return batches;
    }
    static std::vector<std::unique_ptr<B>>& set_aside()
    {
        static std::vector<std::unique_ptr<B>> batches;
        return batches;
    }
    static std::size_t held()
    {
        std::size_t n = set_aside().size();
        for (const auto& [id, e] : table())
            n += e.batch != nullptr;
        return n;
    }
};

// The batch of a context. Its buffer objects belong to that context: a closing context lets its batch go
// (ReleaseContextDrawing); a new context that reuses the number of a closed one whose batch was not let go gets a
// batch of its own, and the old one is set aside undrawn.
template <class B>
B& contextBatch(const osg::State& state)
{
    auto& e = ContextBatches<B>::table()[state.getContextID()];
    if (e.state != &state || !e.batch) {
        if (e.batch)
            ContextBatches<B>::set_aside().push_back(std::move(e.batch));
        e.batch = std::make_unique<B>();
        e.state = &state;
    }
    return *e.batch;
}

// What the joining bins keep of the stock bin: their own state set around the drawing, the bins numbered below
// zero drawn before their leaves and the others after. `Bin` draws its leaves in `drawLeaves`.
template <class Bin>
class JoiningBin : public osgUtil::RenderBin {
public:
    using osgUtil::RenderBin::RenderBin;
    osg::Object* cloneType() const override { return new Bin(); }
    osg::Object* clone(const osg::CopyOp& copy) const override { return new Bin(static_cast<const Bin&>(*this), copy); }
    bool isSameKindAs(const osg::Object* object) const override { return dynamic_cast<const Bin*>(object); }
    const char* libraryName() const override { return "Mekvora"; }

    void drawImplementation(osg::RenderInfo& info, osgUtil::RenderLeaf*& previous) override
    {
        osg::State& state = *info.getState();
        unsigned int numToPop = previous ? osgUtil::StateGraph::numToPop(previous->_parent) : 0;
        if (numToPop > 1)
            --numToPop;
        const unsigned int insertAt = state.getStateSetStackSize() - numToPop;
        if (_stateset.valid())
            state.insertStateSet(insertAt, _stateset.get());
        auto bin = _bins.begin();
        for (; bin != _bins.end() && bin->first < 0; ++bin)
            bin->second->draw(info, previous);
        static_cast<Bin*>(this)->drawLeaves(info, previous);
        for (; bin != _bins.end(); ++bin)
            bin->second->draw(info, previous);
        if (_stateset.valid())
            state.removeStateSet(insertAt);
    }
};

class BatchBin : public JoiningBin<BatchBin> {
public:
    BatchBin() : JoiningBin(SORT_BY_STATE) {}
    BatchBin(const BatchBin& other, const osg::CopyOp& copy) : JoiningBin(other, copy) {}
    const char* className() const override { return "BatchBin"; }

    void drawLeaves(osg::RenderInfo& info, osgUtil::RenderLeaf*& previous)
    {
        osg::State& state = *info.getState();

        for (osgUtil::RenderLeaf* leaf : _renderLeafList) {
            leaf->render(info, previous);
            previous = leaf;
            ++counts().alone;
        }
        // The state graphs are listed as the cull met them, one for every state set object: drawings that carry
        // equal sets of their own are brought together (in the order of their first meeting) so that they can be
        // joined.
        std::vector<std::vector<osgUtil::StateGraph*>>& groups = groups_;
        groups.clear();
        std::map<const osgUtil::StateGraph*, std::size_t, StateOrder> found;
        for (osgUtil::StateGraph* graph : _stateGraphList) {
            if (graph->_leaves.empty())
                continue;
            const auto [at, added] = found.emplace(graph, groups.size());
            if (added)
                groups.emplace_back();
            groups[at->second].push_back(graph);
        }
        Batch& joined = batch(state);
        joined.begin(state);
        Pass pass{info, state, joined};
        for (const auto& group : groups)
            for (osgUtil::StateGraph* graph : group)
                pass.draw(*graph, previous);
        pass.flush();
    }

private:
    std::vector<std::vector<osgUtil::StateGraph*>> groups_;

    static Batch& batch(const osg::State& state) { return contextBatch<Batch>(state); }

    // An order of state graphs in which those that give one state (as sameState tells) are equivalent.
    struct StateOrder {
        bool operator()(const osgUtil::StateGraph* a, const osgUtil::StateGraph* b) const
        {
            if (a->_parent != b->_parent)
                return std::less<const osgUtil::StateGraph*>()(a->_parent, b->_parent);
            const osg::StateSet* x = a->getStateSet();
            const osg::StateSet* y = b->getStateSet();
            if (x == y || !y)
                return false;
            return !x || x->compare(*y, true) < 0;
        }
    };

    // Whether two state graphs give one state: the same path above and equal state sets (the bin sorts equal sets
    // next to each other, so the drawings that each carry a set of their own still come together).
    static bool sameState(const osgUtil::StateGraph* a, const osgUtil::StateGraph* b)
    {
        if (a == b)
            return true;
        if (!a || !b || a->_parent != b->_parent)
            return false;
        const osg::StateSet* x = a->getStateSet();
        const osg::StateSet* y = b->getStateSet();
        return x == y || (x && y && x->compare(*y, true) == 0);
    }

    // The leaves of one state graph: joinable ones gathered while the state, the projection and the layout stay,
    // the others drawn alone in their places.
    struct Pass {
        osg::RenderInfo& info;
        osg::State& state;
        Batch& b;
        const osgUtil::StateGraph* graph = nullptr;  // the state applied
        const osg::RefMatrix* projection = nullptr;
        bool stippled = false;
        bool textured = false;
        bool apart = false;

        void flush() { b.draw(info, projection); }

        void draw(osgUtil::StateGraph& next, osgUtil::RenderLeaf*& previous)
        {
            if (next._leaves.empty())
                return;
            if (!sameState(graph, &next)) {
                flush();
                graph = nullptr;
            }
            for (const osg::ref_ptr<osgUtil::RenderLeaf>& ref : next._leaves) {
                osgUtil::RenderLeaf* leaf = ref.get();
                if (state.getAbortRendering())
                    break;
                if (!graph) {
                    applyLeafState(state, leaf, previous);
                    stippled = state.getLastAppliedMode(GL_LINE_STIPPLE);
                    textured = false;
                    for (unsigned unit = 0; unit < 8 && !textured; ++unit)
                        textured =
                            state.getLastAppliedTextureAttribute(unit, osg::StateAttribute::TEXTURE) != nullptr ||
                            state.getLastAppliedTextureMode(unit, GL_TEXTURE_2D);
                    apart = keptApart(&next);
                    graph = &next;
                }
                // The state applied is this leaf's (or one equal to it).
                previous = leaf;
                Layout layout;
                const osg::Geometry* g = apart ? nullptr : joinable(leaf->_drawable.get(), stippled, textured, layout);
                if (!g || (!b.leaves.empty() && (!(layout == b.layout) || leaf->_projection.get() != projection)))
                    flush();
                if (!g) {
                    leaf->render(info, previous);
                    ++counts().alone;
                    continue;
                }
                if (b.leaves.empty()) {
                    b.layout = layout;
                    b.stippled = stippled;
                    projection = leaf->_projection.get();
                }
                b.add(*g, leaf->_modelview.get());
                if (leaf->_dynamic)
                    state.decrementDynamicObjectCount();
            }
        }
    };
};

// ---- screen sprites ----

struct SpriteBatch {
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Vec4Array> vertices;
    osg::ref_ptr<osg::Vec2Array> uv;
    osg::ref_ptr<osg::Vec4Array> colours;
    osg::ref_ptr<osg::DrawArrays> quads;
    std::size_t leaves = 0;

    SpriteBatch()
        : geometry(new osg::Geometry), vertices(new osg::Vec4Array), uv(new osg::Vec2Array),
          colours(new osg::Vec4Array), quads(new osg::DrawArrays(GL_QUADS, 0, 0))
    {
        geometry->setUseDisplayList(false);
        geometry->setUseVertexBufferObjects(true);
        geometry->setDataVariance(osg::Object::DYNAMIC);
        geometry->setVertexArray(vertices.get());
        geometry->setTexCoordArray(0, uv.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(quads.get());
    }

    // The corners in eye coordinates: the anchor (the translation of the leaf's model-view matrix) plus the
    // corner's pixel offset, one pixel being size scene units, as the sprite shader places them. They go with the
    // weight 1/2 (the same points), by which the shader knows them from a lone sprite's offsets.
    void add(const osg::Geometry& g, const osg::Matrix& modelview, float size)
    {
        const auto& v = static_cast<const osg::Vec3Array&>(*g.getVertexArray());
        const auto& t = static_cast<const osg::Vec2Array&>(*g.getTexCoordArray(0));
        const auto& c = static_cast<const osg::Vec4Array&>(*g.getColorArray());
        const osg::Vec3 anchor = modelview.getTrans();
        for (std::size_t i = 0; i < 4; ++i) {
            const osg::Vec3 corner = anchor + v[i] * size;
            vertices->push_back(osg::Vec4(corner * 0.5f, 0.5f));
            uv->push_back(t[i]);
            colours->push_back(c.getBinding() == osg::Array::BIND_OVERALL ? c[0] : c[i]);
        }
        ++leaves;
    }

    void draw(osg::RenderInfo& info)
    {
        quads->setCount(static_cast<GLsizei>(vertices->size()));
        quads->dirty();
        vertices->dirty();
        uv->dirty();
        colours->dirty();
        geometry->draw(info);
        counts().leaves += leaves;
        ++counts().draws;
        vertices->clear();
        uv->clear();
        colours->clear();
        leaves = 0;
    }
};

// The sprite batches of a context: one for every joined draw of a frame, so that filling one never waits for the
// renderer to finish with the buffers of another.
struct SpriteBatches {
    std::vector<std::unique_ptr<SpriteBatch>> batches;
    std::size_t next = 0;
    unsigned frame = ~0u;

    SpriteBatch& current()
    {
        if (next == batches.size())
            batches.push_back(std::make_unique<SpriteBatch>());
        return *batches[next];
    }

    // Starts a frame's first bin from the first batch.
    SpriteBatch& begin(const osg::State& state)
    {
        startFrame(state, frame, next);
        return current();
    }

    SpriteBatch& advance()
    {
        ++next;
        return current();
    }
};

// The depth-sorted bin of the sprite layers. Leaves are sorted and drawn back to front as in the stock bin (same
// order, so sprites that overlap at one depth keep which one is on top), and a run of sprites of one state is
// one draw.
class SpriteBin : public JoiningBin<SpriteBin> {
public:
    SpriteBin() : JoiningBin(SORT_BACK_TO_FRONT) {}
    SpriteBin(const SpriteBin& other, const osg::CopyOp& copy) : JoiningBin(other, copy) {}
    const char* className() const override { return "SpriteBin"; }

    void drawLeaves(osg::RenderInfo& info, osgUtil::RenderLeaf*& previous)
    {
        osg::State& state = *info.getState();

        SpriteBatches& batches = batch(state);
        SpriteBatch* b = &batches.begin(state);
        const osgUtil::StateGraph* graph = nullptr;
        const osg::RefMatrix* projection = nullptr;
        auto flush = [&] {
            if (b->leaves == 0)
                return;
            static osg::ref_ptr<osg::RefMatrix> identity = new osg::RefMatrix;
            state.applyProjectionMatrix(const_cast<osg::RefMatrix*>(projection));
            state.applyModelViewMatrix(identity.get());
            if (state.getUseModelViewAndProjectionUniforms())
                state.applyModelViewAndProjectionUniformsIfRequired();
            b->draw(info);
            b = &batches.advance();
        };
        for (osgUtil::RenderLeaf* leaf : _renderLeafList) {
            if (state.getAbortRendering())
                break;
            const osg::Geometry* g = keptApart(leaf->_parent) ? joinableSprite(leaf->_drawable.get()) : nullptr;
            const osg::Viewport* viewport = state.getCurrentViewport();
            const double p00 = (*leaf->_projection)(0, 0);
            const bool ortho = (*leaf->_projection)(3, 3) == 1.0 && (*leaf->_projection)(2, 3) == 0.0;
            if (!g || !viewport || viewport->width() <= 0 || p00 == 0 || !ortho) {
                flush();
                graph = nullptr;
                leaf->render(info, previous);
                previous = leaf;
                ++counts().alone;
                continue;
            }
            if (b->leaves > 0 && (leaf->_parent != graph || leaf->_projection.get() != projection))
                flush();
            if (b->leaves == 0) {
                if (leaf->_parent != graph)
                    applyLeafState(state, leaf, previous);
                graph = leaf->_parent;
                projection = leaf->_projection.get();
            }
            // The pixel size as the viewport hands it to the sprite shader: the window's width over its pixels.
            const float size = static_cast<float>((2.0 / p00) / viewport->width());
            b->add(*g, *leaf->_modelview, size);
            if (leaf->_dynamic)
                state.decrementDynamicObjectCount();
            previous = leaf;
        }
        flush();
    }

private:
    static SpriteBatches& batch(const osg::State& state) { return contextBatch<SpriteBatches>(state); }
};

}  // namespace

const char* SpriteBinName()
{
    static const char* const name = [] {
        osgUtil::RenderBin::addRenderBinPrototype("MekvoraSpriteBin", new SpriteBin);
        return "MekvoraSpriteBin";
    }();
    return name;
}

const char* BatchBinName()
{
    static const char* const name = [] {
        osgUtil::RenderBin::addRenderBinPrototype("MekvoraBatchBin", new BatchBin);
        return "MekvoraBatchBin";
    }();
    return name;
}

void KeepLeavesApart(osg::StateSet* state)
{
    if (state)
        state->setUserValue(kKeepApart, true);
}

BatchCounts LastBatchCounts() { return counts(); }

void ResetBatchCounts() { counts() = {}; }

void ReleaseContextDrawing(unsigned context_id)
{
    // Their buffer objects and textures are given up to the context's lists of deleted objects, which the closing
    // context empties; nothing of them is left for a later context that gets the same number.
    ContextBatches<Batch>::table().erase(context_id);
    ContextBatches<SpriteBatches>::table().erase(context_id);
    ReleaseContextLabels(context_id);
}

std::size_t HeldContextBatches()
{
    return ContextBatches<Batch>::held() + ContextBatches<SpriteBatches>::held() + HeldContextLabels();
}

}  // namespace Mekvora::Graphics
