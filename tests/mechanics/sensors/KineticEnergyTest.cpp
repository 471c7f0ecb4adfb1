// Kinetic energy of the model's bodies: translation and rotation against 1/2 m v^2 + 1/2 J w^2, node parts
// of flexible atoms left out, a flexible body counted with its modes, and a flexible body that is no atom
// refused rather than under-counted.
#include <gtest/gtest.h>

#include "mechanics/sensors/dmsKineticEnergy.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomFlexData.h"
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

// A flexible body of mass 2 kg, inertia diag(1, 2, 3) about its centre at the origin and one mode of unit
// modal mass that is not coupled to the rigid motion.
class FlexibleBody : public dmsPassport, public AtomFlex {
public:
    FlexibleBody() : dmsPassport(typecode::BODY, 1)
    {
        data_.n = 1;
        data_.mass = 2.0;
        data_.J0[0] = 1.0, data_.J0[1] = 2.0, data_.J0[2] = 3.0;
        data_.P0.assign(1, Vector3{});
        data_.A.assign(1, Vector3{});
        data_.B.assign(1, Vector3{});
        data_.C.assign(1, Matrix3{});
        data_.K.assign(1, Matrix3{});
        data_.V.assign(1, Vector3{});
        data_.W.assign(1, Matrix3{});
        data_.modalStiffness = DoubleArray(1);
        data_.modalStiffness[0] = 4.0;
        data_.modalDampingCoefficients = DoubleArray(1);
        modalData = &data_;
        SetInitialFrame({});
    }

private:
    AtomFlexData data_;
};

// A model with a flexible body: the rigid bodies' 1/2 m v^2 and the flexible body's
// 1/2 m v^2 + 1/2 w.J w + 1/2 qdot^2.
TEST_F(KineticEnergyTest, FlexibleBodiesAreSummedWithTheirModes)
{
    auto* moving = AddBody(3.0, 0.0);
    moving->Motion().velocity = {2.0, 0.0, 0.0};
    auto* flexible = new FlexibleBody();
    root->AddChild(flexible, true, true);
    store->modelLists.flexBodies.push_back(flexible);
    const double rate = 0.5;
    flexible->SetVelocitiesAndModes({0.1, 0.0, 0.0}, {0.3, 0.2, 0.1}, &rate);

    auto* energy = new dmsKineticEnergy();
    root->AddChild(energy, true, true);
    CurrentCalcStamps()->MarkLevelChanged(3);
    double e = 0.0;
    ASSERT_TRUE(energy->Value(e));
    EXPECT_NEAR(e, 6.0 + 0.5 * 2.0 * 0.01 + 0.5 * (1.0 * 0.09 + 2.0 * 0.04 + 3.0 * 0.01) + 0.5 * rate * rate, 1e-12);
    store->modelLists.flexBodies.clear();
    store->modelLists.bodies.clear();
}

}  // namespace
