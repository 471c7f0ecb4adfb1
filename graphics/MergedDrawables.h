// The merged drawables a merging group keeps: the bucket of the plain geometries of one path of states and the one
// of its screen sprites, with what a member is made of and the flags a path of states brings.
#pragma once

#include <osg/Geometry>
#include <osg/StateSet>
#include <osgUtil/CullVisitor>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/BatchJoin.h"

namespace Mekvora::Graphics::Batching {

// The drawable of a merged draw: a geometry of its own kind, so that the joining bin draws it as it is. A draw of
// at least kFlushAfterIndices indices is flushed to the renderer as soon as it is submitted.
class MergedGeometry : public osg::Geometry {
public:
    static constexpr std::size_t kFlushAfterIndices = 3000;
    MergedGeometry() = default;
    MergedGeometry(const MergedGeometry& other, const osg::CopyOp& copy) : osg::Geometry(other, copy) {}
    void drawImplementation(osg::RenderInfo& info) const override;
    META_Object(Mekvora, MergedGeometry)
};

// The hashes of what a member or a sprite is made of: v (or the address p) mixed into h. Inline: every cull
// mixes them for every drawing of the merged drawables.
inline std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
inline std::uint64_t mixPointer(std::uint64_t h, const void* p) { return mix(h, reinterpret_cast<std::uintptr_t>(p)); }

// What a member's arrays and primitives are (which objects, their sizes and bindings, the primitives' contents as
// their change counts tell, its draw callback): when it stays, a change of the member is a change of values in place.
std::uint64_t shapeOf(const osg::Geometry& g);

// The change counts of a member's values.
std::uint64_t valuesOf(const osg::Geometry& g);

// A drawing of a merged drawable as it was written: its place in the arrays and what it was made of (its arrays
// and primitives are held so that no new object takes their addresses while they are compared).
struct Member {
    osg::ref_ptr<const osg::Geometry> geometry;
    std::vector<osg::ref_ptr<const osg::Referenced>> held;
    osg::Matrix matrix;
    std::uint64_t shape = 0;
    std::uint64_t values = 0;
    unsigned first = 0;
    unsigned count = 0;
};

// A drawing found by this cull for a merged drawable.
struct Found {
    const osg::Geometry* geometry;
    osg::Matrix matrix;
    std::uint64_t shape;
    std::uint64_t values;
};

// The merged drawable of one path of states and one layout.
struct Bucket {
    std::vector<osg::ref_ptr<osg::StateSet>> path;
    Layout layout;
    bool stippled = false;
    JoinedDraw draw{new MergedGeometry};
    std::vector<Member> members;
    std::vector<Found> found;

    // Whether the drawing found at position i is the member written there, of the same shape (validated then).
    bool known(std::size_t i, const osg::Geometry* g, std::uint64_t shape) const
    {
        return i < members.size() && members[i].geometry.get() == g && members[i].shape == shape;
    }

    void rebuild()
    {
        JoinedDraw& d = draw;
        d.vertices->clear();
        d.normals->clear();
        d.colours->clear();
        d.used = 0;
        d.layout = layout;
        d.stippled = stippled;
        d.geometry->removePrimitiveSet(0, d.geometry->getNumPrimitiveSets());
        members.clear();
        for (const Found& f : found) {
            Member m;
            m.geometry = f.geometry;
            for (const osg::Array* a :
                 {f.geometry->getVertexArray(), f.geometry->getNormalArray(), f.geometry->getColorArray()})
                if (a)
                    m.held.emplace_back(a);
            for (const auto& p : f.geometry->getPrimitiveSetList())
                m.held.emplace_back(p.get());
            m.matrix = f.matrix;
            m.shape = f.shape;
            m.values = f.values;
            m.first = static_cast<unsigned>(d.vertices->size());
            d.add(*f.geometry, f.matrix);
            m.count = static_cast<unsigned>(d.vertices->size()) - m.first;
            members.push_back(std::move(m));
        }
        d.geometry->setVertexArray(d.vertices.get());
        d.geometry->setNormalArray(layout.normals ? d.normals.get() : nullptr, osg::Array::BIND_PER_VERTEX);
        d.geometry->setColorArray(layout.colours ? d.colours.get() : nullptr, osg::Array::BIND_PER_VERTEX);
        for (std::size_t i = 0; i < d.used; ++i) {
            d.stretches[i]->dirty();
            d.geometry->addPrimitiveSet(d.stretches[i].get());
        }
        d.vertices->dirty();
        d.normals->dirty();
        d.colours->dirty();
        d.geometry->dirtyBound();
        ++counts().rebuilt;
    }

    // Writes member i again from its drawing's values under its new matrix; whether anything changed.
    bool rewrite(Member& m, const Found& f)
    {
        const osg::Geometry& g = *f.geometry;
        const auto& v = static_cast<const osg::Vec3Array&>(*g.getVertexArray());
        const auto* n = static_cast<const osg::Vec3Array*>(g.getNormalArray());
        const auto* c = static_cast<const osg::Vec4Array*>(g.getColorArray());
        bool moved = false, turned = false, recoloured = false;
        auto put = [](auto& to, const auto& value, bool& changed) {
            if (to != value) {
                to = value;
                changed = true;
            }
        };
        osg::Vec3Array& vertices = *draw.vertices;
        for (unsigned i = 0; i < m.count; ++i)
            put(vertices[m.first + i], v[i] * f.matrix, moved);
        if (n && layout.normals) {
            const osg::Matrix inverse = osg::Matrix::inverse(f.matrix);
            osg::Vec3Array& normals = *draw.normals;
            const bool overall = n->getBinding() == osg::Array::BIND_OVERALL;
            for (unsigned i = 0; i < m.count; ++i)
                put(normals[m.first + i], osg::Matrix::transform3x3(inverse, (*n)[overall ? 0 : i]), turned);
        }
        if (c && layout.colours) {
            osg::Vec4Array& colours = *draw.colours;
            const bool overall = c->getBinding() == osg::Array::BIND_OVERALL;
            for (unsigned i = 0; i < m.count; ++i)
                put(colours[m.first + i], (*c)[overall ? 0 : i], recoloured);
        }
        m.matrix = f.matrix;
        m.values = f.values;
        if (moved)
            draw.vertices->dirty();
        if (turned)
            draw.normals->dirty();
        if (recoloured)
            draw.colours->dirty();
        if (moved)
            draw.geometry->dirtyBound();
        return moved || turned || recoloured;
    }

    // Brings the merged drawable up to the drawings found by this cull.
    void update()
    {
        bool same = found.size() == members.size();
        for (std::size_t i = 0; i < found.size() && same; ++i)
            same = known(i, found[i].geometry, found[i].shape);
        if (!same) {
            rebuild();
            return;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            Member& m = members[i];
            if (m.values == found[i].values && m.matrix == found[i].matrix)
                continue;
            rewrite(m, found[i]);
            ++counts().rewritten;
        }
    }
};

// What a state set brings to the drawings below it.
struct PathFlags {
    bool stippled = false;
    bool textured = false;
    bool apart = false;       // a state whose leaves the bins keep apart, or a bin whose order matters
    bool kept = false;        // a state whose leaves the bins keep apart (the sprite shader's)
    bool sprite_bin = false;  // the bin of the states is the sprite bin
    bool sprite() const { return kept && sprite_bin; }
    bool operator==(const PathFlags&) const = default;
};

// What one state set brings, whatever is above it: the flags it sets, and the bin it chooses (-1: the one above,
// 0: another than the sprite bin, 1: the sprite bin).
struct OwnFlags {
    PathFlags add;
    int sprite_bin = -1;
    bool operator==(const OwnFlags&) const = default;
};

OwnFlags ownFlags(const osg::StateSet& s);

PathFlags combine(PathFlags flags, const OwnFlags& own);

PathFlags flagsWith(PathFlags flags, const osg::StateSet* s);

// The bound of a merged sprite drawable: the box of the anchors it draws (each sprite counts as its anchor).
class AnchorBox : public osg::Drawable::ComputeBoundingBoxCallback {
public:
    osg::BoundingBox box;
    osg::BoundingBox computeBound(const osg::Drawable&) const override { return box; }
};

// A sprite found by this cull: its quad and its anchor in the group's frame.
struct SpriteFound {
    const osg::Geometry* geometry;
    osg::Vec3 anchor;
};

// The merged drawable of the screen sprites of one path of states. Each sprite is four corners, each its anchor
// with the weight 1/4 and its pixel offset as texture coordinates 1, as the sprite shader places them; the
// quads drawn are those whose anchor the cull keeps (as a lone sprite's bound is its anchor), back to front.
struct SpriteBucket {
    std::vector<osg::ref_ptr<osg::StateSet>> path;
    osg::ref_ptr<osg::Geometry> geometry = new MergedGeometry;
    osg::ref_ptr<osg::Vec4Array> anchors = new osg::Vec4Array;
    osg::ref_ptr<osg::Vec3Array> offsets = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    osg::ref_ptr<osg::DrawElementsUInt> quads = new osg::DrawElementsUInt(GL_QUADS);
    osg::ref_ptr<AnchorBox> bound = new AnchorBox;
    std::vector<osg::ref_ptr<const osg::Geometry>> members;
    std::vector<SpriteFound> found;
    std::vector<std::pair<float, unsigned>> order;  // scratch: eye depth and member of the quads kept
    std::vector<GLuint> indices;                    // scratch
    // What each member's quad was last written from: its arrays with their change counts, and its anchor. The
    // arrays are held, so that no new array takes the address of one compared.
    std::vector<std::uint64_t> written;
    std::vector<osg::Vec3> written_anchors;
    std::vector<std::array<osg::ref_ptr<const osg::Array>, 3>> written_arrays;

    SpriteBucket()
    {
        geometry->setUseDisplayList(false);
        geometry->setUseVertexBufferObjects(true);
        geometry->setDataVariance(osg::Object::DYNAMIC);
        geometry->setVertexArray(anchors.get());
        geometry->setTexCoordArray(0, uv.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(1, offsets.get(), osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(quads.get());
        geometry->setComputeBoundingBoxCallback(bound.get());
    }

    // What a sprite's quad is written from: its arrays and their change counts (a sprite changed in place has
    // its arrays dirtied, as any drawing handed to the renderer must).
    static std::uint64_t spriteValuesOf(const osg::Geometry& g)
    {
        std::uint64_t h = 0;
        for (const osg::Array* a : {g.getVertexArray(), g.getTexCoordArray(0), g.getColorArray()}) {
            h = mixPointer(h, a);
            if (a)
                h = mix(mix(h, a->getModifiedCount()), static_cast<std::uint64_t>(a->getBinding()));
        }
        return h;
    }

    // Brings the arrays up to the sprites found, writing only what changed; whether any quad is kept. Along the
    // last walk (checked) a sprite whose arrays and anchor are as they were written is not read again.
    bool update(osgUtil::CullVisitor& cv, bool checked)
    {
        bool same = found.size() == members.size();
        for (std::size_t i = 0; i < found.size() && same; ++i)
            same = members[i].get() == found[i].geometry;
        if (!same) {
            members.clear();
            for (const SpriteFound& f : found)
                members.emplace_back(f.geometry);
            const std::size_t n = 4 * found.size();
            anchors->resize(n);
            offsets->resize(n);
            uv->resize(n);
            colours->resize(n);
            anchors->dirty();
            offsets->dirty();
            uv->dirty();
            colours->dirty();
            ++counts().rebuilt;
            checked = false;
        }
        if (!checked || written.size() != found.size()) {
            checked = false;
            written.assign(found.size(), 0);
            written_anchors.assign(found.size(), osg::Vec3());
            written_arrays.assign(found.size(), {});
        }
        bool moved = false, reshaped = false, mapped = false, recoloured = false;
        auto put = [](auto& to, const auto& value, bool& changed) {
            if (to != value) {
                to = value;
                changed = true;
            }
        };
        const osg::Matrix& modelview = *cv.getModelViewMatrix();
        order.clear();
        osg::BoundingBox box;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const SpriteFound& f = found[i];
            const std::uint64_t from = spriteValuesOf(*f.geometry);
            if (!checked || written[i] != from || written_anchors[i] != f.anchor) {
                const auto& v = static_cast<const osg::Vec3Array&>(*f.geometry->getVertexArray());
                const auto& t = static_cast<const osg::Vec2Array&>(*f.geometry->getTexCoordArray(0));
                const auto& c = static_cast<const osg::Vec4Array&>(*f.geometry->getColorArray());
                const bool overall = c.getBinding() == osg::Array::BIND_OVERALL;
                const osg::Vec4 anchor(f.anchor * 0.25f, 0.25f);
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::size_t at = 4 * i + k;
                    put((*anchors)[at], anchor, moved);
                    put((*offsets)[at], v[k], reshaped);
                    put((*uv)[at], t[k], mapped);
                    put((*colours)[at], overall ? c[0] : c[k], recoloured);
                }
                written[i] = from;
                written_anchors[i] = f.anchor;
                written_arrays[i] = {f.geometry->getVertexArray(), f.geometry->getTexCoordArray(0),
                                     f.geometry->getColorArray()};
            }
            const osg::BoundingBox point(f.anchor, f.anchor);
            if (cv.isCulled(point))
                continue;
            box.expandBy(f.anchor);
            const double z = f.anchor.x() * modelview(0, 2) + f.anchor.y() * modelview(1, 2) +
                             f.anchor.z() * modelview(2, 2) + modelview(3, 2);
            order.emplace_back(static_cast<float>(z), static_cast<unsigned>(i));
        }
        if (moved)
            anchors->dirty();
        if (reshaped)
            offsets->dirty();
        if (mapped)
            uv->dirty();
        if (recoloured)
            colours->dirty();
        // Back to front: the farthest (least eye z) first, sprites at one depth in their order in the group.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        indices.clear();
        for (const auto& o : order)
            for (unsigned k = 0; k < 4; ++k)
                indices.push_back(4 * o.second + k);
        if (indices.size() != quads->size() || !std::equal(indices.begin(), indices.end(), quads->begin())) {
            quads->assign(indices.begin(), indices.end());
            quads->dirty();
        }
        const osg::BoundingBox& before = bound->box;
        if (box.valid() != before.valid() || (box.valid() && (box._min != before._min || box._max != before._max))) {
            bound->box = box;
            geometry->dirtyBound();
        }
        return !order.empty();
    }
};

}  // namespace Mekvora::Graphics::Batching
