// Drawing labels together: the kept arrays of the labels a cull gathered and the runs gathered while the label
// render bin draws, with their OpenGL states.
#include "graphics/LabelBatches.h"

#include <osg/BlendFunc>
#include <osg/PolygonMode>
#include <osg/Program>
#include <osg/Texture2D>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Mekvora::Graphics {

std::atomic<std::size_t> labelsKept{0}, labelsRebuilt{0}, labelLeaves{0}, keptDraws{0};

namespace {

std::mutex& labelsGuard()
{
    static std::mutex guard;
    return guard;
}

std::map<unsigned, std::unique_ptr<ContextLabels>>& allLabels()
{
    static std::map<unsigned, std::unique_ptr<ContextLabels>> all;
    return all;
}

std::vector<std::unique_ptr<ContextLabels>>& setAsideLabels()
{
    static std::vector<std::unique_ptr<ContextLabels>> set_aside;
    return set_aside;
}

bool holdsDrawing(const ContextLabels& labels)
{
    return !labels.pages.empty() || !labels.glyphs.empty() || !labels.kept.empty();
}

}  // namespace

ContextLabels& contextLabels(unsigned context)
{
    std::lock_guard<std::mutex> lock(labelsGuard());
    std::unique_ptr<ContextLabels>& entry = allLabels()[context];
    if (!entry)
        entry = std::make_unique<ContextLabels>();
    return *entry;
}

void takeOver(ContextLabels& labels, const osg::State* state)
{
    if (labels.state && labels.state != state && holdsDrawing(labels)) {
        auto old = std::make_unique<ContextLabels>();
        old->pages.swap(labels.pages);
        old->glyphs.swap(labels.glyphs);
        old->kept.swap(labels.kept);
        setAsideLabels().push_back(std::move(old));
    }
    labels.state = state;
}

void ReleaseContextLabels(unsigned context)
{
    std::lock_guard<std::mutex> lock(labelsGuard());
    allLabels().erase(context);
}

std::size_t HeldContextLabels()
{
    std::lock_guard<std::mutex> lock(labelsGuard());
    std::size_t n = setAsideLabels().size();
    for (const auto& [id, labels] : allLabels())
        n += labels && holdsDrawing(*labels);
    return n;
}

namespace {

const char* kBatchVertex = R"(#version 120
void main()
{
    gl_Position = gl_Vertex;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// Atlas pages and glyph textures hold the coverage in alpha.
const char* kBatchFragment = R"(#version 120
uniform sampler2D glyphTexture;
void main() { gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * texture2D(glyphTexture, gl_TexCoord[0].st).a); }
)";

// The kept labels' anchors are world points; each corner lies its offset in pixels (texture unit 1) from the
// anchor's image.
const char* kKeptVertex = R"(#version 120
uniform vec2 halfViewport;
uniform float eyeCut;
void main()
{
    vec4 p = gl_ModelViewProjectionMatrix * gl_Vertex;
    p.xy += gl_MultiTexCoord1.xy / halfViewport * p.w;
    // An anchor behind the eye of a perspective view shows nothing, nor (with eyeCut) one behind the eye's plane
    // of any view, as the cull leaves out a drawing there.
    bool behind = eyeCut > 0.5 && (gl_ModelViewMatrix * gl_Vertex).z > 0.0;
    gl_Position = p.w > 0.0 && !behind ? p : vec4(2.0, 2.0, 0.0, 1.0);
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

osg::ref_ptr<osg::StateSet> makeBatchState(const char* vertex)
{
    osg::ref_ptr<osg::StateSet> set = new osg::StateSet;
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, vertex));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kBatchFragment));
    set->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    set->addUniform(new osg::Uniform("glyphTexture", 0));
    set->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    set->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    set->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    set->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    // Whatever the last leaf drawn left on the state stack (in this bin or, when it has no leaves, in an earlier
    // one) lies under this state: the wireframe look's overriding polygon mode must not make lines of the quads.
    set->setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL),
                              osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    return set;
}

osg::StateSet* batchState()
{
    static osg::ref_ptr<osg::StateSet> state = makeBatchState(kBatchVertex);
    return state.get();
}

osg::StateSet* keptState(osg::Uniform*& half_viewport, osg::Uniform*& eye_cut)
{
    static osg::ref_ptr<osg::Uniform> uniform = new osg::Uniform("halfViewport", osg::Vec2f(640, 512));
    static osg::ref_ptr<osg::Uniform> cut = new osg::Uniform("eyeCut", 1.0f);
    static osg::ref_ptr<osg::StateSet> state = [] {
        osg::ref_ptr<osg::StateSet> set = makeBatchState(kKeptVertex);
        set->addUniform(uniform.get());
        set->addUniform(cut.get());
        set->setMode(GL_DEPTH_CLAMP, osg::StateAttribute::ON);
        return set;
    }();
    half_viewport = uniform.get();
    eye_cut = cut.get();
    return state.get();
}

// The texture coordinates of an atlas cell's four corners, in the order the label quads list them.
void cellCorners(const AtlasCell& c, osg::Vec2 (&corners)[4])
{
    const float scale = 1.0f / static_cast<float>(kPageSize);
    const float u0 = static_cast<float>(c.s) * scale, v0 = static_cast<float>(c.t) * scale;
    const float u1 = static_cast<float>(c.s + c.width) * scale;
    const float v1 = static_cast<float>(c.t + c.height) * scale;
    corners[0] = {u0, v0};
    corners[1] = {u1, v0};
    corners[2] = {u1, v1};
    corners[3] = {u0, v1};
}

void pushCellCorners(osg::Vec2Array& uv, const AtlasCell& c)
{
    osg::Vec2 corners[4];
    cellCorners(c, corners);
    for (const osg::Vec2& corner : corners)
        uv.push_back(corner);
}

// A kept run of the camera's arrays for an atlas page, made on first need.
ContextLabels::KeptRun& keptRun(ContextLabels::Kept& kept, std::size_t page)
{
    while (kept.runs.size() <= page) {
        kept.runs.emplace_back();
        kept.runs.back().make();
        kept.holes.emplace_back();
    }
    return kept.runs[page];
}

// Writes a label's quad at the vertex `at` of its run, or after its last quad when `at` is its end.
// The label's rectangle in pixels about its anchor, at its quad's four corners.
void writeOffsets(ContextLabels::KeptRun& run, std::size_t at, const KeptLabel& l)
{
    (*run.offsets)[at] = {l.x0, l.y0};
    (*run.offsets)[at + 1] = {l.x1, l.y0};
    (*run.offsets)[at + 2] = {l.x1, l.y1};
    (*run.offsets)[at + 3] = {l.x0, l.y1};
}

// The label's atlas cell at its quad's four corners.
void writeCorners(ContextLabels::KeptRun& run, std::size_t at, const AtlasCell& cell)
{
    osg::Vec2 corners[4];
    cellCorners(cell, corners);
    std::copy(std::begin(corners), std::end(corners), run.uv->begin() + static_cast<std::ptrdiff_t>(at));
}

void writeQuad(ContextLabels::KeptRun& run, std::size_t at, const KeptLabel& l)
{
    if (at == run.anchors->size()) {
        run.anchors->resize(at + 4);
        run.colours->resize(at + 4);
        run.offsets->resize(at + 4);
        run.uv->resize(at + 4);
    }
    const auto from = static_cast<std::ptrdiff_t>(at);
    std::fill_n(run.anchors->begin() + from, 4, l.anchor);
    std::fill_n(run.colours->begin() + from, 4, l.colour);
    writeOffsets(run, at, l);
    writeCorners(run, at, *l.cell);
}

void dirtyRun(ContextLabels::KeptRun& run)
{
    run.primitives->setCount(static_cast<GLsizei>(run.anchors->size()));
    run.anchors->dirty();
    run.uv->dirty();
    run.offsets->dirty();
    run.colours->dirty();
    run.geometry->dirtyBound();
}

// Fills a camera's kept arrays afresh from its labels, noting where each label's quad lies.
void fillKept(ContextLabels::Kept& kept)
{
    for (ContextLabels::KeptRun& run : kept.runs) {
        run.anchors->clear();
        run.uv->clear();
        run.offsets->clear();
        run.colours->clear();
    }
    for (std::vector<std::size_t>& holes : kept.holes)
        holes.clear();
    kept.hole_count = 0;
    kept.places.assign(kept.labels.size(), {kNoSlot, 0});
    for (std::size_t k = 0; k < kept.labels.size(); ++k) {
        const KeptLabel& l = kept.labels[k];
        if (l.cell->page < 0)
            continue;
        const auto page = static_cast<std::size_t>(l.cell->page);
        ContextLabels::KeptRun& run = keptRun(kept, page);
        kept.places[k] = {page, run.anchors->size()};
        writeQuad(run, run.anchors->size(), l);
    }
    for (ContextLabels::KeptRun& run : kept.runs)
        dirtyRun(run);
}

// Brings a camera's kept arrays to its labels of this frame while they are the same labels in number: the quad
// of a label that changed is rewritten where it lies (only the arrays of what changed are sent again), and one
// that goes to another atlas page leaves a hole in its old page's run (a quad of no area) and takes a hole of the
// new page's run or is added after its last quad. The arrays are filled afresh when labels come or go, cells
// moved, or holes came to be many. The number of labels written.
std::size_t updateKept(ContextLabels::Kept& kept, std::vector<KeptLabel>& now, std::size_t generation,
                       std::vector<std::size_t>& changed)
{
    changed.clear();
    if (kept.generation != generation || kept.labels.size() != now.size() ||
        kept.hole_count > std::max<std::size_t>(64, now.size() / 8)) {
        kept.labels.swap(now);
        kept.generation = generation;
        fillKept(kept);
        return kept.labels.size();
    }
    for (std::size_t k = 0; k < now.size(); ++k)
        if (!(kept.labels[k] == now[k]))
            changed.push_back(k);
    for (const std::size_t k : changed) {
        KeptLabel& old = kept.labels[k];
        const KeptLabel& l = now[k];
        auto& [page, at] = kept.places[k];
        const std::size_t to = l.cell->page < 0 ? kNoSlot : static_cast<std::size_t>(l.cell->page);
        if (to != page) {
            if (page != kNoSlot) {
                ContextLabels::KeptRun& run = kept.runs[page];
                std::fill_n(run.offsets->begin() + static_cast<std::ptrdiff_t>(at), 4, osg::Vec2(0, 0));
                run.offsets->dirty();
                kept.holes[page].push_back(at);
                ++kept.hole_count;
            }
            page = to;
            if (page != kNoSlot) {
                ContextLabels::KeptRun& run = keptRun(kept, page);
                std::vector<std::size_t>& holes = kept.holes[page];
                if (holes.empty()) {
                    at = run.anchors->size();
                } else {
                    at = holes.back();
                    holes.pop_back();
                    --kept.hole_count;
                }
                writeQuad(run, at, l);
                dirtyRun(run);
            }
            old = l;
            continue;
        }
        if (page == kNoSlot) {
            old = l;
            continue;
        }
        ContextLabels::KeptRun& run = kept.runs[page];
        const auto from = static_cast<std::ptrdiff_t>(at);
        if (!old.same_anchor(l)) {
            std::fill_n(run.anchors->begin() + from, 4, l.anchor);
            run.anchors->dirty();
            run.geometry->dirtyBound();
        }
        if (old.colour != l.colour) {
            std::fill_n(run.colours->begin() + from, 4, l.colour);
            run.colours->dirty();
        }
        if (!old.same_rectangle(l)) {
            writeOffsets(run, at, l);
            run.offsets->dirty();
        }
        if (old.cell != l.cell) {
            writeCorners(run, at, *l.cell);
            run.uv->dirty();
        }
        old = l;
    }
    return changed.size();
}

}  // namespace

void drawKept(osg::RenderInfo& info, ContextLabels& labels, std::vector<GatheredLabels>& gathered)
{
    if (gathered.empty())
        return;
    osg::State& state = *info.getState();
    osg::Uniform* half_viewport = nullptr;
    osg::Uniform* eye_cut = nullptr;
    osg::StateSet* set = keptState(half_viewport, eye_cut);
    const osg::Viewport* viewport = state.getCurrentViewport();
    const float w = viewport ? static_cast<float>(viewport->width()) : 1280.0f;
    const float h = viewport ? static_cast<float>(viewport->height()) : 1024.0f;
    half_viewport->set(osg::Vec2f(w > 0 ? w / 2 : 1, h > 0 ? h / 2 : 1));
    state.pushStateSet(set);
    state.apply();
    // Cells keep their places, and pages their pictures, while the arrays are filled and the pages uploaded.
    std::lock_guard<std::mutex> lock(atlas().guard());
    const std::size_t generation = atlas().generation();
    std::map<const osg::Camera*, std::size_t> per_camera;
    for (GatheredLabels& g : gathered) {
        if (g.labels.empty())
            continue;
        ContextLabels::Kept& kept = labels.kept[{g.camera, per_camera[g.camera]++}];
        const std::size_t count = g.labels.size();
        const std::size_t written = updateKept(kept, g.labels, generation, labels.changed);
        labelsRebuilt += written;
        labelsKept += count - written;
        state.applyProjectionMatrix(g.projection.get());
        state.applyModelViewMatrix(new osg::RefMatrix(g.view));
        float cut = 0;
        if (eye_cut->get(cut) && cut != (g.eye_cut ? 1.0f : 0.0f)) {
            eye_cut->set(g.eye_cut ? 1.0f : 0.0f);
            state.apply();
        }
        for (std::size_t p = 0; p < kept.runs.size(); ++p) {
            ContextLabels::KeptRun& run = kept.runs[p];
            if (run.anchors->empty())
                continue;
            state.applyTextureAttribute(0, labels.page(p).texture.get());
            run.geometry->draw(info);
            ++keptDraws;
        }
    }
    state.popStateSet();
    state.apply();
}

void drawLabels(osg::RenderInfo& info, ContextLabels& labels)
{
    if (labels.quads.empty() && std::all_of(labels.glyphs.begin(), labels.glyphs.end(),
                                            [](const auto& entry) { return entry.second.vertices->empty(); }))
        return;
    osg::State& state = *info.getState();
    static osg::ref_ptr<osg::RefMatrix> identity = new osg::RefMatrix;
    state.applyProjectionMatrix(identity.get());
    state.applyModelViewMatrix(identity.get());
    state.pushStateSet(batchState());
    state.apply();
    auto draw = [&](ContextLabels::Run& run) {
        if (run.vertices->empty())
            return;
        run.primitives->setCount(static_cast<GLsizei>(run.vertices->size()));
        run.vertices->dirty();
        run.uv->dirty();
        run.colours->dirty();
        state.applyTextureAttribute(0, run.texture.get());
        run.geometry->draw(info);
        run.clear();
    };
    {
        // Cells keep their places, and pages their pictures, while the quads are laid out and the pages uploaded.
        std::lock_guard<std::mutex> lock(atlas().guard());
        for (const ContextLabels::Quad& quad : labels.quads) {
            const AtlasCell& c = *quad.cell;
            if (c.page < 0)
                continue;
            ContextLabels::Run& run = labels.page(static_cast<std::size_t>(c.page));
            for (const osg::Vec4& corner : quad.corners)
                run.vertices->push_back(corner);
            pushCellCorners(*run.uv, c);
            for (int i = 0; i < 4; ++i)
                run.colours->push_back(quad.colour);
        }
        labels.quads.clear();
        for (ContextLabels::Run& run : labels.pages)
            draw(run);
    }
    for (auto& [key, run] : labels.glyphs)
        draw(run);
    state.popStateSet();
    state.apply();
}
}  // namespace Mekvora::Graphics
