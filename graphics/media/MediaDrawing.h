// Drawings of the media a vehicle meets: roads of every kind (a surface with its wireframe in the road's
// frame), deformable soils (their current, possibly rutted surface, copied at every update), the contact
// patches of elements that press into a soil (shown only while highlighted) and the aerodynamic force
// elements (a cross at the base point, a hollow dot at the interaction point). The complex road and the
// complex soil draw nothing and pass a highlight to their members.
#pragma once

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/DrawObjects.h"

class dmsPassport;
class dmsRoad;
class dmsSimpleRoad;
class dmsComplexRoad;
class dmsSoil;
class dmsSimpleSoil;
class dmsComplexSoil;
class dmsSoilForceElement;
class dmsAeroElement;

namespace Mekvora::Graphics {

// Faces whose indices all name a vertex (index < vertex_count): the indices of the kept faces, in order.
// `dropped` counts the faces left out; a trailing partial face is left out too.
std::vector<std::uint32_t> ValidFaceIndices(const std::vector<std::uint64_t>& indices, std::size_t face_size,
                                            std::size_t vertex_count, std::size_t& dropped);

// The grid a micro-profile road's drawing samples for the node counts (nx, ny) the road asks for (each up to
// 1e9 or more): the counts themselves when the drawing stays within what a screen shows, else fewer points over
// the same length and width, at least 2 along each axis.
struct DrawnGrid {
    std::uint64_t nx, ny;
};
DrawnGrid DrawnGridCounts(std::uint64_t nx, std::uint64_t ny);

// ---- roads ----

// Plane, micro-profile, surface and OpenCRG roads: the surface and its wireframe under the road node's
// frame (model groups 7 and 8), the name label (label group 5); a highlight puts the wireframe (the plane
// road: its outline) into model group 9.
class RoadDrawObject : public LitDrawObject {
public:
    enum Kind { Plane, MicroProfile, Surface, OpenCRG };
    RoadDrawObject(dmsSimpleRoad* road, Kind kind);
    ~RoadDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsSimpleRoad* road() const;
    Kind kind;
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Geometry> outline;  // plane road only
    osg::ref_ptr<osg::MatrixTransform> transform;
    osg::ref_ptr<osg::MatrixTransform> outline_transform;  // plane road only
    osg::ref_ptr<PtrWrapper> wrapper;
    double anchor_x = 0, anchor_y = 0;
    bool failed = false;  // the profile could not be sampled: nothing is shown

private:
    void build_plane();
    void build_micro_profile();
    void build_surface();
    void build_open_crg();
    void update_placement();
    void apply_color(std::uint32_t c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    osg::MatrixTransform* highlight_node() const;
    osg::ref_ptr<osg::Group> highlight_group_;
    bool coloured_ = false;  // the first colour update always applies
};

// A complex road or soil: no nodes; a highlight goes to each member that has a drawing.
// The members are read at each call, so a member list changed by a later check is followed.
class MemberHighlightDrawObject : public DrawObjectBase {
public:
    explicit MemberHighlightDrawObject(std::function<std::vector<dmsPassport*>()> members) : members(std::move(members))
    {
    }
    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
    std::function<std::vector<dmsPassport*>()> members;
};

// ---- soils ----

// Plane, micro-profile and surface soils: the soil's current mesh in global coordinates (no transform),
// re-copied at every update, in model groups 7 and 8; the label at the soil node (label group 5); a
// highlight puts the geometry into model group 9.
class SoilDrawObject : public LitDrawObject {
public:
    explicit SoilDrawObject(dmsSimpleSoil* soil);
    ~SoilDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsSimpleSoil* soil() const;
    // Copies the soil's current positions into the vertex array (recomputing them first when the soil has
    // its surface model).
    void update_vertices();

    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Vec3Array> vertices;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    void update_label_position();
    void apply_color(std::uint32_t c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    osg::ref_ptr<osg::Group> highlight_group_;
    bool coloured_ = false;  // the first colour update always applies
};

// ---- soil contacts ----

// Point contact, surface contact and tire on soil: the label always, the contact circle or the wireframe
// of the contact mesh only while highlighted (model group 18). Not pickable.
class SoilContactDrawObject : public LitDrawObject {
public:
    enum Kind { Point, SurfaceMesh, Tire };
    SoilContactDrawObject(dmsSoilForceElement* element, Kind kind);
    ~SoilContactDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsSoilForceElement* element() const;
    Kind kind;
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::MatrixTransform> transform;

private:
    void place();
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    osg::ref_ptr<osg::Group> highlight_group_;
    bool coloured_ = false;  // the first colour update always applies
};

// ---- aerodynamic forces ----

// The pictogram of each aerodynamic element class (the last three share one).
std::string AeroPictogram(const dmsAeroElement& element);

// A cross at the base point, a solid line to a hollow dot at the interaction point (at the base point
// without one), the pictogram and the label. No picking data: a click selects nothing.
class AeroDrawObject : public LitDrawObject {
public:
    AeroDrawObject(dmsAeroElement* element, const std::string& pictogram_path);
    ~AeroDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsAeroElement* element() const;
    PolylineGraphic polyline;
    PictogramPair pictogram;
    osg::Vec3 base_point, interaction_point;

private:
    void update_placement();
    void apply_color(std::uint32_t c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    bool coloured_ = false;
};

// Gives a road, soil, soil contact or aerodynamic element of the store its drawing maker and makes the
// drawing when it has none; false for any other object.
bool DrawMediaObject(dmsPassport* object);

}  // namespace Mekvora::Graphics
