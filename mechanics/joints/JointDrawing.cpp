#include "mechanics/joints/JointDrawing.h"

#include <algorithm>

#include "mechanics/joints/dmsJoint.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

struct ArrowRow {
    int block;
    int heads;
};

struct DrawRow {
    int method;
    JointDrawTag tag;
    const char* pictogram;
    std::vector<ArrowRow> arrows;
    // Glyphs: none, in the first two blocks, or in every block.
    enum Glyphs { NoGlyphs, FirstTwo, Every } glyphs;
    // The link runs between these blocks; linkTo -1 means the last block.
    int linkFrom;
    int linkTo;
    bool stippled;
};

const std::vector<DrawRow>& Rows()
{
    static const std::vector<DrawRow> rows = {
        {dmsMethod::JOINT_ROTATIONAL,
         JointDrawTag::Rotational,
         ":/Workbench/pictograms/joints/rotational.png",
         {{0, 2}},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_TRANSLATIONAL,
         JointDrawTag::Translational,
         ":/Workbench/pictograms/joints/translational.png",
         {{0, 1}},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_CYLINDRICAL,
         JointDrawTag::Cylindrical,
         ":/Workbench/pictograms/joints/cylindrical.png",
         {{0, 2}},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_IDEAL,
         JointDrawTag::Euler,
         ":/Workbench/pictograms/joints/ideal.png",
         {},
         DrawRow::FirstTwo,
         0,
         1,
         true},
        {dmsMethod::JOINT_TRANS_IDEAL,
         JointDrawTag::EulerTrans,
         ":/Workbench/pictograms/joints/ideal_trans.png",
         {},
         DrawRow::FirstTwo,
         0,
         1,
         true},
        {dmsMethod::JOINT_ROT_EXCHANGE,
         JointDrawTag::RotExchange,
         ":/Workbench/pictograms/joints/rot_exchange.png",
         {},
         DrawRow::Every,
         0,
         1,
         false},
        {dmsMethod::JOINT_SCREW,
         JointDrawTag::Screw,
         ":/Workbench/pictograms/joints/screw.png",
         {{0, 2}},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_SPHERICAL,
         JointDrawTag::Spherical,
         ":/Workbench/pictograms/joints/spherical.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        // Housing at the shaft axis, shaft, rack, housing at the rack axis.
        {dmsMethod::JOINT_RACK,
         JointDrawTag::Rack,
         ":/Workbench/pictograms/joints/rack.png",
         {{0, 2}, {3, 1}},
         DrawRow::NoGlyphs,
         0,
         3,
         true},
        {dmsMethod::JOINT_REDUCTION,
         JointDrawTag::Reduction,
         ":/Workbench/pictograms/joints/reduction.png",
         {{0, 2}},
         DrawRow::NoGlyphs,
         0,
         -1,
         true},
        {dmsMethod::JOINT_DIFFERENTIAL,
         JointDrawTag::Differential,
         ":/Workbench/pictograms/joints/differential.png",
         {{0, 2}},
         DrawRow::NoGlyphs,
         0,
         -1,
         true},
        {dmsMethod::JOINT_CARDAN,
         JointDrawTag::Cardan,
         ":/Workbench/pictograms/joints/cardan.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_TRANS_CARDAN,
         JointDrawTag::CardanTrans,
         ":/Workbench/pictograms/joints/cardan_trans.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_RACKWHEEL,
         JointDrawTag::RackWheel,
         ":/Workbench/pictograms/joints/rack_wheel.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_SPHERE_SPHERE,
         JointDrawTag::SphereSphere,
         ":/Workbench/pictograms/joints/sphere_sphere.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_USER,
         JointDrawTag::User,
         ":/Workbench/pictograms/joints/user.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
        {dmsMethod::JOINT_USER2,
         JointDrawTag::User2,
         ":/Workbench/pictograms/joints/user.png",
         {},
         DrawRow::NoGlyphs,
         0,
         1,
         false},
    };
    return rows;
}

const DrawRow* RowOf(int method)
{
    for (const DrawRow& row : Rows())
        if (row.method == method)
            return &row;
    return nullptr;
}

}  // namespace

bool DescribeJointDrawing(dmsJoint& joint, JointDrawing& out)
{
    out = JointDrawing{};
    // A joint that stands for another model's object draws nothing of its own.
    if (joint.Partner())
        return false;
    out.on = joint.IsActive();
    out.label = joint.IsUnnamed() ? std::string() : joint.GetName();
    const int method = joint.MethodCode();
    if (method == dmsMethod::JOINT_RIGID || method == dmsMethod::JOINT_RIGID2) {
        const auto* rigid = dynamic_cast<const dmsJointRigid*>(&joint);
        if (!rigid)
            return false;
        out.tag = method == dmsMethod::JOINT_RIGID ? JointDrawTag::SameColorRigid : JointDrawTag::TwoColorRigid;
        const std::size_t count = method == dmsMethod::JOINT_RIGID ? rigid->Bodies().size()
                                                                   : std::min<std::size_t>(2, rigid->Bodies().size());
        for (std::size_t i = 0; i < count; ++i)
            if (dmsBody* body = rigid->Bodies()[i])
                out.highlightedBodies.push_back(body);
        return true;
    }
    const DrawRow* row = RowOf(method);
    auto* constraint = dynamic_cast<dmsJointConstraint*>(&joint);
    if (!row || !constraint)
        return false;
    const int blocks = constraint->BodyCount();
    const int bound = static_cast<int>(constraint->BoundBodies().size());
    if (blocks < 2 || bound < blocks)
        return false;
    const auto frameOf = [constraint](int k) { return constraint->Block(k).globalFrame(); };
    out.tag = row->tag;
    out.pictogram = row->pictogram;
    for (const ArrowRow& a : row->arrows)
        if (a.block < blocks)
            out.arrows.push_back({frameOf(a.block), a.heads});
    const int glyphCount = row->glyphs == DrawRow::FirstTwo ? 2 : row->glyphs == DrawRow::Every ? blocks : 0;
    for (int k = 0; k < glyphCount; ++k)
        out.glyphs.push_back(frameOf(k));
    const int to = row->linkTo < 0 || row->linkTo >= blocks ? blocks - 1 : row->linkTo;
    out.hasLink = true;
    out.stippledLink = row->stippled;
    out.linkFrom = frameOf(row->linkFrom).origin;
    out.linkTo = frameOf(to).origin;
    out.labelAt = 0.5 * (out.linkFrom + out.linkTo);
    return true;
}
