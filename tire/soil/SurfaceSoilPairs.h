// The surface-soil pairs: one contact surface (circle, triangles or quadrilaterals) against one soil that keeps its
// points (plane and micro-profile grids, the surface soil's mesh through its cell index). A pair finds the soil
// points the surface presses, records where each lies under the surface, lists the soil triangles around them,
// and runs the point laws and triangle integrations over those lists for the interaction model.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "mechanics/soil/SoilInteraction.h"
#include "tire/soil/Soil.h"
#include "tire/soil/SoilGeometry.h"

namespace Mekvora::Soil {

// The list handling and the point and triangle operations shared by every pair; J is the surface element kind.
template <int J>
class SurfaceSoilPairCommon : public SurfaceSoilPair {
public:
    using Surface = Contact::ContactSurface<J>;
    using PointPtr = Geometry::PointPtr;
    using ElementPtr = Geometry::ElementPtr;

    SurfaceSoilPairCommon(const Soil& soil, const Contact::BaseSurface& surface);

    std::size_t ContactPointCount() const override { return contactPoints.size(); }
    void ResetContactPoints() override;
    void UpdatePointPressures() override;
    void IntegrateNormalForces(const PairKinematics& k, Vector3& force, Vector3& moment) override;
    void UpdateAnchorPositions(const PairKinematics& k) override;
    void UpdateShearDisplacements(const PairKinematics& k) override;
    void UpdateShearStresses(const PairKinematics& k) override;
    void IntegrateShearForces(const PairKinematics& k, Vector3& force, Vector3& moment) override;
    void UpdateSlipSinkage() override;
    void CollectPeakSinkage(PeakSinkage& peak) const override;
    void CommitPointStates() override;
    void AcceptAnchors(const PairKinematics& k) override;
    void ReleaseLeftPoints() override;
    void UpdateContactStates() override;
    void CommitSoilHeights() override;
    void KeepCurrentAsPrevious() override;
    void ClearAnchors() override;
    void ClearLists() override;
    void VisitPointLoads(bool shear, const std::function<void(const PointLoad&)>& visit) override;

    const Soil& soil;
    Geometry::SoilGeometry* soilGeometry;
    const Surface& surface;
    std::vector<PointPtr> contactPoints;
    std::vector<PointPtr> previousContactPoints;
    std::vector<ElementPtr> contactElements;
    std::vector<ElementPtr> previousContactElements;
    // The soil points the last search tried against the surface's elements, and the cells of a surface soil's
    // index it looked into for them.
    std::size_t examinedPoints = 0;
    std::size_t examinedCells = 0;

protected:
    std::unordered_set<const Geometry::SoilSurfacePoint*> visited_;
    // The body point of a surface element at its local coordinates (for circles the offset in the disk).
    static Vector3 ElementPoint(const Contact::SurfaceElement* element, const Contact::Local& local);
    // True when the soil's and the surface's bounding spheres overlap (sets `near`); else the current lists are
    // emptied.
    bool Near(const Vector3& soilCentre, double soilRadius);
    // The body-to-soil transform of the current positions.
    Contact::SoilTransform Transform() const;
    // A located point below the surface by more than 1e-8 becomes a contact point of the element; the soil
    // triangles around it (around(p, visit) calls visit for each) are listed once.
    template <class Around>
    bool Record(const PointPtr& p, const Contact::SurfaceElement* element, const Contact::Local& local,
                Around&& around);
    // The located point's gap, then Record; for triangles and quadrilaterals.
    template <class Element, class Around>
    bool TryPoint(const PointPtr& p, const Element& e, const Contact::SoilTransform& t, Contact::Local& local,
                  Around&& around);
};

// Plane (I = 0) and micro-profile (I = 1) soils: the points of a grid window around each element.
template <int I, int J>
class SurfaceRectangularSoil : public SurfaceSoilPairCommon<J> {
public:
    using SurfaceSoilPairCommon<J>::SurfaceSoilPairCommon;
    bool FindContacts() override;
};

// The surface soil: the points of the cells under each element's disk.
template <int I, int J>
class SurfaceSurfaceSoil : public SurfaceSoilPairCommon<J> {
public:
    using SurfaceSoilPairCommon<J>::SurfaceSoilPairCommon;
    bool FindContacts() override;
};

// The nine pair creators into the contacts' pair table, and the soil services: the bodies and base nodes of a
// soil object's simple soils, and the binding of an element's coefficients into a soil's points.
void RegisterSoilContactPairs();

}  // namespace Mekvora::Soil
