// Drawings of the derived solids and of the surfaces swept from lines: capsules, faceted (Boolean and
// directional) solids, extrusions and links, solids of revolution, super-ellipsoids, sweeps, surfaces of
// rotation and extrusion, transformed copies of solids and surfaces, and the solids and lines of imported
// MCT structures. Faces come from the kernel body (or the structure's mesh); the lines come from the light
// wireframe description each kind keeps beside its body.
#pragma once

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <array>
#include <optional>
#include <vector>

#include "geometry/ru/Builders.h"
#include "geometry/solids/SweepBuilder.h"
#include "graphics/DrawObjects.h"
#include "platform/geomkernel/Math.h"

class dmsSurface;
class dmsMCT_Solid;
class dmsMCT_Line;
class BaseGeom;

namespace Mekvora::Graphics {

// The faceted faces of a body (wound the other way round when reversed).
void FillFaces(osg::Geometry& geometry, const RGK::Topols::Body& body, bool reversed);

// The body a drawing's faces were last made from: faceting the same body again gives the same triangles, so a
// drawing rebuilt without a new body keeps them (and the lines that go with that body).
struct FacetedBody {
    RGK::Topols::Body body;
    bool reversed = false;
    bool made = false;
    // True when the faces are already those of body; else remembers body as the one about to be faceted.
    bool current(const RGK::Topols::Body& next, bool reversedFaces);
};

// ---- wireframe builders (each replaces the geometry's vertices and its first primitive set) ----

// A capsule along local x centred on the origin: rings, four axial lines and four half circles.
void BuildTubeWire(double r, double length, int n, osg::Geometry& geometry);
// Layers of the section along the extrusion and one line from each section corner to the far end.
void BuildExtrudeWireframe(const ru::ExtrudeWireframeData& data, osg::Geometry& geometry);
// The same for a surface's open or closed profile (an open profile's end is a corner too).
void BuildExtrudeSurfaceWireframe(const RGK::Topols::Body& wire, const RGK::Math::Vector3D& direction, double distance,
                                  osg::Geometry& geometry);
// Copies of the generatrix at most a quarter turn apart and arcs of 8 chords through every corner.
void BuildRevolveWireframe(const ru::RotationWireframeData& data, osg::Geometry& geometry);
void BuildRotationSurfaceWireframe(const ru::RotationWireframeData& data, osg::Geometry& geometry);
// 20 rings, 4 meridians and the poles from the 22 sections (402 vertices, 484 lines).
void BuildSuperEllipsoidWireframe(const std::vector<std::vector<RGK::Math::Vector3D>>& sections,
                                  osg::Geometry& geometry);

// The body's edges and, where the sweep can be rebuilt exactly, its sections at 25, 50 and 75 % of the path.
void BuildSweepWireframe(const SweepRecord& record, const RGK::Topols::Body& body, osg::Geometry& geometry);
// Divides v by its length when that is positive; returns the length.
double NormalizeInPlace(RGK::Math::Vector3D& v);

// ---- solids ----

// Solid kinds drawn from their kernel body's triangles and a wireframe of their own.
class FacetedSolidDrawObject : public SolidDrawObject {
public:
    explicit FacetedSolidDrawObject(dmsSolid* solid);
    ~FacetedSolidDrawObject() override;
    osg::Geometry* face_geometry() const { return static_cast<osg::Geometry*>(faces.get()); }

protected:
    void rebuild_geometry() final;
    virtual void build_wire() = 0;
    FacetedBody faceted_;
};

class TubeDrawObject : public FacetedSolidDrawObject {  // "sphereLine"
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

class FacetsDrawObject : public FacetedSolidDrawObject {  // Booleans, directional sphere: every triangle edge
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

class ExtrudeDrawObject : public FacetedSolidDrawObject {  // "extrude" and "link"
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

class RevolveDrawObject : public FacetedSolidDrawObject {  // "spin"
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

class SuperEllipsoidDrawObject : public FacetedSolidDrawObject {
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

class SolidSweepDrawObject : public FacetedSolidDrawObject {
public:
    using FacetedSolidDrawObject::FacetedSolidDrawObject;

protected:
    void build_wire() override;
};

// ---- surfaces and transformed copies ----

// Faces and a light wireframe of a surface (or, for the transformed copies, of a solid): groups 7/8 and label
// group 5 for surfaces, 10/11 and 6 for solids; the wireframe carries the highlight.
class SheetDrawObject : public LitDrawObject {
public:
    SheetDrawObject(BaseGeom* model, bool surface);
    ~SheetDrawObject() override;

    void update() override;
    void refresh() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override;

    BaseGeom* geom() const;
    const RGK::Topols::Body& body() const;
    const bool surface;
    osg::ref_ptr<osg::Geometry> face_geometry;
    osg::ref_ptr<osg::Geometry> wire;
    osg::ref_ptr<osg::MatrixTransform> face_transform;
    osg::ref_ptr<osg::MatrixTransform> wire_transform;
    osg::ref_ptr<PtrWrapper> wrapper;

protected:
    virtual void rebuild_geometry() = 0;
    virtual void update_placement();
    // The node that goes into the lines group and carries the highlight.
    virtual osg::Node* line_node() const { return wire_transform.get(); }
    void apply_color(std::uint32_t c);
    void skeleton(bool always);
    void take_highlight_back() override;
    void give_highlight(std::uint32_t c) override;
    osg::ref_ptr<osg::Group> highlight_group_;
    FacetedBody faceted_;
};

class RotationSurfaceDrawObject : public SheetDrawObject {
public:
    explicit RotationSurfaceDrawObject(BaseGeom* s) : SheetDrawObject(s, true) {}

protected:
    void rebuild_geometry() override;
};

class ExtrudeSurfaceDrawObject : public SheetDrawObject {
public:
    explicit ExtrudeSurfaceDrawObject(BaseGeom* s) : SheetDrawObject(s, true) {}

protected:
    void rebuild_geometry() override;
};

class SurfaceSweepDrawObject : public SheetDrawObject {
public:
    explicit SurfaceSweepDrawObject(BaseGeom* s) : SheetDrawObject(s, true) {}

protected:
    void rebuild_geometry() override;
};

// A surface read from a file or given by a function or a table: its faces are made once, with the drawing;
// later updates only move it. Its one transform stands in the faces' and the lines' groups and carries the
// highlight; its geometry is face and wire at once.
class StaticSurfaceDrawObject : public SheetDrawObject {
public:
    explicit StaticSurfaceDrawObject(BaseGeom* s);
    ~StaticSurfaceDrawObject() override;

protected:
    void rebuild_geometry() override {}
    osg::Node* line_node() const override { return face_transform.get(); }
};

// A mirrored, moved or turned copy: its own faces (reversed when mirrored) and a deep copy of the lines of a
// private, never shown drawing of its source.
class TransformDrawObject : public SheetDrawObject {
public:
    enum Kind { Mirror = 0, Rotate = 1, Move = 2 };
    TransformDrawObject(BaseGeom* model, bool surface);
    ~TransformDrawObject() override;

    Kind kind = Move;
    bool mirrored = false;
    bool has_source_lines = false;
    DrawObjectPtr source_drawing;                         // the private drawing of the source
    osg::ref_ptr<osg::Geometry>* source_lines = nullptr;  // its line-geometry member (not owned)

protected:
    void rebuild_geometry() override;
    osg::Node* line_node() const override;
    void update_placement() override;
};

// The line-geometry member of a drawing a transformed copy can copy (a copy of a copy replaces its geometry at
// every rebuild, so the member is kept, not the geometry), and whether that drawing is mirrored.
osg::ref_ptr<osg::Geometry>* FindSourceWireGeometry(DrawObjectBase* drawing, bool& mirrored);

// ---- MCT structures ----

class MCTSolidDrawObject : public LitDrawObject {
public:
    explicit MCTSolidDrawObject(dmsMCT_Solid* solid);  // throws std::out_of_range for a missing record
    ~MCTSolidDrawObject() override;
    void update() override;
    void refresh() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override;

    osg::Vec3 anchor;
    osg::ref_ptr<osg::Geometry> face_geometry;
    osg::ref_ptr<osg::Geometry> edge_geometry;
    osg::ref_ptr<osg::MatrixTransform> face_transform;
    osg::ref_ptr<osg::MatrixTransform> edge_transform;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    void update_placement();
    void apply_color(std::uint32_t c);
    void take_highlight_back() override;
    void give_highlight(std::uint32_t c) override;
    osg::ref_ptr<osg::Group> highlight_group_;
};

class MCTLineDrawObject : public LitDrawObject {
public:
    explicit MCTLineDrawObject(dmsMCT_Line* line);  // throws std::out_of_range for a missing record
    ~MCTLineDrawObject() override;
    void update() override;
    void refresh() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override;

    osg::Vec3 anchor;
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::MatrixTransform> transform;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    void update_placement();
    void apply_color(std::uint32_t c);
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
};

// The mean of a geometry's vertices (the origin without vertices).
osg::Vec3 VertexMean(const osg::Geometry& geometry);

// Installs the makers of the kinds above into the model's creators.
void InstallSolidKindDrawObjectMakers();
// Gives the MCT solids and lines of the current store their drawing; a record missing from its document
// logs (8,0) and leaves the object without a drawing.
void DrawStoreMCTObjects();

}  // namespace Mekvora::Graphics
