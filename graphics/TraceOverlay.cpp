#include "graphics/TraceOverlay.h"

#include <osg/BlendFunc>
#include <osg/GL>
#include <osg/Program>
#include <osg/Shader>
#include <osg/State>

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
    // Eight bits a channel: the software renderer draws the scene into it at its usual speed.
    texture->setInternalFormat(GL_RGBA8);
    texture->setSourceFormat(GL_RGBA);
    texture->setSourceType(GL_UNSIGNED_BYTE);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setResizeNonPowerOfTwoHint(false);
    return texture;
}

osg::ref_ptr<osg::Geometry> MakeQuad(osg::Texture2D* texture, bool blend)
{
    osg::ref_ptr<osg::Geometry> quad =
        osg::createTexturedQuadGeometry(osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0), 0, 0, 1, 1);
    osg::StateSet* state = quad->getOrCreateStateSet();
    state->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    if (blend) {
        state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
        state->setMode(GL_BLEND, osg::StateAttribute::ON);
    } else {
        state->setMode(GL_BLEND, osg::StateAttribute::OFF);
    }
    return quad;
}

void ScreenCamera(osg::Camera* camera, osg::GraphicsContext* context)
{
    camera->setGraphicsContext(context);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setAllowEventFocus(false);
    camera->setProjectionMatrix(osg::Matrixd::ortho(0, 1, 0, 1, -1, 1));
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setProjectionResizePolicy(osg::Camera::FIXED);
    camera->setCullingActive(false);
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
}

// Drawn last in the main pass, while its framebuffer is bound: the finished picture becomes the history.
class KeepPicture : public osg::Drawable {
public:
    explicit KeepPicture(osg::Texture2D* history) : history_(history)
    {
        setCullingActive(false);
        setUseDisplayList(false);
        setUseVertexBufferObjects(false);
        setDataVariance(osg::Object::DYNAMIC);
        getOrCreateStateSet()->setRenderBinDetails(100000, "RenderBin");
    }
    void drawImplementation(osg::RenderInfo& info) const override
    {
        osg::State* state = info.getState();
        const osg::Viewport* viewport = state->getCurrentViewport();
        if (!viewport || history_->getTextureWidth() <= 0)
            return;
        state->setActiveTextureUnit(0);
        history_->apply(*state);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, history_->getTextureWidth(), history_->getTextureHeight());
        state->haveAppliedTextureAttribute(0, history_.get());
    }
    osg::BoundingBox computeBoundingBox() const override { return {}; }
    const char* className() const override { return "KeepPicture"; }
    osg::Object* cloneType() const override { return new KeepPicture(history_.get()); }
    osg::Object* clone(const osg::CopyOp&) const override { return new KeepPicture(history_.get()); }

private:
    osg::ref_ptr<osg::Texture2D> history_;
};

}  // namespace

TraceOverlay::TraceOverlay(osgViewer::Viewer* viewer, osg::Camera* main_camera, float alpha)
    : viewer_(viewer), texture_(MakeTexture()), history_(MakeTexture()), main_camera_(main_camera),
      copy_camera_(new osg::Camera), display_camera_(new osg::Camera), alpha_(new osg::Uniform("alpha_coeff", alpha))
{
    copy_quad_ = MakeQuad(history_.get(), false);
    display_quad_ = MakeQuad(texture_.get(), true);
    keep_ = new KeepPicture(history_.get());

    // The copy pass lays the faded last picture into the texture: colours kept, alpha times the factor.
    ScreenCamera(copy_camera_.get(), main_camera->getGraphicsContext());
    copy_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    copy_camera_->setClearColor(osg::Vec4(1, 1, 1, 0));
    copy_camera_->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    copy_camera_->addChild(copy_quad_.get());
    copy_camera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    copy_camera_->attach(osg::Camera::COLOR_BUFFER, texture_.get(), 0, 0, false, 0, 0);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kFadeShader));
    osg::StateSet* copy_state = copy_camera_->getOrCreateStateSet();
    copy_state->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    copy_state->addUniform(alpha_.get(), osg::StateAttribute::ON);

    // The main pass draws the scene over it, into the texture, and keeps the result as the next history.
    main_camera_->setClearMask(GL_DEPTH_BUFFER_BIT);
    main_camera_->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    main_camera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    main_camera_->attach(osg::Camera::COLOR_BUFFER, texture_.get(), 0, 0, false, 0, 0);
    main_camera_->addChild(copy_camera_.get());
    main_camera_->addChild(keep_.get());
    main_camera_->dirtyAttachmentMap();
    main_camera_->setRenderingCache(nullptr);

    // The display pass shows the texture over white, in the window, before the head-up camera.
    ScreenCamera(display_camera_.get(), main_camera->getGraphicsContext());
    display_camera_->setClearColor(osg::Vec4(1, 1, 1, 1));
    display_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display_camera_->setRenderOrder(osg::Camera::POST_RENDER, 0);
    display_camera_->addChild(display_quad_.get());
    viewer_->addSlave(display_camera_.get(), false);

    const osg::Viewport* viewport = main_camera_->getViewport();
    resize(viewport ? static_cast<int>(viewport->width()) : 1, viewport ? static_cast<int>(viewport->height()) : 1);
}

TraceOverlay::~TraceOverlay()
{
    main_camera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    main_camera_->setRenderOrder(osg::Camera::NESTED_RENDER, 0);
    main_camera_->detach(osg::Camera::COLOR_BUFFER);
    main_camera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER);
    main_camera_->removeChild(copy_camera_.get());
    main_camera_->removeChild(keep_.get());
    main_camera_->dirtyAttachmentMap();
    main_camera_->setRenderingCache(nullptr);
    viewer_->setCamera(main_camera_.get());
    const unsigned index = viewer_->findSlaveIndexForCamera(display_camera_.get());
    if (index < viewer_->getNumSlaves())
        viewer_->removeSlave(index);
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
    for (osg::Texture2D* texture : {texture_.get(), history_.get()}) {
        texture->setTextureSize(width, height);
        texture->dirtyTextureObject();
    }
    main_camera_->setViewport(0, 0, width, height);
    copy_camera_->setViewport(0, 0, width, height);
    display_camera_->setViewport(0, 0, width, height);
    main_camera_->dirtyAttachmentMap();
    copy_camera_->dirtyAttachmentMap();
}

}  // namespace Mekvora::Graphics
