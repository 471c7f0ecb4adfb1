/*
 * Draws a scene through an embedded osgViewer inside a Qt widget and turns calls in widget pixels
 * into changes of an orthographic camera. The rotation and the centre are members that reach the
 * camera through update_view_matrix, while the visible rectangle lives in the camera's projection
 * matrix, read by window() and written by set_window(). What moves the picture raises
 * view_changed_, which paintGL reads to decide whether a trace of earlier frames is wiped. Picks
 * go to a replaceable interactor, and a second camera draws the orientation triad in the top right
 * corner.
 */
#include "graphics/OSGViewport.h"
#include "graphics/OrientationIndicator.h"
#include "graphics/TraceOverlay.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <osg/ComputeBoundsVisitor>
#include <osg/Timer>
#include <osgUtil/CullVisitor>

#include <algorithm>
#include <cmath>

#include "graphics/BatchBin.h"

namespace Mekvora::Graphics {

namespace {

// Hands the size of one pixel in scene units to the sprite shaders every frame.
class PixelSizeCallback : public osg::NodeCallback {
public:
    PixelSizeCallback(osg::Camera* camera, osg::Uniform* uniform) : camera_(camera), uniform_(uniform) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        double l, r, b, t, n, f;
        const osg::Viewport* vp = camera_->getViewport();
        // A projection that is not orthographic, or an empty viewport, leaves the uniform at its
        // last value. A window 20 units wide on 400 pixels gives 0.05 units per pixel.
        if (vp && vp->width() > 0 && vp->height() > 0 && camera_->getProjectionMatrixAsOrtho(l, r, b, t, n, f))
            uniform_->set(
                osg::Vec2(static_cast<float>((r - l) / vp->width()), static_cast<float>((t - b) / vp->height())));
        // A node callback stands in for the node's own traversal, so it has to carry on itself;
        // without this call nested callbacks and the nodes below would be passed over.
        traverse(node, visitor);
    }

private:
    // Plain pointers, because the camera owns this callback and the uniform's state set: a counted
    // reference back to the camera would keep both alive for good.
    osg::Camera* camera_;
    osg::Uniform* uniform_;
};

// Publishes the viewport's settings to the nodes below for every cull traversal.
class ViewportSettingsCallback : public osg::NodeCallback {
public:
    explicit ViewportSettingsCallback(const ViewportSettings* settings) : settings_(settings) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        // The visitor holds its user data by reference count, so each cull's wrapper replaces and
        // frees the one before. Other visitors pass through unchanged; fit_in_leaving gives its
        // bounds visitor a wrapper of its own.
        if (auto* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor))
            cull->setUserData(new ViewportSettingsWrapper(settings_));
        traverse(node, visitor);
    }

private:
    const ViewportSettings* settings_;
};

// The eye stands one unit before the rotation centre, and the cull, while it works out the near and far planes from
// the bounds it meets, leaves out every drawing that lies wholly behind the eye: in an orthographic view that hid
// the part of a model nearer to the viewer than the eye (a car more than a unit to the side of the centre seen
// from that side), though the view shows everything before and behind it alike. While the scene's bound reaches
// behind the eye, its cull computes no planes and leaves nothing out; the planes enclose the bound instead, with
// the margin the computed ones get and room for the drawings of a size in pixels (counted as points in bounds), and
// the camera's planes are made to span the bound, as they are computed otherwise.
class EyeBehindSceneCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        auto* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor);
        const osg::BoundingSphere& bound = node->getBound();
        double l, r, b, t, n, f;
        // Each of these cases goes to the plain traversal: a visitor that is no cull, an empty
        // scene, a cull that computes no planes anyway, and a perspective projection, for which
        // getOrtho returns false.
        if (!cull || !bound.valid() || !cull->getModelViewMatrix() || !cull->getProjectionMatrix() ||
            cull->getComputeNearFarMode() == osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR ||
            !cull->getProjectionMatrix()->getOrtho(l, r, b, t, n, f)) {
            traverse(node, visitor);
            return;
        }
        // The eye looks down the negative z axis, so a positive z lies behind it. The radius can
        // be used as it is, since the view matrix only rotates and moves.
        const double z = (bound.center() * *cull->getModelViewMatrix()).z();
        // The bound's end nearest the viewer is still before the eye, so the usual computation
        // loses nothing. A centre at z -10 with radius 5 gives -5 and stops here; a centre at -1
        // gives 4 and goes on.
        if (z + bound.radius() < 0) {
            traverse(node, visitor);
            return;
        }
        // A radius of 50 in a window of 20 by 10 units gives 2 + 20 + 10 = 32.
        const double margin = std::max(1.0, 0.04 * bound.radius()) + (r - l) + (t - b);
        const osgUtil::CullVisitor::ComputeNearFarMode mode = cull->getComputeNearFarMode();
        cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        // Near and far are distances before the eye, hence the change of sign, and an orthographic
        // near may be negative. With z -1, radius 50 and margin 32 the planes stand at -81 and 83.
        cull->pushProjectionMatrix(new osg::RefMatrix(
            osg::Matrixd::ortho(l, r, b, t, -(z + bound.radius()) - margin, -(z - bound.radius()) + margin)));
        traverse(node, visitor);
        // Popped while the computing of planes is still off: with it on, the cull would clamp the
        // pushed matrix to the planes it has found so far, and the room made above would be lost.
        cull->popProjectionMatrix();
        cull->setComputeNearFarMode(mode);
        // The camera's planes, which a pick along the cursor's ray reaches between, span the bound as well.
        cull->setCalculatedNearPlane(std::min(cull->getCalculatedNearPlane(), -(z + bound.radius())));
        // The minimum and maximum only widen planes that are already there. They also hold when
        // none was found, as the cull starts with near at the largest float and far at the lowest.
        cull->setCalculatedFarPlane(std::max(cull->getCalculatedFarPlane(), -(z - bound.radius())));
    }
};

}  // namespace

// The settings are kept by address and read at every cull, so they must outlive the viewport.
// Sizes and matrices set here are only a start: resizeGL and fit_in put the real ones in place.
OSGViewport::OSGViewport(ViewportSettings& settings, osg::ref_ptr<osg::Node>& scene, QWidget* parent,
                         Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), cs_transform_(new osg::MatrixTransform), axes_node_(make_orientation_indicator()),
      scene_root_(new osg::Group), viewer_(new osgViewer::Viewer),
      pixel_size_(new osg::Uniform("pixel_size", osg::Vec2(1.0f, 1.0f))), settings_(&settings),
      interactor_(std::make_unique<NullSceneInteractor>())
{
    // The swap takes the caller's reference over, so the caller's pointer no longer holds the
    // scene afterwards.
    scene_.swap(scene);
    main_camera_ = viewer_->getCamera();

    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->doubleBuffer = true;
    traits->vsync = false;
    traits->glContextVersion = "2.1";
    traits->glContextProfileMask = 2;
    traits->red = traits->green = traits->blue = traits->alpha = 8;
    traits->depth = 24;
    traits->stencil = 8;
    traits->width = 100;
    traits->height = 100;
    // An embedded window makes no GL context of its own; the viewer draws into whichever is
    // current, which is the widget's during paintGL.
    graphics_window_ = new osgViewer::GraphicsWindowEmbedded(traits.get());

    if (scene_) {
        // The scene gets two parents, but cs_transform_ is not under the root yet, so it is drawn
        // once. The two cs_transform switches below choose which parent path hangs under the root.
        scene_root_->addChild(scene_.get());
        cs_transform_->addChild(scene_.get());
    }

    main_camera_->setName("MainCamera");
    main_camera_->setGraphicsContext(graphics_window_.get());
    main_camera_->setClearColor(osg::Vec4(1, 1, 1, 1));
    // A threshold of zero keeps drawings from being dropped for being small on the screen.
    main_camera_->setSmallFeatureCullingPixelSize(0.0f);
    main_camera_->setViewport(0, 0, 2, 2);
    main_camera_->setProjectionMatrixAsOrtho(-1, 1, -1, 1, -1, 1);
    main_camera_->setViewMatrixAsLookAt(center_ + osg::Vec3d(0, 0, 1), center_, osg::Vec3d(0, 1, 0));
    // OSG would otherwise alter the projection itself when the window is resized, on top of the
    // aspect correction in resizeGL.
    main_camera_->setProjectionResizePolicy(osg::Camera::FIXED);
    main_camera_->getOrCreateStateSet()->addUniform(pixel_size_.get(), osg::StateAttribute::ON);
    // Update callbacks run before the cull and draw of the same frame, so the sprites get the
    // pixel size of the window being drawn, even right after a zoom.
    main_camera_->setUpdateCallback(new PixelSizeCallback(main_camera_.get(), pixel_size_.get()));
    main_camera_->setCullCallback(new ViewportSettingsCallback(settings_));
    // Leaves out the top bit: a node whose mask is 0x80000000 alone is not drawn by this camera.
    main_camera_->setCullMask(0x7FFFFFFF);
    main_camera_->setComputeNearFarMode(osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
    // Set on the root and not on the camera, since the callback needs the camera's view and
    // projection already on the cull's stacks. It relies on the near and far mode chosen above and
    // does nothing when that is off.
    scene_root_->setCullCallback(new EyeBehindSceneCallback);
    viewer_->setSceneData(scene_root_.get());

    // The head-up camera draws the orientation triad over the picture, in a corner of its own.
    hud_camera_ = new osg::Camera;
    hud_camera_->setName("HUDCamera");
    hud_camera_->setGraphicsContext(graphics_window_.get());
    // Clears depth but not colour: the picture stays, and the scene's depths cannot hide the
    // triad.
    hud_camera_->setClearMask(GL_DEPTH_BUFFER_BIT);
    hud_camera_->setSmallFeatureCullingPixelSize(0.0f);
    hud_camera_->setViewport(0, 0, 100, 100);
    hud_camera_->setProjectionMatrixAsOrtho2D(-1, 1, -1, 1);
    // An absolute frame keeps the slave's matrices from being derived from the main camera's, so
    // pan and zoom leave the triad alone. Rotation reaches it through axes_node_ instead.
    hud_camera_->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    hud_camera_->setViewMatrix(osg::Matrixd::translate(0, 0, -1));
    hud_camera_->setProjectionResizePolicy(osg::Camera::FIXED);
    hud_camera_->setRenderOrder(osg::Camera::POST_RENDER, 1);
    hud_camera_->setAllowEventFocus(false);
    hud_camera_->setCullingMode(osg::CullSettings::NO_CULLING);
    hud_camera_->setCullingActive(false);
    hud_camera_->addChild(axes_node_.get());
    viewer_->setCamera(main_camera_.get());
    // False makes the slave keep its own child, the triad, instead of taking the main camera's
    // scene.
    viewer_->addSlave(hud_camera_.get(), false);
    // Frames have to be drawn in the thread that calls paintGL, where Qt has made the widget's
    // context current.
    viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    viewer_->setReleaseContextAtEndOfFrameHint(false);
    viewer_->setUseConfigureAffinity(false);
    viewer_->setLightingMode(osg::View::HEADLIGHT);
    if (osg::Light* light = viewer_->getLight()) {
        light->setAmbient(osg::Vec4(0.3f, 0.3f, 0.3f, 1));
        light->setDiffuse(osg::Vec4(0.5f, 0.5f, 0.5f, 1));
        light->setSpecular(osg::Vec4(0, 0, 0, 1));
    }
    viewer_->realize();
    update_view_matrix();

    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(100, 100);
    setAttribute(Qt::WA_MouseTracking);
}

OSGViewport::~OSGViewport()
{
    interactor_.reset();
    // The overlay was given plain pointers to the viewer and the main camera, so it goes while
    // both still exist.
    trace_.reset();
    // What the bins and labels keep for this context goes before the context does: kept for a context number, it
    // was set aside for good when a later view got the number, some 10 MB a view for a model of 10,000 drawings.
    if (osg::State* state = graphics_window_ ? graphics_window_->getState() : nullptr)
        ReleaseContextDrawing(state->getContextID());
    // The viewer's GL objects belong to this widget's context.
    if (context() && context()->isValid()) {
        // GL deletes names in whichever context is current, so the widget's must be current when
        // the viewer goes. A widget that was never shown has no context and skips this.
        makeCurrent();
        viewer_->setDone(true);
        viewer_ = nullptr;
        doneCurrent();
    }
}

// Null is replaced by an interactor that does nothing, so interactor_ is never null while the
// viewport is in use and the picks below call it untested.
void OSGViewport::set_scene_interactor(std::unique_ptr<ISceneInteractor> interactor)
{
    interactor_ = interactor ? std::move(interactor) : std::make_unique<NullSceneInteractor>();
}

void OSGViewport::update_view_matrix()
{
    // OSG applies the factors from left to right: the centre moves to the origin, the scene turns
    // about it, then everything moves one unit away from the eye. The centre thus ends at (0, 0,
    // -1) under any rotation.
    const osg::Matrixd view =
        osg::Matrixd::translate(-center_) * osg::Matrixd::rotate(rotation_) * osg::Matrixd::translate(0, 0, -1);
    main_camera_->setViewMatrix(view);
    main_camera_->dirtyBound();
    axes_node_->setMatrix(osg::Matrixd::rotate(rotation_));
    axes_node_->dirtyBound();
}

void OSGViewport::set_window(double left, double right, double bottom, double top, double near_, double far_)
{
    main_camera_->setProjectionMatrixAsOrtho(left, right, bottom, top, near_, far_);
}

void OSGViewport::set_window(const OrthoWindow& window)
{
    double l, r, b, t, n, f;
    main_camera_->getProjectionMatrixAsOrtho(l, r, b, t, n, f);
    // Near and far are passed back as they were. Neither set_window marks the view as changed or
    // asks for a repaint; that is left to the callers.
    main_camera_->setProjectionMatrixAsOrtho(window.left, window.right, window.bottom, window.top, n, f);
}

OrthoWindow OSGViewport::window() const
{
    OrthoWindow w;
    ortho_window(w.left, w.right, w.bottom, w.top);
    return w;
}

// The rotation is replaced, not added to: callers work out the new one from rotation_ first. The
// window stays, so the zoom is kept.
void OSGViewport::apply_rotation(const osg::Quat& rotation)
{
    rotation_ = rotation;
    update_view_matrix();
    view_changed_ = true;
    update();
}

void OSGViewport::set_projection(int view) { apply_rotation(ProjectionRotation(view)); }

void OSGViewport::rotate_by(double angle, double x, double y, double z)
{
    apply_rotation(RotatedBy(rotation_, angle, osg::Vec3d(x, y, z)));
}

void OSGViewport::rotate_by_pixels(const QPointF& delta)
{
    apply_rotation(RotatedByPixels(rotation_, delta.x(), delta.y(), width(), height()));
}

void OSGViewport::pan_by(double dx, double dy)
{
    OrthoWindow w = window();
    PanWindow(w, dx, dy);
    set_window(w);
    view_changed_ = true;
    update();
}

void OSGViewport::pan_by_pixels(const QPointF& delta)
{
    OrthoWindow w = window();
    PanWindowByPixels(w, delta.x(), delta.y(), width(), height());
    set_window(w);
    view_changed_ = true;
}

void OSGViewport::zoom(bool out, double factor)
{
    OrthoWindow w = window();
    // When the helper refuses the zoom, the camera, the trace and the listeners of
    // view_size_changed are all left alone.
    if (!ZoomWindow(w, out, factor))
        return;
    set_window(w);
    view_changed_ = true;
    update();
    emit view_size_changed();
}

void OSGViewport::zoom_at(bool out, const QPointF& position, double factor)
{
    OrthoWindow w = window();
    // The position goes in as Qt gives it, with y counted down from the top, unlike the picks,
    // which turn it over.
    if (!ZoomWindowAt(w, out, position.x(), position.y(), width(), height(), factor))
        return;
    set_window(w);
    view_changed_ = true;
    update();
    emit view_size_changed();
}

void OSGViewport::zoom_to_rect(bool out, const QRectF& rect)
{
    OrthoWindow w = window();
    if (!ZoomWindowToRect(w, out, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                          width(), height()))
        return;
    set_window(w);
    view_changed_ = true;
    update();
    emit view_size_changed();
}

void OSGViewport::set_center(const osg::Vec3d& center)
{
    // Must be worked out before center_ is overwritten. It is the centre's move in screen axes:
    // unrotated, a move by (3, 2, 5) pans the window by 3 and 2, and the depth of 5 is dropped
    // because an orthographic view does not show it.
    const osg::Vec3d shift = rotation_ * (center - center_);
    center_ = center;
    OrthoWindow w = window();
    PanWindow(w, shift.x(), shift.y());
    set_window(w);
    update_view_matrix();
    view_changed_ = true;
    update();
}

void OSGViewport::center_on_cs_origin() { set_center(cs_transform_->getMatrix().getTrans()); }

void OSGViewport::center_view()
{
    main_camera_->setViewMatrix(osg::Matrixd::rotate(rotation_) * osg::Matrixd::translate(0, 0, -1));
    main_camera_->dirtyBound();
    const OrthoWindow w = window();
    const double hw = w.width() / 2, hh = w.height() / 2;
    // Keeps the zoom and only makes the window symmetric: one 30 by 20 units becomes -15 to 15 and
    // -10 to 10.
    set_window({-hw, hw, -hh, hh});
    view_changed_ = true;
    update();
}

void OSGViewport::align_to_closest_coordinate_plane() { apply_rotation(ClosestAxisAlignedRotation(rotation_)); }

void OSGViewport::reset_view()
{
    center_ = osg::Vec3d(0, 0, 0);
    // The rotation comes before center_view, which builds its matrix from rotation_. With the
    // centre at zero, that matrix equals the one from update_view_matrix. The zoom is not reset.
    set_projection(Front);
    center_view();
}

void OSGViewport::set_cs_transform(const osg::Matrixd& matrix)
{
    cs_transform_->setMatrix(matrix);
    cs_transform_->dirtyBound();
}

// The scene graph itself is the record of the mode; no separate flag has to be kept in step with
// it.
bool OSGViewport::cs_transform_enabled() const { return scene_root_->containsNode(cs_transform_.get()); }

void OSGViewport::enable_cs_transform()
{
    // The old path must go first, or the scene would hang under the root twice and be drawn twice.
    // The root's cull callback is untouched by this.
    scene_root_->removeChildren(0, scene_root_->getNumChildren());
    scene_root_->addChild(cs_transform_.get());
    reset_view();
}

void OSGViewport::disable_cs_transform()
{
    scene_root_->removeChildren(0, scene_root_->getNumChildren());
    if (scene_)
        scene_root_->addChild(scene_.get());
    reset_view();
}

void OSGViewport::show_coordinate_system(bool on)
{
    hud_camera_->setNodeMask(on ? 0xFFFFFFFFu : 0u);
    update();
}

bool OSGViewport::is_coordinate_system_visible() const { return hud_camera_->getNodeMask() != 0; }

void OSGViewport::copy_image()
{
    if (!context() || !context()->isValid())
        return;
    // The grab draws a fresh frame through paintGL, so the copy has the opaque alpha set there,
    // and the paint signal is sent as well.
    QImage image = grabFramebuffer();
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image.convertToFormat(QImage::Format_RGBA8888), QClipboard::Clipboard);
}

void OSGViewport::select_at(const QPointF& position)
{
    // Qt counts y from the top, the camera's window from the bottom: in a widget 400 high, 30
    // becomes 370.
    interactor_->select_at(main_camera_.get(), position.x(), height() - position.y());
}

void OSGViewport::select_next_at(const QPointF& position)
{
    interactor_->select_next_at(main_camera_.get(), position.x(), height() - position.y());
}

const std::vector<dmsPassport*>& OSGViewport::candidates_at(const QPointF& position)
{
    // The list comes straight from the interactor, so it should not be held across
    // set_scene_interactor.
    return interactor_->candidates_at(main_camera_.get(), position.x(), height() - position.y());
}

osg::Vec3d OSGViewport::point_on_plane_through(const QPointF& position, const osg::Vec3d& reference) const
{
    const osg::Matrixd view = main_camera_->getViewMatrix();
    // The plane is parallel to the screen, so in eye space it is just the reference's z. With a
    // window from -10 to 30 and a widget 200 wide, x 50 gives u 0.25 and an eye x of 0. A widget
    // without size counts as clicked in its middle.
    const osg::Vec3d eye = reference * view;
    const OrthoWindow w = window();
    const double u = width() > 0 ? position.x() / width() : 0.5;
    const double v = height() > 0 ? 1 - position.y() / height() : 0.5;
    const osg::Vec3d on_plane(w.left + u * w.width(), w.bottom + v * w.height(), eye.z());
    return on_plane * osg::Matrixd::inverse(view);
}

osg::Vec3d OSGViewport::point_on_view_plane(const QPointF& position) const
{
    return point_on_plane_through(position, center_);
}

osg::Vec3d OSGViewport::point_under_cursor(const QPointF& position)
{
    if (auto picked = interactor_->point_at(main_camera_.get(), position.x(), height() - position.y()))
        return *picked;
    return point_on_view_plane(position);
}

void OSGViewport::ortho_window(double& left, double& right, double& bottom, double& top) const
{
    double n, f;
    main_camera_->getProjectionMatrixAsOrtho(left, right, bottom, top, n, f);
}

double OSGViewport::view_size() const
{
    double l, r, b, t;
    ortho_window(l, r, b, t);
    return std::max(t - b, r - l);
}

double OSGViewport::view_width() const
{
    double l, r, b, t;
    ortho_window(l, r, b, t);
    return r - l;
}

void OSGViewport::fit_in() { fit_in_leaving(0); }

void OSGViewport::fit_in_leaving(int pixels)
{
    // The bounds below are measured through the camera's view matrix, so it must match the current
    // rotation and centre first.
    update_view_matrix();
    scene_root_->dirtyBound();
    osg::Matrix view = main_camera_->getViewMatrix();
    ViewportSettings fitting = *settings_;
    // Clears bits 1, 2, 16 and 17 in a copy, so that the masks used for drawing stay as they are.
    fitting.traversal_masks[1] &= 0xFFFCFFF9u;
    osg::ComputeBoundsVisitor bounds;
    bounds.setTraversalMask(2);
    // The walk starts at the root, below the camera, so the view has to be pushed by hand. The box
    // then lies along the screen's axes and its x and y extents can be compared with the window
    // directly.
    bounds.pushMatrix(view);
    osg::ref_ptr<ViewportSettingsWrapper> wrapper = new ViewportSettingsWrapper(&fitting);
    bounds.setUserData(wrapper.get());
    scene_root_->accept(bounds);
    const osg::BoundingBox& box = bounds.getBoundingBox();
    const osg::Viewport* vp = main_camera_->getViewport();
    const double a = vp && vp->height() > 0 ? vp->width() / vp->height() : 1.0;
    // An empty scene gives an inverted box and negative extents here; FitWindow is told of it by
    // box.valid().
    double dx = box.xMax() - box.xMin(), dy = box.yMax() - box.yMin();
    // The fit leaves a twentieth of the window around the model on its wider side; what is drawn at a constant
    // screen size around the model's points (pictograms, labels) may need more pixels than that beyond it.
    const auto room = [pixels](double extent, double size) {
        // With 50 pixels in 400 the extent is divided by 1.1 * 0.75 = 0.825; after the fit's own
        // factor of 1.1 the model fills 300 pixels, leaving 50 on each side. For 10 pixels the
        // divisor is 1.045, and the maximum keeps the extent. The size test holds the divisor
        // above 0.55.
        return pixels > 0 && size > 4 * pixels ? std::max(extent, extent / (1.1 * (1 - 2.0 * pixels / size))) : extent;
    };
    if (vp) {
        dx = room(dx, vp->width());
        dy = room(dy, vp->height());
    }
    const OrthoWindow fitted =
        FitWindow(box.valid(), static_cast<float>((box.xMin() + box.xMax()) / 2.0f),
                  static_cast<float>((box.yMin() + box.yMax()) / 2.0f), dx, dy, box.zMax() - box.zMin(), a);
    // Near 0 and far 1 only fill the matrix, since the cull works out its own planes for each
    // frame.
    set_window(fitted.left, fitted.right, fitted.bottom, fitted.top, 0, 1);
    view_changed_ = true;
    update();
    emit view_size_changed();
}

QPointF OSGViewport::project(const osg::Vec3d& point) const
{
    const osg::Viewport* vp = main_camera_->getViewport();
    const osg::Matrixd m =
        main_camera_->getViewMatrix() * main_camera_->getProjectionMatrix() * vp->computeWindowMatrix();
    const osg::Vec3d w = point * m;
    return {w.x(), height() - w.y()};
}

void OSGViewport::request_context_menu(const QPointF& position)
{
    // The same 100 pixel square that resizeGL gives the triad. It is tested first, then the
    // interactor may show a menu of its own, and only then is the general menu asked for, in
    // screen coordinates.
    if (width() - position.x() < 100 && position.y() < 100) {
        emit controller_requested();
        return;
    }
    if (interactor_->context_menu_at(main_camera_.get(), position.x(), height() - position.y()))
        return;
    emit context_menu_requested(mapToGlobal(position.toPoint()));
}

void OSGViewport::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_S) {
        // The key only waits in OSG's queue until eventTraversal in paintGL takes it, hence the
        // update. Other keys are ignored so that Qt offers them to the parent widget.
        graphics_window_->getEventQueue()->keyPress('s');
        update();
        return;
    }
    event->ignore();
}

void OSGViewport::initializeGL()
{
    // QOpenGLWidget draws into a framebuffer object of its own, not number 0, and OSG must know
    // which to return to. Qt may make a new one on a resize, so the number is read again there and
    // before each frame.
    graphics_window_->setDefaultFboId(defaultFramebufferObject());
    fit_in();
}

void OSGViewport::resizeGL(int w, int h)
{
    graphics_window_->setDefaultFboId(defaultFramebufferObject());
    graphics_window_->getEventQueue()->windowResize(x(), y(), w, h);
    graphics_window_->resized(x(), y(), w, h);
    // Set after resized(), which scales the viewports of the attached cameras in proportion; the
    // triad's would otherwise not keep its 100 pixels.
    main_camera_->setViewport(0, 0, w, h);
    hud_camera_->setViewport(w - 100, h - 100, 100, 100);
    if (trace_)
        trace_->resize(w, h);
    if (h > 0) {
        double l, r, b, t, n, f;
        main_camera_->getProjectionMatrixAsOrtho(l, r, b, t, n, f);
        OrthoWindow window{l, r, b, t};
        AdjustWindowToAspect(window, w, h);
        set_window(window.left, window.right, window.bottom, window.top, n, f);
    }
    view_changed_ = true;
    emit view_size_changed();
}

void OSGViewport::set_trace(bool on)
{
    if (on == trace_enabled_)
        return;
    // Switching off does not drop the overlay here: the flag makes the next paintGL draw one
    // cleared frame and remove it there, with the context current.
    view_changed_ = true;
    if (on) {
        // Without this the assignment would destroy the old overlay only after the new one was
        // built, and both would exist at once.
        trace_.reset();  // an overlay whose removal is still pending
        trace_ = std::make_unique<TraceOverlay>(viewer_.get(), main_camera_.get(), settings_->trace_alpha);
    }
    trace_enabled_ = on;
    update();
}

void OSGViewport::update_trace_alpha()
{
    if (trace_)
        trace_->set_alpha(settings_->trace_alpha);
}

void OSGViewport::paintGL()
{
    if (!viewer_)
        return;
    QElapsedTimer clock;
    clock.start();
    graphics_window_->setDefaultFboId(defaultFramebufferObject());
    // While tracing, the main camera clears depth only, so the colours of earlier frames remain. A
    // changed view would mix pictures from two positions, so that one frame clears colour as well.
    const bool clear_trace = trace_ && view_changed_;
    if (clear_trace)
        main_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (trace_)
        trace_->next_frame(clear_trace);
    // The steps of a frame in their needed order: queued events, then the update callbacks that
    // set the pixel size, then cull and draw.
    viewer_->advance(USE_REFERENCE_TIME);
    viewer_->eventTraversal();
    viewer_->updateTraversal();
    viewer_->renderingTraversals();
    if (clear_trace) {
        main_camera_->setClearMask(GL_DEPTH_BUFFER_BIT);
        view_changed_ = false;
        if (!trace_enabled_) {
            // The overlay still took part in the frame just drawn, so another one is asked for
            // without it.
            trace_.reset();
            update();
        }
    }
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* gl = current->functions();
        // Blending leaves an alpha below one in the frame buffer (the translucent solids while an object is lit,
        // the edges of labels), which the screen does not show but every reading of the picture does: a grab of
        // the window for the journal drew those parts dark, a copied picture paler. The picture is opaque.
        const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
        // glClear obeys the scissor test, so only the part inside the scissor box would become
        // opaque.
        if (scissor)
            gl->glDisable(GL_SCISSOR_TEST);
        // With the other channels masked, the clear writes alpha 1 and leaves the colours. The
        // mask is opened again afterwards, as it would limit later drawing too.
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (scissor)
            gl->glEnable(GL_SCISSOR_TEST);
        // 4 is GL's initial value; another one left by the drawing would misread the rows of later
        // texture uploads in this context.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // Nanoseconds to milliseconds, 2,500,000 becoming 2.5. It is the time spent issuing the frame;
    // the graphics card may finish later.
    last_paint_ms_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    emit paint(this);
}

}  // namespace Mekvora::Graphics
