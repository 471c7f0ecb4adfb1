// Surfaces of the model (type 1006): a kernel sheet body kept in the surface's own local frame and
// the placement of that frame in the global system, with the display zone, grid and styles of the
// surfaces made from functions and point files. Moving a surface moves its frame, never its body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "platform/geomkernel/Topols.h"

class dmsSurface : public BaseGeom {
public:
    dmsSurface(int methodCode, int paramCount);
    ~dmsSurface() override;

    // On a body: the design frame and the frame in the body are taken; true in every case.
    bool Fixation() override;
    // On a body the design frame returns; then the surface is brought up to date.
    void ReleaseFixation() override;

    const CoordinateFrame& get_LSK_in_SKP() const override { return m_LSK_in_SKP; }
    std::optional<DistanceEntity> copy_rgk_body_in_LSK() const override;
    std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& target) const override;
    const RGK::Topols::Body& get_rgk_body_in_LSK() const { return m_rgk_body_in_LSK; }

    // Styles from their flag objects: surface 1 when not given (1 lines, 2 tiles, else 0 points);
    // point 0 dot, 1 cross, 2 thick dot; line 0 solid … 4 dash-dot-dot. Never fails.
    void SetDrawingStyles(dmsPassport* surface, dmsPassport* point, dmsPassport* line);
    // "l1", "l2": 1 m when not given; (12,0) for another dimension.
    bool SetDisplayZone(dmsPassport* l1, dmsPassport* l2);
    // "n1", "n2": 2 when not given; pure numbers rounded up; (12,1) for a unit, (12,5) below 2.
    bool SetGridCounts(dmsPassport* n1, dmsPassport* n2);

    CoordinateFrame m_LSK_in_SKP;
    CoordinateFrame m_design_LSK_in_SKP;
    CoordinateFrame m_LSK_in_parent;
    RGK::Topols::Body m_rgk_body_in_LSK;
    double m_L1 = 1.0;
    double m_L2 = 1.0;
    std::uint64_t m_N1 = 2;
    std::uint64_t m_N2 = 2;
    int m_surface_style = 0;
    int m_node_style = 0;
    int m_grid_style = 0;

protected:
    // A surface's drawing depends on its styles: it is made anew at every check.
    void UpdateDrawObjectKind() override;
    // Follows the body while fixed on one in a fixed model; else the class's computation.
    bool Recompute() final;
    virtual bool Compute() = 0;
};

// The surface an object stands for (itself or through a reference), or null.
dmsSurface* AsSurface(dmsPassport* object);
