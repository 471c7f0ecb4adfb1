// The drawing resources one graphics workbench shares among its draw objects: the two label fonts, the
// twenty-two shared state sets (the look of each kind of geometry and its highlight variants) and the cache
// of pictogram images.
#pragma once

#include <osg/Image>
#include <osg/StateSet>
#include <osgText/Font>

#include <array>
#include <string>
#include <unordered_map>

namespace Mekvora::Graphics {

class SceneResources {
public:
    SceneResources();
    void load_fonts();
    void create_state_objects();

    osg::ref_ptr<osgText::Font> regular_font;
    osg::ref_ptr<osgText::Font> bold_font;
    std::array<osg::ref_ptr<osg::StateSet>, 22> state_slots;
    std::unordered_map<std::string, osg::ref_ptr<osg::Image>> pictograms;
    // One texture state per pictogram image, shared by every quad showing it: the view binds it once for all.
    std::unordered_map<const osg::Image*, osg::ref_ptr<osg::StateSet>> pictogram_states;
};

// The image of a compiled-in pictogram, read once per path; null when the path gives no PNG (then read
// again on the next request).
osg::ref_ptr<osg::Image> LoadPictogram(SceneResources& resources, const std::string& path);

// The program of fixed-function drawing, shared by every unlit line that must escape a layer's shader.
osg::Program* EmptyProgram();
// The fragment program of the lit model groups (normal and colour handed on by the vertex program).
const char* LitFragmentSource();

}  // namespace Mekvora::Graphics
