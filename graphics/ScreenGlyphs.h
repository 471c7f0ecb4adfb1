// The axes glyphs of the nodes drawn together: every glyph of constant screen size in one kept drawable per
// camera, whose vertex program gives each glyph its size on the screen. The cull walks no glyph's transform, a
// turn, move or zoom of the view writes nothing again; picking and bounds still see every glyph's transform.
#pragma once

#include <osg/Group>

#include <cstddef>

namespace Mekvora::Graphics {

// Holds glyphs as children: screen-scale transforms (Nodes::ScreenScaleTransform) over a group of plain
// geometries, each lit (no state of its own) or unlit (lighting switched off, nothing else). For a cull it draws
// the children it can join from arrays kept per camera, filled again only when a glyph comes, goes, moves,
// changes colour or the camera's filter lets other glyphs through; it sets each joined transform's scale as
// the cull of the transform would, so that picks see the size of the last frame. Children of any other form
// are culled as they are. Every other traversal visits the children as a group does.
class ScreenGlyphGroup : public osg::Group {
public:
    ScreenGlyphGroup();
    ~ScreenGlyphGroup() override;
    const char* className() const override { return "ScreenGlyphGroup"; }
    void traverse(osg::NodeVisitor& visitor) override;
    void releaseGLObjects(osg::State* state = nullptr) const override;

    struct Kept;

private:
    struct Cameras;
    Cameras* cameras_;
};

// The glyph group of a content group of the model layer (made and added as its first child on first need).
ScreenGlyphGroup* ScreenGlyphsIn(osg::Group* content);

// Holds the labels of glyphs as children: screen-scale transforms over labels. For a cull it hands each label to
// the label bin's kept draws at its place under its transform, which it does not walk (it sets the transform's
// scale as the transform's cull would); labels the kept draws cannot show are culled under their transform, and
// children of any other form as they are. Every other traversal visits the children as a group does.
class ScreenLabelGroup : public osg::Group {
public:
    const char* className() const override { return "ScreenLabelGroup"; }
    void traverse(osg::NodeVisitor& visitor) override;
};

// The glyph-label group of a content group of the label layer (made and added as its first child on first need).
ScreenLabelGroup* ScreenLabelsIn(osg::Group* content);

// Counts since the start, for tests and the benchmark.
struct ScreenGlyphCounts {
    std::size_t joined = 0;  // glyphs drawn from kept arrays
    std::size_t filled = 0;  // times the arrays of a camera were filled afresh
    std::size_t alone = 0;   // children culled as they are
};
ScreenGlyphCounts CurrentScreenGlyphCounts();

}  // namespace Mekvora::Graphics
