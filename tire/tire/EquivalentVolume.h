// The tire's contact geometries: the one-point contact (one ray from the wheel centre down onto a plane road)
// and the equivalent volume, a grid of sectors around the circumference and lateral segments across the
// tread, each cell casting its own ray; the sector and element mechanics that turn the rays into volumes,
// frames, contact points and brush-type tangential forces.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/Vector3.h"
#include "solver/core/Wrench.h"
#include "solver/interpolation/Table1D.h"
#include "solver/interpolation/Table2D.h"
#include "tire/tire/BrushContactPatch.h"
#include "tire/tire/TireGeometry.h"

namespace Mekvora::Road {
class Road;
}

namespace Mekvora::Tire {
struct CalcData;
}

namespace Mekvora::Tire::Geometry {

class TireContact {
public:
    virtual ~TireContact() = default;
    // 0 one-point contact, 1 equivalent volume.
    virtual int ContactKind() const = 0;
};

class OnePointContact : public TireContact {
public:
    OnePointContact(const Vector3* rayOrigin, const TireGeometryBase* radii) : origin(rayOrigin), radii(radii) {}
    int ContactKind() const override { return 0; }

    const Vector3* origin;
    double distance = 0;  // from the origin to the road along the ray
    bool hit = false;     // the ray met the road between the seat and the free radius
    const TireGeometryBase* radii;
    double displacedVolume = 0;
};

struct VolumeSection;

// An element's ray distance on each of its tire's road pairs, by pair index: the first pair's in the element
// itself (most tires run over one road), those of any further pairs in a block of their own.
class PairDepths {
public:
    std::size_t size() const { return held_ ? more_.size() + 1 : 0; }
    double& operator[](std::size_t i) { return i == 0 ? first_ : more_[i - 1]; }
    double operator[](std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
    void push_back(double depth)
    {
        if (held_)
            more_.push_back(depth);
        else
            first_ = depth;
        held_ = true;
    }
    // Every pair's depth back to 0.
    void zero()
    {
        first_ = 0.0;
        std::fill(more_.begin(), more_.end(), 0.0);
    }

private:
    double first_ = 0;
    bool held_ = false;
    std::vector<double> more_;
};

// Each element takes seven cache lines of its own. The fields the passes of every evaluation read or write
// fill the first three: the first two the positions and loads of the normal pass, the third what the ray
// pass, the reset and update_contact read (with the first depth, the other pairs' block of pairDepths just
// past it); so that the rays take one line an element, update_contact two, the normal pass three. Those of
// the tangential forces and of the step follow.
struct alignas(64) VolumeElement {
    double lateral = 0;
    double radial = 0;
    double frictionLoad = 0;
    double normalForce = 0;
    Vector3 localPosition;
    Vector3 position;
    Vector3 arm;  // contact point minus wheel centre
    Vector3 normalMoment;
    bool inContact = false;
    int roadIndex = -1;  // the pair whose road is nearest; -1 without contact
    double radius = 0;
    double depth = 0;  // the smallest ray distance among the pairs in contact
    std::uint64_t segmentIndex = 0;
    double penetration = 0;
    double stripArea = 0;
    double elementVolume = 0;
    PairDepths pairDepths;  // last: its first depth ends the third line
    std::uint64_t sectorIndex = 0;
    double mu = 0, staticFactor = 0;
    Vector3 anchor;       // held on the road
    Vector3 anchorLocal;  // the anchor in the frame of road body roadIndex
    Pair deflection{};
    Pair stiffness{};
    Vector3 tangentialForce;
    Vector3 tangentialMoment;  // about the wheel centre, as normalMoment
    int state = 0;             // 0 free, 1 sticking, 2 sliding
    double frictionLimit = 0;
    Pair elasticForce{}, limitedForce{};

    void reset() { inContact = false; }
    void update_volume(double sectorAngle, double segmentWidth, const std::vector<VolumeSection>& sections,
                       std::uint64_t sector, std::uint64_t segment, double lateralCoordinate);
    // The same with the cosine and sine of half the sector angle given.
    void update_volume(double sectorAngle, double halfCos, double halfSin, double segmentWidth,
                       const std::vector<VolumeSection>& sections, std::uint64_t sector, std::uint64_t segment,
                       double lateralCoordinate);
    void update_deflection(const std::vector<const CoordinateFrame*>& bodyFrames, const CoordinateFrame& contactFrame);
    void compute_tangential_force(const Vector3& roadNormal, const CoordinateFrame& contactFrame,
                                  const Vector3& sectorNormal);
    void update_state(const CoordinateFrame& contactFrame);
    void commit_anchor(const std::vector<const CoordinateFrame*>& bodyFrames);
};

// Five cache lines of its own: the passes over the sections in contact take the lines of the fields they ask
// for, and no more.
struct alignas(64) VolumeSection {
    static constexpr std::size_t kNoContact = static_cast<std::size_t>(-1);

    // The flags and totals the passes over all sections read first, side by side.
    bool active = false;
    bool touched = false;  // an element met a road since the last reset
    // Every element from contactBegin to contactEnd - 1 is in contact (and the span is no wider): the passes
    // over the span need not test the elements. Set by the ray pass of the one road that touched the section;
    // cleared by any touch and by the reset.
    bool dense = false;
    std::uint64_t contactCount = 0;
    // No element before contactBegin or from contactEnd on is in contact, so that the passes over the elements
    // in contact walk this span alone: all elements in a section made by hand or marked by touch(c), none after
    // the reset, at least those from the first to the last a pair's rays met once they met any, from the first
    // to the last in contact after update_contact.
    std::size_t contactBegin = 0, contactEnd = kNoContact;
    std::vector<VolumeElement> elements;
    double volume = 0, area = 0, lateralCentroid = 0, radialCentroid = 0, depthSum = 0;
    double normalForce = 0;
    CoordinateFrame frame;  // wheel centre; columns: rolling direction, wheel axis, inward radial
    Vector3 direction;      // outward radial in the wheel frame
    double tiltAngle = 0;
    Vector3 tiltedNormal;  // (0, -sin tilt, cos tilt)
    Vector3 halfTilt;
    Vector3 normal;  // the sector's force direction, global
    // The tilt table's cell of this section's last look-up: a section's centroid and area move little from
    // one evaluation to the next, those of neighbouring sections more.
    Table2DHint tiltHint;

    void reset()
    {
        contactCount = 0;
        active = false;
    }
    // The end of the span of elements that may be in contact, within the elements.
    std::size_t contact_end() const { return std::min(contactEnd, elements.size()); }
    void update_contact(const TireGeometryBase& layout, const std::vector<VolumeSection>& sections,
                        std::uint64_t index);
    // The same with the cosine and sine of half the sector angle given.
    void update_contact(const TireGeometryBase& layout, double halfCos, double halfSin,
                        const std::vector<VolumeSection>& sections, std::uint64_t index);
    void update_frame(const Table2D& tiltTable, const CoordinateFrame& wheelFrame);
    // The same, the tilt looked up from the cell kept in hint (which takes the cell found).
    void update_frame(const Table2D& tiltTable, const CoordinateFrame& wheelFrame, Table2DHint& hint);
    void update_element_positions(const TireGeometryBase& layout);
    // Each element's share of the section's force, damped by the normal speed of the wheel's material over the
    // road's at the element's contact point (wheelVelocity: of the wheel frame's origin).
    void compute_normal_forces(const CoordinateFrame& wheelFrame, const std::vector<const CoordinateFrame*>& bodyFrames,
                               const std::vector<const Vector3*>& bodyVelocities,
                               const std::vector<const Vector3*>& bodyAngularVelocities, const Vector3& wheelVelocity,
                               const Vector3& wheelAngularVelocity, const Vector3& normal, double c1, double c2);
    void compute_normal_moments();
    // update_element_positions, compute_normal_forces and compute_normal_moments in one pass over the elements,
    // each element's force along the normal and its moment added to the wrench of its road.
    void compute_normal_wrenches(const TireGeometryBase& layout, const CoordinateFrame& wheelFrame,
                                 const std::vector<const CoordinateFrame*>& bodyFrames,
                                 const std::vector<const Vector3*>& bodyVelocities,
                                 const std::vector<const Vector3*>& bodyAngularVelocities, const Vector3& wheelVelocity,
                                 const Vector3& wheelAngularVelocity, const Vector3& normal, double c1, double c2,
                                 std::vector<Wrench>& wrenches);
    void update_deflections(const std::vector<const CoordinateFrame*>& bodyFrames, const CoordinateFrame& contactFrame);
    void compute_tangential_forces(const Vector3& roadNormal, const CoordinateFrame& contactFrame);
    void compute_tangential_moments();
};

// What the elements of an active section share in the normal pass, once its frame and force are known: the
// drop of a contact point off the ray per unit of penetration, and the load's even share of an element and its
// share per unit of the element's penetration.
struct SectionShares {
    double drop = 0, evenLoad = 0, penetrationLoad = 0;
};

class EquivalentVolume : public TireContact {
public:
    EquivalentVolume(const CoordinateFrame* wheelFrame, const TireGeometryBase* geometry)
        : wheelFrame(wheelFrame), geometry(geometry), layout(geometry)
    {
    }
    int ContactKind() const override { return 1; }

    // Clears the sections whose rays met a road since the last reset: their elements leave contact, without
    // a road (-1) and at depth 0 on every pair, as the others already are.
    void reset();
    // Marks section c as holding elements in contact, for the next reset, and widens its span to all its
    // elements. In line: the ray pass marks each section it meets.
    [[gnu::always_inline]] void touch(std::uint64_t c)
    {
        VolumeSection& s = sections[c];
        s.dense = false;
        s.contactBegin = 0;
        s.contactEnd = VolumeSection::kNoContact;
        if (!s.touched) {
            s.touched = true;
            touchedOutOfOrder_ |= !touchedSections.empty() && c < touchedSections.back();
            touchedSections.push_back(c);
        }
    }
    // The same for a section whose rays met elements first to end - 1 alone: its span widens to hold them (a
    // span cleared by the reset becomes theirs).
    [[gnu::always_inline]] void touch(std::uint64_t c, std::size_t first, std::size_t end)
    {
        VolumeSection& s = sections[c];
        s.dense = false;
        s.contactBegin = std::min(s.contactBegin, first);
        s.contactEnd = std::max(s.contactEnd, end);
        if (!s.touched) {
            s.touched = true;
            touchedOutOfOrder_ |= !touchedSections.empty() && c < touchedSections.back();
            touchedSections.push_back(c);
        }
    }
    // True when the active sections displace more than 1e-14 m³; lists the sections that stay active. The
    // sections looked at are those touched since the last reset: a section made active has been touched.
    bool update_contact();
    // The frames of the active sections (the others carry no force).
    void update_frames(const Table2D& tiltTable);
    void update_element_positions();
    // Q(V) times each active section's volume along the road normal of the first road (plane roads) or along
    // each section's own normal (other roads, direction then the resultant's).
    void distribute_normal_force_plane(const Table1D& volumeStiffness, const CalcData& data, Vector3& forceSum,
                                       Vector3& direction);
    void distribute_normal_force(const Table1D& volumeStiffness, const CalcData& data, Vector3& forceSum,
                                 Vector3& direction);
    // update_frames and then distribute_normal_force_plane (plane) or distribute_normal_force, with the same
    // results: each section's force is taken with its frame.
    void update_frames_and_forces(const Table2D& tiltTable, const Table1D& volumeStiffness, const CalcData& data,
                                  bool plane, Vector3& forceSum, Vector3& direction);
    // VolumeSection::compute_normal_wrenches over the active sections in order, with the same results: what
    // depends on the wheel alone is worked out once, and a road's wrench stays summed in place from one section
    // to the next.
    void compute_normal_wrenches(const std::vector<const CoordinateFrame*>& bodyFrames,
                                 const std::vector<const Vector3*>& bodyVelocities,
                                 const std::vector<const Vector3*>& bodyAngularVelocities, const Vector3& wheelVelocity,
                                 const Vector3& wheelAngularVelocity, const Vector3& normal, double c1, double c2,
                                 std::vector<Wrench>& wrenches);
    void update_deflections(const std::vector<const CoordinateFrame*>& bodyFrames, const CoordinateFrame& contactFrame);
    void accumulate_tangential_wrenches(std::vector<Wrench>& wrenches, const Vector3& roadNormal,
                                        const CoordinateFrame& contactFrame);
    void update_states(const CoordinateFrame& contactFrame);
    // The elements that update_states has just made sticking from free (new contacts) touched the road at some
    // moment of the step, as they turned into the contact, and stick from there: each one's anchor is put back
    // on the road point it touched down on, found from its turn since then (where its ray was as long as the
    // element itself) and the motion of the wheel over the road in that time; held to the wheel's turn since
    // the last call. The kinematics are those of the body that carries the volume (wheelFrame) at index body.
    // Without a turn (the first call, a wheel that does not spin) the anchors stay where the elements are.
    void backdate_new_contacts(const CoordinateFrame& contactFrame,
                               const std::vector<const CoordinateFrame*>& bodyFrames,
                               const std::vector<const Vector3*>& bodyVelocities,
                               const std::vector<const Vector3*>& bodyAngularVelocities, std::uint64_t body);
    // Forgets the turn kept by backdate_new_contacts: the next call, after a time off the road, anchors its new
    // contacts where they are (a landing wheel does not roll into its contact).
    void forget_turn() { backdatedAxesKept_ = false; }
    void commit_anchors(const std::vector<const CoordinateFrame*>& bodyFrames);
    // The road with the most elements in contact (the lowest index among equals); the elements take its
    // friction.
    std::uint64_t dominant_body(const std::vector<Road::Road*>& roads);
    void set_element_stiffness(double longitudinal, double lateral);
    // The bytes the sector grid of this layout takes over the given number of roads.
    static double GridBytes(const TireGeometryBase& layout, std::size_t roads);

    const CoordinateFrame* wheelFrame;
    const TireGeometryBase* geometry;
    const TireGeometryBase* layout;
    std::vector<std::vector<Vector3>> elementOrigins;  // per pair: the n ray origins in its road frame
    std::vector<Vector3> sectorDirections;             // the sections' directions, in the wheel frame
    std::vector<VolumeSection> sections;
    std::vector<std::uint64_t> touchedSections;  // in the order touched
    std::vector<std::uint64_t> activeSections;   // of the last update_contact, ascending
    double totalVolume = 0;
    // Whether update_contact and compute_normal_wrenches give each element in contact its volume, area,
    // lateral and radial coordinates and penetration, and its position, arm, loads and moment, and
    // update_frames each active section its whole frame. A model that reads only the sections' totals and
    // normals and the roads' wrenches clears it: the elements of a pass over one road at rest are then left as
    // they are, and the frames take only the wheel axis and the inward direction (their second and third
    // columns), with the same totals and wrenches.
    bool elementDetail = true;

private:
    std::vector<std::uint64_t> roadCounts_;     // scratch of dominant_body
    std::vector<SectionShares> sectionShares_;  // scratch of compute_normal_wrenches, by active section
    // The cosine and sine of half the sector angle of update_contact, for the angle (to the bit) they were
    // taken for.
    double halfAngleOf_ = 0, halfCos_ = 1, halfSin_ = 0;
    bool halfAngleKept_ = false;
    bool touchedOutOfOrder_ = false;  // a section was touched after one of higher index
    // The carrying body's axes at the last backdate_new_contacts, and whether there was one.
    Matrix3 backdatedAxes_;
    bool backdatedAxesKept_ = false;
    std::vector<std::uint8_t> wasFree_;  // scratch: the elements free before update_states, in order
};

}  // namespace Mekvora::Tire::Geometry
