/*
 * Builds the arrows, joint links, stars and force arrows of the scene from small line strips,
 * cones and marker quads, and changes them in place as the model moves. The free functions make
 * geometry in a local frame, mostly along +x, and the graphic classes put it under groups and
 * transforms. A setter then rewrites single vertices, matrices or colours through shared helpers,
 * which compare first and leave unchanged data alone. Highlighting swaps the state set of a marker
 * group and, for a link arrow, its size. Marker images and state sets come from whichever
 * workbench is current at the moment of the call.
 */
#include "graphics/DrawingKit.h"

#include <osg/LineStipple>
#include <osg/LineWidth>
#include <osg/observer_ptr>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"

namespace Mekvora::Graphics {

namespace {

// One vertex array drawn by one primitive set whose count is fixed here. A later move may
// therefore rewrite a vertex in place but must not add or remove any. The result has neither
// normals nor colours.
osg::ref_ptr<osg::Geometry> lineGeometry(const std::vector<osg::Vec3>& points, GLenum mode)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(points.begin(), points.end());
    g->setVertexArray(v.get());
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(points.size())));
    return g;
}

// Returns a state set owned by the workbench and shared by the marker groups that ask for the same
// slot, so it must not be edited for one drawing. Without a workbench it is null, which leaves the
// group with no state of its own.
osg::StateSet* markerSlot(bool highlighted)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? workbench->resources().state_slots[highlighted ? 3 : 1].get() : nullptr;
}

osg::ref_ptr<osg::Geometry> markerQuad(const char* path)
{
    osg::ref_ptr<osg::Image> image;
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        image = LoadPictogram(workbench->resources(), path);
    osg::ref_ptr<osg::Geometry> quad;
    MakePictogramQuad(quad, image, 0);
    return quad;
}

// The rotation that turns +x onto +z, applied to the vertices in place.
void turnToZ(osg::Geometry* g) { TransformGeometry(g, osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, 1))); }

}  // namespace

// Red sits in the lowest byte, green in the next and blue in the third; the top byte is ignored
// because alpha comes separately. For example, 0x000080FF gives red 1, green 128/255 (about 0.502)
// and blue 0.
osg::Vec4 ColorRefToVec4(std::uint32_t c, float alpha)
{
    auto channel = [](std::uint32_t value) {
        return std::clamp(static_cast<float>(static_cast<double>(value & 0xFFu) / 255.0), 0.0f, 1.0f);
    };
    return {channel(c), channel(c >> 8), channel(c >> 16), alpha};
}

// A full turn is divided by count, so the last point stops one step short of the first and the
// caller closes the loop. A shorter arc is divided by count - 1 and includes both ends: 13 points
// from -135 to 135 degrees lie 22.5 degrees apart. The test for a full turn is exact, so pass 0
// and 2 * M_PI for a circle.
std::vector<std::complex<double>> ArcPoints(double r, double a, double b, std::size_t count)
{
    std::vector<std::complex<double>> points;
    if (count == 0)
        return points;
    const double span = b - a;
    const double steps = span == 2 * M_PI ? static_cast<double>(count) : static_cast<double>(count - 1);
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A partial arc of a single point has zero steps; it yields the start angle instead of
        // dividing by zero.
        const double t = steps > 0 ? a + static_cast<double>(i) * span / steps : a;
        points.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    return points;
}

// The cone's base circle of radius r lies at x = b and its apex at b + 0.3. Vertices are laid out
// as apex, side ring, base centre, base ring, 2n + 2 in all, so n = 8 gives 18 vertices and 48
// indices.
osg::ref_ptr<osg::Geometry> make_cone_head(double r, double b, int n)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
    const float fb = static_cast<float>(b), fr = static_cast<float>(r);
    v->push_back({fb + 0.3f, 0, 0});
    normals->push_back({0, 0, 0});
    for (int i = 0; i < n; ++i) {
        const double t = i * 2 * M_PI / n;
        v->push_back({fb, fr * static_cast<float>(std::cos(t)), fr * static_cast<float>(std::sin(t))});
        // Perpendicular to the slanted side: over a height of 0.3 the radius falls by r, so the
        // normal leans towards the tip by r / 0.3 for each unit outwards.
        osg::Vec3 normal(static_cast<float>(r / 0.3), static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)));
        normal.normalize();
        normals->push_back(normal);
    }
    // The modulo joins the last side triangle to the start of the ring; with n = 8 it is 0, 8, 1.
    for (int i = 0; i < n; ++i) {
        tris->push_back(0);
        tris->push_back(static_cast<unsigned>(1 + i));
        tris->push_back(static_cast<unsigned>(1 + (i + 1) % n));
    }
    // The base repeats the ring with vertices of its own because normals are bound per vertex: the
    // side needs slanted ones and the base needs -x. Its triangles run the other way round so that
    // they face -x.
    const unsigned centre = static_cast<unsigned>(v->size());
    v->push_back({fb, 0, 0});
    normals->push_back({-1, 0, 0});
    for (int i = 0; i < n; ++i) {
        const double t = i * 2 * M_PI / n;
        v->push_back({fb, fr * static_cast<float>(std::cos(t)), fr * static_cast<float>(std::sin(t))});
        normals->push_back({-1, 0, 0});
    }
    for (int i = 0; i < n; ++i) {
        tris->push_back(centre);
        tris->push_back(centre + 1 + static_cast<unsigned>((i + 1) % n));
        tris->push_back(centre + 1 + static_cast<unsigned>(i));
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(tris.get());
    return g;
}

osg::ref_ptr<osg::Geometry> make_shaft(double length)
{
    return lineGeometry({{0, 0, 0}, {static_cast<float>(length), 0, 0}}, GL_LINES);
}

// A three-quarter circle of radius 0.25 in the plane at x, with an arrow head at its end, all in
// one strip.
osg::ref_ptr<osg::Geometry> make_moment_arc(double x)
{
    std::vector<osg::Vec3> points;
    const float fx = static_cast<float>(x);
    for (const auto& p : ArcPoints(0.25, -3 * M_PI / 4, 3 * M_PI / 4, 13))
        points.push_back({fx, static_cast<float>(p.real()), static_cast<float>(p.imag())});
    // The arc ends at about y = -0.177, z = 0.177. The strip draws one barb, returns to this point
    // and draws the other; without the return the two barb tips would be joined to each other.
    const osg::Vec3 end = points.back();
    points.push_back({fx, 0.1f, end.z()});
    points.push_back(end);
    points.push_back({fx, -0.038388345f, 0.4167757f});
    return lineGeometry(points, GL_LINE_STRIP);
}

osg::ref_ptr<osg::Geometry> make_cross()
{
    return lineGeometry({{0, 0.25f, 0.25f}, {0, -0.25f, -0.25f}, {0, -0.25f, 0.25f}, {0, 0.25f, -0.25f}}, GL_LINES);
}

// The y and z cones are the x cone with its coordinates permuted cyclically. Such a permutation is
// a rotation, so the normals and the triangle winding stay right; swapping just two coordinates
// would mirror the cone and turn its faces inside out.
osg::ref_ptr<osg::Geometry> make_axes_cones(double r, double b, int n)
{
    osg::ref_ptr<osg::Geometry> x = make_cone_head(r, b, n);
    auto* v = static_cast<osg::Vec3Array*>(x->getVertexArray());
    auto* nv = static_cast<osg::Vec3Array*>(x->getNormalArray());
    auto* e = static_cast<osg::DrawElementsUInt*>(x->getPrimitiveSet(0));
    // Both sizes are taken before the loops because the arrays grow while they are copied. With n
    // = 8 the copies start at vertices 18 and 36.
    const std::size_t count = v->size(), indices = e->size();
    for (int copy = 1; copy <= 2; ++copy) {
        const unsigned shift = static_cast<unsigned>(count * static_cast<std::size_t>(copy));
        for (std::size_t i = 0; i < count; ++i) {
            // Copied by value: the push_back calls below may reallocate the arrays and would leave
            // references dangling.
            const osg::Vec3 p = (*v)[i], q = (*nv)[i];
            if (copy == 1) {
                v->push_back({p.z(), p.x(), p.y()});
                nv->push_back({q.z(), q.x(), q.y()});
            } else {
                v->push_back({p.y(), p.z(), p.x()});
                nv->push_back({q.y(), q.z(), q.x()});
            }
        }
        for (std::size_t i = 0; i < indices; ++i)
            e->push_back((*e)[i] + shift);
    }
    return x;
}

osg::ref_ptr<osg::Geometry> make_axes_lines(double length)
{
    const float l = static_cast<float>(length);
    return lineGeometry({{0, 0, 0}, {l, 0, 0}, {0, 0, 0}, {0, l, 0}, {0, 0, 0}, {0, 0, l}}, GL_LINES);
}

osg::ref_ptr<osg::Geometry> make_square()
{
    return lineGeometry({{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}}, GL_LINE_LOOP);
}

// The circle lies in the yz plane. ArcPoints leaves a full turn open, and the line loop draws the
// closing segment.
void make_circle(osg::ref_ptr<osg::Geometry>& out, double r)
{
    std::vector<osg::Vec3> points;
    for (const auto& p : ArcPoints(r, 0, 2 * M_PI, 32))
        points.push_back({0, static_cast<float>(p.real()), static_cast<float>(p.imag())});
    out = lineGeometry(points, GL_LINE_LOOP);
}

// The outline is a single strip that must end at (0.25, 0), where the tail out to x = 0.75 begins.
// Kind 0 is a full circle, any other kind a half disc.
void MakeJointGlyph(osg::ref_ptr<osg::Geometry>& out, int kind)
{
    std::vector<osg::Vec3> points;
    auto at = [](const std::complex<double>& p) {
        return osg::Vec3(static_cast<float>(p.real()), static_cast<float>(p.imag()), 0);
    };
    if (kind == 0) {
        for (const auto& p : ArcPoints(0.25, 0, 2 * M_PI, 16))
            points.push_back(at(p));
        points.push_back(points.front());
    } else {
        const auto arc = ArcPoints(0.25, -M_PI / 2, M_PI / 2, 9);
        // Point 4 of the half arc is (0.25, 0). The order runs from there up to +90 degrees,
        // straight down the diameter to -90 degrees and back to point 4, so the half disc closes
        // where the tail starts.
        for (int i : {4, 5, 6, 7, 8, 0, 1, 2, 3, 4})
            points.push_back(at(arc[static_cast<std::size_t>(i)]));
    }
    points.push_back({0.75f, 0, 0});
    out = lineGeometry(points, GL_LINE_STRIP);
    MakeUnlitLine(out.get());
}

namespace {
// Marks a colour array SetOverallColor made for one geometry: that geometry may have its colour changed in place.
// A copy of the geometry that shares the array is not its owner and gets an array of its own.
struct OwnColour : osg::Referenced {
    explicit OwnColour(osg::Geometry* g) : owner(g) {}
    // An observing pointer, because the geometry holds the array and the array holds this mark; a
    // counting pointer would close a cycle and neither would be freed. It turns null when the
    // geometry dies, so a new geometry at the same address is not taken for the owner.
    osg::observer_ptr<osg::Geometry> owner;
};
}  // namespace

// A null geometry is passed over, which lets graphics hand in an optional part such as a missing
// arc. An array without this geometry's mark is replaced, not changed: a shallow copy recoloured
// here leaves the colour of its source alone.
void SetOverallColor(osg::Geometry* geometry, const osg::Vec4& colour)
{
    if (!geometry)
        return;
    // A highlight switches colours at every click: the geometry keeps its arrays, so that merged drawables that
    // hold it rewrite one colour in place instead of being made anew.
    auto* own = dynamic_cast<osg::Vec4Array*>(geometry->getColorArray());
    const auto* mark = own ? dynamic_cast<const OwnColour*>(own->getUserData()) : nullptr;
    if (mark && mark->owner.get() == geometry && own->size() == 1 && own->getBinding() == osg::Array::BIND_OVERALL) {
        if ((*own)[0] != colour) {
            (*own)[0] = colour;
            // Writing the value is not enough; the array must be marked as changed for the new
            // colour to be uploaded.
            own->dirty();
            geometry->dirtyGLObjects();
        }
        return;
    }
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    c->setUserData(new OwnColour(geometry));
    geometry->setColorArray(c.get(), osg::Array::BIND_OVERALL);
}

// A state set holds one attribute of a type, so a repeated call replaces the earlier width.
void SetLineWidth(osg::Node* node, float width)
{
    if (node)
        node->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(width), osg::StateAttribute::ON);
}

void SetNodeUserData(osg::Node* node, osg::Referenced* wrapper)
{
    if (node)
        node->setUserData(wrapper);
}

// The lighting mode governs fixed-function drawing only, so the program is set here as well. The
// geometry must not be null.
void MakeUnlitLine(osg::Geometry* geometry)
{
    osg::StateSet* s = geometry->getOrCreateStateSet();
    s->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    s->setAttributeAndModes(EmptyProgram(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
}

// Setting a matrix invalidates the bounds of the transform and of its parents, which is why an
// equal one is skipped. A null transform is ignored.
void PlaceTransform(osg::MatrixTransform* transform, const osg::Matrixd& matrix)
{
    // One compare of the bytes: a matrix differing only in the sign of a zero is set again, which is harmless.
    if (transform &&
        std::memcmp(transform->getMatrix().ptr(), matrix.ptr(), sizeof(osg::Matrixd::value_type) * 16) != 0)
        transform->setMatrix(matrix);
}

// The index is not checked, and the vertex array must be a Vec3Array. The bound is invalidated
// along with the data, since culling with the old bound could drop a line that has moved.
void PlaceVertex(osg::Geometry& geometry, unsigned i, const osg::Vec3& point)
{
    auto* v = static_cast<osg::Vec3Array*>(geometry.getVertexArray());
    if ((*v)[i] == point)
        return;
    (*v)[i] = point;
    v->dirty();
    geometry.dirtyBound();
}

// Vertices take the whole matrix, normals only its rotation, so a translation or a scale does not
// spoil their direction or length. The arrays are changed in place: a geometry sharing them
// changes too, and a second call adds to the first.
void TransformGeometry(osg::Geometry* geometry, const osg::Matrixd& m)
{
    if (auto* v = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray())) {
        for (auto& p : *v)
            p = osg::Vec3(osg::Vec3d(p) * m);
        v->dirty();
    }
    if (auto* n = dynamic_cast<osg::Vec3Array*>(geometry->getNormalArray())) {
        const osg::Matrixd rotation = osg::Matrixd::rotate(m.getRotate());
        for (auto& p : *n)
            p = osg::Vec3(osg::Vec3d(p) * rotation);
        n->dirty();
    }
    geometry->dirtyBound();
}

// The plain mean of the vertices, so a repeated vertex weighs more: x values 0, 1 and 1 give 2/3.
// Without vertices the result is the origin, which avoids a division by zero.
osg::Vec3 GeometryCentroid(const osg::Geometry* geometry)
{
    auto* v = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    if (!v || v->empty())
        return {0, 0, 0};
    osg::Vec3 sum;
    for (const auto& p : *v)
        sum += p;
    return sum / static_cast<float>(v->size());
}

// ---- arrows ----

ArrowGraphic::ArrowGraphic(double head_radius)
    : head(make_cone_head(head_radius, 0.7, 8)), shaft(make_shaft(0.7)), root(new osg::Group)
{
    // Only the shaft is made unlit; the cone has normals and keeps its shading. The shaft ends at
    // 0.7, where the cone's base lies, and the tip reaches 1.
    MakeUnlitLine(shaft.get());
    root->addChild(head.get());
    root->addChild(shaft.get());
}

void ArrowGraphic::set_color(const osg::Vec4& colour)
{
    SetOverallColor(head.get(), colour);
    SetOverallColor(shaft.get(), colour);
}

void ArrowGraphic::set_user_data(osg::Referenced* wrapper)
{
    head->setUserData(wrapper);
    shaft->setUserData(wrapper);
}

void ArrowGraphic::set_shaft_width(float width) { SetLineWidth(shaft.get(), width); }

AxesGraphic::AxesGraphic(double head_radius) : ArrowGraphic(head_radius)
{
    // The base constructor has already put a single arrow under root. It is removed before head
    // and shaft are replaced, or it would stay in the scene out of reach of the inherited setters,
    // which work on those two fields.
    root->removeChildren(0, root->getNumChildren());
    head = make_axes_cones(head_radius, 0.7, 8);
    shaft = make_axes_lines(0.7);
    MakeUnlitLine(shaft.get());
    root->addChild(head.get());
    root->addChild(shaft.get());
}

AxisArrowGraphic::AxisArrowGraphic(bool rotational, double head_radius)
    : head(make_cone_head(head_radius, 0.7, 16)), shaft(make_shaft(0.7)), root(new osg::Group)
{
    MakeUnlitLine(shaft.get());
    root->addChild(head.get());
    root->addChild(shaft.get());
    // The arc stands at 0.6, just behind the cone's base at 0.7. It stays null for an arrow that
    // is not rotational.
    if (rotational) {
        arc = make_moment_arc(0.6);
        MakeUnlitLine(arc.get());
        root->addChild(arc.get());
    }
}

void AxisArrowGraphic::set_color(const osg::Vec4& colour)
{
    SetOverallColor(head.get(), colour);
    SetOverallColor(shaft.get(), colour);
    SetOverallColor(arc.get(), colour);
}

void AxisArrowGraphic::set_user_data(osg::Referenced* wrapper)
{
    head->setUserData(wrapper);
    shaft->setUserData(wrapper);
    if (arc)
        arc->setUserData(wrapper);
}

// ---- links ----

LinkGraphic::LinkGraphic(const osg::Vec3& first, const osg::Vec3& second)
    : root(new osg::Group), line(lineGeometry({first, second}, GL_LINES)),
      end_marker(markerQuad(":/Workbench/pictograms/markers/hollow_dot.png")),
      middle_marker(markerQuad(":/Workbench/pictograms/markers/cross.png")),
      first_end(new osg::MatrixTransform(osg::Matrix::translate(first))),
      second_end(new osg::MatrixTransform(osg::Matrix::translate(second))),
      middle(new osg::MatrixTransform(osg::Matrix::translate((first + second) / 2))), markers(new osg::Group)
{
    line->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Both ends hold the same marker quad, so one colour change reaches both and only the
    // transforms differ.
    first_end->addChild(end_marker.get());
    second_end->addChild(end_marker.get());
    middle->addChild(middle_marker.get());
    markers->addChild(first_end.get());
    markers->addChild(second_end.get());
    markers->addChild(middle.get());
    // The slot is set on the markers' own group, so swapping it for a highlight does not touch the
    // state of the line.
    markers->setStateSet(markerSlot(false));
    root->addChild(markers.get());
    root->addChild(line.get());
}

// The end transforms also serve as the store of the end points: the middle is worked out from the
// new point and the other end's translation, so the two ends may be set in either order. With the
// second end at x = 4, moving the first to x = 2 puts the middle marker at x = 3.
void LinkGraphic::set_first_point(const osg::Vec3& point)
{
    PlaceVertex(*line, 0, point);
    PlaceTransform(first_end.get(), osg::Matrix::translate(point));
    PlaceTransform(middle.get(), osg::Matrix::translate((point + osg::Vec3(second_end->getMatrix().getTrans())) / 2));
}

void LinkGraphic::set_second_point(const osg::Vec3& point)
{
    PlaceVertex(*line, 1, point);
    PlaceTransform(second_end.get(), osg::Matrix::translate(point));
    PlaceTransform(middle.get(), osg::Matrix::translate((osg::Vec3(first_end->getMatrix().getTrans()) + point) / 2));
}

void LinkGraphic::set_color(const osg::Vec4& colour)
{
    SetOverallColor(line.get(), colour);
    SetOverallColor(end_marker.get(), colour);
    SetOverallColor(middle_marker.get(), colour);
}

void LinkGraphic::set_highlight(bool highlighted) { markers->setStateSet(markerSlot(highlighted)); }

void LinkGraphic::set_user_data(osg::Referenced* wrapper) { line->setUserData(wrapper); }

LinkArrowGraphic::LinkArrowGraphic(const osg::Vec3& first, const osg::Vec3& second, double head_radius, double size)
    : LinkGraphic(first, second), arrow_size(size), head(make_cone_head(head_radius, 0.7, 8)), shaft(make_shaft(0.7)),
      scale(new Nodes::ScreenScaleTransform(size, 0))
{
    // The arrow parts are built along +x, while set_direction rotates from +z. This one turn
    // bridges the two and moves the tip from (1, 0, 0) to (0, 0, 1).
    turnToZ(head.get());
    turnToZ(shaft.get());
    shaft->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    scale->addChild(head.get());
    scale->addChild(shaft.get());
    root->addChild(scale.get());
}

void LinkArrowGraphic::set_first_point(const osg::Vec3& point)
{
    LinkGraphic::set_first_point(point);
    // The matrix is copied and only its translation replaced, so the direction set earlier
    // survives a move.
    osg::Matrix m = scale->getMatrix();
    m.setTrans(point);
    PlaceTransform(scale.get(), m);
}

void LinkArrowGraphic::set_direction(const osg::Vec3& direction)
{
    const osg::Vec3d trans = scale->getMatrix().getTrans();
    osg::Quat q;
    q.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(direction));
    // The matrix is built anew, so directions do not add up from call to call. With row vectors
    // the rotation comes first and the translation second; the other order would swing the arrow's
    // foot around the origin.
    PlaceTransform(scale.get(), osg::Matrix::rotate(q) * osg::Matrix::translate(trans));
}

void LinkArrowGraphic::set_color(const osg::Vec4& colour)
{
    LinkGraphic::set_color(colour);
    SetOverallColor(head.get(), colour);
    SetOverallColor(shaft.get(), colour);
}

void LinkArrowGraphic::set_highlight(bool highlighted)
{
    LinkGraphic::set_highlight(highlighted);
    // Derived from the stored arrow_size, not from the current size, so repeated highlights do not
    // keep doubling it: 40 becomes 80, stays 80 and returns to 40.
    scale->size = highlighted ? 2 * arrow_size : arrow_size;
}

// ---- stars ----

PolylineGraphic::PolylineGraphic(unsigned n)
    : count(n), lines(new osg::Geometry), point_marker(markerQuad(":/Workbench/pictograms/markers/hollow_dot.png")),
      hub_marker(markerQuad(":/Workbench/pictograms/markers/cross.png")), hub(new osg::MatrixTransform),
      markers(new osg::Group), root(new osg::Group)
{
    // Vertices 0 to n - 1 are the outer points and vertex n is the hub. Each line is a pair from
    // the hub outwards; n = 3 gives the indices 3, 0, 3, 1, 3, 2.
    lines->setVertexArray(new osg::Vec3Array(n + 1));
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    for (unsigned i = 0; i < n; ++i) {
        e->push_back(n);
        e->push_back(i);
    }
    lines->addPrimitiveSet(e.get());
    lines->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    for (unsigned i = 0; i < n; ++i) {
        points.emplace_back(new osg::MatrixTransform);
        points.back()->addChild(point_marker.get());
        markers->addChild(points.back().get());
    }
    hub->addChild(hub_marker.get());
    markers->addChild(hub.get());
    markers->setStateSet(markerSlot(false));
    root->addChild(markers.get());
    root->addChild(lines.get());
}

void PolylineGraphic::set_point(unsigned i, const osg::Vec3& point)
{
    // Index count belongs to the hub vertex and has no entry in points, so it is refused here;
    // set_last_point moves the hub.
    if (i >= count)
        return;
    PlaceVertex(*lines, i, point);
    PlaceTransform(points[i].get(), osg::Matrix::translate(point));
}

void PolylineGraphic::set_last_point(const osg::Vec3& point)
{
    PlaceVertex(*lines, count, point);
    PlaceTransform(hub.get(), osg::Matrix::translate(point));
}

void PolylineGraphic::set_color(const osg::Vec4& colour)
{
    SetOverallColor(lines.get(), colour);
    SetOverallColor(point_marker.get(), colour);
    SetOverallColor(hub_marker.get(), colour);
}

void PolylineGraphic::set_highlight(bool highlighted) { markers->setStateSet(markerSlot(highlighted)); }

void PolylineGraphic::set_stipple(int factor, int pattern)
{
    lines->getOrCreateStateSet()->setAttributeAndModes(
        new osg::LineStipple(factor, static_cast<unsigned short>(pattern)), osg::StateAttribute::ON);
}

// ---- force-view arrows ----

ForceArrowGraphic::ForceArrowGraphic(bool moment, double head_radius)
    : head(make_cone_head(head_radius, 0, 16)), shaft(make_shaft(0)), cross(make_cross()),
      scale(new Nodes::ScreenScaleTransform(100, 0)), root(new osg::MatrixTransform)
{
    MakeUnlitLine(shaft.get());
    MakeUnlitLine(cross.get());
    // The shaft hangs directly under root while head and arc hang under scale, so the shaft's
    // length stays outside the scaling. The cross is made but enters the tree only through
    // switch_head.
    root->addChild(scale.get());
    root->addChild(shaft.get());
    scale->addChild(head.get());
    if (moment) {
        arc = make_moment_arc(-0.1);
        MakeUnlitLine(arc.get());
        scale->addChild(arc.get());
    }
}

void ForceArrowGraphic::set_color(const osg::Vec4& colour)
{
    SetOverallColor(head.get(), colour);
    SetOverallColor(shaft.get(), colour);
    // The cross is coloured even while it is out of the tree, so it already has the right colour
    // when switch_head brings it in.
    SetOverallColor(cross.get(), colour);
    SetOverallColor(arc.get(), colour);
}

void ForceArrowGraphic::switch_head(bool show_cross)
{
    // cross_shown must match the child that scale really holds. Without this test a repeated call
    // would add the same child a second time.
    if (show_cross == cross_shown)
        return;
    if (show_cross) {
        scale->removeChild(head.get());
        scale->addChild(cross.get());
    } else {
        scale->removeChild(cross.get());
        scale->addChild(head.get());
    }
    cross_shown = show_cross;
}

// Shaft end and head move together: a length of 5 draws the shaft from the origin to x = 5 and
// puts the cone's base there, with the tip beyond it. Only the x of the second vertex changes, so
// the arrow is aimed by the matrix of root.
void ForceArrowGraphic::set_length(double length)
{
    auto* v = static_cast<osg::Vec3Array*>(shaft->getVertexArray());
    (*v)[1].x() = static_cast<float>(length);
    v->dirty();
    scale->setMatrix(osg::Matrix::translate(length, 0, 0));
    shaft->dirtyBound();
}

void ForceArrowGraphic::set_line_width(float width)
{
    SetLineWidth(shaft.get(), width);
    SetLineWidth(cross.get(), width);
}

void SetStipple(LinkGraphic& link, int factor, int pattern)
{
    link.line->getOrCreateStateSet()->setAttributeAndModes(
        new osg::LineStipple(factor, static_cast<unsigned short>(pattern)), osg::StateAttribute::ON);
}

// Only the shaft is dashed. The factor stretches each of the 16 pattern bits: factor 2 with
// pattern 0x00FF draws 16 pixels and then skips 16.
void SetStipple(ArrowGraphic& arrow, int factor, int pattern)
{
    arrow.shaft->getOrCreateStateSet()->setAttributeAndModes(
        new osg::LineStipple(factor, static_cast<unsigned short>(pattern)), osg::StateAttribute::ON);
}

}  // namespace Mekvora::Graphics
