// Planes of the model (type 1008): an unbounded plane held as a frame whose Z axis is the unit normal,
// built from a normal and a distance, a point and a normal, three points, by moving or turning another
// plane, or as a reference. For display a plane carries a rectangle of two sizes centred on its origin,
// a grid of nodes on it and three drawing styles; the rectangle is also the plane's kernel sheet.
#pragma once

#include <initializer_list>
#include <optional>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/VectorInputs.h"
#include "platform/geomkernel/Topols.h"

class dmsVector;

class dmsPlane : public BaseGeom {
public:
    dmsPlane(int methodCode, int paramCount);
    ~dmsPlane() override;

    // On a body: the design frame and the body-local frame are taken; true in every case.
    bool Fixation() override;
    // On a body the design frame returns; then the plane is brought up to date.
    void ReleaseFixation() override;

    const CoordinateFrame& get_LSK_in_SKP() const override { return frame; }
    std::optional<DistanceEntity> copy_rgk_body_in_LSK() const override;
    std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& target) const override;
    // The display rectangle as a kernel sheet in the plane's own frame; none when the kernel refuses.
    std::optional<RGK::Topols::Body> get_rgk_sheet_body() const;

    // The direction toward the plane's X axis: the "axisX" vector's part in the plane, or the
    // enclosing assembly's X axis when it is not given. (12,4) when the vector lies along the normal.
    bool AxisXDirection(dmsPassport* axisX, const Vector3& unitNormal, Vector3& out);
    // "l1", "l2": lengths (1 m when not given); (12,0) for another dimension.
    bool ReadDisplaySizes(dmsPassport* l1, dmsPassport* l2);
    // "n1", "n2": pure numbers rounded up (2 when not given); (12,1) for a unit, (12,5) below 2.
    bool ReadGridCounts(dmsPassport* n1, dmsPassport* n2);
    // "surfaceStyle", "pointStyle", "lineStyle": the styles from their flag values; never fails.
    void ReadDisplayStyles(dmsPassport* surface, dmsPassport* point, dmsPassport* line);

    CoordinateFrame frame;
    CoordinateFrame designFrame;
    CoordinateFrame bodyLocalFrame;
    double sizeX = 1.0;
    double sizeY = 1.0;
    int gridCountX = 2;
    int gridCountY = 2;
    int surfaceStyle = 0;  // 0 none, 1 lines, 2 tiles
    int pointStyle = 0;    // 0 plain point, 1 cross, 2 thick dot
    int lineStyle = 0;     // 0 solid, 1 dash, 2 dot-dot, 3 dash-dot, 4 dash-dot-dot

protected:
    // The display parameters are read before the class binds its inputs.
    bool BindParameters() override;
    virtual bool BindPlaneParameters() = 0;
    // The drawing depends on the styles: it is made anew at every check.
    void UpdateDrawObjectKind() override;
    // Follows the body while fixed on one in a fixed model; else the class's construction.
    bool Recompute() override;
    virtual bool Compute() = 0;

    // False when an input was never bound (the object was computed before a successful check).
    static bool AllBound(std::initializer_list<const void*> inputs);
    // axes from the unit normal and the direction toward X.
    void SetAxes(const Vector3& unitNormal, const Vector3& xDirection);
    // The "axisX" vector when it is given.
    void AddAxisXDependencies(DependencySets& sets);

private:
    BindingSnapshot binding;
};

template <class T>
class PlaneCommon : public dmsPlane {
public:
    using dmsPlane::dmsPlane;
};

// "plane": a normal vector and the distance from the enclosing assembly's origin.
class dmsPlaneDef : public PlaneCommon<dmsPlaneDef> {
public:
    dmsPlaneDef();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* normal = nullptr;
    dmsPassport* distance = nullptr;
};

// "planePV": a point on the plane and a normal vector.
class dmsPlanePV : public PlaneCommon<dmsPlanePV> {
public:
    dmsPlanePV();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* point = nullptr;
    dmsVector* normal = nullptr;
};

// "planePPP": three points not on one line.
class dmsPlanePPP : public PlaneCommon<dmsPlanePPP> {
public:
    dmsPlanePPP();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* points[3] = {nullptr, nullptr, nullptr};
};

// "move" and "rotate" share their inputs: a source plane, a vector and a value.
class dmsPlaneTransformed : public dmsPlane {
public:
    using dmsPlane::dmsPlane;

protected:
    bool BindSourceVectorValue(const char* unitText);
    void CollectParameterDependencies(DependencySets& sets) override;

    dmsPlane* source = nullptr;
    dmsVector* vector = nullptr;
    dmsPassport* value = nullptr;
};

// "move": the source plane shifted along a vector by a distance.
class dmsPlaneMove : public dmsPlaneTransformed {
public:
    dmsPlaneMove();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
};

// "rotate": the source plane turned about the line of a vector by an angle.
class dmsPlaneRotate : public dmsPlaneTransformed {
public:
    dmsPlaneRotate();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
};

// A reference to another plane: its display settings at each check, its frame at each recompute.
class dmsPlaneRef : public dmsPlane {
public:
    dmsPlaneRef();

protected:
    bool BindPlaneParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}

private:
    dmsPlane* target = nullptr;
};

// The plane an object stands for (itself or its reference's target), or null.
dmsPlane* AsPlane(dmsPassport* object);
