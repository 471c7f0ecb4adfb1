#include "graphics/DrawingCommon.h"

#include "graphics/DrawingKit.h"
#include "graphics/Labels.h"
#include "graphics/MekvoraScene.h"

namespace Mekvora::Graphics {

void GiveWireHighlight(MekvoraScene* scene, osg::Node* node, bool surface, std::uint32_t c, osgText::Text* label,
                       osg::ref_ptr<osg::Group>& group)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    if (scene) {
        if (surface) {
            scene->highlight_surface(node, v);
            group = scene->group(MekvoraScene::Model, 9);
        } else {
            scene->highlight_solid(node, v);
            group = scene->group(MekvoraScene::Model, 12);
        }
    }
    SetLabelColor(label, v);
    SetLabelFont(label, 1);
}

void TakeWireHighlightBack(osg::Node* node, osg::ref_ptr<osg::Group>& group, osgText::Text* label, std::uint32_t own)
{
    if (group)
        group->removeChild(node);
    group = nullptr;
    node->getOrCreateStateSet()->removeUniform("wireframe_color");
    SetLabelColor(label, ColorRefToVec4(own, 1));
    SetLabelFont(label, 0);
}

}  // namespace Mekvora::Graphics
