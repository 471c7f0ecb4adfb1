#include "tire/tire/EquivalentVolume.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/DoublePair.h"
#include "base/Rotation.h"
#include "tire/road/Road.h"
#include "tire/road/RoadGeometry.h"
#include "tire/tire/TireForce.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/VexClones.h"

namespace Mekvora::Tire::Geometry {

// The element's lines as its declaration lays them out.
static_assert(sizeof(VolumeElement) == 7 * 64);
static_assert(offsetof(VolumeElement, inContact) == 2 * 64 && offsetof(VolumeElement, pairDepths) == 3 * 64 - 8);
static_assert(sizeof(VolumeSection) == 5 * 64);

namespace {

[[gnu::always_inline]] inline Vector3 normalized(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

// The point p given in the frame f, in global coordinates, and back.
Vector3 globalPoint(const CoordinateFrame& f, const Vector3& p) { return f.toGlobal(p); }
Vector3 localPoint(const CoordinateFrame& f, const Vector3& p) { return f.axes.transposed() * (p - f.origin); }

// a * v term by term in the same order, written out so that the section passes keep it in line.
[[gnu::always_inline]] inline Vector3 timesInLine(const Matrix3& a, const Vector3& v)
{
    return {a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
            a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z};
}

// The lanes' masks of DoublePair comparisons and selections.
using ContactLanes = long long __attribute__((vector_size(16)));

double deadBandSign(double v) { return v > 1e-8 ? 1.0 : v < -1e-8 ? -1.0 : 0.0; }

}  // namespace

void VolumeElement::update_volume(double dtheta, double w, const std::vector<VolumeSection>& sections,
                                  std::uint64_t sector, std::uint64_t segment, double lateralCoordinate)
{
    update_volume(dtheta, std::cos(dtheta / 2), std::sin(dtheta / 2), w, sections, sector, segment, lateralCoordinate);
}

void VolumeElement::update_volume(double dtheta, double halfCos, double halfSin, double w,
                                  const std::vector<VolumeSection>& sections, std::uint64_t sector,
                                  std::uint64_t segment, double lateralCoordinate)
{
    const std::uint64_t m = sections.size();
    const double r = radius, t = depth;
    auto reach = [&](std::uint64_t neighbour) {
        const auto& elements = sections[neighbour].elements;
        if (segment < elements.size() && elements[segment].inContact) {
            const double tn = elements[segment].depth;
            return halfCos * 2 * (tn * t / (tn + t));
        }
        return r;
    };
    const double f = reach((sector + m - 1) % m), g = reach((sector + 1) % m);
    elementVolume = (r * r * dtheta - halfSin * t * (f + g)) * 0.5 * w;
    stripArea = (r - t) * w;
    lateral = lateralCoordinate;
    radial = -(r + t) / 2;
    penetration = r - t;
}

void VolumeElement::update_deflection(const std::vector<const CoordinateFrame*>& bodyFrames,
                                      const CoordinateFrame& contactFrame)
{
    if (state == 0) {
        deflection = {0.0, 0.0};
        anchor = position;
        return;
    }
    anchor = globalPoint(*bodyFrames[static_cast<std::size_t>(roadIndex)], anchorLocal);
    const Vector3 d = anchor - position;
    deflection = {dot(d, contactFrame.axes.column(0)), dot(d, contactFrame.axes.column(1))};
}

void VolumeElement::compute_tangential_force(const Vector3& roadNormal, const CoordinateFrame& contactFrame,
                                             const Vector3& sectorNormal)
{
    const double a = dot(roadNormal, sectorNormal);
    frictionLimit = state == 2 ? a * frictionLoad * mu : a * frictionLoad * mu * staticFactor;
    elasticForce = {deflection[0] * stiffness[0], deflection[1] * stiffness[1]};
    limitedForce = elasticForce;
    const double size = std::hypot(elasticForce[0], elasticForce[1]);
    if (size > frictionLimit) {
        const double scale = frictionLimit / size;
        limitedForce = {elasticForce[0] * scale, elasticForce[1] * scale};
    }
    tangentialForce = limitedForce[0] * contactFrame.axes.column(0) + limitedForce[1] * contactFrame.axes.column(1);
}

void VolumeElement::update_state(const CoordinateFrame& contactFrame)
{
    if (state != 0 && std::hypot(elasticForce[0], elasticForce[1]) >= frictionLimit - 1e-8) {
        Pair projected{};
        projectOnFrictionLimit(frictionLoad, mu, stiffness, deflection, projected);
        anchor = position + projected[0] * contactFrame.axes.column(0) + projected[1] * contactFrame.axes.column(1);
        state = 2;
        return;
    }
    state = 1;
}

void VolumeElement::commit_anchor(const std::vector<const CoordinateFrame*>& bodyFrames)
{
    anchorLocal = localPoint(*bodyFrames[static_cast<std::size_t>(roadIndex)], state == 0 ? position : anchor);
}

void VolumeSection::update_contact(const TireGeometryBase& layout, const std::vector<VolumeSection>& sections,
                                   std::uint64_t index)
{
    update_contact(layout, std::cos(layout.sectorAngle / 2), std::sin(layout.sectorAngle / 2), sections, index);
}

namespace {

// What every section of a pass reads from the layout and the circumference, taken once for the pass: the
// sections' stores would otherwise have them read again for each section.
struct SectionContactShared {
    const VolumeSection* sections;
    std::uint64_t m;
    const double* lateralOf;
    std::size_t lateralCount;
    double dtheta, w, halfCos, halfSin;
};

inline SectionContactShared ShareSectionContact(const TireGeometryBase& layout, double halfCos, double halfSin,
                                                const std::vector<VolumeSection>& sections)
{
    return {sections.data(),
            sections.size(),
            layout.segmentLateral.data(),
            layout.segmentLateral.size(),
            layout.sectorAngle,
            layout.segmentWidth,
            halfCos,
            halfSin};
}

// VolumeSection::update_contact, in line in the pass over a wheel's touched sections (the member, open to
// interposition, is not). Without Keep the elements are left as they are: the section's totals alone.
template <bool Keep = true>
[[gnu::always_inline]] inline void UpdateSectionContact(VolumeSection& section, const SectionContactShared& shared,
                                                        std::uint64_t index)
{
    // VolumeElement::update_volume in line, the neighbouring sections looked up once; the totals are summed
    // apart from the elements, whose stores cannot change them.
    const std::uint64_t m = shared.m;
    const VolumeSection* const sections = shared.sections;
    const double halfCos = shared.halfCos, halfSin = shared.halfSin;
    // The neighbours' indices without a division where the index lies on the circumference.
    const std::vector<VolumeElement>& before =
        sections[index > 0 && index <= m ? index - 1 : (index + m - 1) % m].elements;
    const std::vector<VolumeElement>& after = sections[index + 1 < m ? index + 1 : (index + 1) % m].elements;
    const VolumeElement* const previous = before.data();
    const VolumeElement* const next = after.data();
    const std::size_t previousCount = before.size(), nextCount = after.size();
    const double* const lateralOf = shared.lateralOf;
    const std::size_t lateralCount = shared.lateralCount;
    const double dtheta = shared.dtheta, w = shared.w;
    // The totals in parts every element of the section shares the factors of: over the elements, the squared
    // radii, the ray distances times the neighbours' reaches, the penetrations and their products with the
    // lateral coordinate and with the radius plus the distance (the strip's area is the penetration times the
    // width, its radial coordinate minus half that sum).
    double sumSquares = 0, sumReaches = 0, sumDepth = 0, sumLateral = 0, sumRadial = 0;
    const double twiceCos = halfCos * 2;
    VolumeElement* const element = section.elements.data();
    // The span narrows to the elements from the first to the last in contact; a dense span is that already.
    std::size_t begin = section.contactBegin, end = section.contact_end();
    const bool dense = section.dense;
    if (!dense) {
        while (begin < end && !element[begin].inContact)
            ++begin;
        while (end > begin && !element[end - 1].inContact)
            --end;
    }
    section.contactBegin = begin < end ? begin : VolumeSection::kNoContact;
    section.contactEnd = begin < end ? end : 0;
    // A segment below every count needs none of the tests against them: the element's part in two versions.
    const std::size_t within = std::min({previousCount, nextCount, lateralCount});
    const auto part = [&](VolumeElement & e) __attribute__((always_inline))
    {
        const std::uint64_t segment = e.segmentIndex;
        const double r = e.radius, t = e.depth;
        auto reachesAndLateral = [&](auto tested) {
            if constexpr (!tested) {
                // Both reaches side by side, one lane a neighbour, each as the scalar form below gives it.
                const VolumeElement &before = previous[segment], &after = next[segment];
                const DoublePair tn{before.depth, after.depth}, tt = SplatPair(t);
                const DoublePair reaches = SplatPair(twiceCos) * (tn * tt / (tn + tt));
                const ContactLanes met{before.inContact, after.inContact};
                const DoublePair fg = met != ContactLanes{0, 0} ? reaches : SplatPair(r);
                return std::array<double, 3>{fg[0], fg[1], lateralOf[segment]};
            }
            auto reach = [&](const VolumeElement* neighbours, std::size_t count) {
                if ((!tested || segment < count) && neighbours[segment].inContact) {
                    const double tn = neighbours[segment].depth;
                    return twiceCos * (tn * t / (tn + t));
                }
                return r;
            };
            return std::array<double, 3>{reach(previous, previousCount), reach(next, nextCount),
                                         !tested || segment < lateralCount ? lateralOf[segment] : 0.0};
        };
        const std::array<double, 3> parts =
            segment < within ? reachesAndLateral(std::false_type{}) : reachesAndLateral(std::true_type{});
        const double f = parts[0], g = parts[1];
        const double lateral = parts[2];
        const double penetration = r - t;
        if constexpr (Keep) {
            e.elementVolume = (r * r * dtheta - halfSin * t * (f + g)) * 0.5 * w;
            e.stripArea = penetration * w;
            e.lateral = lateral;
            e.radial = -(r + t) / 2;
            e.penetration = penetration;
        }
        sumSquares += r * r;
        sumReaches += t * (f + g);
        sumDepth += penetration;
        sumLateral += lateral * penetration;
        sumRadial += penetration * (r + t);
    };
    if (dense) {
        for (std::size_t k = begin; k < end; ++k)
            part(element[k]);
    } else {
        for (std::size_t k = begin; k < end; ++k)
            if (element[k].inContact)
                part(element[k]);
    }
    section.volume = (sumSquares * dtheta - halfSin * sumReaches) * 0.5 * w;
    section.area = sumDepth * w;
    section.depthSum = sumDepth;
    if (section.volume - 1e-14 > 0) {
        // The centroids weighted by the strips' areas, the width shared by all: one quotient for both.
        const double perDepth = 1.0 / sumDepth;
        section.lateralCentroid = sumLateral * perDepth;
        section.radialCentroid = -0.5 * sumRadial * perDepth;
        section.active = true;
    } else {
        section.volume = section.area = section.lateralCentroid = section.radialCentroid = section.depthSum = 0;
        section.active = false;
    }
}

}  // namespace

void VolumeSection::update_contact(const TireGeometryBase& layout, double halfCos, double halfSin,
                                   const std::vector<VolumeSection>& sections, std::uint64_t index)
{
    UpdateSectionContact(*this, ShareSectionContact(layout, halfCos, halfSin, sections), index);
}

void VolumeSection::update_frame(const Table2D& tiltTable, const CoordinateFrame& wheelFrame)
{
    Table2DHint hint;
    update_frame(tiltTable, wheelFrame, hint);
}

namespace {

// VolumeSection::update_frame, in line in the pass over a wheel's active sections (the member, open to
// interposition, is not); the tilt from the table itself or from a pass over it, which gives the same value.
// Without Whole the frame takes only the axes the normal pass reads: the wheel axis and the inward direction.
// In two parts: the tilt, looked up, into tiltAngle; then the frame and the normal of that tilt.
template <class TiltTable>
[[gnu::always_inline]] inline void UpdateSectionTilt(VolumeSection& section, const TiltTable& tiltTable,
                                                     Table2DHint& hint)
{
    const double lateralCentroid = section.lateralCentroid, area = section.area;
    section.tiltAngle = deadBandSign(lateralCentroid) * tiltTable.value(std::abs(lateralCentroid), area, hint);
}

template <bool Whole = true>
[[gnu::always_inline]] inline void TiltSectionFrame(VolumeSection& section, const CoordinateFrame& wheelFrame)
{
    const Vector3& direction = section.direction;
    Vector3& tiltedNormal = section.tiltedNormal;
    CoordinateFrame& frame = section.frame;
    Vector3& normal = section.normal;
    const double psi = section.tiltAngle;
    double sinPsi = 0, cosPsi = 1;
    if (std::abs(psi) <= 0.2) {
        // Taylor series to the 11th and 12th powers: beyond them less than 1e-18 of the value.
        const double q = psi * psi;
        sinPsi =
            psi *
            (1 + q * (-1.0 / 6 + q * (1.0 / 120 + q * (-1.0 / 5040 + q * (1.0 / 362880 + q * (-1.0 / 39916800))))));
        cosPsi = 1 + q * (-0.5 +
                          q * (1.0 / 24 + q * (-1.0 / 720 + q * (1.0 / 40320 + q * (-1.0 / 3628800 + q / 479001600)))));
    } else {
        sinPsi = std::sin(psi);
        cosPsi = std::cos(psi);
    }
    tiltedNormal = {0.0, -sinPsi, cosPsi};
    const Vector3 inward = timesInLine(wheelFrame.axes, -direction);
    const Vector3 axis = wheelFrame.axes.column(1);
    if constexpr (Whole) {
        const Vector3 rolling = normalized(cross(axis, inward));
        frame.origin = wheelFrame.origin;
        frame.axes = Matrix3{{rolling.x, axis.x, inward.x, rolling.y, axis.y, inward.y, rolling.z, axis.z, inward.z}};
    } else {
        double* const m = frame.axes.m;
        m[1] = axis.x;
        m[2] = inward.x;
        m[4] = axis.y;
        m[5] = inward.y;
        m[7] = axis.z;
        m[8] = inward.z;
    }
    normal = -sinPsi * axis + cosPsi * inward;
}

// TiltSectionFrame<false> for two sections side by side, one lane a section, each as TiltSectionFrame gives
// it; false, nothing done, unless both tilts take its series.
[[gnu::always_inline]] inline bool TiltTwoSectionFrames(VolumeSection& first, VolumeSection& second,
                                                        const CoordinateFrame& wheelFrame)
{
    const double psi0 = first.tiltAngle, psi1 = second.tiltAngle;
    if (!(std::abs(psi0) <= 0.2 && std::abs(psi1) <= 0.2))
        return false;
    using Mekvora::SplatPair;
    using Pair = Mekvora::DoublePair;
    const Pair psi{psi0, psi1}, q = psi * psi;
    const Pair sinPsi =
        psi * (SplatPair(1.0) +
               q * (SplatPair(-1.0 / 6) +
                    q * (SplatPair(1.0 / 120) + q * (SplatPair(-1.0 / 5040) +
                                                     q * (SplatPair(1.0 / 362880) + q * SplatPair(-1.0 / 39916800))))));
    const Pair cosPsi =
        SplatPair(1.0) +
        q * (SplatPair(-0.5) +
             q * (SplatPair(1.0 / 24) +
                  q * (SplatPair(-1.0 / 720) +
                       q * (SplatPair(1.0 / 40320) + q * (SplatPair(-1.0 / 3628800) + q / SplatPair(479001600.0))))));
    first.tiltedNormal = {0.0, -sinPsi[0], cosPsi[0]};
    second.tiltedNormal = {0.0, -sinPsi[1], cosPsi[1]};
    const double* const a = wheelFrame.axes.m;
    const Vector3 &d0 = first.direction, &d1 = second.direction;
    const Pair x = -Pair{d0.x, d1.x}, y = -Pair{d0.y, d1.y}, z = -Pair{d0.z, d1.z};
    const Pair inwardX = SplatPair(a[0]) * x + SplatPair(a[1]) * y + SplatPair(a[2]) * z;
    const Pair inwardY = SplatPair(a[3]) * x + SplatPair(a[4]) * y + SplatPair(a[5]) * z;
    const Pair inwardZ = SplatPair(a[6]) * x + SplatPair(a[7]) * y + SplatPair(a[8]) * z;
    const Pair axisX = SplatPair(a[1]), axisY = SplatPair(a[4]), axisZ = SplatPair(a[7]);
    const Pair minusSin = -sinPsi;
    const Pair normalX = minusSin * axisX + cosPsi * inwardX, normalY = minusSin * axisY + cosPsi * inwardY,
               normalZ = minusSin * axisZ + cosPsi * inwardZ;
    VolumeSection* const both[2] = {&first, &second};
    for (int lane = 0; lane < 2; ++lane) {
        double* const m = both[lane]->frame.axes.m;
        m[1] = a[1];
        m[2] = inwardX[lane];
        m[4] = a[4];
        m[5] = inwardY[lane];
        m[7] = a[7];
        m[8] = inwardZ[lane];
        both[lane]->normal = {normalX[lane], normalY[lane], normalZ[lane]};
    }
    return true;
}

template <bool Whole = true, class TiltTable>
[[gnu::always_inline]] inline void UpdateSectionFrame(VolumeSection& section, const TiltTable& tiltTable,
                                                      const CoordinateFrame& wheelFrame, Table2DHint& hint)
{
    UpdateSectionTilt(section, tiltTable, hint);
    TiltSectionFrame<Whole>(section, wheelFrame);
}

}  // namespace

void VolumeSection::update_frame(const Table2D& tiltTable, const CoordinateFrame& wheelFrame, Table2DHint& hint)
{
    UpdateSectionFrame(*this, tiltTable, wheelFrame, hint);
}

void VolumeSection::update_element_positions(const TireGeometryBase& layout)
{
    halfTilt = normalized(Vector3{halfTilt.x, tiltedNormal.y / 2, (tiltedNormal.z + 1) / 2});
    const double s = -tiltedNormal.y, c = tiltedNormal.z;
    const std::size_t count = std::min(elements.size(), layout.segmentLateral.size());
    const double across = s * halfTilt.y - c * halfTilt.z;
    for (std::size_t j = 0; j < count; ++j) {
        VolumeElement& e = elements[j];
        if (!e.inContact)
            continue;
        const double t = e.depth, r = e.radius;
        const double b = halfTilt.y * (t - r) / across;
        e.localPosition = {0.0, layout.segmentLateral[j] + b * c, b * s - t};
        e.position = frame.toGlobal(e.localPosition);
    }
}

void VolumeSection::compute_normal_forces(const CoordinateFrame& wheelFrame,
                                          const std::vector<const CoordinateFrame*>& bodyFrames,
                                          const std::vector<const Vector3*>& bodyVelocities,
                                          const std::vector<const Vector3*>& bodyAngularVelocities,
                                          const Vector3& wheelVelocity, const Vector3& wheelAngularVelocity,
                                          const Vector3& n, double c1, double c2)
{
    const double evenShare = 0.5 / static_cast<double>(contactCount);
    for (VolumeElement& e : elements) {
        if (!e.inContact)
            continue;
        e.frictionLoad = (evenShare + 0.5 * e.penetration / depthSum) * normalForce;
        e.arm = e.position - wheelFrame.origin;
        // The wheel's material and the road's at the element's contact point, each carried there from its body.
        const auto road = static_cast<std::size_t>(e.roadIndex);
        const Vector3 roadVelocity =
            *bodyVelocities[road] + cross(*bodyAngularVelocities[road], e.position - bodyFrames[road]->origin);
        const Vector3 u = wheelVelocity + cross(wheelAngularVelocity, e.arm) - roadVelocity;
        e.normalForce = e.frictionLoad * normalDampingFactor(dot(n, u), c1, c2);
    }
}

namespace {

// The x and y parts of the vectors side by side, their z apart: each product and sum is the one the vector
// operators take, component by component, two at a time.
using Lanes = Mekvora::DoublePair;
[[gnu::always_inline]] inline Lanes lanesXY(const Vector3& v) { return Lanes{v.x, v.y}; }
[[gnu::always_inline]] inline void putLanes(Vector3& to, Lanes v, double z)
{
    to.x = v[0];
    to.y = v[1];
    to.z = z;
}

// smoothSign(v, 0.05) of the normal damping, its quotients by the band and by twice the band taken as products
// by their reciprocals.
[[gnu::always_inline]] inline double BandSign(double v)
{
    if (v - 1e-8 <= -0.05)
        return -1.0;
    if (v < 0.05 - 1e-8) {
        const double w = v * 20.0;
        return v * (3.0 - w * w) * 10.0;
    }
    return 1.0;
}

// The pass of compute_normal_wrenches over sections of one wheel: what depends on the wheel alone, worked out
// once, and the wrench of the road of the element before, summed in place and written back when the road
// changes or the pass ends (Finish), so that sections in a row whose elements meet one road keep its sum.
// Without keepElements the elements of a span that meets the one road of the tire at rest are left as they are.
struct NormalWrenchPass {
    NormalWrenchPass(const TireGeometryBase& layout, const CoordinateFrame& wheelFrame,
                     const std::vector<const CoordinateFrame*>& frames, const std::vector<const Vector3*>& velocities,
                     const std::vector<const Vector3*>& angularVelocities, const Vector3& wheelVelocity,
                     const Vector3& wheelAngularVelocity, const Vector3& normal, double c1, double c2,
                     std::vector<Wrench>& sums, bool keepElements = true)
        : bodyFrames(frames), bodyVelocities(velocities), bodyAngularVelocities(angularVelocities), wrenches(sums),
          n(normal), centre(wheelFrame.origin), spinAcross(cross(normal, wheelAngularVelocity)),
          speedAlong(dot(normal, wheelVelocity)), dampingFactor(c1 * 0.064),
          dampingSquaredFactor(c1 * 0.064 * (c2 * 39.0 * 0.0024)), lateral(layout.segmentLateral.data()),
          lateralCount(layout.segmentLateral.size()), keep(keepElements)
    {
        along2 = SplatPair(speedAlong);
        damping2 = SplatPair(dampingFactor);
        dampingSquared2 = SplatPair(dampingSquaredFactor);
        spinAcross2 = {SplatPair(spinAcross.x), SplatPair(spinAcross.y), SplatPair(spinAcross.z)};
    }

    using Shares = SectionShares;
    static Shares SharesOf(VolumeSection& section);
    // SharesOf for two sections side by side, one lane a section, each as SharesOf gives it.
    static void SharesOfTwo(VolumeSection& first, VolumeSection& second, Shares& firstShares, Shares& secondShares);

    void Section(VolumeSection& section) { Section(section, SharesOf(section)); }
    void Section(VolumeSection& section, const Shares& shares);
    // Section's plain part for a dense span, its elements left as they are, on the one road of the tire when
    // that road stays still: only what that part reads is taken from the section, the sector's moment arms
    // after the elements. False, nothing done, where the span or the road is not such.
    bool DenseSpanAtRest(VolumeSection& section, const Shares& shares);

    void Finish()
    {
        if (lastRoad != kNoRoad)
            wrenches[lastRoad] = {{forceXy[0], forceXy[1], forceZ}, {momentXy[0], momentXy[1], momentZ}};
        lastRoad = kNoRoad;
    }

    // The sum of the road before written back, that of `road` taken up, and whether the road moves.
    void TakeRoad(std::size_t road)
    {
        Finish();
        const Vector3& vr = *bodyVelocities[road];
        const Vector3& wr = *bodyAngularVelocities[road];
        roadMoves = vr.x != 0 || vr.y != 0 || vr.z != 0 || wr.x != 0 || wr.y != 0 || wr.z != 0;
        const Wrench& w = wrenches[road];
        forceXy = lanesXY(w.force);
        forceZ = w.force.z;
        momentXy = lanesXY(w.moment);
        momentZ = w.moment.z;
        lastRoad = road;
    }

    static constexpr std::size_t kNoRoad = static_cast<std::size_t>(-1);
    const std::vector<const CoordinateFrame*>& bodyFrames;
    const std::vector<const Vector3*>& bodyVelocities;
    const std::vector<const Vector3*>& bodyAngularVelocities;
    std::vector<Wrench>& wrenches;
    const Vector3 n, centre;
    // Along the road normal n the wheel's material at arm a moves at n . v + n . (w x a) = n . v + a . (n x w).
    const Vector3 spinAcross;
    const double speedAlong;
    // The damping's factors on the smooth sign of the speed and on its product with the speed squared.
    const double dampingFactor, dampingSquaredFactor;
    const double* const lateral;
    const std::size_t lateralCount;
    const bool keep;
    // The road of the element before and whether it moves: a road at rest (the ground) adds nothing to the
    // speed.
    std::size_t lastRoad = kNoRoad;
    bool roadMoves = true;
    Lanes forceXy{0, 0}, momentXy{0, 0};
    // The speed along n, the damping's factors and the parts of n x w, each in both lanes.
    Lanes along2{}, damping2{}, dampingSquared2{};
    std::array<Lanes, 3> spinAcross2{};
    double forceZ = 0, momentZ = 0;
};

[[gnu::always_inline]] inline NormalWrenchPass::Shares NormalWrenchPass::SharesOf(VolumeSection& section)
{
    Vector3& halfTilt = section.halfTilt;
    const Vector3& tiltedNormal = section.tiltedNormal;
    halfTilt = normalized(Vector3{halfTilt.x, tiltedNormal.y / 2, (tiltedNormal.z + 1) / 2});
    const double s = -tiltedNormal.y, c = tiltedNormal.z;
    const double across = s * halfTilt.y - c * halfTilt.z;
    // The load's even and penetration shares from one quotient: half the load over the count times the sum of
    // the penetrations.
    const double count = static_cast<double>(section.contactCount), depthSum = section.depthSum;
    const double part = 0.5 * section.normalForce / (count * depthSum);
    return {halfTilt.y / across, part * depthSum, part * count};
}

[[gnu::always_inline]] inline void NormalWrenchPass::SharesOfTwo(VolumeSection& first, VolumeSection& second,
                                                                 Shares& firstShares, Shares& secondShares)
{
    const Vector3 &n0 = first.tiltedNormal, &n1 = second.tiltedNormal;
    const Lanes x{first.halfTilt.x, second.halfTilt.x}, y = Lanes{n0.y, n1.y} / SplatPair(2.0),
                                                        z = (Lanes{n0.z, n1.z} + SplatPair(1.0)) / SplatPair(2.0);
    // normalized(): the length, and the vector times its reciprocal where the length is above 0.
    const Lanes squared = x * x + y * y + z * z;
#if defined(__SSE2__)
    const Lanes l = _mm_sqrt_pd(squared);
#else
    const Lanes l{std::sqrt(squared[0]), std::sqrt(squared[1])};
#endif
    const Lanes scale = SplatPair(1.0) / l;
    const auto positive = l > SplatPair(0.0);
    const Lanes hx = positive ? x * scale : x, hy = positive ? y * scale : y, hz = positive ? z * scale : z;
    first.halfTilt = {hx[0], hy[0], hz[0]};
    second.halfTilt = {hx[1], hy[1], hz[1]};
    const Lanes s = -Lanes{n0.y, n1.y}, c{n0.z, n1.z};
    const Lanes across = s * hy - c * hz;
    const Lanes count{static_cast<double>(first.contactCount), static_cast<double>(second.contactCount)},
        depthSum{first.depthSum, second.depthSum};
    const Lanes part = SplatPair(0.5) * Lanes{first.normalForce, second.normalForce} / (count * depthSum);
    const Lanes drop = hy / across, evenLoad = part * depthSum, penetrationLoad = part * count;
    firstShares = {drop[0], evenLoad[0], penetrationLoad[0]};
    secondShares = {drop[1], evenLoad[1], penetrationLoad[1]};
}

[[gnu::always_inline]] inline bool NormalWrenchPass::DenseSpanAtRest(VolumeSection& section, const Shares& shares)
{
    const std::size_t begin = section.contactBegin, end = section.contact_end();
    if (!(begin < end && end <= std::min(section.elements.size(), lateralCount)))
        return false;
    if (lastRoad != 0)
        TakeRoad(0);
    if (roadMoves)
        return false;
    // The element's part of Section for a plain span without the elements kept, term by term in its order.
    const double s = -section.tiltedNormal.y, c = section.tiltedNormal.z;
    const double drop = shares.drop, evenLoad = shares.evenLoad, penetrationLoad = shares.penetrationLoad;
    // The sector frame's axes y and z side by side, component by component: x, y and z of both.
    const double* const axes = section.frame.axes.m;
    const Lanes axesX = LoadPair(axes + 1), axesY = LoadPair(axes + 4), axesZ = LoadPair(axes + 7);
    const Lanes spins = axesX * spinAcross2[0] + axesY * spinAcross2[1] + axesZ * spinAcross2[2];
    const double spinY = spins[0], spinZ = spins[1];
    const VolumeElement* const element = section.elements.data();
    double spanForce = 0, spanY = 0, spanZ = 0;
    // Two elements at a time, each lane taking the scalar steps below for its element; the sums then take the
    // first lane's terms and the second's, in the elements' order.
    const Lanes drop2 = SplatPair(drop), s2 = SplatPair(s), c2 = SplatPair(c), even2 = SplatPair(evenLoad),
                share2 = SplatPair(penetrationLoad), spinY2 = SplatPair(spinY), spinZ2 = SplatPair(spinZ);
    std::size_t j = begin;
    for (; j + 1 < end; j += 2) {
        const VolumeElement &e0 = element[j], &e1 = element[j + 1];
        const Lanes t{e0.depth, e1.depth}, r{e0.radius, e1.radius};
        const Lanes b = drop2 * (t - r);
        const Lanes y = LoadPair(lateral + j) + b * c2;
        const Lanes z = b * s2 - t;
        const Lanes frictionLoad = even2 + (r - t) * share2;
        const Lanes speed = along2 + y * spinY2 + z * spinZ2;
        // BandSign lane by lane: its middle part taken for every lane, kept where the speed lies in the band.
        const Lanes w = speed * SplatPair(20.0);
        const Lanes middle = speed * (SplatPair(3.0) - w * w) * SplatPair(10.0);
        Lanes sign = speed < SplatPair(0.05 - 1e-8) ? middle : SplatPair(1.0);
        sign = speed - SplatPair(1e-8) <= SplatPair(-0.05) ? SplatPair(-1.0) : sign;
        const Lanes d = SplatPair(1.0) - (damping2 + dampingSquared2 * speed * speed) * sign;
        const Lanes force = frictionLoad * (d - SplatPair(1e-8) > SplatPair(0.0) ? d : SplatPair(0.0));
        const Lanes fy = force * y, fz = force * z;
        spanForce += force[0];
        spanY += fy[0];
        spanZ += fz[0];
        spanForce += force[1];
        spanY += fy[1];
        spanZ += fz[1];
    }
    if (j < end) {
        const VolumeElement& e = element[j];
        const double t = e.depth, r = e.radius;
        const double b = drop * (t - r);
        const double y = lateral[j] + b * c;
        const double z = b * s - t;
        const double penetration = r - t;
        const double frictionLoad = evenLoad + penetration * penetrationLoad;
        const double speed = speedAlong + y * spinY + z * spinZ;
        const double d = 1.0 - (dampingFactor + dampingSquaredFactor * speed * speed) * BandSign(speed);
        const double force = frictionLoad * (d - 1e-8 > 0 ? d : 0.0);
        spanForce += force;
        spanY += force * y;
        spanZ += force * z;
    }
    // The axes' products with the sector normal (y x ns and z x ns), side by side as the axes.
    const Vector3 sectorNormal = section.normal;
    const Lanes nx = SplatPair(sectorNormal.x), ny = SplatPair(sectorNormal.y), nz = SplatPair(sectorNormal.z);
    const Lanes turnsX = axesY * nz - axesZ * ny, turnsY = axesZ * nx - axesX * nz, turnsZ = axesX * ny - axesY * nx;
    forceXy += spanForce * lanesXY(sectorNormal);
    forceZ += spanForce * sectorNormal.z;
    momentXy += spanY * Lanes{turnsX[0], turnsY[0]} + spanZ * Lanes{turnsX[1], turnsY[1]};
    momentZ += spanY * turnsZ[0] + spanZ * turnsZ[1];
    return true;
}

[[gnu::always_inline]] inline void NormalWrenchPass::Section(VolumeSection& section, const Shares& shares)
{
    if (!keep && section.dense && wrenches.size() == 1 && DenseSpanAtRest(section, shares))
        return;
    const Vector3& tiltedNormal = section.tiltedNormal;
    const double s = -tiltedNormal.y, c = tiltedNormal.z;
    const std::size_t count = std::min(section.elements.size(), lateralCount);
    const double evenLoad = shares.evenLoad;
    // What depends on the sector and the wheel alone, worked out once. An element's contact point lies in the
    // plane of the sector frame's axes y and z through the wheel centre: its arm is (0, ly, lz) in that frame,
    // its speed along n n . v + ly (y . (n x w)) + lz (z . (n x w)), and the element's force f along the sector
    // normal ns has the moment arm x f ns = f (ly (y x ns) + lz (z x ns)).
    const double drop = shares.drop, penetrationLoad = shares.penetrationLoad;
    const Vector3 axisY = section.frame.axes.column(1), axisZ = section.frame.axes.column(2);
    const Vector3 sectorNormal = section.normal;
    const double spinY = dot(axisY, spinAcross), spinZ = dot(axisZ, spinAcross);
    const Vector3 turnY = cross(axisY, sectorNormal), turnZ = cross(axisZ, sectorNormal);
    VolumeElement* const element = section.elements.data();
    const std::size_t end = section.contact_end();
    const Lanes axisYxy = lanesXY(axisY), axisZxy = lanesXY(axisZ), centreXy = lanesXY(centre),
                turnYxy = lanesXY(turnY), turnZxy = lanesXY(turnZ), normalXy = lanesXY(sectorNormal);
    // The element's part, in line, in two versions: `plain` for a span whose elements all have a lateral
    // coordinate and meet the one road of the tire, which stays still, without the tests for them; there
    // without `kept` the element's sums alone, its penetration as update_contact forms it. A plain span sums
    // its forces and their products with the elements' coordinates y and z, which give the span's force along
    // the sector normal and its moment at the end, with or without the elements kept.
    double spanForce = 0, spanY = 0, spanZ = 0;
    auto place = [&](std::size_t j, VolumeElement & e, auto plain, auto kept) __attribute__((always_inline))
    {
        static_assert(kept || plain);
        double y = 0, z = 0;
        Lanes armXy;
        double armZ = 0;
        double penetration = 0;
        if (plain || j < count) {
            const double t = e.depth, r = e.radius;
            const double b = drop * (t - r);
            y = lateral[j] + b * c;
            z = b * s - t;
            if constexpr (kept) {
                e.localPosition = {0.0, y, z};
                armXy = y * axisYxy + z * axisZxy;
                armZ = y * axisY.z + z * axisZ.z;
                putLanes(e.position, armXy + centreXy, armZ + centre.z);
            } else {
                penetration = r - t;
            }
        } else {
            // No lateral coordinate: the point the element had, and its place in the sector frame.
            const Vector3 arm = e.position - centre;
            armXy = lanesXY(arm);
            armZ = arm.z;
            y = dot(arm, axisY);
            z = dot(arm, axisZ);
        }
        if constexpr (kept) {
            putLanes(e.arm, armXy, armZ);
            // Outside a plain span the elements are kept whatever keep says; their penetration then comes from
            // update_contact's store only where it made one.
            penetration = plain || keep ? e.penetration : e.radius - e.depth;
        }
        const double frictionLoad = evenLoad + penetration * penetrationLoad;
        if constexpr (kept)
            e.frictionLoad = frictionLoad;
        double speed = speedAlong + y * spinY + z * spinZ;
        if constexpr (!plain) {
            const auto road = static_cast<std::size_t>(e.roadIndex);
            if (road != lastRoad)
                TakeRoad(road);
            if (roadMoves)
                speed -= dot(n, *bodyVelocities[road] +
                                    cross(*bodyAngularVelocities[road], e.position - bodyFrames[road]->origin));
        }
        // normalDampingFactor(speed, c1, c2), its factors formed once and the smooth sign's quotients by its
        // band taken as products.
        const double d = 1.0 - (dampingFactor + dampingSquaredFactor * speed * speed) * BandSign(speed);
        const double force = frictionLoad * (d - 1e-8 > 0 ? d : 0.0);
        const double fy = force * y, fz = force * z;
        if constexpr (plain) {
            spanForce += force;
            spanY += fy;
            spanZ += fz;
        }
        if constexpr (kept) {
            e.normalForce = force;
            putLanes(e.normalMoment, fy * turnYxy + fz * turnZxy, fy * turnY.z + fz * turnZ.z);
        }
        if constexpr (!plain) {
            forceXy += force * normalXy;
            forceZ += force * sectorNormal.z;
            momentXy += fy * turnYxy + fz * turnZxy;
            momentZ += fy * turnY.z + fz * turnZ.z;
        }
    };
    const std::size_t begin = section.contactBegin;
    // One road: every element in contact meets road 0, whose wrench the pass takes up front (no element in
    // contact leaves it as it was).
    if (wrenches.size() == 1 && begin < end && end <= count) {
        if (lastRoad != 0)
            TakeRoad(0);
        if (!roadMoves) {
            const auto span = [&](auto kept, auto dense) __attribute__((always_inline))
            {
                for (std::size_t j = begin; j < end; ++j) {
                    VolumeElement& e = element[j];
                    if (dense || e.inContact)
                        place(j, e, std::true_type{}, kept);
                }
            };
            // A dense span needs no test of the elements.
            if (keep)
                span(std::true_type{}, std::false_type{});
            else if (section.dense)
                span(std::false_type{}, std::true_type{});
            else
                span(std::false_type{}, std::false_type{});
            forceXy += spanForce * normalXy;
            forceZ += spanForce * sectorNormal.z;
            momentXy += spanY * turnYxy + spanZ * turnZxy;
            momentZ += spanY * turnY.z + spanZ * turnZ.z;
            return;
        }
    }
    for (std::size_t j = begin; j < end; ++j) {
        VolumeElement& e = element[j];
        if (e.inContact)
            place(j, e, std::false_type{}, std::true_type{});
    }
}

}  // namespace

void VolumeSection::compute_normal_wrenches(const TireGeometryBase& layout, const CoordinateFrame& wheelFrame,
                                            const std::vector<const CoordinateFrame*>& bodyFrames,
                                            const std::vector<const Vector3*>& bodyVelocities,
                                            const std::vector<const Vector3*>& bodyAngularVelocities,
                                            const Vector3& wheelVelocity, const Vector3& wheelAngularVelocity,
                                            const Vector3& n, double c1, double c2, std::vector<Wrench>& wrenches)
{
    NormalWrenchPass pass(layout, wheelFrame, bodyFrames, bodyVelocities, bodyAngularVelocities, wheelVelocity,
                          wheelAngularVelocity, n, c1, c2, wrenches);
    pass.Section(*this);
    pass.Finish();
}

void VolumeSection::compute_normal_moments()
{
    for (VolumeElement& e : elements)
        if (e.inContact)
            e.normalMoment = cross(e.arm, e.normalForce * normal);
}

void VolumeSection::update_deflections(const std::vector<const CoordinateFrame*>& bodyFrames,
                                       const CoordinateFrame& contactFrame)
{
    for (VolumeElement& e : elements)
        if (e.inContact)
            e.update_deflection(bodyFrames, contactFrame);
}

void VolumeSection::compute_tangential_forces(const Vector3& roadNormal, const CoordinateFrame& contactFrame)
{
    for (VolumeElement& e : elements)
        if (e.inContact)
            e.compute_tangential_force(roadNormal, contactFrame, normal);
}

void VolumeSection::compute_tangential_moments()
{
    for (VolumeElement& e : elements)
        if (e.inContact)
            e.tangentialMoment = cross(e.arm, e.tangentialForce);
}

void EquivalentVolume::reset()
{
    // One pair: each element's only depth is its first.
    const bool onePair = elementOrigins.size() <= 1;
    for (const std::uint64_t c : touchedSections) {
        VolumeSection& s = sections[c];
        s.reset();
        s.touched = false;
        s.dense = false;
        // Only a hit changes an element, and the hits lie in the section's span. One pair: the span is cleared
        // without a test, an element out of contact being in the state it is given already.
        VolumeElement* const element = s.elements.data();
        const std::size_t end = s.contact_end();
        if (onePair) {
            for (std::size_t j = s.contactBegin; j < end; ++j) {
                VolumeElement& e = element[j];
                e.reset();
                e.roadIndex = -1;
                e.pairDepths[0] = 0.0;
            }
        } else {
            for (std::size_t j = s.contactBegin; j < end; ++j) {
                VolumeElement& e = element[j];
                if (!e.inContact)
                    continue;
                e.reset();
                e.roadIndex = -1;
                e.pairDepths.zero();
            }
        }
        s.contactBegin = VolumeSection::kNoContact;
        s.contactEnd = 0;
    }
    touchedSections.clear();
    touchedOutOfOrder_ = false;
}

MEKVORA_TIRE_HOT_PASS bool EquivalentVolume::update_contact()
{
    totalVolume = 0;
    activeSections.clear();
    const double angle = layout->sectorAngle;
    if (!halfAngleKept_ || std::bit_cast<std::uint64_t>(angle) != std::bit_cast<std::uint64_t>(halfAngleOf_)) {
        halfCos_ = std::cos(angle / 2);
        halfSin_ = std::sin(angle / 2);
        halfAngleOf_ = angle;
        halfAngleKept_ = true;
    }
    const double halfCos = halfCos_, halfSin = halfSin_;
    // A section is active only through a hit, which marks it touched: the touched sections, taken in
    // ascending order, hold every active one, without a pass over the whole circumference. One road touches
    // them in ascending order already.
    if (touchedOutOfOrder_) {
        std::sort(touchedSections.begin(), touchedSections.end());
        touchedOutOfOrder_ = false;
    }
    const SectionContactShared shared = ShareSectionContact(*layout, halfCos, halfSin, sections);
    VolumeSection* const sectionData = sections.data();
    const auto pass = [&](auto keep) __attribute__((always_inline))
    {
        for (const std::uint64_t c : touchedSections) {
            VolumeSection& s = sectionData[c];
            if (!s.active)
                continue;
            UpdateSectionContact<keep>(s, shared, c);
            totalVolume += s.volume;
            if (s.active)
                activeSections.push_back(c);
        }
    };
    if (elementDetail)
        pass(std::true_type{});
    else
        pass(std::false_type{});
    return totalVolume > 1e-14;
}

MEKVORA_TIRE_HOT_PASS void EquivalentVolume::update_frames(const Table2D& tiltTable)
{
    // The table stays as it is over the pass: its look-ups in line. The wheel's frame is taken once, apart from
    // the sections' stores.
    const Table2DPass tilt(tiltTable);
    const CoordinateFrame wheel = *wheelFrame;
    // The look-ups first, in a pass of their own, then the frames: each section's look-up and the series of its
    // tilt's sine and cosine are chains of dependent steps, which thus overlap from section to section.
    const auto pass = [&](auto whole) __attribute__((always_inline))
    {
        for (const std::uint64_t c : activeSections) {
            VolumeSection& s = sections[c];
            UpdateSectionTilt(s, tilt, s.tiltHint);
        }
        for (const std::uint64_t c : activeSections)
            TiltSectionFrame<whole>(sections[c], wheel);
    };
    if (elementDetail)
        pass(std::true_type{});
    else
        pass(std::false_type{});
}

MEKVORA_TIRE_HOT_PASS void EquivalentVolume::update_frames_and_forces(const Table2D& tiltTable,
                                                                      const Table1D& volumeStiffness,
                                                                      const CalcData& data, bool plane,
                                                                      Vector3& forceSum, Vector3& direction)
{
    // update_frames' two passes, distribute_normal_force's in the second.
    const Table2DPass tilt(tiltTable);
    const CoordinateFrame wheel = *wheelFrame;
    const double q = volumeStiffness.value(totalVolume);
    if (plane) {
        const Road::Road* road = data.roads.empty() ? nullptr : data.roads[0];
        direction = road && road->geometry ? road->geometry->frame->axes.column(2) : Vector3{0, 0, 1};
    }
    const Vector3 along = direction;
    Vector3 sum = forceSum;
    // The lists taken once: the sections' stores would otherwise have them read again for each section.
    VolumeSection* const section = sections.data();
    const std::uint64_t* const active = activeSections.data();
    const std::size_t count = activeSections.size();
    const auto pass = [&](auto whole, auto planeRoad) __attribute__((always_inline))
    {
        for (std::size_t k = 0; k < count; ++k) {
            VolumeSection& s = section[active[k]];
            UpdateSectionTilt(s, tilt, s.tiltHint);
        }
        std::size_t k = 0;
        if constexpr (!whole) {
            // Two sections side by side while both tilts take the series.
            for (; k + 1 < count; k += 2) {
                VolumeSection &s0 = section[active[k]], &s1 = section[active[k + 1]];
                if (!TiltTwoSectionFrames(s0, s1, wheel)) {
                    TiltSectionFrame<whole>(s0, wheel);
                    TiltSectionFrame<whole>(s1, wheel);
                }
                s0.normalForce = q * s0.volume;
                sum += s0.normalForce * (planeRoad ? along : s0.normal);
                s1.normalForce = q * s1.volume;
                sum += s1.normalForce * (planeRoad ? along : s1.normal);
            }
        }
        for (; k < count; ++k) {
            VolumeSection& s = section[active[k]];
            TiltSectionFrame<whole>(s, wheel);
            s.normalForce = q * s.volume;
            sum += s.normalForce * (planeRoad ? along : s.normal);
        }
    };
    if (elementDetail) {
        if (plane)
            pass(std::true_type{}, std::true_type{});
        else
            pass(std::true_type{}, std::false_type{});
    } else {
        if (plane)
            pass(std::false_type{}, std::true_type{});
        else
            pass(std::false_type{}, std::false_type{});
    }
    forceSum = sum;
    if (!plane)
        direction = normalized(forceSum);
}

void EquivalentVolume::update_element_positions()
{
    for (const std::uint64_t c : activeSections)
        sections[c].update_element_positions(*layout);
}

void EquivalentVolume::distribute_normal_force_plane(const Table1D& volumeStiffness, const CalcData& data,
                                                     Vector3& forceSum, Vector3& direction)
{
    const double q = volumeStiffness.value(totalVolume);
    const Road::Road* road = data.roads.empty() ? nullptr : data.roads[0];
    direction = road && road->geometry ? road->geometry->frame->axes.column(2) : Vector3{0, 0, 1};
    for (const std::uint64_t c : activeSections) {
        VolumeSection& s = sections[c];
        s.normalForce = q * s.volume;
        forceSum += s.normalForce * direction;
    }
}

MEKVORA_TIRE_HOT_PASS void EquivalentVolume::distribute_normal_force(const Table1D& volumeStiffness, const CalcData&,
                                                                     Vector3& forceSum, Vector3& direction)
{
    const double q = volumeStiffness.value(totalVolume);
    // Summed apart from the sections, whose stores cannot change the sum, in the same order.
    Vector3 sum = forceSum;
    for (const std::uint64_t c : activeSections) {
        VolumeSection& s = sections[c];
        s.normalForce = q * s.volume;
        sum += s.normalForce * s.normal;
    }
    forceSum = sum;
    direction = normalized(forceSum);
}

MEKVORA_TIRE_HOT_PASS void EquivalentVolume::compute_normal_wrenches(
    const std::vector<const CoordinateFrame*>& bodyFrames, const std::vector<const Vector3*>& bodyVelocities,
    const std::vector<const Vector3*>& bodyAngularVelocities, const Vector3& wheelVelocity,
    const Vector3& wheelAngularVelocity, const Vector3& n, double c1, double c2, std::vector<Wrench>& wrenches)
{
    NormalWrenchPass pass(*layout, *wheelFrame, bodyFrames, bodyVelocities, bodyAngularVelocities, wheelVelocity,
                          wheelAngularVelocity, n, c1, c2, wrenches, elementDetail);
    // The sections' shares first, in a pass of their own: their roots and quotients, one chain a section, then
    // overlap from section to section instead of holding up the start of each section's elements.
    // The lists taken once: the sections' stores would otherwise have them read again for each section.
    sectionShares_.resize(activeSections.size());
    SectionShares* const shares = sectionShares_.data();
    VolumeSection* const section = sections.data();
    const std::uint64_t* const active = activeSections.data();
    const std::size_t count = activeSections.size();
    std::size_t k = 0;
    for (; k + 1 < count; k += 2)
        NormalWrenchPass::SharesOfTwo(section[active[k]], section[active[k + 1]], shares[k], shares[k + 1]);
    if (k < count)
        shares[k] = NormalWrenchPass::SharesOf(section[active[k]]);
    for (std::size_t k = 0; k < count; ++k)
        pass.Section(section[active[k]], shares[k]);
    pass.Finish();
}

void EquivalentVolume::update_deflections(const std::vector<const CoordinateFrame*>& bodyFrames,
                                          const CoordinateFrame& contactFrame)
{
    for (VolumeSection& s : sections)
        if (s.active)
            s.update_deflections(bodyFrames, contactFrame);
}

void EquivalentVolume::accumulate_tangential_wrenches(std::vector<Wrench>& wrenches, const Vector3& roadNormal,
                                                      const CoordinateFrame& contactFrame)
{
    for (VolumeSection& s : sections) {
        if (!s.active)
            continue;
        s.compute_tangential_forces(roadNormal, contactFrame);
        s.compute_tangential_moments();
        for (const VolumeElement& e : s.elements) {
            if (!e.inContact)
                continue;
            Wrench& w = wrenches[static_cast<std::size_t>(e.roadIndex)];
            w.force += e.tangentialForce;
            w.moment += e.tangentialMoment;
        }
    }
}

void EquivalentVolume::update_states(const CoordinateFrame& contactFrame)
{
    wasFree_.clear();
    for (VolumeSection& s : sections)
        for (VolumeElement& e : s.elements) {
            wasFree_.push_back(e.state == 0 ? 1 : 0);
            if (e.inContact)
                e.update_state(contactFrame);
            else
                e.state = 0;
        }
}

void EquivalentVolume::backdate_new_contacts(const CoordinateFrame& contactFrame,
                                             const std::vector<const CoordinateFrame*>& bodyFrames,
                                             const std::vector<const Vector3*>& bodyVelocities,
                                             const std::vector<const Vector3*>& bodyAngularVelocities,
                                             std::uint64_t body)
{
    if (!wheelFrame || body >= bodyFrames.size() || body >= bodyVelocities.size() ||
        body >= bodyAngularVelocities.size())
        return;
    const CoordinateFrame& carrier = *wheelFrame;
    const Vector3 a = carrier.axes.column(1), n = contactFrame.axes.column(2);
    // The turn about the axis since the last call: no element can have touched down before it.
    double turned = 0;
    if (backdatedAxesKept_) {
        Vector3 rotation;
        matrixToRotationVector(carrier.axes * backdatedAxes_.transposed(), rotation);
        turned = std::abs(dot(rotation, a));
    }
    backdatedAxes_ = carrier.axes;
    backdatedAxesKept_ = true;
    if (!(turned > 0))
        return;
    std::size_t k = 0;
    for (VolumeSection& s : sections)
        for (VolumeElement& e : s.elements) {
            const bool wasFree = k < wasFree_.size() && wasFree_[k] != 0;
            ++k;
            if (!wasFree || !e.inContact || e.state != 1 || e.roadIndex < 0 ||
                static_cast<std::size_t>(e.roadIndex) >= bodyFrames.size())
                continue;
            const auto road = static_cast<std::size_t>(e.roadIndex);
            const Vector3 dv = *bodyVelocities[body] - *bodyVelocities[road] -
                               cross(*bodyAngularVelocities[road], carrier.origin - bodyFrames[road]->origin);
            const Vector3 dw = *bodyAngularVelocities[body] - *bodyAngularVelocities[road];
            const double spin = dot(dw, a);
            // The element's outward ray and its angle from the road's downward normal.
            const Vector3 out = -s.frame.axes.column(2);
            const double down = -dot(out, n);
            // Only an element turning down into the road came in over its edge.
            if (!(std::abs(spin) > 1e-9) || !(down > 0) || !(-dot(cross(dw, out), n) > 0) || !(e.radius > 0))
                continue;
            const double theta = std::acos(std::min(1.0, down));
            const double touch = std::acos(std::min(1.0, e.depth * down / e.radius));
            const double angle = std::min(touch - theta, turned);
            if (!(angle > 0))
                continue;
            const double tau = angle / std::abs(spin);
            // The ray then: the present one turned back about the axis.
            const double back = spin > 0 ? -angle : angle;
            const Vector3 then =
                out * std::cos(back) + cross(a, out) * std::sin(back) + a * (dot(a, out) * (1 - std::cos(back)));
            e.anchor = e.position - tau * dv + e.radius * then - e.depth * out;
        }
}

void EquivalentVolume::commit_anchors(const std::vector<const CoordinateFrame*>& bodyFrames)
{
    for (VolumeSection& s : sections) {
        if (!s.active)
            continue;
        for (VolumeElement& e : s.elements)
            if (e.inContact)
                e.commit_anchor(bodyFrames);
    }
}

std::uint64_t EquivalentVolume::dominant_body(const std::vector<Road::Road*>& roads)
{
    std::vector<std::uint64_t>& counts = roadCounts_;
    counts.assign(roads.size(), 0);
    for (VolumeSection& s : sections) {
        if (!s.active)
            continue;
        for (VolumeElement& e : s.elements) {
            if (!e.inContact || e.roadIndex < 0 || static_cast<std::size_t>(e.roadIndex) >= roads.size())
                continue;
            const Road::Road* road = roads[static_cast<std::size_t>(e.roadIndex)];
            ++counts[static_cast<std::size_t>(e.roadIndex)];
            e.mu = road->frictionCoefficient;
            e.staticFactor = road->staticFrictionFactor;
        }
    }
    std::uint64_t best = 0;
    for (std::uint64_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return best;
}

void EquivalentVolume::set_element_stiffness(double longitudinal, double lateral)
{
    for (VolumeSection& s : sections)
        for (VolumeElement& e : s.elements) {
            const double area = e.radius * layout->sectorAngle * layout->segmentWidth;
            e.stiffness = {area * longitudinal, area * lateral};
        }
}

double EquivalentVolume::GridBytes(const TireGeometryBase& layout, std::size_t roads)
{
    const double m = static_cast<double>(layout.sectorCount), n = static_cast<double>(layout.segmentCount);
    const double pairs = static_cast<double>(std::max<std::size_t>(roads, 1));
    // Each element holds its depth on the first road in itself, those on the others in a block of its own
    // (with the allocator's header).
    const double element = sizeof(VolumeElement) + (pairs > 1 ? (pairs - 1) * sizeof(double) + 16.0 : 0.0);
    return m * (sizeof(VolumeSection) + 2.0 * sizeof(Vector3) + sizeof(std::uint64_t) + n * element) +
           pairs * n * sizeof(Vector3);
}

}  // namespace Mekvora::Tire::Geometry
