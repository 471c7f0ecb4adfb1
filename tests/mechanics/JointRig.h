// A joint's equation object on solver bodies for finite-difference checks: each body rides on its own
// rigid atom (in a random part frame), each block is attached at a given global frame of the design pose,
// and the bodies can be turned, moved and set moving with constant twists. The checks compare the
// Jacobian rows with central differences of the position errors, the velocity errors with the rates of
// the position errors, and the acceleration terms with the rates of the velocity errors less what the
// rows take from the attachment points' accelerations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace joint_rig {

inline Matrix3 Rot(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

inline Vector3 RandomVector(std::mt19937& g, double scale)
{
    std::uniform_real_distribution<double> d(-scale, scale);
    return {d(g), d(g), d(g)};
}

inline CoordinateFrame RandomFrame(std::mt19937& g) { return {RandomVector(g, 1.0), Rot(RandomVector(g, 2.0))}; }

struct Body {
    AtomRigid atom;
    Part part;
    CoordinateFrame pose;
    Vector3 velocity, omega;
};

// The derivative at 0 of a vector function by the five-point stencil.
template <class F>
std::vector<double> Rate(F f, double h = 1e-3)
{
    const std::vector<double> p2 = f(2 * h), p1 = f(h), m1 = f(-h), m2 = f(-2 * h);
    std::vector<double> out(p1.size());
    for (std::size_t e = 0; e < out.size(); ++e)
        out[e] = (-p2[e] + 8 * p1[e] - 8 * m1[e] + m2[e]) / (12 * h);
    return out;
}

template <class Object>
struct Rig {
    Object object;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<int> blockBody;

    // blockOf[i]: the body of block i; blockFrames[i]: its global frame at the design pose. The object is
    // made from the trailing arguments.
    template <class... Args>
    Rig(const std::vector<int>& blockOf, const std::vector<CoordinateFrame>& blockFrames, unsigned seed, Args&&... args)
        : object(std::forward<Args>(args)...), blockBody(blockOf)
    {
        std::mt19937 g(seed);
        int count = 0;
        for (int b : blockBody)
            count = std::max(count, b + 1);
        for (int k = 0; k < count; ++k) {
            auto b = std::make_unique<Body>();
            b->part.atom = &b->atom;
            b->part.indexInAtom = 0;
            b->part.Motion().frameInAtom = {RandomVector(g, 0.5), Rot(RandomVector(g, 1.0))};
            b->part.Motion().currentFrameInAtom = b->part.frameInAtom();
            b->atom.AddPart(&b->part);
            b->pose = RandomFrame(g);
            b->velocity = RandomVector(g, 1.0);
            b->omega = RandomVector(g, 1.5);
            bodies.push_back(std::move(b));
        }
        for (int i = 0; i < object.BodyCount(); ++i) {
            Body& b = BodyOf(i);
            VDCBodyBlock& block = object.Block(i);
            b.part.blocks.push_back(&block);
            block.part = &b.part;
            block.Rows().atomFrame =
                CoordinateFrame::Compose(CoordinateFrame::Inverse(b.pose), blockFrames[static_cast<std::size_t>(i)]);
            block.frameInPart =
                CoordinateFrame::Compose(CoordinateFrame::Inverse(b.part.frameInAtom()), block.Rows().atomFrame);
        }
        Apply();
    }

    Body& BodyOf(int block) { return *bodies[static_cast<std::size_t>(blockBody[static_cast<std::size_t>(block)])]; }
    int BodyCount() const { return static_cast<int>(bodies.size()); }

    // Turns body k by `angle` about the line through `point` along the unit `axis`.
    void Turn(int k, const Vector3& point, const Vector3& axis, double angle)
    {
        CoordinateFrame& p = bodies[static_cast<std::size_t>(k)]->pose;
        const Matrix3 r = Rot(axis * angle);
        p = {point + r * (p.origin - point), r * p.axes};
    }
    // Moves body k by `shift`.
    void Shift(int k, const Vector3& shift) { bodies[static_cast<std::size_t>(k)]->pose.origin += shift; }
    // Moves every body by one rigid motion.
    void MoveAll(const Vector3& rotation, const Vector3& shift)
    {
        for (auto& b : bodies)
            b->pose = CoordinateFrame::Compose({shift, Rot(rotation)}, b->pose);
    }
    // The poses reached after time t of the bodies' constant twists.
    void ApplyAt(double t)
    {
        for (auto& b : bodies) {
            b->atom.SetFrame({b->pose.origin + b->velocity * t, Rot(b->omega * t) * b->pose.axes});
            b->atom.SetVelocities(b->velocity, b->omega);
        }
    }
    void Apply() { ApplyAt(0); }

    std::vector<double> Errors(bool velocity)
    {
        EXPECT_TRUE(velocity ? object.ComputeVelocityErrors() : object.ComputePositionErrors());
        const auto& v = velocity ? object.velocityError : object.positionError;
        return {v.begin(), v.begin() + object.EquationCount()};
    }

    // The rate of the errors when body `body` moves along column c (global translation, or global
    // rotation about the atom origin; in atom axes when `local`).
    std::vector<double> Difference(int body, int c, bool local)
    {
        Body& b = *bodies[static_cast<std::size_t>(body)];
        const CoordinateFrame saved = b.pose;
        std::vector<double> out = Rate([&](double s) {
            b.pose = saved;
            Vector3 d;
            d.element(static_cast<std::uint8_t>(c % 3)) = s;
            if (c < 3)
                b.pose.origin += local ? b.pose.axes * d : d;
            else
                b.pose.axes = local ? b.pose.axes * Rot(d) : Rot(d) * b.pose.axes;
            Apply();
            return Errors(false);
        });
        b.pose = saved;
        Apply();
        return out;
    }
};

// Every global row (summed over the body's blocks, moved to the atom origin) against the differences.
template <class Object>
void ExpectGlobalRowsMatchDifferences(Rig<Object>& r, double tolerance, const std::string& label)
{
    ASSERT_TRUE(r.object.ComputeJacobian()) << label;
    for (int body = 0; body < r.BodyCount(); ++body) {
        const Vector3 o = r.bodies[static_cast<std::size_t>(body)]->pose.origin;
        for (int c = 0; c < 6; ++c) {
            const std::vector<double> fd = r.Difference(body, c, false);
            for (int e = 0; e < r.object.EquationCount(); ++e) {
                double row = 0;
                for (int k = 0; k < r.object.BodyCount(); ++k) {
                    if (r.blockBody[static_cast<std::size_t>(k)] != body)
                        continue;
                    const double* g = r.object.Block(k).GlobalRow(e);
                    const Vector3 t{g[0], g[1], g[2]}, rot{g[3], g[4], g[5]};
                    const Vector3 full = c < 3 ? t : rot + cross(r.object.Block(k).globalPoint() - o, t);
                    row += full.element(static_cast<std::uint8_t>(c % 3));
                }
                EXPECT_NEAR(row, fd[static_cast<std::size_t>(e)], tolerance)
                    << label << " equation " << e << " body " << body << " column " << c;
            }
        }
    }
}

// Every atom row (summed over the body's blocks) against moves in the atom's own axes.
template <class Object>
void ExpectAtomRowsMatchDifferences(Rig<Object>& r, double tolerance, const std::string& label)
{
    ASSERT_TRUE(r.object.ComputeJacobian()) << label;
    for (int body = 0; body < r.BodyCount(); ++body)
        for (int c = 0; c < 6; ++c) {
            const std::vector<double> fd = r.Difference(body, c, true);
            for (int e = 0; e < r.object.EquationCount(); ++e) {
                double row = 0;
                for (int k = 0; k < r.object.BodyCount(); ++k)
                    if (r.blockBody[static_cast<std::size_t>(k)] == body)
                        row += r.object.Block(k).AtomRow(e)[c];
                EXPECT_NEAR(row, fd[static_cast<std::size_t>(e)], tolerance)
                    << label << " equation " << e << " body " << body << " column " << c;
            }
        }
}

template <class Object>
void ExpectVelocityErrorsAreRates(Rig<Object>& r, const std::string& label)
{
    const std::vector<double> v = r.Errors(true);
    const std::vector<double> rate = Rate([&](double t) {
        r.ApplyAt(t);
        return r.Errors(false);
    });
    r.Apply();
    for (std::size_t e = 0; e < v.size(); ++e)
        EXPECT_NEAR(v[e], rate[e], 1e-8) << label << " equation " << e;
}

// With constant atom twists the attachment points accelerate by ω × (ω × r); the rows carry that share,
// the acceleration term the rest of the velocity errors' rate.
template <class Object>
void ExpectAccelerationTermsCompleteTheRates(Rig<Object>& r, const std::string& label)
{
    ASSERT_TRUE(r.object.ComputeJacobian()) << label;
    ASSERT_TRUE(r.object.ComputeAccelerationTerms()) << label;
    const int n = r.object.EquationCount();
    std::vector<double> expected(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) {
        double pointShare = 0;
        for (int k = 0; k < r.object.BodyCount(); ++k) {
            const Body& b = r.BodyOf(k);
            const Vector3 arm = r.object.Block(k).globalPoint() - b.pose.origin;
            const Vector3 a = cross(b.omega, cross(b.omega, arm));
            const double* row = r.object.Block(k).GlobalRow(e);
            pointShare += row[0] * a.x + row[1] * a.y + row[2] * a.z;
        }
        expected[static_cast<std::size_t>(e)] = r.object.accelerationTerm[static_cast<std::size_t>(e)] + pointShare;
        EXPECT_EQ(r.object.accelerationOffset[static_cast<std::size_t>(e)], 0.0) << label;
    }
    const std::vector<double> rate = Rate([&](double t) {
        r.ApplyAt(t);
        return r.Errors(true);
    });
    r.Apply();
    for (std::size_t e = 0; e < expected.size(); ++e)
        EXPECT_NEAR(expected[e], rate[e], 1e-7) << label << " equation " << e;
}

}  // namespace joint_rig
