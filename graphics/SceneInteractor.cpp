#include "graphics/SceneInteractor.h"

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/PolytopeIntersector>

#include <cmath>
#include <unordered_set>

#include "graphics/DrawingKit.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/WorkbenchCallbacks.h"

namespace Mekvora::Graphics {

namespace {

// The largest factor by which m's 3 x 3 part stretches a length: its row length for a rotation times a uniform
// scale (rows of one length at right angles), otherwise the root of the sum of the squares, which is never less.
double Stretch(const osg::Matrix& m)
{
    const osg::Vec3d rows[3] = {{m(0, 0), m(0, 1), m(0, 2)}, {m(1, 0), m(1, 1), m(1, 2)}, {m(2, 0), m(2, 1), m(2, 2)}};
    const double l2 = rows[0].length2();
    const double tolerance = 1e-9 * l2;
    const bool conformal = std::abs(rows[1].length2() - l2) <= tolerance &&
                           std::abs(rows[2].length2() - l2) <= tolerance && std::abs(rows[0] * rows[1]) <= tolerance &&
                           std::abs(rows[0] * rows[2]) <= tolerance && std::abs(rows[1] * rows[2]) <= tolerance;
    return conformal ? std::sqrt(l2) : std::sqrt(l2 + rows[1].length2() + rows[2].length2());
}

// The walk of the objects under the cursor. A screen-scaled transform draws its subgraph at a size on the screen
// that is no part of its bound, so culling is off for it and a plain walk enters every one (a clone of the pick
// box and a test of each drawable below). Here it is passed over where its children, at the scale of the last
// frame, lie wholly outside one side of the box: the test the walk would make of each child inside it.
class PickVisitor : public osgUtil::IntersectionVisitor {
public:
    using osgUtil::IntersectionVisitor::IntersectionVisitor;

    void apply(osg::Transform& transform) override
    {
        if (!transform.isCullingActive())
            if (auto* scaled = dynamic_cast<Nodes::ScreenScaleTransform*>(&transform); scaled && away(*scaled))
                return;
        osgUtil::IntersectionVisitor::apply(transform);
    }

private:
    bool away(const Nodes::ScreenScaleTransform& transform)
    {
        // The pick box as the walk holds it here, in the frame of the transform's parent.
        auto* box = _intersectorStack.empty()
                        ? nullptr
                        : dynamic_cast<osgUtil::PolytopeIntersector*>(_intersectorStack.back().get());
        if (!box || transform.getReferenceFrame() != osg::Transform::RELATIVE_RF || transform.getNumChildren() == 0)
            return false;
        osg::Matrix own;  // the transform's matrix at the scale of the last frame, from its children to here
        transform.computeLocalToWorldMatrix(own, this);
        const double stretch = Stretch(own);
        for (unsigned i = 0; i < transform.getNumChildren(); ++i) {
            const osg::Node* child = transform.getChild(i);
            if (!child->isCullingActive())
                return false;
            const osg::BoundingSphere& bound = child->getBound();
            if (!bound.valid())
                continue;  // nothing to meet
            if (box->getPolytope().contains(osg::BoundingSphere(bound.center() * own, bound.radius() * stretch)))
                return false;
        }
        return true;
    }
};

}  // namespace

ScenePicker::ScenePicker(const ViewportSettings& settings) : viewport_settings_(new ViewportSettingsWrapper(&settings))
{
}

const std::vector<dmsPassport*>& ScenePicker::pick_candidates(osg::Camera* camera, double x, double y)
{
    candidates_.clear();
    if (!camera)
        return candidates_;
    osg::ref_ptr<osgUtil::PolytopeIntersector> intersector =
        new osgUtil::PolytopeIntersector(osgUtil::Intersector::WINDOW, x - 5, y - 5, x + 5, y + 5);
    intersector->setIntersectionLimit(osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE);
    PickVisitor visitor(intersector.get());
    visitor.setTraversalMask(2);
    visitor.setUserData(viewport_settings_.get());
    camera->accept(visitor);
    std::unordered_set<dmsPassport*> seen;
    for (const auto& hit : intersector->getIntersections()) {
        const osg::Drawable* drawable = hit.drawable.get();
        const auto* wrapper = drawable ? dynamic_cast<const PtrWrapper*>(drawable->getUserData()) : nullptr;
        if (wrapper && wrapper->object && seen.insert(wrapper->object).second)
            candidates_.push_back(wrapper->object);
    }
    return candidates_;
}

std::optional<osg::Vec3d> ScenePicker::pick_point(osg::Camera* camera, double x, double y)
{
    if (!camera)
        return std::nullopt;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, x, y);
    intersector->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    visitor.setTraversalMask(2);
    visitor.setUserData(viewport_settings_.get());
    camera->accept(visitor);
    if (!intersector->containsIntersections())
        return std::nullopt;
    const auto& hit = intersector->getFirstIntersection();
    osg::Vec3d point = hit.localIntersectionPoint;
    if (hit.matrix.valid())
        point = point * (*hit.matrix);
    return point;
}

osg::Vec3d ClosestPointOnPickRay(const osg::Camera* camera, double x, double y, const osg::Vec3d& reference)
{
    const osg::Viewport* vp = camera->getViewport();
    if (!vp)
        return reference;
    const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix() * vp->computeWindowMatrix();
    const osg::Matrixd inverse = osg::Matrixd::inverse(m);
    const osg::Vec3d near_point = osg::Vec3d(x, y, 0) * inverse;  // Vec3 * Matrix divides by w
    const osg::Vec3d far_point = osg::Vec3d(x, y, 1) * inverse;
    const osg::Vec3d d = far_point - near_point;
    const double dd = d * d;
    if (!(dd > 0))
        return near_point;
    return near_point + d * (((reference - near_point) * d) / dd);
}

bool MekvoraSceneInteractor::same_place(double x, double y) const
{
    return std::abs(last_x_ - x) <= 5 && std::abs(last_y_ - y) <= 5;
}

void MekvoraSceneInteractor::reset_pick_position() { last_x_ = last_y_ = std::numeric_limits<double>::infinity(); }

void MekvoraSceneInteractor::select_next_at(osg::Camera* camera, double x, double y)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!workbench)
        return;
    if (same_place(x, y)) {
        workbench->callbacks().select_next_candidate();
        return;
    }
    last_x_ = x;
    last_y_ = y;
    workbench->callbacks().set_pick_candidates(picker_.pick_candidates(camera, x, y));
}

void MekvoraSceneInteractor::select_at(osg::Camera* camera, double x, double y)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!workbench)
        return;
    if (!same_place(x, y)) {
        last_x_ = x;
        last_y_ = y;
        workbench->callbacks().set_pick_candidates(picker_.pick_candidates(camera, x, y));
        // The new highlight is drawn now, before the activation, without running the event loop here (user
        // input handled inside a pick could close the view or the project under it).
        workbench->repaint_views();
    }
    if (workbench->selected_object)
        workbench->callbacks().activate_object(workbench->selected_object);
}

bool MekvoraSceneInteractor::context_menu_at(osg::Camera* camera, double x, double y)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!workbench)
        return false;
    if (!workbench->selected_object) {
        workbench->callbacks().set_pick_candidates(picker_.pick_candidates(camera, x, y));
        if (!workbench->selected_object)
            return false;
    }
    workbench->callbacks().show_object_menu(workbench->selected_object);
    return true;
}

const std::vector<dmsPassport*>& MekvoraSceneInteractor::candidates_at(osg::Camera* camera, double x, double y)
{
    if (!same_place(x, y))
        picker_.pick_candidates(camera, x, y);
    return picker_.candidates();
}

std::optional<osg::Vec3d> MekvoraSceneInteractor::point_at(osg::Camera* camera, double x, double y)
{
    return picker_.pick_point(camera, x, y);
}

}  // namespace Mekvora::Graphics
