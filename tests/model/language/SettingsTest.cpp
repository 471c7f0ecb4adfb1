/*
 * Checks the set statements of the model language: what they store in the model, which values they
 * refuse, and with which code and message. Most tests read whole statements through the fixture's
 * Read, while others call ApplyAssemblyParameter with an object or ApplySetting with a text, which
 * reach the same settings without a statement. A statement's refusal shows as a code from Read;
 * the direct calls give false or throw dmsErrorTF. Messages go to a log shared by all reads, so a
 * test notes the count or mark before the step it checks and looks only at what came later.
 * Settings stay in the root between reads until SetUp is called, and several tests build on that.
 */
#include "ReaderFixture.h"

#include <string>

#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/TypeCodes.h"

namespace {

using Settings = ReaderTest;

// The statement kind given to the direct calls below; with INLINE_OPERATOR in its place they
// change nothing.
constexpr int kSet = typecode::SET_OPERATOR;

// The newest message, in UTF-8, or empty when nothing was logged since `before`.
std::string MessageSince(std::uint64_t before)
{
    // Comparing the counts keeps a message from an earlier step from passing as the answer to this
    // one.
    return messageCount() > before ? toUtf8(lastMessageText(true)) : std::string();
}

TEST_F(Settings, StatementsRefuseWithTheirCodeAndMessage)
{
    // A fraction is accepted and cut, but a negative level, one with a unit and one as large as
    // 40000 are refused. An unknown name as level gives the same code 30, whereas as a parameter
    // it gives 17.
    const struct {
        const char* text;
        int code;
        const char* message;  // part of the message the refusal logs; empty: none expected
    } cases[] = {
        {"scalar a = 1; set parameter = a;", 0, ""},
        {"set parameter = zz;", 17, ""},
        {"set check_level = 2.7;", 0, ""},
        {"set check_level = -1;", 30, "уровень проверки для объекта"},
        {"set check_level = 3 mm;", 30, "уровень проверки для объекта"},
        {"set check_level = 40000;", 30, "уровень проверки для объекта"},
        {"set check_level = x;", 30, ""},
        {"set privateType = nosuchtype;", 12, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::uint64_t before = messageCount();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
        // With an empty message the log is not looked at for that row.
        if (*c.message) {
            EXPECT_NE(MessageSince(before).find(c.message), std::string::npos)
                << c.text << ": " << MessageSince(before);
        }
    }
    SetUp();
    ASSERT_EQ(Read("set check_level = 2.7;"), 0);
    EXPECT_EQ(root->checkLevel, 2);
    // Read into the same model on purpose, as the level 2 from the line before has to survive the
    // refusal.
    ASSERT_EQ(Read("set check_level = -1;"), 30);
    EXPECT_EQ(root->checkLevel, 2) << "a refused level leaves the one before";
}

// The check level is a scalar of the model: a named scalar or an expression of scalars gives its value,
// and what reading it made leaves the model again.
TEST_F(Settings, CheckLevelIsAScalarOfTheModel)
{
    const std::string scalars = "scalar a = 3;\nscalar b = 2 [m];\n";
    const struct {
        const char* level;
        int code;
        int stored;    // the level kept; -1 when none is set
        bool message;  // (43,5) expected
    } cases[] = {
        {"a", 0, 3, false},
        {"a * 2 + 0.5", 0, 6, false},   // 6.5 truncated
        {"sqrt(a * 12)", 0, 6, false},  // sqrt(36)
        {"a > 2 -> 7, 1", 0, 7, false},
        {"b", 30, -1, true},         // a length is no level
        {"b / 1 [m]", 0, 2, false},  // a length over a length is
        {"a - 5", 30, -1, true},     // negative
        {"nosuch", 30, -1, false},
    };
    SetUp();
    ASSERT_EQ(Read(scalars), 0);
    // The size with the two scalars alone, which an accepted level must not exceed.
    const std::size_t listed = store->objectList.Size();
    for (const auto& c : cases) {
        SetUp();
        const std::string text = scalars + "set check_level = " + c.level + ";";
        const std::uint64_t before = Mark();
        EXPECT_EQ(Read(text), c.code) << c.level;
        // A refused level leaves the -1 of a new model in place.
        EXPECT_EQ(root->checkLevel, c.stored) << c.level;
        EXPECT_EQ(Logged(before, 43, 5), c.message) << c.level;
        if (c.code == 0) {
            EXPECT_EQ(store->objectList.Size(), listed) << c.level << ": the level's scalar stays in the model";
        }
    }
}

// The values read as raw text up to the ';' (the ground, the check level) leave comments out.
TEST_F(Settings, RawValuesLeaveCommentsOut)
{
    // An unclosed block comment gives 4. In the last row the line comment runs to the end of the
    // text, so the ';' is never found and the code is 18.
    const struct {
        const char* text;
        int code;
        int level;
    } cases[] = {
        {"set check_level = 3 /* the level */;", 0, 3}, {"set check_level = 4 // the level\n;", 0, 4},
        {"set check_level = 5 /\\ the level\n;", 0, 5}, {"set check_level = 2 /* no end;", 4, -1},
        {"set check_level = 2 // no end", 18, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
        EXPECT_EQ(root->checkLevel, c.level) << c.text;
    }
    SetUp();
    // The ground takes the name of an object, so the comment must be gone before B is looked up.
    ASSERT_EQ(Read("body B = body();\nset ground = B /* the frame */;"), 0);
    EXPECT_EQ(root->ground, Find("B"));
}

TEST_F(Settings, ObjectsThatCanNotBeParametersAreRefused)
{
    const int arrayType = dmsDictionary::Instance()->FindTypeCode("scalar_array");
    // Built by hand and put into store, model and name table in turn, so that the statements can
    // find it as v.
    auto* array = new dmsPassport(arrayType, 5);
    ASSERT_NE(array, nullptr);
    store->objectList.Append(array);  // the store frees it with the rest
    root->AddChild(array, false, true);
    ASSERT_EQ(dmsNameTable::Register(root->EnsureModelNameTable(), "v", array, false), 0);
    // The refusals below mean something only if the object really is no parameter.
    ASSERT_FALSE(array->IsParameter());

    std::uint64_t before = messageCount();
    EXPECT_EQ(Read("set parameter = v;"), 23);
    EXPECT_NE(MessageSince(before).find("не может быть параметром агрегата"), std::string::npos);
    before = messageCount();
    // The list form refuses the same object with another code and a message in the plural.
    EXPECT_EQ(Read("set parameters = ( v );"), 21);
    EXPECT_NE(MessageSince(before).find("не могут быть параметрами агрегата"), std::string::npos);
    EXPECT_TRUE(root->FormalParameters().empty());
}

// True when the public bit of each type from dmsObjUserUsual_beg1 up to, but not including,
// dmsObjUserUsual_end equals value.
bool UserTypesAll(const assembly* model, bool value)
{
    for (int t = typecode::dmsObjUserUsual_beg1; t < typecode::dmsObjUserUsual_end; ++t)
        if (model->filter.publicTypes.test(static_cast<std::size_t>(t)) != value)
            return false;
    return true;
}

TEST_F(Settings, PublicAndPrivateTypesUndoEachOther)
{
    // The odd spelling shows that the case of ALL does not matter.
    ASSERT_EQ(Read("set privateType = aLl;"), 0);
    EXPECT_TRUE(UserTypesAll(root, false));
    ASSERT_EQ(Read("set publicType = ALL;"), 0);
    EXPECT_TRUE(UserTypesAll(root, true)) << "ALL as public type makes every user type public again";

    ASSERT_EQ(Read("set privateType = ALL;\nset publicType = scalar;"), 0);
    EXPECT_TRUE(root->filter.publicTypes.test(typecode::SCALAR));
    // Clears by hand the bit that was just checked, so that the helper can test the remaining
    // types for being private.
    root->filter.publicTypes.reset(typecode::SCALAR);
    EXPECT_TRUE(UserTypesAll(root, false)) << "a public type keyword sets only its own bit";
}

TEST_F(Settings, ObjectValuesAreCheckedLikeNames)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar lvl = 4;\nscalar len = 2 [mm];"), 0) << error.code;
    auto* sub = new assembly1();
    store->objectList.Append(sub);  // the store frees it with the rest
    root->AddChild(sub, false, true);
    dmsPassport* a = Find("a");
    ASSERT_NE(a, nullptr);

    // The same call is made with the mark and without it, so the refusal can come only from the
    // mark.
    a->MarkInternal();
    std::uint64_t before = messageCount();
    EXPECT_FALSE(ApplyAssemblyParameter(kSet, 28, a, root));
    EXPECT_NE(MessageSince(before).find("Системный объект"), std::string::npos);
    EXPECT_FALSE(root->IsFormalParameter(a));
    a->ClearInternal();
    EXPECT_TRUE(ApplyAssemblyParameter(kSet, 28, a, root));
    EXPECT_TRUE(root->IsFormalParameter(a));

    // Filters take only the model's own first-level objects.
    before = messageCount();
    // The scalar belongs to root, so as a filter object of sub it is foreign and refused; the next
    // call offers it to its own model.
    EXPECT_FALSE(ApplyAssemblyParameter(kSet, 27, a, sub));
    EXPECT_NE(MessageSince(before).find("первого уровня"), std::string::npos);
    EXPECT_TRUE(sub->filter.publicObjects.empty());
    EXPECT_TRUE(ApplyAssemblyParameter(kSet, 35, a, root));
    ASSERT_EQ(root->filter.nonFilterable.size(), 1u);

    EXPECT_TRUE(ApplyAssemblyParameter(kSet, 39, Find("lvl"), root));
    EXPECT_EQ(root->checkLevel, 4);
    before = messageCount();
    // len is 2 [mm], and a level has to be a plain number. The refusal leaves the 4 taken from
    // lvl.
    EXPECT_FALSE(ApplyAssemblyParameter(kSet, 39, Find("len"), root));
    EXPECT_EQ(messageCount(), before) << "a level with a unit is refused without a message here";
    EXPECT_EQ(root->checkLevel, 4);

    // Other statement kinds and operators do nothing.
    EXPECT_TRUE(ApplyAssemblyParameter(typecode::INLINE_OPERATOR, 39, Find("len"), root));
    EXPECT_TRUE(ApplySetting(typecode::INLINE_OPERATOR, 24, "x", root));
    EXPECT_TRUE(ApplySetting(kSet, 19, "x", root));
    // Stays empty because neither ApplySetting call wrote its "x".
    EXPECT_TRUE(root->remark.empty());
}

// A setting that names what is not there throws the reader's one error type with its code; read in
// a statement, the error carries the statement's source and line.
TEST_F(Settings, ASettingThatNamesNothingThrowsTheReadersError)
{
    const struct {
        int op;
        const char* text;
        int code;
    } cases[] = {{dmsOperator::SET_OPERATOR_GROUND, "nothing", TF_UNDEFINED},
                 {dmsOperator::SET_OPERATOR_UNITS, "nosuchsystem", TF_BAD_UNIT_SYSTEM},
                 {dmsOperator::SET_OPERATOR_PARAMETER, "nothing", TF_UNDEFINED},
                 {dmsOperator::SET_OPERATOR_DYNAMICS, "nothing", TF_UNDEFINED}};
    for (const auto& c : cases) {
        try {
            // Called without a statement around it, so only the code is compared; source and line
            // are checked by the read after the loop.
            ApplySetting(kSet, c.op, c.text, root);
            ADD_FAILURE() << c.op;
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, c.code) << c.op;
        }
    }
    const std::string text = "scalar a = 1;\nset parameter = zz;";
    EXPECT_EQ(Read(text), TF_UNDEFINED);
    EXPECT_EQ(error.line, 2);
    // For a text read from a string the source is the text itself, not a file name.
    EXPECT_EQ(error.source, text);
}

}  // namespace
