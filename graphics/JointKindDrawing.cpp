/*
 * Draws the symbols of the joint kinds on top of the common joint drawing: arrows on the joint
 * axes, angle glyphs, gear wheels and triads. MakeJointDrawObject chooses the class from the
 * joint's dynamic type, and the constructor builds the nodes and fixes their shapes. After that
 * place_extras moves them to the joint's constraint blocks, colour_extras recolours them and
 * size_extras enlarges them for highlighting. Positions come from the blocks through small helpers
 * that give a default point or the identity matrix when a block does not exist.
 */
#include "graphics/JointKindDrawing.h"

#include <osg/LineStipple>
#include <osg/StateSet>

#include <cmath>

#include "base/CalcSettings.h"
#include "mechanics/joints/GearedJoints.h"
#include "mechanics/joints/JointClasses.h"
#include "mechanics/joints/UserJoints.h"
#include "mechanics/joints/dmsJoint.h"

namespace Mekvora::Graphics {

namespace {

// Sizes in the normal state. The size_extras methods repeat 70 and 100 as literals and double them
// for highlighting, so a change here has to be made there too.
constexpr double kAxisPixels = 70;
constexpr double kGlyphPixels = 100;

// Only a dmsJointConstraint gives blocks; for any other joint the cast is null, which the helpers
// below treat as a joint with no blocks.
const VDCBase* blocksOf(const dmsJoint& joint) { return dynamic_cast<const dmsJointConstraint*>(&joint); }

int blockCount(const dmsJoint& joint)
{
    const VDCBase* v = blocksOf(joint);
    // The cast is needed because Blocks() is called on a non-const object; only the size is read.
    return v ? static_cast<int>(const_cast<VDCBase*>(v)->Blocks().size()) : 0;
}

// A missing block gives a default Vector3, so callers may ask for a fixed block number without
// knowing how many the joint has.
Vector3 blockPoint(const dmsJoint& joint, int k)
{
    const VDCBase* v = blocksOf(joint);
    if (!v || k < 0 || k >= blockCount(joint))
        return {};
    return v->Block(k).globalPoint();
}

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Averages the points of all blocks: (0, 0, 0) and (4, 0, 0) give (2, 0, 0). Without blocks the
// untouched sum is returned, which avoids a division by zero.
Vector3 meanPoint(const dmsJoint& joint)
{
    const int n = blockCount(joint);
    Vector3 sum;
    for (int k = 0; k < n; ++k)
        sum = sum + blockPoint(joint, k);
    return n > 0 ? sum * (1.0 / n) : sum;
}

osg::ref_ptr<Nodes::ScreenScaleTransform> screenTransform(double pixels, std::uint64_t axis)
{
    osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(pixels, axis);
    t->scale = 1.0;
    return t;
}

void setTransform(Nodes::ScreenScaleTransform* t, const osg::Matrixd& m) { PlaceTransform(t, m); }

// The strips made here carry no normals for lighting to work with, so their plain colour is shown.
void setUnlit(osg::Geometry* g) { g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF); }

osg::ref_ptr<osg::Geometry> strip(const std::vector<osg::Vec3>& points, GLenum mode)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(points.begin(), points.end());
    g->setVertexArray(v.get());
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(points.size())));
    return g;
}

}  // namespace

// The range test matches that of blockPoint, so the matrix and the point of a missing block both
// fall back without an access outside the list.
osg::Matrixd JointBlockMatrix(const dmsJoint& joint, int k)
{
    const VDCBase* v = blocksOf(joint);
    if (!v || k < 0 || k >= blockCount(joint))
        return osg::Matrixd::identity();
    return FrameMatrix(v->Block(k).globalFrame());
}

// Splits the shaft distance d into two radii with r2 = e * r1, where only the sign of k matters.
// Opposed axes: d = 90 and e = 2 give divisor 3, r1 = 30 and r2 = 60, which add up to 90. Parallel
// axes: the divisor is 1, r1 = 90 and r2 = 180, which differ by 90. For parallel axes and e below
// 1 the divisor is 1 - e, so it stays positive.
bool GearWheelRadii(double d, double k, double e, double zero, double& r1, double& r2)
{
    r1 = r2 = 0;
    // NaN is tested by itself because every comparison with it is false, so it would pass the
    // range test.
    if (std::isnan(e) || std::isnan(d) || (-zero <= d && d <= zero))
        return false;
    // Opposed axes mesh externally, parallel ones internally; a divisor within the tolerance (ratio -1 on
    // opposed axes, 1 on parallel ones) has no wheel pair.
    const double divisor = k < 0 ? e + 1 : (e > 1 ? e - 1 : 1 - e);
    if (std::fabs(divisor) <= zero)
        return false;
    r1 = d / divisor;
    r2 = e * r1;
    // A ratio of 0 makes r2 zero, and a very large quotient can overflow to infinity. Both outputs
    // are cleared, so that false never comes with one usable radius.
    if (r1 == 0 || r2 == 0 || !std::isfinite(r1) || !std::isfinite(r2)) {
        r1 = r2 = 0;
        return false;
    }
    return true;
}

// One strip of 34 vertices in the yz plane, with x as the wheel's axis: 32 points at steps of
// 11.25 degrees, the first point again to close the rim, and the centre. The last segment is a
// spoke, by which the turning of the wheel can be seen.
osg::ref_ptr<osg::Geometry> MakeWheelGeometry(double r)
{
    std::vector<osg::Vec3> points;
    for (int i = 0; i < 32; ++i) {
        const double a = i * 2 * M_PI / 32;
        points.emplace_back(0.f, static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    points.emplace_back(0.f, static_cast<float>(r), 0.f);
    points.emplace_back(0.f, 0.f, 0.f);
    return strip(points, GL_LINE_STRIP);
}

// The same spoke as in MakeWheelGeometry, from the rim on the y axis to the centre, as a geometry
// of its own so that its line width can differ from that of the circle.
osg::ref_ptr<osg::Geometry> MakeRadiusLine(double r)
{
    return strip({osg::Vec3(0.f, static_cast<float>(r), 0.f), osg::Vec3(0.f, 0.f, 0.f)}, GL_LINES);
}

JointArrow::JointArrow(bool rotation_mark, bool dashed_shaft, PtrWrapper* wrapper) : arrow(rotation_mark, 0.1)
{
    arrow.set_user_data(wrapper);
    SetLineWidth(arrow.shaft.get(), 4);
    // OpenGL reads the pattern from its lowest bit: in each run of 16 pixels the first 4 are left
    // out and the other 12 drawn.
    if (dashed_shaft)
        arrow.shaft->getOrCreateStateSet()->setAttributeAndModes(new osg::LineStipple(1, 0xFFF0),
                                                                 osg::StateAttribute::ON);
}

// ---- one-axis joints ----

AxisJointDrawObject::AxisJointDrawObject(dmsJoint* joint, bool rotation_mark, bool dashed_shaft)
    : JointDrawObject(joint), arrow(rotation_mark, dashed_shaft, wrapper.get()),
      axis_transform(screenTransform(kAxisPixels, 1))
{
    axis_transform->addChild(arrow.arrow.root.get());
    // Runs once the arrow exists, so the new drawing starts in the joint's colour without waiting
    // for a later colour change.
    colour_extras(JointColour(color));
}

// The arrow and the label follow block 0, while the pictogram lies at the mean point of all
// blocks.
void AxisJointDrawObject::place_extras()
{
    setTransform(axis_transform.get(), JointBlockMatrix(*joint(), 0));
    SetPictogramPosition(pictogram, toVec(meanPoint(*joint())));
    SetLabelPosition(label.get(), toVec(blockPoint(*joint(), 0)));
}

void AxisJointDrawObject::size_extras(bool highlighted) { axis_transform->size = highlighted ? 140 : 70; }

// ---- angle joints ----

AngleJointDrawObject::AngleJointDrawObject(dmsJoint* joint, int glyph_kind, bool label_at_mean)
    : JointDrawObject(joint), first_transform(screenTransform(kGlyphPixels, 0)),
      second_transform(screenTransform(kGlyphPixels, 0)), label_at_mean(label_at_mean)
{
    MakeJointGlyph(glyph, glyph_kind);
    SetNodeUserData(glyph.get(), wrapper.get());
    SetLineWidth(glyph.get(), 3);
    // One glyph hangs under both transforms, so its line width and colour are set once and show at
    // both places.
    first_transform->addChild(glyph.get());
    second_transform->addChild(glyph.get());
    colour_extras(JointColour(color));
}

// OSG multiplies row vectors, so the left factor acts first. The first turn takes y to z and z to
// -y, the second takes x to -z and z to x. Together the glyph's x goes to -z, its y to x and its z
// to -y in the block's frame.
osg::Matrixd AngleJointDrawObject::FirstGlyphTurn()
{
    return osg::Matrixd::rotate(osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1)) *
           osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, -1));
}

// A quarter turn about the y axis: the glyph's x goes to z and its z to -x, while y stays.
osg::Matrixd AngleJointDrawObject::SecondGlyphTurn()
{
    return osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, 1));
}

void AngleJointDrawObject::place_extras()
{
    // The turn stands on the left so that it acts in the glyph's own frame before the block's
    // matrix places it. In the other order the placed glyph would be swung about the outer origin.
    setTransform(first_transform.get(), FirstGlyphTurn() * JointBlockMatrix(*joint(), 0));
    setTransform(second_transform.get(), SecondGlyphTurn() * JointBlockMatrix(*joint(), 1));
    const Vector3 mean = (blockPoint(*joint(), 0) + blockPoint(*joint(), 1)) * 0.5;
    SetPictogramPosition(pictogram, toVec(mean));
    // The flag is set when the object is made, so a given joint keeps its label either between the
    // two blocks or at block 0.
    SetLabelPosition(label.get(), toVec(label_at_mean ? mean : blockPoint(*joint(), 0)));
}

void AngleJointDrawObject::size_extras(bool highlighted)
{
    SetLineWidth(glyph.get(), highlighted ? 4 : 3);
    first_transform->size = second_transform->size = highlighted ? 200 : 100;
}

// ---- geared joints ----

GearJointDrawObject::GearJointDrawObject(dmsJoint* joint, Kind kind)
    : JointDrawObject(joint), kind(kind),
      last_block(kind == Rack || kind == Reduction ? 3 : (kind == Differential ? 4 : 1))
{
    // The far shaft's block number is already fixed by kind: 3 for a rack or reduction, 4 for a
    // differential and 1 for a gear pair. The second transform and the link's second point follow
    // that block.
    axis_transforms = {screenTransform(kAxisPixels, 1), screenTransform(kAxisPixels, 1)};
    if (kind == Rack) {
        // A rack turns at one end and slides at the other, so it needs two different arrows: one
        // with the rotation mark and a dashed shaft, one with neither.
        arrows.push_back(std::make_unique<JointArrow>(true, true, wrapper.get()));
        arrows.push_back(std::make_unique<JointArrow>(false, false, wrapper.get()));
        axis_transforms[0]->addChild(arrows[0]->arrow.root.get());
        axis_transforms[1]->addChild(arrows[1]->arrow.root.get());
        // Stays 0 when the joint is not a recipe joint, and the pitch circle is then made with
        // radius 0.
        double radius = 0;
        if (auto* recipe = dynamic_cast<dmsRecipeJoint*>(joint))
            radius = recipe->EquationParameters().radius;
        make_circle(pitch_circle, radius);
        setUnlit(pitch_circle.get());
        SetNodeUserData(pitch_circle.get(), wrapper.get());
        circle_transform = new osg::MatrixTransform;
        circle_transform->addChild(pitch_circle.get());
    } else {
        // A single arrow hangs under both transforms and so is drawn at both shafts.
        arrows.push_back(std::make_unique<JointArrow>(true, true, wrapper.get()));
        axis_transforms[0]->addChild(arrows[0]->arrow.root.get());
        axis_transforms[1]->addChild(arrows[0]->arrow.root.get());
    }
    if (kind == GearPair) {
        // Sized once, from the shafts' places now.
        const Vector3 p0 = blockPoint(*joint, 0), p1 = blockPoint(*joint, 1);
        const double d = length(p1 - p0);
        double k = 0;
        // The dot product of the blocks' first axes is near 1 when they are parallel and near -1
        // when they are opposed. It stays 0 without two blocks, which GearWheelRadii handles like
        // parallel axes.
        if (const VDCBase* v = blocksOf(*joint); v && blockCount(*joint) >= 2) {
            const Matrix3& a = v->Block(0).globalFrame().axes;
            const Matrix3& b = v->Block(1).globalFrame().axes;
            k = a.element(0, 0) * b.element(0, 0) + a.element(1, 0) * b.element(1, 0) +
                a.element(2, 0) * b.element(2, 0);
        }
        // A joint without a gear ratio gets 0, for which GearWheelRadii returns false, so no
        // wheels are made.
        const double e = dynamic_cast<dmsGearedJoint*>(joint) ? static_cast<dmsGearedJoint*>(joint)->Ratio() : 0;
        double r1 = 0, r2 = 0;
        // When no pair of radii exists, the wheel geometries and both wheel transforms stay null,
        // and the other methods test for that. The joint then shows only its arrows and link.
        if (GearWheelRadii(d, k, e, zeroTolerance(), r1, r2)) {
            wheel_radii[0] = r1;
            wheel_radii[1] = r2;
            make_circle(first_wheel_circle, r1);
            first_wheel_radius = MakeRadiusLine(r1);
            second_wheel = MakeWheelGeometry(r2);
            for (osg::Geometry* g : {first_wheel_circle.get(), first_wheel_radius.get(), second_wheel.get()}) {
                SetNodeUserData(g, new PtrWrapper(joint));
                setUnlit(g);
            }
            SetLineWidth(first_wheel_radius.get(), 3);
            SetLineWidth(second_wheel.get(), 3);
            first_wheel_transform = new osg::MatrixTransform;
            first_wheel_transform->addChild(first_wheel_circle.get());
            first_wheel_transform->addChild(first_wheel_radius.get());
            second_wheel_transform = new osg::MatrixTransform;
            second_wheel_transform->addChild(second_wheel.get());
        }
    }
    // Must come after the nodes are made: colour_extras skips null geometries, so wheels made
    // later would miss the joint's colour.
    colour_extras(JointColour(color));
}

void GearJointDrawObject::place_extras()
{
    const osg::Matrixd first = JointBlockMatrix(*joint(), 0);
    const osg::Matrixd last = JointBlockMatrix(*joint(), last_block);
    setTransform(axis_transforms[0].get(), first);
    setTransform(axis_transforms[1].get(), last);
    if (circle_transform)
        PlaceTransform(circle_transform.get(), first);
    // One test serves for both transforms, since the constructor makes all the wheel parts
    // together or none of them. size_extras and extra_nodes rely on the same rule.
    if (first_wheel_transform) {
        PlaceTransform(first_wheel_transform.get(), first);
        PlaceTransform(second_wheel_transform.get(), last);
    }
    // The link runs straight from block 0 to the last block, and has to be set again with every
    // placement because either end can move.
    link.set_first_point(toVec(blockPoint(*joint(), 0)));
    link.set_second_point(toVec(blockPoint(*joint(), last_block)));
    const Vector3 mean = meanPoint(*joint());
    SetPictogramPosition(pictogram, toVec(mean));
    // For a reduction or a gear pair the label goes to the mean of the blocks; for the other kinds
    // it stays at the first shaft.
    const bool at_mean = kind == Reduction || kind == GearPair;
    SetLabelPosition(label.get(), toVec(at_mean ? mean : blockPoint(*joint(), 0)));
}

void GearJointDrawObject::colour_extras(const osg::Vec4& c)
{
    for (osg::Geometry* g : {first_wheel_circle.get(), first_wheel_radius.get(), second_wheel.get()})
        if (g)
            SetOverallColor(g, c);
    for (auto& a : arrows)
        a->arrow.set_color(c);
    if (pitch_circle)
        SetOverallColor(pitch_circle.get(), c);
}

void GearJointDrawObject::size_extras(bool highlighted)
{
    for (auto& t : axis_transforms)
        t->size = highlighted ? 140 : 70;
    if (first_wheel_radius) {
        SetLineWidth(first_wheel_radius.get(), highlighted ? 5 : 3);
        SetLineWidth(second_wheel.get(), highlighted ? 5 : 3);
    }
}

// Returns the top node of each subtree made by this class. Optional parts that were not made are
// left out, so the list holds no null for them.
std::vector<osg::Node*> GearJointDrawObject::extra_nodes()
{
    std::vector<osg::Node*> nodes = {axis_transforms[0].get(), axis_transforms[1].get()};
    if (circle_transform)
        nodes.push_back(circle_transform.get());
    if (first_wheel_transform) {
        nodes.push_back(first_wheel_transform.get());
        nodes.push_back(second_wheel_transform.get());
    }
    return nodes;
}

std::pair<dmsBody*, dmsBody*> GearJointDrawObject::lit_bodies() const
{
    // The body of block 0 and that of the last block (the housing twice for rack, reduction, differential).
    std::vector<dmsBody*> bodies;
    // The qualified name calls the version in dmsJointConstraint even if the joint's own class
    // overrides it.
    if (auto* c = dynamic_cast<dmsJointConstraint*>(joint()))
        c->dmsJointConstraint::AttachedBodies(bodies);
    if (bodies.empty())
        return {nullptr, nullptr};
    // The list can be shorter than the block number: with 2 bodies and last_block 3 the last body
    // is taken. The empty list was handled above because front() and back() need an element.
    const auto last = static_cast<std::size_t>(last_block) < bodies.size() ? bodies[last_block] : bodies.back();
    return {bodies.front(), last};
}

// ---- user joints ----

std::array<bool, 6> UserJointDrawObject::Locks(const dmsJoint& joint)
{
    // Entries 0 to 2 stand for translation along x, y and z, entries 3 to 5 for rotation about
    // them. An equation on axis 2 sets entry 2 when it is translational and entry 5 otherwise. A
    // joint that is neither kind of user joint keeps all six false.
    std::array<bool, 6> locked{};
    const UserJointPlan* plan = nullptr;
    if (auto* one = dynamic_cast<const dmsUserJoint1*>(&joint))
        plan = &one->Plan();
    else if (auto* two = dynamic_cast<const dmsUserJoint2*>(&joint))
        plan = &two->Plan();
    if (!plan)
        return locked;
    // Reading at most six equations and passing over axes outside 0 to 2 keeps the index written
    // below within 0 to 5.
    for (std::int64_t i = 0; i < plan->equationCount && i < 6; ++i) {
        const int axis = plan->axis[static_cast<std::size_t>(i)];
        if (axis < 0 || axis > 2)
            continue;
        locked[static_cast<std::size_t>(plan->translational[static_cast<std::size_t>(i)] ? axis : 3 + axis)] = true;
    }
    return locked;
}

UserJointDrawObject::UserJointDrawObject(dmsJoint* joint, bool two_triads) : JointDrawObject(joint)
{
    const std::array<bool, 6> locked = Locks(*joint);
    const int triads = two_triads ? 2 : 1;
    for (int t = 0; t < triads; ++t) {
        osg::ref_ptr<Nodes::ScreenScaleTransform> transform = screenTransform(kAxisPixels, 1);
        for (int k = 0; k < 3; ++k) {
            // The rotation mark means that turning about the axis is free, and a dashed shaft
            // means that sliding along it is locked. If only rotation about x is free, the x arrow
            // has the mark and a dashed shaft, and y and z have dashed shafts without a mark.
            // Arrows are stored x, y, z for each triad, and the step of 3 in colour_extras depends
            // on that order.
            arrows.push_back(std::make_unique<JointArrow>(!locked[3 + k], locked[k], wrapper.get()));
            osg::Node* group = arrows.back()->arrow.root.get();
            // The arrow is built along x, so the first one hangs directly under the transform and
            // the other two need a turn from x to y or z.
            if (k == 0) {
                transform->addChild(group);
            } else {
                osg::ref_ptr<osg::MatrixTransform> turn = new osg::MatrixTransform(
                    osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), k == 1 ? osg::Vec3d(0, 1, 0) : osg::Vec3d(0, 0, 1)));
                turn->addChild(group);
                transform->addChild(turn.get());
            }
        }
        axis_transforms.push_back(transform);
    }
    SetStipple(link, 1, 0xF0F0);
    colour_extras(JointColour(color));
}

void UserJointDrawObject::place_extras()
{
    // Triad number t belongs to block number t; a missing block would put its triad at the
    // identity matrix.
    for (std::size_t t = 0; t < axis_transforms.size(); ++t)
        setTransform(axis_transforms[t].get(), JointBlockMatrix(*joint(), static_cast<int>(t)));
    SetPictogramPosition(pictogram, toVec(meanPoint(*joint())));
    SetLabelPosition(label.get(), toVec(blockPoint(*joint(), 0)));
}

void UserJointDrawObject::colour_extras(const osg::Vec4& c)
{
    // Only the x arrows: the y and z arrows keep the look of uncoloured geometry.
    for (std::size_t i = 0; i < arrows.size(); i += 3)
        arrows[i]->arrow.set_color(c);
}

void UserJointDrawObject::size_extras(bool highlighted)
{
    for (auto& t : axis_transforms)
        t->size = highlighted ? 140 : 70;
}

std::vector<osg::Node*> UserJointDrawObject::extra_nodes()
{
    std::vector<osg::Node*> nodes;
    for (auto& t : axis_transforms)
        nodes.push_back(t.get());
    return nodes;
}

// ---- kinds ----

DrawObjectPtr MakeJointDrawObject(dmsJoint& joint)
{
    // The tests run from top to bottom and the first cast that succeeds decides, so a class
    // derived from another one listed here has to be tested before its base. The two flags of the
    // axis joints read as for user joints: rotational has the mark and a dashed shaft,
    // translational neither, cylindrical and screw the mark with a solid shaft.
    dmsJoint* j = &joint;
    if (dynamic_cast<dmsRotationalJoint*>(j))
        return DrawObjectPtr(new AxisJointDrawObject(j, true, true));
    if (dynamic_cast<dmsTranslationalJoint*>(j))
        return DrawObjectPtr(new AxisJointDrawObject(j, false, false));
    if (dynamic_cast<dmsCylindricalJoint*>(j) || dynamic_cast<dmsScrewJoint*>(j))
        return DrawObjectPtr(new AxisJointDrawObject(j, true, false));
    if (dynamic_cast<dmsRotExchangeJoint*>(j))
        return DrawObjectPtr(new AngleJointDrawObject(j, 0, true));
    if (dynamic_cast<dmsEulerJoint*>(j))
        return DrawObjectPtr(new AngleJointDrawObject(j, 0, false));
    if (dynamic_cast<dmsCardanJoint*>(j))
        return DrawObjectPtr(new AngleJointDrawObject(j, 1, false));
    if (dynamic_cast<dmsRackJoint*>(j))
        return DrawObjectPtr(new GearJointDrawObject(j, GearJointDrawObject::Rack));
    if (dynamic_cast<dmsReductionJoint*>(j))
        return DrawObjectPtr(new GearJointDrawObject(j, GearJointDrawObject::Reduction));
    if (dynamic_cast<dmsDifferentialJoint*>(j))
        return DrawObjectPtr(new GearJointDrawObject(j, GearJointDrawObject::Differential));
    if (dynamic_cast<dmsRackWheelJoint*>(j))
        return DrawObjectPtr(new GearJointDrawObject(j, GearJointDrawObject::GearPair));
    if (dynamic_cast<dmsUserJoint1*>(j))
        return DrawObjectPtr(new UserJointDrawObject(j, false));
    if (dynamic_cast<dmsUserJoint2*>(j))
        return DrawObjectPtr(new UserJointDrawObject(j, true));
    // A joint that matches none of the classes still gets the common drawing, so the function
    // never returns an empty result.
    return DrawObjectPtr(new JointDrawObject(j));
}

}  // namespace Mekvora::Graphics
