// The content group that hands its drawings to the cull as few merged drawables (drawn by the joining bins of
// graphics/BatchBin.h), kept per camera from cull to cull.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/SceneNodes.h"

namespace Mekvora::Graphics {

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

}  // namespace Mekvora::Graphics
