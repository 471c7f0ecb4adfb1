// The render bin of the model's state-sorted layers. It draws what the plain bin draws, in the same order, but
// hands the leaves that share one state and one projection to the renderer together: their vertices are taken to
// the frame of the first of them on the CPU and their primitives joined, one draw for every stretch of one
// primitive kind, instead of one draw (with its matrix and array set-up) for every drawable. A joined draw is kept
// for the next frame: when that frame joins the same leaves, unchanged and placed alike relative to each other
// (the view turned or moved, the drawings re-placed where they were), its arrays are drawn again as they are.
// A leaf that cannot be joined (a drawable of its own kind or with callbacks, texture coordinates, arrays the bin does
// not know, or a shader that reads the model-view matrix itself) is drawn as the plain bin draws it, between the joined
// stretches.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "graphics/SceneNodes.h"

namespace osg {
class StateSet;
}

namespace Mekvora::Graphics {

// The name under which the bin is known to the scene graph (registered at the first call).
const char* BatchBinName();

// The depth-sorted bin of the screen sprites (marker and pictogram quads): back to front as the stock bin draws,
// sprites of one state at one depth joined into one draw. A joined draw hands the sprite shader the corners in
// eye coordinates with the weight 1/2; a lone sprite's corners are pixel offsets of weight 1.
const char* SpriteBinName();

// Marks a state whose shader uses the model-view matrix in its own way (screen sprites): leaves under it are
// never joined.
void KeepLeavesApart(osg::StateSet* state);

// A content group whose drawings are handed to the cull as few merged drawables: the plain geometries under
// plain groups and transforms that share one path of states are one drawable in the group's frame, made once
// and kept; a member moved, changed (its arrays dirtied), hidden by its mask or given a state of its own brings
// its merged drawable up to date in the next cull. What cannot be merged (other node kinds, callbacks, arrays the
// joining bins do not know, depth-sorted or kept-apart states) is culled as usual. Other traversals (picking,
// bounds, updates) see the children as in a plain filtering group. Screen sprites (a quad of pixel offsets under the
// sprite shader, counted as the point of its anchor) are merged likewise, one drawable per path of states: a quad
// for every sprite whose anchor the cull keeps, listed back to front as the sprite bin draws them.
// Each camera's last full walk is kept as a list of the nodes it met; the next cull goes down that list, checking
// every node (place, masks, state set and its contents, cull callback, children, reference frame, drawing) and
// working matrices out again only below the transforms that changed, and walks in full where a node differs.
class MergingGroup : public NodeMaskSwitchGroup {
public:
    explicit MergingGroup(std::uint32_t switch_index = 3);
    ~MergingGroup() override;
    void traverse(osg::NodeVisitor& visitor) override;
    // The merged drawables are no children: they go with the group's GL objects when a view releases them, so
    // that none outlives its context.
    void releaseGLObjects(osg::State* state = nullptr) const override;

    struct Merged;

private:
    std::vector<std::unique_ptr<Merged>> merged_;  // one per camera that culled the group
};

// Draw calls and leaves of the last frame drawn by batch bins (for the benches and tests).
struct BatchCounts {
    std::size_t leaves = 0;        // leaves drawn through joined draws
    std::size_t draws = 0;         // joined draws issued
    std::size_t alone = 0;         // leaves drawn one by one
    std::size_t merged = 0;        // drawables culled as members of merged drawables
    std::size_t merged_draws = 0;  // merged drawables culled
    std::size_t rebuilt = 0;       // merged drawables made anew
    std::size_t rewritten = 0;     // members written again in place
    std::size_t sprites = 0;       // screen sprites culled as members of merged sprite drawables
    std::size_t sprite_draws = 0;  // merged sprite drawables culled
    std::size_t culls = 0;         // culls of merging groups
    std::size_t walked = 0;        // of them, those that walked the subgraph in full (not along their last walk)
};
BatchCounts LastBatchCounts();
void ResetBatchCounts();

}  // namespace Mekvora::Graphics
