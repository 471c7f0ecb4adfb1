// The drawing of a contact element's state: an arrow along the normal at every touching pair, a dashed link
// with a normal arrow between the points of every separated pair, and the element's label at every pair;
// the elements that keep contact planes show one red arrow per plane while highlighted. All arrows keep
// their size on the screen.
#pragma once

#include <osg/Geometry>
#include <osg/Group>
#include <osgText/Text>

#include <memory>
#include <vector>

#include "graphics/DrawObjects.h"

class dmsContactForce;
namespace Mekvora {
class ContactNormalVisualization;
}

namespace Mekvora::Graphics {

// Head and shaft along +z with a small square around the tail, under one group shared by many transforms.
struct ContactArrowGraphic {
    explicit ContactArrowGraphic(double head_radius);
    void set_color(const osg::Vec4& colour);
    void set_user_data(osg::Referenced* wrapper);
    osg::ref_ptr<osg::Geometry> head;
    osg::ref_ptr<osg::Geometry> shaft;
    osg::ref_ptr<osg::Geometry> square;
    osg::ref_ptr<osg::Group> root;
};

class ContactDrawObject : public LitDrawObject {
public:
    explicit ContactDrawObject(dmsContactForce* element);
    ~ContactDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsContactForce* element() const;

    osg::ref_ptr<PtrWrapper> wrapper;
    osg::ref_ptr<osg::Group> arrow_group;
    osg::ref_ptr<osg::Group> label_group;
    ContactArrowGraphic contact_arrow;
    std::vector<std::unique_ptr<LinkArrowGraphic>> links;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> label_transforms;
    std::vector<osg::ref_ptr<Nodes::ScreenScaleTransform>> arrow_transforms;
    // The contact planes (elements that keep them): one red arrow per plane known when the drawing was made.
    Mekvora::ContactNormalVisualization* planes = nullptr;
    std::unique_ptr<ArrowGraphic> plane_arrow;
    std::vector<osg::ref_ptr<Nodes::ScreenScaleTransform>> plane_transforms;
    osg::ref_ptr<osg::Group> plane_group;

private:
    void record_symbols();
    void place_plane_arrows();
    void set_colour(const osg::Vec4& c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    osg::Vec4 stored_colour() const;
    osg::Vec4 current_colour_{0, 0, 0, 1};
};

}  // namespace Mekvora::Graphics
