// What the joining bins and the merging group share: the layouts a joined draw takes, the test of a drawable that
// can be joined, the joined draw itself, the counts of the last frame and the mark of states kept apart.
#pragma once

#include <osg/Array>
#include <osg/Geometry>
#include <osg/Matrix>

#include <cstddef>
#include <cstring>
#include <vector>

#include "graphics/BatchBin.h"

namespace Mekvora::Graphics::Batching {

const char* const kKeepApart = "mekvora_keep_leaves_apart";

BatchCounts& counts();

// The primitive kinds a joined draw is made of. Strips, fans and loops are written out as their separate
// triangles and segments; a quad stays a quad (a quad drawn as lines shows no diagonal).
enum class Kind { Points, Lines, Triangles, Quads };

GLenum glMode(Kind k);

bool kindOf(GLenum mode, bool stippled, Kind& kind);

// Calls f(i) for the vertex indices of a primitive set in the order of its separate primitives.
template <class I, class F>
void separatePrimitives(GLenum mode, unsigned count, const I& index, F&& f)
{
    switch (mode) {
    case GL_LINE_STRIP:
        for (unsigned i = 0; i + 1 < count; ++i) {
            f(index(i));
            f(index(i + 1));
        }
        break;
    case GL_LINE_LOOP:
        if (count < 2)
            break;
        for (unsigned i = 0; i < count; ++i) {
            f(index(i));
            f(index((i + 1) % count));
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (unsigned i = 0; i + 2 < count; ++i) {
            // Every second triangle of a strip is turned so that all keep the winding of the first.
            if (i % 2 == 0) {
                f(index(i));
                f(index(i + 1));
            } else {
                f(index(i + 1));
                f(index(i));
            }
            f(index(i + 2));
        }
        break;
    case GL_TRIANGLE_FAN:
        for (unsigned i = 1; i + 1 < count; ++i) {
            f(index(0));
            f(index(i));
            f(index(i + 1));
        }
        break;
    case GL_QUADS: {
        const unsigned whole = count - count % 4;
        for (unsigned i = 0; i < whole; ++i)
            f(index(i));
        break;
    }
    case GL_TRIANGLES: {
        const unsigned whole = count - count % 3;
        for (unsigned i = 0; i < whole; ++i)
            f(index(i));
        break;
    }
    case GL_LINES: {
        const unsigned whole = count - count % 2;
        for (unsigned i = 0; i < whole; ++i)
            f(index(i));
        break;
    }
    default:
        for (unsigned i = 0; i < count; ++i)
            f(index(i));
    }
}

// What a joinable drawable holds: positions, and normals and colours each per vertex, for all or none.
struct Layout {
    bool normals = false;
    bool colours = false;
    bool operator==(const Layout& o) const { return normals == o.normals && colours == o.colours; }
};

// The drawable as a joinable geometry, or null.
const osg::Geometry* joinable(const osg::Drawable* drawable, bool stippled, bool textured, Layout& layout);

// A leaf gathered for a joined draw: its geometry and its model-view matrix (the cull's, valid for the frame).
struct Gathered {
    const osg::Geometry* geometry;
    const osg::RefMatrix* modelview;
};

// Writes the bytes it is given after each other.
struct ContentWriter {
    std::vector<unsigned char>& out;
    void bytes(const void* data, std::size_t size)
    {
        const auto* b = static_cast<const unsigned char*>(data);
        out.insert(out.end(), b, b + size);
    }
};

// Checks the bytes it is given against the ones written before, from the start on.
struct ContentChecker {
    const std::vector<unsigned char>& before;
    std::size_t at = 0;
    bool same = true;
    void bytes(const void* data, std::size_t size)
    {
        if (!same)
            return;
        same = at + size <= before.size() && (size == 0 || std::memcmp(before.data() + at, data, size) == 0);
        at += size;
    }
};

template <class Sink, class T>
void putValue(Sink& sink, const T& value)
{
    sink.bytes(&value, sizeof(T));
}

template <class Sink>
void putArray(Sink& sink, const osg::Array* a)
{
    const unsigned size = a ? a->getNumElements() : 0u;
    putValue(sink, size);
    if (!a)
        return;
    putValue(sink, static_cast<int>(a->getBinding()));
    sink.bytes(a->getDataPointer(), a->getTotalDataSize());
}

// Everything of a joinable geometry that goes into a joined draw: positions, normals, colours and primitives.
template <class Sink>
void putContents(Sink& sink, const osg::Geometry& g)
{
    putArray(sink, g.getVertexArray());
    putArray(sink, g.getNormalArray());
    putArray(sink, g.getColorArray());
    putValue(sink, g.getNumPrimitiveSets());
    for (const auto& p : g.getPrimitiveSetList()) {
        putValue(sink, p->getMode());
        putValue(sink, static_cast<int>(p->getType()));
        if (p->getType() == osg::PrimitiveSet::DrawArraysPrimitiveType) {
            const auto* a = static_cast<const osg::DrawArrays*>(p.get());
            putValue(sink, a->getFirst());
            putValue(sink, a->getCount());
            continue;
        }
        if (p->getType() == osg::PrimitiveSet::DrawArrayLengthsPrimitiveType)
            putValue(sink, static_cast<const osg::DrawArrayLengths*>(p.get())->getFirst());
        const unsigned size = p->getTotalDataSize();
        putValue(sink, size);
        if (size > 0)
            sink.bytes(p->getDataPointer(), size);
    }
}
// Equal but for the rounding of taking a matrix through another one and back.
bool nearlyEqual(const osg::Matrix& a, const osg::Matrix& b);

// One joined draw, kept from frame to frame. Its vertices are in the frame of its first leaf (each leaf's matrix
// relative to the first one's); it is drawn under the first leaf's model-view matrix. When a later frame joins
// the same leaves, with the same contents and the same matrices relative to each other, the arrays already
// handed to the renderer are drawn again: turning, moving or zooming the whole view only changes the first
// leaf's matrix.
struct JoinedDraw {
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Vec3Array> vertices;
    osg::ref_ptr<osg::Vec3Array> normals;
    osg::ref_ptr<osg::Vec4Array> colours;
    std::vector<osg::ref_ptr<osg::DrawElementsUInt>> stretches;
    std::size_t used = 0;  // stretches in use
    // What the arrays were made of.
    Layout layout;
    bool stippled = false;
    std::vector<const osg::Geometry*> drawables;
    std::vector<osg::Matrix> relative;
    std::vector<unsigned char> contents;

    explicit JoinedDraw(osg::Geometry* made = new osg::Geometry)
        : geometry(made), vertices(new osg::Vec3Array), normals(new osg::Vec3Array), colours(new osg::Vec4Array)
    {
        geometry->setUseDisplayList(false);
        geometry->setUseVertexBufferObjects(true);
        geometry->setDataVariance(osg::Object::DYNAMIC);
    }

    osg::DrawElementsUInt& stretch(Kind kind)
    {
        if (used > 0 && stretches[used - 1]->getMode() == glMode(kind))
            return *stretches[used - 1];
        if (used == stretches.size())
            stretches.push_back(new osg::DrawElementsUInt(glMode(kind)));
        osg::DrawElementsUInt& s = *stretches[used++];
        s.setMode(glMode(kind));
        s.clear();
        return s;
    }

    void add(const osg::Geometry& g, const osg::Matrix& matrix)
    {
        const auto& v = static_cast<const osg::Vec3Array&>(*g.getVertexArray());
        const auto* n = static_cast<const osg::Vec3Array*>(g.getNormalArray());
        const auto* c = static_cast<const osg::Vec4Array*>(g.getColorArray());
        const auto base = static_cast<unsigned>(vertices->size());
        for (const osg::Vec3& p : v)
            vertices->push_back(p * matrix);
        if (n) {
            // Normals go by the inverse transpose, as the fixed pipeline's normal matrix takes them.
            const osg::Matrix inverse = osg::Matrix::inverse(matrix);
            if (n->getBinding() == osg::Array::BIND_OVERALL) {
                const osg::Vec3 e = osg::Matrix::transform3x3(inverse, (*n)[0]);
                normals->insert(normals->end(), v.size(), e);
            } else {
                for (std::size_t i = 0; i < v.size(); ++i)
                    normals->push_back(osg::Matrix::transform3x3(inverse, (*n)[i]));
            }
        }
        if (c) {
            if (c->getBinding() == osg::Array::BIND_OVERALL)
                colours->insert(colours->end(), v.size(), (*c)[0]);
            else
                colours->insert(colours->end(), c->begin(), c->begin() + static_cast<std::ptrdiff_t>(v.size()));
        }
        for (const auto& p : g.getPrimitiveSetList()) {
            Kind kind = Kind::Points;
            kindOf(p->getMode(), stippled, kind);
            osg::DrawElementsUInt& out = stretch(kind);
            const GLenum mode = p->getMode();
            auto push = [&out, base](unsigned i) { out.push_back(base + i); };
            switch (p->getType()) {
            case osg::PrimitiveSet::DrawArraysPrimitiveType: {
                const auto* a = static_cast<const osg::DrawArrays*>(p.get());
                const auto first = static_cast<unsigned>(a->getFirst());
                separatePrimitives(
                    mode, static_cast<unsigned>(a->getCount()), [first](unsigned i) { return first + i; }, push);
                break;
            }
            case osg::PrimitiveSet::DrawArrayLengthsPrimitiveType: {
                const auto* a = static_cast<const osg::DrawArrayLengths*>(p.get());
                auto first = static_cast<unsigned>(a->getFirst());
                for (GLsizei l : *a) {
                    separatePrimitives(
                        mode, static_cast<unsigned>(l), [first](unsigned i) { return first + i; }, push);
                    first += static_cast<unsigned>(l);
                }
                break;
            }
            default: {
                const auto* e = static_cast<const osg::DrawElements*>(p.get());
                separatePrimitives(
                    mode, e->getNumIndices(), [e](unsigned i) { return e->index(i); }, push);
            }
            }
        }
    }

    // Makes the arrays anew from the gathered leaves.
    void rebuild(const std::vector<Gathered>& leaves, const std::vector<osg::Matrix>& matrices)
    {
        vertices->clear();
        normals->clear();
        colours->clear();
        used = 0;
        geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
        drawables.clear();
        contents.clear();
        ContentWriter writer{contents};
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            add(*leaves[i].geometry, matrices[i]);
            drawables.push_back(leaves[i].geometry);
            putContents(writer, *leaves[i].geometry);
        }
        relative = matrices;
        geometry->setVertexArray(vertices.get());
        geometry->setNormalArray(layout.normals ? normals.get() : nullptr, osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(layout.colours ? colours.get() : nullptr, osg::Array::BIND_PER_VERTEX);
        for (std::size_t i = 0; i < used; ++i) {
            stretches[i]->dirty();
            geometry->addPrimitiveSet(stretches[i].get());
        }
        vertices->dirty();
        normals->dirty();
        colours->dirty();
    }

    // Whether the gathered leaves are the ones the arrays were made of, unchanged.
    bool same(const std::vector<Gathered>& leaves, const std::vector<osg::Matrix>& matrices, const Layout& l,
              bool stipple) const
    {
        if (!(layout == l) || stippled != stipple || drawables.size() != leaves.size())
            return false;
        ContentChecker checker{contents};
        for (std::size_t i = 0; i < leaves.size() && checker.same; ++i) {
            if (drawables[i] != leaves[i].geometry || !nearlyEqual(relative[i], matrices[i]))
                return false;
            putContents(checker, *leaves[i].geometry);
        }
        return checker.same && checker.at == contents.size();
    }
};

// A sprite: a quad of its picture's size in pixels (4 vertices, texture coordinates, a colour) whose shader keeps
// only the translation of the model-view matrix.
const osg::Geometry* joinableSprite(const osg::Drawable* drawable);

}  // namespace Mekvora::Graphics::Batching
