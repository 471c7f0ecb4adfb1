// The labels drawn together: those a frame's cull gathered for each camera and projection, kept in arrays that
// change only where the labels do, and those gathered while the label render bin draws, one draw per atlas page
// and per glyph texture, each graphics context with its own.
#pragma once

#include <osg/Camera>
#include <osg/Geometry>
#include <osg/RenderInfo>
#include <osg/State>
#include <osg/Texture2D>
#include <osgText/Glyph>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "graphics/LabelAtlas.h"

namespace Mekvora::Graphics {

// A label of the label bin gathered at cull time: its cell, its anchor in the world of the camera's view, the
// rectangle of its picture in pixels from the anchor's image on the screen, and its colour.
struct KeptLabel {
    const AtlasCell* cell;
    osg::Vec3f anchor;
    float x0, y0, x1, y1;
    osg::Vec4f colour;

    // Anchors are equal within the rounding of the way to the world and back (a part in a million of the
    // largest coordinate, less than a pixel at any zoom): turning the view must not refill the arrays.
    bool same_anchor(const KeptLabel& o) const
    {
        if (anchor == o.anchor)
            return true;
        float size = 0;
        for (int i = 0; i < 3; ++i)
            size = std::max({size, std::abs(anchor[i]), std::abs(o.anchor[i])});
        const float tolerance = 1e-6f * size;
        for (int i = 0; i < 3; ++i)
            if (std::abs(anchor[i] - o.anchor[i]) > tolerance)
                return false;
        return true;
    }
    bool same_rectangle(const KeptLabel& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator==(const KeptLabel& o) const
    {
        return cell == o.cell && same_rectangle(o) && colour == o.colour && same_anchor(o);
    }
};

// The labels of one camera under one projection gathered in a frame's cull.
struct GatheredLabels {
    const osg::Camera* camera = nullptr;
    osg::ref_ptr<osg::RefMatrix> projection;  // the cull's own: its near and far are set after the cull
    osg::Matrixd view;
    osg::Matrixd inverse_view;
    // The last model-view matrix a label came with, and the matrix from its frame to the camera's world: labels
    // come in runs under one matrix (the camera's view for labels placed in the world).
    osg::Matrixd modelview;
    osg::Matrixd to_world;
    bool has_modelview = false;
    // Whether the cull leaves out what lies behind the eye, as it does while it computes the near and far planes.
    bool eye_cut = false;
    std::vector<KeptLabel> labels;
};

// What the label drawing did, for the counts the workbench reports.
extern std::atomic<std::size_t> labelsKept, labelsRebuilt, labelLeaves, keptDraws;

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);  // a label whose cell has no page

// The labels of one graphics context gathered while the label render bin draws, in clip coordinates: one
// run of quads per atlas page, and one run of glyph triangles per glyph texture for the labels that have no
// cell. A label drawn outside that bin draws itself. Labels gathered at cull time are drawn from kept arrays
// instead, one draw per atlas page, rebuilt only when the labels, their looks, places or colours change.
struct ContextLabels {
    struct Run {
        osg::ref_ptr<osg::Texture> texture;
        osg::ref_ptr<osg::Geometry> geometry;
        osg::ref_ptr<osg::Vec4Array> vertices;
        osg::ref_ptr<osg::Vec2Array> uv;
        osg::ref_ptr<osg::Vec4Array> colours;
        osg::ref_ptr<osg::DrawArrays> primitives;

        void make(osg::Texture* t, GLenum mode)
        {
            texture = t;
            geometry = new osg::Geometry;
            geometry->setUseDisplayList(false);
            geometry->setUseVertexBufferObjects(true);
            vertices = new osg::Vec4Array;
            uv = new osg::Vec2Array;
            colours = new osg::Vec4Array;
            geometry->setVertexArray(vertices.get());
            geometry->setTexCoordArray(0, uv.get(), osg::Array::BIND_PER_VERTEX);
            geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
            primitives = new osg::DrawArrays(mode, 0, 0);
            geometry->addPrimitiveSet(primitives.get());
        }
        void clear()
        {
            vertices->clear();
            uv->clear();
            colours->clear();
        }
    };
    // A label's quad: its cell (placed in the atlas when the batch draws) and its corners in clip coordinates.
    struct Quad {
        const AtlasCell* cell;
        osg::Vec4 corners[4];
        osg::Vec4 colour;
    };
    // The kept draw of the labels of one camera and projection: the anchors stay in the world, and the vertex
    // program puts each corner its pixel offset away from the anchor's image, so that turning, moving or
    // zooming the view leaves the arrays as they are.
    struct KeptRun {
        osg::ref_ptr<osg::Geometry> geometry;
        osg::ref_ptr<osg::Vec3Array> anchors;
        osg::ref_ptr<osg::Vec2Array> uv;
        osg::ref_ptr<osg::Vec2Array> offsets;
        osg::ref_ptr<osg::Vec4Array> colours;
        osg::ref_ptr<osg::DrawArrays> primitives;

        void make()
        {
            geometry = new osg::Geometry;
            geometry->setUseDisplayList(false);
            geometry->setUseVertexBufferObjects(true);
            anchors = new osg::Vec3Array;
            uv = new osg::Vec2Array;
            offsets = new osg::Vec2Array;
            colours = new osg::Vec4Array;
            geometry->setVertexArray(anchors.get());
            geometry->setTexCoordArray(0, uv.get(), osg::Array::BIND_PER_VERTEX);
            geometry->setTexCoordArray(1, offsets.get(), osg::Array::BIND_PER_VERTEX);
            geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
            primitives = new osg::DrawArrays(GL_QUADS, 0, 0);
            geometry->addPrimitiveSet(primitives.get());
        }
    };
    struct Kept {
        std::vector<KeptLabel> labels;
        // Where each label's quad lies: its page's run and its first vertex there.
        std::vector<std::pair<std::size_t, std::size_t>> places;
        // Per page the quads of its run that no label holds (of no area), and how many there are in all.
        std::vector<std::vector<std::size_t>> holes;
        std::size_t hole_count = 0;
        std::size_t generation = 0;
        std::vector<KeptRun> runs;  // by atlas page
    };
    std::map<std::pair<const osg::Camera*, std::size_t>, Kept> kept;
    std::vector<std::size_t> changed;  // the labels a kept draw rewrites in place, kept for its storage

    bool open = false;
    std::vector<Quad> quads;
    // The state of the context the objects below belong to.
    const osg::State* state = nullptr;
    std::vector<Run> pages;
    std::map<const osgText::GlyphTexture*, Run> glyphs;

    Run& page(std::size_t i)
    {
        while (pages.size() <= i) {
            osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(atlas().page(pages.size()));
            texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
            texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
            texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
            texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
            texture->setResizeNonPowerOfTwoHint(false);
            texture->setMaxAnisotropy(1.0f);
            pages.emplace_back();
            pages.back().make(texture.get(), GL_QUADS);
        }
        return pages[i];
    }
    Run& glyph_run(osgText::GlyphTexture* texture)
    {
        Run& r = glyphs[texture];
        if (!r.geometry)
            r.make(texture, GL_TRIANGLES);
        return r;
    }
    void release(osg::State* s)
    {
        for (Run& r : pages) {
            r.texture->releaseGLObjects(s);
            r.geometry->releaseGLObjects(s);
        }
        for (auto& [key, r] : glyphs)
            r.geometry->releaseGLObjects(s);
        for (auto& [key, k] : kept)
            for (KeptRun& r : k.runs)
                r.geometry->releaseGLObjects(s);
        // A view that goes takes its kept arrays along; a view that stays fills them again at its next frame.
        kept.clear();
    }
};

// The labels of a graphics context.
ContextLabels& contextLabels(unsigned context);
// A context that took over the number of a closed one whose objects were never released: those objects name
// GL objects of the closed context, so they are set aside, never touched or deleted again.
void takeOver(ContextLabels& labels, const osg::State* state);
// A closing context's labels go (ReleaseContextDrawing, BatchBin.h); the label sets that hold drawing, those set
// aside included (for the tests).
void ReleaseContextLabels(unsigned context);
std::size_t HeldContextLabels();

// Draws the labels gathered at cull time from the kept arrays of their camera and projection; only what changed
// since the last frame is written into the arrays.
void drawKept(osg::RenderInfo& info, ContextLabels& labels, std::vector<GatheredLabels>& gathered);
// Draws the gathered labels, one draw per atlas page and per glyph texture, and empties the runs.
void drawLabels(osg::RenderInfo& info, ContextLabels& labels);

}  // namespace Mekvora::Graphics
