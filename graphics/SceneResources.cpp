#include "graphics/SceneResources.h"

#include <QByteArray>
#include <QResource>

#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/Point>
#include <osg/LineWidth>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>
#include <osg/Program>
#include <osg/Shader>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgText/Font>

#include <sstream>

#include "graphics/BatchBin.h"
#include "graphics/Labels.h"

namespace Mekvora::Graphics {

namespace {

// A sprite's corners are pixel offsets from its anchor, the translation of the model-view matrix; a joined draw of
// the sprite bin hands them in eye coordinates already, with the weight 1/2; a merged drawable of sprites hands
// each corner as its sprite's anchor with the weight 1/4 and the corner's pixel offset as texture coordinates 1.
const char* kSpriteVertex = R"(#version 120
uniform vec2 pixel_size;
void main()
{
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    if (gl_Vertex.w < 0.375) {
        vec4 eye = gl_ModelViewMatrix * gl_Vertex;
        eye = vec4(eye.xyz / eye.w + gl_MultiTexCoord1.xyz * pixel_size[0], 1.0);
        gl_Position = gl_ProjectionMatrix * eye;
        return;
    }
    if (gl_Vertex.w < 0.75) {
        gl_Position = gl_ProjectionMatrix * gl_Vertex;
        return;
    }
    mat4 mv = gl_ModelViewMatrix;
    mv[0] = vec4(1.0, 0.0, 0.0, 0.0);
    mv[1] = vec4(0.0, 1.0, 0.0, 0.0);
    mv[2] = vec4(0.0, 0.0, 1.0, 0.0);
    vec4 scaled = vec4(gl_Vertex.xyz * pixel_size[0], gl_Vertex.w);
    gl_Position = gl_ProjectionMatrix * mv * scaled;
}
)";

const char* kTintedSpriteFragment = R"(#version 120
uniform sampler2D Texture;
void main() { gl_FragColor = texture2D(Texture, gl_TexCoord[0].st) * gl_Color; }
)";

const char* kPictogramFragment = R"(#version 120
uniform sampler2D Texture;
void main() { gl_FragColor = texture2D(Texture, gl_TexCoord[0].st); }
)";

const char* kGreyPictogramFragment = R"(#version 120
uniform sampler2D Texture;
void main()
{
    vec4 t = texture2D(Texture, gl_TexCoord[0].st);
    float l = dot(t.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(l, l, l, t.a);
}
)";

const char* kTranslucentFragment = R"(#version 120
void main() { gl_FragColor = vec4(gl_Color.rgb, 0.3); }
)";

const char* kWireframeFragment =
    "\nuniform vec4 wireframe_color;\nvoid main(void)\n{\n   gl_FragColor = wireframe_color;\n}\n";

const char* kLitVertex = R"(#version 120
varying vec3 normal;
varying vec4 colour;
void main()
{
    normal = gl_NormalMatrix * gl_Normal;
    colour = gl_Color;
    gl_Position = ftransform();
}
)";

const char* kLitFragment = R"(#version 120
varying vec3 normal;
varying vec4 colour;
void main()
{
    vec3 n = length(normal) < 0.00001 ? vec3(0.0, 0.0, 1.0) : normalize(normal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = pow(colour.rgb, vec3(2.2));
    vec3 primary = vec3(0.57735, 0.57735, 0.57735);
    vec3 secondary = vec3(-0.57735, 0.57735, 0.57735);
    vec3 view = vec3(0.0, 0.0, 1.0);
    vec3 ambient = base * 0.2;
    vec3 diffuse = base * (max(dot(n, primary), 0.0) * 0.7 + max(dot(n, secondary), 0.0) * 0.35);
    float luminance = dot(base, vec3(0.2126, 0.7152, 0.0722));
    float spec = pow(max(dot(n, normalize(primary + view)), 0.0), 32.0) * 0.7
               + pow(max(dot(n, normalize(secondary + view)), 0.0), 32.0) * 0.35;
    vec3 specular = vec3(spec * mix(1.0, 0.5, clamp(luminance, 0.0, 1.0)));
    vec3 combined = diffuse + ambient + specular;
    vec3 mapped = combined / (1.0 + 0.15 * combined);
    gl_FragColor = vec4(pow(mapped, vec3(1.0 / 2.2)), colour.a);
}
)";

osg::ref_ptr<osg::Program> makeProgram(const char* vertex, const char* fragment)
{
    osg::ref_ptr<osg::Program> program = new osg::Program;
    if (vertex)
        program->addShader(new osg::Shader(osg::Shader::VERTEX, vertex));
    if (fragment)
        program->addShader(new osg::Shader(osg::Shader::FRAGMENT, fragment));
    return program;
}

osg::Program* litProgram()
{
    static osg::ref_ptr<osg::Program> shared = makeProgram(kLitVertex, kLitFragment);
    return shared.get();
}

constexpr auto kOn = osg::StateAttribute::ON;
constexpr auto kOff = osg::StateAttribute::OFF;
constexpr auto kOverride = osg::StateAttribute::OVERRIDE;
constexpr auto kProtected = osg::StateAttribute::PROTECTED;

void bin(osg::StateSet* s, int number, const char* name) { s->setRenderBinDetails(number, name); }

osg::BlendFunc* blend() { return new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

osg::Material* colourMaterial()
{
    auto* m = new osg::Material;
    m->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    return m;
}

osg::ref_ptr<osg::StateSet> spriteSet(const char* fragment, bool depthOff)
{
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setMode(GL_LIGHTING, kOff);
    s->setAttributeAndModes(blend(), kOn);
    s->setAttribute(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL), kProtected);
    s->setAttributeAndModes(makeProgram(kSpriteVertex, fragment).get(), kOn | kProtected);
    if (depthOff)
        s->setMode(GL_DEPTH_TEST, kOff);
    bin(s.get(), 7, SpriteBinName());
    s->setNestRenderBins(false);
    KeepLeavesApart(s.get());
    return s;
}

osg::ref_ptr<osg::StateSet> solidsNormal()
{
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setMode(GL_LIGHTING, kOff);
    s->setAttribute(colourMaterial());
    s->setAttributeAndModes(new osg::PolygonOffset(1, 1), kOn);
    s->setAttributeAndModes(litProgram(), kOn | kProtected);
    bin(s.get(), 1, BatchBinName());
    return s;
}

osg::ref_ptr<osg::StateSet> translucent(bool surfaces)
{
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setMode(GL_LIGHTING, kOn);
    if (surfaces) {
        auto* model = new osg::LightModel;
        model->setTwoSided(true);
        s->setAttribute(model);
    }
    s->setAttribute(colourMaterial());
    s->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false), kOn);
    s->setMode(GL_DEPTH_TEST, kOn);
    if (!surfaces)
        s->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), kOn);
    s->setAttributeAndModes(blend(), kOn);
    s->setMode(GL_BLEND, kOn);
    if (surfaces)
        s->setAttributeAndModes(new osg::PolygonOffset(1, 1), kOn);
    s->setAttributeAndModes(makeProgram(nullptr, kTranslucentFragment).get(), kOn);
    bin(s.get(), 1, BatchBinName());
    return s;
}

}  // namespace

const char* LitFragmentSource() { return kLitFragment; }

osg::Program* EmptyProgram()
{
    static osg::ref_ptr<osg::Program> shared = new osg::Program;
    return shared.get();
}

SceneResources::SceneResources()
{
    load_fonts();
    create_state_objects();
}

void SceneResources::load_fonts()
{
    // Found by family through the library's font path (fontconfig's files on this platform).
    auto load = [](const char* primary, const char* fallback) {
        osg::ref_ptr<osgText::Font> font = new osgText::Font;
        if (osg::ref_ptr<osgText::Font> read = osgText::readRefFontFile(primary))
            font = read;
        else if (osg::ref_ptr<osgText::Font> other = osgText::readRefFontFile(fallback))
            font = other;
        font->setMinFilterHint(osg::Texture::NEAREST);
        font->setMagFilterHint(osg::Texture::NEAREST);
        font->setMaxAnisotropy(16.0f);
        return font;
    };
    regular_font = load("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    bold_font = load("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

void SceneResources::create_state_objects()
{
    auto make = [] { return osg::ref_ptr<osg::StateSet>(new osg::StateSet); };
    // 0 points
    state_slots[0] = make();
    state_slots[0]->setAttribute(new osg::Point(2.0f));
    state_slots[0]->setMode(GL_POINT_SMOOTH, kOff);
    state_slots[0]->setMode(GL_LIGHTING, kOff);
    bin(state_slots[0].get(), 1, BatchBinName());
    // 1, 3 tinted screen sprites (normal and drawn over everything)
    state_slots[1] = spriteSet(kTintedSpriteFragment, false);
    // 2 highlighted points
    state_slots[2] = make();
    state_slots[2]->setAttribute(new osg::Point(5.0f));
    state_slots[2]->setMode(GL_POINT_SMOOTH, kOn);
    state_slots[2]->setMode(GL_LIGHTING, kOff);
    state_slots[2]->setAttributeAndModes(blend(), kOn);
    state_slots[2]->setMode(GL_DEPTH_TEST, kOff);
    bin(state_slots[2].get(), 7, SpriteBinName());
    state_slots[2]->setNestRenderBins(false);
    state_slots[3] = spriteSet(kTintedSpriteFragment, true);
    // 4, 5 lit layers
    for (int i : {4, 5}) {
        state_slots[i] = make();
        state_slots[i]->setMode(GL_LIGHTING, kOff);
        state_slots[i]->setMode(GL_NORMALIZE, kOn);
        state_slots[i]->setAttribute(colourMaterial());
        if (i == 4)
            state_slots[i]->setAttributeAndModes(new osg::LineWidth(2.0f), kOn);
        state_slots[i]->setAttributeAndModes(litProgram(), kOn | kProtected);
        bin(state_slots[i].get(), 1, BatchBinName());
    }
    // 6, 8 unlit
    for (int i : {6, 8}) {
        state_slots[i] = make();
        state_slots[i]->setMode(GL_LIGHTING, kOff);
        bin(state_slots[i].get(), 1, BatchBinName());
    }
    // 7 labels
    state_slots[7] = make();
    state_slots[7]->setMode(GL_LIGHTING, kOff);
    state_slots[7]->setAttributeAndModes(blend(), kOn);
    state_slots[7]->setMode(GL_DEPTH_TEST, kOff);
    bin(state_slots[7].get(), 5, LabelBinName());
    // 9 highlighted lines
    state_slots[9] = make();
    state_slots[9]->setMode(GL_LIGHTING, kOff);
    state_slots[9]->setMode(GL_DEPTH_TEST, kOff);
    bin(state_slots[9].get(), 3, "DepthSortedBin");
    // 10..13 solids and surfaces, normal and highlight-active
    state_slots[10] = solidsNormal();
    state_slots[11] = translucent(false);
    state_slots[12] = solidsNormal();
    state_slots[13] = translucent(true);
    // 14 flexible bodies
    state_slots[14] = make();
    state_slots[14]->setMode(GL_LIGHTING, kOff);
    state_slots[14]->setAttributeAndModes(new osg::PolygonOffset(1, 1), kOn);
    bin(state_slots[14].get(), 1, BatchBinName());
    // 15, 16 pictograms (full colour, grey)
    state_slots[15] = make();
    state_slots[15]->setMode(GL_LIGHTING, kOff);
    state_slots[15]->setAttributeAndModes(blend(), kOn);
    state_slots[15]->setMode(GL_DEPTH_TEST, kOff);
    state_slots[15]->setAttributeAndModes(makeProgram(kSpriteVertex, kPictogramFragment).get(), kOn);
    bin(state_slots[15].get(), 4, SpriteBinName());
    KeepLeavesApart(state_slots[15].get());
    state_slots[16] = make();
    state_slots[16]->setAttributeAndModes(makeProgram(kSpriteVertex, kGreyPictogramFragment).get(), kOn);
    bin(state_slots[16].get(), 4, SpriteBinName());
    KeepLeavesApart(state_slots[16].get());
    // 17 coordinate-system planes
    state_slots[17] = make();
    state_slots[17]->setMode(GL_LIGHTING, kOff);
    state_slots[17]->setAttributeAndModes(new osg::PolygonOffset(0.75f, 0.75f), kOn);
    state_slots[17]->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false), kOn);
    state_slots[17]->setMode(GL_DEPTH_TEST, kOn);
    state_slots[17]->setAttributeAndModes(blend(), kOn);
    state_slots[17]->setMode(GL_BLEND, kOn);
    state_slots[17]->setAttribute(EmptyProgram(), kOff);
    bin(state_slots[17].get(), 2, BatchBinName());
    // 18 wireframe, 19 coloured wireframe over everything
    state_slots[18] = make();
    state_slots[18]->setMode(GL_LIGHTING, kOff | kOverride);
    state_slots[18]->setAttributeAndModes(
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE), kOn | kOverride);
    bin(state_slots[18].get(), 1, BatchBinName());
    state_slots[19] = make();
    state_slots[19]->setMode(GL_LIGHTING, kOff | kOverride);
    state_slots[19]->setAttributeAndModes(
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE), kOn | kOverride);
    state_slots[19]->setMode(GL_DEPTH_TEST, kOff | kOverride);
    state_slots[19]->setAttributeAndModes(makeProgram(nullptr, kWireframeFragment).get(), kOn | kOverride);
    state_slots[19]->addUniform(new osg::Uniform("wireframe_color", osg::Vec4(1.0f, 0.0f, 0.0f, 1.0f)));
    bin(state_slots[19].get(), 3, "RenderBin");
    // 20, 21 the shared looks of solids and surfaces, switched by the workbench's highlight
    state_slots[20] = solidsNormal();
    state_slots[21] = solidsNormal();
}

osg::ref_ptr<osg::Image> LoadPictogram(SceneResources& resources, const std::string& path)
{
    osg::ref_ptr<osg::Image>& entry = resources.pictograms[path];
    if (entry)
        return entry;
    QResource resource(QString::fromUtf8(path.c_str()));
    if (!resource.isValid())
        return nullptr;
    const QByteArray bytes = resource.uncompressedData();
    osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    if (!reader || bytes.isEmpty())
        return nullptr;
    std::istringstream stream(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    osgDB::ReaderWriter::ReadResult result = reader->readImage(stream);
    entry = result.getImage();
    return entry;
}

}  // namespace Mekvora::Graphics
