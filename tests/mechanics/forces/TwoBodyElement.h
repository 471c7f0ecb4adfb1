// A force element between two bodies read from model text, with the bodies placed and moved as the
// solver would before it evaluates the element.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Rotation.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/values/ModelValues.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace twobody {

// Two bodies and the geometry the elements are built on; a test appends its element "S".
inline const std::string kGeometry = R"(
body B1 = body();
body B2 = body();
point P0 = point(0 [m], 0 [m], 0 [m]);
point P1 = point(0 [m], 0 [m], 0 [m]);
point P2 = point(0.5 [m], 0.2 [m], 0 [m]);
point P3 = point(0.3 [m], 0.4 [m], 0 [m]);
vector V = vector(1, 0, 0);
vector VY = vector(0, 1, 0);
vector VZ = vector(0, 0, 1);
)";

struct Pose {
    Vector3 shift;                       // of body 2
    Matrix3 turn = Matrix3::identity();  // of body 2
    Vector3 v1, v2, w1, w2;              // velocities of the bodies' origins and angular velocities
};

struct Element {
    ReadModel model;
    dmsForceElement* element = nullptr;
    dmsBody* b1 = nullptr;
    dmsBody* b2 = nullptr;

    // Reads the geometry, the extra statements and the element "S"; the read's error code.
    int Read(const std::string& statements)
    {
        const int rc = model.Read(kGeometry + statements);
        if (rc == 0) {
            element = dynamic_cast<dmsForceElement*>(model.root->FindChild("S"));
            b1 = dynamic_cast<dmsBody*>(model.root->FindChild("B1"));
            b2 = dynamic_cast<dmsBody*>(model.root->FindChild("B2"));
        }
        return rc;
    }

    void Place(const Pose& p)
    {
        b1->Motion().globalFrame = CoordinateFrame{};
        b2->Motion().globalFrame = CoordinateFrame{};
        b2->Motion().globalFrame.origin = p.shift;
        b2->Motion().globalFrame.axes = p.turn;
        b1->Motion().velocity = p.v1;
        b1->Motion().angularVelocity = p.w1;
        b2->Motion().velocity = p.v2;
        b2->Motion().angularVelocity = p.w2;
        element->UpdateAttachmentPoints();
        element->Block(0).SetVelocities(p.v1, p.w1);
        if (element->BodyCount() > 1)
            element->Block(1).SetVelocities(p.v2, p.w2);
    }

    bool Evaluate(const Pose& p = {})
    {
        Place(p);
        return element->ComputeForces();
    }

    const Wrench& On(int body) const { return element->Block(body).appliedWrench(); }

    // The numerical force derivatives at the current state.
    void Differentiate()
    {
        BlockSparseMatrix P;
        BlockSparseMatrix V;
        ASSERT_TRUE(element->SupportsImplicit());
        ASSERT_TRUE(element->PrepareForceJacobian(P, V));
        ASSERT_TRUE(element->ComputeForceJacobian());
    }
};

inline void ExpectVector(const Vector3& actual, const Vector3& expected, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

inline void ExpectMatrix3(const DenseMatrix& m, int row, int col, const Matrix3& expected, double tol,
                          const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m(row + i, col + j), expected.element(i, j), tol) << what << " " << i << j;
}

// A turn about the axis by the angle.
inline Matrix3 Turn(const Vector3& axis, double angle)
{
    Matrix3 m;
    rotationVectorToMatrix(angle * axis, m);
    return m;
}

}  // namespace twobody
