/*
 * Builds a small scene around one model object, with a numbered pickable item for each vertex,
 * edge or face, and acts on the clicks made in it. The constructor puts the object's geometry and
 * the items of the chosen mode under one placement transform, so bodies and items stay in the
 * object's local coordinates. A click runs from the interactor through PickItemIds to an item
 * number, which select turns into a highlight and an entry in the selection. A right click then
 * hands that selection to create_objects or lists its numbers. The numbers tie it all together:
 * they index the item lists, and for edges and faces also the kernel body's own lists, so both
 * must keep the same order.
 */
#include "graphics/TopologySelection.h"

#include <QMessageBox>

#include <osg/BlendFunc>
#include <osg/LineWidth>
#include <osg/Point>
#include <osg/Program>
#include <osg/Shader>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/PolytopeIntersector>

#include <algorithm>

#include "geometry/cad/RGKXMLFile.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/CharacteristicPoints.h"
#include "geometry/solids/Solid.h"
#include "geometry/surfaces/Surface.h"
#include "graphics/DrawingKit.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/GraphicsWorkbench.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"

namespace Mekvora::Graphics {

namespace {

constexpr int kSolidType = 1005, kSurfaceType = 1006, kLineType = 1007, kPointType = 1011;
constexpr int kMsgObjectChanged = 6038;

const char* const kRedOpaque = "\nvoid main(void)\n{\n   gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
const char* const kRedTranslucent = "\nvoid main(void)\n{\n   gl_FragColor = vec4(1.0, 0.0, 0.0, 0.8);\n}\n";

// Hands out the workbench's shared state set itself, not a copy, or null without a workbench. A
// caller that wants to change the state must merge it into a set of its own, or the change would
// show wherever the slot is used.
osg::StateSet* Slot(int i)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? workbench->resources().state_slots[static_cast<std::size_t>(i)].get() : nullptr;
}

void Merge(osg::StateSet& target, int slot)
{
    if (osg::StateSet* source = Slot(slot))
        target.merge(*source);
}

// A new state set whose fragment shader writes a constant colour. Set on an item's transform, it
// makes the geometry's own colour irrelevant, so selecting an item never touches its geometry.
osg::ref_ptr<osg::StateSet> RedProgram(const char* source)
{
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, source));
    state->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    return state;
}

// The transform must stay the direct parent of the drawable, because PickItemIds reads "ID" from
// the node just above the one hit. The number is stored as unsigned int, the type it is read back
// with.
osg::ref_ptr<osg::MatrixTransform> Item(std::uint32_t id, const osg::Matrixd& matrix, osg::Node* child)
{
    osg::ref_ptr<osg::MatrixTransform> item = new osg::MatrixTransform(matrix);
    item->addChild(child);
    item->setUserValue("ID", static_cast<unsigned int>(id));
    return item;
}

}  // namespace

std::vector<std::uint32_t> PickItemIds(osg::Camera* camera, double x, double y)
{
    std::vector<std::uint32_t> ids;
    if (!camera)
        return ids;
    // The pick area is a square reaching 5 pixels each way: for a click at (100, 50) it runs from
    // (95, 45) to (105, 55), so that thin lines and dots can be hit.
    osg::ref_ptr<osgUtil::PolytopeIntersector> intersector =
        new osgUtil::PolytopeIntersector(osgUtil::Intersector::WINDOW, x - 5, y - 5, x + 5, y + 5);
    intersector->setIntersectionLimit(osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    camera->accept(visitor);
    // Nearest first; the item is the node just above the drawable hit.
    for (const auto& hit : intersector->getIntersections()) {
        if (hit.nodePath.size() < 2)
            continue;
        unsigned int id = 0;
        const osg::Node* item = hit.nodePath[hit.nodePath.size() - 2];
        // Hits on the object's own geometry or on the face outlines have a parent without an "ID"
        // and drop out here, so they do not keep an item behind them from being picked. Keeping
        // only the first hit of a number preserves the nearest-first order.
        if (item->getUserValue("ID", id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

namespace TopologySelection {

// Returns a reference to one function shared by all scenes; assigning to it replaces the box for
// all later messages.
std::function<void(QWidget*, const QString&, const QString&)>& Scene::message_box()
{
    static std::function<void(QWidget*, const QString&, const QString&)> box = [](QWidget* parent, const QString& title,
                                                                                  const QString& text) {
        QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    return box;
}

Scene::Scene(QWidget* widget, dmsPassport* object, int mode) : widget_(widget), object_(object), mode_(mode)
{
    if (dmsImage* image = object ? object->AsImage() : nullptr)
        color_ = image->cachedColor;
    osg::ref_ptr<osg::MatrixTransform> placement = new osg::MatrixTransform;
    const int type = object ? object->TypeCode() : 0;
    BaseGeom* geom = object ? object->AsResolvedBaseGeom() : nullptr;
    if (type == kPointType) {
        Vector3 p;
        if (geom && ReadPointPosition(geom, p))
            placement->setMatrix(osg::Matrixd::translate(p.x, p.y, p.z));
    } else if (geom) {
        const CoordinateFrame& frame = geom->get_LSK_in_SKP();
        const double* a = frame.axes.m;
        // OSG multiplies row vectors from the left, so the columns of the axes array become the
        // rows and the origin goes into the last row. With the origin at (10, 0, 0), the local
        // point (1, 0, 0) lands at (10 + a[0], a[3], a[6]).
        placement->setMatrix(osg::Matrixd(a[0], a[3], a[6], 0, a[1], a[4], a[7], 0, a[2], a[5], a[8], 0, frame.origin.x,
                                          frame.origin.y, frame.origin.z, 1));
    }
    root_->addChild(placement.get());

    if (auto* solid = type == kSolidType ? dynamic_cast<dmsSolid*>(geom) : nullptr) {
        body_ = solid->get_rgk_body_in_LSK();
        FillFacetGeometry(*object_geometry_, body_);
        object_geometry_->setStateSet(Slot(11));
    } else if (auto* surface = type == kSurfaceType ? dynamic_cast<dmsSurface*>(geom) : nullptr) {
        body_ = surface->get_rgk_body_in_LSK();
        FillFacetGeometry(*object_geometry_, body_);
        object_geometry_->setStateSet(Slot(13));
    } else if (auto* line = type == kLineType ? dynamic_cast<dmsLine*>(geom) : nullptr) {
        // Without a wire body the line is still drawn from its curves below, but body_ stays empty
        // and no items are made.
        if (auto wire = line->get_rgk_wire_body())
            body_ = *wire;
        FillCurveChainGeometry(*object_geometry_, line->m_curves_in_LSK, line->get_rgk_intervals());
        object_geometry_->setStateSet(Slot(6));
    } else if (type == kPointType) {
        if (auto point = MakePointRgkBody(*object))
            body_ = *point;
        // The single vertex lies at the local origin; the placement matrix set above moves it to
        // the point's position.
        object_geometry_->setVertexArray(new osg::Vec3Array(1));
        object_geometry_->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
    }
    SetOverallColor(object_geometry_.get(), ColorRefToVec4(color_, 1.0f));
    placement->addChild(object_geometry_.get());

    // With no body the object is shown alone. The item lists stay empty, so select turns down
    // every number.
    if (body_.IsEmpty())
        return;
    switch (mode) {
    case Vertices: build_vertices(placement.get()); break;
    case Edges: build_edges(placement.get()); break;
    case Faces: build_faces(placement.get()); break;
    default: break;
    }
}

Scene::~Scene() = default;

// The interactor keeps a plain pointer to this scene, so the scene must outlive it.
std::unique_ptr<ISceneInteractor> Scene::create_interactor(const ViewportSettings&)
{
    return std::make_unique<SceneInteractor>(this);
}

// All vertex items share one dot geometry and differ only in their matrix and number. A colour for
// a single vertex therefore has to come from the state set of its transform, not from the dot.
void Scene::build_vertices(osg::MatrixTransform* placement)
{
    osg::ref_ptr<osg::Geometry> dot = new osg::Geometry;
    dot->setVertexArray(new osg::Vec3Array(1));
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
    normal->push_back({0, 0, -1});
    dot->setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
    dot->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
    SetOverallColor(dot.get(), {0, 0, 0, 1});
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::StateSet* state = group->getOrCreateStateSet();
    Merge(*state, 0);
    // Set after the merge, so that this size replaces one that came with the slot.
    state->setAttribute(new osg::Point(3));
    std::vector<Vector3> positions;
    const RGK::Common::Context* context = SolidKernelContext();
    // The kernel's characteristic points are preferred; without a context, or when that call
    // fails, the body's topological vertices are added instead. An item's number is thus its place
    // in this list and not necessarily a vertex index, which is why create_objects reads the
    // position back from the item's matrix.
    if (!context || ru::get_characteristic_points(*context, body_, positions) != RGK::Common::Success)
        for (const RGK::Topols::Vertex& v : body_.GetVertices()) {
            const auto c = v.GetPoint().GetCoords();
            positions.push_back({c.x(), c.y(), c.z()});
        }
    for (const Vector3& p : positions) {
        const auto id = static_cast<std::uint32_t>(items_[Vertices].size());
        osg::ref_ptr<osg::MatrixTransform> item = Item(id, osg::Matrixd::translate(p.x, p.y, p.z), dot.get());
        // The list holds plain pointers; the group, and through it root_, owns the items and keeps
        // them alive as long as the scene.
        items_[Vertices].push_back(item.get());
        group->addChild(item.get());
    }
    placement->addChild(group.get());
    highlights_[Vertices] = RedProgram(kRedOpaque);
    Merge(*highlights_[Vertices], 2);
}

// One item per edge, numbered in the order of GetEdges. create_objects fetches that list again and
// indexes it with these numbers, so no edge may be skipped or reordered here.
void Scene::build_edges(osg::MatrixTransform* placement)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::StateSet* state = group->getOrCreateStateSet();
    Merge(*state, 6);
    state->setAttributeAndModes(new osg::LineWidth(2), osg::StateAttribute::ON);
    const std::vector<RGK::Topols::Edge> edges = body_.GetEdges();
    items_[Edges].reserve(edges.size());
    for (const RGK::Topols::Edge& edge : edges) {
        osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
        FillCurveChainGeometry(*line, {edge.GetCurve()}, {edge.GetInterval()});
        SetOverallColor(line.get(), {0, 0, 0, 1});
        const auto id = static_cast<std::uint32_t>(items_[Edges].size());
        osg::ref_ptr<osg::MatrixTransform> item = Item(id, osg::Matrixd(), line.get());
        items_[Edges].push_back(item.get());
        group->addChild(item.get());
    }
    placement->addChild(group.get());
    highlights_[Edges] = RedProgram(kRedOpaque);
    highlights_[Edges]->setAttributeAndModes(new osg::LineWidth(4), osg::StateAttribute::ON);
    Merge(*highlights_[Edges], 9);
}

// Each face is first made into a sheet body of its own, so that it can be faceted, numbered and
// highlighted apart from its neighbours.
void Scene::build_faces(osg::MatrixTransform* placement)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    if (osg::StateSet* state = Slot(14))
        group->setStateSet(state);
    const RGK::Common::Context* context = SolidKernelContext();
    const std::vector<RGK::Topols::Face> faces = body_.GetFaces();
    // An item's number is its face's index in the body, also when an earlier face could not be shown: the
    // objects made from the selection take the faces of these indexes.
    items_[Faces].assign(faces.size(), nullptr);
    const osg::Vec4 colour = ColorRefToVec4(color_, 1.0f);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        RGK::Topols::Body sheet;
        // A face that cannot be made into a sheet leaves its null entry in the list. If face 2 of
        // 5 fails, the numbers 0, 1, 3 and 4 still mean the same faces, and select ignores 2.
        if (!context || ru::make_sheet_body_from_face(*context, faces[i], sheet) != RGK::Common::Success)
            continue;
        osg::ref_ptr<osg::Geometry> facets = new osg::Geometry;
        FillFacetGeometry(*facets, sheet);
        SetOverallColor(facets.get(), colour);
        osg::ref_ptr<osg::MatrixTransform> item = Item(static_cast<std::uint32_t>(i), osg::Matrixd(), facets.get());
        items_[Faces][i] = item.get();
        group->addChild(item.get());
    }
    placement->addChild(group.get());
    highlights_[Faces] = RedProgram(kRedTranslucent);
    highlights_[Faces]->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    highlights_[Faces]->setMode(GL_BLEND, osg::StateAttribute::ON);
    // The highlight is translucent, so it goes into the bin drawn after the opaque geometry it has
    // to blend with.
    highlights_[Faces]->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    // The outlines hang in a group without an "ID": they are seen but cannot be picked.
    face_edges_ = new osg::Group;
    osg::ref_ptr<osg::Geometry> edges = new osg::Geometry;
    FillBodyEdgeGeometry(*edges, body_);
    SetOverallColor(edges.get(), {0, 0, 0, 1});
    face_edges_->addChild(edges.get());
    placement->addChild(face_edges_.get());
}

// Adds to the selection and does not toggle: clicks on items 4, 1 and 4 leave {4, 1}. Numbers past
// the end and null face entries are refused here, which lets clear_selection and create_objects
// index the item lists without a check of their own.
void Scene::select(std::uint32_t id)
{
    if (mode_ < 0 || mode_ > 2 || std::find(selection_.begin(), selection_.end(), id) != selection_.end())
        return;
    const auto& list = items_[static_cast<std::size_t>(mode_)];
    if (id >= list.size() || !list[id])
        return;
    selection_.push_back(id);
    // All selected items share the one highlight set of the mode. Items are made without a state
    // set, so clear_selection restores them by setting null.
    list[id]->setStateSet(highlights_[static_cast<std::size_t>(mode_)].get());
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        workbench->redraw();
}

void Scene::clear_selection()
{
    if (mode_ >= 0 && mode_ <= 2)
        for (std::uint32_t id : selection_)
            if (osg::MatrixTransform* item = items_[static_cast<std::size_t>(mode_)][id])
                item->setStateSet(nullptr);
    selection_.clear();
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        workbench->redraw();
}

// Works through the selection in the order of the clicks. An empty selection gives true with
// nothing made; context_menu_at rules that case out beforehand.
bool Scene::create_objects()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* file = store ? dynamic_cast<dmsRGK_XML_File*>(store->Root()) : nullptr;
    const RGK::Common::Context* context = SolidKernelContext();
    if (!file || !context)
        return false;
    const std::vector<RGK::Topols::Edge> edges = mode_ == Edges ? body_.GetEdges() : std::vector<RGK::Topols::Edge>{};
    const std::vector<RGK::Topols::Face> faces = mode_ == Faces ? body_.GetFaces() : std::vector<RGK::Topols::Face>{};
    for (std::uint32_t id : selection_) {
        RGK::Topols::Body made_body;
        dmsPassport* made = nullptr;
        bool ok = false;
        if (mode_ == Vertices) {
            // The item's matrix is relative to the placement, so the position is in the local
            // coordinates of body_, as the edges and faces below are.
            const osg::Vec3d p = items_[Vertices][id]->getMatrix().getTrans();
            ok = ru::make_point_body(*context, {p.x(), p.y(), p.z()}, made_body) == RGK::Common::Success &&
                 file->MakePointFromBody(made_body, &made, false);
        } else if (mode_ == Edges && id < edges.size()) {
            ok = ru::make_wire_body_from_edge(*context, edges[id], made_body) == RGK::Common::Success &&
                 file->MakeLineFromBody(made_body, &made, false);
        } else if (mode_ == Faces && id < faces.size()) {
            ok = ru::make_sheet_body_from_face(*context, faces[id], made_body) == RGK::Common::Success &&
                 file->MakeSurfaceFromBody(made_body, &made, false);
        }
        if (!ok || !made)
            return false;
        // Announced one by one, so the objects made before a later failure have already been
        // reported.
        Frame().Broadcast(kMsgObjectChanged, 0, made);
    }
    return true;
}

// Only the nearest number is used. Another click on a selected item changes nothing; a click that
// hits no item empties the whole selection.
void SceneInteractor::select_at(osg::Camera* camera, double x, double y)
{
    ids_ = PickItemIds(camera, x, y);
    if (ids_.empty())
        scene_->clear_selection();
    else
        scene_->select(ids_.front());
}

bool SceneInteractor::context_menu_at(osg::Camera*, double, double)
{
    if (scene_->selection().empty())
        return false;
    const QString title = QStringLiteral("Topology selection");
    dmsObjectStore* store = dmsObjectStore::Current();
    // Checked here although create_objects checks it too: a false from that call can then be
    // reported as a failure, while models of another kind go on to the list of numbers.
    if (store && dynamic_cast<dmsRGK_XML_File*>(store->Root())) {
        if (!scene_->create_objects()) {
            Scene::message_box()(
                scene_->widget(), title,
                QStringLiteral("BUG: Something went wrong when creating objects from selected topology!"));
            return false;
        }
        Scene::message_box()(scene_->widget(), title,
                             QStringLiteral("Successfully created objects from selected topology!"));
        return true;
    }
    QStringList ids;
    for (std::uint32_t id : scene_->selection())
        ids << QString::number(id);
    Scene::message_box()(scene_->widget(), title, QStringLiteral("Selected ids: ") + ids.join(QStringLiteral(", ")));
    return true;
}

}  // namespace TopologySelection
}  // namespace Mekvora::Graphics
