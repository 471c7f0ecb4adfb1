#include "graphics/DrawingCommon.h"

#include <osg/Uniform>

#include "graphics/DrawingKit.h"
#include "graphics/Labels.h"
#include "graphics/MekvoraScene.h"

namespace Mekvora::Graphics {

void GiveWireHighlight(MekvoraScene* scene, unsigned k, osg::Node* node, std::uint32_t c, osgText::Text* label,
                       osg::ref_ptr<osg::Group>& group)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    if (scene && node) {
        group = scene->group(MekvoraScene::Model, k);
        group->addChild(node);
        osg::StateSet* set = node->getOrCreateStateSet();
        set->removeUniform("wireframe_color");
        set->addUniform(new osg::Uniform("wireframe_color", v), osg::StateAttribute::ON);
    }
    SetLabelColor(label, v);
    SetLabelFont(label, 1);
}

void TakeWireHighlightBack(osg::Node* node, osg::ref_ptr<osg::Group>& group, osgText::Text* label, const osg::Vec4& own)
{
    if (group && node)
        group->removeChild(node);
    group = nullptr;
    if (node)
        node->getOrCreateStateSet()->removeUniform("wireframe_color");
    SetLabelColor(label, own);
    SetLabelFont(label, 0);
}

}  // namespace Mekvora::Graphics
