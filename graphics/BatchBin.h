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

// A graphics context that closes lets go what the bins and the labels keep for it (joined draws, sprite batches,
// label pages, glyph runs and kept arrays), so that views opened and closed one after another do not pile up the
// drawings of the closed ones. Called before the context goes; nothing of it needs the context current.
void ReleaseContextDrawing(unsigned context_id);
// The batches and label sets held for contexts, those set aside for closed contexts included (for the tests).
std::size_t HeldContextBatches();

}  // namespace Mekvora::Graphics
