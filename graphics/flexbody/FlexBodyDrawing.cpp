/*
 * Draws a flexible body as one vertex array shared by three geometries (faces, face outlines,
 * beams) and plays its mode shapes on that drawing. Positions and colours live in the body;
 * update() refreshes them there and then copies them into the OSG arrays. While a
 * ShapeVisualization exists, it writes the body's positions and colours itself, and the count kept
 * by SetModeViewActive makes update() skip its own computation and just copy. The index lists are
 * built once in the constructor, so the vertex count must stay as it was then.
 */
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "graphics/StoreCast.h"

#include <osg/LineWidth>
#include <osgUtil/SmoothingVisitor>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/Rotation.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/dmsFlexBody.h"
#include "graphics/MekvoraScene.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

// How many mode-shape displays drive each body. A count, not a mark: a display made for a new body at the
// address of one just deleted may come before the old display goes.
std::unordered_map<const dmsFlexBody*, int>& modeViewBodies()
{
    // Built at the first call and shared by ModeViewActive and SetModeViewActive. The keys serve
    // as addresses and are not dereferenced here, so a key may outlive its body.
    static std::unordered_map<const dmsFlexBody*, int> bodies;
    return bodies;
}

// Copies the indices into an OSG primitive set. An empty list gives an empty set, which draws
// nothing, so callers need no special case.
osg::ref_ptr<osg::DrawElementsUInt> elementsOf(GLenum mode, const std::vector<std::uint32_t>& indices)
{
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(mode);
    list->reserve(indices.size());
    for (std::uint32_t i : indices)
        list->push_back(i);
    return list;
}

}  // namespace

// Red sits in the lowest byte and the top byte is ignored: 0x000080FF gives red 255/255 = 1, green
// 128/255 = 0.502, blue 0.
osg::Vec4 NodeColour(std::uint32_t c)
{
    auto channel = [](std::uint32_t v) { return std::clamp(static_cast<float>(v & 255u) / 255.0f, 0.0f, 1.0f); };
    return {channel(c), channel(c >> 8), channel(c >> 16), 1.0f};
}

bool ModeViewActive(const dmsFlexBody* body) { return modeViewBodies().count(body) != 0; }

// Calls must come in pairs. With two displays of one body the count is 2; when the first goes it
// falls to 1 and the body stays in mode view. Clearing a body that has no entry does nothing.
void SetModeViewActive(const dmsFlexBody* body, bool active)
{
    auto& bodies = modeViewBodies();
    if (active) {
        ++bodies[body];
        return;
    }
    const auto it = bodies.find(body);
    // The entry has to go at zero, because ModeViewActive asks whether the key is present and does
    // not look at the count.
    if (it != bodies.end() && --it->second <= 0)
        bodies.erase(it);
}

// Stores the chosen kind in the results before looking the field up, so an unknown kind returns
// false with the colours untouched but the kind already changed.
bool UpdateFlexBodyColours(dmsFlexBody& body)
{
    FlexBodyDisplaySettings& s = body.DisplaySettings();
    FlexBody::FlexResultFields& results = body.ResultFields();
    FlexVertexColors& colours = body.VertexColours();
    const auto kind = static_cast<FlexBody::FieldKind>(s.fieldId);
    results.resultFieldKind = kind;
    FlexBody::Field* field = results.FieldOf(kind);
    if (!field)
        return false;
    field->Compute();
    // A copy, because the manual range clamps the values in place and the field must keep its
    // computed ones.
    std::vector<double> values = field->values;
    if (s.palette == FlexVertexColors::OwnColour || colours.Colours().size() != values.size())
        colours.Fill(body.Color());
    if (s.manualRange) {
        // Values beyond the range take the colour of its nearer end.
        const double top = s.maximum, bottom = s.minimum;
        // The bounds are sorted first since std::clamp is undefined for a lower bound above the
        // upper. With maximum 2 and minimum 5 a value of 7 becomes 5, while ColourByRange still
        // receives the ends in the order entered.
        for (double& v : values)
            v = std::clamp(v, std::min(top, bottom), std::max(top, bottom));
        colours.ColourByRange(values, top, bottom, s.palette);
        return true;
    }
    // Starting from the infinities lets the first finite value set both extremes. A NaN fails both
    // comparisons and leaves them as they are.
    double top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
    for (double v : values) {
        top = std::max(top, v);
        bottom = std::min(bottom, v);
    }
    if (!values.empty())
        colours.ColourByRange(values, top, bottom, s.palette);
    s.maximum = top;
    s.minimum = bottom;
    return true;
}

// Works in two passes, one to count for the reservations and one to fill. A face of d nodes gives
// d - 2 triangles and d segments: nodes 10, 11, 12, 13 give (10, 11, 12) and (10, 12, 13), and the
// outline 10-11, 11-12, 12-13, 13-10.
FlexMeshIndices BuildFlexMeshIndices(const std::vector<std::int32_t>& face_nodes,
                                     const std::vector<std::int32_t>& face_offsets,
                                     const std::vector<std::int32_t>& face_sizes, std::size_t node_count)
{
    FlexMeshIndices out;
    const std::size_t faces = std::min(face_offsets.size(), face_sizes.size());
    std::size_t a = 0, b = 0, c = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        const std::int32_t d = face_sizes[f];
        // Faces dropped later are counted here too, which merely reserves more than needed.
        // Negative sizes match neither branch, so the casts to an unsigned type never see them.
        if (d > 2) {
            a += static_cast<std::size_t>(d - 2);
            b += static_cast<std::size_t>(d);
        } else if (d == 2) {
            c += 2;
        }
    }
    out.triangles.reserve(3 * a);
    out.outlines.reserve(2 * b);
    out.beams.reserve(2 * c);
    for (std::size_t f = 0; f < faces; ++f) {
        const std::int32_t d = face_sizes[f];
        // Held in 64 bits so that the sum s + d below cannot overflow for a large offset.
        const std::int64_t s = face_offsets[f];
        if (d <= 1)
            continue;
        // A face reaching past the node table or naming a node that does not exist is left out.
        bool valid = s >= 0 && s + d <= static_cast<std::int64_t>(face_nodes.size());
        // With the range check failed the loop does not run, so no entry outside the table is
        // read; it also ends at the first bad node.
        for (std::int32_t i = 0; valid && i < d; ++i) {
            const std::int32_t v = face_nodes[static_cast<std::size_t>(s + i)];
            valid = v >= 0 && static_cast<std::size_t>(v) < node_count;
        }
        if (!valid) {
            // Counts faces rejected for a bad range or node; those of one node or fewer were
            // passed over above and do not count.
            ++out.dropped;
            continue;
        }
        auto node = [&](std::int32_t i) {
            return static_cast<std::uint32_t>(face_nodes[static_cast<std::size_t>(s + i)]);
        };
        if (d == 2) {
            out.beams.push_back(node(0));
            out.beams.push_back(node(1));
            continue;
        }
        // The fan from node 0 covers a convex face exactly; for a concave one, triangles can reach
        // outside the outline.
        for (std::int32_t i = 0; i + 2 < d; ++i)
            out.triangles.insert(out.triangles.end(), {node(0), node(i + 1), node(i + 2)});
        for (std::int32_t i = 0; i + 1 < d; ++i)
            out.outlines.insert(out.outlines.end(), {node(i), node(i + 1)});
        out.outlines.insert(out.outlines.end(), {node(d - 1), node(0)});
    }
    return out;
}

// ---- the drawing ----

FlexBodyDrawObject::FlexBodyDrawObject(dmsFlexBody* b)
    : LitDrawObject(b), surface(new osg::Geometry), outlines(new osg::Geometry), beams(new osg::Geometry),
      shaded_transform(new osg::MatrixTransform), line_transform(new osg::MatrixTransform),
      vertices(new osg::Vec3Array), colours(new osg::Vec4Array), line_colour(new osg::Vec4Array),
      wrapper(new PtrWrapper(b))
{
    MakeTextLabel(label, b->GetName(), 5, 15);
    surface->setUserData(wrapper.get());
    // The arrays are rewritten while the scene runs: DYNAMIC keeps OSG's threaded drawing from
    // overlapping the next update, and buffer objects are uploaded again after dirty(), whereas a
    // display list would keep the old shape.
    for (osg::Geometry* g : {surface.get(), outlines.get(), beams.get()}) {
        g->setDataVariance(osg::Object::DYNAMIC);
        g->setUseDisplayList(false);
        g->setUseVertexBufferObjects(true);
        shaded_transform->addChild(g);
    }
    // Outlines and beams hang under both transforms, so attach() brings them into scene group 10
    // with the surface and into group 11 on their own.
    line_transform->addChild(outlines.get());
    line_transform->addChild(beams.get());

    const std::vector<Vector3>& positions = b->ResultFields().DrawnPositions();
    vertices->reserve(positions.size());
    for (const Vector3& p : positions)
        vertices->push_back(osg::Vec3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    const AtomFlexData* data = b->ModalData();
    FlexMeshIndices mesh;
    // Node numbers are checked against the vertex count just filled, so no index can point past
    // the array. A body without modal data gets empty lists.
    if (data)
        mesh = BuildFlexMeshIndices(data->faceNodes, data->faceOffsets, data->faceSizes, vertices->size());
    surface->setVertexArray(vertices.get());
    outlines->setVertexArray(vertices.get());
    beams->setVertexArray(vertices.get());
    surface->addPrimitiveSet(elementsOf(GL_TRIANGLES, mesh.triangles).get());
    outlines->addPrimitiveSet(elementsOf(GL_LINES, mesh.outlines).get());
    beams->addPrimitiveSet(elementsOf(GL_LINES, mesh.beams).get());

    for (std::uint32_t c : b->VertexColours().Colours())
        colours->push_back(NodeColour(c));
    // Per-vertex binding needs exactly one colour per vertex: missing ones take the body's cached
    // colour and surplus ones are cut.
    colours->resize(vertices->size(), NodeColour(b->cachedColor));
    surface->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    // A crease angle of pi makes the smoothing split no vertices. That matters because vertex i
    // must remain node i for copy_arrays() and for the two line geometries sharing the array.
    if (!mesh.triangles.empty())
        osgUtil::SmoothingVisitor::smooth(*surface, kPi);

    // One colour serves both line geometries, so a highlight changes a single element.
    line_colour->push_back(osg::Vec4(0, 0, 0, 1));
    outlines->setColorArray(line_colour.get(), osg::Array::BIND_OVERALL);
    beams->setColorArray(line_colour.get(), osg::Array::BIND_OVERALL);
    MakeUnlitLine(outlines.get());
    MakeUnlitLine(beams.get());
    beams->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(3), osg::StateAttribute::ON);
}

FlexBodyDrawObject::~FlexBodyDrawObject() { detach(); }

dmsFlexBody* FlexBodyDrawObject::body() const { return static_cast<dmsFlexBody*>(model); }

// Never resizes the arrays, since the index lists were made for their present size. With 100
// positions but 90 colours, the first 90 vertices are updated and the rest keep their last state.
void FlexBodyDrawObject::copy_arrays()
{
    const std::vector<Vector3>& positions = body()->ResultFields().DrawnPositions();
    const std::vector<std::uint32_t>& c = body()->VertexColours().Colours();
    const std::size_t n = std::min({positions.size(), c.size(), vertices->size(), colours->size()});
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& p = positions[i];
        (*vertices)[i].set(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        (*colours)[i] = NodeColour(c[i]);
    }
    // dirty() makes OSG upload the changed data. The three geometries share the vertices but cache
    // their own bounds, so each bound has to be reset.
    vertices->dirty();
    colours->dirty();
    surface->dirtyBound();
    outlines->dirtyBound();
    beams->dirtyBound();
}

void FlexBodyDrawObject::update()
{
    dmsFlexBody* b = body();
    // In mode view showMode() has already written the picture into the body; computing the
    // solution's deformation or field colours here would overwrite it.
    if (!ModeViewActive(b)) {
        FlexBody::FlexResultFields& results = b->ResultFields();
        const FlexBodyDisplaySettings& s = b->DisplaySettings();
        // The reference frame and scale must be in the results before UpdateDeformation() runs.
        // With scaling switched off the factor is 1, the true deformation.
        results.resultFrameIndex = s.baseNodeIndex;
        results.deformationScale = s.scaleEnabled ? s.scale : 1.0;
        if (StoreFixed())
            results.UpdateDeformation();
        (void)UpdateFlexBodyColours(*b);
    }
    copy_arrays();
}

void FlexBodyDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update();
        AddTo(scene.group(MekvoraScene::Model, 10), shaded_transform.get());
        AddTo(scene.group(MekvoraScene::Model, 11), line_transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 6), label.get());
    });
}

// Collected afresh at every call, so no pointer to a replaced drawing is kept. Null holders and
// holders without a drawing are left out, and callers can use each entry unchecked.
std::vector<DrawObjectBase*> FlexBodyDrawObject::child_drawings() const
{
    std::vector<DrawObjectBase*> out;
    auto add = [&out](DrawableHolder* holder) {
        if (holder)
            if (DrawObjectBase* d = holder->DrawObject())
                out.push_back(d);
    };
    dmsFlexBody* b = body();
    add(b->CS0());
    for (dmsBodyNode* node : b->InterfaceNodes()) {
        add(node);
        if (node)
            add(node->NodeCS());
    }
    return out;
}

// The children and the label take the given colour, but the body's own lines turn red whatever
// colour is passed.
void FlexBodyDrawObject::give_highlight(std::uint32_t c)
{
    for (DrawObjectBase* d : child_drawings())
        d->highlight(c);
    (*line_colour)[0] = osg::Vec4(1, 0, 0, 1);
    line_colour->dirty();
    SetLabelColor(label.get(), ColorRefToVec4(c, 1));
    SetLabelFont(label.get(), 1);
}

void FlexBodyDrawObject::take_highlight_back()
{
    // This test comes before child_drawings(), which walks the body's nodes and frames and must
    // not do so while they are being deleted.
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (dmsObjectStore::IsDeletingAssembly() || (store && store->clearing))
        return;
    for (DrawObjectBase* d : child_drawings())
        d->unhighlight();
    (*line_colour)[0] = osg::Vec4(0, 0, 0, 1);
    line_colour->dirty();
    SetLabelColor(label.get(), ColorRefToVec4(color, 1));
    SetLabelFont(label.get(), 0);
}

// Recolours just the label; the mesh colours come from the body's vertex colours at the next
// update().
void FlexBodyDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { SetLabelColor(label.get(), ColorRefToVec4(color, 1)); });
}

// ---- mode-shape animation ----

ShapeVisualization::ShapeVisualization(dmsFlexBody* b) : body(b), timer(new QTimer)
{
    // While the display exists the body's drawing shows its pictures instead of a solution's.
    SetModeViewActive(body, true);
    // A body read just now (as the import wizard reads it) has no drawing yet: without one the modes would
    // run unseen.
    if (body)
        DrawFlexBodyObject(body);
    // Must precede any picture: showStill() reads phases[0], and showMode() refuses modes that
    // have no scale.
    prepareScales();
    timer->setInterval(125);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
}

ShapeVisualization::~ShapeVisualization()
{
    timer->stop();
    // The timer was made without a parent, so Qt does not delete it with this object.
    delete timer;
    SetModeViewActive(body, false);  // only the address is used: the body may be gone already
}

void ShapeVisualization::prepareScales()
{
    // A null body or one without modal data gives no scales, and showMode() then returns at once
    // for every mode.
    const AtomFlexData* d = body ? body->ModalData() : nullptr;
    const std::size_t N = d ? static_cast<std::size_t>(std::max(d->nodeCount, 0)) : 0;
    const std::size_t M = d ? static_cast<std::size_t>(std::max(d->modeCount, 0)) : 0;
    modeScales.assign(M, 0.0);
    modeMaxDisplacements.assign(M, 0.0);
    for (std::size_t i = 0; i < M; ++i) {
        const double force = i < d->modeForceScales.size() ? std::fabs(d->modeForceScales[i]) : 0.0;
        // The mode's own largest translation component: it stands for a missing force scale, so nothing becomes
        // infinite (a mode that does not move stays at rest), and bounds a stored one from below: the stored
        // scale is the largest signed component, 1e-12 or so (or below zero) for a mode that moves the negative
        // way, which would draw it some 1e12 times too large.
        double largest = 0.0;
        for (std::size_t j = 0; j < N; ++j) {
            const Vector3 t = d->ModeTranslation(i, j);
            largest = std::max({largest, std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)});
        }
        const double size = std::isfinite(force) ? std::max(force, largest) : largest;
        // The largest component is drawn at 2 % of axesSize at most. With axesSize 1, a stored
        // scale of 0.5 and a largest component of 2, size is 2 and the factor 0.01, so that
        // component is drawn as 0.02.
        const double scale = size > 0.0 ? 0.02 * d->axesSize / size : 0.0;
        modeScales[i] = std::isfinite(scale) ? scale : 0.0;
        // The greatest displacement length at full deflection, later the fixed upper end of the
        // colour range.
        double top = 0.0;
        for (std::size_t j = 0; j < N; ++j)
            top = std::max(top, length(modeScales[i] * d->ModeTranslation(i, j)));
        modeMaxDisplacements[i] = top;
    }
    // The step is pi/12, or 15 degrees, so 24 steps make a period, 3 s at 125 ms each. Entry 0 is
    // phase 0 and entry 240 is 3600 degrees.
    phases.assign(241, 0.0);
    double sum = 0.0;
    for (std::size_t k = 1; k < phases.size(); ++k) {
        sum += 0.2617993877991494;
        phases[k] = sum;
    }
}

// Draws nothing itself: the first picture comes with the first timeout. A restart begins again at
// phase 0.
void ShapeVisualization::start(std::uint64_t m)
{
    mode = m;
    frameIndex = 0;
    timer->start();
}

void ShapeVisualization::stop() { timer->stop(); }

// Phase 0 has cosine 1, so this is the mode at full deflection.
void ShapeVisualization::showStill(std::uint64_t m) { showMode(m, phases[0], FlexVertexColors::Rainbow); }

void ShapeVisualization::showRest()
{
    const AtomFlexData* d = body ? body->ModalData() : nullptr;
    const std::uint64_t m =
        d && !d->selectedModes.empty() ? static_cast<std::uint64_t>(std::max(d->selectedModes.front(), 0)) : 0;
    // The cosine of pi/2 is zero to within rounding, so the mode hardly matters as long as its
    // index is valid; hence the fallback to mode 0.
    showMode(m, kPi / 2, FlexVertexColors::OwnColour);
}

void ShapeVisualization::tick()
{
    // The timeout after picture 241 stops the timer. The last picture, a whole number of periods
    // from the first, stays on screen at full deflection.
    if (frameIndex >= phases.size()) {
        timer->stop();
        return;
    }
    showMode(mode, phases[frameIndex], FlexVertexColors::Rainbow);
    ++frameIndex;
}

// First writes the frames, positions and colours into the body, then refreshes the drawings that
// read them, and asks for a single redraw last. Without modal data, or for a mode out of range,
// nothing changes.
void ShapeVisualization::showMode(std::uint64_t m, double phase, std::int32_t palette)
{
    const AtomFlexData* d = body ? body->ModalData() : nullptr;
    if (!d || m >= modeScales.size())
        return;
    ++pictures;
    const std::size_t N = static_cast<std::size_t>(std::max(d->nodeCount, 0));
    // Negative for half of each period, which shows the shape deflected the opposite way.
    const double c = modeScales[m] * std::cos(phase);
    auto translation = [&](std::size_t j) { return d->ModeTranslation(m, j); };
    auto rotation = [&](std::size_t j) {
        // Rows run node by node within each mode: with 100 nodes, mode 2 and node 5 give row 205.
        // Columns 3 to 5 hold the rotation.
        const std::uint64_t entry = m * N + j;
        return Vector3{d->modeShapes.at(entry, 3), d->modeShapes.at(entry, 4), d->modeShapes.at(entry, 5)};
    };
    // Interface nodes and the CS0 frame.
    const auto& nodes = body->InterfaceNodes();
    for (std::size_t k = 0; k < nodes.size() && k < d->interfaceNodeIndices.size(); ++k) {
        const auto n = static_cast<std::size_t>(d->interfaceNodeIndices[k]);
        dmsNodeFlex* cs = nodes[k] ? nodes[k]->NodeCS() : nullptr;
        if (!cs || n >= N || n >= d->nodeCoordinates.size())
            continue;
        CoordinateFrame f;
        // Computed from the undeformed coordinates each time, so no error builds up from picture
        // to picture.
        f.origin = d->nodeCoordinates[n] + c * translation(n);
        rotationVectorToMatrix(c * rotation(n), f.axes);
        cs->localFrame = f;
    }
    if (dmsNodeFlexCS0* cs0 = body->CS0(); cs0 && d->mass != 0.0) {
        const Matrix3& i2 = d->invariant2;
        // Built from three off-diagonal elements of invariant2 and divided by the mass, hence the
        // test for zero above. The phase does not enter, so this frame is the same in every
        // picture.
        const Vector3 S{-i2.element(1, 2), -i2.element(2, 0), -i2.element(0, 1)};
        cs0->localFrame = CoordinateFrame{S * (1.0 / d->mass), Matrix3::identity()};
    }
    // The mesh and its colours.
    std::vector<Vector3>& drawn = body->ResultFields().DisplayedPositions();
    drawn.reserve(N);
    const CoordinateFrame base = body->BaseFrame();
    std::vector<double> values(N, 0.0);
    for (std::size_t j = 0; j < N && j < drawn.size() && j < d->nodeCoordinates.size(); ++j) {
        const Vector3 t = c * translation(j);
        // The displacement is added in the body's own axes before the base frame turns and shifts
        // the point; its length, used for the colour, is unaffected by that.
        drawn[j] = base.axes * (d->nodeCoordinates[j] + t) + base.origin;
        values[j] = length(t);
    }
    FlexVertexColors& colours = body->VertexColours();
    if (colours.Colours().size() != N || palette == FlexVertexColors::OwnColour)
        colours.Fill(body->Color());
    // The range belongs to the whole mode, not to this picture, so colours fade as the body nears
    // rest: at phase pi/3 the cosine is 0.5 and the node that moves most lies halfway up the
    // range.
    colours.ColourByRange(values, modeMaxDisplacements[m], 0.0, palette);
    // The moved frames and the drawing shown.
    auto refresh = [](dmsPassport* object) {
        if (!object)
            return;
        (void)object->Verify();
        if (auto* holder = dynamic_cast<DrawableHolder*>(object))
            if (DrawObjectBase* drawing = holder->DrawObject())
                drawing->update();
    };
    refresh(body->CS0());
    for (dmsBodyNode* node : nodes) {
        if (!node)
            continue;
        // The frame goes before its node, since its localFrame was the one written above.
        refresh(node->NodeCS());
        refresh(node);
    }
    // Mode view is active here, so this update() only copies the positions and colours just
    // written.
    if (DrawObjectBase* drawing = body->DrawObject())
        drawing->update();
    if (Workbench* workbench = CurrentWorkbench())
        workbench->redraw();
}

bool DrawFlexBodyObject(dmsPassport* object)
{
    auto* body = StoreCast<dmsFlexBody>(object);
    if (!body)
        return false;
    // The maker is set even when a drawing exists, but that drawing is kept; one is built only
    // when there is none.
    body->SetDrawFactory([body](dmsPassport&) { return DrawObjectPtr(new FlexBodyDrawObject(body)); });
    if (!body->DrawObject())
        body->RebuildDrawing(*body);
    return true;
}

}  // namespace Mekvora::Graphics
