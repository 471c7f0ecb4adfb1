#include "graphics/ScreenGlyphs.h"

#include <osg/Camera>
#include <osg/CullFace>
#include <osg/Geometry>
#include <osg/Program>
#include <osg/Uniform>
#include <osg/observer_ptr>
#include <osgText/Text>
#include <osgUtil/CullVisitor>

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "graphics/Labels.h"
#include "graphics/PerCamera.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneResources.h"

namespace Mekvora::Graphics {

namespace {

std::atomic<std::size_t> glyphsJoined{0}, glyphsFilled{0}, glyphsAlone{0};

// Each vertex lies its direction (gl_Vertex, the glyph's local point turned into the world) times the glyph's
// scale from its anchor (texture unit 1: the anchor and the glyph's size in pixels); the scale is the one the
// glyph's screen-scale transform computes, size * factor * (anchor . pixel vector) / 0.48, with the camera's
// pixel-size vector and the viewport's size factors (unit 2 picks the factor). An anchor behind the eye of a
// perspective view shows nothing.
const char* kScreenVertexHead = R"(#version 120
uniform vec4 glyphPixelVector;
uniform vec2 glyphSizeFactors;
float glyphScale()
{
    float factor = gl_MultiTexCoord2.x > 0.5 ? glyphSizeFactors.y : glyphSizeFactors.x;
    return gl_MultiTexCoord1.w * factor * dot(vec4(gl_MultiTexCoord1.xyz, 1.0), glyphPixelVector);
}
vec4 glyphPosition(float s)
{
    vec4 p = gl_ModelViewProjectionMatrix * vec4(gl_MultiTexCoord1.xyz + s * gl_Vertex.xyz, 1.0);
    return s > 0.0 ? p : vec4(2.0, 2.0, 0.0, 1.0);
}
)";

// The lit look of the model layer's lit groups: the normal as their vertex program hands it on (of the
// scaled frame, as a transform's normal matrix gives it), the same fragment program.
const char* kScreenLitMain = R"(
varying vec3 normal;
varying vec4 colour;
void main()
{
    float s = glyphScale();
    normal = gl_NormalMatrix * gl_Normal / s;
    colour = gl_Color;
    gl_Position = glyphPosition(s);
}
)";

// Unlit: the vertex colour as it is.
const char* kScreenUnlitMain = R"(
void main()
{
    gl_FrontColor = gl_Color;
    gl_Position = glyphPosition(glyphScale());
}
)";

const char* kUnlitFragment = R"(#version 120
void main() { gl_FragColor = gl_Color; }
)";

osg::ref_ptr<osg::StateSet> glyphState(bool lit)
{
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX,
                                       std::string(kScreenVertexHead) + (lit ? kScreenLitMain : kScreenUnlitMain)));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, lit ? LitFragmentSource() : kUnlitFragment));
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    if (!lit)
        s->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    else
        s->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    return s;
}

osg::StateSet* litState()
{
    static osg::ref_ptr<osg::StateSet> s = glyphState(true);
    return s.get();
}

osg::StateSet* unlitState()
{
    static osg::ref_ptr<osg::StateSet> s = glyphState(false);
    return s.get();
}

// The state of an unlit line of the drawing kit: lighting off and the empty program, nothing else.
bool unlitLineState(const osg::StateSet& s)
{
    const auto& attributes = s.getAttributeList();
    const auto& modes = s.getModeList();
    if (attributes.size() != 1 || modes.size() != 1 || !s.getTextureAttributeList().empty() ||
        !s.getTextureModeList().empty() || !s.getUniformList().empty() || s.useRenderBinDetails())
        return false;
    const auto mode = modes.find(GL_LIGHTING);
    if (mode == modes.end() || (mode->second & osg::StateAttribute::ON))
        return false;
    const osg::StateAttribute* program = s.getAttribute(osg::StateAttribute::PROGRAM);
    return program == EmptyProgram();
}

bool joinableMode(GLenum mode) { return mode == GL_TRIANGLES || mode == GL_LINES || mode == GL_POINTS; }

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

// What a geometry's arrays and primitives are now (which objects, their change counts and sizes), and whether it
// is lit (no state of its own): when both stay, the kept arrays hold it as it is.
std::uint64_t fingerprint(const osg::Geometry& g)
{
    std::uint64_t h = 0;
    for (const osg::Array* a : {g.getVertexArray(), g.getNormalArray(), g.getColorArray()}) {
        h = mix(h, reinterpret_cast<std::uintptr_t>(a));
        h = mix(h, a ? a->getModifiedCount() : 0u);
        h = mix(h, a ? a->getNumElements() : 0u);
    }
    h = mix(h, g.getNumPrimitiveSets());
    for (const auto& p : g.getPrimitiveSetList()) {
        h = mix(mix(mix(h, reinterpret_cast<std::uintptr_t>(p.get())), p->getModifiedCount()), p->getNumIndices());
        if (p->getType() == osg::PrimitiveSet::DrawArraysPrimitiveType)
            h = mix(h, static_cast<std::uint64_t>(static_cast<const osg::DrawArrays*>(p.get())->getFirst()));
    }
    h = mix(h, reinterpret_cast<std::uintptr_t>(g.getStateSet()));
    return h;
}

// A geometry the kept arrays can hold, and whether it is lit.
bool joinableGeometry(const osg::Geometry& g, bool& lit)
{
    if (typeid(g) != typeid(osg::Geometry) || g.getCullCallback() || g.getDrawCallback() ||
        g.getComputeBoundingBoxCallback())
        return false;
    const auto* v = dynamic_cast<const osg::Vec3Array*>(g.getVertexArray());
    const auto* n = dynamic_cast<const osg::Vec3Array*>(g.getNormalArray());
    const auto* c = dynamic_cast<const osg::Vec4Array*>(g.getColorArray());
    if (!v || v->getBinding() == osg::Array::BIND_OVERALL || !c || c->empty() || (g.getNormalArray() && !n) ||
        !g.getTexCoordArrayList().empty() || !g.getVertexAttribArrayList().empty() || g.getSecondaryColorArray() ||
        g.getFogCoordArray())
        return false;
    if (c->getBinding() != osg::Array::BIND_OVERALL && c->size() < v->size())
        return false;
    if (n && (n->empty() || (n->getBinding() != osg::Array::BIND_OVERALL && n->size() < v->size())))
        return false;
    const osg::StateSet* s = g.getStateSet();
    if (s && !unlitLineState(*s))
        return false;
    lit = s == nullptr;
    if (lit && !n)
        return false;
    for (const auto& p : g.getPrimitiveSetList()) {
        if (!joinableMode(p->getMode()) || p->getNumInstances() > 0)
            return false;
        const auto type = p->getType();
        if (type != osg::PrimitiveSet::DrawArraysPrimitiveType &&
            type != osg::PrimitiveSet::DrawElementsUBytePrimitiveType &&
            type != osg::PrimitiveSet::DrawElementsUShortPrimitiveType &&
            type != osg::PrimitiveSet::DrawElementsUIntPrimitiveType)
            return false;
        for (unsigned i = 0; i < p->getNumIndices(); ++i)
            if (p->index(i) >= v->size())
                return false;
    }
    return true;
}

// The cull walks a group's children one after another, each a small tree of objects that lie anywhere in memory,
// and would wait on each of them. Ahead of the child it is at, it starts fetching one level of a child a little
// nearer at each step, reading only pointers fetched steps before: the object of the child kLead places on, the
// objects below the one three places nearer, and so on down. Nothing fetched is read here.
constexpr unsigned kLead = 9;

void fetchObject(const void* object, int lines)
{
    const char* base = static_cast<const char*>(object);
    for (int i = 0; i < lines; ++i)
        __builtin_prefetch(base + 64 * i);
}

const osg::Group* groupAt(const osg::Group& group, unsigned i)
{
    return i < group.getNumChildren() ? group.getChild(i)->asGroup() : nullptr;
}

// A glyph: its transform, the group below, its geometries and their arrays.
void fetchGlyphsAhead(const osg::Group& group, unsigned i)
{
    if (i + kLead < group.getNumChildren())
        fetchObject(group.getChild(i + kLead), 8);
    if (const osg::Group* t = groupAt(group, i + kLead - 3); t && t->getNumChildren() > 0)
        fetchObject(t->getChild(0), 4);
    if (const osg::Group* t = groupAt(group, i + kLead - 6); t && t->getNumChildren() > 0)
        if (const osg::Group* below = t->getChild(0)->asGroup())
            for (unsigned k = 0; k < below->getNumChildren(); ++k)
                fetchObject(below->getChild(k), 8);
    if (const osg::Group* t = groupAt(group, i + 1); t && t->getNumChildren() > 0)
        if (const osg::Group* below = t->getChild(0)->asGroup())
            for (unsigned k = 0; k < below->getNumChildren(); ++k)
                if (const osg::Geometry* g = below->getChild(k)->asGeometry()) {
                    for (const osg::Array* a : {g->getVertexArray(), g->getNormalArray(), g->getColorArray()})
                        if (a)
                            fetchObject(a, 2);
                    if (g->getNumPrimitiveSets() > 0)
                        fetchObject(g->getPrimitiveSet(0), 2);
                }
}

// A glyph's labels: its transform and the labels under it.
void fetchLabelsAhead(const osg::Group& group, unsigned i)
{
    if (i + 4 < group.getNumChildren())
        fetchObject(group.getChild(i + 4), 8);
    if (const osg::Group* t = groupAt(group, i + 2))
        for (unsigned k = 0; k < t->getNumChildren(); ++k)
            FetchLabelAhead(t->getChild(k));
}

// What a camera's arrays were filled from: per glyph its transform, matrix and size, then its geometries.
struct Glyph {
    const Nodes::ScreenScaleTransform* transform;
    osg::Matrix matrix;
    double size;
    std::uint64_t size_index;
    std::size_t geometries;  // how many of the entries that follow are this glyph's
    bool operator==(const Glyph& o) const
    {
        return transform == o.transform && matrix == o.matrix && size == o.size && size_index == o.size_index &&
               geometries == o.geometries;
    }
};

struct Part {
    const osg::Geometry* geometry;
    std::uint64_t values;
    bool lit;
    bool operator==(const Part& o) const { return geometry == o.geometry && values == o.values && lit == o.lit; }
};

class KeptBound : public osg::Drawable::ComputeBoundingBoxCallback {
public:
    osg::BoundingBox box;
    osg::BoundingBox computeBound(const osg::Drawable&) const override { return box; }
};

// The glyphs of one look (lit or unlit), in world directions about their anchors.
struct Arrays {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> directions = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    osg::ref_ptr<osg::Vec4Array> anchors = new osg::Vec4Array;
    osg::ref_ptr<osg::FloatArray> factors = new osg::FloatArray;
    osg::ref_ptr<osg::DrawElementsUInt> elements[3] = {new osg::DrawElementsUInt(GL_TRIANGLES),
                                                       new osg::DrawElementsUInt(GL_LINES),
                                                       new osg::DrawElementsUInt(GL_POINTS)};
    osg::ref_ptr<KeptBound> bound = new KeptBound;

    Arrays(bool lit)
    {
        geometry->setUseDisplayList(false);
        geometry->setUseVertexBufferObjects(true);
        geometry->setDataVariance(osg::Object::DYNAMIC);
        geometry->setVertexArray(directions.get());
        if (lit)
            geometry->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(1, anchors.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(2, factors.get(), osg::Array::BIND_PER_VERTEX);
        for (auto& e : elements)
            geometry->addPrimitiveSet(e.get());
        geometry->setComputeBoundingBoxCallback(bound.get());
        geometry->setStateSet(lit ? litState() : unlitState());
    }

    void clear()
    {
        directions->clear();
        normals->clear();
        colours->clear();
        anchors->clear();
        factors->clear();
        for (auto& e : elements)
            e->clear();
    }

    void add(const osg::Geometry& g, const osg::Matrix& m, const osg::Matrix& inverse, float size, float factor)
    {
        const auto& v = static_cast<const osg::Vec3Array&>(*g.getVertexArray());
        const auto* n = static_cast<const osg::Vec3Array*>(g.getNormalArray());
        const auto& c = static_cast<const osg::Vec4Array&>(*g.getColorArray());
        const auto base = static_cast<unsigned>(directions->size());
        const osg::Vec4 anchor(osg::Vec3(m.getTrans()), size);
        for (std::size_t i = 0; i < v.size(); ++i) {
            directions->push_back(osg::Vec3(osg::Matrix::transform3x3(osg::Vec3d(v[i]), m)));
            if (n && geometry->getNormalArray()) {
                const osg::Vec3 normal = (*n)[n->getBinding() == osg::Array::BIND_OVERALL ? 0 : i];
                normals->push_back(osg::Vec3(osg::Matrix::transform3x3(inverse, osg::Vec3d(normal))));
            }
            colours->push_back(c[c.getBinding() == osg::Array::BIND_OVERALL ? 0 : i]);
            anchors->push_back(anchor);
            factors->push_back(factor);
        }
        for (const auto& p : g.getPrimitiveSetList()) {
            osg::DrawElementsUInt& to = *elements[p->getMode() == GL_TRIANGLES ? 0 : p->getMode() == GL_LINES ? 1 : 2];
            for (unsigned i = 0; i < p->getNumIndices(); ++i)
                to.push_back(base + p->index(i));
        }
    }

    void dirty()
    {
        for (osg::Array* a : std::initializer_list<osg::Array*>{directions.get(), normals.get(), colours.get(),
                                                                anchors.get(), factors.get()})
            a->dirty();
        for (auto& e : elements)
            e->dirty();
    }
};

}  // namespace

struct ScreenGlyphGroup::Kept {
    osg::observer_ptr<osg::Camera> camera;
    bool has_camera = false;
    std::vector<Glyph> glyphs;
    std::vector<Part> parts;
    std::vector<osg::ref_ptr<const osg::Referenced>> held;
    bool filled = false;
    Arrays lit{true};
    Arrays unlit{false};
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    osg::ref_ptr<osg::Uniform> pixel_vector = new osg::Uniform("glyphPixelVector", osg::Vec4f());
    osg::ref_ptr<osg::Uniform> size_factors = new osg::Uniform("glyphSizeFactors", osg::Vec2f(1, 1));

    Kept()
    {
        state->setDataVariance(osg::Object::DYNAMIC);
        pixel_vector->setDataVariance(osg::Object::DYNAMIC);
        size_factors->setDataVariance(osg::Object::DYNAMIC);
        state->addUniform(pixel_vector.get());
        state->addUniform(size_factors.get());
    }
};

struct ScreenGlyphGroup::Cameras {
    std::vector<std::unique_ptr<Kept>> kept;
    // This cull's findings, kept for their storage.
    std::vector<Glyph> glyphs;
    std::vector<Part> parts;
    std::vector<const osg::Geometry*> geometries;
};

ScreenGlyphGroup::ScreenGlyphGroup() : cameras_(new Cameras)
{
    // The glyphs' sizes on the screen are not in the children's bounds.
    setCullingActive(false);
}

ScreenGlyphGroup::~ScreenGlyphGroup() { delete cameras_; }

void ScreenGlyphGroup::releaseGLObjects(osg::State* state) const
{
    osg::Group::releaseGLObjects(state);
    for (const auto& k : cameras_->kept) {
        k->lit.geometry->releaseGLObjects(state);
        k->unlit.geometry->releaseGLObjects(state);
    }
    litState()->releaseGLObjects(state);
    unlitState()->releaseGLObjects(state);
}

void ScreenGlyphGroup::traverse(osg::NodeVisitor& visitor)
{
    osgUtil::CullVisitor* cv = visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR
                                   ? dynamic_cast<osgUtil::CullVisitor*>(&visitor)
                                   : nullptr;
    if (!cv) {
        osg::Group::traverse(visitor);
        return;
    }
    Kept* kept = &KeptForCamera(cameras_->kept, cv->getCurrentCamera());

    // The glyphs this cull lets through, each transform's scale set as its own cull would.
    std::vector<Glyph>& glyphs = cameras_->glyphs;
    std::vector<Part>& parts = cameras_->parts;
    std::vector<const osg::Geometry*>& geometries = cameras_->geometries;
    glyphs.clear();
    parts.clear();
    geometries.clear();
    osg::BoundingBox box;
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        fetchGlyphsAhead(*this, i);
        osg::Node* child = getChild(i);
        if (!cv->validNodeMask(*child))
            continue;
        auto* t = typeid(*child) == typeid(Nodes::ScreenScaleTransform)
                      ? static_cast<Nodes::ScreenScaleTransform*>(child)
                      : nullptr;
        osg::Group* below = t && t->getNumChildren() == 1 ? t->getChild(0)->asGroup() : nullptr;
        bool joinable = below && typeid(*below) == typeid(osg::Group) && !t->getStateSet() && !t->getCullCallback() &&
                        t->getReferenceFrame() == osg::Transform::RELATIVE_RF && !below->getStateSet() &&
                        !below->getCullCallback() && cv->validNodeMask(*below);
        const std::size_t first_part = parts.size();
        for (unsigned k = 0; joinable && k < below->getNumChildren(); ++k) {
            osg::Node* leaf = below->getChild(k);
            const osg::Geometry* g = leaf->asGeometry();
            if (!g) {
                joinable = false;
                break;
            }
            // A geometry held as it is at this place needs no check again.
            Part part{g, fingerprint(*g), g->getStateSet() == nullptr};
            const std::size_t at = parts.size();
            const bool known = at < kept->parts.size() && kept->parts[at] == part;
            joinable =
                known ? (!g->getStateSet() || unlitLineState(*g->getStateSet())) : joinableGeometry(*g, part.lit);
            if (joinable && cv->validNodeMask(*leaf)) {
                parts.push_back(part);
                geometries.push_back(g);
            }
        }
        if (!joinable) {
            parts.resize(first_part);
            geometries.resize(first_part);
            child->accept(*cv);
            ++glyphsAlone;
            continue;
        }
        t->compute_scale(cv);
        const osg::Vec3d anchor = t->getMatrix().getTrans();
        const double reach = t->scale * 1.1;  // the tips at 1 and the heads' rims within it
        box.expandBy(anchor - osg::Vec3d(reach, reach, reach));
        box.expandBy(anchor + osg::Vec3d(reach, reach, reach));
        glyphs.push_back({t, t->getMatrix(), t->size, t->size_index, parts.size() - first_part});
    }

    // The camera's pixel-size vector and the viewport's size factors for the vertex program.
    const osg::Vec4 psv = cv->getCurrentCullingSet().getPixelSizeVector();
    kept->pixel_vector->set(osg::Vec4f(psv / 0.48f));
    osg::Vec2f factors(1, 1);
    if (auto* wrapper = dynamic_cast<const ViewportSettingsWrapper*>(cv->getUserData()); wrapper && wrapper->settings)
        factors = osg::Vec2f(static_cast<float>(wrapper->settings->size_factors[0]),
                             static_cast<float>(wrapper->settings->size_factors[1]));
    kept->size_factors->set(factors);

    if (!kept->filled || glyphs != kept->glyphs || parts != kept->parts) {
        kept->lit.clear();
        kept->unlit.clear();
        kept->held.clear();
        std::size_t at = 0;
        for (const Glyph& glyph : glyphs) {
            const osg::Matrix inverse = osg::Matrix::inverse(glyph.matrix);
            kept->held.emplace_back(glyph.transform);
            for (std::size_t k = 0; k < glyph.geometries; ++k, ++at) {
                const osg::Geometry& g = *geometries[at];
                kept->held.emplace_back(&g);
                for (const osg::Array* a : {g.getVertexArray(), g.getNormalArray(), g.getColorArray()})
                    if (a)
                        kept->held.emplace_back(a);
                for (const auto& p : g.getPrimitiveSetList())
                    kept->held.emplace_back(p.get());
                (parts[at].lit ? kept->lit : kept->unlit)
                    .add(g, glyph.matrix, inverse, static_cast<float>(glyph.size), glyph.size_index == 1 ? 1.0f : 0.0f);
            }
        }
        kept->lit.dirty();
        kept->unlit.dirty();
        kept->glyphs.swap(glyphs);
        kept->parts.swap(parts);
        kept->filled = true;
        ++glyphsFilled;
    }
    kept->lit.bound->box = box;
    kept->unlit.bound->box = box;
    kept->lit.geometry->dirtyBound();
    kept->unlit.geometry->dirtyBound();
    glyphsJoined += kept->glyphs.size();

    cv->pushStateSet(kept->state.get());
    for (Arrays* arrays : {&kept->lit, &kept->unlit})
        if (!arrays->directions->empty())
            arrays->geometry->accept(*cv);
    cv->popStateSet();
}

namespace {

// The group of this kind that is the content group's first child, made and put there on first need.
template <class G>
G* FirstChildGroup(osg::Group* content, bool culling_active)
{
    if (!content)
        return nullptr;
    if (content->getNumChildren() > 0)
        if (auto* group = dynamic_cast<G*>(content->getChild(0)))
            return group;
    osg::ref_ptr<G> group = new G;
    group->setCullingActive(culling_active);
    content->insertChild(0, group.get());
    return group.get();
}

}  // namespace

ScreenGlyphGroup* ScreenGlyphsIn(osg::Group* content) { return FirstChildGroup<ScreenGlyphGroup>(content, true); }

void ScreenLabelGroup::traverse(osg::NodeVisitor& visitor)
{
    osgUtil::CullVisitor* cv = visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR
                                   ? dynamic_cast<osgUtil::CullVisitor*>(&visitor)
                                   : nullptr;
    if (!cv) {
        osg::Group::traverse(visitor);
        return;
    }
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        fetchLabelsAhead(*this, i);
        osg::Node* child = getChild(i);
        if (!cv->validNodeMask(*child))
            continue;
        auto* t = typeid(*child) == typeid(Nodes::ScreenScaleTransform)
                      ? static_cast<Nodes::ScreenScaleTransform*>(child)
                      : nullptr;
        if (!t || t->getStateSet() || t->getCullCallback() || t->getReferenceFrame() != osg::Transform::RELATIVE_RF) {
            child->accept(*cv);
            continue;
        }
        osg::Matrix m;
        t->computeLocalToWorldMatrix(m, cv);
        for (unsigned k = 0; k < t->getNumChildren(); ++k) {
            osg::Node* leaf = t->getChild(k);
            if (!cv->validNodeMask(*leaf))
                continue;
            if (GatherLabelAt(*cv, leaf, m))
                continue;
            cv->pushModelViewMatrix(new osg::RefMatrix(m * *cv->getModelViewMatrix()), osg::Transform::RELATIVE_RF);
            leaf->accept(*cv);
            cv->popModelViewMatrix();
        }
    }
}

ScreenLabelGroup* ScreenLabelsIn(osg::Group* content) { return FirstChildGroup<ScreenLabelGroup>(content, false); }

ScreenGlyphCounts CurrentScreenGlyphCounts() { return {glyphsJoined.load(), glyphsFilled.load(), glyphsAlone.load()}; }

}  // namespace Mekvora::Graphics
