// The drawings of the derived solids, the swept surfaces, the transformed copies and the MCT solids and
// lines, read from model text with a graphics workbench current: the wireframe layouts (counts from the
// construction rules), the groups, the highlight through the wireframe, the copies' lines and winding.
#include <gtest/gtest.h>

#include <osg/BoundingBox>
#include <osg/Uniform>

#include <algorithm>
#include <optional>
#include <sstream>

#include "geometry/cad/RGKXMLElements.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/ru/Builders.h"
#include "geometry/solids/SolidPrimitives.h"
#include "geometry/surfaces/Surface.h"
#include "graphics/DrawObjects.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SolidKindDrawing.h"
#include "graphics/FacetBatch.h"
#include "model/core/KernelSession.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

using namespace Mekvora::Graphics;
using namespace vectorplane_test;

namespace {

const char* kModel = "point O = point(0, 0, 0);\npoint A = point(-5, 0, 0);\npoint B = point(5, 0, 0);\n"
                     "node C = node(O, 0, 0, 0);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                     "vector ez = vector(0, 0, 1);\nplane yz = plane(ex, 0);\n"
                     "point Q1 = point(0, 0, 0);\npoint Q2 = point(1, 0, 0);\npoint Q3 = point(1, 1, 0);\n"
                     "point Q4 = point(0, 1, 0);\nlist Sq = list(Q1, Q2, Q3, Q4, Q1);\nline Square = polyLine(Sq);\n"
                     "point Z2 = point(0, 0, 2);\npoint Z10 = point(0, 0, 10);\n"
                     "solid Tube = sphereLine(A, B, 1 [m], density = 1);\n"
                     "solid Se = superellipsoid(C, 1 [m], 1 [m], 1 [m], 1, 2, density = 1);\n"
                     "solid Ex2 = extrude(Square, O, Z2, density = 1);\n"
                     "solid Ex10 = extrude(Square, O, Z10, density = 1);\n"
                     "point R0 = point(1, 0, 0);\npoint R1 = point(1, 0, 2);\npoint R2 = point(0, 0, 2);\n"
                     "list F = list(O, R0, R1, R2, O);\nline P = polyLine(F);\n"
                     "solid Rev = spin(P, ez, density = 1);\n"
                     "solid Rev100 = spin(P, ez, spinFi = 100 [deg], density = 1);\n"
                     "node D = node(R0, 0, 0, 0);\nsolid Ba = box(C, 1 [m], 1 [m], 1 [m]);\n"
                     "solid Bb = box(D, 1 [m], 1 [m], 1 [m]);\nlist AB = list(Ba, Bb);\n"
                     "solid U = union(AB, density = 1);\n"
                     "solid Mi = mirror(Ex2, yz);\nsolid MiMi = mirror(Mi, yz);\nsolid Mv = move(Mi, ex, 3 [m]);\n"
                     "solid MvU = move(U, ex, 3 [m]);\n"
                     "point S0 = point(2, 0, 0);\npoint S1 = point(2, 0, 1);\nlist SS = list(S0, S1);\n"
                     "line Side = polyLine(SS);\nsurface Rv = revolve(Side, ez);\n"
                     "point E1 = point(1, 0, 0);\nlist Seg = list(O, E1);\nline Unit = polyLine(Seg);\n"
                     "surface Es = extrude(Unit, ez, 10 [m]);\nsurface EsM = move(Es, ex, 1 [m]);\n"
                     "point Top = point(0, 0, 1);\nlist OT = list(O, Top);\nline Path = polyLine(OT);\n"
                     "line Thin = circle(O, ez, 0.05 [m]);\n"
                     "solid Sw = sweep(Thin, Path, density = 1000 [kg/m3]);\n"
                     "surface SwS = sweep(Thin, Path);\n";

struct DrawnModel : VectorPlaneModel {
    GraphicsWorkbench workbench;
    explicit DrawnModel(const std::string& text = kModel)
    {
        SetCurrentWorkbench(&workbench);
        InstallDrawObjectMakers();
        EXPECT_EQ(Read(text), 0) << Messages();
    }
    ~DrawnModel()
    {
        store.reset();
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetCurrentWorkbench(nullptr);
    }
    template <class T>
    T* Drawing(const std::string& name)
    {
        auto* object = Find<dmsImage>(name);
        return object ? dynamic_cast<T*>(object->DrawObject()) : nullptr;
    }
    osg::Group* Group(MekvoraScene::Layer layer, unsigned k) { return workbench.scene().group(layer, k); }
};

std::size_t vertexCount(const osg::Geometry& g)
{
    const auto* v = dynamic_cast<const osg::Vec3Array*>(g.getVertexArray());
    return v ? v->size() : 0;
}

std::size_t lineCount(const osg::Geometry& g)
{
    if (g.getNumPrimitiveSets() == 0)
        return 0;
    const auto* e = dynamic_cast<const osg::DrawElementsUInt*>(g.getPrimitiveSet(0));
    return e ? e->size() / 2 : 0;
}

// The colour a node is lit in: that of its highlight group.
osg::Vec4 wireColour(const osg::Node& node)
{
    osg::Vec4 v(-1, -1, -1, -1);
    for (unsigned i = 0; i < node.getNumParents(); ++i) {
        const osg::Group* parent = node.getParent(i);
        if (parent->getNumParents() == 0 || WireHighlightIn(parent->getParent(0), &node) != parent)
            continue;
        if (auto* set = parent->getStateSet())
            if (auto* u = set->getUniform("wireframe_color"))
                u->get(v);
    }
    return v;
}

}  // namespace

// r = 1, L = 10, n = 16: rings at x = ±5 (m = 2), four axial lines and four half circles of 9 points:
// 32 + 36 = 68 vertices and 32 + 4 + 32 = 68 lines; more rings for a long thin tube, at most 100.
TEST(SolidKindDrawing, TubeWireLayout)
{
    struct Case {
        double r, L;
        std::size_t vertices, lines;
    };
    const Case cases[] = {
        {1, 10, 68, 68}, {0.1, 10, 10 * 16 + 36, 10 * 16 + 4 + 32}, {1e-3, 10, 100 * 16 + 36, 100 * 16 + 4 + 32}};
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        BuildTubeWire(c.r, c.L, 16, *g);
        EXPECT_EQ(vertexCount(*g), c.vertices) << c.r;
        EXPECT_EQ(lineCount(*g), c.lines) << c.r;
    }
    // The drawn capsule: the first ring at x = -5, the cap reaching x = -6.
    DrawnModel model;
    auto* tube = model.Drawing<TubeDrawObject>("Tube");
    ASSERT_NE(tube, nullptr);
    const auto* v = static_cast<const osg::Vec3Array*>(tube->wire->getVertexArray());
    ASSERT_EQ(v->size(), 68u);
    EXPECT_FLOAT_EQ((*v)[0].x(), -5.f);
    float minX = 0;
    for (const osg::Vec3& p : *v)
        minX = std::min(minX, p.x());
    EXPECT_NEAR(minX, -6.f, 1e-5);
    EXPECT_GT(vertexCount(*tube->face_geometry()), 0u);
}

TEST(SolidKindDrawing, SuperEllipsoidWireHas402VerticesAnd484Lines)
{
    DrawnModel model;
    auto* se = model.Drawing<SuperEllipsoidDrawObject>("Se");
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(vertexCount(*se->wire), 402u);
    EXPECT_EQ(lineCount(*se->wire), 484u);
    const auto* v = static_cast<const osg::Vec3Array*>(se->wire->getVertexArray());
    EXPECT_FLOAT_EQ((*v)[400].z(), -1.f);
    EXPECT_FLOAT_EQ((*v)[401].z(), 1.f);
}

// A unit square (bounding-box norm √2): length 2 ≤ 2n gives two layers, length 10 gives ceil(10/(2√2)) + 1
// = 5 layers; each layer 4 straight edges (8 vertices, 4 lines), plus one line per corner.
TEST(SolidKindDrawing, ExtrusionLayersAndCornerLines)
{
    DrawnModel model;
    auto* e2 = model.Drawing<ExtrudeDrawObject>("Ex2");
    auto* e10 = model.Drawing<ExtrudeDrawObject>("Ex10");
    ASSERT_NE(e2, nullptr);
    ASSERT_NE(e10, nullptr);
    EXPECT_EQ(vertexCount(*e2->wire), 16u);
    EXPECT_EQ(lineCount(*e2->wire), 8u + 4u);
    EXPECT_EQ(vertexCount(*e10->wire), 40u);
    EXPECT_EQ(lineCount(*e10->wire), 20u + 4u);
    // The layers stand 2.5 apart, the whole spanning the length about the frame halfway between the ends.
    const auto* v = static_cast<const osg::Vec3Array*>(e10->wire->getVertexArray());
    EXPECT_NEAR((*v)[8].z() - (*v)[0].z(), 2.5f, 1e-5);
    EXPECT_NEAR((*v)[39].z() - (*v)[0].z(), 10.f, 1e-5);
    EXPECT_NEAR((*v)[0].z(), -5.f, 1e-5);
}

// The rectangle profile (4 straight edges: 8 vertices, 4 corners): a full turn has 5 copies and 4 gaps of
// arcs (7 new points and 8 chords per corner); 100° has 3 copies and 2 gaps.
TEST(SolidKindDrawing, RevolutionCopiesAndArcs)
{
    DrawnModel model;
    auto* full = model.Drawing<RevolveDrawObject>("Rev");
    auto* part = model.Drawing<RevolveDrawObject>("Rev100");
    ASSERT_NE(full, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(vertexCount(*full->wire), 5u * 8 + 4u * 4 * 7);
    EXPECT_EQ(lineCount(*full->wire), 5u * 4 + 4u * 4 * 8);
    EXPECT_EQ(vertexCount(*part->wire), 3u * 8 + 2u * 4 * 7);
    EXPECT_EQ(lineCount(*part->wire), 3u * 4 + 2u * 4 * 8);
    // Every vertex keeps its distance from the axis (the global z axis; the vertices are in the profile's frame).
    const auto* v = static_cast<const osg::Vec3Array*>(part->wire->getVertexArray());
    const osg::Matrixd m = part->wire_transform->getMatrix();
    for (std::size_t i = 0; i < 8; ++i) {
        const osg::Vec3 p = (*v)[i] * m, q = (*v)[8 + i] * m;
        EXPECT_NEAR(std::hypot(p.x(), p.y()), std::hypot(q.x(), q.y()), 1e-5);
        EXPECT_NEAR(p.z(), q.z(), 1e-5);
    }
}

// The union's lines are every triangle edge once: a closed triangle mesh has 3F/2 edges.
TEST(SolidKindDrawing, FacetedSolidShowsEveryTriangleEdgeOnce)
{
    DrawnModel model;
    auto* u = model.Drawing<FacetsDrawObject>("U");
    ASSERT_NE(u, nullptr);
    const std::size_t triangles = vertexCount(*u->face_geometry()) / 3;
    ASSERT_GT(triangles, 0u);
    EXPECT_EQ(lineCount(*u->wire), triangles * 3 / 2);
}

// A mirror of the extrusion: reversed winding, a deep copy of the extrusion's layered lines; a mirror of that
// mirror is not mirrored; a move of a mirror stays mirrored; a copy of a faces-only union shows its faces in
// both groups.
TEST(SolidKindDrawing, TransformedCopiesTakeTheirSourcesLines)
{
    DrawnModel model;
    auto* mi = model.Drawing<TransformDrawObject>("Mi");
    auto* mimi = model.Drawing<TransformDrawObject>("MiMi");
    auto* mv = model.Drawing<TransformDrawObject>("Mv");
    auto* mvu = model.Drawing<TransformDrawObject>("MvU");
    auto* ex = model.Drawing<ExtrudeDrawObject>("Ex2");
    ASSERT_TRUE(mi && mimi && mv && mvu && ex);
    EXPECT_TRUE(mi->mirrored);
    EXPECT_FALSE(mimi->mirrored);
    EXPECT_TRUE(mv->mirrored);
    EXPECT_EQ(mi->kind, TransformDrawObject::Mirror);
    EXPECT_EQ(mv->kind, TransformDrawObject::Move);
    ASSERT_TRUE(mi->has_source_lines);
    EXPECT_NE(mi->wire.get(), ex->wire.get());
    EXPECT_NE(mi->wire->getVertexArray(), ex->wire->getVertexArray());
    EXPECT_EQ(vertexCount(*mi->wire), vertexCount(*ex->wire));
    EXPECT_EQ(lineCount(*mi->wire), lineCount(*ex->wire));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 11)->containsNode(mi->wire_transform.get()));
    // Reversed winding: the first triangle of the mirror's faces runs the other way round.
    const auto* f = static_cast<const osg::Vec3Array*>(mi->face_geometry->getVertexArray());
    const auto* g = static_cast<const osg::Vec3Array*>(ex->face_geometry()->getVertexArray());
    ASSERT_TRUE(f && g && f->size() >= 3 && g->size() >= 3);
    EXPECT_EQ((*f)[0], (*g)[0]);
    EXPECT_EQ((*f)[1], (*g)[2]);
    EXPECT_EQ((*f)[2], (*g)[1]);

    EXPECT_FALSE(mvu->has_source_lines);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 10)->containsNode(mvu->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 11)->containsNode(mvu->face_transform.get()));

    // The copy's colour goes to its faces and copied lines; the private source drawing keeps its own.
    model.Find<dmsImage>("Mi")->cachedColor = 0x0000FF00u;
    mi->update_color();
    const auto* colours = static_cast<const osg::Vec4Array*>(mi->wire->getColorArray());
    ASSERT_TRUE(colours && !colours->empty());
    EXPECT_EQ((*colours)[0], ColorRefToVec4(0x0000FF00u, 1));
}

// Moving the source moves the copy at its next update.
TEST(SolidKindDrawing, ACopyFollowsItsSource)
{
    DrawnModel model("");
    TestPoint* centre = model.AddPoint("M", {0, 0, 0});
    ASSERT_EQ(model.Read("vector ex = vector(1, 0, 0);\nsolid S = sphere(M, 1 [m]);\n"
                         "solid T = move(S, ex, 2 [m]);\n"),
              0)
        << model.Messages();
    auto* t = model.Drawing<TransformDrawObject>("T");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->has_source_lines);
    EXPECT_NEAR(t->face_transform->getMatrix().getTrans().x(), 2, 1e-9);
    centre->position = {1, 0, 0};
    ASSERT_TRUE(model.Find<dmsSolid>("T")->BringUpToDate());
    t->update();
    EXPECT_NEAR(t->face_transform->getMatrix().getTrans().x(), 3, 1e-9);
    EXPECT_NEAR(t->wire_transform->getMatrix().getTrans().x(), 3, 1e-9);
}

// A cylinder moved whole keeps its shape's triangles; one whose height changes is drawn at its new height, faces
// and wire (from z = 0 to the new length 5 along its axis).
TEST(SolidKindDrawing, APrimitiveKeepsItsShapeWhenMovedAndRebuildsItWhenItsSizeChanges)
{
    DrawnModel model("");
    TestPoint* bottom = model.AddPoint("M", {0, 0, 0});
    TestPoint* top = model.AddPoint("N", {0, 0, 2});
    ASSERT_EQ(model.Read("solid Cyl = cylinder(M, N, 0.5 [m]);\n"), 0) << model.Messages();
    auto* cyl = model.Drawing<PrimitiveDrawObject>("Cyl");
    ASSERT_NE(cyl, nullptr);
    auto* drawable = static_cast<osg::ShapeDrawable*>(cyl->faces.get());
    auto span = [](const osg::Array* array) {
        const auto* v = static_cast<const osg::Vec3Array*>(array);
        float lo = 1e9f, hi = -1e9f;
        for (const osg::Vec3& p : *v) {
            lo = std::min(lo, p.z());
            hi = std::max(hi, p.z());
        }
        return std::pair{lo, hi};
    };
    const osg::Array* before = drawable->getVertexArray();
    ASSERT_NE(before, nullptr);
    EXPECT_NEAR(span(before).second, 2, 1e-5);

    bottom->position = {1, 0, 0};
    top->position = {1, 0, 2};
    ASSERT_TRUE(model.Find<dmsSolid>("Cyl")->BringUpToDate());
    cyl->update();
    EXPECT_NEAR(cyl->face_transform->getMatrix().getTrans().x(), 1, 1e-9);
    EXPECT_EQ(drawable->getVertexArray(), before);

    top->position = {1, 0, 5};
    ASSERT_TRUE(model.Find<dmsSolid>("Cyl")->BringUpToDate());
    cyl->update();
    const auto faces = span(drawable->getVertexArray());
    EXPECT_NEAR(faces.first, 0, 1e-5);
    EXPECT_NEAR(faces.second, 5, 1e-5);
    const auto wire = span(cyl->wire->getVertexArray());
    EXPECT_NEAR(wire.first, 0, 1e-5);
    EXPECT_NEAR(wire.second, 5, 1e-5);
}

// Surfaces: an open profile (one straight edge) turned a full turn: 5 copies of 2 vertices and arcs from both
// ends; the unit segment extruded 10: 6 copies 2 apart and a ruling from each end.
TEST(SolidKindDrawing, SurfacesOfRotationAndExtrusion)
{
    DrawnModel model;
    auto* rv = model.Drawing<RotationSurfaceDrawObject>("Rv");
    auto* es = model.Drawing<ExtrudeSurfaceDrawObject>("Es");
    ASSERT_NE(rv, nullptr);
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(vertexCount(*rv->wire), 5u * 2 + 4u * 2 * 7);
    EXPECT_EQ(lineCount(*rv->wire), 5u * 1 + 4u * 2 * 8);
    EXPECT_EQ(vertexCount(*es->wire), 12u);
    EXPECT_EQ(lineCount(*es->wire), 6u + 2u);
    const auto* v = static_cast<const osg::Vec3Array*>(es->wire->getVertexArray());
    EXPECT_NEAR((*v)[2].z() - (*v)[0].z(), 2.f, 1e-5);

    // Groups 7, 8 and label group 5; the wireframe keeps its mask.
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 7)->containsNode(rv->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 8)->containsNode(rv->wire_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 5)->containsNode(rv->label.get()));
    rv->wire_transform->setNodeMask(0x10);
    rv->update_node_mask();
    EXPECT_EQ(rv->face_transform->getNodeMask(), 2u);
    EXPECT_EQ(rv->wire_transform->getNodeMask(), 0x10u);

    // A moved copy of the extruded surface copies its lines.
    auto* esm = model.Drawing<TransformDrawObject>("EsM");
    ASSERT_NE(esm, nullptr);
    EXPECT_TRUE(esm->surface);
    EXPECT_EQ(lineCount(*esm->wire), 8u);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 8)->containsNode(esm->wire_transform.get()));

    // Hiding and showing moves the three nodes out of their groups and back.
    model.Find<dmsImage>("Rv")->cachedVisible = false;
    rv->attach();
    EXPECT_FALSE(model.Group(MekvoraScene::Model, 7)->containsNode(rv->face_transform.get()));
    EXPECT_FALSE(model.Group(MekvoraScene::Labels, 5)->containsNode(rv->label.get()));
    model.Find<dmsImage>("Rv")->cachedVisible = true;
    rv->attach();
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 8)->containsNode(rv->wire_transform.get()));
}

struct SurfaceCheck {
    const char* statement;
    int group, code;
};

TEST(SolidKindDrawing, SurfaceChecks)
{
    const SurfaceCheck cases[] = {
        {"surface X = revolve(Side, ez, spinFis = 7);", 14, 15},
        {"surface X = revolve(Side, ez, spinFis = 0);", 14, 15},
        {"surface X = revolve(Side, ez, spinV0s = ez);", 14, 16},
        {"scalar dt = 2 [s];\nsurface X = extrude(Unit, ez, dt);", 5, 103},
    };
    for (const SurfaceCheck& c : cases) {
        DrawnModel model;
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
        auto* x = model.Find<dmsImage>("X");
        EXPECT_TRUE(!x || !x->DrawObject()) << c.statement;
    }
    DrawnModel model;
    model.ClearCodes();
    EXPECT_EQ(model.Read("surface X = revolve(Side, ez, spinFis = 4);\n"), 0) << model.Messages();
}

// A sweep along an open path: the body's edges and three sections, at z = 0.25, 0.5 and 0.75 of the path.
TEST(SolidKindDrawing, SweepShowsThreeSections)
{
    DrawnModel model;
    for (const char* name : {"Sw", "SwS"}) {
        auto* object = model.Find<dmsImage>(name);
        ASSERT_NE(object, nullptr);
        osg::Geometry* wire = nullptr;
        if (auto* s = dynamic_cast<SolidSweepDrawObject*>(object->DrawObject()))
            wire = s->wire.get();
        else if (auto* s = dynamic_cast<SurfaceSweepDrawObject*>(object->DrawObject()))
            wire = s->wire.get();
        ASSERT_NE(wire, nullptr) << name;
        const auto* v = static_cast<const osg::Vec3Array*>(wire->getVertexArray());
        ASSERT_NE(v, nullptr);
        for (float z : {0.25f, 0.5f, 0.75f}) {
            const auto n = std::count_if(v->begin(), v->end(), [&](const osg::Vec3& p) {
                return std::fabs(p.z() - z) < 1e-4 && std::fabs(std::hypot(p.x(), p.y()) - 0.05f) < 1e-4;
            });
            EXPECT_GE(n, 3) << name << " z = " << z;
        }
    }
}

// Every kind highlights through its wireframe (groups 12 for solids, 9 for surfaces; pure red) and gives it
// back; the faces keep their colour.
TEST(SolidKindDrawing, EveryKindHighlightsThroughItsWireframe)
{
    DrawnModel model;
    for (const char* name : {"Tube", "Se", "Ex2", "Rev", "U", "Mi", "MvU", "Rv", "Es", "EsM", "Sw", "SwS"}) {
        auto* object = model.Find<dmsImage>(name);
        ASSERT_NE(object, nullptr) << name;
        DrawObjectBase* d = object->DrawObject();
        ASSERT_NE(d, nullptr) << name;
        osg::Node* node = nullptr;
        unsigned group = 12;
        if (auto* s = dynamic_cast<SolidDrawObject*>(d)) {
            node = s->wire_transform.get();
        } else if (auto* t = dynamic_cast<TransformDrawObject*>(d)) {
            node = t->has_source_lines ? static_cast<osg::Node*>(t->wire_transform.get()) : t->face_transform.get();
            group = t->surface ? 9 : 12;
        } else if (auto* s = dynamic_cast<SheetDrawObject*>(d)) {
            node = s->wire_transform.get();
            group = s->surface ? 9 : 12;
        }
        ASSERT_NE(node, nullptr) << name;
        model.workbench.set_highlighted(d);
        EXPECT_NE(WireHighlightIn(model.Group(MekvoraScene::Model, group), node), nullptr) << name;
        EXPECT_EQ(wireColour(*node), osg::Vec4(1, 0, 0, 1)) << name;
        model.workbench.set_highlighted(nullptr);
        EXPECT_EQ(WireHighlightIn(model.Group(MekvoraScene::Model, group), node), nullptr) << name;
        EXPECT_EQ(wireColour(*node), osg::Vec4(-1, -1, -1, -1)) << name;
    }
}

// MCT: a solid's mesh and its triangle edges, the label at the mean vertex moved with the frame; a solid
// given as a copy of a template draws the template's mesh; a missing record logs (8,0) and draws nothing; an
// empty mesh puts the label at the frame's origin.
TEST(SolidKindDrawing, MCTSolidsAndLines)
{
    DrawnModel model("");
    MCTDocument document;
    MCT::Solid tetra;
    tetra.name = "T";
    tetra.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    tetra.faces = {{1, 3, 2}, {1, 2, 4}, {1, 4, 3}, {2, 3, 4}};
    document.solidsById[1] = tetra;
    document.templateSolids["tpl"] = tetra;
    MCT::ElementRef ref;
    ref.name = "copy";
    ref.templateName = "tpl";
    document.solidRefsById[2] = ref;
    document.solidsById[3] = MCT::Solid{};
    MCT::Line polyline;
    polyline.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    document.linesById[4] = polyline;

    auto add = [&](dmsPassport* o, const std::string& name) {
        model.root->AddChild(o, false, false);
        EXPECT_EQ(dmsNameTable::Register(model.root->EnsureNameTable(), name, o, true), 0);
        model.store->objectList.Append(o);
    };
    auto* own = new dmsMCT_Solid({&document, 1, MCT_Detail::LinkKind::Element});
    own->m_LSK_in_SKP.origin = {10, 0, 0};
    add(own, "Own");
    add(new dmsMCT_Solid({&document, 2, MCT_Detail::LinkKind::Reference}), "Copy");
    add(new dmsMCT_Solid({&document, 99, MCT_Detail::LinkKind::Element}), "Missing");
    add(new dmsMCT_Solid({&document, 3, MCT_Detail::LinkKind::Element}), "Empty");
    add(new dmsMCT_Line({&document, 4, MCT_Detail::LinkKind::Element}), "Poly");
    for (const char* name : {"Own", "Copy", "Missing", "Empty", "Poly"})
        model.Find<dmsImage>(name)->cachedVisible = true;
    model.ClearCodes();
    DrawStoreMCTObjects();

    auto* s = model.Drawing<MCTSolidDrawObject>("Own");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(lineCount(*s->edge_geometry), 6u);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 10)->containsNode(s->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 11)->containsNode(s->edge_transform.get()));
    EXPECT_EQ(s->label->getPosition(), osg::Vec3(10.25f, 0.25f, 0.25f));
    auto* copy = model.Drawing<MCTSolidDrawObject>("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(lineCount(*copy->edge_geometry), 6u);
    EXPECT_EQ(model.Find<dmsImage>("Missing")->DrawObject(), nullptr);
    EXPECT_TRUE(model.Logged(8, 0)) << model.Messages();
    auto* empty = model.Drawing<MCTSolidDrawObject>("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label->getPosition(), osg::Vec3(0, 0, 0));

    // The solid highlights through its edges; the line only recolours and turns its label bold.
    model.workbench.set_highlighted(s);
    EXPECT_NE(WireHighlightIn(model.Group(MekvoraScene::Model, 12), s->edge_transform.get()), nullptr);
    EXPECT_EQ(wireColour(*s->edge_transform), osg::Vec4(1, 0, 0, 1));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(WireHighlightIn(model.Group(MekvoraScene::Model, 12), s->edge_transform.get()), nullptr);
    auto* line = model.Drawing<MCTLineDrawObject>("Poly");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 3)->containsNode(line->transform.get()));
    EXPECT_EQ(line->label->getPosition(), osg::Vec3(4.f / 3, 2.f / 3, 0));
    model.workbench.set_highlighted(line);
    const auto* colours = static_cast<const osg::Vec4Array*>(line->geometry->getColorArray());
    ASSERT_TRUE(colours && !colours->empty());
    EXPECT_EQ((*colours)[0], osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(line->label->getFont(), model.workbench.resources().bold_font.get());
    model.workbench.set_highlighted(nullptr);

    // A hidden label comes back at the next node mask.
    s->show_label(false);
    EXPECT_EQ(s->label->getNodeMask(), 0u);
    s->update_node_mask();
    EXPECT_TRUE(s->label_shown);
}

// A solid link is drawn like an extrusion from its own wireframe record: the stadium of radius 0.5 about the
// centres (0, 0, 0) and (2, 0, 0), 0.1 thick along z (no longer than twice the section's size: two layers), its
// four edges' corners joined across; the whole spans the stadium's extent.
TEST(SolidKindDrawing, SolidLinkShowsTwoLayersOfItsSectionAndTheCornerLines)
{
    DrawnModel model("point A = point(0, 0, 0);\npoint B = point(2, 0, 0);\nvector ez = vector(0, 0, 1);\n"
                     "solid L = link(A, B, 0.5 [m], 0.5 [m], 0.1 [m], ez, density = 1000 [kg/m3]);\n");
    auto* link = model.Drawing<ExtrudeDrawObject>("L");
    ASSERT_NE(link, nullptr);
    const auto* v = static_cast<const osg::Vec3Array*>(link->wire->getVertexArray());
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->size() % 2, 0u);
    const std::size_t perLayer = v->size() / 2;
    // Each layer's lines, and one line from each of the four corners to the far end.
    ASSERT_GE(lineCount(*link->wire), 4u);
    EXPECT_EQ((lineCount(*link->wire) - 4) % 2, 0u);
    const osg::Matrixd m = link->wire_transform->getMatrix();
    osg::BoundingBox box;
    for (std::size_t i = 0; i < v->size(); ++i) {
        const osg::Vec3 p = (*v)[i] * m;
        box.expandBy(p);
        // The two layers are the end planes z = -0.05 and z = 0.05.
        EXPECT_NEAR(std::fabs(p.z()), 0.05f, 1e-5) << i;
        // Vertex i of the first layer and its copy in the second stand over each other.
        if (i < perLayer) {
            const osg::Vec3 q = (*v)[i + perLayer] * m;
            EXPECT_NEAR(p.x(), q.x(), 1e-5);
            EXPECT_NEAR(p.y(), q.y(), 1e-5);
            EXPECT_NEAR(std::fabs(q.z() - p.z()), 0.1f, 1e-5);
        }
    }
    EXPECT_NEAR(box.xMin(), -0.5f, 1e-4);
    EXPECT_NEAR(box.xMax(), 2.5f, 1e-4);
    EXPECT_NEAR(box.yMin(), -0.5f, 1e-4);
    EXPECT_NEAR(box.yMax(), 0.5f, 1e-4);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 11)->containsNode(link->wire_transform.get()));
}

// A mirror whose first parameter is no solid is refused by the reader (its binding would fail with (5,1) were it
// reached): nothing is made or drawn for it, the rest of the model stays drawn.
TEST(SolidKindDrawing, AMirrorOfNoSolidIsRefusedAndTheRestStaysDrawn)
{
    DrawnModel model;
    EXPECT_NE(model.Read("solid X = mirror(C, yz);\n"), 0);
    auto* x = model.Find<dmsImage>("X");
    EXPECT_TRUE(!x || !x->DrawObject());
    auto* ex = model.Drawing<ExtrudeDrawObject>("Ex2");
    ASSERT_NE(ex, nullptr);
    EXPECT_TRUE(ex->attached);
}

// A function surface is drawn by the static-surface kind: faces made once, one transform in the faces' and the
// lines' groups (7 and 8) that carries the highlight (group 9), the label at the frame's origin in label group 5.
TEST(SolidKindDrawing, AStaticSurfaceIsFacetedOnceAndOnlyMoved)
{
    DrawnModel model("point P = point(1, 2, 3);\nnode C = node(P, 0, 0, 0);\nfunction f(x[m], y[m]) = #x;\n"
                     "surface Fs = functionXY(C, f, n1 = 3, n2 = 3);\n");
    auto* fs = model.Drawing<StaticSurfaceDrawObject>("Fs");
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->wire, fs->face_geometry);
    EXPECT_GT(vertexCount(*fs->face_geometry), 0u);
    EXPECT_GT(fs->face_geometry->getNumPrimitiveSets(), 0u);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 7)->containsNode(fs->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 8)->containsNode(fs->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 5)->containsNode(fs->label.get()));
    EXPECT_EQ(fs->face_transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));
    EXPECT_EQ(fs->label->getPosition(), osg::Vec3(1, 2, 3));

    // Updates move it; the faces keep their arrays.
    const osg::Array* faces = fs->face_geometry->getVertexArray();
    fs->update();
    fs->refresh();
    fs->attach();
    EXPECT_EQ(fs->face_geometry->getVertexArray(), faces);

    model.workbench.set_highlighted(fs);
    EXPECT_NE(WireHighlightIn(model.Group(MekvoraScene::Model, 9), fs->face_transform.get()), nullptr);
    EXPECT_EQ(wireColour(*fs->face_transform), osg::Vec4(1, 0, 0, 1));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(WireHighlightIn(model.Group(MekvoraScene::Model, 9), fs->face_transform.get()), nullptr);

    model.Find<dmsImage>("Fs")->cachedVisible = false;
    fs->attach();
    EXPECT_FALSE(model.Group(MekvoraScene::Model, 7)->containsNode(fs->face_transform.get()));
    EXPECT_FALSE(model.Group(MekvoraScene::Model, 8)->containsNode(fs->face_transform.get()));
    EXPECT_FALSE(model.Group(MekvoraScene::Labels, 5)->containsNode(fs->label.get()));
}

// A point's kernel body is one vertex at the origin of its frame; without a kernel the point is named in (9,11).
TEST(SolidKindDrawing, APointsKernelBodyIsOneVertexAtItsOrigin)
{
    DrawnModel model("point P = point(1, 2, 3);\n");
    auto* point = model.Find<dmsPassport>("P");
    ASSERT_NE(point, nullptr);
    const std::optional<RGK::Topols::Body> body = MakePointRgkBody(*point);
    ASSERT_TRUE(body.has_value());
    const auto vertices = body->GetVertices();
    ASSERT_EQ(vertices.size(), 1u);

    PublishKernelContextPointer(nullptr);
    const std::size_t logged = MessageLog::instance().entries().size();
    EXPECT_FALSE(MakePointRgkBody(*point).has_value());
    model.store->MakeCurrent();
    const std::vector<LogMessage>& entries = MessageLog::instance().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().group, 9);
    EXPECT_EQ(entries.back().code, 11);
}

// Imported bodies take the drawings of their kinds: a sheet the static surface's, a solid the edge solid's.
TEST(SolidKindDrawing, ImportedSurfacesAndSolidsGetTheirKindsDrawings)
{
    DrawnModel model("point P = point(0, 0, 0);\n");
    const RGK::Common::Context* context = SolidKernelContext();
    ASSERT_NE(context, nullptr);
    RGK::Topols::Body sheet;
    ASSERT_EQ(ru::make_plane_sheet_body(*context, 2, 3, sheet), RGK::Common::Success);
    auto* surface = new dmsRGK_XML_Surface(sheet);
    model.root->AddChild(surface, false, false);
    model.store->objectList.Append(surface);
    surface->RebuildDrawing(*surface);
    auto* drawn = dynamic_cast<StaticSurfaceDrawObject*>(surface->DrawObject());
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(vertexCount(*drawn->face_geometry), 0u);

    auto* solid = new dmsRGK_XML_Solid(sheet);
    model.root->AddChild(solid, false, false);
    model.store->objectList.Append(solid);
    solid->RebuildDrawing(*solid);
    EXPECT_NE(dynamic_cast<SolidEdgesDrawObject*>(solid->DrawObject()), nullptr);
}

namespace {

std::vector<osg::Vec3> verticesOf(const osg::Geometry* g)
{
    const auto* v = g ? dynamic_cast<const osg::Vec3Array*>(g->getVertexArray()) : nullptr;
    return v ? std::vector<osg::Vec3>(v->begin(), v->end()) : std::vector<osg::Vec3>{};
}

// What a drawing shows: faces and wireframe of every faceted solid and copy of the model text.
std::vector<std::vector<osg::Vec3>> drawnGeometry(DrawnModel& model)
{
    std::vector<std::vector<osg::Vec3>> out;
    for (const char* name : {"Tube", "Se", "Ex2", "Rev", "U", "Sw"}) {
        auto* d = model.Drawing<FacetedSolidDrawObject>(name);
        EXPECT_NE(d, nullptr) << name;
        out.push_back(d ? verticesOf(d->face_geometry()) : std::vector<osg::Vec3>{});
        out.push_back(d ? verticesOf(d->wire.get()) : std::vector<osg::Vec3>{});
    }
    for (const char* name : {"Mi", "Mv"}) {
        auto* d = model.Drawing<TransformDrawObject>(name);
        EXPECT_NE(d, nullptr) << name;
        out.push_back(d ? verticesOf(d->face_geometry.get()) : std::vector<osg::Vec3>{});
    }
    return out;
}

struct BatchedModel : DrawnModel {
    BatchedModel() : DrawnModel("") {}
};

}  // namespace

// Read while a drawing batch is open (as a project's reading does), the faces are meshed on other threads and
// finished when the batch closes: the same triangles and lines, vertex for vertex, as drawings made at once.
TEST(SolidKindDrawing, DrawingsFinishedWhenTheBatchClosesAreThoseMadeAtOnce)
{
    std::vector<std::vector<osg::Vec3>> atOnce;
    {
        DrawnModel model;
        atOnce = drawnGeometry(model);
    }
    for (const auto& g : atOnce)
        ASSERT_FALSE(g.empty());
    BatchedModel model;
    OpenFacetBatch();
    OpenFacetBatch();  // nested: only the outermost close finishes
    ASSERT_EQ(model.Read(kModel), 0) << model.Messages();
    EXPECT_TRUE(verticesOf(model.Drawing<FacetedSolidDrawObject>("Se")->face_geometry()).empty());
    CloseFacetBatch();
    EXPECT_TRUE(FacetBatchOpen());
    CloseFacetBatch();
    EXPECT_FALSE(FacetBatchOpen());
    EXPECT_EQ(drawnGeometry(model), atOnce);
}

// A drawing that goes away while its faces are being made is forgotten: closing the batch afterwards touches
// nothing of it. The second request of one drawing replaces its first.
TEST(SolidKindDrawing, ADrawingGoneBeforeTheBatchClosesIsForgotten)
{
    {
        BatchedModel model;
        OpenFacetBatch();
        ASSERT_EQ(model.Read(kModel), 0) << model.Messages();
        model.store.reset();  // every drawing deleted with its objects
        CloseFacetBatch();
    }
    DrawnModel model;
    const RGK::Topols::Body body = model.Find<dmsSolid>("Ba")->get_rgk_body_in_LSK();
    int first = 0, second = 0, cancelled = 0;
    std::size_t triangles = 0;
    const int owner = 0, other = 0;
    OpenFacetBatch();
    DeferFacets(&owner, body, false, [&](const FacetArrays&) { ++first; });
    DeferFacets(&owner, body, false, [&](const FacetArrays& a) {
        ++second;
        triangles = a.made ? a.vertices->size() / 3 : 0;
    });
    DeferFacets(&other, body, false, [&](const FacetArrays&) { ++cancelled; });
    CancelFacets(&other);
    CloseFacetBatch();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(triangles, 12u);  // a box: six faces of two triangles
}
