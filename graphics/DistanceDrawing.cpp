/*
 * Shows a distance sensor in the scene and keeps the drawing in step with the sensor's current
 * value. Placing the drawing first refreshes it; each later update either moves the link and label
 * or masks them out. Normal colour and highlight both go through apply_color, and the highlight is
 * handed on to the drawings of the two measured objects, so giving it and taking it back must stay
 * mirror images.
 */
#include "graphics/DistanceDrawing.h"

#include <cmath>

#include "geometry/construction/BaseGeom.h"
#include "graphics/MekvoraScene.h"
#include "mechanics/sensors/DistanceSensor.h"

namespace Mekvora::Graphics {

namespace {

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void highlightObject(BaseGeom* object, std::uint32_t c)
{
    if (object)
        if (DrawObjectBase* d = object->DrawObject())
            d->highlight(c);
}

void unhighlightObject(BaseGeom* object)
{
    if (object)
        if (DrawObjectBase* d = object->DrawObject())
            d->unhighlight();
}

}  // namespace

DistanceDrawObject::DistanceDrawObject(dmsDistance* s)
    : LitDrawObject(s), link(osg::Vec3(), osg::Vec3()), wrapper(new PtrWrapper(s))
{
    MakeTextLabel(label, s->GetName(), -20, 20);
    link.set_user_data(wrapper.get());
    SetStipple(link, 1, 0xF0F0);
}

// detach has to run here: it ends in take_highlight_back, and the base destructor could no longer
// reach this class's override or its link.
DistanceDrawObject::~DistanceDrawObject() { detach(); }

dmsDistance* DistanceDrawObject::sensor() const { return static_cast<dmsDistance*>(model); }

void DistanceDrawObject::update()
{
    double value = 0;
    const bool valued = sensor()->CurrentValue(value);
    // The sign does not count: -0.5 shows the link as 0.5 does, while 1e-9 hides it. The masks are
    // written only when hidden changes.
    if (valued && std::fabs(value) > 1e-8) {
        if (hidden) {
            link.root->setNodeMask(~0u);
            label->setNodeMask(~0u);
            hidden = false;
        }
        const Vector3 a = sensor()->FirstPoint(), b = sensor()->SecondPoint();
        link.set_first_point(toVec(a));
        link.set_second_point(toVec(b));
        SetLabelPosition(label.get(), toVec((a + b) * 0.5));
    } else if (!hidden) {
        link.root->setNodeMask(0u);
        label->setNodeMask(0u);
        hidden = true;
    }
}

void DistanceDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update();
        AddTo(scene.group(MekvoraScene::Model, 17), link.root.get());
        AddTo(scene.group(MekvoraScene::Labels, 11), label.get());
    });
}

void DistanceDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    link.set_color(v);
    SetLabelColor(label.get(), v);
}

void DistanceDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    link.set_highlight(true);
    SetLabelFont(label.get(), 1);
    highlightObject(sensor()->FirstObject(), c);
    highlightObject(sensor()->SecondObject(), c);
}

void DistanceDrawObject::take_highlight_back()
{
    // color still holds the normal colour, because apply_color paints the colour it is given
    // without storing it.
    apply_color(color);
    link.set_highlight(false);
    SetLabelFont(label.get(), 0);
    unhighlightObject(sensor()->FirstObject());
    unhighlightObject(sensor()->SecondObject());
}

void DistanceDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { apply_color(color); });
}

}  // namespace Mekvora::Graphics
