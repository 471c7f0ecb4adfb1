// The discrete surface of a deformable soil: its points, which carry their own soil state, and the triangles
// joining them, with the triangle operations the soil geometry, drawings and interaction models share.
// Coordinates are in the soil's own frame: X along its length, Y across, Z up.
#pragma once

#include <array>
#include <memory>

#include "base/Vector3.h"

namespace Mekvora::Soil {
struct SoilTables;
struct SoilStrength;
}  // namespace Mekvora::Soil

namespace Mekvora::Soil::Contact {
class SurfaceElement;
}

namespace Mekvora::Soil::Geometry {

// One point of a soil surface; always held by a shared pointer and created zero-filled.
class SoilSurfacePoint {
public:
    std::array<double, 2> anchorLocal{};   // parametric coordinates of the anchor on anchorElement
    std::array<double, 2> contactLocal{};  // parametric coordinates on contactElement, from the last search
    Vector3 shearStress;                   // Pa: -shearStressMagnitude * shearDirection
    Vector3 shearDirection;                // unit direction of the latest slip
    Vector3 position;                      // m: initial X, Y; height lowered by the sinkage
    Vector3 initialPosition;               // m: undeformed
    double gap = 0;                        // m: body surface above the point minus its height (< 0: pressed)
    const Contact::SurfaceElement* anchorElement = nullptr;   // not owned
    const Contact::SurfaceElement* contactElement = nullptr;  // not owned
    bool inContact = false;
    bool touched = false;
    bool anchored = false;
    int contactState = 0;          // 0 not loaded in shear, 1 sticking, 2 sliding
    std::array<double, 2> slip{};  // m, along the contact's forward and lateral axes
    Vector3 anchorTarget;          // m: the anchor carried by the body
    Vector3 anchorPosition;        // m: the anchor where it was set, moved with plastic shear
    const SoilTables* soilTables = nullptr;
    const SoilStrength* soilStrength = nullptr;
    double frictionCoefficient = 0;
    double staticFrictionFactor = 0;
    double slipSinkageFactor = 0;
    double bearingRatio = 0;
    double totalSinkage = 0;  // m: sinkage + slipSinkage
    double sinkage = 0;       // m: committedPlasticSinkage + |gap|
    double elasticSinkage = 0;
    double plasticSinkage = 0;
    double slipSinkage = 0;
    double shearDisplacement = 0;  // m: committedPlasticShear + shearSlip
    double shearSlip = 0;
    double plasticShear = 0;
    double committedPlasticSinkage = 0;
    double committedSlipSinkage = 0;
    double committedPlasticShear = 0;
    double committedShearStress = 0;  // Pa
    // m: the shear displacement of the last accepted step (or where the point last anchored); the slip sinkage
    // grows with the displacement beyond it
    double committedShearDisplacement = 0;
    double pressure = 0;              // Pa
    double shearStressMagnitude = 0;  // Pa, after the friction limit
    double trialShearStress = 0;      // Pa, before the friction limit
    double frictionLimit = 0;         // Pa

    // ---- the soil laws on this point (none allocates); M's columns are the contact's forward,
    // lateral and normal axes in soil coordinates ----
    // Normal pressure from the sinkage: first loading, unloading and elastic reloading.
    void UpdatePressure();
    // Total sinkage and the lowered height (with the slip sinkage of the latest UpdateSlipSinkage).
    void UpdatePosition();
    // Slip from the anchor; an unanchored point anchors where the body touches it now.
    void UpdateSlip(const Matrix3& m);
    // Shear law, friction limit and the shear stress vector.
    void UpdateShearStress(const Matrix3& m);
    // Bearing check and slip sinkage; answers the soil's shear strength at the point's pressure.
    double UpdateSlipSinkage();
    // This evaluation's values become the committed ones.
    void Commit();
    // Sticking (1) or sliding (2) after an accepted step.
    void UpdateContactState();
    // Back to the undeformed, unloaded state; `touched`, the coordinates, vectors and bindings stay.
    void Reset();
    void SetSoilTables(const SoilTables* tables) { soilTables = tables; }
    void SetSoilStrength(const SoilStrength* strength) { soilStrength = strength; }
};

// One triangle of a soil surface; always held by a shared pointer. Its vertices are shared with its
// neighbours. The geometric fields are fixed at construction from the vertices' current positions.
class SoilSurfaceElement {
public:
    using PointPtr = std::shared_ptr<SoilSurfacePoint>;

    SoilSurfaceElement(PointPtr a, PointPtr b, PointPtr c);

    // xi A + eta B + (1 - xi - eta) C, current positions.
    Vector3 PointAt(double xi, double eta) const;
    double HeightAt(double xi, double eta) const { return PointAt(xi, eta).z; }
    // Parametric coordinates of (x, y), always written (by the identity in place of the inverse when the
    // triangle is degenerate in XY); true when the point lies in the triangle within 1e-8.
    bool Locate(double x, double y, std::array<double, 2>& local) const;

    // The normal of the current positions.
    void UpdateNormal();
    // The mean vertex pressure times the area, along the normal.
    void UpdateNormalForce();
    // The mean vertex shear stress times the area.
    void UpdateShearForce();

    Vector3 normalForce;       // N, soil axes
    Vector3 totalNormalForce;  // N
    Vector3 normalMoment;      // N m about the contact body's origin
    Vector3 shearForce;        // N
    Vector3 shearMoment;       // N m
    PointPtr pointA, pointB, pointC;
    std::array<double, 4> box{};  // min x, min y, max x, max y at construction
    Vector3 normal;               // unit
    double area = 0;              // m²
    bool listed = false;
};

}  // namespace Mekvora::Soil::Geometry
