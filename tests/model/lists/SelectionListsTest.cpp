// Lists whose elements come from the model: one object per element number read from a method text,
// and every named object of a type in an assembly.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "analysis/commands/CommandDeletion.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/lists/SelectionLists.h"
#include "model/lists/dmsAlias.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Reads short model texts and checks the lists that build their own elements: their values, their
// names and the identity of the element objects. A test usually reads a text, changes an input
// such as the count, the criterion or the start list, runs Update on that input and then Verify on
// the list or a recheck of the input's users. Pointers taken before the change tell kept elements
// from rebuilt ones. Refusals are found in the shared message log, from a mark set just before the
// step that must fail. Cases in one table call SetUp again because their texts define the same
// names.
class SelectionLists : public ReaderTest {
protected:
    // A failed read is reported here but does not end the test. The result is null if the name is
    // missing or is not an object list, so callers assert on it before using it.
    dmsObjList* ReadList(const std::string& text, const std::string& name)
    {
        EXPECT_EQ(Read(text), 0) << text << " (col " << error.column << ")";
        return dynamic_cast<dmsObjList*>(Find(name));
    }

    // Elements are numbered from 1 and read through their targets, so one taken from a start list
    // gives the value of the object it stands for. An element that cannot be read is reported and
    // normally leaves NAN, which equals nothing and so fails the caller's comparison as well.
    static std::vector<double> Values(dmsObjList* list)
    {
        std::vector<double> out;
        for (int n = 1; n <= list->ElementCount(); ++n) {
            double v = NAN;
            dmsBaseVariable* element = AsVariable(list->TargetElement(n));
            EXPECT_TRUE(element && element->CurrentValue(v)) << n;
            out.push_back(v);
        }
        return out;
    }

    // The count is read from the list's child "size", as a model text would see it, and not from
    // ElementCount. Comparing both with the expected number shows that the child keeps up with the
    // elements.
    static double Size(dmsObjList* list)
    {
        double v = NAN;
        dmsBaseVariable* size = AsVariable(list->FindChild("size"));
        EXPECT_TRUE(size && size->CurrentValue(v));
        return v;
    }

    // Passes only if the read fails and the given group and code are logged after the mark. An
    // earlier message with the same pair does not count.
    void ExpectRefused(const std::string& text, int group, int code)
    {
        const auto mark = Mark();
        EXPECT_NE(Read(text), 0) << text;
        std::string seen;
        const auto& entries = MessageLog::instance().entries();
        // Collects what was logged since the mark, so that a failure shows the pairs that came
        // instead of the one wanted.
        for (std::size_t i = mark; i < entries.size(); ++i)
            seen += " (" + std::to_string(entries[i].group) + "," + std::to_string(entries[i].code) + ")";
        EXPECT_TRUE(Logged(mark, group, code)) << text << " wants (" << group << "," << code << "), logged" << seen;
    }
};

TEST_F(SelectionLists, MethodTextMakesOneElementPerNumber)
{
    // In the method text ~ stands for the element number: "~ * 2" with n = 3 gives 2, 4, 6. With a
    // start list of two and n = 5, only numbers 3 to 5 come from the text, so n counts the start
    // elements too.
    const struct {
        const char* text;
        std::vector<double> expected;
    } cases[] = {
        {"scalar n = 3;\nlist T = listT( scalar:, \"~ * 2\", n );", {2, 4, 6}},
        // the size is truncated
        {"scalar n = 2.9;\nlist T = listT( scalar:, \"~ + 0.5\", n );", {1.5, 2.5}},
        {"scalar n = 0;\nlist T = listT( scalar:, \"~\", n );", {}},
        // the criterion leaves out number 2; the kept ones are renumbered
        {"scalar n = 3;\nlist T = listT( scalar:, \"~ * 10\", n, criterion = \"~ != 2\" );", {10, 30}},
        // a start list supplies the first elements, the text the rest
        {"scalar a = 7;\nscalar b = 8;\nlist S = list( a, b );\nscalar n = 5;\n"
         "list T = listT( scalar:, \"~\", n, startList = S );",
         {7, 8, 3, 4, 5}},
        // the text may name the element of another list with the same number
        {"list L = list( 5, 6, 7 );\nscalar n = 3;\nlist T = listT( scalar:, \"L[~] * L[~]\", n );", {25, 36, 49}},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsObjList* list = ReadList(c.text, "T");
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(Values(list), c.expected) << c.text;
        EXPECT_EQ(Size(list), static_cast<double>(c.expected.size())) << c.text;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Names run from [1] without gaps, also after a criterion: with number 2 left out, the
            // element made for number 3 is found as [2].
            EXPECT_NE(list->FindChild("[" + std::to_string(i + 1) + "]"), nullptr) << c.text << " " << i;
        }
    }
}

// A recurrent definition: the text of each element names the elements before it, the first ones coming
// from the start list (Fibonacci numbers; doublings after a start list that changes).
TEST_F(SelectionLists, ElementTextsNameTheElementsBeforeThem)
{
    // Each element must be findable by its index while the later ones are still being made. F[3]
    // reads F[2] + F[1] = 1 + 1 = 2, and so on up to F[10] = 21 + 34 = 55.
    dmsObjList* fib = ReadList("list S = list( 1, 1 );\nscalar n = 10;\n"
                               "list F = listT( scalar:, \"F[~ - 1] + F[~ - 2]\", n, startList = S );\n"
                               "scalar f10 = F[10];",
                               "F");
    ASSERT_NE(fib, nullptr);
    EXPECT_EQ(Values(fib), (std::vector<double>{1, 1, 2, 3, 5, 8, 13, 21, 34, 55}));
    double f10 = 0;
    ASSERT_TRUE(AsVariable(Find("f10")) && AsVariable(Find("f10"))->CurrentValue(f10));
    EXPECT_EQ(f10, 55.0);

    SetUp();
    dmsObjList* list = ReadList("scalar a = 3;\nscalar b = 5;\nlist S = list( a, b );\nscalar n = 4;\n"
                                "list T = listT( scalar:, \"T[~ - 1] * 2\", n, startList = S );",
                                "T");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Values(list), (std::vector<double>{3, 5, 10, 20}));
    // A shorter start list: the later elements are made again from its end on.
    auto* start = dynamic_cast<dmsObjList*>(Find("S"));
    // The first parameter of S is the literal list that holds its members. Editing it changes S
    // without reading a new text.
    auto* literal = start ? dynamic_cast<dmsList*>(start->GetParamRaw(0)) : nullptr;
    ASSERT_NE(literal, nullptr);
    // Slots of the literal count from 0, while list elements count from 1. With only b = 5 left,
    // number 2 is no longer a start element and is made from the text: 5 * 2 = 10, then 20 and 40.
    literal->ClearParameters();
    ASSERT_TRUE(literal->SetElement(0, Find("b")));
    // The start list is brought up to date first, as the check of T takes its first elements from
    // it.
    ASSERT_TRUE(start->Update());
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    EXPECT_EQ(Values(list), (std::vector<double>{5, 10, 20, 40}));
    // A longer one takes the first places again; the elements after it follow their new predecessors.
    ASSERT_TRUE(literal->SetElement(1, Find("a")));
    ASSERT_TRUE(start->Update());
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    // The start list is now 5, 3. Number 3 has to follow the new number 2, giving 3 * 2 = 6, then
    // 12. Keeping the old third element's value would leave 20 here.
    EXPECT_EQ(Values(list), (std::vector<double>{5, 3, 6, 12}));
}

TEST_F(SelectionLists, StartListElementsStandForTheirObjects)
{
    dmsObjList* list = ReadList("scalar a = 7;\nlist S = list( a );\nscalar n = 2;\n"
                                "list T = listT( scalar:, \"~\", n, startList = S );",
                                "T");
    ASSERT_NE(list, nullptr);
    // Compares addresses, not values: a copy of a with the value 7 would fail.
    EXPECT_EQ(list->TargetElement(1), Find("a"));
}

TEST_F(SelectionLists, AChangedStartListTakesTheFirstPlacesWithoutARebuild)
{
    dmsObjList* list = ReadList("scalar a = 7;\nscalar b = 8;\nlist S = list( a );\nscalar n = 4;\n"
                                "list T = listT( scalar:, \"~ * 10\", n, startList = S );",
                                "T");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Values(list), (std::vector<double>{7, 20, 30, 40}));
    auto* start = dynamic_cast<dmsObjList*>(Find("S"));
    auto* literal = start ? dynamic_cast<dmsList*>(start->GetParamRaw(0)) : nullptr;
    ASSERT_NE(literal, nullptr);
    // Keeps the addresses of the first elements. The one at index 1 is replaced below, so from
    // then on its address may be compared or looked up but not followed.
    const std::vector<dmsPassport*> first = list->StoredElements();

    // A longer start list replaces the first generated element; the later ones stay the same objects.
    ASSERT_TRUE(literal->SetElement(1, Find("b")));
    ASSERT_TRUE(start->Update());
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    EXPECT_EQ(Values(list), (std::vector<double>{7, 8, 30, 40}));
    const std::vector<dmsPassport*> second = list->StoredElements();
    ASSERT_EQ(second.size(), 4u);
    // The text "~ * 10" does not read other elements, so numbers 3 and 4 are untouched by a new
    // number 2. The same addresses show that they were kept and not made again with equal values.
    EXPECT_EQ(second[2], first[2]);
    EXPECT_EQ(second[3], first[3]);
    // The replaced element is freed: asked through the graph, which never reads the object itself.
    EXPECT_FALSE(store->dependencyGraph.IsLive(first[1]));
    // The name [2] must move to the replacement, or a lookup by name would miss the element now in
    // that place.
    EXPECT_EQ(list->FindChild("[2]"), second[1]);
    EXPECT_EQ(Size(list), 4.0);

    // A shorter one: the elements after it are generated again from its end on.
    literal->ClearParameters();
    ASSERT_TRUE(literal->SetElement(0, Find("b")));
    ASSERT_TRUE(start->Update());
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    // With only b in the start list, number 2 is generated again as 2 * 10 = 20, and place 1
    // changes from a to b.
    EXPECT_EQ(Values(list), (std::vector<double>{8, 20, 30, 40}));
    EXPECT_EQ(list->TargetElement(1), Find("b"));
    EXPECT_EQ(list->FindChild("[4]"), list->StoredElements()[3]);
    EXPECT_EQ(Size(list), 4.0);

    // An object of the model that holds an element itself refuses the update, which changes nothing.
    const std::vector<dmsPassport*> third = list->StoredElements();
    // The alias is put under the root and into the object list before it takes the element, so
    // that it counts as a user belonging to the model. Index 2 is element number 3.
    auto* user = new dmsAlias();
    root->AddChild(user, false, true);
    store->objectList.Append(user);
    ASSERT_TRUE(user->SetParam(0, third[2]));
    ASSERT_TRUE(literal->SetElement(1, Find("a")));
    ASSERT_TRUE(start->Update());
    // The mark is set after the updates, so the message looked for must come from the list's own
    // check.
    const auto mark = Mark();
    EXPECT_FALSE(list->Verify());
    EXPECT_TRUE(Logged(mark, 5, 58));
    // Same addresses in the same order: a refused update must not leave the list half changed.
    EXPECT_EQ(list->StoredElements(), third);
}

TEST_F(SelectionLists, AnUnchangedDefinitionKeepsItsElements)
{
    dmsObjList* list = ReadList("scalar n = 3;\nlist T = listT( scalar:, \"~ * 2\", n );", "T");
    ASSERT_NE(list, nullptr);
    // Equal values would not be enough here. A check that rebuilt the list would give the same
    // numbers but new objects, and would break whoever holds the old ones.
    const std::vector<dmsPassport*> before = list->StoredElements();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_TRUE(list->Verify());
    EXPECT_EQ(list->StoredElements(), before);
}

TEST_F(SelectionLists, MethodTextListsAreRefusedWithTheirReason)
{
    // In turn the texts give a count below zero, a count with a unit, a criterion together with a
    // start list, scalars as the start of a list of bodies, and an index past the end of L.
    const struct {
        const char* text;
        int group, code;
    } cases[] = {
        {"scalar n = -1;\nlist T = listT( scalar:, \"~\", n );", 16, 76},
        {"scalar n = 2 [m];\nlist T = listT( scalar:, \"~\", n );", 16, 72},
        {"scalar a = 1;\nlist S = list( a );\nscalar n = 2;\n"
         "list T = listT( scalar:, \"~\", n, criterion = \"~ > 1\", startList = S );",
         16, 0},
        {"scalar a = 1;\nlist S = list( a );\nscalar n = 2;\nlist T = listT( body:, \"~\", n, startList = S );", 16, 1},
        // element 4 of 10 names an element the list L does not have
        {"list L = list( 5, 6, 7 );\nscalar n = 10;\nlist T = listT( scalar:, \"L[~]\", n );", 16, 74},
    };
    for (const auto& c : cases) {
        SetUp();
        ExpectRefused(c.text, c.group, c.code);
    }
}

TEST_F(SelectionLists, ARefusedCriterionIsReportedAndTheModelIsClearedWithoutAFreedObject)
{
    // The criterion's sensor reference is a part of its criterion object: the refused statement must not
    // free it on its own, else clearing the model frees it a second time.
    ExpectRefused("scalar m = 2;\nscalar n = 4;\nlist T = listT( scalar:, \"~ * 10\", n, criterion = \"~ body> m\" );",
                  0, 21);
    // Clears the model here, inside the test, so that freeing a part twice would show at this
    // point. The new model read afterwards shows that reading still works.
    store.reset();
    SetUp();
    dmsObjList* list =
        ReadList("scalar n = 3;\nlist T = listT( scalar:, \"~ * 10\", n, criterion = \"~ != 2\" );", "T");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Values(list), (std::vector<double>{10, 30}));
}

TEST_F(SelectionLists, AFailingElementIsNamedWithItsNumberAndTheCount)
{
    const auto mark = Mark();
    // L has three elements, so numbers 1 to 3 can be made and number 4 is the first to fail.
    EXPECT_NE(Read("list L = list( 5, 6, 7 );\nscalar n = 10;\nlist T = listT( scalar:, \"L[~]\", n );"), 0);
    ASSERT_TRUE(Logged(mark, 16, 74));
    const std::string text = lastMessageText(false);
    // Only the digits are looked for, the failing number and the count 10, so the wording of the
    // message may change.
    EXPECT_NE(text.find('4'), std::string::npos) << text;
    EXPECT_NE(text.find("10"), std::string::npos) << text;
}

TEST_F(SelectionLists, ARebuildThatWouldDeleteAUsedElementIsRefused)
{
    // The scalar u names its element by index. Unlike an alias holding the element object itself,
    // this does not stop the list from shrinking: the list's check passes and the reference fails
    // later. At first u is 3 * 2 + 1 = 7.
    dmsObjList* list = ReadList("scalar n = 3;\nlist T = listT( scalar:, \"~ * 2\", n );\nscalar u = T[3] + 1;", "T");
    ASSERT_NE(list, nullptr);
    auto* n = dynamic_cast<dmsScalar*>(Find("n"));
    ASSERT_NE(n, nullptr);
    // The reference reads element 3 of the list, which is still there.
    double u = NAN;
    ASSERT_TRUE(AsVariable(Find("u"))->CurrentValue(u));
    EXPECT_DOUBLE_EQ(u, 7.0);

    // Shrinking to two elements leaves the reference without its element at its next check.
    n->SetValue(2.0);
    ASSERT_TRUE(n->Update());
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(Values(list), (std::vector<double>{2, 4}));
    // Walks from u to its sum and from there to the sum's first operand, the reference T[3]. A
    // change in how expressions are built would make this cast null.
    auto* ref = dynamic_cast<dmsElementRef*>(Find("u")->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_NE(ref, nullptr);
    const auto mark = Mark();
    EXPECT_FALSE(ref->Verify());
    EXPECT_TRUE(Logged(mark, 16, 70));
    // After the failed check the index is -1, so the reference does not go on pointing at element
    // 3.
    EXPECT_EQ(ref->ElementIndex(), -1);
}

TEST_F(SelectionLists, ARebuildThatWouldDeleteAnElementInUseChangesNothing)
{
    dmsObjList* list = ReadList("scalar n = 3;\nlist T = listT( scalar:, \"~ * 2\", n );", "T");
    ASSERT_NE(list, nullptr);
    const std::vector<dmsPassport*> before = list->StoredElements();
    ASSERT_EQ(before.size(), 3u);
    // An object of the model holds element 2 itself.
    auto* user = new dmsAlias();
    root->AddChild(user, false, true);
    store->objectList.Append(user);
    // Index 1 is element number 2. Here the object itself is held, not an index, which is what
    // makes the rebuild refuse.
    ASSERT_TRUE(user->SetParam(0, before[1]));

    auto* n = dynamic_cast<dmsScalar*>(Find("n"));
    ASSERT_NE(n, nullptr);
    n->SetValue(4.0);
    ASSERT_TRUE(n->Update());
    const auto mark = Mark();
    EXPECT_FALSE(list->Verify());
    EXPECT_TRUE(Logged(mark, 5, 58));
    EXPECT_EQ(list->StoredElements(), before);
    // The count is already 4, but the list still has its three old elements: it either changes
    // completely or not at all.
    EXPECT_EQ(Values(list), (std::vector<double>{2, 4, 6}));
}

TEST_F(SelectionLists, ElementReferencesRoundTheirIndexHalfUp)
{
    // 2.5 rounds to 3 and reads 7; 1.49 rounds to 1 and reads 5. 0.49 rounds to 0 and 3.5 to 4,
    // both outside 1 to 3, so they are refused.
    const struct {
        const char* index;
        double expected;  // NAN: refused
        int group, code;
    } cases[] = {
        {"2.5", 7, 0, 0},      {"1.49", 5, 0, 0},    {"3", 7, 0, 0},
        {"0.49", NAN, 16, 70}, {"3.5", NAN, 16, 70}, {"k", NAN, 16, 67},  // an index with a unit
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string text =
            std::string("list L = list( 5, 6, 7 );\nscalar k = 2 [m];\nscalar e = L[") + c.index + "] + 0;";
        // NAN marks a refused case. It has to be tested with isnan, as NAN does not compare equal
        // even to itself.
        if (std::isnan(c.expected)) {
            ExpectRefused(text, c.group, c.code);
            continue;
        }
        ASSERT_EQ(Read(text), 0) << text;
        double e = NAN;
        ASSERT_TRUE(AsVariable(Find("e"))->CurrentValue(e)) << text;
        EXPECT_DOUBLE_EQ(e, c.expected) << text;
    }
}

// Checks every direct and indirect user of object again in model order, as an edit of it does.
void RecheckUsers(dmsObjectStore* store, dmsPassport* object)
{
    // The set only tells who is a user and gives no model order. The walk over the object list
    // supplies that order. Results of Update are not returned, so callers look at the list or the
    // log.
    dmsObjectSet users;
    dmsPassport::CollectUsers(object, users, 1, 1, false);
    for (dmsPassport* o : store->objectList.Objects())
        if (users.count(o))
            o->Update();
}

TEST_F(SelectionLists, TheCriterionFollowsAnObjectItsTextNames)
{
    dmsObjList* list =
        ReadList("scalar m = 2;\nscalar n = 4;\nlist T = listT( scalar:, \"~ * 10\", n, criterion = \"~ > m\" );", "T");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Values(list), (std::vector<double>{30, 40}));
    const std::vector<dmsPassport*> before = list->StoredElements();
    auto* m = dynamic_cast<dmsScalar*>(Find("m"));
    ASSERT_NE(m, nullptr);

    // The steps run on one model without SetUp, so each starts from the elements the step before
    // left. With n = 4 the list grows to three, shrinks to one, refills to four and ends empty.
    const struct {
        double m;
        std::vector<double> expected;
    } steps[] = {{1, {20, 30, 40}}, {3, {40}}, {0, {10, 20, 30, 40}}, {4, {}}};
    for (const auto& step : steps) {
        m->SetValue(step.m);
        ASSERT_TRUE(m->Update());
        // Updating m alone does not recheck the list. Its users have to be walked, and the list is
        // reached because its criterion names m.
        RecheckUsers(store.get(), m);
        EXPECT_EQ(Values(list), step.expected) << step.m;
        EXPECT_EQ(Size(list), static_cast<double>(step.expected.size())) << step.m;
        for (std::size_t i = 0; i < step.expected.size(); ++i) {
            // Names must follow the renumbering. When number 2 joins in front, the element that
            // was [1] has to be found as [2].
            EXPECT_EQ(list->FindChild(ListElementName(i + 1)), list->StoredElements()[i]) << step.m << " " << i;
        }
        // Only the first step can be compared with the starting elements: m = 3 then drops number
        // 3, whose address is in the saved vector.
        if (step.m == 1) {
            // The elements of the numbers kept are the same objects, moved up by one.
            ASSERT_EQ(list->StoredElements().size(), 3u);
            EXPECT_EQ(list->StoredElements()[1], before[0]);
            EXPECT_EQ(list->StoredElements()[2], before[1]);
        }
    }
}

TEST_F(SelectionLists, ACriterionPassThatWouldDropAUsedElementChangesNothing)
{
    dmsObjList* list =
        ReadList("scalar m = 1;\nscalar n = 3;\nlist T = listT( scalar:, \"~ * 10\", n, criterion = \"~ > m\" );", "T");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Values(list), (std::vector<double>{20, 30}));
    const std::vector<dmsPassport*> before = list->StoredElements();
    auto* user = new dmsAlias();
    root->AddChild(user, false, true);
    store->objectList.Append(user);
    // This is the element of number 2, with the value 20. Raising m to 2 would leave only number
    // 3, so the criterion would have to drop an element that is in use.
    ASSERT_TRUE(user->SetParam(0, before[0]));

    auto* m = dynamic_cast<dmsScalar*>(Find("m"));
    ASSERT_NE(m, nullptr);
    m->SetValue(2);
    ASSERT_TRUE(m->Update());
    const auto mark = Mark();
    // The refusal happens inside the recheck, so the mark must be set before it and the log is the
    // only place to see it.
    RecheckUsers(store.get(), m);
    EXPECT_TRUE(Logged(mark, 5, 58));
    EXPECT_EQ(list->StoredElements(), before);
    EXPECT_EQ(Values(list), (std::vector<double>{20, 30}));
}

// What the objects of the hidden literal list stand for, by name.
std::set<std::string> OutsideTargets(dmsTypeList* list)
{
    // A set, so an object that several elements name counts once.
    std::set<std::string> names;
    dmsList* hidden = list ? list->OutsideObjects() : nullptr;
    // A missing list or hidden list gives an empty set, and empty slots are skipped. An item
    // without a target adds an empty name, which makes the comparison fail instead of passing
    // unnoticed.
    for (int i = 0; hidden && i < hidden->SlotCount(); ++i)
        if (dmsPassport* item = hidden->GetParamRaw(i))
            names.insert(item->GetTarget() ? item->GetTarget()->GetName() : std::string());
    return names;
}

// Follows users of users as well, so an object that gets to the list only through the hidden
// literal list still counts.
bool Reaches(dmsPassport* object, dmsPassport* user)
{
    dmsObjectSet users;
    dmsPassport::CollectUsers(object, users, typecode::ANY, methodcode::ANY, false);
    return users.count(user) != 0;
}

TEST_F(SelectionLists, TheHiddenLiteralListHoldsTheOutsideObjectsAndLeadsToTheList)
{
    // The first text names nothing outside, yet the hidden list must exist and be empty. In the
    // last one the start list's members a and b are expected, not S itself.
    const struct {
        const char* text;
        std::set<std::string> outside;
    } cases[] = {
        {"scalar n = 3;\nlist T = listT( scalar:, \"~ * 2\", n );", {}},
        {"scalar a = 2;\nscalar n = 3;\nlist T = listT( scalar:, \"~ * a\", n );", {"a"}},
        {"list L = list( 5, 6, 7 );\nscalar a = 2;\nscalar n = 3;\nlist T = listT( scalar:, \"L[~] * a\", n );",
         {"L", "a"}},
        {"scalar a = 7;\nscalar b = 8;\nlist S = list( a, b );\nscalar n = 4;\n"
         "list T = listT( scalar:, \"~\", n, startList = S );",
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto* list = dynamic_cast<dmsTypeList*>(ReadList(c.text, "T"));
        ASSERT_NE(list, nullptr) << c.text;
        dmsList* hidden = list->OutsideObjects();
        ASSERT_NE(hidden, nullptr) << c.text;
        EXPECT_TRUE(hidden->IsInternal()) << c.text;
        EXPECT_TRUE(hidden->IsUnnamed()) << c.text;
        // The list must be the only user. This link is what carries a change or deletion of an
        // outside object on to the list.
        EXPECT_EQ(hidden->Users(), dmsObjectVector{list}) << c.text;
        EXPECT_EQ(OutsideTargets(list), c.outside) << c.text;
        for (int i = 0; i < hidden->SlotCount(); ++i) {
            dmsPassport* item = hidden->GetParamRaw(i);
            ASSERT_NE(item, nullptr) << c.text;
            // Neither the list nor something it owns may be an item: the hidden list leads to the
            // list, so such an item would make it depend on itself.
            EXPECT_FALSE(item == list || item->HasOwner(list)) << c.text << " " << i;
        }
        for (const std::string& name : c.outside) {
            EXPECT_TRUE(Reaches(Find(name), list)) << c.text << " " << name;
        }
        // The list's own parameters reach it directly.
        EXPECT_TRUE(Reaches(Find("n"), list)) << c.text;
    }
}

TEST_F(SelectionLists, ARebuildLeavesNothingOfTheOldElementsAndFillsTheHiddenListAnew)
{
    // The method text comes from the string s, so the definition can be changed without reading
    // the list again.
    auto* list = dynamic_cast<dmsTypeList*>(ReadList(
        "scalar a = 2;\nscalar b = 3;\nscalar n = 2;\nstring s = \"~ * a\";\nlist T = listT( scalar:, s, n );", "T"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Values(list), (std::vector<double>{2, 4}));
    ASSERT_EQ(OutsideTargets(list), std::set<std::string>{"a"});
    dmsList* hidden = list->OutsideObjects();
    // The number of children before the rebuild. A higher number afterwards would mean that parts
    // of the old elements stayed behind.
    const std::size_t children = list->GetChildren().size();

    auto* text = dynamic_cast<dmsStringDef*>(Find("s"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->SetText("~ * b"));
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    EXPECT_EQ(Values(list), (std::vector<double>{3, 6}));
    // What the list made for its old elements went with them.
    EXPECT_EQ(list->GetChildren().size(), children);
    // The hidden list is the same object, only refilled: a goes out and b comes in.
    EXPECT_EQ(list->OutsideObjects(), hidden);
    EXPECT_EQ(OutsideTargets(list), std::set<std::string>{"b"});
    EXPECT_TRUE(Reaches(Find("b"), list));
    EXPECT_FALSE(Reaches(Find("a"), list));
    // Stronger than not reaching the list: no leftover part of an old element may still use a, or
    // a would seem to be in use.
    EXPECT_FALSE(Find("a")->HasUsers());
}

TEST_F(SelectionLists, DeletingAnOutsideObjectTakesTheListFirst)
{
    auto* list = ReadList("scalar a = 2;\nscalar n = 3;\nlist T = listT( scalar:, \"~ * a\", n );\nscalar u = 1;", "T");
    ASSERT_NE(list, nullptr);
    dmsPassport* a = Find("a");
    std::vector<dmsPassport*> dependants;
    CollectDependentObjects(a, dependants);
    // Just the list is named. Its elements and the hidden list also depend on a, but they belong
    // to the list and are not reported separately.
    EXPECT_EQ(dependants, std::vector<dmsPassport*>{list});

    ASSERT_TRUE(DeleteCommandWithDependents(a));
    // Both objects are looked up by name, since the pointers held here may no longer be followed
    // after the deletion. n and u do not depend on a and must stay.
    EXPECT_EQ(Find("T"), nullptr);
    EXPECT_EQ(Find("a"), nullptr);
    EXPECT_NE(Find("n"), nullptr);
    EXPECT_NE(Find("u"), nullptr);
}

class AssemblySelection : public SelectionLists {
protected:
    mekvora::test::TempDir dir;

    // Writes two nested assemblies: w holds x = 1, then v with z = 3, then y = 2. The tail comes
    // after w so that it can name it. Paths are written with forward slashes, which keeps
    // backslashes out of the quoted text.
    std::string Model(const std::string& tail)
    {
        mekvora::test::writeFile(dir / "inner.mlt", "scalar z = 3;\n");
        mekvora::test::writeFile(dir / "outer.mlt", "scalar x = 1;\nassembly v = assembly2( \"" +
                                                        (dir / "inner.mlt").generic_string() +
                                                        "\" );\nscalar y = 2;\n");
        return "assembly w = assembly2( \"" + (dir / "outer.mlt").generic_string() + "\" );\n" + tail;
    }
};

TEST_F(AssemblySelection, TakesTheNamedObjectsOfOneTypeWithOrWithoutSubAssemblies)
{
    // The values show the order too. A sub-assembly's objects stand where it is defined, so z = 3
    // comes between x and y. Leaving out the option gives the same result as include:.
    const struct {
        const char* list;
        std::vector<double> expected;
    } cases[] = {
        {"list A = listTypeA( w, scalar: );", {1, 3, 2}},
        {"list A = listTypeA( w, scalar:, subAssembly = include: );", {1, 3, 2}},
        {"list A = listTypeA( w, scalar:, subAssembly = ignore: );", {1, 2}},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsObjList* list = ReadList(Model(c.list), "A");
        ASSERT_NE(list, nullptr) << c.list;
        EXPECT_EQ(Values(list), c.expected) << c.list;
        EXPECT_EQ(Size(list), static_cast<double>(c.expected.size())) << c.list;
        EXPECT_EQ(list->GetTargetType(), typecode::SCALAR);
    }
}

}  // namespace
