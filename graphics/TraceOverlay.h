// The trace of a 3-D view: while it is on, the main camera renders into a texture that keeps earlier frames,
// each frame laying the previous picture under the new one with its alpha multiplied by the fading factor, and
// a display pass shows the texture over white. The previous picture lives in a second texture (copied from the
// first at the end of the main pass), so no pass samples the texture it renders into.
#pragma once

#include <osg/Camera>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osgViewer/Viewer>

namespace Mekvora::Graphics {

class TraceOverlay {
public:
    TraceOverlay(osgViewer::Viewer* viewer, osg::Camera* main_camera, float alpha);
    ~TraceOverlay();
    TraceOverlay(const TraceOverlay&) = delete;
    TraceOverlay& operator=(const TraceOverlay&) = delete;

    void resize(int width, int height);
    void set_alpha(float alpha) { alpha_->set(alpha); }
    float alpha() const;
    osg::Texture2D* texture() const { return texture_.get(); }
    osg::Texture2D* history() const { return history_.get(); }
    osg::Camera* copy_camera() const { return copy_camera_.get(); }
    osg::Camera* display_camera() const { return display_camera_.get(); }

private:
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Texture2D> texture_;  // the main pass renders into it; the display pass shows it
    osg::ref_ptr<osg::Texture2D> history_;  // the last frame's picture, faded under the next one
    osg::ref_ptr<osg::Geometry> copy_quad_;
    osg::ref_ptr<osg::Geometry> display_quad_;
    osg::ref_ptr<osg::Drawable> keep_;  // copies the finished picture into the history
    osg::ref_ptr<osg::Camera> main_camera_;
    osg::ref_ptr<osg::Camera> copy_camera_;
    osg::ref_ptr<osg::Camera> display_camera_;
    osg::ref_ptr<osg::Uniform> alpha_;
};

}  // namespace Mekvora::Graphics
