// A linkage of rigid bodies joined by revolute joints whose axes lie along global y, built directly from
// rigid atoms and elementary equations and run by the integrator through the mechanism solver. In 3-D
// every closed loop of such joints repeats three of its constraints, so a loop also exercises redundant
// rows. Gravity acts along -z. The reference motions come from GSL's rk8pd on the one-coordinate
// equation of motion of each linkage.
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#include <memory>
#include <numbers>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace linkage {

constexpr double g = 9.80665;

// A body with its centre at its frame origin and an isotropic central inertia.
struct Body : Part {
    double mass = 1;
    double inertia = 1;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = out.Izz = inertia;
    }
};

// Point coincidence (three rows) and two Cardan rows that keep A's z axis normal to B's x and y axes.
struct RevoluteJoint : VDCBase {
    RevoluteJoint()
    {
        Init(2, 5);
        rigs::RequireAtEveryLevel(*this);
    }
    Vector3 Axis(int k, int c) const { return Block(k).globalFrame().axes.column(c); }
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            JacobianCardan(3 + r, 0, 1, cross(Axis(0, 2), Axis(1, r)));
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            PositionErrorCardan(3 + r, Axis(0, 2), Axis(1, r));
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            VelocityErrorCardan(3 + r, 0, 1, cross(Axis(0, 2), Axis(1, r)));
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        for (int r = 0; r < 2; ++r)
            AccelerationTermCardan(3 + r, 0, Axis(0, 2), 1, Axis(1, r));
        return true;
    }
};

struct UniformGravity : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -g}; }
};

// φ of φ'' = a(φ) from (φ0, φ'0) at t = 0, by GSL's rk8pd with absolute and relative tolerances of
// 1e-13; At asks for times that do not decrease.
class ReferenceMotion {
public:
    ReferenceMotion(std::function<double(double)> a, double phi0, double rate)
        : a_(std::move(a)), system_{Derivatives, nullptr, 2, &a_}, y_{phi0, rate},
          driver_(gsl_odeiv2_driver_alloc_y_new(&system_, gsl_odeiv2_step_rk8pd, 1e-4, 1e-13, 1e-13))
    {
    }
    ~ReferenceMotion() { gsl_odeiv2_driver_free(driver_); }
    ReferenceMotion(const ReferenceMotion&) = delete;
    ReferenceMotion& operator=(const ReferenceMotion&) = delete;

    double At(double time)
    {
        if (time > t_)
            gsl_odeiv2_driver_apply(driver_, &t_, time, y_);
        return y_[0];
    }

private:
    static int Derivatives(double, const double y[], double f[], void* p)
    {
        f[0] = y[1];
        f[1] = (*static_cast<std::function<double(double)>*>(p))(y[0]);
        return GSL_SUCCESS;
    }

    std::function<double(double)> a_;
    gsl_odeiv2_system system_;
    double t_ = 0;
    double y_[2];
    gsl_odeiv2_driver* driver_;
};

// A rotation by angle a about global y: the pose of a body turned in the x-z plane.
inline Matrix3 TurnAboutY(double a)
{
    Matrix3 r;
    axisRotationMatrix(1, a, r);
    return r;
}

struct Linkage {
    CalcSettings settings;
    Body groundBody;
    AtomRigid groundAtom;
    std::deque<Body> bodies;
    std::deque<AtomRigid> atoms;
    std::deque<RevoluteJoint> joints;
    UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    Integrator integrator{0, {}, 1e-9, 1e-6};
    // Called after every committed state.
    std::function<void()> onStep;

    Linkage()
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
    }
    // Rigs derived from this one (with rods, balls of their own) are held and deleted through this type.
    virtual ~Linkage() = default;

    // A body of its own atom, centred at `centre`, turned by `angle` about y, moving with (v, ω).
    Body& AddBody(double mass, double inertia, const Vector3& centre, double angle, const Vector3& velocity,
                  const Vector3& angularVelocity)
    {
        Body& body = bodies.emplace_back();
        body.mass = mass;
        body.inertia = inertia;
        body.Motion().globalFrame = {centre, TurnAboutY(angle)};
        body.Motion().velocity = velocity;
        body.Motion().angularVelocity = angularVelocity;
        AtomRigid& atom = atoms.emplace_back();
        body.atom = &atom;
        atom.AddPart(&body);
        return body;
    }

    // A revolute joint at the global point p about global y between a and b in their current poses.
    void AddJoint(Part& a, Part& b, const Vector3& p)
    {
        RevoluteJoint& joint = joints.emplace_back();
        Matrix3 axes;
        axisRotationMatrix(0, -std::numbers::pi / 2, axes);  // z along global y
        int k = 0;
        for (Part* part : {&a, &b}) {
            VDCBodyBlock& block = joint.Block(k++);
            const Matrix3 back = part->globalFrame().axes.transposed();
            block.part = part;
            block.frameInPart.origin = back * (p - part->globalFrame().origin);
            Matrix3::Multiply(back, axes, block.frameInPart.axes);
            part->blocks.push_back(&block);
        }
    }

    // The mechanism solver over the bodies and joints, initialised.
    bool Prepare()
    {
        kernel = std::make_unique<CKernel>(settings);
        std::vector<Atom*> list;
        std::vector<Part*> parts;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            list.push_back(&atoms[i]);
            parts.push_back(&bodies[i]);
        }
        kernel->SetAtoms(list, &groundAtom);
        kernel->SetParts(parts);
        kernel->SetGravity(&gravity);
        std::vector<VDCBase*> objects;
        for (RevoluteJoint& j : joints)
            objects.push_back(&j);
        kernel->SetEquations(objects);
        InstallCallbacks();
        return kernel->Init();
    }

    bool Run(std::int32_t method, double h, double duration, double tolerance = 1e-6, std::int32_t halvings = 0)
    {
        if (!Prepare())
            return false;
        integrator.Configure(method, h, 1e-6, 0.1, tolerance, tolerance, halvings);
        integrator.runDuration = duration;
        return integrator.Integrate();
    }

    void InstallCallbacks()
    {
        auto& c = integrator.callbacks;
        rigs::InstallKernelCallbacks(integrator, kernel);
        c.setState = [this](double, const DoubleArray& y, bool) {
            for (AtomRigid& atom : atoms)
                if (!atom.SetState(y.data()))
                    return false;
            return true;
        };
        c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
            for (AtomRigid& atom : atoms) {
                atom.GetState(y.data());
                atom.GetStateDerivative(dy.data());
            }
            return true;
        };
        c.correctImplicit = [this](double h, DoubleArray& estimate, double wp, double wv, std::int32_t& iterations,
                                   double measures[3]) {
            return kernel->CorrectImplicit(h, estimate, wp, wv, iterations, measures[0], measures[1], measures[2]);
        };
        rigs::InstallPrecisionCheck(integrator, kernel, settings);
        c.notifyStep = [this](bool committed) {
            if (committed && onStep)
                onStep();
        };
    }

    // Kinetic and potential energy of the bodies.
    double Energy() const
    {
        double e = 0;
        for (const Body& b : bodies)
            e += 0.5 * b.mass * dot(b.velocity(), b.velocity()) +
                 0.5 * b.inertia * dot(b.angularVelocity(), b.angularVelocity()) +
                 b.mass * g * b.globalFrame().origin.z;
        return e;
    }
};

constexpr double kRodInertia = 1.0 / 12;  // a uniform rod of 1 kg and 1 m about its centre

// N+1 cranks of 1 m hinged to the ground at x = 0 .. N, their tips joined by N couplers of 1 m, all
// uniform rods of 1 kg. φ is the cranks' angle from +x in the x-z plane. One coordinate: with
// J = (N+1)/3 + N and M = (N+1)/2 + N (the cranks turn about their pivots, the couplers translate),
// J·φ'' = -g·M·cos φ.
struct MultipleParallelogram : Linkage {
    int n;
    std::vector<Body*> cranks;
    MultipleParallelogram(int count, double phi, double rate) : n(count)
    {
        // A body turned by -φ about y has its x axis along the crank.
        const Vector3 u{std::cos(phi), 0, std::sin(phi)};
        const Vector3 du = Vector3{-std::sin(phi), 0, std::cos(phi)} * rate;
        for (int i = 0; i <= n; ++i) {
            const Vector3 pivot{double(i), 0, 0};
            Body& crank = AddBody(1, kRodInertia, pivot + u * 0.5, -phi, du * 0.5, {0, -rate, 0});
            AddJoint(groundBody, crank, pivot);
            cranks.push_back(&crank);
        }
        for (int i = 0; i < n; ++i) {
            Body& coupler = AddBody(1, kRodInertia, Vector3{i + 0.5, 0, 0} + u, 0, du, {});
            AddJoint(*cranks[static_cast<std::size_t>(i)], coupler, Vector3{double(i), 0, 0} + u);
            AddJoint(coupler, *cranks[static_cast<std::size_t>(i) + 1], Vector3{i + 1.0, 0, 0} + u);
        }
    }
    double CrankAngle() const
    {
        return std::atan2(cranks[0]->globalFrame().origin.z, cranks[0]->globalFrame().origin.x);
    }
    double Acceleration(double phi) const { return -g * ((n + 1) / 2.0 + n) * std::cos(phi) / ((n + 1) / 3.0 + n); }
};

}  // namespace linkage
