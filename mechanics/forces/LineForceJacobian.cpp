#include "mechanics/forces/LineForceJacobian.h"

#include <cmath>

#include "mechanics/forces/dmsForceElement.h"
#include "model/variables/ValueSource.h"
#include "solver/equations/VDCBase.h"

namespace lineforce {

namespace {

using Wrench12 = Eigen::Matrix<double, 6, 12>;

void Write(VDCBase& element, const Wrench12 (&pose)[2], const Wrench12 (&velocity)[2]);

}  // namespace

Eigen::Matrix3d InverseLeftJacobian(const Eigen::Vector3d& rho)
{
    const double angle = rho.norm();
    const Eigen::Matrix3d k = Cross(rho);
    // 1/φ² − (1 + cos φ)/(2 φ sin φ), whose series starts 1/12 + φ²/720.
    const double c = angle < 1e-4 ? 1.0 / 12 + angle * angle / 720
                                  : 1 / (angle * angle) - (1 + std::cos(angle)) / (2 * angle * std::sin(angle));
    return Eigen::Matrix3d::Identity() - 0.5 * k + c * k * k;
}

void StoreWrenches(VDCBase& element, const Wrench12 (&pose)[2], const Wrench12 (&velocity)[2])
{
    Write(element, pose, velocity);
}

namespace {

void Write(VDCBase& element, const Wrench12 (&pose)[2], const Wrench12 (&velocity)[2])
{
    for (int i = 0; i < 2; ++i) {
        VDCBodyBlock& block = element.Block(i);
        for (std::size_t j = 0; j < 2; ++j) {
            const int c0 = 6 * static_cast<int>(j);
            if (j < block.Derivatives().positionDerivatives.size())
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        block.Derivatives().positionDerivatives[j](r, c) = pose[i](r, c0 + c);
            if (j < block.Derivatives().velocityDerivatives.size())
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        block.Derivatives().velocityDerivatives[j](r, c) = velocity[i](r, c0 + c);
        }
    }
}

}  // namespace

void Store(VDCBase& element, double f, const Vector3& e, const Vector3& d, bool withMoment, const Gradient& g)
{
    const Eigen::Vector3d ev = ToEigen(e);
    const Eigen::Vector3d dv = ToEigen(d);
    const Eigen::Vector3d force = f * ev;
    Wrench12 pose[2];
    Wrench12 velocity[2];
    for (int k = 0; k < 2; ++k) {
        const Row& df = k == 0 ? g.forcePose : g.forceVelocity;
        const Rows3& de = k == 0 ? g.directionPose : g.directionVelocity;
        Wrench12& first = k == 0 ? pose[0] : velocity[0];
        Wrench12& second = k == 0 ? pose[1] : velocity[1];
        first.setZero();
        // δ(f e) = e δf + f δe on the first body, the opposite on the second.
        first.topRows<3>() = ev * df + f * de;
        if (withMoment) {
            // δ(d × F) = [d]× δF − [F]× δd, the lever d = p1 − p0 moving with both points.
            first.bottomRows<3>() = Cross(dv) * first.topRows<3>();
            if (k == 0) {
                first.block<3, 3>(3, 0) += Cross(force);
                first.block<3, 3>(3, 6) -= Cross(force);
            }
        }
        second.setZero();
        second.topRows<3>() = -first.topRows<3>();
    }
    Write(element, pose, velocity);
}

Rows3 DirectedLinePose(const Vector3& e)
{
    Rows3 out = Rows3::Zero();
    out.block<3, 3>(0, 3) = -Cross(ToEigen(e));  // δe = δφ0 × e
    return out;
}

void DirectedRate(const VDCBodyBlock& first, const VDCBodyBlock& second, Row& pose, Row& velocity)
{
    const Eigen::Vector3d e = ToEigen(first.globalFrame().axes.column(0));
    const Eigen::Vector3d d = ToEigen(second.globalFrame().origin - first.globalFrame().origin);
    const Eigen::Vector3d w = ToEigen(first.angularVelocity());
    const Eigen::Vector3d r = ToEigen(second.globalVelocity() - first.globalVelocity());
    pose.setZero();
    pose.segment<3>(0) = -w.cross(e).transpose();
    pose.segment<3>(6) = w.cross(e).transpose();
    pose.segment<3>(3) = (e.cross(r) + w.dot(e) * d - d.dot(e) * w).transpose();
    velocity.setZero();
    velocity.segment<3>(0) = -e.transpose();
    velocity.segment<3>(6) = e.transpose();
    velocity.segment<3>(3) = e.cross(d).transpose();
}

void StoreZero(VDCBase& element)
{
    Wrench12 zero[2] = {Wrench12::Zero(), Wrench12::Zero()};
    Write(element, zero, zero);
}

double DirectedRateValue(const VDCBodyBlock& first, const VDCBodyBlock& second, const Vector3& e, const Vector3& d)
{
    return dot(second.globalVelocity() - first.globalVelocity(), e) + dot(d, cross(first.angularVelocity(), e));
}

bool StoreZeroWhenInactive(VDCBase& element)
{
    if (VDCFlags::Test(element.flags, vdcobject::kActive))
        return false;
    StoreZero(element);
    return true;
}

void StoreMeetingPoints(VDCBase& element, double c, const Vector3& relative, const Vector3& d, double stiffness)
{
    const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();
    Gradient g;
    g.directionPose.block<3, 3>(0, 0) = -stiffness * identity;
    g.directionPose.block<3, 3>(0, 6) = stiffness * identity;
    g.directionVelocity.block<3, 3>(0, 0) = -c * identity;
    g.directionVelocity.block<3, 3>(0, 6) = c * identity;
    Store(element, 1.0, c * relative, d, false, g);
}

Eigen::Matrix3d PointLinePose(const Eigen::Vector3d& n, double l, Gradient& g)
{
    const Eigen::Matrix3d turn = (Eigen::Matrix3d::Identity() - n * n.transpose()) / l;
    g.directionPose.block<3, 3>(0, 0) = -turn;
    g.directionPose.block<3, 3>(0, 6) = turn;
    return turn;
}

void PointLineForce(const Eigen::RowVector3d& alongD, double c, const Eigen::Vector3d& n, Gradient& g)
{
    g.forcePose.segment<3>(0) = -alongD;
    g.forcePose.segment<3>(6) = alongD;
    g.forceVelocity.segment<3>(0) = -c * n.transpose();
    g.forceVelocity.segment<3>(6) = c * n.transpose();
}

bool CharacteristicSlope(const ValueSource& source, double x, bool fine, double& slope, double* curvature)
{
    auto slopeAt = [&](double at, double& out) {
        if (source.SmoothnessOrder() > 0)
            return source.Derivative(out, 0, at);
        return CentralDerivative(source, at, fine, out);
    };
    if (!slopeAt(x, slope))
        return false;
    if (!curvature)
        return true;
    if (source.SmoothnessOrder() > 1)
        return source.SecondDerivative(*curvature, 0, x);
    const double h = fine ? 1e-4 : 1e-3;
    double plus = 0;
    double minus = 0;
    if (!slopeAt(x + h, plus) || !slopeAt(x - h, minus))
        return false;
    *curvature = (plus - minus) * 0.5 / h;
    return true;
}

}  // namespace lineforce
