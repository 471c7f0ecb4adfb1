// Aliases follow their object and protect their users from a change of kind; pairs name their
// members "first" and "second" and serve as the points of piecewise-linear functions.
#include <gtest/gtest.h>

#include "base/MessageLog.h"
#include "model/functions/dmsFunction.h"
#include "model/lists/dmsAlias.h"
#include "model/lists/dmsGroup.h"
#include "model/values/dmsPair.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

class AliasesAndPairs : public ReaderTest {};

TEST_F(AliasesAndPairs, AliasStandsForItsObject)
{
    ASSERT_EQ(Read("scalar a = 2;\nalias al = a;"), 0) << error.column;
    auto* alias = dynamic_cast<dmsAlias*>(Find("al"));
    ASSERT_NE(alias, nullptr);
    ASSERT_TRUE(alias->Verify());
    EXPECT_EQ(alias->GetTarget(), Find("a"));
    EXPECT_EQ(alias->GetTargetType(), typecode::SCALAR);
}

// A user that is no list would be left with an object of another kind: refused (16,94); a list takes
// any kind.
TEST_F(AliasesAndPairs, AliasRefusesAKindItsUsersCannotTake)
{
    for (const bool usedByList : {false, true}) {
        SetUp();
        const std::string user = usedByList ? "list L = list( al );" : "scalar u = al;";
        ASSERT_EQ(Read("scalar a = 2;\nstring s = \"x\";\nalias al = a;\n" + user), 0) << error.column;
        auto* alias = dynamic_cast<dmsAlias*>(Find("al"));
        ASSERT_NE(alias, nullptr);
        ASSERT_TRUE(alias->Verify());
        ASSERT_TRUE(alias->HasUsers()) << user;
        alias->SetParam(0, Find("s"));
        const auto mark = Mark();
        EXPECT_EQ(alias->Verify(), usedByList) << user;
        EXPECT_EQ(Logged(mark, 16, 94), !usedByList) << user;
        EXPECT_EQ(alias->GetTarget(), usedByList ? Find("s") : Find("a")) << user;
    }
}

TEST_F(AliasesAndPairs, DeclaredAliasOfAnUnnamedObjectIsRefused)
{
    ASSERT_EQ(Read("scalar a = 2;\nalias al = a;"), 0);
    auto* alias = dynamic_cast<dmsAlias*>(Find("al"));
    ASSERT_NE(alias, nullptr);
    auto* unnamed = new dmsValue(3.0);
    root->AddChild(unnamed, false, true);
    store->objectList.Append(unnamed);
    alias->SetParam(0, unnamed);
    const auto mark = Mark();
    EXPECT_FALSE(alias->Verify());
    EXPECT_TRUE(Logged(mark, 5, 85));
}

TEST_F(AliasesAndPairs, PairNamesItsMembersAndChecksReuseTheirAliases)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\npair p = ( a, b );"), 0) << error.column;
    auto* pair = dynamic_cast<dmsPair*>(Find("p"));
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->Verify());
    EXPECT_EQ(pair->FindChild("first")->GetTarget(), Find("a"));
    EXPECT_EQ(pair->FindChild("second")->GetTarget(), Find("b"));
    EXPECT_EQ(pair->GetRefText(), "( a , b )");

    const std::size_t children = pair->GetChildren().size();
    dmsPassport* firstAlias = pair->FindChild("first");
    pair->SetParam(1, Find("c"));
    ASSERT_TRUE(pair->Verify());
    EXPECT_EQ(pair->GetChildren().size(), children);
    EXPECT_EQ(pair->FindChild("first"), firstAlias);
    EXPECT_EQ(pair->FindChild("second")->GetTarget(), Find("c"));
}

TEST_F(AliasesAndPairs, PairsArePointsOfPiecewiseLinearFunctions)
{
    ASSERT_EQ(Read("function f = pieceLine( list( ( 0, 0 ), ( 1, 2 ), ( 3, 0 ) ) );"), 0) << error.column;
    auto* f = AsFunction(Find("f"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Verify());
    double y = 0;
    ASSERT_TRUE(f->Calc(&y, 0.5, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(y, 1.0);
    ASSERT_TRUE(f->Calc(&y, 2.0, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(y, 1.0);
}

// A group takes its members anew at every check; one holding an object without a fixable part (a
// scalar) cannot be fixed on a body.
TEST_F(AliasesAndPairs, GroupGathersItsMembers)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\ngroup g = group( list( a, b ) );"), 0) << error.column;
    auto* group = dynamic_cast<dmsGroup*>(Find("g"));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->Verify());
    EXPECT_EQ(group->Members(), (std::vector<dmsPassport*>{Find("a"), Find("b")}));
    EXPECT_FALSE(group->CanBeFixed());
    std::vector<dmsPassport*> groups;
    group->CollectByType(typecode::dmsGROUP, groups);
    EXPECT_EQ(groups, (std::vector<dmsPassport*>{group}));
}

}  // namespace
