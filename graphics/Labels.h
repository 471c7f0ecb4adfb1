// Name labels and pictograms of the draw objects: screen-facing texts placed at a pixel offset from their
// anchor, and small PNG images drawn at their pixel size facing the screen.
#pragma once

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <cstddef>
#include <string>

namespace osgUtil {
class CullVisitor;
}

namespace Mekvora::Graphics {

// The name of the render bin that draws the labels in it together, one draw per glyph texture, after its other
// leaves (sorted back to front). Labels drawn in any other bin draw themselves.
const char* LabelBinName();

// Makes a label showing the text (the model's 8-bit text) whose text box starts x pixels right of and y pixels
// above its anchor.
void MakeTextLabel(osg::ref_ptr<osgText::Text>& out, const std::string& text, double x_offset, double y_offset);
// Sets the text; the glyphs are laid out again only when it changed.
void SetLabelText(osgText::Text* label, const std::string& text);
void SetLabelColor(osgText::Text* label, const osg::Vec4& colour);
void SetLabelPosition(osgText::Text* label, const osg::Vec3& point);
void SetLabelPositionXYZ(osgText::Text* label, double x, double y, double z);
// 0 the regular font, 1 the bold one; any other number leaves the font.
void SetLabelFont(osgText::Text* label, int font);
// Hands a label of the label bin to the bin's kept draws at its position taken by the matrix into the cull's
// current frame, as its cull under a transform of that matrix would; false when it must be culled as it is
// (a node that is no label made by MakeTextLabel among them).
bool GatherLabelAt(osgUtil::CullVisitor& cv, const osg::Node* label, const osg::Matrix& to_parent);
// The cull meets thousands of labels one after another, each an object of its own anywhere in memory, and would
// wait for each: this starts fetching the parts of a label that its cull reads, a few labels ahead. Any node may
// be given (nothing of it is read), or null.
void FetchLabelAhead(const osg::Node* label);
// The pixel offsets a label was made with.
bool LabelOffsets(const osgText::Text* label, double& x, double& y);

// In the label bin a label is one quad of the label atlas: the picture of its text in its font, drawn once
// and shared by every label that looks the same; the colour is the quad's. The size in pixels of a label's
// picture (its inked texels), false for a label that draws glyph by glyph.
bool LabelPictureSize(const osgText::Text* label, int& width, int& height);
// The atlas page that holds a label's picture, -1 for none.
int LabelAtlasPage(const osgText::Text* label);
struct LabelAtlasCounts {
    std::size_t drawn = 0;  // pictures drawn since the start
    std::size_t kept = 0;   // pictures kept, shown or not
    std::size_t pages = 0;
};
LabelAtlasCounts CurrentLabelAtlasCounts();

// The labels of the label bin are gathered at cull time into one kept draw per camera, projection and atlas
// page; a label that changes its look, colour or place in the world is rewritten where it lies in the arrays,
// which are filled again only when a label shows or goes, or changes its atlas page. Counts since the start.
struct LabelDrawCounts {
    std::size_t kept = 0;     // labels drawn as the kept arrays hold them
    std::size_t rebuilt = 0;  // labels written into the arrays (all of them when they are filled afresh)
    std::size_t leaves = 0;   // labels of the label bin drawn as leaves of their own
    std::size_t draws = 0;    // draws of kept arrays
};
LabelDrawCounts CurrentLabelDrawCounts();

struct PictogramPair {
    osg::ref_ptr<osg::Geometry> quad;
    osg::ref_ptr<osg::MatrixTransform> transform;
};

// A quad of the image's pixel size: placement 0 centres it on the anchor, 1 puts its top-left corner there,
// 2 its top-right corner. A null image gives an empty quad.
void MakePictogramQuad(osg::ref_ptr<osg::Geometry>& out, osg::ref_ptr<osg::Image> image, int placement);
void MakePictogram(PictogramPair& out, const std::string& path, int placement);
void SetPictogramPosition(PictogramPair& pair, const osg::Vec3& point);
// Full colours when highlighted (or switched on), the shared grey look otherwise.
void SetPictogramHighlight(PictogramPair& pair, bool highlighted);
void ReleasePictogram(PictogramPair& pair);

}  // namespace Mekvora::Graphics
