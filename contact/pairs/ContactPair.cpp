#include "contact/pairs/ContactPair.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/Rotation.h"

namespace Mekvora::Contact::GeometryPair {

ContactPair::ContactPair()
{
    // The 32-bit setting is sign-extended; a period of 0 or below would divide by zero or become a huge
    // unsigned period, so it switches the re-search off.
    const std::int64_t period = calcSettings().n_global_minimum_check_time_step_factor;
    researchPeriod = period > 0 ? static_cast<std::uint64_t>(period) : 0;
}

ContactPair::~ContactPair() = default;

double ContactPair::Separation() const { return distance > 0.0 ? distance : 0.0; }

bool ContactPair::Locate()
{
    if (!startPointFound) {
        if (!FindStartPoint())
            return false;
        startPointFound = true;
    }
    if (LocalSearch())
        return true;
    return FindStartPoint() && LocalSearch();
}

bool ContactPair::LocateSigned()
{
    if (!startPointFound) {
        if (!FindSignedStartPoint())
            return false;
        startPointFound = true;
    }
    if (SignedLocalSearch())
        return true;
    return FindSignedStartPoint() && SignedLocalSearch();
}

namespace {

// The entry and exit limits of the normal misalignment (π/360 for a fresh contact, π/4 otherwise) as cosines:
// the rule compares cosines, which needs no arc cosine per evaluation.
const double kFreshEntryCosine = std::cos(std::numbers::pi / 360.0);
const double kEntryCosine = std::cos(std::numbers::pi / 4.0);

}  // namespace

bool ContactPair::FacesAlongNormal() const { return MisalignmentCosine() > kEntryCosine; }

bool ContactPair::Evaluate()
{
    if (!Locate())
        return false;
    EvaluateDistance();
    return true;
}

bool ContactPair::EvaluateTracked()
{
    bool ok = false;
    switch (trackingState) {
    case 0: ok = Evaluate(); break;
    case 1: ok = TrackNormal(); break;
    case 2: ok = TrackParameters(); break;
    default: return false;
    }
    if (!ok) {
        if (distance < TrackingThreshold && trackingState == 1) {
            trackingState = 2;
            return TrackParameters();
        }
        return false;
    }
    if (!(distance < TrackingThreshold)) {
        trackingState = 0;
        return true;
    }
    if (trackingState == 0) {
        // Met apart along the normal: the first signed distance of the tracking crosses from this gap, also when
        // the geometries close it within one evaluation and come out of it already pressed in.
        const double tolerance = calcSettings().distance_tolerance;
        apartWhenTracked = dot(secondPoint - firstPoint, normal) > tolerance && MisalignmentCosine() > kEntryCosine;
        StartNormalTracking();
    }
    return true;
}

void ContactPair::StartNormalTracking()
{
    trackingFrame = Matrix3::FromAxis(0, normal);
    normalAngles[0] = normalAngles[1] = 0.0;
    trackingState = 1;
}

bool ContactPair::Overlaps() { return false; }
void ContactPair::UpdatePoints() {}
void ContactPair::UpdateNormal() {}
bool ContactPair::FindStartPoint() { return false; }
bool ContactPair::FindSignedStartPoint() { return FindStartPoint(); }
bool ContactPair::LocalSearch() { return false; }
bool ContactPair::SignedLocalSearch() { return LocalSearch(); }
bool ContactPair::TrackNormal() { return false; }
bool ContactPair::TrackParameters() { return false; }

void ContactPair::EvaluateDistance()
{
    UpdatePoints();
    UpdateNormal();
    UpdateDistance();
}

void ContactPair::UpdateDistance() { distance = length(secondPoint - firstPoint); }

void ContactPair::EvaluateSignedDistance()
{
    UpdatePoints();
    UpdateNormal();
    distance = dot(secondPoint - firstPoint, normal);
    UpdateContactFlag();
}

void ContactPair::UpdateContactFlag()
{
    const double d = distance;
    const double c = MisalignmentCosine();
    const bool fresh = freshContact;
    freshContact = false;
    const bool metApart = apartWhenTracked;
    apartWhenTracked = false;
    bool entered = false;
    if (fresh) {
        if (d < 0.0 && c > kFreshEntryCosine) {
            inContact = true;
            entered = true;
        }
    } else if (std::signbit(d) != std::signbit(previousDistance) && d < 0.0 && c > kEntryCosine &&
               (previousDistance != std::numeric_limits<double>::infinity() || metApart)) {
        inContact = true;
        entered = true;
    }
    const double tolerance = calcSettings().distance_tolerance;
    if (!entered && inContact) {
        if (d - tolerance > 0.0 || c < kEntryCosine)
            inContact = false;
    }
    // A pair found penetrating at its first signed evaluation stays out of contact until it has been apart. One
    // placed touching may come out a rounding error deep (a turned solid resting on a plane): within the
    // tolerance it counts as touching, so that it enters contact once it presses in, instead of falling through.
    const bool firstSigned = previousDistance == std::numeric_limits<double>::infinity();
    previousDistance = firstSigned && d < 0.0 && d >= -tolerance ? 0.0 : d;
}

double ContactPair::NormalMisalignment() const
{
    const double tol = calcSettings().distance_tolerance;
    const Vector3 diff = secondPoint - firstPoint;
    Vector3 r;
    if (std::abs(diff.x) > tol || std::abs(diff.y) > tol || std::abs(diff.z) > tol)
        r = diff * (1.0 / length(diff));
    if (distance < 0.0)
        r = -r;
    return angleBetween(r, normal);
}

double ContactPair::MisalignmentCosine() const
{
    const double tol = calcSettings().distance_tolerance;
    const Vector3 diff = secondPoint - firstPoint;
    // Coincident points and a (near) zero normal read as aligned, as in NormalMisalignment.
    if (!(std::abs(diff.x) > tol || std::abs(diff.y) > tol || std::abs(diff.z) > tol))
        return 1.0;
    const double nn = dot(normal, normal);
    if (IsWithinZeroTolerance(nn))
        return 1.0;
    const double c = dot(diff, normal) / std::sqrt(dot(diff, diff) * nn);
    return std::clamp(distance < 0.0 ? -c : c, -1.0, 1.0);
}

void ContactPair::SwapPointsAndNormal()
{
    std::swap(firstPoint, secondPoint);
    normal = -normal;
    ++orderChanges;
}

void ContactPair::AdvanceStep()
{
    if (!calcSettings().is_check_global_minimum_distance)
        return;
    ++stepCount;
    if (trackingState == 0 && researchPeriod > 0 && stepCount % researchPeriod == 0)
        startPointFound = false;
}

bool ContactPair::ReadParameters(int, ParameterValues&) const { return false; }

bool ContactPair::WriteParameters(int, const ParameterValues&) { return false; }

ParameterValues ParameterValues::From(const std::vector<double>& v)
{
    ParameterValues p;
    p.count = std::min(v.size(), capacity);
    std::copy_n(v.begin(), p.count, p.values.begin());
    return p;
}

std::vector<double> ParameterPairAccess::Read(int side) const
{
    ParameterValues values;
    const auto* pair = dynamic_cast<const ContactPair*>(this);
    return pair && pair->ReadParameters(side, values) ? values.ToVector() : std::vector<double>{};
}

void ParameterPairAccess::Write(int side, const std::vector<double>& p)
{
    if (auto* pair = dynamic_cast<ContactPair*>(this))
        pair->WriteParameters(side, ParameterValues::From(p));
}

std::vector<double> ParameterPairAccess::FirstParameters() const { return Read(0); }
std::vector<double> ParameterPairAccess::SecondParameters() const { return Read(1); }
void ParameterPairAccess::SetFirstParameters(const std::vector<double>& p) { Write(0, p); }
void ParameterPairAccess::SetSecondParameters(const std::vector<double>& p) { Write(1, p); }

}  // namespace Mekvora::Contact::GeometryPair
