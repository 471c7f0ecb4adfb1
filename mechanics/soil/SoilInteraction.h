// What the soil-contact force elements need of a deformable soil, and the interaction models that turn a
// contact surface pressed into the soils into reactions and sinkage. The soil objects themselves live with the
// tires; each offers its mechanics through SoilSource. A soil that keeps a discrete surface of points (with
// their own sinkage and shear state from step to step) makes a surface-soil pair for a contact surface, and the
// models then work through the pairs; a soil that answers only with a pressure for a sinkage (Press) is pressed
// by the element centroids directly. A model writes ten sensor values (Rx, Ry, Rz, Mx, My, Mz on the contact
// axes, then the total, elastic, plastic and slip sinkage) into the record the element owns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/Vector3.h"
#include "mechanics/soil/ContactSurface.h"
#include "solver/core/Wrench.h"

class dmsPassport;

namespace Mekvora::Soil {

class Soil;

// Rx, Ry, Rz, Mx, My, Mz, h, he, hp, hj.
using SensorValues = std::array<double, 10>;

// The soil's answer to a sinkage: the normal pressure and the split of the sinkage into its elastic
// and plastic parts.
struct PressResponse {
    double pressure = 0.0;
    double elastic = 0.0;
    double plastic = 0.0;
};

// What a pair needs of one soil and one contact surface to evaluate the soil's points: the body-to-soil
// transform, the body's velocities in soil axes and the contact axes in soil coordinates.
struct PairKinematics {
    Vector3 c;                        // contact body origin, soil coordinates
    Matrix3 Q = Matrix3::identity();  // body axes to soil axes
    Vector3 v, w;                     // body velocity and angular velocity, soil axes
    Matrix3 M = Matrix3::identity();  // columns: forward, lateral, normal contact axes in soil axes
};

// The peak sinkage of the contact points: the deepest total sinkage and its elastic, plastic and slip parts.
struct PeakSinkage {
    double total = 0.0;
    std::array<double, 3> parts{};
};

// One contact surface against one soil that keeps its points. It lists the soil points the surface presses and
// the soil elements around them (current and, from the last accepted step, previous) and runs the point and
// element operations over them in list order; the interaction model calls them in its fixed order and does the
// wrench algebra. Sums are in soil axes, moments about the contact body's origin.
class SurfaceSoilPair {
public:
    virtual ~SurfaceSoilPair() = default;

    // The contact search: true when some soil point is pressed.
    virtual bool FindContacts() = 0;
    virtual std::size_t ContactPointCount() const = 0;
    // The points of the previous search leave contact (pressure zero, height back to the committed sinkage).
    virtual void ResetContactPoints() = 0;
    // Pressure, then position, of every contact point.
    virtual void UpdatePointPressures() = 0;
    // Element pressure forces plus the soil's normal damping summed over the current elements.
    virtual void IntegrateNormalForces(const PairKinematics& k, Vector3& force, Vector3& moment) = 0;
    // Each contact point's anchor carried by the body (its anchor element at its anchor coordinates).
    virtual void UpdateAnchorPositions(const PairKinematics& k) = 0;
    virtual void UpdateShearDisplacements(const PairKinematics& k) = 0;
    virtual void UpdateShearStresses(const PairKinematics& k) = 0;
    // Element shear forces less the soil's tangential damping.
    virtual void IntegrateShearForces(const PairKinematics& k, Vector3& force, Vector3& moment) = 0;
    // The extra sinkage of slip (tire models).
    virtual void UpdateSlipSinkage() = 0;
    // A strictly deeper contact point replaces peak.
    virtual void CollectPeakSinkage(PeakSinkage& peak) const = 0;
    virtual void CommitPointStates() = 0;
    // Contact points become anchored; one that moved to another element takes it as its anchor, shifted back
    // by its shear slip along its shear direction.
    virtual void AcceptAnchors(const PairKinematics& k) = 0;
    // Previous contact points no longer in contact lose their anchor and shear state.
    virtual void ReleaseLeftPoints() = 0;
    virtual void UpdateContactStates() = 0;
    // Contact point heights to the committed sinkage; elements that left the contact renew their normals.
    virtual void CommitSoilHeights() = 0;
    // The previous lists become copies of the current ones.
    virtual void KeepCurrentAsPrevious() = 0;
    // Every current contact point loses its anchor and shear state.
    virtual void ClearAnchors() = 0;
    // The four lists emptied and `near` cleared.
    virtual void ClearLists() = 0;

    // One contact point as a flexible body takes its load: where it lies on the body's surface, its share of the
    // forces of the soil triangles around it, and their mean unit normal (zero when none is). Each triangle's force
    // is shared equally by those of its vertices that are in contact, so that the points carry the whole force the
    // triangles integrate (an even mean over the triangles around a point would carry about half of it).
    struct PointLoad {
        const Contact::SurfaceElement* element = nullptr;
        Contact::Local local{};
        Vector3 force, meanNormal;
        // The soil's normal and tangential damping coefficients, N s/m.
        double normalDamping = 0.0, tangentialDamping = 0.0;
    };
    // Updates the current triangles' normal (shear false) or shear forces, then visits every current contact point.
    virtual void VisitPointLoads(bool shear, const std::function<void(const PointLoad&)>& visit) = 0;

    bool near = false;
};

// The mechanics of one soil as the contact models use it.
class SoilModel {
public:
    virtual ~SoilModel() = default;
    // The soil's base coordinate system; its Z axis points out of the ground.
    virtual CoordinateFrame BaseFrame() const = 0;
    // The height of the undisturbed surface above the base plane at (x, y) of the base frame.
    virtual double SurfaceHeight(double x, double y) const = 0;
    // The response to a sinkage h > 0 (metres below the undisturbed surface).
    virtual PressResponse Press(double sinkage) const = 0;
    // 0 plane, 1 micro-profile, 2 surface soil.
    virtual int GeometryKind() const { return 0; }
    // The computational soil behind the mechanics (its points and triangles, tables, strength and
    // friction), null for a soil that has none.
    virtual const class Soil* AsSoil() const { return nullptr; }
    // True for a soil that keeps a discrete surface of points; its pairs come from the pair table.
    bool KeepsPoints() const { return AsSoil() != nullptr; }
};

// Implemented by the soil model objects: their mechanics, or null while they have none.
class SoilSource {
public:
    virtual ~SoilSource() = default;
    virtual const SoilModel* ContactSoil() const = 0;
    // Every soil the object stands for (a composite soil: each of its simple soils once), in the
    // order the force elements list them; soils without mechanics are left out.
    virtual std::vector<const SoilModel*> ContactSoils() const
    {
        const SoilModel* soil = ContactSoil();
        return soil ? std::vector<const SoilModel*>{soil} : std::vector<const SoilModel*>{};
    }
    // The body carrying each soil of ContactSoils (null for a soil on no body), in the same order.
    virtual std::vector<dmsPassport*> ContactSoilBodies() const
    {
        return std::vector<dmsPassport*>(ContactSoils().size(), nullptr);
    }
};

// The soil a run binds to the element's models; shared by every copy of the common data, so that a
// model made before the binding sees it.
struct SoilBinding {
    const SoilModel* soil = nullptr;
};

// The calculation data common to all interaction models of one soil element. Per-soil lists share the soil
// index; `frames`, `velocities` and `angularVelocities` have one entry per soil, then the element's own bodies
// (the last one is the contact body). `reactions` has one wrench per soil and, for a rigid contact body, one
// more for that body.
struct CommonCalcData {
    std::shared_ptr<SoilBinding> binding = std::make_shared<SoilBinding>();
    std::vector<const SoilModel*> soils;
    std::vector<std::shared_ptr<SurfaceSoilPair>> pairs;
    std::vector<const CoordinateFrame*> frames;
    std::vector<const Vector3*> velocities;
    std::vector<const Vector3*> angularVelocities;
    std::vector<Wrench> reactions;
    std::vector<Wrench> normalWrenches;
    std::vector<Wrench> shearWrenches;
    Matrix3 contactFrame = Matrix3::identity();
    Vector3 contactNormal;
    std::uint64_t soilCount = 0;
    std::size_t mainPair = 0;
    bool inContact = false;

    // The soil of a Press-only contact: the one bound for the run.
    const SoilModel* Soil() const { return binding ? binding->soil : nullptr; }
    bool HasPairs() const
    {
        for (const auto& pair : pairs)
            if (pair)
                return true;
        return false;
    }
};

// The base of the soil interaction models; a model is deleted through it. It keeps its own copy of the
// common data (sharing the pairs, soils and frames with the element) and writes the element's sensor values.
class InteractionModel {
public:
    InteractionModel(const CommonCalcData& common, SensorValues& values) : common_(common), sensorValues_(values) {}
    virtual ~InteractionModel() = default;

    // The reactions of the current state into `reactions` and the sensor values; false only when the model
    // cannot compute. No contact is a true answer with zero reactions.
    virtual bool Calculate() = 0;
    // After an accepted step: with the flag false the soil state is committed. An accepted step without
    // contact still releases the points of the step before, so that a body that left the soil comes back
    // without stale anchors.
    virtual void AcceptStep(bool beforeOutput);
    // With the flag false every anchor and pair list is forgotten.
    virtual void ResetContact(bool keep);

    CommonCalcData& Common() { return common_; }
    const CommonCalcData& Common() const { return common_; }
    const Wrench& NormalTotal() const { return normalTotal_; }
    const Wrench& ShearTotal() const { return shearTotal_; }

    // The shared steps, each over the pairs in order.
    void ClearForces();
    void ResetContactPoints();
    bool FindContacts();
    void FindMainPair();
    void UpdatePointPressures();
    void IntegrateNormalForces();
    // contactNormal := the unit normal force; contactFrame := (l x n, l, n) with l the reference Y axis made
    // perpendicular to n.
    void BuildContactFrame(const Vector3& referenceY);
    void UpdateAnchorPositions();
    void UpdateShearDisplacements();
    void UpdateShearStresses();
    void IntegrateShearForces();
    void DistributeReactions();
    void UpdateSlipSinkage();
    void StoreSensorValues();
    void CommitPointStates();
    void AcceptAnchors();
    void CommitSoilState();
    void ClearAnchors();

protected:
    // The discrete chain of one evaluation; `tire` adds the slip sinkage and takes the wheel's Y axis.
    bool CalculateOnPairs(bool tire);
    PairKinematics Kinematics(std::size_t pair) const;
    const CoordinateFrame& BodyFrame() const;

    CommonCalcData common_;
    SensorValues& sensorValues_;
    Wrench normalTotal_, shearTotal_;
    // Whether the step being accepted followed a Calculate with contact points listed.
    bool hadContact_ = false;
};

// The part of a model that keeps its contact surface (from the per-kind data).
template <int N>
class BaseInteraction : public InteractionModel {
public:
    BaseInteraction(const CommonCalcData& common, std::shared_ptr<Contact::ContactSurface<N>> surface,
                    SensorValues& values)
        : InteractionModel(common, values), surface_(std::move(surface))
    {
    }
    const std::shared_ptr<Contact::ContactSurface<N>>& Surface() const { return surface_; }
    SensorValues& Values() { return sensorValues_; }

protected:
    std::shared_ptr<Contact::ContactSurface<N>> surface_;
};

// The per-kind data of a soil-contact element: its contact surface (shared by copies) and the initial normal
// and shear totals.
template <int N>
struct SurfaceCalcData {
    std::shared_ptr<Contact::ContactSurface<N>> surface;
    Wrench normalTotal, shearTotal;
};

// The interaction model of kind N: 0 a circular patch under a point, 1 triangles, 2 quadrilaterals.
template <int N>
class SurfaceInteractionModel : public BaseInteraction<N> {
public:
    SurfaceInteractionModel(const CommonCalcData& common, const SurfaceCalcData<N>& data, SensorValues& values)
        : BaseInteraction<N>(common, data.surface, values)
    {
    }
    bool Calculate() override;
};

// The soil types as the table of interaction-model creators names them.
struct SoilTraits {
    using Base = InteractionModel;
    using Common = CommonCalcData;
    using Sensors = SensorValues;
    template <int N>
    using Record = SurfaceCalcData<N>;
    template <int N>
    using Model = SurfaceInteractionModel<N>;
};

// The sinkage of a global point below the soil's undisturbed surface (negative above it), and the
// point in the soil's base frame.
double SinkageAt(const SoilModel& soil, const CoordinateFrame& base, const Vector3& global, Vector3& local);

// A Press-only soil under the elements of a surface: each element whose centre lies below the soil carries the
// pressure of that sinkage over its area projected on the base plane (a closed body only with the faces that
// look into the ground, a sheet with either side), the moment taken about the body frame's origin. Writes the
// contact body's reaction (global) and the sensor values in the soil's base axes, the deepest element giving
// the sinkage.
bool PressSurface(const SoilModel& soil, const Contact::ContactSurface<1>& surface, const CoordinateFrame& body,
                  Wrench& reaction, SensorValues& values);
bool PressSurface(const SoilModel& soil, const Contact::ContactSurface<2>& surface, const CoordinateFrame& body,
                  Wrench& reaction, SensorValues& values);
// The patch of a point contact on the undisturbed surface right under the point: k(h) times its area along the
// soil's Z axis, through the point.
bool PressPatch(const SoilModel& soil, const Contact::ContactSurface<0>& surface, const CoordinateFrame& body,
                Wrench& reaction, SensorValues& values);

}  // namespace Mekvora::Soil
