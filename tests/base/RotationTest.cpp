/*
 * Checks conversions between axis pairs, quaternions, matrices and rotation vectors, the time
 * derivatives of a rotation vector, angle helpers and coordinate frames. Many expected values come
 * by another route than the tested function: the closed formula in axisAngle, finite differences,
 * or a conversion there and back. Matrices act on column vectors, so in a product the right factor
 * turns first. The expectNear overloads compare element by element with an absolute tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/CalcSettings.h"
#include "base/Rotation.h"

namespace {

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const Matrix3& a, const Matrix3& b, double tol)
{
    // Elements are stored row by row: element 5 is row 1, column 2, counted from zero.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

Matrix3 columns(const Vector3& x, const Vector3& y, const Vector3& z)
{
    Matrix3 m;
    m.setColumn(0, x);
    m.setColumn(1, y);
    m.setColumn(2, z);
    return m;
}

// An independent closed form: the rotation by angle a about the unit axis n.
Matrix3 axisAngle(Vector3 n, double a)
{
    // For n = (0, 0, 1) the rows become (c, -s, 0), (s, c, 0), (0, 0, 1).
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    return Matrix3{{t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y, t * n.x * n.y + s * n.z,
                    t * n.y * n.y + c, t * n.y * n.z - s * n.x, t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x,
                    t * n.z * n.z + c}};
}

}  // namespace

TEST(Rotation, FrameFromTwoVectors)
{
    const Vector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    struct Case {
        int order;
        Vector3 first, second;
        Matrix3 expected;
    };
    // The order names the column that takes the first vector and the one that leans toward the
    // second: 0 is x, y; 1 is x, z; 2 is y, z; 3 is y, x; 4 is z, x; 5 is z, y. The remaining
    // column makes the frame right-handed: order 1 with X and Y has x = X and z = Y, so y = z
    // cross x = -Z. Any other order overwrites the output with a default Matrix3.
    const Case cases[] = {
        {0, X, Y, Matrix3::identity()},
        {1, X, Y, columns(X, -Z, Y)},
        {0, X, Vector3{2, 0, 0}, Matrix3::identity()},     // parallel: falls back to the y axis
        {0, Y, Vector3{0, 3, 0}, columns(Y, X, -Z)},       // parallel to y: falls back to the x axis
        {0, X, Vector3{1, 5e-9, 0}, Matrix3::identity()},  // a cross product of 5e-9 counts as zero
        {2, Y, Z, Matrix3::identity()},
        {3, Y, X, Matrix3::identity()},
        {4, Z, X, Matrix3::identity()},
        {5, Z, Y, Matrix3::identity()},
        {6, X, Y, Matrix3{}},
        {-1, X, Y, Matrix3{}},
    };
    for (const auto& c : cases) {
        Matrix3 out = Matrix3::identity();
        rotationFromTwoVectors(c.order, c.first, c.second, out);
        expectNear(out, c.expected, 1e-15);
    }
    // a general pair: the first axis kept exactly, the second in the plane toward the given side
    const Vector3 f = Vector3{1, 2, 2} * (1.0 / 3.0);
    // Order 4 makes f the z column. The x column is (1, 0, 0) less its part along f, which is (8,
    // -2, -2) / 9 before scaling, hence the positive x checked below.
    Matrix3 out;
    rotationFromTwoVectors(4, f, Vector3{1, 0, 0}, out);
    expectNear(out.column(2), f, 1e-15);
    EXPECT_GT(out.column(0).x, 0);
    EXPECT_NEAR(dot(out.column(0), out.column(1)), 0, 1e-15);
    // The triple product is 1 for a right-handed frame and would be -1 for a mirrored one.
    EXPECT_NEAR(dot(cross(out.column(0), out.column(1)), out.column(2)), 1, 1e-15);
    // a zero first vector gives a usable matrix, not NaNs
    rotationFromTwoVectors(0, Vector3{}, Y, out);
    EXPECT_EQ(out, Matrix3::identity());
}

TEST(Rotation, QuaternionsAndMatricesAgree)
{
    struct Case {
        Vector3 axis;
        double angle;
    };
    // At a half turn w is about zero, so a conversion that divides by w breaks down; each axis has
    // such a case because a different component is then the large one.
    const Case cases[] = {
        {{0, 0, 1}, 0.3},
        {{1, 0, 0}, 3.0},
        {{0, 1, 0}, kPi},
        {{0, 0, 1}, kPi},
        {{1, 0, 0}, kPi},
        {Vector3{1, -2, 2} * (1.0 / 3), 2.5},
        {Vector3{1, 1, 0} * std::sqrt(0.5), 0.0},
    };
    for (const auto& c : cases) {
        const Quaternion q{std::cos(c.angle / 2), c.axis.x * std::sin(c.angle / 2), c.axis.y * std::sin(c.angle / 2),
                           c.axis.z * std::sin(c.angle / 2)};
        Matrix3 m;
        quaternionToMatrix(q, m);
        expectNear(m, axisAngle(c.axis, c.angle), 1e-15);
        Quaternion back;
        matrixToQuaternion(m, back);
        // q and -q are the same rotation, and the conversion may return either. A negative dot
        // product means the opposite one came back, so its sign is turned before comparing.
        const double sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0 ? -1 : 1;
        EXPECT_NEAR(sign * back.w, q.w, 1e-15);
        EXPECT_NEAR(sign * back.x, q.x, 1e-15);
        EXPECT_NEAR(sign * back.y, q.y, 1e-15);
        EXPECT_NEAR(sign * back.z, q.z, 1e-15);
    }
}

TEST(Rotation, ElementaryAxes)
{
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        Matrix3 m;
        axisRotationMatrix(axis, 0.7, m);
        expectNear(m, axisAngle(axes[axis], 0.7), 1e-15);
    }
    Matrix3 untouched = Matrix3::identity();
    // An axis index outside 0 to 2 leaves the matrix as it was, unlike an unknown order in
    // rotationFromTwoVectors.
    axisRotationMatrix(3, 0.7, untouched);
    EXPECT_EQ(untouched, Matrix3::identity());
}

TEST(Rotation, RotationVectors)
{
    Matrix3 m;
    rotationVectorToMatrix(Vector3{0, 0, kPi / 2}, m);
    expectNear(m * Vector3{1, 0, 0}, Vector3{0, 1, 0}, 1e-15);
    rotationVectorToMatrix(Vector3{1e-13, 0, 0}, m);  // the series
    expectNear(m, axisAngle({1, 0, 0}, 1e-13), 1e-25);

    // Each length is below pi. Beyond that a shorter vector gives the same matrix, and the way
    // back need not return r.
    const Vector3 cases[] = {
        {0.1, -0.2, 0.3}, {0, 0, 3.0}, {2.0, 1.0, -1.5}, {1e-9, 0, 0}, {0, 0, 0}, {-1.2, 0.4, 0.1}, {0, 0, kPi - 1e-9},
    };
    for (const auto& r : cases) {
        rotationVectorToMatrix(r, m);
        const double a = length(r);
        // A zero vector has no direction, and 1 / a would divide by zero.
        if (a > 0)
            expectNear(m, axisAngle(r * (1 / a), a), 1e-14);
        Vector3 back;
        matrixToRotationVector(m, back);
        expectNear(back, r, 1e-8);
    }
    rotationVectorToMatrix(Vector3{0, 0, kPi - 1e-9}, m);
    Vector3 back;
    matrixToRotationVector(m, back);
    EXPECT_NEAR(back.z, kPi - 1e-9, 1e-8);
    // a half turn: the angle is pi, whatever the sign of the axis
    axisRotationMatrix(0, kPi, m);
    matrixToRotationVector(m, back);
    EXPECT_NEAR(std::fabs(back.x), kPi, 1e-12);
    // Both values fit angle / sin(angle / 2) taken as a function of cos(angle / 2): at 1 the angle
    // is zero and the limit is 2, at 0 it is pi and the divisor is 1.
    EXPECT_NEAR(rotationVectorScale(1.0), 2.0, 1e-15);
    EXPECT_NEAR(rotationVectorScale(0.0), kPi, 1e-15);
}

TEST(Rotation, RatesMatchFiniteDifferences)
{
    // r(t) for a body turning with a constant angular velocity w from R0: R(t) = exp([w]t) R0.
    const Vector3 w{0.3, -0.5, 0.8};
    const Vector3 e{0.2, 0.1, -0.4};
    const Vector3 starts[] = {{0.2, 0.1, -0.3}, {1.0, 2.0, 0.5}, {0, 0, 0}};
    for (const auto& r0 : starts) {
        Matrix3 R0;
        rotationVectorToMatrix(r0, R0);
        auto at = [&](double t) {
            // angular velocity w + e t: integrate exactly enough for a check by many small steps
            Matrix3 R = R0;
            const int n = 2000;
            const double h = t / n;
            for (int i = 0; i < n; ++i) {
                // The velocity is taken at the middle of the step, which gives its exact mean
                // since it is linear in time. For a negative t, h is negative too and the loop
                // steps backward.
                const double tm = (i + 0.5) * h;
                Matrix3 step;
                rotationVectorToMatrix((w + e * tm) * h, step);
                // The step goes on the left because w and e are given in the fixed axes, not the
                // body's.
                R = step * R;
            }
            Vector3 r;
            matrixToRotationVector(R, r);
            return r;
        };
        const double h = 1e-3;
        const Vector3 rp = at(h), rm = at(-h);
        Vector3 rate;
        rotationVectorRate(r0, w, rate);
        expectNear(rate, (rp - rm) * (1 / (2 * h)), 1e-5);
        Vector3 acc;
        rotationVectorAcceleration(r0, w, e, acc);
        // The second difference uses r0 as the value at t = 0. Dividing by h * h = 1e-6 magnifies
        // rounding a million times, hence the wider tolerance.
        expectNear(acc, (rp + rm - 2 * r0) * (1 / (h * h)), 1e-3);
    }
    Vector3 out;
    rotationVectorRate(Vector3{}, w, out);
    expectNear(out, w, 1e-15);
    rotationVectorAcceleration(Vector3{}, w, e, out);
    expectNear(out, e, 1e-15);
    // A full turn is the identity again, and the general formula has a pole there; the rate
    // expected is w, as at zero.
    rotationVectorRate(Vector3{0, 0, kTwoPi}, w, out);
    expectNear(out, w, 1e-12);
}

TEST(Rotation, Angles)
{
    struct Normalised {
        double in, out;
    };
    const Normalised normalised[] = {
        {3 * kPi, kPi}, {-3 * kPi, -kPi}, {7, 7 - kTwoPi},   {kPi, kPi},
        {-kPi, -kPi},   {0, 0},           {-7, -7 + kTwoPi}, {1e6, std::remainder(1e6, kTwoPi)},
    };
    for (const auto& c : normalised)
        EXPECT_NEAR(normalizeAngle(c.in), c.out, 1e-9) << c.in;
    EXPECT_EQ(normalizeAngle(3 * kPi), kPi);
    // Taking off full turns in a loop would never end for infinity; it is returned as it is.
    EXPECT_TRUE(std::isinf(normalizeAngle(INFINITY)));

    struct Difference {
        double a, b, d;
    };
    // The result is b - a brought into the range of a half turn either way: from 3 to -3 is -6,
    // plus a full turn about 0.283.
    const Difference differences[] = {
        {kPi, -kPi, 0}, {0.1, -0.1, -0.2}, {3, -3, kTwoPi - 6}, {-3, 3, 6 - kTwoPi}, {1, 1 + 1e-13, 0}, {0, kPi, kPi},
    };
    for (const auto& c : differences)
        EXPECT_NEAR(angleDifference(c.a, c.b), c.d, 1e-12) << c.a << " " << c.b;

    const Vector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    EXPECT_NEAR(signedAngle(X, Y, Z), kPi / 2, 1e-15);
    EXPECT_NEAR(signedAngle(X, Y, -Z), -kPi / 2, 1e-15);
    // Opposite vectors have a zero cross product and so no side to take a sign from; the result is
    // plus pi.
    EXPECT_EQ(signedAngle(X, -X, Z), kPi);
    EXPECT_EQ(signedAngle(X, X * 2, Z), 0);
    EXPECT_EQ(signedAngle(Vector3{}, Y, Z), 0);
    EXPECT_NEAR(angleBetween(X, Vector3{1, 1, 0}), kPi / 4, 1e-15);
    EXPECT_EQ(angleBetween(X, -X * 3), kPi);
    EXPECT_EQ(angleBetween(X, X), 0);
    EXPECT_EQ(angleBetween(Vector3{}, X), 0);
}

TEST(Frames, ComposeInverseAndCompare)
{
    CoordinateFrame f;
    f.origin = {1, 2, 3};
    axisRotationMatrix(2, 0.5, f.axes);
    CoordinateFrame g;
    g.origin = {-1, 0, 4};
    axisRotationMatrix(0, -1.1, g.axes);
    const Vector3 p{0.3, -0.7, 2};
    const CoordinateFrame h = CoordinateFrame::Compose(f, g);
    expectNear(h.toGlobal(p), f.toGlobal(g.toGlobal(p)), 1e-14);
    const CoordinateFrame round = CoordinateFrame::Compose(f, CoordinateFrame::Inverse(f));
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(round, 1e-14));
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(h, h, 0));
    CoordinateFrame moved = h;
    moved.origin.x += 1e-9;
    EXPECT_FALSE(CoordinateFrame::NearlyEqual(h, moved, 0));
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(h, moved, 1e-8));
    // Comparisons with NaN are false, so a test for "difference greater than tolerance" would let
    // this element pass as equal.
    moved.axes.m[4] = NAN;
    EXPECT_FALSE(CoordinateFrame::NearlyEqual(h, moved, 1));
    CoordinateFrame nearIdentity;
    nearIdentity.origin.x = 1e-9;
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(nearIdentity, 1e-8));
    nearIdentity.axes.m[8] = 1 + 2e-8;
    EXPECT_FALSE(CoordinateFrame::IsNearIdentity(nearIdentity, 1e-8));

    Vector3 v{1, 2, 3};
    v.element(1) = 5;
    EXPECT_EQ(v.y, 5);
    // 257 is 256 + 1, so the cast leaves index 1, the y element.
    EXPECT_EQ(v.element(static_cast<std::uint8_t>(257)), 5);  // only the low 8 bits count
}
