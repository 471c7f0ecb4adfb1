#include "mechanics/forces/GeneralElement.h"

#include <cmath>

#include <Eigen/Dense>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/forces/LineForceJacobian.h"
#include "mechanics/forces/StiffnessMatrix.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

using namespace forceparams;

namespace {

constexpr int kBody1 = 0, kNode = 1, kBody2 = 2, kPoint = 3, kStiffness = 4, kFirstInitial = 5, kDamp = 11, kSlots = 15;
constexpr double kInitialTwistLimit = 1.1780972450961724;
constexpr double kTwistLimit = 2.356194490192345;

}  // namespace

dmsForceGeneral::dmsForceGeneral() : dmsForceElement(2, methodcode::FORCE_GENERALIZE, kSlots) {}

bool dmsForceGeneral::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsPassport* matrix = GetParam(kStiffness);
    dmsPassport* target = matrix ? matrix->GetTarget() : nullptr;
    auto* k = dynamic_cast<dmsStiffness6x6*>(target ? target : matrix);
    if (!k)
        return false;
    double initial[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const int slot = kFirstInitial + i;
        if (!IsGiven(*this, slot))
            continue;
        const Unit& unit = UnitOf(i < 3 ? "[N]" : "[N m]");
        dmsPassport* scalar = GetParam(slot);
        bool dimensionOk = false;
        if (!ReadMeasured(scalar, unit, initial[i], dimensionOk)) {
            if (dimensionOk)
                return false;
            logError(26, 132);
            addMessageArg(FullDottedName(scalar));
            addMessageArg(FullDottedName(this));
            addMessageArg(UnitText(unit));
            return false;
        }
    }
    double deflection[6] = {0, 0, 0, 0, 0, 0};
    if (!k->Solve(initial, deflection)) {
        logErrorArg(19, 42, FullDottedName(this));
        return false;
    }
    const Vector3 twist{deflection[3], deflection[4], deflection[5]};
    if (length(twist) - kSlack > kInitialTwistLimit) {
        logErrorArg(19, 45, FullDottedName(this));
        return false;
    }
    double c = 0;
    bool withDamping = false;
    if (!ReadDampingKey(*this, kDamp, UnitOf("[s]"), c, withDamping))
        return false;
    const AttachmentPoint nodePoint = AttachmentPoint::OfNode(GetParam(kNode));
    const CoordinateFrame node = nodePoint.Resolve(GetParam(kBody1));
    const Vector3 w = PositionOfSlot(*this, kPoint);
    const Vector3 q = node.axes.transposed() * (w - node.origin);
    Matrix3 unloaded;
    rotationVectorToMatrix(twist, unloaded);
    CoordinateFrame second;
    second.origin = w;
    second.axes = node.axes * unloaded;

    stiffness = k;
    damping = c;
    dampingOn = withDamping;
    freePosition = q - Vector3{deflection[0], deflection[1], deflection[2]};
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)}, {nodePoint, AttachmentPoint::OfFrame(second)});
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsForceGeneral::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsForceGeneral::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    analyticDerivatives = 1;
    dependsOnVelocities = dampingOn ? 1 : 0;
    return true;
}

namespace {

using Mat3 = Eigen::Matrix3d;
using Vec3 = Eigen::Vector3d;

Mat3 ToEigen(const Matrix3& m) { return Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(m.m); }
Vec3 ToEigen(const Vector3& v) { return {v.x, v.y, v.z}; }
Mat3 Cross(const Vec3& a)
{
    Mat3 m;
    m << 0, -a.z(), a.y(), a.z(), 0, -a.x(), -a.y(), a.x(), 0;
    return m;
}

void Store(DenseMatrix& out, const Eigen::Matrix<double, 6, 6>& m)
{
    out.Resize(6, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            out(r, c) = m(r, c);
}

}  // namespace

bool dmsForceGeneral::ComputeForceJacobianAnalytic()
{
    using Mat6x12 = Eigen::Matrix<double, 6, 12>;
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    Mat6x12 position[2];  // block i's wrench against (δp0, δφ0, δp1, δφ1)
    Mat6x12 velocity[2];  // and against (δv0, δω0, δv1, δω1)
    for (int i = 0; i < 2; ++i) {
        position[i].setZero();
        velocity[i].setZero();
    }
    if (VDCFlags::Test(flags, vdcobject::kActive)) {
        if (!stiffness)
            return CannotEvaluate(*this);
        const Mat3 rn = ToEigen(b1.globalFrame().axes);
        const Mat3 rnT = rn.transpose();
        const Vec3 lever = ToEigen(b2.globalFrame().origin - b1.globalFrame().origin);
        const double c = dampingOn ? damping : 0.0;
        const Vec3 omega0 = ToEigen(b1.angularVelocity());
        const Vec3 d = lever + c * (ToEigen(b2.globalVelocity() - b1.globalVelocity()) - omega0.cross(lever));
        const Vec3 spin = ToEigen(b2.angularVelocity() - b1.angularVelocity());
        Vector3 rotation;
        matrixToRotationVector(b1.globalFrame().axes.transposed() * b2.globalFrame().axes, rotation);
        const Vec3 rho = ToEigen(rotation);
        if (rho.norm() - kSlack > kTwistLimit) {
            logErrorArg(19, 41, FullDottedName(this));
            return false;
        }
        const Vec3 u = ToEigen(freePosition) - rnT * d;
        const Vec3 theta = -rho - c * rnT * spin;
        // The deflection x = (u, θ) against the poses and velocities of the two attachments.
        const Mat3 jInverse = lineforce::InverseLeftJacobian(rho);
        // The rate's −ω0 × lever follows the lever's ends and body 1's spin.
        const Mat3 alongLever = rnT * (Mat3::Identity() - c * Cross(omega0));
        Mat6x12 dxPose = Mat6x12::Zero();
        dxPose.block<3, 3>(0, 0) = alongLever;
        dxPose.block<3, 3>(0, 3) = -rnT * Cross(d);
        dxPose.block<3, 3>(0, 6) = -alongLever;
        dxPose.block<3, 3>(3, 3) = jInverse * rnT - c * rnT * Cross(spin);
        dxPose.block<3, 3>(3, 9) = -jInverse * rnT;
        Mat6x12 dxVelocity = Mat6x12::Zero();
        dxVelocity.block<3, 3>(0, 0) = c * rnT;
        dxVelocity.block<3, 3>(0, 3) = -c * rnT * Cross(lever);
        dxVelocity.block<3, 3>(0, 6) = -c * rnT;
        dxVelocity.block<3, 3>(3, 3) = c * rnT;
        dxVelocity.block<3, 3>(3, 9) = -c * rnT;
        // W = K x in the node's axes, one column at a time through the stiffness object.
        auto multiply = [this](const Mat6x12& dx) {
            Mat6x12 dw;
            for (int col = 0; col < 12; ++col) {
                double x[6];
                double w[6];
                for (int r = 0; r < 6; ++r)
                    x[r] = dx(r, col);
                stiffness->Multiply(x, w);
                for (int r = 0; r < 6; ++r)
                    dw(r, col) = w[r];
            }
            return dw;
        };
        const double x[6] = {u.x(), u.y(), u.z(), theta.x(), theta.y(), theta.z()};
        double w[6];
        stiffness->Multiply(x, w);
        const Vec3 force = rn * Vec3{w[0], w[1], w[2]};
        const Vec3 moment = rn * Vec3{w[3], w[4], w[5]};
        // Body 2: (F, M) = R_N·W, and R_N turns with the node: dF/dφ0 gains −[F]×.
        auto secondBody = [&](const Mat6x12& dw, bool pose) {
            Mat6x12 out;
            out.topRows<3>() = rn * dw.topRows<3>();
            out.bottomRows<3>() = rn * dw.bottomRows<3>();
            if (pose) {
                out.block<3, 3>(0, 3) -= Cross(force);
                out.block<3, 3>(3, 3) -= Cross(moment);
            }
            return out;
        };
        position[1] = secondBody(multiply(dxPose), true);
        velocity[1] = secondBody(multiply(dxVelocity), false);
        // Body 1: (−F, −(M + D × F)), the lever D = p1 − p0 moving with both points.
        for (int k = 0; k < 2; ++k) {
            const Mat6x12& second = k == 0 ? position[1] : velocity[1];
            Mat6x12& first = k == 0 ? position[0] : velocity[0];
            first.topRows<3>() = -second.topRows<3>();
            first.bottomRows<3>() = -second.bottomRows<3>() - Cross(lever) * second.topRows<3>();
        }
        position[0].block<3, 3>(3, 0) -= Cross(force);
        position[0].block<3, 3>(3, 6) += Cross(force);
    }
    for (int i = 0; i < 2; ++i) {
        VDCBodyBlock& block = Block(i);
        for (int j = 0; j < 2; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            if (uj < block.Derivatives().positionDerivatives.size())
                Store(block.Derivatives().positionDerivatives[uj], position[i].middleCols<6>(6 * j));
            if (uj < block.Derivatives().velocityDerivatives.size())
                Store(block.Derivatives().velocityDerivatives[uj], velocity[i].middleCols<6>(6 * j));
        }
    }
    return true;
}

bool dmsForceGeneral::EvaluateActiveForces()
{
    if (!stiffness)
        return CannotEvaluate(*this);
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Matrix3& rn = b1.globalFrame().axes;
    const Matrix3 rnT = rn.transposed();
    const Vector3 lever = b2.globalFrame().origin - b1.globalFrame().origin;
    Vector3 d = lever;
    // The deflection's rate as body 1 sees it: the point carried round with the node's frame when the
    // pair turns together is no deflection and is not damped.
    if (dampingOn)
        d += damping * (b2.globalVelocity() - b1.globalVelocity() - cross(b1.angularVelocity(), lever));
    const Vector3 u = freePosition - rnT * d;
    Vector3 r;
    matrixToRotationVector(rnT * b2.globalFrame().axes, r);
    Vector3 theta = -1.0 * r;
    if (length(theta) - kSlack > kTwistLimit) {
        logErrorArg(19, 41, FullDottedName(this));
        return false;
    }
    if (dampingOn)
        theta -= damping * (rnT * (b2.angularVelocity() - b1.angularVelocity()));
    const double x[6] = {u.x, u.y, u.z, theta.x, theta.y, theta.z};
    double w[6] = {0, 0, 0, 0, 0, 0};
    stiffness->Multiply(x, w);
    const Vector3 force = rn * Vector3{w[0], w[1], w[2]};
    const Vector3 moment = rn * Vector3{w[3], w[4], w[5]};
    Assign(b2, force, moment);
    Assign(b1, -1.0 * force, -1.0 * (moment + cross(lever, force)));
    return true;
}

void RegisterGeneralElement()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_GENERALIZE,
                               []() -> dmsPassport* { return new dmsForceGeneral(); });
}
