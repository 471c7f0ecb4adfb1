#include "mechanics/forces/Stabilizer.h"

#include "mechanics/forces/ForceParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "mechanics/forces/RealSprings.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

namespace {

using forceparams::PositionOfSlot;

constexpr int kBody1 = 0, kPoint1 = 1, kBody2 = 2, kPoint2 = 3, kBody3 = 4, kPoint3 = 5, kBody4 = 6, kDiameter = 7,
              kModulus = 8, kPoisson = 9, kDamp = 10, kSlots = 14;
constexpr double kSlack = 1e-8;
// Largest |cos| of the angle between an arm and the bar (about 36.87 degrees).
constexpr double kSmallestArmAngleCos = 0.8;

bool Coincide(const Vector3& a, const Vector3& b)
{
    const double tol = zeroTolerance();
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

Vector3 Normalised(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : Vector3{};
}

using forceparams::Zeroed;

}  // namespace

dmsStabilizer::dmsStabilizer() : dmsForceElement(4, methodcode::FORCE_STABILIZER_REAL, kSlots) {}

bool dmsStabilizer::Verify()
{
    if (!dmsImage::Verify())
        return false;
    const Vector3 p1 = PositionOfSlot(*this, kPoint1);
    const Vector3 p2 = PositionOfSlot(*this, kPoint2);
    const Vector3 p3 = PositionOfSlot(*this, kPoint3);
    const Vector3 middle = 0.5 * (p2 + p3);
    const Vector3 e = Normalised(p2 - p3);
    mirroredEnd = p1 - 2.0 * dot(p1 - middle, e) * e;
    if (Coincide(p1, p2) || Coincide(p1, p3) || Coincide(p2, p3) || Coincide(mirroredEnd, p1)) {
        logErrorArg(19, 31, FullDottedName(this));
        return false;
    }
    const Vector3 a = e;
    if (std::abs(dot(a, Normalised(p1 - p2))) - kSlack > kSmallestArmAngleCos) {
        logErrorArg(19, 32, FullDottedName(this));
        return false;
    }
    if (dot(a, Normalised(p1 - mirroredEnd)) < -kSlack) {
        logErrorArg(19, 33, FullDottedName(this));
        return false;
    }
    double d = 0, modulus = 0, poisson = 0;
    if (!realpart::ReadSize(*this, kDiameter, "[m]", d) || !realpart::ReadSize(*this, kModulus, "[N/m2]", modulus) ||
        !realpart::ReadSize(*this, kPoisson, "", poisson) ||
        !forceparams::ReadDampingKey(*this, kDamp, forceparams::UnitOf("[s]"), dampingTime, dampingOn))
        return false;

    const double arm = Zeroed(length(p1 - p2));
    const double bar = Zeroed(length(p2 - p3));
    const double phi = signedAngle(mirroredEnd - p3, p1 - p2, p2 - p3);
    const double c = arm * std::cos(std::abs(phi) / 2);
    const double denominator = 64 * (3 * bar * c * c * (1 + poisson) + 2 * arm * arm * arm);
    stiffness = denominator > 0 ? 3 * std::numbers::pi * modulus * std::pow(d, 4) * c * c / denominator : 0.0;

    Matrix3 axes;
    rotationFromTwoVectors(4, a, Normalised(p1 - p2), axes);
    std::vector<AttachmentPoint> points;
    for (const Vector3& origin : {p1, p2, p3, mirroredEnd}) {
        CoordinateFrame f;
        f.origin = origin;
        f.axes = axes;
        points.push_back(AttachmentPoint::OfFrame(f));
    }
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2), GetParam(kBody3), GetParam(kBody4)}, points);
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsStabilizer::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsStabilizer::EvaluateActiveForces()
{
    const Vector3 g1 = Block(0).globalFrame().origin;
    const Vector3 g2 = Block(1).globalFrame().origin;
    const Vector3 g3 = Block(2).globalFrame().origin;
    const Vector3 g4 = Block(3).globalFrame().origin;
    if (Coincide(g1, g2) || Coincide(g1, g3) || Coincide(g2, g3)) {
        logErrorArg(19, 16, FullDottedName(this));
        return false;
    }
    const Vector3 a = Normalised(g2 - g3);
    const Vector3 e1 = Normalised(g1 - g2);
    if (std::abs(dot(a, e1)) - kSlack > kSmallestArmAngleCos) {
        logErrorArg(19, 37, FullDottedName(this));
        return false;
    }
    Matrix3 R;
    rotationFromTwoVectors(4, a, e1, R);
    const Matrix3 Rt = R.transposed();
    const Vector3 r1 = Rt * (g1 - g2);
    const Vector3 r3 = Rt * (g3 - g2);
    const Vector3 r4 = Rt * (g4 - g2);
    if (Coincide(r4, r1) || Coincide(r4, r3)) {
        logErrorArg(19, 16, FullDottedName(this));
        return false;
    }
    if (std::abs(dot(Normalised(r4 - r3), Normalised(r3))) - kSlack > kSmallestArmAngleCos) {
        logErrorArg(19, 37, FullDottedName(this));
        return false;
    }
    const double rho2 = r4.x * r4.x + r4.y * r4.y;
    const double rho = std::sqrt(rho2);
    const double theta = std::asin(std::clamp(r4.y / rho, -1.0, 1.0));
    double M = stiffness * theta;
    if (dampingOn) {
        // The twist rate: the turning rates of both arm ends about the bar, seen from body 2's frame
        // with the bar's own turning taken out.
        const Vector3 w2 = Block(1).angularVelocity();
        auto relative = [&](int i) {
            const VDCBodyBlock& b = Block(i);
            return Rt * (b.globalVelocity() - Block(1).globalVelocity() - cross(w2, b.globalFrame().origin - g2));
        };
        const Vector3 v1 = relative(0);
        const Vector3 v3 = relative(2);
        const Vector3 v4 = relative(3);
        const Vector3 omega = cross(r3, v3) * (1.0 / dot(r3, r3));
        const Vector3 w1 = v1 - cross(omega, r1);
        const Vector3 w4 = v4 - cross(omega, r4);
        const double rate = cross(r4, w4).z / rho2 - cross(r1, w1).z / (r1.x * r1.x + r1.y * r1.y);
        M += stiffness * dampingTime * rate;
    }
    const double N = M / r1.x;
    const double K = -M * r4.x / rho2;
    const double L = M * r4.y / rho2;
    const double Q = (N * r1.z + r4.z * K) / (-r3.z);
    const double S = r4.z * L / (-r3.z);
    const Vector3 local[4] = {{0, N, 0}, {-(S + L), -(N + Q + K), 0}, {S, Q, 0}, {L, K, 0}};
    for (int i = 0; i < 4; ++i)
        Block(i).Motion().appliedWrench = {R * local[i], {}};
    return true;
}

void RegisterStabilizer()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_STABILIZER_REAL,
                               []() -> dmsPassport* { return new dmsStabilizer(); });
}
