// The mass-inertia reference: every mass query answered by its target, the saved mass skipped on
// restore, and refusals for a missing target or a chain of references that returns to itself.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/mass/dmsMIPRef.h"
#include "model/core/TypeCodes.h"
#include "tests/geometry/construction/ConstructionFixture.h"

namespace {

// A mass of 2.5 kg centred at (1, 2, 3) in its own axes, with a diagonal inertia, at the origin.
class FixedMass : public dmsMIP {
public:
    FixedMass() : dmsMIP(methodcode::DEFINE, 0) {}

protected:
    bool UpdateCurrentMass() override
    {
        mass_ = 2.5;
        centre_ = {1, 2, 3};
        inertia_.xx = 4;
        inertia_.yy = 5;
        inertia_.zz = 6;
        return true;
    }
};

using MIPReference = ConstructionTest;

TEST_F(MIPReference, MassQueriesGoToTheTarget)
{
    auto* target = Make<FixedMass>("m");
    ASSERT_TRUE(target->Verify());
    auto* ref = Make<dmsMIPRef>("r");
    ref->SetParam(0, target);
    ASSERT_TRUE(ref->Verify());
    EXPECT_EQ(ref->Target(), target);
    EXPECT_EQ(ref->Mass(), 2.5);
    EXPECT_EQ(ref->InitialMass(), 2.5);

    // In a frame moved by (1, 0, 0): the centre is (0, 2, 3), the inertia as it was.
    CoordinateFrame frame;
    frame.origin = {1, 0, 0};
    const MassInertia m = ref->MassInertiaIn(frame);
    EXPECT_EQ(m.mass, 2.5);
    EXPECT_DOUBLE_EQ(m.cx, 0.0);
    EXPECT_DOUBLE_EQ(m.cy, 2.0);
    EXPECT_DOUBLE_EQ(m.cz, 3.0);
    EXPECT_DOUBLE_EQ(m.Ixx, 4.0);
    EXPECT_DOUBLE_EQ(m.Izz, 6.0);
}

TEST_F(MIPReference, TheSavedMassIsTheTargetsAndIsSkippedOnRestore)
{
    auto* target = Make<FixedMass>("m");
    ASSERT_TRUE(target->Verify());
    auto* ref = Make<dmsMIPRef>("r");
    ref->SetParam(0, target);
    ASSERT_TRUE(ref->Verify());
    std::vector<std::uint8_t> state;
    ref->SaveState(state);
    const std::vector<std::uint8_t> mass{0, 0, 0, 0, 0, 0, 0x04, 0x40};  // 2.5, little-endian
    EXPECT_EQ(state, mass);

    std::vector<std::uint8_t> other(9, 0);  // a zero mass, then one more byte
    std::size_t offset = 0;
    ref->RestoreState(other, offset);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(ref->Mass(), 2.5);
    EXPECT_THROW(ref->RestoreState(other, offset), std::runtime_error);
}

TEST_F(MIPReference, AMissingTargetOrAChainBackToItselfFailsWithoutEndlessRecursion)
{
    auto* alone = Make<dmsMIPRef>("alone");
    EXPECT_FALSE(alone->Verify());
    EXPECT_EQ(alone->Mass(), 0.0);

    auto* first = Make<dmsMIPRef>("first");
    auto* second = Make<dmsMIPRef>("second");
    second->SetParam(0, first);
    EXPECT_FALSE(second->Verify());
    first->SetParam(0, second);
    EXPECT_FALSE(first->Verify());
    EXPECT_EQ(first->Mass(), 0.0);
    EXPECT_EQ(first->MassInertiaIn(CoordinateFrame{}).mass, 0.0);

    auto* self = Make<dmsMIPRef>("self");
    self->SetParam(0, self);
    EXPECT_FALSE(self->Verify());
}

}  // namespace
