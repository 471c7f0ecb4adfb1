// The drawing of a distance sensor: a dashed link between the two closest points of the measured objects
// and the sensor's name at its middle. A distance within 1e-8 of zero (or none) hides both; highlighting
// the sensor lights both measured objects in the same colour.
#pragma once

#include <osgText/Text>

#include "graphics/DrawObjects.h"

class dmsDistance;

namespace Mekvora::Graphics {

class DistanceDrawObject : public LitDrawObject {
public:
    explicit DistanceDrawObject(dmsDistance* sensor);
    ~DistanceDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsDistance* sensor() const;
    bool hidden = false;
    LinkGraphic link;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    void apply_color(std::uint32_t c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
};

}  // namespace Mekvora::Graphics
