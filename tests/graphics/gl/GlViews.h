// Views, scenes and picture checks that the GL test programs share (compiled once into graphics_gl_tests; include
// "tests/graphics/gl/GlViews.h" and name them GlTest::... or take the namespace in a test file's own scope).
//
// Pictures: every picture is an RGB32 grab of a view's frame buffer; colours are compared channel by channel.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <filesystem>
#include <memory>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Font>
#include <osgText/Text>

#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"

class dmsPassport;
class QWidget;
namespace Mekvora::Graphics {
class SceneView;
}

namespace GlTest {

// Where pictures for review go: $MEKVORA_REVIEW_DIR when set, else the build's screens folder.
std::filesystem::path screens();

// Sizes the frame so that the scene view's viewport gets the size asked for; false if it could not.
bool sizeView(QWidget* frame, Mekvora::Graphics::SceneView* view, QSize size);

// The first object of the current store with this name, or none.
dmsPassport* objectNamed(const char* name);

// Waits up to a second for the viewport's GL context, then lets the queued events (its first paint) run.
void waitForContext(Mekvora::Graphics::OSGViewport* viewport);

// A filled square of side 1 about the origin in the plane z = 0, in one colour (bound overall). With own_state
// the square carries a state set of its own (face culling off), equal to every other such square's.
osg::ref_ptr<osg::Geometry> square(const osg::Vec4& colour, bool own_state = false);

// Four squares in a row, red, green, blue and black, at x = -3, -1, 1, 3 under transforms of their own (places[i]
// holds squares[i]); a scene hangs the places where it wants them.
struct SquareRow {
    explicit SquareRow(bool own_states = false);
    // Moves square i to dy above its place in the row.
    void lift(int i, double dy);
    // Changes square i in place: its colour array becomes colour and its vertices move dy up (arrays and bound
    // dirtied).
    void changeInPlace(int i, const osg::Vec4& colour, float dy);
    std::vector<osg::ref_ptr<osg::MatrixTransform>> places;
    std::vector<osg::ref_ptr<osg::Geometry>> squares;
};

// A bare viewport (no frame, no workbench) of a scene, width x height pixels, shown; exposed says whether the
// window system showed it.
struct View {
    explicit View(osg::Node* root, int width = 400, int height = 200);
    // Window pixels per scene unit.
    double scale() const;
    // The frame as drawn now (waits for the context first).
    QImage picture();

    Mekvora::Graphics::ViewportSettings settings;
    std::unique_ptr<Mekvora::Graphics::OSGViewport> viewport;
    bool exposed = false;
};

// Pixels of a whose colour differs from b's by more than 8 in a channel; all of them when the sizes differ.
int differing(const QImage& a, const QImage& b);

// The centre of the pixels within 40 of colour in every channel, or kNone when there are none.
QPointF inkCentre(const QImage& image, QRgb colour);
inline constexpr QPointF kNone(-1, -1);

// Near white (every channel above 245): the views' background.
bool blank(QRgb p);

// Whether a pixel within `radius` of `at` (in the picture) is not blank.
bool paintedNear(const QImage& image, QPointF at, int radius);

// Two pictures of the same labels, one drawn through the label bin, one glyph by glyph: the pixels that are not
// blank in each and their boxes, and the pixels whose colours are more than 40 apart in a channel.
struct InkComparison {
    int ink_drawn = 0;
    int ink_glyphs = 0;
    int apart = 0;
    QRect box_drawn;
    QRect box_glyphs;
};
InkComparison compareInk(const QImage& drawn, const QImage& glyphs);

// Whether the sides of a and b lie within by pixels of each other.
bool boxesNear(const QRect& a, const QRect& b, int by);

// 24 labels of eight texts and four colours on a 6 x 4 grid one unit apart (each a little off the grid, so that
// no two are placed alike) in a layer of their own, in Liberation Sans read uncached with texel-for-pixel
// filtering, and two white points that set the fit. Flat: labels and points in the plane z = 0; otherwise the
// labels stand at depths 0, 0.1 and 0.2 and the points at z = -1 and 1. The layer draws unlit, without the depth
// test, blended; use_label_bin puts it in the label bin or in the depth-sorted bin, where each label draws itself.
class LabelGridScene : public Mekvora::Graphics::IScene {
public:
    explicit LabelGridScene(bool flat);
    void use_label_bin(bool on);
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<Mekvora::Graphics::ISceneInteractor>
    create_interactor(const Mekvora::Graphics::ViewportSettings&) override;

    osg::ref_ptr<osgText::Font> font;  // null when the font file is missing
    std::vector<osg::ref_ptr<osgText::Text>> labels;
    osg::ref_ptr<osg::Geode> layer;

private:
    osg::ref_ptr<osg::Group> root_;
};

}  // namespace GlTest
