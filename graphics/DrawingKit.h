// The small kit of scene-graph pieces the draw objects build their pictures from: arrows, links between
// attachment points, stars of points joined to a hub, joint glyphs, circles, and helpers for colour, line
// style and picking data. Each piece is a plain record of reference-counted nodes owned by its draw object.
#pragma once

#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Referenced>

#include <complex>
#include <cstdint>
#include <vector>

#include "graphics/SceneNodes.h"

class dmsPassport;

namespace Mekvora::Graphics {

// The model object behind a pickable node (not owned).
class PtrWrapper : public osg::Referenced {
public:
    explicit PtrWrapper(dmsPassport* object) : object(object) {}
    dmsPassport* object;
};

// COLORREF 0x00BBGGRR and alpha to RGBA floats; the high byte is ignored.
osg::Vec4 ColorRefToVec4(std::uint32_t colour, float alpha);

// count points on the circle of radius r from angle a to b: count - 1 steps, or count steps for a full turn.
std::vector<std::complex<double>> ArcPoints(double r, double a, double b, std::size_t count);

osg::ref_ptr<osg::Geometry> make_cone_head(double r, double b, int n);
osg::ref_ptr<osg::Geometry> make_shaft(double length);
osg::ref_ptr<osg::Geometry> make_moment_arc(double x);
osg::ref_ptr<osg::Geometry> make_cross();
osg::ref_ptr<osg::Geometry> make_axes_cones(double r, double b, int n);
osg::ref_ptr<osg::Geometry> make_axes_lines(double length);
osg::ref_ptr<osg::Geometry> make_square();
void make_circle(osg::ref_ptr<osg::Geometry>& out, double r);
// Joint glyph kind 0 (circle with a stroke) or 1 (half disc with a stroke), an unlit line strip.
void MakeJointGlyph(osg::ref_ptr<osg::Geometry>& out, int kind);

void SetOverallColor(osg::Geometry* geometry, const osg::Vec4& colour);
void SetLineWidth(osg::Node* node, float width);
void SetNodeUserData(osg::Node* node, osg::Referenced* wrapper);
// Unlit, and out of the reach of a layer's shader program.
void MakeUnlitLine(osg::Geometry* geometry);
// Sets the transform's matrix unless it holds that matrix already: a drawing re-placed where it was dirties no
// bound and leaves its merged drawable as it is.
void PlaceTransform(osg::MatrixTransform* transform, const osg::Matrixd& matrix);
// Sets vertex i of the geometry (a Vec3Array) to point unless it is there already.
void PlaceVertex(osg::Geometry& geometry, unsigned i, const osg::Vec3& point);
// Vertices times M (with the perspective divide); normals by M's rotation.
void TransformGeometry(osg::Geometry* geometry, const osg::Matrixd& m);
osg::Vec3 GeometryCentroid(const osg::Geometry* geometry);

struct ArrowGraphic {
    explicit ArrowGraphic(double head_radius);
    void set_color(const osg::Vec4& colour);
    void set_user_data(osg::Referenced* wrapper);
    void set_shaft_width(float width);
    osg::ref_ptr<osg::Geometry> head;
    osg::ref_ptr<osg::Geometry> shaft;
    osg::ref_ptr<osg::Group> root;
};

struct AxesGraphic : ArrowGraphic {
    explicit AxesGraphic(double head_radius);
};

struct AxisArrowGraphic {
    AxisArrowGraphic(bool rotational, double head_radius);
    void set_color(const osg::Vec4& colour);
    void set_user_data(osg::Referenced* wrapper);
    osg::ref_ptr<osg::Geometry> head;
    osg::ref_ptr<osg::Geometry> shaft;
    osg::ref_ptr<osg::Geometry> arc;
    osg::ref_ptr<osg::Group> root;
};

struct LinkGraphic {
    LinkGraphic(const osg::Vec3& first, const osg::Vec3& second);
    void set_first_point(const osg::Vec3& point);
    void set_second_point(const osg::Vec3& point);
    void set_color(const osg::Vec4& colour);
    void set_highlight(bool highlighted);
    void set_user_data(osg::Referenced* wrapper);

    osg::ref_ptr<osg::Group> root;
    osg::ref_ptr<osg::Geometry> line;
    osg::ref_ptr<osg::Geometry> end_marker;
    osg::ref_ptr<osg::Geometry> middle_marker;
    osg::ref_ptr<osg::MatrixTransform> first_end;
    osg::ref_ptr<osg::MatrixTransform> second_end;
    osg::ref_ptr<osg::MatrixTransform> middle;
    osg::ref_ptr<osg::Group> markers;
};

struct LinkArrowGraphic : LinkGraphic {
    LinkArrowGraphic(const osg::Vec3& first, const osg::Vec3& second, double head_radius, double arrow_size);
    void set_first_point(const osg::Vec3& point);
    void set_direction(const osg::Vec3& direction);
    void set_color(const osg::Vec4& colour);
    void set_highlight(bool highlighted);
    double arrow_size;
    osg::ref_ptr<osg::Geometry> head;
    osg::ref_ptr<osg::Geometry> shaft;
    osg::ref_ptr<Nodes::ScreenScaleTransform> scale;
};

struct PolylineGraphic {
    explicit PolylineGraphic(unsigned count);
    void set_point(unsigned i, const osg::Vec3& point);
    void set_last_point(const osg::Vec3& point);
    void set_color(const osg::Vec4& colour);
    void set_highlight(bool highlighted);
    void set_stipple(int factor, int pattern);
    unsigned count;
    osg::ref_ptr<osg::Geometry> lines;
    osg::ref_ptr<osg::Geometry> point_marker;
    osg::ref_ptr<osg::Geometry> hub_marker;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> points;
    osg::ref_ptr<osg::MatrixTransform> hub;
    osg::ref_ptr<osg::Group> markers;
    osg::ref_ptr<osg::Group> root;
};

struct ForceArrowGraphic {
    ForceArrowGraphic(bool moment, double head_radius);
    void set_color(const osg::Vec4& colour);
    void switch_head(bool show_cross);
    void set_length(double length);
    void set_line_width(float width);
    osg::ref_ptr<osg::Geometry> head;
    osg::ref_ptr<osg::Geometry> shaft;
    osg::ref_ptr<osg::Geometry> arc;
    osg::ref_ptr<osg::Geometry> cross;
    osg::ref_ptr<Nodes::ScreenScaleTransform> scale;
    osg::ref_ptr<osg::MatrixTransform> root;
    bool cross_shown = false;
};

// A stipple on the record's second node (a link's line, an arrow's shaft).
void SetStipple(LinkGraphic& link, int factor, int pattern);
void SetStipple(ArrowGraphic& arrow, int factor, int pattern);

}  // namespace Mekvora::Graphics
