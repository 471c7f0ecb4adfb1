// The run record: its named run settings and the atoms it owns for one prepared solver model.
#include <gtest/gtest.h>

#include <memory>

#include "solver/atoms/AtomRigid.h"
#include "solver/core/RunDriver.h"

namespace {

TEST(RunDriver, StartsWithTheDefaultRunSettings)
{
    const RunDriver driver;
    const DynamicsRunParameters& s = driver.runSettings;
    EXPECT_EQ(s.methodIndex, 0);
    EXPECT_EQ(s.step, 0.01);
    EXPECT_EQ(s.minStep, 0.0001);
    EXPECT_EQ(s.maxStep, 0.1);
    EXPECT_EQ(s.constantStep, 0.01);
    EXPECT_EQ(s.absTolerance, 0.001);
    EXPECT_EQ(s.relTolerance, 0.001);
    EXPECT_EQ(s.splitDegree, 4);
    EXPECT_EQ(s.minOutputInterval, 0.0);
    EXPECT_TRUE(s.outputBeforeEvent);
    EXPECT_TRUE(s.outputAfterEvent);
    EXPECT_EQ(s.outputStep, 1);
    EXPECT_EQ(s.interval, 1.0);
    EXPECT_TRUE(driver.prepared);
}

TEST(RunDriver, ListsRigidAtomsAndKeepsTheGroundApart)
{
    RunDriver driver;
    auto ground = std::make_unique<AtomRigid>();
    ground->ground = 1;
    AtomRigid& g = driver.AdoptRigidAtom(std::move(ground));
    AtomRigid& first = driver.AdoptRigidAtom(std::make_unique<AtomRigid>());
    AtomRigid& second = driver.AdoptRigidAtom(std::make_unique<AtomRigid>());
    EXPECT_EQ(driver.groundAtom.get(), &g);
    EXPECT_EQ(g.atomIndex, -1);
    EXPECT_EQ(first.atomIndex, 0);
    EXPECT_EQ(second.atomIndex, 1);
    ASSERT_EQ(driver.atoms.size(), 2u);
    EXPECT_EQ(driver.atoms[1], &second);
    driver.Clear();
    EXPECT_TRUE(driver.atoms.empty());
    EXPECT_EQ(driver.groundAtom, nullptr);
}

}  // namespace
