// The objects a kernel storage file brings into a model: a solid, a surface, a line and a point
// each, made from one stored body. Their geometry stays in the file's coordinates and their place
// comes from the owning file object's placement frame; colour and visibility live in the element.
#pragma once

#include <cstdint>
#include <optional>

#include "base/Vector3.h"
#include "geometry/construction/Point.h"
#include "geometry/lines/Line.h"
#include "geometry/solids/Solid.h"
#include "geometry/surfaces/Surface.h"
#include "platform/geomkernel/Topols.h"

// The own colour and visibility of an element, over the ordinary base class of its kind.
template <class Base>
class RGK_XML_Common : public Base {
public:
    template <class... Args>
    explicit RGK_XML_Common(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }

    std::optional<std::uint32_t> ColorParameter() override { return m_color; }
    std::optional<bool> VisibilityParameter() override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }
    void SetColor(std::uint32_t color) override { m_color = color; }

    std::optional<bool> m_visible;
    std::optional<std::uint32_t> m_color;

protected:
    // The placement frame of the owning file object (identity without one).
    CoordinateFrame OwnerPlacement() const;
};

class dmsRGK_XML_Solid : public RGK_XML_Common<dmsSolid> {
public:
    explicit dmsRGK_XML_Solid(const RGK::Topols::Body& body);
    std::optional<double> m_density;

protected:
    bool BindSolidParameters() override { return true; }
    // The owner's frame, then the mass properties from the body with the density (0 without one);
    // a kernel failure is a warning (47,1) and keeps the previous properties.
    bool BuildBody() override;
};

class dmsRGK_XML_Surface : public RGK_XML_Common<dmsSurface> {
public:
    explicit dmsRGK_XML_Surface(const RGK::Topols::Body& body);

protected:
    bool Compute() override;
};

class dmsRGK_XML_Line : public RGK_XML_Common<dmsLine> {
public:
    // One curve and one interval per edge of the wire body, in edge order.
    explicit dmsRGK_XML_Line(const RGK::Topols::Body& body);

protected:
    bool Compute() override;
};

class dmsRGK_XML_Point : public RGK_XML_Common<BaseFixablePoint> {
public:
    // The coordinates of the body's first vertex (the origin for a body without one).
    explicit dmsRGK_XML_Point(const RGK::Topols::Body& body);
    Vector3 m_coords_in_file;

protected:
    bool ComputePosition() override;
};
