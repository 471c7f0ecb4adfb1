#include "graphics/SceneNodes.h"

#include <osg/Camera>
#include <osg/CullStack>
#include <osg/NodeVisitor>
#include <osgUtil/CullVisitor>

namespace Mekvora::Graphics {

namespace Nodes {

ScreenScaleTransform::ScreenScaleTransform(double size, std::uint64_t size_index) : size(size), size_index(size_index)
{
    setCullingActive(false);
}

void ScreenScaleTransform::compute_scale(osg::NodeVisitor* visitor, const osg::Matrix* to_cull_frame) const
{
    if (!visitor)
        return;
    osg::CullStack* cull = visitor->asCullStack();
    if (!cull)
        return;
    // pixelSize(origin, 0.48) = 0.48 / p.w with p the culling set's pixel-size vector at the local origin.
    osg::Vec3 origin = osg::Vec3(0, 0, 0) * getMatrix();
    if (to_cull_frame)
        origin = origin * *to_cull_frame;
    const float pixels = cull->pixelSize(origin, 0.48f);
    if (!(pixels > 0.0f))
        return;
    double value = size / static_cast<double>(pixels);
    if (auto* wrapper = dynamic_cast<const ViewportSettingsWrapper*>(visitor->getUserData()))
        if (wrapper->settings && size_index < wrapper->settings->size_factors.size())
            value *= wrapper->settings->size_factors[size_index];
    scale = value;
}

namespace {
void scaleRows(osg::Matrix& matrix, double factor)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            matrix(r, c) *= factor;
}
}  // namespace

bool ScreenScaleTransform::computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* visitor) const
{
    // Scaling in front of the own matrix scales the subgraph about the local origin.
    osg::Matrix own = getMatrix();
    compute_scale(visitor);
    scaleRows(own, scale);
    if (_referenceFrame == RELATIVE_RF)
        matrix.preMult(own);
    else
        matrix = own;
    return true;
}

bool ScreenScaleTransform::computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* visitor) const
{
    compute_scale(visitor);
    osg::Matrix own = getMatrix();
    scaleRows(own, scale);
    const osg::Matrix inverse = osg::Matrix::inverse(own);
    if (_referenceFrame == RELATIVE_RF)
        matrix.postMult(inverse);
    else
        matrix = inverse;
    return true;
}

}  // namespace Nodes

osg::Node::NodeMask NodeMaskSwitchGroup::children_mask(osg::NodeVisitor& visitor) const
{
    auto* wrapper = dynamic_cast<const ViewportSettingsWrapper*>(visitor.getUserData());
    if (!wrapper || !wrapper->settings || switch_index >= wrapper->settings->traversal_masks.size())
        return visitor.getTraversalMask();
    osg::Node::NodeMask mask = wrapper->settings->traversal_masks[switch_index];
    // What a camera leaves out of its picture (the nodes kept for picking only) stays out under every filter.
    if (visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR)
        if (auto* cull = dynamic_cast<osgUtil::CullVisitor*>(&visitor); cull && cull->getCurrentCamera())
            mask &= cull->getCurrentCamera()->getCullMask();
    return mask;
}

void NodeMaskSwitchGroup::traverse(osg::NodeVisitor& visitor)
{
    const osg::Node::NodeMask remembered = visitor.getTraversalMask();
    visitor.setTraversalMask(children_mask(visitor));
    osg::Group::traverse(visitor);
    visitor.setTraversalMask(remembered);
}

namespace {
class ZeroBox : public osg::Drawable::ComputeBoundingBoxCallback {
public:
    osg::BoundingBox computeBound(const osg::Drawable&) const override { return osg::BoundingBox(0, 0, 0, 0, 0, 0); }
};
}  // namespace

osg::Drawable::ComputeBoundingBoxCallback* ZeroBoundingBoxCallback()
{
    static osg::ref_ptr<ZeroBox> shared = new ZeroBox;
    return shared.get();
}

const std::vector<dmsPassport*>& NullSceneInteractor::candidates_at(osg::Camera*, double, double)
{
    static const std::vector<dmsPassport*> none;
    return none;
}

}  // namespace Mekvora::Graphics
