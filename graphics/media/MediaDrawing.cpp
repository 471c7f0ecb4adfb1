/*
 * Builds the scene drawings of roads, soils, soil contacts and aerodynamic forces and keeps them
 * in line with the model. DrawMediaObject chooses a drawing class by the dynamic type of the
 * object and registers a factory for it. Constructors build the geometry and label, attach puts
 * them into numbered groups of the scene, and update reads frames, points or vertices again. Faces
 * from the model pass through ValidFaceIndices before they reach a geometry, so later code can
 * index vertices without checking. Composite roads and soils have no geometry of their own and
 * pass highlighting on to their members.
 */
#include "graphics/media/MediaDrawing.h"
#include "graphics/StoreCast.h"

#include <osgUtil/SmoothingVisitor>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "base/MessageLog.h"
#include "contact/elements/SoilElements.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/Point.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/MekvoraScene.h"
#include "mechanics/aero/AeroElements.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/dmsRoad.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"

namespace Mekvora::Graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A medium the model gives no colour (all bits set) is drawn grey, not white on the white background.
osg::Vec4 mediumColour(std::uint32_t c)
{
    return c == 0xFFFFFFFFu ? osg::Vec4(0.5f, 0.5f, 0.5f, 1) : ColorRefToVec4(c, 1);
}

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Logs once per drawing that faces naming missing vertices were left out.
void reportDroppedFaces(const dmsPassport* object, std::size_t dropped)
{
    if (dropped == 0)
        return;
    logUtf8Message("W: Сетка объекта < @1 > содержит грани с номерами несуществующих вершин (@2); они не показаны");
    addMessageArg(FullDottedName(object));
    addMessageArg(std::to_string(dropped));
}

// A drawing needs no more points than a screen shows: no more along an axis than the widest screens have pixels
// across, and no more in all than about a million (a full-HD screen has two million pixels, so its quads stay
// smaller than two pixels even when the road fills the screen).
constexpr std::uint64_t kMaxDrawnPointsAlong = 8192;
// Equals 1048576. DrawnGridCounts applies it to the product of both axes, after each axis has been
// limited on its own.
constexpr std::uint64_t kMaxDrawnPoints = std::uint64_t{1} << 20;

osg::ref_ptr<osg::DrawElementsUInt> elementsOf(GLenum mode, const std::vector<std::uint32_t>& indices)
{
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(mode);
    list->reserve(indices.size());
    for (std::uint32_t i : indices)
        list->push_back(i);
    return list;
}

// Averaged vertex normals: every face adds its (area-weighted) normal to its vertices, each sum is then
// normalised. The soil's faces keep their indices from frame to frame, so this runs in one pass per update.
void averageNormals(osg::Geometry& geometry)
{
    auto* v = dynamic_cast<osg::Vec3Array*>(geometry.getVertexArray());
    if (!v)
        return;
    auto* n = dynamic_cast<osg::Vec3Array*>(geometry.getNormalArray());
    // The normal array is made once and reused while its size matches the vertices, so repeated
    // updates do not allocate.
    if (!n || n->size() != v->size()) {
        n = new osg::Vec3Array(v->size());
        geometry.setNormalArray(n, osg::Array::BIND_PER_VERTEX);
    }
    // The sums start from zero; without this, normals of the last update would leak into the new
    // ones.
    std::fill(n->begin(), n->end(), osg::Vec3());
    auto add = [&](unsigned a, unsigned b, unsigned c) {
        // The cross product is twice as long as the triangle's area, so large faces weigh more
        // without any extra step. Its direction follows the winding of the face.
        const osg::Vec3 f = ((*v)[b] - (*v)[a]) ^ ((*v)[c] - (*v)[a]);
        (*n)[a] += f;
        (*n)[b] += f;
        (*n)[c] += f;
    };
    for (unsigned k = 0; k < geometry.getNumPrimitiveSets(); ++k) {
        const auto* list = dynamic_cast<const osg::DrawElementsUInt*>(geometry.getPrimitiveSet(k));
        if (!list)
            continue;
        // Size 0 marks other modes, such as lines, which have no faces to take a normal from.
        const std::size_t size = list->getMode() == GL_QUADS ? 4 : list->getMode() == GL_TRIANGLES ? 3 : 0;
        if (size == 0)
            continue;
        // Stops before an incomplete last face. The indices are not checked against the vertex
        // count here, so they have to be valid already.
        for (std::size_t i = 0; i + size <= list->size(); i += size) {
            const unsigned a = (*list)[i], b = (*list)[i + 1], c = (*list)[i + 2];
            add(a, b, c);
            // A quad is split along its first diagonal: 0, 1, 2, 3 counts as the triangles 0, 1, 2
            // and 0, 2, 3. This holds for quads that are not flat too.
            if (size == 4)
                add(a, c, (*list)[i + 3]);
        }
    }
    // A vertex used by no face has a zero sum, which normalize leaves at zero instead of dividing
    // by it.
    for (osg::Vec3& x : *n)
        x.normalize();
    // Tells OSG that the contents have changed, so the new normals are sent to the buffer.
    n->dirty();
}

}  // namespace

// Keeps whole faces whose indices are all below vertex_count and preserves their order. With face
// size 3 and 4 vertices, 0 1 2, 1 2 9, 3 keeps 0 1 2 and reports 2 dropped: the face naming vertex
// 9 and the unfinished one at the end.
std::vector<std::uint32_t> ValidFaceIndices(const std::vector<std::uint64_t>& indices, std::size_t face_size,
                                            std::size_t vertex_count, std::size_t& dropped)
{
    std::vector<std::uint32_t> kept;
    // The count is set and not added to, so a caller with two lists needs two counters.
    dropped = 0;
    if (face_size == 0)
        return kept;
    kept.reserve(indices.size());
    std::size_t i = 0;
    for (; i + face_size <= indices.size(); i += face_size) {
        bool valid = true;
        for (std::size_t k = 0; k < face_size; ++k)
            valid = valid && indices[i + k] < vertex_count;
        if (!valid) {
            ++dropped;
            continue;
        }
        // Narrowed to 32 bits after the check, so the value survives as long as vertex_count
        // itself fits into 32 bits.
        for (std::size_t k = 0; k < face_size; ++k)
            kept.push_back(static_cast<std::uint32_t>(indices[i + k]));
    }
    // Leftover indices that do not fill a face count as one more dropped face.
    if (i < indices.size())
        ++dropped;
    return kept;
}

// ---- roads ----

RoadDrawObject::RoadDrawObject(dmsSimpleRoad* r, Kind k)
    : LitDrawObject(r), kind(k), geometry(new osg::Geometry), transform(new osg::MatrixTransform),
      wrapper(new PtrWrapper(r))
{
    MakeTextLabel(label, r->GetName(), 0, -12);
    geometry->setUserData(wrapper.get());
    // Marks the geometry as one that may change between frames, so OSG does not overlap drawing it
    // with updating it.
    geometry->setDataVariance(osg::Object::DYNAMIC);
    transform->addChild(geometry.get());
    if (kind == Plane) {
        outline = new osg::Geometry;
        outline->setUserData(wrapper.get());
        outline_transform = new osg::MatrixTransform;
        // The outline hangs under both transforms: with the filled plane, and alone under
        // outline_transform, which attach and highlight_node use where the border is wanted
        // without the fill.
        transform->addChild(outline.get());
        outline_transform->addChild(outline.get());
    }
    switch (kind) {
    case Plane: build_plane(); break;
    case MicroProfile: build_micro_profile(); break;
    case Surface: build_surface(); break;
    case OpenCRG: build_open_crg(); break;
    }
    // A crease angle of pi leaves no edge sharp, so normals are averaged over the whole surface.
    // The plane is left out because build_plane gives it its one normal. A failed build has no
    // vertices to smooth.
    if (kind != Plane && !failed)
        osgUtil::SmoothingVisitor::smooth(*geometry, kPi);
    if (!failed)
        update_placement();
}

DrawnGrid DrawnGridCounts(std::uint64_t nx, std::uint64_t ny)
{
    // At least 2 points per axis, because build_micro_profile divides by the count minus one.
    nx = std::clamp<std::uint64_t>(nx, 2, kMaxDrawnPointsAlong);
    ny = std::clamp<std::uint64_t>(ny, 2, kMaxDrawnPointsAlong);
    // A request of 1e9 by 1e9 is first cut to 8192 by 8192, or 2^26 points. The factor is then
    // sqrt(2^20 / 2^26) = 1/8, which gives 1024 by 1024. A grid of 8192 by 100 has 819200 points
    // and passes unchanged.
    if (nx * ny > kMaxDrawnPoints) {
        // Both axes thinned by one factor keep the proportions of the grid; rounding down keeps the product
        // within the bound, and neither count falls below 2 since both exceed 128 here.
        const double s =
            std::sqrt(static_cast<double>(kMaxDrawnPoints) / (static_cast<double>(nx) * static_cast<double>(ny)));
        nx = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(std::floor(static_cast<double>(nx) * s)));
        ny = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(std::floor(static_cast<double>(ny) * s)));
    }
    return {nx, ny};
}

// Detaching in the destructor body means that the nodes and the label still exist while it
// happens.
RoadDrawObject::~RoadDrawObject() { detach(); }

dmsSimpleRoad* RoadDrawObject::road() const { return static_cast<dmsSimpleRoad*>(model); }

void RoadDrawObject::build_plane()
{
    auto* r = dynamic_cast<dmsPlaneRoad*>(road());
    // A road that is not a dmsPlaneRoad gets zero length and width, which gives a rectangle
    // without area instead of a null access.
    const double L = r ? r->length : 0, W = r ? r->width : 0;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // The rectangle starts at the road's origin, runs along x to L and reaches W/2 to either side.
    // The corners are in order round the edge, since the same array serves both the filled quad
    // and the line loop.
    v->push_back(osg::Vec3(0, static_cast<float>(W / 2), 0));
    v->push_back(osg::Vec3(0, static_cast<float>(-W / 2), 0));
    v->push_back(osg::Vec3(static_cast<float>(L), static_cast<float>(-W / 2), 0));
    v->push_back(osg::Vec3(static_cast<float>(L), static_cast<float>(W / 2), 0));
    geometry->setVertexArray(v.get());
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->push_back(osg::Vec3(0, 0, 1));
    // One normal along z for all four corners, since the plane is flat in its own frame.
    geometry->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
    outline->setVertexArray(v.get());
    outline->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
    MakeUnlitLine(outline.get());
    // The anchor is a point in the road's own frame, here the corner at x = 0, y = -W/2.
    // update_placement turns it into the position of the label.
    anchor_x = 0;
    anchor_y = -W / 2;
}

void RoadDrawObject::build_micro_profile()
{
    auto* r = dynamic_cast<dmsMicroProfileRoad*>(road());
    // A road of another type leaves the geometry empty without marking the drawing as failed.
    if (!r)
        return;
    // The road may ask for up to 1e9 nodes along each axis, far more than can be held or shown.
    const auto [nx, ny] = DrawnGridCounts(r->gridNodesX, r->gridNodesY);
    const double L = r->length, W = r->width;
    // The steps span the full size whatever the thinning: with L = 10 and 5 nodes dx is 2.5, and x
    // runs 0, 2.5, 5, 7.5, 10.
    const double dx = L / static_cast<double>(nx - 1), dy = W / static_cast<double>(ny - 1);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->reserve(nx * ny);
    double x = 0;
    for (std::uint64_t i = 0; i < nx; ++i, x += dx) {
        double y = -W / 2;
        // y is the inner loop, so the vertex at row i and column j has index i * ny + j. The quads
        // and the border below depend on this order.
        for (std::uint64_t j = 0; j < ny; ++j, y += dy) {
            double z = 0;
            // One height that can't be computed gives up the whole road. The geometry has no
            // vertices at that point, and the failed flag keeps the constructor from smoothing or
            // placing it and makes update return early.
            if (!r->profile.Value(z, x, y, 0, 0, 0)) {
                logErrorArg(8, 0, FullDottedName(r));
                failed = true;
                return;
            }
            v->push_back(osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> quads = new osg::DrawElementsUInt(GL_QUADS);
    quads->reserve(4 * (nx - 1) * (ny - 1));
    for (std::uint64_t i = 0; i + 1 < nx; ++i)
        for (std::uint64_t j = 0; j + 1 < ny; ++j) {
            // Each cell joins column j and j + 1 of two neighbouring rows. With ny = 3 the first
            // cell has a = 0 and b = 3 and becomes the quad 0, 3, 4, 1.
            const auto a = static_cast<std::uint32_t>(i * ny + j);
            const auto b = static_cast<std::uint32_t>((i + 1) * ny + j);
            quads->push_back(a);
            quads->push_back(b);
            quads->push_back(b + 1);
            quads->push_back(a + 1);
        }
    // The border goes forward along the edge with the largest y and back along the one with the
    // smallest. For 3 by 3 points the loop is 2, 5, 8, 6, 3, 0. The two short ends are single
    // straight segments, which do not follow the profile between the corners.
    osg::ref_ptr<osg::DrawElementsUInt> border = new osg::DrawElementsUInt(GL_LINE_LOOP);
    for (std::uint64_t i = 0; i < nx; ++i)
        border->push_back(static_cast<std::uint32_t>(i * ny + ny - 1));
    // The test comes before the decrement, so the unsigned counter reaches 0 in the loop body and
    // ends without wrapping.
    for (std::uint64_t i = nx; i-- > 0;)
        border->push_back(static_cast<std::uint32_t>(i * ny));
    geometry->setVertexArray(v.get());
    geometry->addPrimitiveSet(quads.get());
    geometry->addPrimitiveSet(border.get());
    anchor_x = 0;
    anchor_y = -W / 2;
}

void RoadDrawObject::build_surface()
{
    auto* r = dynamic_cast<dmsSurfaceRoad*>(road());
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    std::vector<std::uint64_t> indices;
    // Without a loaded surface the lists stay empty and the road gets a geometry without faces.
    if (r && r->surfaceGeometry) {
        for (const Vector3& p : r->surfaceGeometry->points)
            v->push_back(toVec(p));
        indices.reserve(3 * r->surfaceGeometry->elements.size());
        for (const auto& t : r->surfaceGeometry->elements)
            indices.insert(indices.end(), {t.a, t.b, t.c});
    }
    std::size_t dropped = 0;
    // Checked against the vertices copied above, so a bad index in the surface data costs one
    // triangle and a logged warning instead of a read outside the array.
    const auto kept = ValidFaceIndices(indices, 3, v->size(), dropped);
    reportDroppedFaces(road(), dropped);
    geometry->setVertexArray(v.get());
    geometry->addPrimitiveSet(elementsOf(GL_TRIANGLES, kept).get());
}

void RoadDrawObject::build_open_crg()
{
    auto* r = dynamic_cast<dmsOpenCRG*>(road());
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    std::vector<std::uint64_t> indices;
    if (r) {
        for (const Vector3& p : r->points)
            v->push_back(toVec(p));
        indices = r->indices;
    }
    std::size_t dropped = 0;
    // Here the faces have four indices each and the index list is taken as it comes, so a length
    // that is not a multiple of 4 shows up in the dropped count.
    const auto kept = ValidFaceIndices(indices, 4, v->size(), dropped);
    reportDroppedFaces(road(), dropped);
    geometry->setVertexArray(v.get());
    geometry->addPrimitiveSet(elementsOf(GL_QUADS, kept).get());
}

void RoadDrawObject::update_placement()
{
    dmsNode* node = road()->BaseNode();
    // Without a base node the last placement stays as it is.
    if (!node)
        return;
    const CoordinateFrame& f = node->get_LSK_in_SKP();
    const osg::Matrixd m = FrameMatrix(f);
    transform->setMatrix(m);
    // Both transforms have to get the same matrix, or the outline used for highlighting would
    // drift away from the plane.
    if (outline_transform)
        outline_transform->setMatrix(m);
    // Carries the anchor from the road's frame to global coordinates with the first two axes. For
    // a plane 4 wide the anchor is (0, -2), so the label sits 2 units from the origin against the
    // road's y axis.
    const Vector3 p = f.origin + f.axes.column(0) * anchor_x + f.axes.column(1) * anchor_y;
    SetLabelPositionXYZ(label.get(), p.x, p.y, p.z);
}

void RoadDrawObject::update()
{
    if (!StoreFixed() || failed)
        return;
    // A node that reports a nonzero level is brought up to date first, because update_placement
    // takes its frame as it stands.
    if (dmsNode* node = road()->BaseNode(); node && node->UpdateLevel() != 0)
        (void)node->BringUpToDate();
    update_placement();
}

void RoadDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        // Updated before it joins the scene, so that its first frame uses the current placement.
        update();
        if (kind == Plane) {
            // For a plane, group 7 gets the filled quad and group 8 the outline alone. The other
            // kinds have no separate outline and put the same transform into both groups.
            AddTo(scene.group(MekvoraScene::Model, 7), transform.get());
            AddTo(scene.group(MekvoraScene::Model, 8), outline_transform.get());
        } else {
            AddTo(scene.group(MekvoraScene::Model, 7), transform.get());
            AddTo(scene.group(MekvoraScene::Model, 8), transform.get());
        }
        AddTo(scene.group(MekvoraScene::Labels, 5), label.get());
    });
}

// Giving and taking back the highlight both ask here, so the node that was added is the one
// removed.
osg::MatrixTransform* RoadDrawObject::highlight_node() const
{
    return kind == Plane ? outline_transform.get() : transform.get();
}

void RoadDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), 9, highlight_node(), c, label.get(), highlight_group_);
}

void RoadDrawObject::take_highlight_back()
{
    // The label returns to the road's own colour, passed through mediumColour so that a road
    // without a colour becomes grey again.
    TakeWireHighlightBack(highlight_node(), highlight_group_, label.get(), mediumColour(color));
}

void RoadDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = mediumColour(c);
    SetOverallColor(geometry.get(), v);
    if (outline)
        SetOverallColor(outline.get(), v);
    SetLabelColor(label.get(), v);
}

void RoadDrawObject::update_color()
{
    if (TakeModelColour(&coloured_))
        recolour([this] { apply_color(color); });
}

void MemberHighlightDrawObject::highlight(std::uint32_t colour)
{
    // The members are asked for on each call, so the list is the current one. Members that hold no
    // drawing are skipped.
    for (dmsPassport* member : members())
        if (auto* holder = dynamic_cast<DrawableHolder*>(member))
            if (DrawObjectBase* d = holder->DrawObject())
                d->highlight(colour);
}

void MemberHighlightDrawObject::unhighlight()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    // Nothing is passed on while the assembly is being deleted or the store cleared, since the
    // members can't be relied on to exist then.
    if (dmsObjectStore::IsDeletingAssembly() || (store && store->clearing))
        return;
    for (dmsPassport* member : members())
        if (auto* holder = dynamic_cast<DrawableHolder*>(member))
            if (DrawObjectBase* d = holder->DrawObject())
                d->unhighlight();
}

// ---- soils ----

SoilDrawObject::SoilDrawObject(dmsSimpleSoil* s)
    : LitDrawObject(s), geometry(new osg::Geometry), vertices(new osg::Vec3Array), wrapper(new PtrWrapper(s))
{
    MakeTextLabel(label, s->GetName(), 0, -12);
    geometry->setUserData(wrapper.get());
    geometry->setDataVariance(osg::Object::DYNAMIC);
    // The vertices are rewritten at each update. A display list would have to be compiled again
    // each time, while a buffer object just takes the new data.
    geometry->setUseDisplayList(false);
    geometry->setUseVertexBufferObjects(true);
    const auto* drawing = s->visualization.get();
    const std::size_t count = drawing ? drawing->worldPositions.size() : 0;
    // The number of vertices is fixed here, from the positions present when the drawing is built.
    // Later updates move these vertices but do not add any.
    vertices->resize(count);
    geometry->setVertexArray(vertices.get());
    if (drawing) {
        // Two counters, because ValidFaceIndices resets the one it is given. They are added up for
        // a single warning.
        std::size_t dropped = 0, dropped_quads = 0;
        geometry->addPrimitiveSet(
            elementsOf(GL_TRIANGLES, ValidFaceIndices(drawing->triangleIndices, 3, count, dropped)).get());
        // A dmsSurfaceSoil is drawn from its triangles alone; the others also get their quads.
        if (!dynamic_cast<dmsSurfaceSoil*>(s))
            geometry->addPrimitiveSet(
                elementsOf(GL_QUADS, ValidFaceIndices(drawing->quadIndices, 4, count, dropped_quads)).get());
        reportDroppedFaces(s, dropped + dropped_quads);
    }
    // Comes after the primitive sets are added, since the normals are computed from their faces.
    update_vertices();
    update_label_position();
}

SoilDrawObject::~SoilDrawObject() { detach(); }

dmsSimpleSoil* SoilDrawObject::soil() const { return static_cast<dmsSimpleSoil*>(model); }

void SoilDrawObject::update_vertices()
{
    auto* drawing = soil()->visualization.get();
    if (!drawing)
        return;
    // The positions are computed again only when the soil's geometry is ready. Until then the ones
    // already there are copied.
    if (soil()->geometryReady)
        drawing->UpdateWorldPositions();
    // The model's list may have changed length since construction. With 100 vertices and 80
    // positions the last 20 vertices keep their old place; with 120 positions the extra 20 are not
    // drawn.
    const std::size_t n = std::min(vertices->size(), drawing->worldPositions.size());
    for (std::size_t i = 0; i < n; ++i)
        (*vertices)[i] = toVec(drawing->worldPositions[i]);
    vertices->dirty();
    if (n > 0)
        averageNormals(*geometry);
    // OSG caches the bounding volume. Without this, a soil that has moved would be culled by its
    // old bounds.
    geometry->dirtyBound();
}

void SoilDrawObject::update_label_position()
{
    if (dmsNode* node = soil()->BaseNode()) {
        const Vector3& o = node->get_LSK_in_SKP().origin;
        SetLabelPositionXYZ(label.get(), o.x, o.y, o.z);
    }
}

void SoilDrawObject::update()
{
    // The vertices are refreshed even before the soil is ready; the label moves later, and only
    // when the base node had something to bring up to date.
    update_vertices();
    if (!soil()->geometryReady)
        return;
    dmsNode* node = soil()->BaseNode();
    if (node && node->UpdateLevel() != 0) {
        (void)node->BringUpToDate();
        update_label_position();
    }
}

void SoilDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update();
        // The geometry goes into the scene without a transform, as its vertices already come from
        // worldPositions. Both groups share the one geometry.
        AddTo(scene.group(MekvoraScene::Model, 7), geometry.get());
        AddTo(scene.group(MekvoraScene::Model, 8), geometry.get());
        AddTo(scene.group(MekvoraScene::Labels, 5), label.get());
    });
}

void SoilDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), 9, geometry.get(), c, label.get(), highlight_group_);
}

void SoilDrawObject::take_highlight_back()
{
    TakeWireHighlightBack(geometry.get(), highlight_group_, label.get(), mediumColour(color));
}

void SoilDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = mediumColour(c);
    SetOverallColor(geometry.get(), v);
    SetLabelColor(label.get(), v);
}

void SoilDrawObject::update_color()
{
    if (TakeModelColour(&coloured_))
        recolour([this] { apply_color(color); });
}

// ---- soil contacts ----

namespace {

PointList pointsOf(const std::vector<Vector3>& points)
{
    PointList out;
    out.reserve(points.size());
    for (const Vector3& p : points)
        out.push_back({p.x, p.y, p.z});
    return out;
}

void fillMeshEdges(osg::Geometry& geometry, const dmsPassport* owner, const std::vector<Vector3>& points,
                   const std::vector<std::uint64_t>& indices, std::size_t face_size)
{
    std::size_t dropped = 0;
    const auto kept32 = ValidFaceIndices(indices, face_size, points.size(), dropped);
    reportDroppedFaces(owner, dropped);
    // Widened back to 64 bits because the edge builders are handed lists of that type. The points
    // are passed whole, so the kept indices still refer to the right ones.
    const std::vector<std::uint64_t> kept(kept32.begin(), kept32.end());
    // Any size other than 4 goes to the triangle builder; callers pass 3 or 4.
    if (face_size == 4)
        FillQuadMeshEdgeGeometry(geometry, pointsOf(points), kept);
    else
        FillTriangleMeshEdgeGeometry(geometry, pointsOf(points), kept);
}

// The soil node a point contact's circle lies in: the soil's own, or its first member's.
dmsNode* contactSoilNode(dmsSoilForceElement* element)
{
    dmsPassport* link = element->SoilLink();
    auto* soil = dynamic_cast<dmsSoil*>(link ? link->GetResolvedTarget() : nullptr);
    // A missing link, a target that is not a soil, an empty list and a null first member all give
    // null, and place then hides the circle.
    if (!soil || soil->simpleSoils.empty() || !soil->simpleSoils.front())
        return nullptr;
    return soil->simpleSoils.front()->BaseNode();
}

}  // namespace

SoilContactDrawObject::SoilContactDrawObject(dmsSoilForceElement* e, Kind k)
    : LitDrawObject(e), kind(k), geometry(new osg::Geometry), transform(new osg::MatrixTransform)
{
    MakeTextLabel(label, e->GetName(), -20, 20);
    transform->addChild(geometry.get());
    if (kind == Point) {
        auto* p = dynamic_cast<dmsContactPSoil*>(e);
        const double r = p ? p->RadiusValue() : 0.0;
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        // ArcPoints returns complex numbers, whose real and imaginary parts become x and y. The
        // circle lies at z = 0 around the origin and is moved into position by the transform in
        // place.
        for (const auto& z : ArcPoints(r, 0, 2 * kPi, 16))
            v->push_back(osg::Vec3(static_cast<float>(z.real()), static_cast<float>(z.imag()), 0));
        if (geometry->getNumPrimitiveSets() > 0)
            geometry->removePrimitiveSet(0);
        geometry->setVertexArray(v.get());
        // The count is read from the array, so it follows whatever number of points ArcPoints
        // returns.
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(v->size())));
        MakeUnlitLine(geometry.get());
    } else if (kind == Tire) {
        auto* t = dynamic_cast<dmsMekvoraTireSoil*>(e);
        if (t)
            fillMeshEdges(*geometry, e, t->ContactSurfaceVertices(), t->ContactSurfaceIndices(),
                          t->GeometryIsSimple() ? 4 : 3);
    } else if (auto* surface = e->Initializer() ? e->Initializer()->CurrentSurface() : nullptr) {
        // Just this kind of contact surface gives a mesh. With another kind, or with no surface
        // yet, the geometry stays empty and the label is still shown.
        if (auto* s = dynamic_cast<const Mekvora::Soil::Contact::ContactSurface<1>*>(surface))
            fillMeshEdges(*geometry, e, s->nodeList, s->nodeIndices, 3);
    }
}

SoilContactDrawObject::~SoilContactDrawObject() { detach(); }

dmsSoilForceElement* SoilContactDrawObject::element() const { return static_cast<dmsSoilForceElement*>(model); }

void SoilContactDrawObject::place()
{
    dmsSoilForceElement* e = element();
    if (kind == Point) {
        dmsNode* node = contactSoilNode(e);
        dmsPassport* point = e->GetParam(1);
        BaseGeom* geom = point ? point->AsResolvedBaseGeom() : nullptr;
        Vector3 position;
        // The order matters: the node and the point are each brought up to date before the
        // position is read. A failure at any step hides the circle through its mask instead of
        // drawing it at an outdated place. The label is not hidden and keeps its last position.
        if (!node || !node->BringUpToDate() || !geom || !geom->BringUpToDate() || !ReadPointPosition(geom, position)) {
            transform->setNodeMask(0u);
            return;
        }
        CoordinateFrame f;
        // The axes come from the soil's node and the origin from the contact point, so the circle
        // lies in the soil's plane and follows the point.
        f.axes = node->get_LSK_in_SKP().axes;
        f.origin = position;
        transform->setMatrix(FrameMatrix(f));
        SetLabelPosition(label.get(), toVec(position));
        // Undoes the hiding by an earlier call that failed; without it the circle would stay
        // hidden for good.
        transform->setNodeMask(~0u);
        return;
    }
    // The current frame of the run while fixed, the design frame of the last check otherwise. A list that
    // is empty hides the geometry and keeps the last placement.
    const CoordinateFrame* frame = nullptr;
    if (StoreFixed()) {
        // A run may hold several frames; the last one in the list is used.
        if (auto* m = e->Model(); m && !m->Common().frames.empty())
            frame = m->Common().frames.back();
    } else if (!e->attachments.empty()) {
        frame = &e->attachments.back();
    }
    if (!frame) {
        transform->setNodeMask(0u);
        return;
    }
    transform->setNodeMask(~0u);
    transform->setMatrix(FrameMatrix(*frame));
    SetLabelPosition(label.get(), toVec(frame->origin));
}

void SoilContactDrawObject::update() { place(); }

void SoilContactDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        place();
        // The label alone joins the scene here. The mesh or circle is handed over by
        // give_highlight, so it is not part of the scene through this method.
        AddTo(scene.group(MekvoraScene::Labels, 11), label.get());
    });
}

void SoilContactDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), 18, transform.get(), c, label.get(), highlight_group_);
}

void SoilContactDrawObject::take_highlight_back()
{
    TakeWireHighlightBack(transform.get(), highlight_group_, label.get(), mediumColour(color));
}

void SoilContactDrawObject::update_color()
{
    // Just the label takes the model's colour; the geometry gets its colour when it is
    // highlighted.
    if (TakeModelColour(&coloured_))
        recolour([this] { SetLabelColor(label.get(), mediumColour(color)); });
}

// ---- aerodynamic forces ----

std::string AeroPictogram(const dmsAeroElement& e)
{
    const std::string base = ":/Workbench/pictograms/forces/aero";
    // typeid compares exact types, so a class derived from one of the seven listed would get the
    // last picture, as would any other element. A dynamic_cast chain would behave differently
    // here.
    const std::type_info& t = typeid(e);
    if (t == typeid(dmsAerodynamics1))
        return base + "1.png";
    if (t == typeid(dmsAerodynamics2))
        return base + "2.png";
    if (t == typeid(dmsAerodynamics3))
        return base + "3.png";
    if (t == typeid(dmsAerodynamics4))
        return base + "4.png";
    if (t == typeid(dmsAerodynamics5))
        return base + "5.png";
    if (t == typeid(dmsAerodynamics6))
        return base + "6.png";
    if (t == typeid(dmsAerodynamics7))
        return base + "7.png";
    return base + "8.png";
}

AeroDrawObject::AeroDrawObject(dmsAeroElement* e, const std::string& path) : LitDrawObject(e), polyline(1)
{
    MakePictogram(pictogram, path, 2);
    MakeTextLabel(label, e->GetName(), -20, 20);
}

AeroDrawObject::~AeroDrawObject()
{
    // The drawing is detached first and its pictogram released afterwards, so the picture is not
    // given up while the drawing is still attached.
    detach();
    ReleasePictogram(pictogram);
}

dmsAeroElement* AeroDrawObject::element() const { return static_cast<dmsAeroElement*>(model); }

void AeroDrawObject::update_placement()
{
    dmsAeroElement* e = element();
    // The active state is shown before the body count is tested, so it stays right even for an
    // element without bodies.
    SetPictogramHighlight(pictogram, e->IsActive());
    // Block(0) below needs at least one body. Without one, the line, pictogram and label keep
    // their last positions.
    if (e->BodyCount() < 1)
        return;
    // The interaction point is read where it stands now, so the dot follows the body during a run; the
    // element keeps it in global coordinates (R·Q + O of its body-frame coordinates).
    const Vector3 B = e->Block(0).globalPoint();
    // Starts at the base point, so an element without an interaction point gets a line of zero
    // length.
    Vector3 E = B;
    if (e->HasInteractionPoint()) {
        dmsPassport* point = e->InteractionPoint();
        BaseGeom* geom = point ? point->AsResolvedBaseGeom() : nullptr;
        // The element's own sample point is the fallback when no point is linked or its position
        // can't be read. It also replaces anything the failed read may have left in E.
        if (!(geom && ReadPointPosition(geom, E)))
            E = e->SamplePoint();
    }
    base_point = toVec(B);
    interaction_point = toVec(E);
    // The line runs from the interaction point to the body, whose point also carries the pictogram
    // and the label.
    polyline.set_point(0, interaction_point);
    polyline.set_last_point(base_point);
    SetPictogramPosition(pictogram, base_point);
    SetLabelPosition(label.get(), base_point);
}

void AeroDrawObject::update() { update_placement(); }

void AeroDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = mediumColour(c);
    polyline.set_color(v);
    SetLabelColor(label.get(), v);
}

void AeroDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update_placement();
        AddTo(scene.group(MekvoraScene::Model, 17), polyline.root.get());
        AddTo(scene.group(MekvoraScene::Pictograms, 1), pictogram.transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 11), label.get());
    });
}

void AeroDrawObject::give_highlight(std::uint32_t c)
{
    // Unlike the roads and soils, this drawing recolours its own line and label instead of adding
    // a wire copy to a highlight group. take_highlight_back therefore has to undo all three steps:
    // colour, line style and font.
    apply_color(c);
    polyline.set_highlight(true);
    SetLabelFont(label.get(), 1);
}

void AeroDrawObject::take_highlight_back()
{
    apply_color(color);
    polyline.set_highlight(false);
    SetLabelFont(label.get(), 0);
}

void AeroDrawObject::update_color()
{
    if (TakeModelColour(&coloured_))
        recolour([this] { apply_color(color); });
}

// ---- registration ----

namespace {

template <class T, class Make>
void give(T* object, Make make)
{
    // The factory captures the object and the maker by value, so it can be run again later to
    // build a new drawing. It uses the captured object rather than the argument, which keeps the
    // concrete type that the maker needs.
    object->SetDrawFactory([object, make](dmsPassport&) { return make(object); });
    // An object that already has a drawing keeps it; just the factory is replaced.
    if (!object->DrawObject())
        object->RebuildDrawing(*object);
}

}  // namespace

// Returns true when a factory was registered. Once an object belongs to one of the families, the
// later ones are not tried, so an unsupported road or soil returns false straight away.
bool DrawMediaObject(dmsPassport* object)
{
    if (auto* road = StoreCast<dmsRoad>(object)) {
        if (auto* complex = dynamic_cast<dmsComplexRoad*>(road)) {
            // The inner function reads the road list each time it is called, so members added
            // later are highlighted as well. It holds a plain pointer to the complex road, so the
            // drawing must not be used after that road is gone.
            give(complex, [](dmsComplexRoad* c) {
                return DrawObjectPtr(new MemberHighlightDrawObject(
                    [c] { return std::vector<dmsPassport*>(c->roads.begin(), c->roads.end()); }));
            });
            return true;
        }
        auto* simple = dynamic_cast<dmsSimpleRoad*>(road);
        if (!simple)
            return false;
        // Plane is the default for a simple road of no other listed type, and build_plane then
        // checks the type itself.
        RoadDrawObject::Kind kind = RoadDrawObject::Plane;
        if (dynamic_cast<dmsMicroProfileRoad*>(simple))
            kind = RoadDrawObject::MicroProfile;
        else if (dynamic_cast<dmsSurfaceRoad*>(simple))
            kind = RoadDrawObject::Surface;
        else if (dynamic_cast<dmsOpenCRG*>(simple))
            kind = RoadDrawObject::OpenCRG;
        give(simple, [kind](dmsSimpleRoad* r) { return DrawObjectPtr(new RoadDrawObject(r, kind)); });
        return true;
    }
    if (auto* soil = StoreCast<dmsSoil>(object)) {
        if (auto* complex = dynamic_cast<dmsComplexSoil*>(soil)) {
            give(complex, [](dmsComplexSoil* c) {
                return DrawObjectPtr(new MemberHighlightDrawObject(
                    [c] { return std::vector<dmsPassport*>(c->soils.begin(), c->soils.end()); }));
            });
            return true;
        }
        if (auto* simple = dynamic_cast<dmsSimpleSoil*>(soil)) {
            give(simple, [](dmsSimpleSoil* s) { return DrawObjectPtr(new SoilDrawObject(s)); });
            return true;
        }
        return false;
    }
    if (auto* element = StoreCast<dmsSoilForceElement>(object)) {
        // Here the default is confirmed at the end of the chain: an element that is none of the
        // three contact types is refused, unlike a road of unknown type.
        SoilContactDrawObject::Kind kind = SoilContactDrawObject::SurfaceMesh;
        if (dynamic_cast<dmsContactPSoil*>(element))
            kind = SoilContactDrawObject::Point;
        else if (dynamic_cast<dmsMekvoraTireSoil*>(element))
            kind = SoilContactDrawObject::Tire;
        else if (!dynamic_cast<dmsContactSSoil*>(element))
            return false;
        give(element, [kind](dmsSoilForceElement* e) { return DrawObjectPtr(new SoilContactDrawObject(e, kind)); });
        return true;
    }
    if (auto* aero = StoreCast<dmsAeroElement>(object)) {
        // The picture is chosen when the factory runs, from the dynamic type of the element at
        // that moment.
        give(aero, [](dmsAeroElement* a) { return DrawObjectPtr(new AeroDrawObject(a, AeroPictogram(*a))); });
        return true;
    }
    return false;
}

}  // namespace Mekvora::Graphics
