// The narrow-phase pair base: one object per couple of contact geometries. It keeps the closest points, the
// normal from the first geometry towards the second and the distance, decides when the pair enters and leaves
// contact, follows a close contact by tracking and repeats the global search periodically. The families
// supply the geometry-specific searches through the virtual operations.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/Vector3.h"
#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::GeometryPair {

using GeometryPtr = std::shared_ptr<Geometry::ContactGeometry>;

// Below this distance (metres, strict) a pair is tracked.
inline constexpr double TrackingThreshold = 0.00499999;

class ContactPair {
public:
    ContactPair();
    virtual ~ContactPair();
    ContactPair(const ContactPair&) = delete;
    ContactPair& operator=(const ContactPair&) = delete;

    virtual GeometryPtr FirstGeometry() const = 0;
    virtual GeometryPtr SecondGeometry() const = 0;
    // The non-negative gap: distance when positive, else 0.
    virtual double Separation() const;
    // Untracked evaluation: locate, then points, normal and the unsigned distance.
    virtual bool Evaluate();
    // The evaluation of the current tracking state and the transitions between the states.
    virtual bool EvaluateTracked();
    // Quick closed-form overlap test of the broad phase; may store a distance.
    virtual bool Overlaps();
    virtual void UpdatePoints();
    virtual void UpdateNormal();
    virtual bool FindStartPoint();
    virtual bool FindSignedStartPoint();
    virtual bool LocalSearch();
    virtual bool SignedLocalSearch();
    virtual bool TrackNormal();
    virtual bool TrackParameters();

    // The search of Evaluate without the evaluation; the signed form uses the signed start and local search.
    bool Locate();
    bool LocateSigned();
    // Points, normal, then distance = |p2 - p1|; the contact flag stays.
    void EvaluateDistance();
    // Points, normal, distance = (p2 - p1) . n and the contact entry and exit rule.
    void EvaluateSignedDistance();
    // The entry and exit rule on the stored distance, for pairs that compute it themselves.
    void UpdateContactFlag();
    void UpdateDistance();
    // The angle between the normal and the direction from the first point to the second (reversed in
    // penetration); 0 with coincident points.
    double NormalMisalignment() const;
    void SwapPointsAndNormal();
    // Counts a completed step and, every research period in free search, forgets the start point.
    void AdvanceStep();

    std::uint64_t stepCount = 0;
    // 0 when the settings give a period of 0 or below: the periodic re-search is then off.
    std::uint64_t researchPeriod = 0;
    std::int32_t trackingState = 0;
    bool startPointFound = false;
    Vector3 firstPoint;
    Vector3 secondPoint;
    Vector3 normal;
    double distance = std::numeric_limits<double>::infinity();
    double previousDistance = std::numeric_limits<double>::infinity();
    bool inContact = false;
    bool freshContact = false;
    Matrix3 trackingFrame = Matrix3::identity();
    double normalAngles[2] = {0.0, 0.0};
};

// The parameter access of the families with parameterised geometries; the generalised bases report no
// parameters and ignore the setters.
class ParameterPairAccess {
public:
    virtual ~ParameterPairAccess() = default;
    virtual std::vector<double> FirstParameters() const { return {}; }
    virtual std::vector<double> SecondParameters() const { return {}; }
    virtual void SetFirstParameters(const std::vector<double>&) {}
    virtual void SetSecondParameters(const std::vector<double>&) {}
};

}  // namespace Mekvora::Contact::GeometryPair
