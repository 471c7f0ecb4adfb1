#include "graphics/MekvoraScene.h"
#include "graphics/SceneInteractor.h"

#include <osg/Uniform>

#include "graphics/MergingGroup.h"
#include "graphics/SceneResources.h"

namespace Mekvora::Graphics {

namespace {
// State slot per content group of the model layer (-1: none).
constexpr int kModelSlots[19] = {0, 4, 4, 8, 21, 18, 19, 21, 18, 19, 20, 18, 19, -1, -1, 14, 5, 6, 19};
}  // namespace

MekvoraScene::MekvoraScene(SceneResources& resources) : root_(new osg::Group)
{
    struct LayerRow {
        unsigned index;
        unsigned count;
        int slot;
    };
    const LayerRow rows[3] = {{0, 12, 7}, {1, 19, -1}, {2, 2, -1}};
    for (const LayerRow& row : rows) {
        osg::ref_ptr<NodeMaskSwitchGroup> layer = new NodeMaskSwitchGroup(row.index);
        layer->setNodeMask(1u << row.index);
        if (row.slot >= 0)
            layer->setStateSet(resources.state_slots[static_cast<std::size_t>(row.slot)].get());
        for (unsigned k = 0; k < row.count; ++k) {
            // The model's drawings and the pictograms of one state are merged for the cull; labels keep their own.
            osg::ref_ptr<NodeMaskSwitchGroup> content =
                row.index >= 1 ? new MergingGroup(3) : new NodeMaskSwitchGroup(3);
            content->setNodeMask(1u << k);
            int slot = -1;
            if (row.index == 1)
                slot = kModelSlots[k];
            else if (row.index == 2)
                slot = 15;
            if (slot >= 0)
                content->setStateSet(resources.state_slots[static_cast<std::size_t>(slot)].get());
            layer->addChild(content.get());
        }
        root_->addChild(layer.get());
    }
}

MekvoraScene::~MekvoraScene() = default;

std::unique_ptr<ISceneInteractor> MekvoraScene::create_interactor(const ViewportSettings& settings)
{
    return std::make_unique<MekvoraSceneInteractor>(settings);
}

osg::Group* MekvoraScene::group(Layer layer, unsigned k) const
{
    auto* top = root_->getChild(static_cast<unsigned>(layer))->asGroup();
    return k < top->getNumChildren() ? top->getChild(k)->asGroup() : nullptr;
}

void MekvoraScene::highlight(unsigned k, osg::Node* node, const osg::Vec4& colour)
{
    if (!node)
        return;
    group(Model, k)->addChild(node);
    osg::StateSet* set = node->getOrCreateStateSet();
    set->removeUniform("wireframe_color");
    set->addUniform(new osg::Uniform("wireframe_color", colour), osg::StateAttribute::ON);
}

void MekvoraScene::unhighlight(unsigned k, osg::Node* node)
{
    if (!node)
        return;
    group(Model, k)->removeChild(node);
    node->getOrCreateStateSet()->removeUniform("wireframe_color");
}

}  // namespace Mekvora::Graphics
