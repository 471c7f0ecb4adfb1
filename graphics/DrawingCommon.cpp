#include "graphics/DrawingCommon.h"

#include <osg/Uniform>

#include "graphics/DrawingKit.h"
#include "graphics/Labels.h"
#include "graphics/MekvoraScene.h"

namespace Mekvora::Graphics {

namespace {

// The highlighted copy of a drawing in its highlight group: the drawing's own node under the highlight colour.
// Being a node of its own kind, the merging group culls it as it is; the drawing's node itself keeps its state,
// and so its place in the merged drawable of its own group.
class WireHighlight : public osg::Group {
public:
    const char* className() const override { return "WireHighlight"; }
};

}  // namespace

osg::Group* WireHighlightIn(const osg::Group* group, const osg::Node* node)
{
    if (!group || !node)
        return nullptr;
    for (unsigned i = 0; i < node->getNumParents(); ++i) {
        auto* lit = dynamic_cast<WireHighlight*>(const_cast<osg::Group*>(node->getParent(i)));
        if (lit && group->containsNode(lit))
            return lit;
    }
    return nullptr;
}

void GiveWireHighlight(MekvoraScene* scene, unsigned k, osg::Node* node, std::uint32_t c, osgText::Text* label,
                       osg::ref_ptr<osg::Group>& group)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    if (scene && node) {
        group = scene->group(MekvoraScene::Model, k);
        osg::ref_ptr<osg::Group> lit = WireHighlightIn(group.get(), node);
        if (!lit) {
            lit = new WireHighlight;
            lit->addChild(node);
            group->addChild(lit.get());
        }
        osg::StateSet* set = lit->getOrCreateStateSet();
        set->removeUniform("wireframe_color");
        set->addUniform(new osg::Uniform("wireframe_color", v), osg::StateAttribute::ON);
    }
    SetLabelColor(label, v);
    SetLabelFont(label, 1);
}

void TakeWireHighlightBack(osg::Node* node, osg::ref_ptr<osg::Group>& group, osgText::Text* label, const osg::Vec4& own)
{
    if (osg::ref_ptr<osg::Group> lit = WireHighlightIn(group.get(), node)) {
        group->removeChild(lit.get());
        lit->removeChild(node);
    }
    group = nullptr;
    SetLabelColor(label, own);
    SetLabelFont(label, 0);
}

}  // namespace Mekvora::Graphics
