// Kinetic energy of the model's bodies: translation and rotation against 1/2 m v^2 + 1/2 J w^2, node parts
// of flexible atoms left out, and a model with flexible bodies refused rather than under-counted.
#include <gtest/gtest.h>

#include "mechanics/sensors/dmsKineticEnergy.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/Part.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A body with a given mass and inertia about its centre, at the origin of its frame.
class RigidBody : public dmsPassport, public Part {
public:
    RigidBody(double mass, double izz) : dmsPassport(typecode::BODY, 1), mass_(mass), izz_(izz) {}
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass_;
        out.Ixx = out.Iyy = out.Izz = izz_;
    }

private:
    double mass_;
    double izz_;
};

class KineticEnergyTest : public ModelStoreTest {
protected:
    RigidBody* AddBody(double mass, double izz)
    {
        auto* body = new RigidBody(mass, izz);
        root->AddChild(body, true, true);
        store->modelLists.bodies.push_back(body);
        return body;
    }
};

TEST_F(KineticEnergyTest, TranslationAndRotation)
{
    auto* moving = AddBody(3.0, 0.0);
    moving->Motion().velocity = {2.0, 0.0, 0.0};
    auto* spinning = AddBody(1.0, 0.5);
    spinning->Motion().angularVelocity = {0.0, 0.0, 2.0};
    auto* node = AddBody(10.0, 1.0);
    node->Motion().velocity = {1.0, 1.0, 1.0};
    node->partKind = Part::FlexNode;
    AddBody(5.0, 1.0);  // at rest

    auto* energy = new dmsKineticEnergy();
    root->AddChild(energy, true, true);
    CurrentCalcStamps()->MarkLevelChanged(3);
    double e = 0.0;
    ASSERT_TRUE(energy->Value(e));
    // 1/2 3 2^2 + 1/2 0.5 2^2
    EXPECT_NEAR(e, 6.0 + 1.0, 1e-12);
    EXPECT_EQ(energy->UpdateLevel(), 3);
    EXPECT_EQ(energy->CollectDependencies().second.size(), 4u);

    store->modelLists.flexBodies.push_back(node);
    CurrentCalcStamps()->MarkLevelChanged(3);
    EXPECT_FALSE(energy->Value(e));
    store->modelLists.flexBodies.clear();
    store->modelLists.bodies.clear();
}

}  // namespace
