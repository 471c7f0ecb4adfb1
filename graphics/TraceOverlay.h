// The trace of a 3-D view: while it is on, the main camera renders into a texture that keeps earlier frames,
// each frame laying the previous picture under the new one with its alpha multiplied by the fading factor, and
// a display pass shows the texture over white. Two textures take turns: each frame draws into one, laying the
// other (the last frame's picture) under the scene, so nothing is copied and no pass samples the texture it
// renders into.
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
    // Before each frame: the picture drawn last becomes the history and the other texture the one drawn into;
    // a frame that clears (the view changed) lays no history under the scene.
    void next_frame(bool clear);
    void set_alpha(float alpha) { alpha_->set(alpha); }
    float alpha() const;
    osg::Texture2D* texture() const { return textures_[target_].get(); }      // drawn into by the frame, shown
    osg::Texture2D* history() const { return textures_[1 - target_].get(); }  // faded under that frame's scene
    osg::Camera* display_camera() const { return display_camera_.get(); }

private:
    void aim();

    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Texture2D> textures_[2];
    int target_ = 0;
    osg::ref_ptr<osg::Geometry> fade_quad_;       // the history, faded, drawn first in the main pass
    osg::ref_ptr<osg::StateSet> fade_states_[2];  // sampling texture 0 or 1
    osg::ref_ptr<osg::Geometry> display_quad_;
    osg::ref_ptr<osg::StateSet> display_states_[2];
    osg::ref_ptr<osg::Camera> main_camera_;
    osg::ref_ptr<osg::Camera> fade_camera_;  // nested in the main pass: the quad over the whole target
    osg::ref_ptr<osg::Camera> display_camera_;
    osg::ref_ptr<osg::Uniform> alpha_;
};

}  // namespace Mekvora::Graphics
