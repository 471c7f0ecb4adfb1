// A list fixed on a list of bodies through model text ("list Bs < (Ps);") sits element by element:
// element i on body i. The fixation follows either list when it is rebuilt, is refused whole when it
// cannot hold, and ends whole when one of the bodies goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/StartupWiring.h"
#include "model/lists/dmsEnumList.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class ListOnBodies : public JointTest {
protected:
    // The program wires the vocabulary to the objects at start-up: it looks into lists through it.
    static void SetUpTestSuite()
    {
        InstallObjectCoreHooks();
        JointTest::SetUpTestSuite();
    }

    IFixable* Part(const std::string& name) { return Find(name)->GetFixable(); }
    dmsEnumList* List(const std::string& name) { return dynamic_cast<dmsEnumList*>(Find(name)); }
    // Where each named object sits: the name of its body, "-" when it is free.
    std::vector<std::string> Places(const std::vector<std::string>& names)
    {
        std::vector<std::string> places;
        for (const std::string& name : names) {
            IFixable* part = Part(name);
            places.push_back(part && part->body ? part->body->GetName() : "-");
        }
        return places;
    }
    // The literal list of an enumerated list, item i replaced by the named object, and the list updated
    // as an edit does it.
    bool Replace(const std::string& list, int i, const std::string& name)
    {
        dmsEnumList* l = List(list);
        auto* literal = dynamic_cast<dmsList*>(l->GetParamRaw(0));
        return literal && literal->SetElement(i, Find(name)) && l->Update();
    }
    std::size_t Held(const std::string& body) { return dynamic_cast<dmsBodyClassic*>(Find(body))->Fixables().size(); }
};

TEST_F(ListOnBodies, EachElementSitsOnItsBodyAndFollowsARebuild)
{
    ASSERT_EQ(Read(Scene() + "list Bs = list(A, B);\nlist Ps = list(P, Q);\nalias al = Ps;\nlist Bs < (al);\n"), 0)
        << error.code << " col " << error.column << " " << toUtf8(lastMessageText(true));
    dmsEnumList* bs = List("Bs");
    dmsEnumList* ps = List("Ps");
    ASSERT_TRUE(bs && ps);
    EXPECT_EQ(bs->ElementwiseState(), dmsObjList::Elementwise::Bodies);
    EXPECT_EQ(ps->ElementwiseState(), dmsObjList::Elementwise::Fixed);
    EXPECT_EQ(ps->ElementwiseBodies(), bs);
    EXPECT_EQ(ps->ElementwiseAlias(), Find("al"));
    EXPECT_EQ(Places({"P", "Q", "D"}), (std::vector<std::string>{"A", "B", "-"}));
    EXPECT_EQ(Part("P")->parent, static_cast<IFixable*>(ps));

    // The fixed list's second item becomes D: Q leaves B, D takes its place.
    ASSERT_TRUE(Replace("Ps", 1, "D")) << toUtf8(lastMessageText(true));
    EXPECT_EQ(Places({"P", "Q", "D"}), (std::vector<std::string>{"A", "-", "B"}));
    EXPECT_EQ(Part("Q")->parent, nullptr);
    EXPECT_EQ(ps->ElementwiseAlias(), Find("al"));
    EXPECT_EQ(Held("B"), 1u);

    // The list of bodies' first item becomes H: P moves from A to H.
    ASSERT_TRUE(Replace("Bs", 0, "H")) << toUtf8(lastMessageText(true));
    EXPECT_EQ(Places({"P", "Q", "D"}), (std::vector<std::string>{"H", "-", "B"}));
    EXPECT_EQ(Held("A"), 0u);
    EXPECT_EQ(Held("H"), 1u);
    EXPECT_EQ(bs->ElementwiseLists(), std::vector<dmsObjList*>{ps});
    EXPECT_EQ(ps->ElementwiseAlias(), Find("al"));
}

TEST_F(ListOnBodies, AFixationThatCannotHoldIsRefusedWhole)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"list Bs = list(A, B);\nlist Ps = list(P, Q, D);\nlist Bs < (Ps);\n", 43},
        {"body B < (Q);\nlist Bs = list(A, B);\nlist Ps = list(P, Q);\nlist Bs < (Ps);\n", 43},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(Scene() + c.text), c.code) << c.text;
        EXPECT_EQ(Part("P")->body, nullptr) << c.text;
        EXPECT_EQ(Held("A"), 0u) << c.text;
        EXPECT_EQ(List("Bs")->ElementwiseState(), dmsObjList::Elementwise::None) << c.text;
        EXPECT_EQ(List("Ps")->ElementwiseState(), dmsObjList::Elementwise::None) << c.text;
        TearDown();
    }

    // A rebuild to three elements on two bodies cannot hold: the check fails and every element goes free.
    SetUp();
    ASSERT_EQ(Read(Scene() + "list Bs = list(A, B);\nlist Ps = list(P, Q);\nlist Bs < (Ps);\n"), 0);
    const auto mark = Mark();
    EXPECT_FALSE(Replace("Ps", 2, "D"));
    EXPECT_TRUE(Logged(mark, 5, 58));
    EXPECT_EQ(Places({"P", "Q", "D"}), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(Held("A") + Held("B"), 0u);
    EXPECT_EQ(List("Bs")->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(List("Ps")->ElementwiseState(), dmsObjList::Elementwise::None);
}

TEST_F(ListOnBodies, ABodyThatGoesEndsTheFixationOfTheListsOnIt)
{
    ASSERT_EQ(Read(Scene() + "list Bs = list(A, B);\nlist Ps = list(P, Q);\nlist Bs < (Ps);\n"), 0);
    ASSERT_EQ(Held("B"), 1u);
    ASSERT_TRUE(store->DeleteObject(Find("A")));
    EXPECT_EQ(Part("P")->body, nullptr);
    EXPECT_EQ(Part("P")->parent, nullptr);
    EXPECT_EQ(Part("Q")->body, nullptr);
    EXPECT_EQ(Held("B"), 0u);
    EXPECT_EQ(List("Ps")->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(List("Bs")->ElementwiseState(), dmsObjList::Elementwise::None);
}

// The fixing statements are written back, after both of their lists, with the alias they named, and
// a model read from the written text is fixed the same way.
TEST_F(ListOnBodies, TheFixingStatementsAreWrittenBackAndReadAgain)
{
    ASSERT_EQ(Read(Scene() + "list Bs = list(A, B);\nlist Ps = list(P, Q);\nalias al = Ps;\nlist Bs < (al);\n"
                             "list Ls = list(D);\nlist Ls < (Ps);\n"),
              0)
        << error.code << " col " << error.column << " " << toUtf8(lastMessageText(true));
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    EXPECT_NE(text.find("list Bs < (al);"), std::string::npos) << text;
    EXPECT_NE(text.find("list Ls < (Ps);"), std::string::npos) << text;

    TearDown();
    SetUp();
    ASSERT_EQ(Read(text), 0) << error.code << " col " << error.column << " " << toUtf8(lastMessageText(true)) << "\n"
                             << text;
    EXPECT_EQ(Places({"P", "Q", "D"}), (std::vector<std::string>{"A", "B", "-"}));
    EXPECT_EQ(List("Ps")->ElementwiseBodies(), List("Bs"));
    EXPECT_EQ(List("Ps")->ElementwiseAlias(), Find("al"));
    EXPECT_EQ(List("Ls")->Attached(), std::vector<dmsPassport*>{Find("Ps")});
    std::string again;
    ASSERT_TRUE(modeltext::WriteModelText(again, *root, false));
    EXPECT_EQ(again, text);
}

}  // namespace
