#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/TextCodec.h"
#include "model/core/IFixable.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "tire/ElementClasses.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"
#include "tests/analysis/AnalysisEnvironment.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/support/LibraryEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The shared fixtures, also when the program runs outside the source tree.
fs::path dataDir()
{
    const fs::path configured = mekvora::test::dataDir();
    return fs::exists(configured) ? configured : fs::path(MEKVORA_SOURCE_DIR) / "tests" / "data";
}
using mekvora::test::readFile;

std::vector<fs::path> FixtureModels()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dataDir() / "writer"))
        if (entry.path().extension() == ".mlr")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Read, write, read again, write again: the same objects both times and the same bytes. The writer puts the
// gravity last; where the original puts it elsewhere, the objects are compared in any order.
void ExpectRoundTrip(const std::string& original, const std::string& label, bool anyOrder = false)
{
    ReadModel first;
    ASSERT_EQ(first.Read(original), 0) << label;
    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok) << label << "\n" << text1;
    auto signature1 = first.Signature();
    first.store.reset();

    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << label << "\n" << text1;
    const std::string text2 = second.Write(&ok);
    ASSERT_TRUE(ok) << label;
    auto signature2 = second.Signature();
    if (anyOrder) {
        std::sort(signature1.begin(), signature1.end());
        std::sort(signature2.begin(), signature2.end());
    }
    EXPECT_EQ(signature2, signature1) << label << "\n" << text1;
    EXPECT_EQ(text2, text1) << label;
}

// The objects' part of a written model text: what stands before the closing separator line.
std::string ObjectPart(const std::string& text) { return text.substr(0, text.find("\n\n/\\")); }

// `original` read and written: its objects written as `written`, then the round trip of ExpectRoundTrip; `again`,
// when given, reads the text written.
void ExpectWrittenAs(const std::string& original, const std::string& written, ReadModel* again = nullptr)
{
    ReadModel model;
    ASSERT_EQ(model.Read(original), 0) << original;
    const std::string text = model.Write();
    EXPECT_EQ(ObjectPart(text), written) << text;
    ExpectRoundTrip(original, original);
    if (again) {
        ASSERT_EQ(again->Read(text), 0) << text;
    }
}

// The current value of a variable object is `expected`.
void ExpectValue(dmsPassport* object, double expected, const std::string& label)
{
    auto* variable = dynamic_cast<dmsBaseVariable*>(object);
    ASSERT_NE(variable, nullptr) << label;
    double value = std::numeric_limits<double>::quiet_NaN();  // equal to nothing, should it stay unset
    ASSERT_TRUE(variable->CurrentValue(value)) << label;
    EXPECT_EQ(value, expected) << label;
}

TEST(ModelTextWriter, FixtureModelsRoundTrip)
{
    const auto files = FixtureModels();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files)
        ExpectRoundTrip(readFile(file), file.filename().string());
}

TEST(ModelTextWriter, BundledExamplesRoundTrip)
{
    const fs::path examples = fs::path(MEKVORA_SOURCE_DIR) / "examples";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.path().extension() == ".mlr")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    // The contact, road, tire and soil classes the examples use, as the program installs them at start-up.
    InstallContactTireAndSoilClasses();
    // The examples name their road, tire and soil files relative to their own folder.
    const fs::path before = fs::current_path();
    fs::current_path(examples);
    for (const auto& file : files)
        ExpectRoundTrip(readFile(file), file.filename().string(), true);
    fs::current_path(before);
}

// The example projects and the built-in standard models (a running gear of sub-models bound to its
// bodies among them) write and read back as themselves.
TEST(ModelTextWriter, ShippedProjectsAndStandardModelsRoundTrip)
{
    const fs::path source(MEKVORA_SOURCE_DIR);
    std::vector<fs::path> files;
    for (const fs::path& folder : {source / "Libs" / "ProjectExamples", source / "project" / "library" / "builtin"})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".mlr")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    // The tire models take the contact, road, tire and soil classes that the program installs at start-up.
    InstallContactTireAndSoilClasses();
    const fs::path before = fs::current_path();
    for (const auto& file : files) {
        fs::current_path(file.parent_path());
        ExpectRoundTrip(ModelFileText(readFile(file)), file.filename().string(), true);
    }
    fs::current_path(before);
}

// A body written after the objects fixed to it names them all in one statement, in the order of the model.
TEST(ModelTextWriter, ABodyAfterItsObjectsNamesThemInTheOrderOfTheModel)
{
    ReadModel model;
    ASSERT_EQ(model.Read("set units = SI;\n"
                         "point p1 = point(0 [m], 0 [m], 0 [m]);\n"
                         "point p2 = point(1 [m], 0 [m], 0 [m]);\n"
                         "vector v = vector(0, 1, 0);\n"
                         "point q = point(2 [m], 0 [m], 0 [m]);\n"
                         "body late = body();\n"
                         "body late < (v, p2, p1);\n"),
              0);
    bool ok = false;
    const std::string text = model.Write(&ok);
    ASSERT_TRUE(ok) << text;
    EXPECT_NE(text.find("body late < (p1, p2, v);"), std::string::npos) << text;
    EXPECT_EQ(text.find("body late < (p1, p2, v, q"), std::string::npos) << text;
}

TEST(ModelTextWriter, EmptyModelWritesOnlyItsUnits)
{
    ReadModel model;
    ASSERT_EQ(model.Read(""), 0);
    const std::string text = model.Write();
    // No header, no statement: the text starts with the units section.
    EXPECT_EQ(text.rfind("\n\n" + modeltext::SeparatorLine() + "\n/\\ ", 0), 0u) << text;
    EXPECT_NE(text.find("\nset units = SI;"), std::string::npos) << text;
}

TEST(ModelTextWriter, HeaderKeysComeFirstInFixedOrder)
{
    ReadModel model;
    ASSERT_EQ(model.Read("set formName=\"F\"; set remark=\"R\"; scalar a = 1; set class=\"C\";"), 0);
    const std::string text = model.Write();
    const std::string expected =
        "set remark=\"R\";\nset class=\"C\";\nset formName=\"F\";\n" + modeltext::SeparatorLine() + "\nscalar a = 1;";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
}

TEST(ModelTextWriter, CommentsAddLineFeedsBeforeTheNextStatement)
{
    // A comment at the start of a line keeps its line feed; each comment adds one more before the
    // next statement.
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"scalar a = 1;\nscalar b = 2;", "scalar a = 1;\nscalar b = 2;"},
        {"scalar a = 1;\n// one\nscalar b = 2;", "scalar a = 1;\n// one\n\nscalar b = 2;"},
        {"scalar a = 1;\n// one\n// two\nscalar b = 2;", "scalar a = 1;\n// one\n// two\n\n\nscalar b = 2;"},
        {"scalar a = 1; /* in line */\nscalar b = 2;", "scalar a = 1;/* in line */\n\nscalar b = 2;"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(c.text), 0) << c.text;
        const std::string text = model.Write();
        EXPECT_EQ(ObjectPart(text), c.expected) << text;
    }
}

// How often a piece of text occurs.
std::size_t CountOf(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

TEST(ModelTextWriter, CommentInsideAStatementIsWrittenOnceAndDoesNotGrow)
{
    const struct {
        const char* text;
        const char* comment;
    } cases[] = {
        {"scalar x = /* c */ 5;", "/* c */"},
        {"scalar x =\n// c\n5 [m];", "// c"},
        {"scalar x = /* c */\n 5;", "/* c */"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::string first;
        for (int round = 0; round < 3; ++round) {
            ReadModel model;
            ASSERT_EQ(model.Read(text), 0) << text;
            dmsPassport* object = model.root->FindChild("x");
            const dmsValue* x = nullptr;
            for (int depth = 0; object && !x && depth < 4; ++depth) {
                x = dynamic_cast<const dmsValue*>(object);
                object = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
            }
            ASSERT_NE(x, nullptr) << text;
            EXPECT_DOUBLE_EQ(x->Value(), 5.0) << text;
            text = model.Write();
            EXPECT_EQ(CountOf(text, c.comment), 1u) << text;
            if (round == 0)
                first = text;
            else
                EXPECT_EQ(text, first);
        }
    }
}

// A "/#" comment runs to the end of the text: the settings written after the objects must not fall
// into it when the text is read back.
TEST(ModelTextWriter, CommentToTheEndKeepsTheSettingsOutside)
{
    const char* originals[] = {
        "set units = CGS;\nscalar a = 1;\nset check_level=7;\n/# closing note\nscalar z = 2;",
        "set units = CGS; set check_level=7; scalar a = 1; /# closing note",
    };
    for (const char* original : originals) {
        std::string text = original;
        std::string first;
        for (int round = 0; round < 3; ++round) {
            ReadModel model;
            ASSERT_EQ(model.Read(text), 0) << text;
            EXPECT_EQ(model.root->checkLevel, 7) << text;
            ASSERT_NE(currentUnitSystem(), nullptr);
            EXPECT_EQ(currentUnitSystem()->name(), "CGS") << text;
            EXPECT_EQ(model.root->FindChild("z"), nullptr) << text;
            EXPECT_NE(model.root->FindChild("a"), nullptr) << text;
            text = model.Write();
            EXPECT_EQ(CountOf(text, "closing note"), 1u) << text;
            if (round == 0)
                first = text;
            else
                EXPECT_EQ(text, first);
        }
    }
}

TEST(ModelTextWriter, ReferenceToLaterObjectFailsTheWrite)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 1; scalar b = a;"), 0);
    // Move b's operand a behind b: the definition of b can no longer name it.
    dmsPassport* a = model.root->FindChild("a");
    ASSERT_NE(a, nullptr);
    model.store->objectList.Remove(a);
    model.store->objectList.Append(a);
    FlushedMessages messages;
    bool ok = true;
    model.Write(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(messages.Contains("При записи в файл произошла ошибка"));
}

// An expression keeps its text as it was written, and the writer writes that text back: an object it names,
// renamed, left a text that names nothing, and the saved model was refused (17). What an expression uses keeps
// its name while it is used, as what a function uses does; an object that nothing uses is renamed as before.
TEST(ModelTextWriter, WhatAnExpressionNamesKeepsItsName)
{
    struct Case {
        const char* user;
        double value;  // of b once read again; NaN where it is no scalar
    };
    const Case cases[] = {{"scalar b = a * 3;", 6.0},
                          {"sensor b = a * 3;", std::numeric_limits<double>::quiet_NaN()},
                          {"function b(x[]) = a * #x;", std::numeric_limits<double>::quiet_NaN()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ReadModel model;
        ASSERT_EQ(model.Read(std::string("scalar a = 2;\nscalar u = 5;\n") + c.user), 0);
        dmsPassport* a = model.root->FindChild("a");
        dmsPassport* u = model.root->FindChild("u");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(u, nullptr);
        EXPECT_FALSE(a->IsModifiable());
        ASSERT_TRUE(u->IsModifiable());
        ASSERT_TRUE(u->Rename("u2"));
        bool ok = false;
        const std::string text = model.Write(&ok);
        EXPECT_TRUE(ok) << text;
        ReadModel again;
        ASSERT_EQ(again.Read(text), 0) << text;
        EXPECT_NE(again.root->FindChild("u2"), nullptr) << text;
        EXPECT_FALSE(again.root->FindChild("a")->IsModifiable());
        if (!std::isnan(c.value)) {
            ASSERT_NO_FATAL_FAILURE(ExpectValue(again.root->FindChild("b"), c.value, c.user));
        }
    }
}

// An expression given its text by another (as the edit dialog gives it to the expression it edits or makes)
// keeps what the text names named, as one read does.
TEST(ModelTextWriter, AnExpressionGivenItsTextKeepsWhatItNamesNamed)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 2;\nscalar b = a * 3;"), 0);
    auto* b = dynamic_cast<dmsExpression*>(model.root->FindChild("b"));
    ASSERT_NE(b, nullptr);
    auto* c = new dmsExpression(typecode::SCALAR);
    model.store->objectList.Append(c);
    model.root->AddChild(c, true, true);
    ASSERT_TRUE(c->Rename("c"));
    c->expression.Assign(b->expression);
    ASSERT_TRUE(c->Update());
    ASSERT_TRUE(model.store->DeleteObject(b));
    dmsPassport* a = model.root->FindChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsModifiable());
    bool ok = false;
    const std::string text = model.Write(&ok);
    EXPECT_TRUE(ok) << text;
    ReadModel again;
    ASSERT_EQ(again.Read(text), 0) << text;
    ASSERT_NO_FATAL_FAILURE(ExpectValue(again.root->FindChild("c"), 6.0, "c"));
}

// An object deleted from under an expression leaves it a text that names nothing: the write fails with (3,6)
// rather than give a model that can not be read again.
TEST(ModelTextWriter, AnExpressionThatLostWhatItNamesFailsTheWrite)
{
    for (const char* user : {"scalar b = a * 3;", "function b(x[]) = a * #x;"}) {
        SCOPED_TRACE(user);
        ReadModel model;
        ASSERT_EQ(model.Read(std::string("scalar a = 2;\n") + user), 0);
        ASSERT_TRUE(model.store->DeleteObject(model.root->FindChild("a")));
        FlushedMessages messages;
        bool ok = true;
        const std::string text = model.Write(&ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(messages.Contains("При записи в файл произошла ошибка"));
    }
}

TEST(ModelTextWriter, StringHoldingADoubleQuoteIsRefused)
{
    ReadModel model;
    ASSERT_EQ(model.Read("string s = \"plain\";"), 0);
    auto* s = dynamic_cast<dmsStringDef*>(model.root->FindChild("s"));
    ASSERT_NE(s, nullptr);
    // The value itself refuses the quote, so the model stays writable...
    EXPECT_FALSE(s->SetText("say \"hi\"; scalar x = 1"));
    bool ok = false;
    EXPECT_NE(model.Write(&ok).find("\"plain\""), std::string::npos);
    EXPECT_TRUE(ok);
    // ...and a string made with one anyway is not written: its text would end the string early.
    auto* quoted = new dmsStringDef("say \"hi\"; scalar x = 1");
    model.root->AddChild(quoted, true, true);
    ASSERT_EQ(dmsNameTable::Register(model.root->GetNameTable(), "q", quoted, true), 0);
    model.store->objectList.Append(quoted);
    FlushedMessages messages;
    ok = true;
    model.Write(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(messages.Contains("При записи в файл произошла ошибка"));
}

TEST(ModelTextWriter, HeaderValueHoldingADoubleQuoteIsRefused)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 1;"), 0);
    model.root->remark = "a \"quoted\" remark";
    bool ok = true;
    model.Write(&ok);
    EXPECT_FALSE(ok);
}

TEST(ModelTextWriter, UnitStatementsFollowTheNearestSystem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> changes;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"unchanged", {}, {"\nset units = SI;"}, {"\nset length = "}},
        {"one quantity", {{1, "mm"}}, {"\nset units = SI;", "\nset length = mm;"}, {"\nset mass = "}},
        {"four quantities",
         {{1, "mm"}, {2, "g"}, {3, "min"}, {5, "kN"}},
         {"\nset length = mm;", "\nset angle = ", "\nset mass = g;", "\nset time = min;", "\nset force = kN;",
          "\nset inductance = "},
         {"\nset units = "}},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read("scalar a = 1;"), 0);
        UseUnitSystem("SI");
        for (const auto& [quantity, unit] : c.changes)
            currentUnitSystem()->text(quantity) = unit;
        const std::string text = model.Write();
        for (const auto& part : c.expected)
            EXPECT_NE(text.find(part), std::string::npos) << c.name << "\n" << text;
        for (const auto& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << c.name << "\n" << text;
        UseUnitSystem("SI");
    }
}

// A model is written in its own units, whatever system another model made current meanwhile.
TEST(ModelTextWriter, UnitStatementsAreTheModelsOwn)
{
    ReadModel model;
    ASSERT_EQ(model.Read("set units = CGS; set length = mm; scalar a = 1;"), 0);
    UseUnitSystem("SI");
    const std::string text = model.Write();
    EXPECT_NE(text.find("\nset units = CGS;\nset length = mm;"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nset units = SI;"), std::string::npos) << text;
    UseUnitSystem("SI");
}

// Units that went to the user's system and came back to a predefined system's are written by that system's
// name: "set units = user" named a system that a later session does not have, and the model no longer read.
TEST(ModelTextWriter, UnitsBackAtAPredefinedSystemAreWrittenByItsName)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"set length = mm; set length = m; scalar a = 1;", "\nset units = SI;"},
        {"set units = CGS; set force = N; set force = din; scalar a = 1;", "\nset units = CGS;"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(c.text), 0) << c.text;
        ASSERT_EQ(ModelUnitSystemOf(*model.root)->name(), "user") << c.text;
        const std::string text = model.Write();
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(text.find("user"), std::string::npos) << text;
        // A later session knows the predefined systems only.
        auto& systems = unitSystemList();
        if (!systems.empty() && systems.back()->name() == "user")
            systems.pop_back();
        ReadModel again;
        EXPECT_EQ(again.Read(text), 0) << text;
        UseUnitSystem("SI");
    }
}

TEST(ModelTextWriter, AppendListItemWrapsAtTheWidth)
{
    struct Case {
        std::string text, item;
        int width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"f(a", "b", 120, "f(a, b"},
        {std::string(10, 'x'), "yyyy", 16, std::string(10, 'x') + ",\n\tyyyy"},
        {std::string(10, 'x'), "yyy", 16, std::string(10, 'x') + ", yyy"},
        // after a wrap only the last line counts
        {std::string(30, 'x') + ",\n\tab", "cd", 16, std::string(30, 'x') + ",\n\tab, cd"},
        {std::string(30, 'x') + ",\n\tab", std::string(20, 'z'), 16,
         std::string(30, 'x') + ",\n\tab,\n\t" + std::string(20, 'z')},
        // an item longer than the width still goes on its own line
        {"", std::string(200, 'q'), 120, ",\n\t" + std::string(200, 'q')},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        modeltext::AppendListItem(text, c.item, c.width);
        EXPECT_EQ(text, c.expected) << c.text << " + " << c.item;
    }
}

TEST(ModelTextWriter, InstalledWriterFeedsTheStoreSnapshot)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 1;"), 0);
    modeltext::InstallModelTextWriter();
    model.store->TakeModelTextSnapshot();
    ASSERT_TRUE(model.store->modelTextSnapshot.has_value());
    EXPECT_EQ(*model.store->modelTextSnapshot, model.Write());
}

}  // namespace

namespace {

TEST(ModelTextWriter, SettingsStatementsAreWritten)
{
    ReadModel model;
    ASSERT_EQ(model.Read(readFile(dataDir() / "writer" / "units_filter.mlr")), 0);
    const std::string text = model.Write();
    const std::vector<std::string> expected = {
        "set insideParameters=yes:;\n" + modeltext::SeparatorLine() + "\n",
        "\nset parameters = (p, q);",
        "\nset privateType = ALL;",
        "\nset publicType = scalar;",
        "\nset publicObjects = (p);",
        "\nset nonfiltrableObjects = (q);",
        "\nset units = CGS;\nset length = mm;",
    };
    for (const auto& part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
    // Statements come in their fixed order.
    EXPECT_LT(text.find("set parameters"), text.find("set privateType"));
    EXPECT_LT(text.find("set privateType"), text.find("set units"));
}

TEST(ModelTextWriter, CheckSettings)
{
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 1; set disable_check=on:; set check_level=7;"), 0);
    const std::string text = model.Write();
    EXPECT_NE(text.find("\nset disable_check=on:;\nset check_level=7;"), std::string::npos) << text;
}

}  // namespace

#include "shell/vdShell_0E.h"

namespace {

class IncludedFiles : public ::testing::Test {
protected:
    void TearDown() override { setQuestionHook(nullptr); }
    // The writer asks its questions through the program's frame.
    vdShell_0E frame;
    std::string MainText() const
    {
        return "scalar a = 1;\ninline project \"" + (dir / "part.mlr").generic_string() + "\";\nscalar c = b;";
    }
    mekvora::test::TempDir dir;
};

TEST_F(IncludedFiles, IncludedObjectsAreReferredToButNotWritten)
{
    mekvora::test::writeFile(dir / "part.mlr", "scalar b = 2;\r\n");
    ReadModel model;
    ASSERT_EQ(model.Read(MainText()), 0);
    bool ok = false;
    const std::string text = model.Write(&ok);
    EXPECT_TRUE(ok);
    // The included-file statement adds a line feed before the next statement.
    const std::string expected =
        "scalar a = 1;\ninline project \"" + (dir / "part.mlr").generic_string() + "\";\n\nscalar c = b;";
    EXPECT_EQ(ObjectPart(text), expected) << text;
    EXPECT_EQ(text.find("scalar b"), std::string::npos);
    // Read again, the included file gives its objects back and the text comes out the same.
    ReadModel again;
    ASSERT_EQ(again.Read(text), 0);
    EXPECT_EQ(again.Write(), text);
}

// An object of the model fixed on a body of an included file keeps its fixing: the attachment is written
// after the included-file statement, also when the included file itself is not written.
TEST_F(IncludedFiles, AnObjectFixedOnABodyOfAnIncludedFileKeepsItsFixing)
{
    mekvora::test::writeFile(dir / "part.mlr", "body B = body();\r\n");
    ReadModel model;
    ASSERT_EQ(model.Read("inline project \"" + (dir / "part.mlr").generic_string() +
                         "\";\npoint p = point(0, 0, 0);\nbody B < (p);"),
              0);
    const std::string text = model.Write();
    EXPECT_NE(text.find("\npoint p = point(0 [m], 0 [m], 0 [m]);\nbody B < (p);"), std::string::npos) << text;
    ReadModel again;
    ASSERT_EQ(again.Read(text), 0) << text;
    dmsPassport* p = again.root->FindChild("p");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetFixable(), nullptr);
    EXPECT_EQ(p->GetFixable()->body, again.root->FindChild("B"));
    EXPECT_EQ(again.Write(), text);
}

TEST_F(IncludedFiles, WritingIncludedFilesAsksAndKeepsBackups)
{
    const std::string original = "scalar b = 2;\r\n";
    mekvora::test::writeFile(dir / "part.mlr", original);
    ReadModel model;
    ASSERT_EQ(model.Read(MainText()), 0);
    std::vector<std::string> asked;
    struct Case {
        int answer;
        bool expectOk;
        std::string partText;
    };
    for (const Case& c : {Case{kAnswerNo, false, original}, Case{kAnswerYes, true, "scalar b = 2;"}}) {
        asked.clear();
        setQuestionHook([&](const UserQuestion& q) {
            asked.push_back(q.text);
            return c.answer;
        });
        model.store->MakeCurrent();
        std::ostringstream out;
        EXPECT_EQ(modeltext::WriteModelText(out, *model.root, true), c.expectOk);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(mekvora::test::readFile(dir / "part.mlr"), c.partText);
        if (c.expectOk) {
            EXPECT_EQ(mekvora::test::readFile(dir / "part.mlr.bak"), original);
            EXPECT_EQ(out.str().find("scalar b"), std::string::npos);
        } else {
            EXPECT_TRUE(out.str().empty());  // nothing is written after a refusal
            EXPECT_FALSE(std::filesystem::exists(dir / "part.mlr.bak"));
        }
    }
}

// A gravity of an included file stays in that file: it was written into the main text, which then defined it a
// second time beside the included file and could not be read again, or, with the included files written, took
// it away from the file that other models read as well.
TEST_F(IncludedFiles, AGravityOfAnIncludedFileStaysInIt)
{
    const std::string part = "vector d = vector(0, 0, -1);\r\ngravity g = parallel(d);\r\nscalar b = 2;\r\n";
    for (const bool withIncluded : {false, true}) {
        mekvora::test::writeFile(dir / "part.mlr", part);
        ReadModel model;
        ASSERT_EQ(model.Read(MainText()), 0);
        setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
        model.store->MakeCurrent();
        std::ostringstream out;
        ASSERT_TRUE(modeltext::WriteModelText(out, *model.root, withIncluded));
        const std::string text = out.str();
        EXPECT_EQ(text.find("gravity"), std::string::npos) << text;
        if (withIncluded)
            EXPECT_EQ(mekvora::test::readFile(dir / "part.mlr"),
                      "vector d = vector(0 [m], 0 [m], -1 [m]);\r\nscalar b = 2;\r\n\r\n" + modeltext::SeparatorLine() +
                          "\r\ngravity g = parallel(d);");
        else
            EXPECT_EQ(mekvora::test::readFile(dir / "part.mlr"), part);
        ReadModel again;
        ASSERT_EQ(again.Read(text), 0) << text;
        dmsPassport* g = again.root->FindChild("g");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->TypeCode(), typecode::GRAVITY);
        EXPECT_EQ(again.Write(), text);
    }
}

// The model names the included file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is
// written over, with its backup beside it.
TEST_F(IncludedFiles, AnIncludedFileInAFolderWithACyrillicNameIsWrittenWithItsBackup)
{
    const std::filesystem::path part = dir / "Части" / "часть.mlr";
    const std::string original = "scalar b = 2;\r\n";
    mekvora::test::writeFile(part, original);
    ReadModel model;
    ASSERT_EQ(model.Read("scalar a = 1;\ninline project \"" + fromUtf8(part.generic_string()) + "\";\nscalar c = b;"),
              0);
    setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
    model.store->MakeCurrent();
    std::ostringstream out;
    ASSERT_TRUE(modeltext::WriteModelText(out, *model.root, true));
    EXPECT_EQ(mekvora::test::readFile(part), "scalar b = 2;");
    EXPECT_EQ(mekvora::test::readFile(dir / "Части" / "часть.mlr.bak"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A fixing is written back into the text it was read from, whichever of its objects comes last. A fixing in the main
// text of an object defined before the include, on a body of the included file, was left out of a normal save (the
// statement went with the body, into the included file's discarded text), and with the included files written it
// landed in the included file, naming an object of the main text there. A fixing of the included file stays in it:
// written in both texts it would fix the object twice (43).
TEST_F(IncludedFiles, AFixingIsWrittenIntoTheTextItWasReadFrom)
{
    const std::string part = (dir / "part.mlr").generic_string();
    struct Case {
        const char* label;
        std::string mainText;
        std::string partText;
        const char* fixed;  // the object fixed on B
        bool inMain;        // whether the fixing statement belongs to the main text
    };
    const Case cases[] = {
        {"fixed in the main text", "point p = point(0, 0, 0);\ninline project \"" + part + "\";\nbody B < (p);",
         "body B = body();\r\n", "p", true},
        {"fixed in the included file", "point p = point(0, 0, 0);\ninline project \"" + part + "\";",
         "body B = body();\r\nbody B < (p);\r\n", "p", false},
        {"an included object fixed in the included file", "inline project \"" + part + "\";",
         "body B = body();\r\npoint q = point(0, 0, 0);\r\nbody B < (q);\r\n", "q", false},
        {"an included object fixed in the main text",
         "body B = body();\ninline project \"" + part + "\";\nbody B < (q);", "point q = point(0, 0, 0);\r\n", "q",
         true},
    };
    auto countFixings = [](const std::string& text) {
        int n = 0;
        for (auto at = text.find("body B < ("); at != std::string::npos; at = text.find("body B < (", at + 1))
            ++n;
        return n;
    };
    for (const Case& c : cases) {
        for (const bool withIncluded : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (withIncluded ? ", included file written" : ""));
            mekvora::test::writeFile(dir / "part.mlr", c.partText);
            ReadModel model;
            ASSERT_EQ(model.Read(c.mainText), 0);
            setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
            model.store->MakeCurrent();
            std::ostringstream out;
            ASSERT_TRUE(modeltext::WriteModelText(out, *model.root, withIncluded));
            const std::string text = out.str();
            const std::string partWritten = mekvora::test::readFile(dir / "part.mlr");
            EXPECT_EQ(countFixings(text), c.inMain ? 1 : 0) << text;
            EXPECT_EQ(countFixings(partWritten), c.inMain ? 0 : 1) << partWritten;
            ReadModel again;
            ASSERT_EQ(again.Read(text), 0) << text << "\n" << partWritten;
            dmsPassport* fixed = again.root->FindChild(c.fixed);
            ASSERT_NE(fixed, nullptr);
            ASSERT_NE(fixed->GetFixable(), nullptr);
            EXPECT_EQ(fixed->GetFixable()->body, again.root->FindChild("B"));
            EXPECT_EQ(again.Write(), text);
        }
    }
}

// An included file that includes another keeps its own inline statement: the nested statement was taken for one
// of the main text, which then included the inner file a second time and could not be read again (38), while the
// included file, written, lost the statement and with it the inner file's objects.
TEST_F(IncludedFiles, AnIncludedFileThatIncludesAnotherKeepsItsInlineStatement)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{previous};
    // Named by their paths, and by their plain names from the folder they are in.
    for (const bool plainNames : {false, true}) {
        std::filesystem::current_path(plainNames ? dir.path() : previous);
        const std::string inner = plainNames ? "inner.mlr" : (dir / "inner.mlr").generic_string();
        const std::string part = plainNames ? "part.mlr" : (dir / "part.mlr").generic_string();
        const std::string innerText = "scalar c = 3;\r\n";
        const std::string partText = "inline project \"" + inner + "\";\r\nscalar b = 2;\r\n";
        for (const bool withIncluded : {false, true}) {
            SCOPED_TRACE(std::string(plainNames ? "plain names" : "paths") + (withIncluded ? ", files written" : ""));
            mekvora::test::writeFile(dir / "inner.mlr", innerText);
            mekvora::test::writeFile(dir / "part.mlr", partText);
            ReadModel model;
            ASSERT_EQ(model.Read("scalar a = 1;\ninline project \"" + part + "\";\nscalar d = a + b * c;"), 0);
            setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
            model.store->MakeCurrent();
            std::ostringstream out;
            ASSERT_TRUE(modeltext::WriteModelText(out, *model.root, withIncluded));
            const std::string text = out.str();
            EXPECT_EQ(ObjectPart(text), "scalar a = 1;\ninline project \"" + part + "\";\n\nscalar d = a + b * c;")
                << text;
            // Written, the files come back as they were (without the last line end of a text the writer makes).
            EXPECT_EQ(mekvora::test::readFile(dir / "part.mlr"),
                      withIncluded ? partText.substr(0, partText.size() - 2) : partText);
            EXPECT_EQ(mekvora::test::readFile(dir / "inner.mlr"),
                      withIncluded ? innerText.substr(0, innerText.size() - 2) : innerText);
            ReadModel again;
            ASSERT_EQ(again.Read(text), 0) << text;
            ASSERT_NO_FATAL_FAILURE(ExpectValue(again.root->FindChild("d"), 1.0 + 2.0 * 3.0, "d"));
            EXPECT_EQ(again.Write(), text);
        }
    }
}

// An included file named by a relative name is read beside the file that names it, and is written back there:
// it was written under its name taken from the current folder, so that the file read kept its old text (the
// edit lost) while a stray copy went to the current folder, or the save failed where the folder was missing.
TEST_F(IncludedFiles, AnIncludedFileIsWrittenWhereItWasRead)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{previous};
    mekvora::test::TempDir elsewhere;
    const struct {
        const char* label;
        std::string part;    // as the main file names it
        std::string folder;  // where the included files are, in the main file's folder
        bool relativeRead;   // the main file read by a name relative to the folder then current
    } cases[] = {
        {"beside the main file", "part.mlr", "", false},
        {"in a subfolder, including a file beside it", "sub/part.mlr", "sub", false},
        {"the main file read by a relative name", "sub/part.mlr", "sub", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path model = dir / "case" / "main.mlr";
        const std::filesystem::path home = model.parent_path() / c.folder;
        std::filesystem::remove_all(model.parent_path());
        mekvora::test::writeFile(model, "scalar a = 1;\ninline project \"" + c.part + "\";\nscalar d = a + b * c;\n");
        mekvora::test::writeFile(home / "part.mlr", "inline project \"inner.mlr\";\nscalar b=2;\n");
        mekvora::test::writeFile(home / "inner.mlr", "scalar c=3;\n");
        std::filesystem::current_path(c.relativeRead ? dir.path() : elsewhere.path());
        ReadModel read;
        ASSERT_EQ(read.ReadFile(c.relativeRead ? std::filesystem::relative(model, dir.path()) : model), 0);
        std::filesystem::current_path(elsewhere.path());
        ASSERT_NO_FATAL_FAILURE(ExpectValue(read.root->FindChild("d"), 1.0 + 2.0 * 3.0, "d"));
        setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
        read.store->MakeCurrent();
        std::ostringstream out;
        ASSERT_TRUE(modeltext::WriteModelText(out, *read.root, true));
        // The statements keep the names as written.
        EXPECT_EQ(ObjectPart(out.str()), "scalar a = 1;\ninline project \"" + c.part + "\";\n\nscalar d = a + b * c;");
        // The files read are the files written (in the writer's spelling, with the line ends of text files),
        // each backed up beside itself, and nothing goes to the current folder.
        EXPECT_EQ(mekvora::test::readFile(home / "part.mlr"), "inline project \"inner.mlr\";\r\nscalar b = 2;");
        EXPECT_EQ(mekvora::test::readFile(home / "inner.mlr"), "scalar c = 3;");
        EXPECT_EQ(mekvora::test::readFile(home / "part.mlr.bak"), "inline project \"inner.mlr\";\nscalar b=2;\n");
        EXPECT_EQ(mekvora::test::readFile(home / "inner.mlr.bak"), "scalar c=3;\n");
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        std::filesystem::current_path(previous);
    }
}

}  // namespace

// A line comment between a value and the ';' or ',' after it stays in the value's text as written; the
// text keeps the comment's line end, so that the saved model still ends the statement and reads again.
TEST(ModelTextWriter, ALineCommentAfterAValueKeepsItsLineEnd)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"scalar a = 1 + 2 // sum\n;\nscalar b = 3;", "scalar a = 1 + 2 // sum\n;\nscalar b = 3;"},
        {"function f(x[m]) = 2*#x // twice\n;\nscalar b = 3;", "function f(x[m]) = 2*#x // twice\n;\nscalar b = 3;"},
        {"scalar a = 1 + 2 /\\ dropped\n;\nscalar b = 3;", "scalar a = 1 + 2 /\\ dropped\n;\nscalar b = 3;"},
        // A comment closed inside the value, or a text with // in a string, is kept as it was.
        {"scalar a = 1 + /* c */ 2;\nscalar b = 3;", "scalar a = 1 + /* c */ 2;\nscalar b = 3;"},
        {"scalar a = 1 + // c\n 2;\nscalar b = 3;", "scalar a = 1 + // c\n 2;\nscalar b = 3;"},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs(c.text, c.written));
}

// A comment after a number is no part of the number's text, which is written wherever the number is used
// and gets the unit of its place appended when it has none: the comment swallowed that unit and what
// followed it, or its bracket passed for the number's unit and the model was refused.
TEST(ModelTextWriter, ACommentAfterANumberIsNoPartOfIt)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"point p = point(0 /* x[1] */, 0, 0);", "point p = point(0 [m], 0 [m], 0 [m]);"},
        {"point p = point(0 /* x */, 0, 0 // z\n);", "point p = point(0 [m], 0 [m], 0 [m]);"},
        {"point p = point(0 [m] // x\n, 0 [m], 0 [m]);", "point p = point(0 [m], 0 [m], 0 [m]);"},
        {"scalar a = 2 [m] // length\n;\nscalar b = -3 /* c */;", "scalar a = 2 [m];\nscalar b = -3;"},
        {"scalar a = 2 [m/s] /* c [1] */;", "scalar a = 2 [m/s];"},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs(c.text, c.written));
}

// A bare number written in parentheses takes the unit of its place inside them: '(3) [m]' was written, whose
// bracket after the parenthesis is no unit, and the saved model could not be read again.
TEST(ModelTextWriter, ANumberInParenthesesTakesItsUnitInsideThem)
{
    const struct {
        const char* text;
        const char* written;
        double x, y, z;
    } cases[] = {
        {"point p = point(+1, - 2, (3));", "point p = point(+1 [m], - 2 [m], (3 [m]));", 1, -2, 3},
        {"point p = point(-(1), ((2)), - ( 3 ) );", "point p = point(-(1 [m]), ((2 [m])), - ( 3 [m] ));", -1, 2, -3},
        {"point p = point((4 /* x */), (5 // y\n), 0);", "point p = point((4 [m] ), (5 [m] ), 0 [m]);", 4, 5, 0},
    };
    for (const auto& c : cases) {
        ReadModel again;
        ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs(c.text, c.written, &again));
        const double expected[] = {c.x, c.y, c.z};
        dmsPassport* p = again.root->FindChild("p");
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 3; ++i) {
            auto* v = dynamic_cast<dmsBaseVariable*>(p->GetParam(i));
            ASSERT_NO_FATAL_FAILURE(ExpectValue(v, expected[i], c.text + (" " + std::to_string(i))));
            const std::array<std::int32_t, 6> length{0, 1, 0, 0, 0, 0};
            EXPECT_EQ(v->VariableUnit().exponents, length) << c.text << " " << i;
        }
    }
}

// A number that ends in its point keeps a blank after it: '0.[m]' was written for '0. [m]' and 'list(1, 2.)' for
// 'list(1, 2. )', and a point followed by a bracket or a parenthesis is no number, so the saved model could not
// be read again.
TEST(ModelTextWriter, ANumberEndingInItsPointKeepsABlankAfterIt)
{
    const struct {
        const char* text;
        const char* written;
        double value;
    } cases[] = {
        {"sensor s = 0. [m];", "sensor s = 0. [m];", 0},
        {"sensor s = 2.  [kg m2];", "sensor s = 2. [kg m2];", 2},
        {"sensor s = 2.e1 [kg];", "sensor s = 2.e1[kg];", 20},
    };
    for (const auto& c : cases) {
        ReadModel again;
        ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs(c.text, c.written, &again));
        ASSERT_NO_FATAL_FAILURE(ExpectValue(again.root->FindChild("s")->GetParam(0), c.value, c.text));
    }
    // The same among the items of a list.
    ReadModel again;
    ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs("list V = list( 1, 2. );", "list V = list(1, 2. );", &again));
    dmsPassport* v = again.root->FindChild("V");
    ASSERT_NE(v, nullptr);
    dmsPassport* items = v->GetParam(0);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->SlotCount(), 2);
    ASSERT_NO_FATAL_FAILURE(ExpectValue(items->GetParam(1), 2.0, "list"));
}

// The gravity, written after the other objects, starts a line of its own: a gravity defined first was glued to
// the closing separator line ('/\\///...///gravity g = ...;') and the saved model came back without it, and a
// comment after it put one more blank line before it at every save.
TEST(ModelTextWriter, TheGravityStartsALineOfItsOwn)
{
    const std::string closing = "\n\n/\\" + std::string(83, '/') + "\n";
    const struct {
        const char* text;
        std::string tail;  // what the object part ends with
    } cases[] = {
        {"gravity g = parallel(vector(0, 0, -1));\nscalar a = 1;",
         "scalar a = 1;" + closing + "gravity g = parallel(vector(0 [m], 0 [m], -1 [m]));"},
        {"vector d = vector(0, 0, -1);\ngravity g = parallel(d);\n// after\n",
         "\n// after" + closing + "gravity g = parallel(d);"},
        {"vector d = vector(0, 0, -1);\n// before\n\ngravity g = parallel(d);\nscalar a = 1;",
         "\nscalar a = 1;" + closing + "gravity g = parallel(d);"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(c.text), 0) << c.text;
        const std::string text = model.Write();
        const std::string objects = text.substr(0, text.find("\n\n/\\", text.find("gravity")));
        EXPECT_EQ(objects.substr(objects.size() - std::min(objects.size(), c.tail.size())), c.tail) << text;
        ExpectRoundTrip(c.text, c.text, true);
    }
}

// Comments in a list of objects attached to a body are left out of its items: a line comment took in the
// lines after it (the list is read without its line ends) and a ')' or ',' in a comment cut the list.
TEST(ModelTextWriter, CommentsInAnAttachmentListAreLeftOut)
{
    const std::string points = "body b = body();\npoint p = point(0 [m], 0 [m], 0 [m]);\n"
                               "point q = point(1 [m], 0 [m], 0 [m]);\n";
    const struct {
        const char* list;
        int code;
    } cases[] = {
        {"body b < (p, // the first\n q);", 0},
        {"body b < (p, /* (x), y */ q);", 0},
        {"body b < (p, // a, b)\n q /**/ /***/);", 0},
        {"body b < (p, /\\ dropped\n q);", 0},
        {"body b < (p // no end", 4},
        {"body b < (p /* no end );", 4},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(points + c.list), c.code) << c.list;
        if (c.code)
            continue;
        const std::string text = model.Write();
        EXPECT_NE(text.find("\nbody b < (p);\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nbody b < (q);"), std::string::npos) << text;
    }
}

// A comment inside a statement is written before the statement, right after the comments before it; after
// a line comment it starts a line of its own, or the line comment takes it in: a block comment over two
// lines then left its second line as text, and the saved model could not be read again.
TEST(ModelTextWriter, ACommentAfterALineCommentStartsItsOwnLine)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"scalar z = 1;\n// one\nscalar a = /* two\n lines */ 1;",
         "scalar z = 1;\n// one\n/* two\n lines */\n\n\nscalar a = 1;"},
        {"scalar z = 1;\n// one\nscalar a = // two\n 1;", "scalar z = 1;\n// one\n// two\n\n\nscalar a = 1;"},
        // After a block comment, or a statement, the comment stays on the same line.
        {"scalar z = 1;\n/* one */\nscalar a = /* two */ 1;", "scalar z = 1;\n/* one *//* two */\n\n\nscalar a = 1;"},
        {"scalar z = 1;\nscalar a = /* two */ 1;", "scalar z = 1;/* two */\n\nscalar a = 1;"},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectWrittenAs(c.text, c.written));
}

// A function keeps its definition as written from its name on, comments included; a comment in its head
// made a comment object as well, so each save wrote it once more.
TEST(ModelTextWriter, ACommentInAFunctionsHeadIsWrittenOnce)
{
    for (const char* text :
         {"function f /* c */ (x[m]) = 2*#x;\nscalar b = 3;", "function f(x[m]) /* c */ = 2*#x;\nscalar b = 3;",
          "function f(x[m]) \"cap\" /* c */ = 2*#x;\nscalar b = 3;", "function f(x[m] /* c */) = 2*#x;\nscalar b = 3;",
          "function f(x[m]) = /* c */ 2*#x;\nscalar b = 3;"}) {
        ReadModel model;
        ASSERT_EQ(model.Read(text), 0) << text;
        const std::string written = ExpectStableRewrite(model);
        EXPECT_EQ(CountOf(written, "/* c */"), 1u) << written;
    }
}

// A comment in a captioned function's head is text of the comment: a double quote in it ('// 5" pipe') was
// taken for the opening of a quoted part and everything after it, the function's body included, was left
// out, and an '=' in it took the place of the definition's own, so the caption and the body were cut apart;
// the saved model could not be read again.
TEST(ModelTextWriter, QuotesAndEqualSignsInAFunctionHeadsCommentAreTheComments)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"function f(x[m]) \"cap\" // 5\" pipe\n = 2*#x;", "function f(x[m])  // 5\" pipe\n \"cap\"= 2*#x;"},
        {"function f(x[m]) // a = b\n \"cap\" = 2*#x;", "function f(x[m]) // a = b\n  \"cap\"= 2*#x;"},
        {"function f(x[m]) \"cap\" /* \"q\" = */ = 2*#x;", "function f(x[m])  /* \"q\" = */ \"cap\"= 2*#x;"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(std::string(c.text) + "\nscalar b = f(3 [m]);"), 0) << c.text;
        const std::string text = model.Write();
        EXPECT_EQ(text.substr(0, text.find('\n', text.find(";"))), c.written) << text;
        ExpectRoundTrip(std::string(c.text) + "\nscalar b = f(3 [m]);", c.text);
        ReadModel again;
        ASSERT_EQ(again.Read(text), 0) << text;
        EXPECT_EQ(again.root->FindChild("f")->Caption(), "cap");
        ASSERT_NO_FATAL_FAILURE(ExpectValue(again.root->FindChild("b"), 6.0, c.text));
    }
}

// The active run commands are written by the model that holds them: the root names each from the root, a
// sub-model only those inside it, by their names in it, so that its own file reads again.
TEST(ModelTextWriter, ASubModelWritesOnlyTheActiveCommandsItHolds)
{
    mekvora::test::TempDir dir;
    const std::string sub = (dir / "sub.mlt").generic_string();
    mekvora::test::writeFile(dir / "sub.mlt", "scalar k = 1;\ncommand own = constRK4(2 [s], 0.01 [s]);\n");
    ReadModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                         "string st = \"" +
                         sub +
                         "\";\nassembly A = assembly(st, N);\n"
                         "command run = constRK4(1 [s], 0.01 [s]);\nset dynamics = run;"),
              0);
    auto* subModel = dynamic_cast<assembly*>(model.root->FindChild("A"));
    ASSERT_NE(subModel, nullptr);
    dmsPassport* own = subModel->FindChild("own");
    ASSERT_NE(own, nullptr);
    const struct {
        const char* what;
        dmsPassport* active;  // the command made active in place of the root's own; null: none
        const char* inRoot;   // the statement the root writes
        const char* inSub;    // the statement the sub-model writes; empty: none
    } cases[] = {
        {"a command of the root", nullptr, "set dynamics = run", ""},
        {"a command of the sub-model", own, "set dynamics = A.own", "set dynamics = own"},
    };
    for (const auto& c : cases) {
        model.store->MakeCurrent();
        if (c.active)
            model.store->SetActiveSetting(c.active);
        std::string subText;
        ASSERT_TRUE(modeltext::WriteModelText(subText, *subModel, false)) << c.what;
        if (*c.inSub) {
            EXPECT_NE(subText.find(std::string("\n") + c.inSub + ";"), std::string::npos) << c.what << "\n" << subText;
        } else {
            EXPECT_EQ(subText.find("set dynamics"), std::string::npos) << c.what << "\n" << subText;
        }
        EXPECT_NE(model.Write().find(std::string("\n") + c.inRoot + ";"), std::string::npos) << c.what;
        ReadModel again;
        EXPECT_EQ(again.Read(subText), 0) << c.what << "\n" << subText;
    }
}

// Before included files are written over, the files that other sub-models include as well are asked about once
// more. A file of the same name that another sub-model includes from its own folder is another file: it was
// taken for a shared one.
TEST(ModelTextWriter, OnlyAnIncludedFileOfAnotherSubModelCountsAsShared)
{
    const struct {
        const char* what;
        const char* other;  // the other sub-model's file, which includes "part.mlr" beside itself
        std::size_t questions;
    } cases[] = {
        {"the other sub-model includes the same file", "a/other.mlt", 2},
        {"the other sub-model includes a file of that name in another folder", "b/other.mlt", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "a" / "sub.mlt", "inline project \"part.mlr\";\nscalar k = p;\n");
        mekvora::test::writeFile(dir / "a" / "part.mlr", "scalar p = 1;\n");
        mekvora::test::writeFile(dir / c.other, "inline project \"part.mlr\";\nscalar m = p;\n");
        mekvora::test::writeFile(dir / "b" / "part.mlr", "scalar p = 2;\n");
        ReadModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "string sa = \"" +
                             (dir / "a" / "sub.mlt").generic_string() + "\";\nassembly A = assembly(sa, N);\n" +
                             "string sb = \"" + (dir / c.other).generic_string() +
                             "\";\nassembly B = assembly(sb, N);\n"),
                  0);
        auto* subModel = dynamic_cast<assembly*>(model.root->FindChild("A"));
        ASSERT_NE(subModel, nullptr);
        ASSERT_NE(model.root->FindChild("B.m"), nullptr);
        vdShell_0E frame;
        std::vector<std::string> asked;
        setQuestionHook([&](const UserQuestion& q) {
            asked.push_back(q.text);
            return kAnswerYes;
        });
        model.store->MakeCurrent();
        std::ostringstream out;
        EXPECT_TRUE(modeltext::WriteModelText(out, *subModel, true));
        setQuestionHook(nullptr);
        EXPECT_EQ(asked.size(), c.questions);
        // Each file is written where it was read from.
        EXPECT_EQ(mekvora::test::readFile(dir / "a" / "part.mlr"), "scalar p = 1;");
        EXPECT_EQ(mekvora::test::readFile(dir / "b" / "part.mlr"), "scalar p = 2;\n");
    }
}

// A sub-model's own text names its objects as the sub-model does, in its attachment statements and its
// filter lists too: names from the root ("body A.B < (A.p);") could not be read from its file.
TEST(ModelTextWriter, ASubModelNamesItsObjectsByTheirNamesInIt)
{
    const struct {
        const char* what;
        const char* subText;
        std::vector<const char*> written;  // statements the sub-model's text holds
    } cases[] = {
        {"attachments to a body",
         "body B = body();\npoint p = point(0, 0, 0);\nbody B < (p);\npoint q = point(1, 0, 0);\n"
         "group G = group(list(q));\nbody B < (G);\n",
         {"\nbody B < (p);", "\nbody B < (G);"}},
        {"filter lists",
         "scalar k = 1;\nscalar m = 2;\nset publicObjects = (k);\nset nonfiltrableObjects = (m);\n",
         {"\nset publicObjects = (k);", "\nset nonfiltrableObjects = (m);"}},
    };
    for (const auto& c : cases) {
        mekvora::test::TempDir dir;
        const std::string sub = (dir / "sub.mlt").generic_string();
        mekvora::test::writeFile(dir / "sub.mlt", c.subText);
        ReadModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "string st = \"" +
                             sub + "\";\nassembly A = assembly(st, N);"),
                  0)
            << c.what;
        auto* subModel = dynamic_cast<assembly*>(model.root->FindChild("A"));
        ASSERT_NE(subModel, nullptr) << c.what;
        std::string subText;
        ASSERT_TRUE(modeltext::WriteModelText(subText, *subModel, false)) << c.what;
        for (const char* statement : c.written)
            EXPECT_NE(subText.find(statement), std::string::npos) << c.what << ": " << statement << "\n" << subText;
        EXPECT_EQ(subText.find("A."), std::string::npos) << c.what << "\n" << subText;
        // The written text reads again and writes itself anew.
        ReadModel again;
        ASSERT_EQ(again.Read(subText), 0) << c.what << "\n" << subText;
        EXPECT_EQ(again.Write(), subText) << c.what;
    }
}

// A reference to a list element among the items of a literal list is written as it was typed: its
// definition ("(L, 2)") read back as a list of two numbers and refused the model.
TEST(ModelTextWriter, AListElementAmongListItemsIsWrittenAsTyped)
{
    const struct {
        const char* text;
        const char* statement;  // written as it stands
        double g;               // the value of g, read again
    } cases[] = {
        {"list L = list(5 [m], 7 [m]);\nlist M = list(3 [m], L[2]);\nscalar g = M[2];", "list M = list(3 [m], L[2]);",
         7},
        {"list L = list(5, 7, 9);\nscalar i = 1;\nlist M = list(3, L[i + 1], L[3]);\nscalar g = M[2] + M[3];",
         "list M = list(3, L[i + 1], L[3]);", 7 + 9},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_EQ(model.Read(c.text), 0) << c.text;
        const std::string text = model.Write();
        EXPECT_NE(text.find(c.statement), std::string::npos) << text;
        ReadModel again;
        ASSERT_EQ(again.Read(text), 0) << text;
        double g = 0;
        dmsBaseVariable* variable = AsVariable(again.root->FindChild("g"));
        ASSERT_NE(variable, nullptr);
        ASSERT_TRUE(variable->CurrentValue(g));
        EXPECT_EQ(g, c.g) << c.text;
    }
}

// A sub-model whose bodies are bound to bodies of the model around it fixes its points on those bodies
// itself, when its file is read: the saved model names no such fixing again ('body frame < (S.top);' fixed
// the point twice, and the saved model was refused), while a point of the sub-model that the model around
// it fixed keeps its statement. The sub-model saved to its own file keeps its fixings on its own bodies
// ('body upper < (top);' was left out, the bound body being one of the model around it).
TEST_F(InTemporaryFolder, FixingsASubModelMakesOnBoundBodiesAreLeftToIt)
{
    mekvora::test::writeFile("sub.mlt",
                             "body upper = body();\nbody lower = body();\n"
                             "point top = point(0 [m], 0 [m], 1 [m]);\npoint bottom = point(0 [m], 0 [m], 0 [m]);\n"
                             "body upper < (top);\nbody lower < (bottom);\n"
                             "point free = point(1 [m], 0 [m], 0 [m]);\n");
    const struct {
        const char* bindings;
        std::vector<const char*> absent;
    } cases[] = {
        {"#body upper = frame, #body lower = arm", {"(S.top)", "(S.bottom)"}},
        {"#body upper = frame, #body lower = arm, #point top = pt, #point bottom = pb", {"(S.top)", "(S.bottom)"}},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_TRUE(ReadWithoutMessages(model, std::string("body frame = body();\nbody arm = body();\n"
                                                           "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                                           "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                           "point pt = point(0 [m], 0 [m], 2 [m]);\n"
                                                           "point pb = point(0 [m], 0 [m], 0.5 [m]);\n"
                                                           "body frame < (O, N, pt);\nbody arm < (pb);\n"
                                                           "string st = \"sub.mlt\";\nassembly S = assembly(st, N, ") +
                                                   c.bindings + ");\nbody frame < (S.free);\n"))
            << c.bindings;
        // The sub-model written to its own file names its own bodies, as its file does.
        auto* sub = dynamic_cast<assembly*>(model.root->FindChild("S"));
        ASSERT_NE(sub, nullptr);
        std::string subText;
        ASSERT_TRUE(modeltext::WriteModelText(subText, *sub, false));
        for (const char* statement : {"\nbody upper < (top);", "\nbody lower < (bottom);"})
            EXPECT_NE(subText.find(statement), std::string::npos) << statement << "\n" << subText;
        EXPECT_EQ(subText.find("frame"), std::string::npos) << subText;
        EXPECT_EQ(subText.find("S.free"), std::string::npos) << subText;
        {
            ReadModel again;
            ASSERT_EQ(again.Read(subText), 0) << subText;
            EXPECT_EQ(again.Write(), subText);
        }
        model.store->MakeCurrent();
        const std::string text = ExpectStableRewrite(model);
        for (const char* statement : c.absent)
            EXPECT_EQ(text.find(statement), std::string::npos) << statement << "\n" << text;
        EXPECT_NE(text.find("\nbody frame < (S.free);"), std::string::npos) << text;
    }
}

// A model whose header keys the writer puts first writes the comments that follow the header without a
// blank line before the first of them, and every later save writes the same text: a comment from the first
// line came back from the saved text with a line feed in front, a blank line more after the header.
TEST(ModelTextWriter, ACommentAfterTheHeaderKeepsItsPlace)
{
    const std::string header = "set modelName=\"m\";\n" + modeltext::SeparatorLine() + "\n";
    const struct {
        const char* text;
        const char* start;  // what follows the header
    } cases[] = {
        {"// first line\nset modelName = \"m\";\nscalar a = 1;", "// first line\nscalar a = 1;"},
        {"set modelName = \"m\";\n// second line\nscalar a = 1;", "// second line\nscalar a = 1;"},
        {"/* first */ set modelName = \"m\";\n\n/* third */\nscalar a = 1;",
         "/* first */\n/* third */\n\nscalar a = 1;"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_TRUE(ReadWithoutMessages(model, c.text)) << c.text;
        const std::string text = ExpectStableRewrite(model);
        EXPECT_EQ(text.substr(0, header.size() + std::strlen(c.start)), header + c.start) << text;
    }
}

// A logical condition is written by its text alone: the sensor it builds from the text was written as a
// second parameter, 'logical("a > b", a > b-> 1 , 0)', and the saved model was refused.
TEST(ModelTextWriter, ALogicalConditionIsWrittenByItsText)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"scalar a = 1;\nscalar b = 2;\ngroup g = group( list( a, logical(\"a > b\") ) );",
         "group g = group(list(a, logical(\"a > b\")));"},
        {"scalar a = 1;\nscalar b = 2;\nreform r = changeTime(0.5 [s]);\n"
         "event e = reformsBySensor(list(r), time, 0.25 [s], logCondition = logical(\"a < b\"));",
         "logCondition = logical(\"a < b\"));"},
    };
    for (const auto& c : cases) {
        ReadModel model;
        ASSERT_TRUE(ReadWithoutMessages(model, c.text)) << c.text;
        const std::string text = ExpectStableRewrite(model);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
}

// A sub-model that passes one of its bound bodies on to a sub-model of its own is saved to its file with
// that body's own name: the binding named the body of the model around it ('#body upper = frame'), which
// the saved file does not hold, and the file was refused.
TEST_F(InTemporaryFolder, ASubModelPassesItsBoundBodiesOnByTheirOwnNames)
{
    mekvora::test::writeFile("inner.mlt", "body upper = body();\npoint top = point(0 [m], 0 [m], 1 [m]);\n"
                                          "body upper < (top);\n");
    mekvora::test::writeFile("middle.mlt",
                             "body X = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\nbody X < (O, N);\n"
                             "string st = \"inner.mlt\";\nassembly S2 = assembly(st, N, #body upper = X);\n");
    ReadModel model;
    ASSERT_TRUE(ReadWithoutMessages(model,
                                    "body frame = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                                    "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\nbody frame < (O, N);\n"
                                    "string st = \"middle.mlt\";\nassembly S1 = assembly(st, N, #body X = frame);\n"));
    auto* middle = dynamic_cast<assembly*>(model.root->FindChild("S1"));
    ASSERT_NE(middle, nullptr);
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *middle, false));
    EXPECT_NE(text.find("assembly S2 = assembly(st, N, #body upper = X);"), std::string::npos) << text;
    EXPECT_EQ(text.find("frame"), std::string::npos) << text;
    {
        ReadModel again;
        ASSERT_EQ(again.Read(text), 0) << text;
        EXPECT_EQ(again.Write(), text);
    }
    model.store->MakeCurrent();
    ExpectStableRewrite(model);
}

// A sub-model whose ground is bound to a body of the model around it is saved with its own ground:
// 'set ground = frame;' named the body of the model around it, and the saved file was refused.
TEST_F(InTemporaryFolder, ASubModelWithABoundGroundNamesItsOwnGround)
{
    mekvora::test::writeFile("sub.mlt", "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                                        "body base < (O);\nset ground = base;\n");
    ReadModel model;
    ASSERT_TRUE(ReadWithoutMessages(model,
                                    "body frame = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                                    "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\nbody frame < (O, N);\n"
                                    "string st = \"sub.mlt\";\nassembly S = assembly(st, N, #body base = frame);\n"
                                    "set ground = frame;\n"));
    auto* sub = dynamic_cast<assembly*>(model.root->FindChild("S"));
    ASSERT_NE(sub, nullptr);
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *sub, false));
    EXPECT_NE(text.find("\nset ground = base;"), std::string::npos) << text;
    ReadModel again;
    ASSERT_EQ(again.Read(text), 0) << text;
    EXPECT_EQ(again.Write(), text);
}
