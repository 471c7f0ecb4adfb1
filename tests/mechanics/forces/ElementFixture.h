// A force element read from model text with its bodies, and a small fake state: each body placed
// and moved as the solver would, then the element evaluated. Helpers for the wrenches it writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Rotation.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

// Its own namespace: the two-body fixture (TwoBodyElement.h) has an Element of its own.
namespace textelement {

struct BodyPose {
    Vector3 origin{};
    Vector3 rotation{};  // rotation vector of the body's axes
    Vector3 velocity{};
    Vector3 angularVelocity{};
};

struct Element {
    ReadModel model;
    dmsForceElement* element = nullptr;
    std::vector<dmsBody*> bodies;

    // Reads the text and finds the element "S" and the bodies B1, B2, ...; the read's error code.
    int Read(const std::string& text)
    {
        const int rc = model.Read(text);
        bodies.clear();
        if (rc == 0) {
            element = dynamic_cast<dmsForceElement*>(model.root->FindChild("S"));
            for (int i = 1; i <= 4; ++i)
                if (auto* b = dynamic_cast<dmsBody*>(model.root->FindChild("B" + std::to_string(i))))
                    bodies.push_back(b);
        }
        return rc;
    }

    // Places the bodies (missing poses: at rest at the design position), then evaluates.
    bool Evaluate(const std::vector<BodyPose>& poses = {})
    {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const BodyPose pose = i < poses.size() ? poses[i] : BodyPose{};
            bodies[i]->Motion().globalFrame = CoordinateFrame{};
            bodies[i]->Motion().globalFrame.origin = pose.origin;
            rotationVectorToMatrix(pose.rotation, bodies[i]->Motion().globalFrame.axes);
            bodies[i]->Motion().velocity = pose.velocity;
            bodies[i]->Motion().angularVelocity = pose.angularVelocity;
        }
        element->UpdateAttachmentPoints();
        for (int i = 0; i < element->BodyCount(); ++i) {
            const BodyPose pose = i < static_cast<int>(poses.size()) ? poses[static_cast<std::size_t>(i)] : BodyPose{};
            element->Block(i).SetVelocities(pose.velocity, pose.angularVelocity);
        }
        return element->ComputeForces();
    }

    const Wrench& On(int body) const { return element->Block(body).appliedWrench(); }
};

inline void ExpectVector(const Vector3& actual, const Vector3& expected, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

}  // namespace textelement
