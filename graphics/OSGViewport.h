// The 3-D drawing area of a scene view: a Qt OpenGL widget that renders the scene through an embedded
// single-threaded viewer, with an orthographic camera whose window the navigation operations set.
#pragma once

#include <QOpenGLWidget>
#include <QPoint>

#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osg/Quat>
#include <osg/Uniform>
#include <osgViewer/GraphicsWindow>
#include <osgViewer/Viewer>

#include <memory>

#include "graphics/SceneNodes.h"
#include "graphics/ViewportNavigation.h"

namespace Mekvora::Graphics {

class TraceOverlay;

class OSGViewport : public QOpenGLWidget {
    Q_OBJECT
public:
    OSGViewport(ViewportSettings& settings, osg::ref_ptr<osg::Node>& scene, QWidget* parent = nullptr,
                Qt::WindowFlags flags = {});
    ~OSGViewport() override;

    void set_scene_interactor(std::unique_ptr<ISceneInteractor> interactor);
    ISceneInteractor& interactor() { return *interactor_; }
    void mark_view_changed() { view_changed_ = true; }
    bool view_changed() const { return view_changed_; }

    // The view matrix from centre and rotation: translate(-centre) rotate(rotation) translate(0, 0, -1).
    void update_view_matrix();
    // Fits the orthographic window around the model's bounds in eye coordinates (labels, pictograms, vectors,
    // nodes, joints and force elements do not count).
    void fit_in();
    // The fit, widened so that the given pixels are left around the model for what is drawn at a screen size.
    void fit_in_leaving(int pixels);
    double view_size() const;
    double view_width() const;
    // The orthographic window (left, right, bottom, top).
    void ortho_window(double& left, double& right, double& bottom, double& top) const;
    OrthoWindow window() const;

    // Navigation. Every operation marks the view changed; those noted repaint.
    // One of the seven standard views (orientation only; window and centre stay); repaints.
    void set_projection(int view);
    // Turns by angle about an axis of the screen frame; repaints.
    void rotate_by(double angle, double x, double y, double z);
    // Turns by a mouse drag (3 rad per widget height or width); repaints.
    void rotate_by_pixels(const QPointF& delta);
    // Moves the window by scene units; repaints.
    void pan_by(double dx, double dy);
    // Moves the image with a mouse drag; the caller repaints.
    void pan_by_pixels(const QPointF& delta);
    // Zooms about the window centre or about a widget position; nothing outside the size limits.
    void zoom(bool out, double factor);
    void zoom_at(bool out, const QPointF& position, double factor);
    // Zooms into (or out of) a widget rectangle, within the same size limits.
    void zoom_to_rect(bool out, const QRectF& rect);
    // Moves the rotation centre, keeping the image in place.
    void set_center(const osg::Vec3d& center);
    void center_on_cs_origin();
    void center_view();
    void align_to_closest_coordinate_plane();
    void reset_view();
    // The frame the scene is shown in: the matrix of the frame transform, and whether it is in use (switching
    // resets the view).
    void set_cs_transform(const osg::Matrixd& matrix);
    void enable_cs_transform();
    void disable_cs_transform();
    bool cs_transform_enabled() const;
    // The orientation triad in the top-right 100 x 100 pixels.
    void show_coordinate_system(bool on);
    bool is_coordinate_system_visible() const;
    osg::Camera* hud_camera() const { return hud_camera_.get(); }
    // Copies the last drawn frame to the clipboard as an image of the widget's size.
    void copy_image();
    const osg::Vec3d& center() const { return center_; }
    const osg::Quat& rotation() const { return rotation_; }
    double wheel_zoom_factor() const { return wheel_zoom_factor_; }
    void set_wheel_zoom_factor(double factor) { wheel_zoom_factor_ = factor; }
    osg::MatrixTransform* axes_node() const { return axes_node_.get(); }
    osg::MatrixTransform* cs_transform() const { return cs_transform_.get(); }

    // Picking through the scene's interactor, at widget positions (origin top left).
    void select_at(const QPointF& position);
    void select_next_at(const QPointF& position);
    const std::vector<dmsPassport*>& candidates_at(const QPointF& position);
    // The picked surface point under the position, else the point in the screen-parallel plane through the
    // rotation centre.
    osg::Vec3d point_under_cursor(const QPointF& position);
    // The point under the position in the screen-parallel plane through the rotation centre / through a point.
    osg::Vec3d point_on_view_plane(const QPointF& position) const;
    osg::Vec3d point_on_plane_through(const QPointF& position, const osg::Vec3d& reference) const;
    // A scene point in window pixels (origin top left), by the current camera.
    QPointF project(const osg::Vec3d& point) const;
    // The right-press handling: the controller corner, the interactor's menu, else the context menu signal.
    void request_context_menu(const QPointF& position);

    // The trace of moving objects: earlier frames stay and fade by the settings' trace alpha; any change of
    // the view clears it. Switching off takes effect after one more frame.
    void set_trace(bool on);
    bool trace_enabled() const { return trace_enabled_; }
    TraceOverlay* trace_overlay() const { return trace_.get(); }
    // The overlay's fading factor follows the settings' trace alpha.
    void update_trace_alpha();

    osg::Camera* main_camera() const { return main_camera_.get(); }
    // How long the last frame took to draw, in milliseconds.
    double last_paint_ms() const { return last_paint_ms_; }
    osgViewer::Viewer* viewer() const { return viewer_.get(); }

signals:
    void paint(OSGViewport* viewport);
    void view_size_changed();
    void controller_requested();
    void context_menu_requested(QPoint position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void set_window(double left, double right, double bottom, double top, double near_, double far_);
    void set_window(const OrthoWindow& window);
    void apply_rotation(const osg::Quat& rotation);

    osg::Vec3d center_;
    osg::Quat rotation_;
    osg::ref_ptr<osg::MatrixTransform> cs_transform_;
    osg::ref_ptr<osg::MatrixTransform> axes_node_;
    osg::ref_ptr<osg::Group> scene_root_;
    osg::ref_ptr<osg::Node> scene_;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> graphics_window_;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Camera> main_camera_;
    osg::ref_ptr<osg::Camera> hud_camera_;
    osg::ref_ptr<osg::Uniform> pixel_size_;
    ViewportSettings* settings_;
    double wheel_zoom_factor_ = 1.5;
    bool view_changed_ = false;
    double last_paint_ms_ = 0;
    std::unique_ptr<ISceneInteractor> interactor_;
    std::unique_ptr<TraceOverlay> trace_;
    bool trace_enabled_ = false;
};

}  // namespace Mekvora::Graphics
