/*
 * Finds objects, settles window sizes and contexts, builds small scenes, and reduces grabbed
 * pictures to numbers a test can assert on. A test hands a scene's root to a View, or a whole
 * scene to a scene view, lets the context come up, grabs a picture and passes it to the pixel
 * checks. The checks read plain colour channels with tolerances and share one notion of blank.
 * Sizes and contexts settle through the Qt event loop, so the helpers that wait must run on the
 * GUI thread with an application alive.
 */
#include "tests/graphics/gl/GlViews.h"

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <osg/BlendFunc>
#include <osgDB/Options>

#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "model/core/dmsObjectStore.h"

using namespace Mekvora::Graphics;

namespace GlTest {

std::filesystem::path screens()
{
    // A variable that is set but empty counts as unset, so pictures never go to an empty path.
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

bool sizeView(QWidget* frame, SceneView* view, QSize size)
{
    // The margin is a first guess at what surrounds the viewport; the loop then corrects the frame
    // by the remaining difference. For 1366 x 768 the frame starts at 1766 x 1068; if the viewport
    // comes out 1400 x 800, the frame shrinks by 34 x 32 to 1732 x 1036. Events are processed
    // after each resize because the layout must have run before the viewport is measured again.
    frame->resize(size + QSize(400, 300));
    QApplication::processEvents();
    for (int i = 0; i < 4 && view->viewport()->size() != size; ++i) {
        frame->resize(frame->size() - view->viewport()->size() + size);
        QApplication::processEvents();
    }
    return view->viewport()->size() == size;
}

dmsPassport* objectNamed(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

void waitForContext(OSGViewport* viewport)
{
    // qWait keeps the event loop turning, which a plain sleep would not, so the window can be
    // exposed and its context made meanwhile. Running out of turns is not reported; the caller
    // goes on with whatever state the viewport is in.
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
}

osg::ref_ptr<osg::Geometry> square(const osg::Vec4& colour, bool own_state)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // The corners run counter-clockwise seen from +z, so that side is the front face if culling is
    // on.
    v->push_back({-0.5f, -0.5f, 0});
    v->push_back({0.5f, -0.5f, 0});
    v->push_back({0.5f, 0.5f, 0});
    v->push_back({-0.5f, 0.5f, 0});
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    // Each call makes a separate state set object, so squares made this way have equal state
    // without sharing it.
    if (own_state)
        g->getOrCreateStateSet()->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    return g;
}

SquareRow::SquareRow(bool own_states)
{
    const osg::Vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(2.0 * i - 3, 0, 0));
        osg::ref_ptr<osg::Geometry> g = square(colours[i], own_states);
        t->addChild(g.get());
        places.push_back(t);
        squares.push_back(g);
    }
}

// The matrix is replaced, not multiplied, so dy counts from the row: lifting a square by 0.5 twice
// leaves it at 0.5. changeInPlace, by contrast, adds its dy to the vertices at each call.
void SquareRow::lift(int i, double dy) { places[i]->setMatrix(osg::Matrix::translate(2.0 * i - 3, dy, 0)); }

void SquareRow::changeInPlace(int i, const osg::Vec4& colour, float dy)
{
    // The casts rely on square() having made a Vec4Array of one colour and a Vec3Array of corners.
    auto* c = static_cast<osg::Vec4Array*>(squares[i]->getColorArray());
    (*c)[0] = colour;
    // Writing into an array does not tell OSG of it: dirty() marks the data for a new upload, and
    // dirtyBound() below makes the bounding volume be computed again from the moved corners.
    c->dirty();
    auto* v = static_cast<osg::Vec3Array*>(squares[i]->getVertexArray());
    for (osg::Vec3& p : *v)
        p.y() += dy;
    v->dirty();
    squares[i]->dirtyBound();
}

View::View(osg::Node* root, int width, int height)
{
    osg::ref_ptr<osg::Node> node = root;
    // The viewport is built on this object's own settings, which are declared before it and so are
    // made earlier and destroyed later than it.
    viewport = std::make_unique<OSGViewport>(settings, node);
    viewport->resize(width, height);
    viewport->show();
    exposed = QTest::qWaitForWindowExposed(viewport.get());
}

// A viewport 400 pixels wide that shows 8 scene units has a scale of 50.
double View::scale() const { return viewport->width() / viewport->view_width(); }

QImage View::picture()
{
    waitForContext(viewport.get());
    return viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

int differing(const QImage& a, const QImage& b)
{
    // Pictures of unequal size have no matching pixels, so all of a counts as changed and b is not
    // read.
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A difference of exactly 8 still passes as equal: 200 against 208 is the same, 200
            // against 209 is not.
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++n;
        }
    return n;
}

// The centre is the mean of the matching pixels' coordinates: matches at (10, 4) and (12, 6) give
// (11, 5). A mean of coordinates is not negative, so kNone cannot be mistaken for a result.
QPointF inkCentre(const QImage& image, QRgb colour)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n > 0 ? QPointF(sx / n, sy / n) : kNone;
}

bool blank(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// The neighbourhood is a square, not a disc: radius 2 looks at 5 x 5 pixels about the rounded
// point. Pixels outside the picture are skipped, so a point near the border may be asked for.
bool paintedNear(const QImage& image, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(p) && !blank(image.pixel(p)))
                return true;
        }
    return false;
}

// Both pictures are read at drawn's coordinates, so they must have the same size. A box starts
// null and grows by uniting it with each inked pixel; with no ink it stays null.
InkComparison compareInk(const QImage& drawn, const QImage& glyphs)
{
    InkComparison c;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), g = glyphs.pixel(x, y);
            if (!blank(a)) {
                ++c.ink_drawn;
                c.box_drawn |= QRect(x, y, 1, 1);
            }
            if (!blank(g)) {
                ++c.ink_glyphs;
                c.box_glyphs |= QRect(x, y, 1, 1);
            }
            const int d =
                std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)), std::abs(qBlue(a) - qBlue(g))});
            c.apart += d > 40;
        }
    return c;
}

// Two null boxes are near each other as well, so a caller must also check that there is ink at
// all.
bool boxesNear(const QRect& a, const QRect& b, int by)
{
    return std::abs(a.left() - b.left()) <= by && std::abs(a.right() - b.right()) <= by &&
           std::abs(a.top() - b.top()) <= by && std::abs(a.bottom() - b.bottom()) <= by;
}

LabelGridScene::LabelGridScene(bool flat) : layer(new osg::Geode), root_(new osg::Group)
{
    // A font of its own (not the one the library caches for the views), whose glyph textures it sets up.
    osg::ref_ptr<osgDB::Options> own = new osgDB::Options;
    own->setObjectCacheHint(osgDB::Options::CACHE_NONE);
    font = osgText::readRefFontFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", own.get());
    if (font) {
        // Texel for pixel, as the atlas draws: no filtering across texels on either side.
        font->setMinFilterHint(osg::Texture::NEAREST);
        font->setMagFilterHint(osg::Texture::NEAREST);
        font->setMaxAnisotropy(1.0f);
    }
    const char* texts[] = {"crank", "coupler", "rocker", "Pivot_1", "Node-12", "X", "bearingWall", "g0"};
    const osg::Vec4 colours[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0.5f, 1, 1}, {0.2f, 0.6f, 0.1f, 1}};
    // The index gives column i % 6, row i / 6, text i % 8 and colour i % 4. Label 14 is
    // "bearingWall" in the third colour at x = 2.182, y = 2.098 and, when not flat, z = 0.2.
    for (int i = 0; i < 24; ++i) {
        osg::ref_ptr<osgText::Text> label;
        MakeTextLabel(label, texts[i % 8], 5, 5);
        if (font)
            label->setFont(font.get());
        SetLabelColor(label.get(), colours[i % 4]);
        SetLabelPositionXYZ(label.get(), (i % 6) * 1.0 + 0.013 * i, (i / 6) * 1.0 + 0.007 * i,
                            flat ? 0.0 : 0.1 * (i % 3));
        layer->addDrawable(label.get());
        labels.push_back(label);
    }
    osg::StateSet* state = layer->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    root_->addChild(layer.get());
    osg::ref_ptr<osg::Geometry> frame = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    // These corners enclose the label positions, which reach at most x = 5.299 and y = 3.161.
    corners->push_back({-1, -1, flat ? 0.0f : -1.0f});
    corners->push_back({7, 4.5f, flat ? 0.0f : 1.0f});
    frame->setVertexArray(corners.get());
    frame->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 2));
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back({1, 1, 1, 1});  // they only set the fit
    frame->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    frame->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Kept apart from layer so that layer holds labels alone: tests count its drawables as labels,
    // and switching its bin leaves the points where they are.
    osg::ref_ptr<osg::Geode> fixed = new osg::Geode;
    fixed->addDrawable(frame.get());
    root_->addChild(fixed.get());
}

void LabelGridScene::use_label_bin(bool on)
{
    // The bin belongs to the layer's state set, so a geode that shares this state set switches
    // along with it. The bin number stays 5 both ways; only the way of drawing changes, which lets
    // a test grab the same frame through either bin.
    osg::StateSet* state = layer->getOrCreateStateSet();
    state->setRenderBinDetails(5, on ? LabelBinName() : "DepthSortedBin");
    state->setNestRenderBins(false);
}

std::unique_ptr<ISceneInteractor> LabelGridScene::create_interactor(const ViewportSettings&)
{
    return std::make_unique<NullSceneInteractor>();
}

}  // namespace GlTest
