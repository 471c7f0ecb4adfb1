#include <gtest/gtest.h>

#include "base/Unit.h"
#include "model/core/ModelUnits.h"
#include "tests/model/core/CoreFixture.h"

namespace {

class ModelUnits : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        buildUnitSystems();
        store->MakeCurrent();
    }
    void TearDown() override
    {
        buildUnitSystems();  // drops the "user" system the edits added
        CoreTest::TearDown();
    }
};

// The model's record is the source of its units; the current system is the working copy of them.
TEST_F(ModelUnits, TheModelKeepsWhatItsStatementsSet)
{
    EXPECT_FALSE(SelectModelUnitSystem(*root, "no such system"));
    EXPECT_EQ(ModelUnitSystemOf(*root), nullptr);

    ASSERT_TRUE(SelectModelUnitSystem(*root, "CGS"));
    ASSERT_NE(ModelUnitSystemOf(*root), nullptr);
    EXPECT_EQ(ModelUnitSystemOf(*root)->name(), "CGS");
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");

    SetModelUnitText(*root, kQuantityLength, "mm");
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(kQuantityLength), "mm");
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "mm");
    SetModelUnitText(*root, kQuantityCount + 1, "m");  // no such quantity: nothing changes
    EXPECT_EQ(ModelUnitSystemOf(*root)->texts(), currentUnitSystem()->texts());

    // A system with a unit of the model's own is the user's; the predefined one keeps its units and its
    // name, so that choosing it again gives it whole.
    EXPECT_EQ(ModelUnitSystemOf(*root)->name(), "user");
    EXPECT_EQ(currentUnitSystem()->name(), "user");
    ASSERT_TRUE(SelectModelUnitSystem(*root, "CGS"));
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "cm");
    SetModelUnitText(*root, kQuantityLength, "mm");

    // Choosing another working system changes the copy only.
    selectUnitSystem("SI");
    EXPECT_EQ(ModelUnitSystemOf(*root)->name(), "user");
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(kQuantityLength), "mm");
}

// The user's unit edits are the current model's: its record follows them.
TEST_F(ModelUnits, UserUnitsReachTheCurrentModel)
{
    ASSERT_TRUE(SelectModelUnitSystem(*root, "SI"));
    ASSERT_TRUE(dmsObjectStore::SetUserUnit(kQuantityLength, "km"));
    ASSERT_NE(ModelUnitSystemOf(*root), nullptr);
    EXPECT_EQ(ModelUnitSystemOf(*root)->name(), "user");
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(kQuantityLength), "km");
    // A refused edit leaves the model's units alone.
    EXPECT_FALSE(dmsObjectStore::SetUserUnit(kQuantityLength, "kg"));
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(kQuantityLength), "km");
}

}  // namespace
