// The narrow-phase pair base: one object per couple of contact geometries. It keeps the closest points, the
// normal from the first geometry towards the second and the distance, decides when the pair enters and leaves
// contact, follows a close contact by tracking and repeats the global search periodically. The families
// supply the geometry-specific searches through the virtual operations.
#pragma once

#include <array>
#include <cstddef>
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

// The parameters of one side of a pair: none, a curve's t or an axis's s, or a surface's (u, v). Held by value,
// so that the topology pairs read and hand them over every step without allocating.
struct ParameterValues {
    static constexpr std::size_t capacity = 2;

    ParameterValues() = default;
    explicit ParameterValues(double a) : values{a, 0.0}, count(1) {}
    ParameterValues(double a, double b) : values{a, b}, count(2) {}
    // The leading values of a vector, at most `capacity` of them.
    static ParameterValues From(const std::vector<double>& v);
    std::vector<double> ToVector() const { return {begin(), end()}; }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    double operator[](std::size_t i) const { return values[i]; }
    const double* begin() const { return values.data(); }
    const double* end() const { return values.data() + count; }

    std::array<double, capacity> values{};
    std::size_t count = 0;
};

class ContactPair {
public:
    ContactPair();
    virtual ~ContactPair();
    ContactPair(const ContactPair&) = delete;
    ContactPair& operator=(const ContactPair&) = delete;

    virtual GeometryPtr FirstGeometry() const = 0;
    virtual GeometryPtr SecondGeometry() const = 0;
    // The geometries that firstPoint and secondPoint lie on now. A pair that exchanged its geometries may still
    // name them through the two above in the order its class fixes; forces go by these.
    virtual GeometryPtr CurrentFirstGeometry() const { return FirstGeometry(); }
    virtual GeometryPtr CurrentSecondGeometry() const { return SecondGeometry(); }
    // The geometry on a side (0 first, 1 second) as the two above name it, without taking a reference to it: the
    // pairs are evaluated on several threads, and a geometry that many pairs share (a floor) would have its
    // reference count written by all of them, its cache line going from processor to processor.
    virtual const GeometryPtr::element_type* CurrentGeometryOf(int side) const
    {
        return (side == 0 ? CurrentFirstGeometry() : CurrentSecondGeometry()).get();
    }
    // The non-negative gap: distance when positive, else 0.
    virtual double Separation() const;
    // Untracked evaluation: locate, then points, normal and the unsigned distance.
    virtual bool Evaluate();
    // The evaluation of the current tracking state and the transitions between the states.
    virtual bool EvaluateTracked();
    // Enters normal tracking (state 1) about the current normal: its frame saved, its angles zeroed.
    void StartNormalTracking();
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
    // The parameters of side 0 (the first geometry) or 1, and their setter, without allocating. A family that
    // keeps parameters answers true (a side without parameters reads empty, and a setter that keeps fewer
    // values changes nothing); the others answer false and are reached through their vector forms.
    virtual bool ReadParameters(int side, ParameterValues& out) const;
    virtual bool WriteParameters(int side, const ParameterValues& in);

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
    // The cosine of NormalMisalignment (1 where it reads 0), for the entry and exit rule.
    double MisalignmentCosine() const;
    // Whether the points face each other along the normal as the entry rule asks (misaligned by less than π/4).
    bool FacesAlongNormal() const;
    // Exchanges the points, reverses the normal and counts the exchange.
    void SwapPointsAndNormal();
    // Counts a completed step and, every research period in free search, forgets the start point.
    void AdvanceStep();

    std::uint64_t stepCount = 0;
    // How often the geometries were exchanged: whoever keeps what it learnt of their order compares this.
    std::uint32_t orderChanges = 0;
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
    // Set when the free search hands the pair to the tracking with the geometries apart along the normal; read
    // and cleared by the next signed evaluation, for which it stands in for a previous non-negative distance.
    bool apartWhenTracked = false;
    // The part of the contact law's force this pair carries: 1 for a point contact, less for a corner of a
    // contact patch, whose corners share one contact's force.
    double forceShare = 1.0;
    Matrix3 trackingFrame = Matrix3::identity();
    double normalAngles[2] = {0.0, 0.0};
};

// The parameter access of the families with parameterised geometries, as vectors. By default it goes through
// the pair's `ReadParameters` and `WriteParameters`; the generalised bases report no parameters and ignore the
// setters.
class ParameterPairAccess {
public:
    virtual ~ParameterPairAccess() = default;
    virtual std::vector<double> FirstParameters() const;
    virtual std::vector<double> SecondParameters() const;
    virtual void SetFirstParameters(const std::vector<double>& p);
    virtual void SetSecondParameters(const std::vector<double>& p);

private:
    std::vector<double> Read(int side) const;
    void Write(int side, const std::vector<double>& p);
};

}  // namespace Mekvora::Contact::GeometryPair
