#include "graphics/MergingGroup.h"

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
#include "graphics/MergedDrawables.h"
#include "graphics/PerCamera.h"

namespace Mekvora::Graphics {

using namespace Batching;

namespace {

// One node as the last full walk of a camera met it, in the order of the walk. The next cull of that camera walks
// the subgraph along the steps and takes what they found as long as every node is still what its step says: the
// same node in the same place, let through by the masks alike, with the same state set, cull callback, children,
// reference frame and drawing, its matrix worked out again only where a transform above it changed.
struct WalkStep {
    enum class Kind : std::uint8_t {
        Hidden,     // left out by the masks
        Alone,      // culled as the cull visitor culls it
        Group,      // a plain group or geode
        Filter,     // a filtering group: its children under its own traversal mask
        Transform,  // a matrix transform: its children in the frame `below`
        Scaled,     // a screen-scale transform: likewise, with the scale the cull gives it
        Member,     // a drawing of a merged drawable
        Sprite,     // a screen sprite of a merged sprite drawable
    };
    // Why a node was culled alone: what could make it a node of the walk again.
    enum class Reason : std::uint8_t {
        Kind,      // its kind (fixed)
        Callback,  // its cull callback
        Absolute,  // a transform not relative to its parent
        Drawing,   // a plain drawing that cannot be merged (or not on its path): its verdict is taken again
    };
    Kind kind = Kind::Hidden;
    Reason reason = Reason::Kind;
    bool has_callback = false;
    bool maybe_sprite = false;  // a member on a sprite path (it did not pass as a sprite)
    osg::Node* node = nullptr;
    const osg::Geometry* geometry = nullptr;  // members and sprites
    const osg::StateSet* state = nullptr;     // the node's own state set
    unsigned children = 0;                    // groups: the children walked
    unsigned frame = 0;                       // the frame the node is in (0: the group's own)
    unsigned below = 0;                       // transforms: the frame of the children
    std::uint64_t shape = 0;                  // members: shapeOf; sprites: spriteShapeOf
    Bucket* bucket = nullptr;                 // members
    unsigned member = 0;                      // members: the place in the bucket
    SpriteBucket* sprites = nullptr;          // sprites
    unsigned path = 0;                        // alone: the first of its states in the record's paths
    unsigned path_size = 0;
    PathFlags flags;  // alone drawings: the flags of their path with their own state
    // What a replay reads of the node and of its drawing's arrays and primitives, fetched a few steps ahead: the
    // reads are checks of objects all over the heap, and they wait for memory, not for the processor. The offsets
    // are where the objects keep what is read (a node its callbacks, mask and state set; a geometry its arrays and
    // primitive list; an array its change count and its size; a primitive set its mode and counts); one that misses
    // costs a fetch, nothing else.
    static constexpr std::array<std::size_t, 2> kNodeFields{0x80, 0xC0};
    static constexpr std::array<std::size_t, 2> kGeometryFields{0x140, 0x180};
    static constexpr std::array<std::size_t, 2> kArrayFields{0, 0x80};
    static constexpr std::array<std::size_t, 1> kPrimitiveFields{0x40};
    std::array<const void*, 12> ahead{};
    template <std::size_t N>
    void fetchesAhead(const void* object, const std::array<std::size_t, N>& offsets)
    {
        std::size_t free = 0;
        while (free < ahead.size() && ahead[free])
            ++free;
        for (std::size_t offset : offsets)
            if (free < ahead.size() && object)
                ahead[free++] = static_cast<const char*>(object) + offset;
    }
};

// The frame below a transform as the walk worked it out: the transform's own matrix and scale then, and its
// matrix in the group's frame.
struct WalkFrame {
    osg::Matrix local;
    double scale = 1;
    osg::Matrix matrix;
    bool changed = false;  // worked out anew in this cull
};

// Whether two matrices hold the same bits (any change of a transform's matrix counts, a zero's sign included).
bool sameBits(const osg::Matrix& a, const osg::Matrix& b)
{
    return std::memcmp(a.ptr(), b.ptr(), sizeof(double) * 16) == 0;
}

// What a state set met in the walk stood for: the set with equal contents met first, and what it brings.
struct StateLook {
    osg::ref_ptr<osg::StateSet> raw;
    osg::StateSet* look;
    OwnFlags own;
};

// The last full walk of a camera.
struct WalkRecord {
    bool valid = false;
    const osg::StateSet* state = nullptr;  // the group's own state set
    OwnFlags own;
    unsigned children = 0;
    std::vector<WalkStep> steps;
    std::vector<WalkFrame> frames;
    std::vector<osg::StateSet*> paths;
    std::vector<StateLook> looks;
    std::vector<osg::ref_ptr<osg::Node>> held;  // the nodes of the steps, so that none leaves its address to another
    std::vector<unsigned> pending;              // scratch: the alone steps of a replay

    void clear()
    {
        valid = false;
        steps.clear();
        frames.clear();
        paths.clear();
        looks.clear();
        held.clear();
        pending.clear();
    }
};

// What a screen sprite's verdict is taken from: every array, list and primitive joinableSprite reads.
std::uint64_t spriteShapeOf(const osg::Geometry& g)
{
    std::uint64_t h = mix(mixPointer(0, g.getDrawCallback()), g.getNumPrimitiveSets());
    for (const osg::Array* a : {g.getVertexArray(), g.getTexCoordArray(0), g.getColorArray(), g.getNormalArray(),
                                g.getSecondaryColorArray(), g.getFogCoordArray()}) {
        h = mixPointer(h, a);
        if (a)
            h = mix(mix(h, a->getNumElements()), static_cast<std::uint64_t>(a->getBinding()));
    }
    h = mix(mix(h, g.getTexCoordArrayList().size()), g.getVertexAttribArrayList().size());
    if (g.getNumPrimitiveSets() > 0) {
        const osg::PrimitiveSet* p = g.getPrimitiveSet(0);
        h = mix(mix(mix(mixPointer(h, p), p ? p->getMode() : 0u), p ? static_cast<std::uint64_t>(p->getType()) : 0u),
                p ? static_cast<std::uint64_t>(p->getNumInstances()) : 0u);
        if (p && p->getType() == osg::PrimitiveSet::DrawArraysPrimitiveType) {
            const auto* a = static_cast<const osg::DrawArrays*>(p);
            h = mix(mix(h, static_cast<std::uint64_t>(a->getFirst())), static_cast<std::uint64_t>(a->getCount()));
        }
    }
    return h;
}

bool passesAsSprite(const osg::Geometry& g)
{
    return g.getComputeBoundingBoxCallback() == ZeroBoundingBoxCallback() && g.isCullingActive() && joinableSprite(&g);
}

// State sets of equal contents (each drawing may carry a set of its own) stand for each other: the first met in a
// walk stands for the others.
struct LookOrder {
    static auto binOf(const osg::StateSet* s)
    {
        return std::make_tuple(static_cast<int>(s->getRenderBinMode()), s->getBinNumber(), s->getRenderingHint(),
                               s->getNestRenderBins());
    }
    bool operator()(const osg::StateSet* a, const osg::StateSet* b) const
    {
        if (a == b)
            return false;
        const auto ka = binOf(a);
        const auto kb = binOf(b);
        if (ka != kb)
            return ka < kb;
        if (a->getBinName() != b->getBinName())
            return a->getBinName() < b->getBinName();
        return a->compare(*b, true) < 0;
    }
    static bool same(const osg::StateSet* a, const osg::StateSet* b)
    {
        return a == b || (binOf(a) == binOf(b) && a->getBinName() == b->getBinName() && a->compare(*b, true) == 0);
    }
};

}  // namespace

struct MergingGroup::Merged {
    osg::observer_ptr<osg::Camera> camera;
    bool has_camera = false;
    std::vector<std::unique_ptr<Bucket>> buckets;
    std::map<std::pair<std::vector<const osg::StateSet*>, int>, Bucket*> index;
    std::vector<std::unique_ptr<SpriteBucket>> sprites;
    std::map<std::vector<const osg::StateSet*>, SpriteBucket*> sprite_index;
    WalkRecord record;
};

namespace {

// One full cull of a merging group: its subgraph walked, the drawings that can be merged found for their buckets,
// the rest handed to the cull visitor in its place, and every node met written down as a step of the record.
struct MergeWalk {
    MergeWalk(osgUtil::CullVisitor& visitor, MergingGroup::Merged& kept) : cv(visitor), merged(kept) {}
    osgUtil::CullVisitor& cv;
    MergingGroup::Merged& merged;
    WalkRecord& record = merged.record;
    std::vector<osg::StateSet*> path;
    std::vector<PathFlags> flags{PathFlags{}};
    std::pair<std::vector<const osg::StateSet*>, int> key;
    Bucket* last = nullptr;
    std::pair<std::vector<const osg::StateSet*>, int> last_key;
    SpriteBucket* last_sprite = nullptr;
    std::vector<const osg::StateSet*> last_sprite_key;

    std::map<const osg::StateSet*, osg::StateSet*, LookOrder> looks;
    const osg::StateSet* last_raw = nullptr;

    // Each state set met in this cull: the one that stands for it and what it brings.
    struct Seen {
        osg::StateSet* look;
        OwnFlags own;
    };
    std::unordered_map<const osg::StateSet*, Seen> seen;
    const Seen* last_seen = nullptr;

    const Seen& look(osg::StateSet* s)
    {
        if (s == last_raw)
            return *last_seen;
        auto at = seen.find(s);
        if (at == seen.end()) {
            osg::StateSet* standing = looks.emplace(s, s).first->second;
            at = seen.emplace(s, Seen{standing, ownFlags(*standing)}).first;
            record.looks.push_back({s, standing, at->second.own});
        }
        last_raw = s;
        last_seen = &at->second;
        return at->second;
    }

    void push(osg::StateSet* raw)
    {
        if (!raw) {
            path.push_back(nullptr);
            flags.push_back(flags.back());
            return;
        }
        const Seen& s = look(raw);
        path.push_back(s.look);
        flags.push_back(combine(flags.back(), s.own));
    }
    void pop()
    {
        path.pop_back();
        flags.pop_back();
    }

    const osg::Matrix& matrixOf(unsigned frame) const
    {
        static const osg::Matrix identity;
        return frame == 0 ? identity : record.frames[frame].matrix;
    }

    // Culls node as the cull visitor does, with the states and the matrix of its place below the group.
    void alone(osg::Node& node, std::size_t step, WalkStep::Reason reason)
    {
        WalkStep& s = record.steps[step];
        s.kind = WalkStep::Kind::Alone;
        s.reason = reason;
        s.path = static_cast<unsigned>(record.paths.size());
        s.path_size = static_cast<unsigned>(path.size());
        record.paths.insert(record.paths.end(), path.begin(), path.end());
        for (osg::StateSet* st : path)
            if (st)
                cv.pushStateSet(st);
        if (s.frame != 0)
            cv.pushModelViewMatrix(new osg::RefMatrix(matrixOf(s.frame) * *cv.getModelViewMatrix()),
                                   osg::Transform::RELATIVE_RF);
        node.accept(cv);
        if (s.frame != 0)
            cv.popModelViewMatrix();
        for (osg::StateSet* st : path)
            if (st)
                cv.popStateSet();
    }

    Bucket& bucket(const Layout& layout)
    {
        key.first.assign(path.begin(), path.end());
        key.second = (layout.normals ? 1 : 0) | (layout.colours ? 2 : 0);
        if (last && key == last_key)
            return *last;
        auto at = merged.index.find(key);
        if (at == merged.index.end()) {
            auto b = std::make_unique<Bucket>();
            for (osg::StateSet* s : path)
                b->path.emplace_back(s);
            b->layout = layout;
            b->stippled = flags.back().stippled;
            at = merged.index.emplace(key, b.get()).first;
            merged.buckets.push_back(std::move(b));
        }
        last = at->second;
        last_key = key;
        return *last;
    }

    SpriteBucket& spriteBucket()
    {
        key.first.assign(path.begin(), path.end());
        if (last_sprite && key.first == last_sprite_key)
            return *last_sprite;
        auto at = merged.sprite_index.find(key.first);
        if (at == merged.sprite_index.end()) {
            auto b = std::make_unique<SpriteBucket>();
            for (osg::StateSet* s : path)
                b->path.emplace_back(s);
            at = merged.sprite_index.emplace(key.first, b.get()).first;
            merged.sprites.push_back(std::move(b));
        }
        last_sprite = at->second;
        last_sprite_key = key.first;
        return *last_sprite;
    }

    void drawable(osg::Drawable& d, std::size_t step)
    {
        const osg::Geometry* g = d.asGeometry();
        if (!g || d.getCullCallback() ||
            (typeid(*g) != typeid(osg::Geometry) && typeid(*g) != typeid(osg::ShapeDrawable))) {
            alone(d, step, WalkStep::Reason::Kind);
            return;
        }
        push(d.getStateSet());
        const PathFlags f = flags.back();
        WalkStep& s = record.steps[step];
        s.geometry = g;
        Layout layout;
        layout.normals = g->getNormalArray() != nullptr;
        layout.colours = g->getColorArray() != nullptr;
        if (f.sprite() && passesAsSprite(*g)) {
            SpriteBucket& b = spriteBucket();
            b.found.push_back({g, matrixOf(s.frame).getTrans()});
            s.kind = WalkStep::Kind::Sprite;
            s.fetchesAhead(g, WalkStep::kGeometryFields);
            for (const osg::Array* a : {g->getVertexArray(), g->getTexCoordArray(0), g->getColorArray()})
                s.fetchesAhead(a, WalkStep::kArrayFields);
            s.fetchesAhead(g->getPrimitiveSet(0), WalkStep::kPrimitiveFields);
            s.sprites = &b;
            s.shape = spriteShapeOf(*g);
            pop();
            return;
        }
        bool ok = !f.apart;
        Bucket* b = nullptr;
        std::uint64_t shape = 0;
        if (ok) {
            b = &bucket(layout);
            shape = shapeOf(*g);
            if (!b->known(b->found.size(), g, shape)) {
                Layout checked;
                ok = joinable(g, f.stippled, f.textured, checked) && checked == layout;
            }
        }
        if (!ok) {
            pop();
            record.steps[step].flags = f;
            alone(d, step, WalkStep::Reason::Drawing);
            return;
        }
        s.kind = WalkStep::Kind::Member;
        s.fetchesAhead(g, WalkStep::kGeometryFields);
        for (const osg::Array* a : {g->getVertexArray(), g->getNormalArray(), g->getColorArray()})
            s.fetchesAhead(a, WalkStep::kArrayFields);
        for (unsigned i = 0; i < g->getNumPrimitiveSets(); ++i)
            s.fetchesAhead(g->getPrimitiveSet(i), WalkStep::kPrimitiveFields);
        s.maybe_sprite = f.sprite();
        s.shape = shape;
        s.bucket = b;
        s.member = static_cast<unsigned>(b->found.size());
        b->found.push_back({g, matrixOf(s.frame), shape, valuesOf(*g)});
        pop();
    }

    // Walks the children of a group in a frame (the step of the group notes how many there were).
    void children(osg::Group& group, unsigned frame, std::size_t step)
    {
        record.steps[step].children = group.getNumChildren();
        for (unsigned i = 0; i < group.getNumChildren(); ++i)
            node(*group.getChild(i), frame);
    }
    void top(osg::Group& group)
    {
        record.children = group.getNumChildren();
        for (unsigned i = 0; i < group.getNumChildren(); ++i)
            node(*group.getChild(i), 0);
    }

    // A new frame below a transform of this step.
    unsigned below(std::size_t step, const osg::Matrix& local, double scale, const osg::Matrix& own, unsigned frame)
    {
        record.frames.push_back({local, scale, own * matrixOf(frame), false});
        const auto index = static_cast<unsigned>(record.frames.size() - 1);
        record.steps[step].below = index;
        return index;
    }

    void node(osg::Node& n, unsigned frame)
    {
        const std::size_t step = record.steps.size();
        record.steps.emplace_back();
        record.held.emplace_back(&n);
        {
            WalkStep& s = record.steps.back();
            s.node = &n;
            s.frame = frame;
            s.fetchesAhead(&n, WalkStep::kNodeFields);
        }
        if (!cv.validNodeMask(n))
            return;
        {
            WalkStep& s = record.steps.back();
            s.has_callback = n.getCullCallback() != nullptr;
            s.state = n.getStateSet();
        }
        if (n.getCullCallback()) {
            alone(n, step, WalkStep::Reason::Callback);
            return;
        }
        if (osg::Drawable* d = n.asDrawable()) {
            drawable(*d, step);
            return;
        }
        const std::type_info& type = typeid(n);
        if (type == typeid(Nodes::ScreenScaleTransform)) {
            auto& t = static_cast<Nodes::ScreenScaleTransform&>(n);
            if (t.getReferenceFrame() != osg::Transform::RELATIVE_RF) {
                alone(n, step, WalkStep::Reason::Absolute);
                return;
            }
            t.compute_scale(&cv, &matrixOf(frame));
            osg::Matrix own = t.getMatrix();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    own(r, c) *= t.scale;
            record.steps[step].kind = WalkStep::Kind::Scaled;
            const unsigned inner = below(step, t.getMatrix(), t.scale, own, frame);
            push(t.getStateSet());
            children(t, inner, step);
            pop();
            return;
        }
        if (type == typeid(osg::MatrixTransform)) {
            auto& t = static_cast<osg::MatrixTransform&>(n);
            if (t.getReferenceFrame() != osg::Transform::RELATIVE_RF) {
                alone(n, step, WalkStep::Reason::Absolute);
                return;
            }
            record.steps[step].kind = WalkStep::Kind::Transform;
            const unsigned inner = below(step, t.getMatrix(), 1, t.getMatrix(), frame);
            push(t.getStateSet());
            children(t, inner, step);
            pop();
            return;
        }
        if (type == typeid(NodeMaskSwitchGroup) || type == typeid(MergingGroup)) {
            auto& filter = static_cast<NodeMaskSwitchGroup&>(n);
            record.steps[step].kind = WalkStep::Kind::Filter;
            const osg::Node::NodeMask remembered = cv.getTraversalMask();
            cv.setTraversalMask(filter.children_mask(cv));
            push(filter.getStateSet());
            children(filter, frame, step);
            pop();
            cv.setTraversalMask(remembered);
            return;
        }
        if (type == typeid(osg::Group) || type == typeid(osg::Geode)) {
            record.steps[step].kind = WalkStep::Kind::Group;
            push(n.getStateSet());
            children(*n.asGroup(), frame, step);
            pop();
            return;
        }
        alone(n, step, WalkStep::Reason::Kind);
    }
};

// Whether a drawing culled alone still would be (with the flags of its path and its own state).
bool stillAlone(const osg::Drawable& d, const PathFlags& f)
{
    const osg::Geometry* g = d.asGeometry();
    if (!g || d.getCullCallback() || (typeid(*g) != typeid(osg::Geometry) && typeid(*g) != typeid(osg::ShapeDrawable)))
        return true;
    if (f.sprite() && passesAsSprite(*g))
        return false;
    if (f.apart)
        return true;
    Layout layout, checked;
    layout.normals = g->getNormalArray() != nullptr;
    layout.colours = g->getColorArray() != nullptr;
    return !(joinable(g, f.stippled, f.textured, checked) && checked == layout);
}

// A cull of a merging group along the record of its last full walk: each node checked against its step, the
// matrices worked out again below the transforms that changed, the members whose matrix or values changed
// written again in place and the sprites found for their buckets. The nodes culled alone are left for `finish`,
// so that a cull that finds a node no longer as its step says can give way to a full walk with nothing culled
// twice.
struct MergeReplay {
    static constexpr std::size_t kAhead = 12;
    osgUtil::CullVisitor& cv;
    WalkRecord& record;
    std::size_t at = 0;

    bool run(MergingGroup& group)
    {
        if (!record.valid || group.getStateSet() != record.state)
            return false;
        if (record.state && !(ownFlags(*record.state) == record.own))
            return false;

        for (std::size_t i = 0; i < record.looks.size(); ++i) {
            if (i + 8 < record.looks.size())
                for (std::size_t offset : {0, 64, 128, 192})
                    __builtin_prefetch(reinterpret_cast<const char*>(record.looks[i + 8].raw.get()) + offset);
            const StateLook& l = record.looks[i];
            if (l.raw.get() == l.look ? !(ownFlags(*l.look) == l.own) : !LookOrder::same(l.raw.get(), l.look))
                return false;
        }
        record.pending.clear();
        record.frames[0].changed = false;
        at = 0;
        return children(group, record.children) && at == record.steps.size();
    }

    bool children(osg::Group& group, unsigned count)
    {
        if (group.getNumChildren() != count)
            return false;
        for (unsigned i = 0; i < count; ++i)
            if (!node(*group.getChild(i)))
                return false;
        return true;
    }

    bool node(osg::Node& n)
    {
        if (at >= record.steps.size())
            return false;
        const auto index = static_cast<unsigned>(at++);
        if (index + kAhead < record.steps.size())
            for (const void* p : record.steps[index + kAhead].ahead)
                if (p)
                    __builtin_prefetch(p);
        WalkStep& s = record.steps[index];
        if (s.node != &n)
            return false;
        if (!cv.validNodeMask(n))
            return s.kind == WalkStep::Kind::Hidden;
        if (s.kind == WalkStep::Kind::Hidden || (n.getCullCallback() != nullptr) != s.has_callback ||
            n.getStateSet() != s.state)
            return false;
        const WalkFrame& frame = record.frames[s.frame];
        switch (s.kind) {
        case WalkStep::Kind::Hidden: return false;
        case WalkStep::Kind::Alone:
            if (s.reason == WalkStep::Reason::Absolute &&
                static_cast<const osg::Transform&>(n).getReferenceFrame() == osg::Transform::RELATIVE_RF)
                return false;
            if (s.reason == WalkStep::Reason::Drawing && !stillAlone(*n.asDrawable(), s.flags))
                return false;
            record.pending.push_back(index);
            return true;
        case WalkStep::Kind::Group: return children(*n.asGroup(), s.children);
        case WalkStep::Kind::Filter: {
            auto& filter = static_cast<NodeMaskSwitchGroup&>(n);
            const osg::Node::NodeMask remembered = cv.getTraversalMask();
            cv.setTraversalMask(filter.children_mask(cv));
            const bool same = children(filter, s.children);
            cv.setTraversalMask(remembered);
            return same;
        }
        case WalkStep::Kind::Transform: {
            auto& t = static_cast<osg::MatrixTransform&>(n);
            if (t.getReferenceFrame() != osg::Transform::RELATIVE_RF)
                return false;
            WalkFrame& inner = record.frames[s.below];
            inner.changed = frame.changed || !sameBits(inner.local, t.getMatrix());
            if (inner.changed) {
                inner.local = t.getMatrix();
                inner.matrix = inner.local * frame.matrix;
            }
            return children(t, s.children);
        }
        case WalkStep::Kind::Scaled: {
            auto& t = static_cast<Nodes::ScreenScaleTransform&>(n);
            if (t.getReferenceFrame() != osg::Transform::RELATIVE_RF)
                return false;
            t.compute_scale(&cv, &frame.matrix);
            WalkFrame& inner = record.frames[s.below];
            inner.changed = frame.changed || inner.scale != t.scale || !sameBits(inner.local, t.getMatrix());
            if (inner.changed) {
                inner.local = t.getMatrix();
                inner.scale = t.scale;
                osg::Matrix own = inner.local;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        own(r, c) *= t.scale;
                inner.matrix = own * frame.matrix;
            }
            return children(t, s.children);
        }
        case WalkStep::Kind::Member: {
            const osg::Geometry& g = *s.geometry;
            if (shapeOf(g) != s.shape || (s.maybe_sprite && passesAsSprite(g)))
                return false;
            Member& m = s.bucket->members[s.member];
            const std::uint64_t values = valuesOf(g);
            if (m.values != values || (frame.changed && m.matrix != frame.matrix)) {
                s.bucket->rewrite(m, Found{&g, frame.matrix, s.shape, values});
                ++counts().rewritten;
            }
            return true;
        }
        case WalkStep::Kind::Sprite: {
            const osg::Geometry& g = *s.geometry;
            if (g.getComputeBoundingBoxCallback() != ZeroBoundingBoxCallback() || !g.isCullingActive() ||
                spriteShapeOf(g) != s.shape)
                return false;
            s.sprites->found.push_back({&g, frame.matrix.getTrans()});
            return true;
        }
        }
        return false;
    }

    // Culls the nodes left alone, each as the full walk did.
    void finish()
    {
        for (unsigned index : record.pending) {
            const WalkStep& s = record.steps[index];
            const auto first = record.paths.begin() + s.path;
            const auto last = first + s.path_size;
            for (auto st = first; st != last; ++st)
                if (*st)
                    cv.pushStateSet(*st);
            if (s.frame != 0)
                cv.pushModelViewMatrix(new osg::RefMatrix(record.frames[s.frame].matrix * *cv.getModelViewMatrix()),
                                       osg::Transform::RELATIVE_RF);
            s.node->accept(cv);
            if (s.frame != 0)
                cv.popModelViewMatrix();
            for (auto st = first; st != last; ++st)
                if (*st)
                    cv.popStateSet();
        }
    }
};

}  // namespace

MergingGroup::MergingGroup(std::uint32_t switch_index) : NodeMaskSwitchGroup(switch_index) {}

MergingGroup::~MergingGroup() = default;

void MergingGroup::releaseGLObjects(osg::State* state) const
{
    NodeMaskSwitchGroup::releaseGLObjects(state);
    // The members and states they hold may have left the scene already (a closed project's drawings).
    for (const std::unique_ptr<Merged>& merged : merged_) {
        for (const std::unique_ptr<Bucket>& bucket : merged->buckets) {
            bucket->draw.geometry->releaseGLObjects(state);
            for (const Member& member : bucket->members)
                if (member.geometry)
                    member.geometry->releaseGLObjects(state);
            for (const osg::ref_ptr<osg::StateSet>& set : bucket->path)
                if (set)
                    set->releaseGLObjects(state);
        }
        for (const std::unique_ptr<SpriteBucket>& sprites : merged->sprites) {
            sprites->geometry->releaseGLObjects(state);
            for (const osg::ref_ptr<const osg::Geometry>& member : sprites->members)
                if (member)
                    member->releaseGLObjects(state);
            for (const osg::ref_ptr<osg::StateSet>& set : sprites->path)
                if (set)
                    set->releaseGLObjects(state);
        }
        // The nodes the record holds may have left the scene too.
        for (const osg::ref_ptr<osg::Node>& node : merged->record.held)
            if (node)
                node->releaseGLObjects(state);
    }
}

void MergingGroup::traverse(osg::NodeVisitor& visitor)
{
    auto* cv = visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR
                   ? dynamic_cast<osgUtil::CullVisitor*>(&visitor)
                   : nullptr;
    if (!cv) {
        NodeMaskSwitchGroup::traverse(visitor);
        return;
    }
    // The drawables are kept per camera: cameras may filter the group differently.
    Merged* merged = &KeptForCamera(merged_, cv->getCurrentCamera());
    WalkRecord& record = merged->record;
    ++counts().culls;
    const osg::Node::NodeMask remembered = cv->getTraversalMask();
    cv->setTraversalMask(children_mask(*cv));
    MergeReplay replay{*cv, record};
    const bool replayed = replay.run(*this);
    if (!replayed) {
        // Some node is not as the record says: the sprites found so far are let go, the subgraph walked in full.
        for (auto& b : merged->sprites)
            b->found.clear();
        record.clear();
        record.state = getStateSet();
        if (record.state)
            record.own = ownFlags(*record.state);
        record.frames.push_back({});
        MergeWalk walk(*cv, *merged);
        walk.flags.back() = flagsWith(PathFlags{}, getStateSet());
        walk.top(*this);
        record.valid = true;
        ++counts().walked;
    } else {
        replay.finish();
    }
    cv->setTraversalMask(remembered);

    // Each bucket brought up to date and culled as one drawable under its path of states; a bucket no drawing
    // went to this time is let go. After a replay every bucket is up to date and has its members.
    bool emptied = false;
    for (auto& b : merged->buckets) {
        if (!replayed && b->found.empty()) {
            b->members.clear();
            emptied = true;
            continue;
        }
        if (!replayed)
            b->update();
        for (osg::StateSet* s : b->path)
            if (s)
                cv->pushStateSet(s);
        b->draw.geometry->accept(*cv);
        for (osg::StateSet* s : b->path)
            if (s)
                cv->popStateSet();
        counts().merged += b->members.size();
        ++counts().merged_draws;
        b->found.clear();
    }
    bool sprites_emptied = false;
    for (auto& b : merged->sprites) {
        if (b->found.empty()) {
            b->members.clear();
            sprites_emptied = true;
            continue;
        }
        if (b->update(*cv, replayed)) {
            for (osg::StateSet* s : b->path)
                if (s)
                    cv->pushStateSet(s);
            b->geometry->accept(*cv);
            for (osg::StateSet* s : b->path)
                if (s)
                    cv->popStateSet();
            ++counts().sprite_draws;
        }
        counts().sprites += b->found.size();
        b->found.clear();
    }
    if (sprites_emptied) {
        for (auto it = merged->sprite_index.begin(); it != merged->sprite_index.end();)
            it = it->second->members.empty() ? merged->sprite_index.erase(it) : std::next(it);
        merged->sprites.erase(std::remove_if(merged->sprites.begin(), merged->sprites.end(),
                                             [](const std::unique_ptr<SpriteBucket>& b) { return b->members.empty(); }),
                              merged->sprites.end());
    }
    if (emptied) {
        for (auto it = merged->index.begin(); it != merged->index.end();)
            it = it->second->members.empty() ? merged->index.erase(it) : std::next(it);
        merged->buckets.erase(std::remove_if(merged->buckets.begin(), merged->buckets.end(),
                                             [](const std::unique_ptr<Bucket>& b) { return b->members.empty(); }),
                              merged->buckets.end());
    }
}

}  // namespace Mekvora::Graphics
