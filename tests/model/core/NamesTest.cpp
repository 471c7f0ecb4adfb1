#include "CoreFixture.h"

#include "model/core/dmsShell.h"
#include "model/core/TypeCodes.h"

namespace {

using Names = CoreTest;

TEST_F(Names, FullNamesJoinOwnersAndMarkUnnamedLevels)
{
    auto* body = Make("Body");
    auto* node = Make("Node", body);
    auto* unnamed = Make("", body);
    auto* element = Make("[2]", body);
    auto* deep = Make("x", unnamed);
    const struct {
        dmsPassport* object;
        std::string full;
    } cases[] = {
        {body, "Body"}, {node, "Body.Node"}, {unnamed, "Body[*]"}, {element, "Body[2]"}, {deep, "Body[*].x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullDottedName(c.object), c.full);
    std::string relative;
    node->GetFullName(relative, '/', body);
    EXPECT_EQ(relative, "Node");

    // A name without an owner is no name.
    auto* loose = new CountingObject(typecode::BODY, 0);
    loose->SetName(std::string_view("floating"));
    EXPECT_EQ(loose->GetName(), "");
    delete loose;
}

TEST_F(Names, FindChildResolvesDottedAndBracketedNames)
{
    auto* body = Make("Body");
    auto* node = Make("Node", body);
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    auto* second = Make("[2]", list);
    auto* n1 = Make("N1", body);
    auto* n2 = Make("N2", body);
    const struct {
        std::string name;
        dmsPassport* found;
    } cases[] = {
        {"Body", body},           {"Body.Node", node}, {"L[2]", second},          {"L.[2]", second},
        {"Nobody.Node", nullptr}, {"", nullptr},       {"Body.Missing", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->FindChild(c.name), c.found) << c.name;
    EXPECT_EQ(store->FindByName("Body.Node"), node);
    EXPECT_EQ(store->FindByName(""), nullptr);

    dmsObjectVector collected;
    body->FindChild("N", &collected);
    EXPECT_EQ(collected, (dmsObjectVector{node, n1, n2}));  // every name that starts with N
}

TEST_F(Names, ElementsOfAnAliasComeThroughOneShell)
{
    auto* body = Make("Body");
    auto* node = Make("Node", body);
    auto* alias = Make("A", nullptr, typecode::DMS_ALIAS, 1);
    alias->SetTarget(body);
    auto* first = root->FindChild("A.Node");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TypeCode(), typecode::dmsSHELL);
    EXPECT_EQ(first->GetOwner(), alias);
    EXPECT_EQ(first->GetParamRaw(0), node);
    EXPECT_EQ(first->GetParamRaw(1), alias);
    EXPECT_EQ(first->GetResolvedTarget(), node);
    EXPECT_TRUE(first->IsListed());
    EXPECT_EQ(FullDottedName(first), "A.Node");
    EXPECT_EQ(root->FindChild("A.Node"), first);
    EXPECT_FALSE(first->IsUnnamed());
}

TEST_F(Names, ShellVerifyReResolvesByNameInANewContainer)
{
    auto* c1 = Make("C1");
    auto* c2 = Make("C2");
    auto* x1 = Make("X", c1);
    auto* x2 = Make("X", c2);
    auto* shell = new dmsShell(c1, x1, "");
    store->objectList.Append(shell);  // the store frees what it lists
    shell->SetParam(1, c2);
    EXPECT_TRUE(shell->Verify());
    EXPECT_EQ(shell->GetParamRaw(0), x2);
    EXPECT_EQ(shell->GetResolvedTarget(), x2);

    auto* empty = Make("Empty");
    shell->SetParam(1, empty);
    EXPECT_FALSE(shell->Verify());
    EXPECT_EQ(shell->GetParamRaw(0), x2);
    EXPECT_EQ(shell->CastTo(typecode::ANY), x2);
}

TEST_F(Names, RenameChecksTheNameBeforeGivingUpTheOldOne)
{
    auto* a = Make("a");
    Make("taken");
    const struct {
        std::string newName;
        bool ok;
        std::string keeps;
        std::pair<int, int> message;
    } cases[] = {
        {"1abc", false, "a", {4, 52}},
        {"with blank", false, "a", {4, 52}},
        {"taken", false, "a", {4, 5}},
        {"", false, "a", {4, 4}},
        {"\xC7\xE2\xE5\xED\xEE\x31", true, "\xC7\xE2\xE5\xED\xEE\x31", {0, 0}},  // Звено1
        {"_b$2", true, "_b$2", {0, 0}},
    };
    for (const auto& c : cases) {
        ResetMessages();
        EXPECT_EQ(a->Rename(c.newName), c.ok) << c.newName;
        EXPECT_EQ(a->GetName(), c.keeps) << c.newName;
        EXPECT_EQ(dmsNameTable::Find(root->GetNameTable(), c.keeps), a);
        if (!c.ok) {
            ASSERT_FALSE(flushed.empty());
            EXPECT_EQ(std::make_pair(flushed.back().group, flushed.back().code), c.message);
        }
    }
    // With the desktop open an empty name is accepted and leaves the object unnamed.
    frame.desktopOpen = true;
    EXPECT_TRUE(a->Rename(""));
    EXPECT_TRUE(a->IsUnnamed());
}

TEST_F(Names, ResolvePathUsesTheModelsFolder)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    sub->sourcePath = "/models/sub/part.mlr";
    auto* inSub = Make("inSub", sub);
    const struct {
        std::string text;
        std::string resolved;
    } cases[] = {
        {"", ""},
        {"::lib/model", "::lib/model"},
        {"data.tbl", "/models/sub/data.tbl"},
        {"..\\other\\t.tbl", "/models/other/t.tbl"},
        {"/abs/t.tbl", "/abs/t.tbl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inSub->ResolvePath(c.text), c.resolved) << c.text;
}

}  // namespace

namespace {

using NameRules = CoreTest;

TEST_F(NameRules, AnUnnamedListMemberTakesTheNameOfItsOnlyAlias)
{
    auto* list = Make("objects", nullptr, typecode::OBJ_LIST, 0);
    auto* member = Make("", list);
    auto* alias = Make("viaAlias", nullptr, typecode::DMS_ALIAS, 1);
    alias->SetParam(0, member);
    EXPECT_EQ(member->GetName(), "viaAlias");
    auto* second = Make("second", nullptr, typecode::DMS_ALIAS, 1);
    second->SetParam(0, member);
    EXPECT_EQ(member->GetName(), "");
}

TEST_F(NameRules, TheTestedProjectNameIsLockedDuringATest)
{
    struct Testing : ModelManager {
        bool HasTestedProjectPath() const override { return true; }
    } manager;
    auto* marker = Make("__test_project", nullptr, typecode::STRING, 0);
    auto* other = Make("other", nullptr, typecode::STRING, 0);
    EXPECT_TRUE(marker->IsModifiable());
    SetCurrentManager(&manager);
    EXPECT_FALSE(marker->IsModifiable());
    EXPECT_TRUE(other->IsModifiable());
}

TEST_F(NameRules, FileNamesComeFromAStringFirstParameter)
{
    struct Kinds : TestVocabulary {
        int GetParamKind(int t, int, int i) const override
        {
            return t == typecode::ASSEMBLY && i == 0 ? typecode::STRING : 1;
        }
    } kinds;
    SetVocabulary(&kinds);
    struct Text : dmsPassport {
        Text() : dmsPassport(typecode::STRING, methodcode::DEFINE, 0, std::nullopt, nullptr) {}
        std::string GetValueText() const override { return "part.mlr"; }
    };
    auto* sub = Make<assembly1>("sub");
    sub->GrowParameters(1);
    std::vector<std::string> names{"stale"};
    sub->GetFileNames(names);
    EXPECT_TRUE(names.empty());
    sub->SetParam(0, Make<Text>(""));
    sub->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"part.mlr"}));
    SetVocabulary(&vocabulary);
    std::vector<std::string> kept{"kept"};
    sub->GetFileNames(kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"kept"}));
}

}  // namespace
