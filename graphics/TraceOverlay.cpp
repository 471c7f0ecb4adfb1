#include "graphics/TraceOverlay.h"

#include <osg/BlendFunc>
#include <osg/Program>
#include <osg/Shader>
#include <osgViewer/Renderer>

namespace Mekvora::Graphics {

namespace {

// Mesa's compatibility contexts refuse texture() in a shader without a version line: texture2D it is. With
// eight bits of alpha, a faded alpha would stop falling once a·f rounds back to a; half a step less keeps it
// falling to zero (and changes a value by less than one step). A factor of 1 keeps the picture as it is.
const char* const kFadeShader = "\nuniform sampler2D color_texture;\nuniform float alpha_coeff;\n\nvoid main(void)\n{\n"
                                "   gl_FragColor = texture2D(color_texture, gl_TexCoord[0].st);\n"
                                "   if (alpha_coeff < 1.0)\n"
                                "      gl_FragColor.w = max(0.0, gl_FragColor.w * alpha_coeff - 0.5 / 255.0);\n}\n";

osg::ref_ptr<osg::Texture2D> MakeTexture()
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    // Eight bits a channel: the software renderer draws the scene into it at its usual speed. The quads map it
    // pixel for pixel: the nearest texel is the exact one, and cheaper to sample than four.
    texture->setInternalFormat(GL_RGBA8);
    texture->setSourceFormat(GL_RGBA);
    texture->setSourceType(GL_UNSIGNED_BYTE);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    texture->setResizeNonPowerOfTwoHint(false);
    return texture;
}

// The state of a quad over the whole target showing texture: lighting and depth off, blended or replacing.
osg::ref_ptr<osg::StateSet> QuadState(osg::Texture2D* texture, bool blend)
{
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    state->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    if (blend) {
        state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
        state->setMode(GL_BLEND, osg::StateAttribute::ON);
    } else {
        state->setMode(GL_BLEND, osg::StateAttribute::OFF);
    }
    return state;
}

osg::ref_ptr<osg::Geometry> MakeQuad()
{
    return osg::createTexturedQuadGeometry(osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0), 0, 0, 1, 1);
}

void ScreenCamera(osg::Camera* camera)
{
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setAllowEventFocus(false);
    camera->setProjectionMatrix(osg::Matrixd::ortho(0, 1, 0, 1, -1, 1));
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setProjectionResizePolicy(osg::Camera::FIXED);
    camera->setCullingActive(false);
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
}

}  // namespace

TraceOverlay::TraceOverlay(osgViewer::Viewer* viewer, osg::Camera* main_camera, float alpha)
    : viewer_(viewer), textures_{MakeTexture(), MakeTexture()}, fade_quad_(MakeQuad()), display_quad_(MakeQuad()),
      main_camera_(main_camera), fade_camera_(new osg::Camera), display_camera_(new osg::Camera),
      alpha_(new osg::Uniform("alpha_coeff", alpha))
{
    // The fade lays the last picture over the whole target before the scene: colours kept, alpha times the
    // factor. It is drawn inside the main pass, first of all, so that it needs no pass or framebuffer of its own.
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kFadeShader));
    for (int i = 0; i < 2; ++i) {
        fade_states_[i] = QuadState(textures_[i].get(), false);
        fade_states_[i]->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
        fade_states_[i]->addUniform(alpha_.get(), osg::StateAttribute::ON);
        fade_states_[i]->setRenderBinDetails(-100000, "RenderBin");
        display_states_[i] = QuadState(textures_[i].get(), true);
    }
    ScreenCamera(fade_camera_.get());
    fade_camera_->setRenderOrder(osg::Camera::NESTED_RENDER);
    fade_camera_->setClearMask(0);
    fade_camera_->addChild(fade_quad_.get());

    // The main pass draws the scene over the faded history, into the target texture.
    main_camera_->setClearMask(GL_DEPTH_BUFFER_BIT);
    main_camera_->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    main_camera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    main_camera_->addChild(fade_camera_.get());
    main_camera_->setRenderingCache(nullptr);

    // The display pass shows the target over white, in the window, before the head-up camera.
    ScreenCamera(display_camera_.get());
    display_camera_->setGraphicsContext(main_camera->getGraphicsContext());
    display_camera_->setClearColor(osg::Vec4(1, 1, 1, 1));
    display_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display_camera_->setRenderOrder(osg::Camera::POST_RENDER, 0);
    display_camera_->addChild(display_quad_.get());
    viewer_->addSlave(display_camera_.get(), false);

    aim();
    const osg::Viewport* viewport = main_camera_->getViewport();
    resize(viewport ? static_cast<int>(viewport->width()) : 1, viewport ? static_cast<int>(viewport->height()) : 1);
}

TraceOverlay::~TraceOverlay()
{
    main_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    main_camera_->setRenderOrder(osg::Camera::NESTED_RENDER, 0);
    main_camera_->detach(osg::Camera::COLOR_BUFFER);
    main_camera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER);
    main_camera_->removeChild(fade_camera_.get());
    main_camera_->dirtyAttachmentMap();
    main_camera_->setRenderingCache(nullptr);
    viewer_->setCamera(main_camera_.get());
    // The camera's new renderer would compile the whole scene before its first frame, though all of it is
    // compiled already (what is not is compiled as it is drawn).
    if (auto* renderer = dynamic_cast<osgViewer::Renderer*>(main_camera_->getRenderer()))
        renderer->setCompileOnNextDraw(false);
    const unsigned index = viewer_->findSlaveIndexForCamera(display_camera_.get());
    if (index < viewer_->getNumSlaves())
        viewer_->removeSlave(index);
}

void TraceOverlay::aim()
{
    main_camera_->attach(osg::Camera::COLOR_BUFFER, textures_[target_].get(), 0, 0, false, 0, 0);
    main_camera_->dirtyAttachmentMap();
    fade_quad_->setStateSet(fade_states_[1 - target_].get());
    display_quad_->setStateSet(display_states_[target_].get());
}

void TraceOverlay::next_frame(bool clear)
{
    target_ = 1 - target_;
    aim();
    fade_camera_->setNodeMask(clear ? 0u : ~0u);
}

float TraceOverlay::alpha() const
{
    float value = 0;
    alpha_->get(value);
    return value;
}

void TraceOverlay::resize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    for (const osg::ref_ptr<osg::Texture2D>& texture : textures_) {
        texture->setTextureSize(width, height);
        texture->dirtyTextureObject();
    }
    main_camera_->setViewport(0, 0, width, height);
    display_camera_->setViewport(0, 0, width, height);
    main_camera_->dirtyAttachmentMap();
}

}  // namespace Mekvora::Graphics
