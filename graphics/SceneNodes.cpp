#include "graphics/SceneNodes.h"

#include <osg/Camera>
#include <osg/CullStack>
#include <osg/NodeVisitor>
#include <osg/Viewport>
#include <osgUtil/CullVisitor>
#include <osgUtil/IntersectionVisitor>

#include <cmath>

namespace Mekvora::Graphics {

namespace Nodes {

ScreenScaleTransform::ScreenScaleTransform(double size, std::uint64_t size_index) : size(size), size_index(size_index)
{
    setCullingActive(false);
}

namespace {
// The pixel size of a sphere of the given radius at v (in the frame of the cull's current matrices), by the
// cull's own formula but in double precision: the cull's pixel-size vector is single precision, and its round-off
// differs with every turn of the view even where the size on the screen cannot (an orthographic view).
double PixelSize(const osg::Matrix& p, const osg::Matrix& m, double half_width, double half_height, const osg::Vec3d& v,
                 double radius)
{
    const double p00 = p(0, 0) * half_width, p20_00 = (p(2, 0) + p(2, 3)) * half_width;
    const double p11 = p(1, 1) * half_height, p21_11 = (p(2, 1) + p(2, 3)) * half_height;
    // Squared pixels per unit across and up the screen, summed over the three axes of the frame.
    double across = 0.0;
    for (int r = 0; r < 3; ++r) {
        const double x = m(r, 0) * p00 + m(r, 2) * p20_00;
        const double y = m(r, 1) * p11 + m(r, 2) * p21_11;
        across += x * x + y * y;
    }
    const double w = (v.x() * m(0, 2) + v.y() * m(1, 2) + v.z() * m(2, 2) + m(3, 2)) * p(2, 3) + m(3, 3) * p(3, 3);
    return radius * std::sqrt(2.0 * across) / w;
}

double PixelSize(const osg::CullStack& cull, const osg::Vec3d& v, double radius)
{
    const osg::Viewport* viewport = cull.getViewport();
    if (!viewport)
        return 0.0;
    return PixelSize(*cull.getProjectionMatrix(), *cull.getModelViewMatrix(), 0.5 * viewport->width(),
                     0.5 * viewport->height(), v, radius);
}

// The same for a pick's walk, from the matrices it holds at the transform's parent; 0 without a window.
double PixelSize(const osgUtil::IntersectionVisitor& pick, const osg::Vec3d& v, double radius)
{
    const osg::RefMatrix* window = pick.getWindowMatrix();
    const osg::RefMatrix* projection = pick.getProjectionMatrix();
    const osg::RefMatrix* view = pick.getViewMatrix();
    if (!window || !projection || !view)
        return 0.0;
    const osg::RefMatrix* model = pick.getModelMatrix();
    const osg::Matrix model_view = model ? osg::Matrix(*model) * *view : osg::Matrix(*view);
    return PixelSize(*projection, model_view, (*window)(0, 0), (*window)(1, 1), v, radius);
}

// A new scale closer than this (relative) to the kept one is round-off, not a change of size on the screen:
// keeping the old value leaves what was drawn with it as it is.
constexpr double kScaleTolerance = 1e-9;
}  // namespace

void ScreenScaleTransform::compute_scale(osg::NodeVisitor* visitor, const osg::Matrix* to_cull_frame) const
{
    if (!visitor)
        return;
    const osg::CullStack* cull = visitor->asCullStack();
    double pixels = 0.0;
    if (cull) {
        osg::Vec3d origin = getMatrix().getTrans();
        if (to_cull_frame)
            origin = origin * *to_cull_frame;
        pixels = PixelSize(*cull, origin, 0.48);
        drawn = true;
    } else if (!drawn) {
        // A transform no cull visits (one kept for picking only) has no last frame to take its size from: a
        // pick measures it with its own camera, or its subgraph would be picked at one unit to the metre
        // whatever the zoom, far from (or far smaller than) the drawing it stands for.
        if (auto* pick = dynamic_cast<const osgUtil::IntersectionVisitor*>(visitor))
            pixels = PixelSize(*pick, getMatrix().getTrans(), 0.48);
    }
    if (!(pixels > 0.0) || !std::isfinite(pixels))
        return;
    double value = size / pixels;
    if (auto* wrapper = dynamic_cast<const ViewportSettingsWrapper*>(visitor->getUserData()))
        if (wrapper->settings && size_index < wrapper->settings->size_factors.size())
            value *= wrapper->settings->size_factors[size_index];
    if (std::abs(value - scale) > kScaleTolerance * std::abs(scale))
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
