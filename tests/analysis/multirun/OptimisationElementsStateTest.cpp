// A design variable whose check is refused keeps the values and objects of its last
// successful check.
#include <string>

#include "analysis/multirun/OptimisationElements.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

using OptimisationElementState = VectorCommandTest;

TEST_F(OptimisationElementState, ARefusedCheckKeepsTheAcceptedValues)
{
    ASSERT_TRUE(Load("scalar x0 = 800 [N/m];\nscalar sc = 2;\nscalar lo = 500 [N/m];\nscalar hi = 2000 [N/m];\n"
                     "scalar bad = 100 [N/m];\n"
                     "variable dv = designVariable(k, x0, sc, lowerBound = lo, upperBound = hi);\n"));
    auto* dv = dynamic_cast<dmsDesignVariable*>(store->FindByName("dv"));
    ASSERT_NE(dv, nullptr);
    ASSERT_TRUE(dv->Verify()) << Last();
    EXPECT_EQ(dv->lowerObject, store->FindByName("lo"));
    EXPECT_EQ(dv->scaleObject, store->FindByName("sc"));
    // An upper bound below the lower one is refused; the accepted bounds stay.
    dv->SetParam(4, store->FindByName("bad"));
    EXPECT_FALSE(dv->Verify());
    EXPECT_TRUE(LoggedCode(37, 122));
    EXPECT_DOUBLE_EQ(dv->upper, 2000.0);
    EXPECT_DOUBLE_EQ(dv->k, 2.0);
    EXPECT_EQ(dv->upperObject, store->FindByName("hi"));
}

}  // namespace
