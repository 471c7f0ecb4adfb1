// MCT structure files as sub-assemblies: members made from the document with their names, frames and
// mass properties (closed forms of point masses and the parallel-axis rule), copies of templates,
// placement through a node, saves that keep the document, and files that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "geometry/cad/mct/MCTReader.h"
#include "model/core/dmsNameTable.h"
#include "model/loading/ModelLoading.h"
#include "model/loading/StructureFileRoot.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;
using mekvora::test::TempDir;

std::string Sample() { return mekvora::test::readFile(mekvora::test::dataDir() / "mct" / "frame.mct"); }

struct MCTModel : VectorPlaneModel {
    std::vector<std::string> texts;

    MCTModel()
    {
        MessageLog::instance().setEntryObserver([this](const LogMessage& m) {
            flushed.push_back({m.group, m.code});
            texts.push_back(toUtf8(m.text));
        });
    }
    std::string AllTexts() const
    {
        std::string out;
        for (const std::string& t : texts)
            out += t + "\n";
        for (const LogMessage& m : MessageLog::instance().entries())
            out += toUtf8(m.text) + "\n";
        return out;
    }

    dmsMCT_File* Open(const std::filesystem::path& file, const std::string& name, dmsPassport* node = nullptr)
    {
        return OpenText(file.string(), name, node);
    }
    // The file named by a text of the model (Windows-1251), as the model reader leaves it.
    dmsMCT_File* OpenText(const std::string& fileText, const std::string& name, dmsPassport* node = nullptr)
    {
        auto* structure = new dmsMCT_File();
        root->AddChild(structure, false, false);
        EXPECT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, structure, true), 0);
        store->objectList.Append(structure);
        structure->SetParam(0, Value(new dmsStringDef(fileText)));
        structure->SetParam(1, node);
        return structure;
    }
    // A parameter value owned by the model as the reader leaves it: unnamed, adopted and listed.
    template <class T>
    T* Value(T* value)
    {
        value->ClearName(false);
        root->AddChild(value, true, true);
        store->objectList.Append(value);
        return value;
    }
};

template <class T = dmsPassport>
T* Member(const dmsPassport* owner, const std::string& name)
{
    return dynamic_cast<T*>(dmsNameTable::Find(owner->GetNameTable(), fromUtf8(name)));
}

std::vector<std::string> ChildNames(const dmsPassport* owner)
{
    std::vector<std::string> names;
    for (dmsPassport* child : owner->GetChildren()) {
        std::string name;
        child->GetFullName(name, '.', owner);
        names.push_back(toUtf8(name));
    }
    return names;
}

// The sample frame written to a fresh folder and opened as "F".
class MCTSampleFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        mekvora::test::writeFile(dir / "frame.mct", Sample());
        file = model.Open(dir / "frame.mct", "F");
        ASSERT_TRUE(file->Verify()) << model.AllTexts();
    }

    TempDir dir;
    MCTModel model;
    dmsMCT_File* file = nullptr;
};

TEST_F(MCTSampleFile, TheSampleFrameBecomesItsMembers)
{

    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    ASSERT_NE(frame, nullptr);
    // Structures first, then solids, copies of solids, mass elements and copies of points.
    EXPECT_EQ(ChildNames(frame), (std::vector<std::string>{"U1", "Bolt", "Bolt_$1", "T1", "Mass", "T2"}));

    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    ASSERT_NE(bolt, nullptr);
    ExpectNear(bolt->m_LSK_in_SKP.origin, {1, 0, 1});
    EXPECT_EQ(bolt->ColorParameter(), std::optional<std::uint32_t>(255));
    EXPECT_EQ(Member<dmsMCT_Solid>(frame, "Bolt_$1")->VisibilityParameter(), std::optional<bool>(false));

    // Bolt 2.5 kg centred at (1.5, 0.5, 1.5), Mass 2.5 kg at (0, 0, 1): 5 kg at their midpoint; each
    // own inertia plus m·d² of its offset (±(0.75, 0.25, 0.25)) from the common centre.
    const MassInertia total = file->TotalMassInertia(CoordinateFrame{});
    EXPECT_NEAR(total.mass, 5.0, 1e-12);
    EXPECT_NEAR(total.cx, 0.75, 1e-12);
    EXPECT_NEAR(total.cy, 0.25, 1e-12);
    EXPECT_NEAR(total.cz, 1.25, 1e-12);
    EXPECT_NEAR(total.Ixx, 1.1 + 2 * 2.5 * (0.0625 + 0.0625), 1e-12);
    EXPECT_NEAR(total.Iyy, 1.1 + 2 * 2.5 * (0.5625 + 0.0625), 1e-12);
    EXPECT_NEAR(total.Izz, 1.1 + 2 * 2.5 * (0.5625 + 0.0625), 1e-12);
    EXPECT_NEAR(total.Ixy, -2 * 2.5 * 0.75 * 0.25, 1e-12);

    // Copies: the template point placed by its copy, with the copy's colour; the copied solid at the
    // frame's origin moved by its MCS.
    auto* tip = Member<dmsMCT_Point>(frame, "T2");
    ASSERT_NE(tip, nullptr);
    ExpectNear(tip->position, {0.1, 0.2, 1.30000000000000004});
    EXPECT_EQ(tip->ColorParameter(), std::optional<std::uint32_t>(0xFF0000));
    ExpectNear(Member<dmsMCT_Solid>(frame, "T1")->m_LSK_in_SKP.origin, {0, 0, 6});

    // The template structure's members are shown read-only through the copy.
    auto* unit = Member<dmsMCT_Structure>(frame, "U1");
    ASSERT_NE(unit, nullptr);
    auto* p = Member<dmsMCT_Point>(unit, "P");
    ASSERT_NE(p, nullptr);
    ExpectNear(p->position, {4, 2, 4});
    EXPECT_FALSE(p->CanChangeVisibility());
    p->SetVisible(false);
    EXPECT_EQ(p->VisibilityParameter(), std::optional<bool>(true));
    EXPECT_NE(Member<dmsMCT_Line>(Member(unit, "Inner"), "L"), nullptr);
}

TEST_F(MCTSampleFile, HiddenSavedAndReopenedStaysHiddenAndSavesAgainTheSameBytes)
{
    Member<dmsMCT_Solid>(Member(file, "Рама"), "Bolt")->SetVisible(false);
    ASSERT_TRUE(file->Save((dir / "a.mct").string())) << model.AllTexts();

    dmsMCT_File* again = model.Open(dir / "a.mct", "A");
    ASSERT_TRUE(again->Verify()) << model.AllTexts();
    EXPECT_EQ(Member<dmsMCT_Solid>(Member(again, "Рама"), "Bolt")->VisibilityParameter(), std::optional<bool>(false));
    EXPECT_TRUE(*again->Document() == *file->Document());
    ASSERT_TRUE(again->Save((dir / "b.mct").string()));
    const std::string first = mekvora::test::readFile(dir / "a.mct");
    EXPECT_EQ(mekvora::test::readFile(dir / "b.mct"), first);
    EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST_F(MCTSampleFile, AHiddenStructureHidesEverythingInIt)
{
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    ASSERT_NE(frame, nullptr);
    auto* unit = Member<dmsMCT_Structure>(frame, "U1");
    const std::vector<dmsImage*> members{Member<dmsMCT_Solid>(frame, "Bolt"), Member<dmsMCT_ElementMIP>(frame, "Mass"),
                                         Member<dmsMCT_Point>(frame, "T2"), Member<dmsMCT_Point>(unit, "P"),
                                         Member<dmsMCT_Line>(Member(unit, "Inner"), "L")};
    const auto shown = [&members] {
        std::vector<bool> out;
        for (dmsImage* member : members)
            out.push_back(member->cachedVisible && member->IsVisible());
        return out;
    };
    // L is hidden by its own record.
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, false}));

    frame->SetVisible(false);
    EXPECT_FALSE(file->Document()->structuresById.at(frame->m_link.id).visible);
    EXPECT_EQ(shown(), std::vector<bool>(members.size(), false));
    EXPECT_FALSE(unit->cachedVisible);

    // Saved and read again, the structure and everything in it stay hidden.
    ASSERT_TRUE(file->Save((dir / "hidden.mct").string()));
    dmsMCT_File* again = model.Open(dir / "hidden.mct", "A");
    ASSERT_TRUE(again->Verify()) << model.AllTexts();
    auto* bolt = Member<dmsMCT_Solid>(Member(again, "Рама"), "Bolt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_FALSE(Member<dmsMCT_Structure>(again, "Рама")->IsVisible());
    EXPECT_FALSE(bolt->cachedVisible);
    EXPECT_EQ(bolt->VisibilityParameter(), std::optional<bool>(true));

    // Shown again, each member shows what its own record says; a structure inside a template copy
    // can not be hidden.
    frame->SetVisible(true);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(Member<dmsMCT_Solid>(frame, "Bolt_$1")->IsVisible());
    auto* inner = Member<dmsMCT_Structure>(unit, "Inner");
    inner->SetVisible(false);
    EXPECT_TRUE(inner->IsVisible());
    EXPECT_TRUE(members[3]->IsVisible());

    // The file's own visibility parameter hides the whole structure.
    file->SetParam(2, model.Value(new dmsFLAG(dmsFlag::flagHIDE)));
    ASSERT_TRUE(file->Verify());
    EXPECT_EQ(shown(), std::vector<bool>(members.size(), false));
}

TEST(MCTFileObject, RecordCommentsBecomeTheObjectsComments)
{
    TempDir dir;
    std::string text = Sample();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"name=\"Bolt\" LCS=", "name=\"Bolt\" comment=\"опора\" LCS="},
          {"<structureRef name=\"U1\"", "<structureRef name=\"U1\" comment=\"копия\""}}) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    }
    mekvora::test::writeFile(dir / "frame.mct", text);
    MCTModel model;
    dmsMCT_File* file = model.Open(dir / "frame.mct", "F");
    ASSERT_TRUE(file->Verify()) << model.AllTexts();
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    ASSERT_NE(frame, nullptr);

    // A copy shows its own comment, never its template's ("a unit").
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {{"Bolt", "опора"}, {"U1", "копия"}, {"Bolt_$1", ""}, {"T1", ""}, {"Mass", ""}};
    for (const auto& c : cases) {
        dmsPassport* member = Member(frame, c.name);
        ASSERT_NE(member, nullptr) << c.name;
        EXPECT_EQ(toUtf8(member->Caption()), c.caption) << c.name;
    }
    EXPECT_EQ(frame->Caption(), "");

    // The mass element that takes a solid's place keeps its comment.
    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    dmsPassport* mass = bolt->ConvertToMIP();
    ASSERT_NE(mass, nullptr) << model.AllTexts();
    model.store->DeleteObject(bolt);
    EXPECT_EQ(toUtf8(mass->Caption()), "опора");
}

TEST_F(MCTSampleFile, AColourGivenToTheFileGoesToEveryMemberThatMayTakeIt)
{
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    auto* tip = Member<dmsMCT_Point>(frame, "T2");
    auto* inner = Member<dmsMCT_Point>(Member(frame, "U1"), "P");
    ASSERT_NE(inner, nullptr);
    const std::uint32_t green = 0x00FF00;

    file->SetColor(green);
    for (dmsImage* member : std::initializer_list<dmsImage*>{bolt, tip, Member<dmsMCT_ElementMIP>(frame, "Mass")}) {
        EXPECT_EQ(member->ColorParameter(), std::optional<std::uint32_t>(green)) << member->GetName();
        EXPECT_EQ(member->cachedColor, green) << member->GetName();
    }
    // The colour is written into the records: a copy's into its reference, not into the template.
    const MCTDocument& d = *file->Document();
    EXPECT_EQ(d.solidsById.at(bolt->m_link.id).color, std::optional<MCT::RGB>(MCT::RGB{0, 255, 0}));
    EXPECT_EQ(d.pointRefsById.at(tip->m_link.id).color, std::optional<MCT::RGB>(MCT::RGB{0, 255, 0}));
    EXPECT_EQ(d.templatePoints.at("Tip").color, std::nullopt);
    // A member shown through a template copy keeps its own.
    EXPECT_EQ(inner->ColorParameter(), std::nullopt);
}

// A drawing that records the calls it gets.
struct RecordingDrawing : Mekvora::Graphics::DrawObjectBase {
    explicit RecordingDrawing(std::vector<std::string>* log) : log(log) {}
    void highlight(std::uint32_t colour) override { log->push_back("highlight " + std::to_string(colour)); }
    void unhighlight() override { log->push_back("unhighlight"); }
    std::vector<std::string>* log;
};

TEST(MCTFileObject, TheStructureDrawingHighlightsEverythingInIt)
{
    TempDir dir;
    mekvora::test::writeFile(dir / "frame.mct", Sample());
    MCTModel model;
    // Made current for this test only (also when an assertion ends it early).
    struct CurrentWorkbench : Mekvora::Graphics::Workbench {
        CurrentWorkbench() { Mekvora::Graphics::SetCurrentWorkbench(this); }
        ~CurrentWorkbench() override { Mekvora::Graphics::SetCurrentWorkbench(nullptr); }
    } workbench;
    dmsMCT_File* file = model.Open(dir / "frame.mct", "F");
    ASSERT_TRUE(file->Update()) << model.AllTexts();
    Mekvora::Graphics::DrawObjectBase* drawing = file->DrawObject();
    ASSERT_NE(drawing, nullptr);
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    ASSERT_NE(frame->DrawObject(), nullptr);
    const auto& registered = workbench.registered();
    EXPECT_NE(std::find(registered.begin(), registered.end(), drawing), registered.end());

    // Two elements drawn, one in the structure, one two structures further down (in a template copy).
    std::vector<std::string> boltLog, pointLog;
    dmsImage* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    dmsImage* point = Member<dmsMCT_Point>(Member(frame, "U1"), "P");
    for (auto [element, log] : {std::pair{bolt, &boltLog}, std::pair{point, &pointLog}}) {
        element->SetDrawFactory(
            [log = log](dmsPassport&) { return Mekvora::Graphics::DrawObjectPtr(new RecordingDrawing(log)); });
        element->RebuildDrawing(*element);
    }
    drawing->highlight(255);
    drawing->unhighlight();
    const std::vector<std::string> expected{"highlight 255", "unhighlight"};
    EXPECT_EQ(boltLog, expected);
    EXPECT_EQ(pointLog, expected);

    // A check keeps the drawing registered and highlighted.
    workbench.set_highlighted(drawing);
    ASSERT_TRUE(file->Verify());
    EXPECT_EQ(file->DrawObject(), drawing);
    EXPECT_EQ(workbench.highlighted(), drawing);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), drawing), 1);
}

TEST(MCTFileObject, FilesThatFailLeaveTheStructureEmptyAndAreNeverOverwritten)
{
    TempDir dir;
    std::string cut = Sample();
    const std::string frameOfBolt = "LCS=\"CS, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\"";
    ASSERT_NE(cut.find(frameOfBolt), std::string::npos);
    cut.replace(cut.find(frameOfBolt), frameOfBolt.size(), "LCS=\"CS, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0\"");
    mekvora::test::writeFile(dir / "cut.mct", cut);
    std::string orphan = Sample();
    orphan.replace(orphan.find("template=\"Tet\""), 14, "template=\"Nowhere\"");
    mekvora::test::writeFile(dir / "orphan.mct", orphan);

    struct Case {
        const char* file;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"cut.mct",
         {"Не удалось загрузить MCT файл", "Error! Expecting: ','", "/MCT/structure:\"Рама\"/solid:\"Bolt\"/"}},
        {"orphan.mct", {"Не удалось загрузить MCT файл", "missing record or template"}},
        {"missing.mct", {"missing.mct"}},
    };
    for (const Case& c : cases) {
        MCTModel model;
        dmsMCT_File* file = model.Open(dir / c.file, "F");
        EXPECT_FALSE(file->Verify()) << c.file;
        const std::string logged = model.AllTexts();
        for (const std::string& piece : c.logged) {
            EXPECT_NE(logged.find(piece), std::string::npos) << c.file << ": " << piece << "\n" << logged;
        }
        EXPECT_TRUE(file->GetChildren().empty()) << c.file;
        EXPECT_FALSE(file->Save((dir / c.file).string())) << c.file;
    }
    EXPECT_EQ(mekvora::test::readFile(dir / "cut.mct"), cut);
    EXPECT_EQ(mekvora::test::readFile(dir / "orphan.mct"), orphan);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.mct"));
}

// A template structure that holds a copy of itself, directly or through another template or a structure
// nested in it, has no end: the file is refused with a message instead of making copies until the stack
// runs out. A copy of a template that is only used twice side by side is no loop and is read.
TEST(MCTFileObject, TemplatesThatHoldCopiesOfThemselvesAreRefused)
{
    const std::string unit = "MCS=\"CS, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\"";
    auto ref = [&](const std::string& name, const std::string& of) {
        return "<structureRef name=\"" + name + "\" " + unit + " template=\"" + of + "\"/>";
    };
    auto file = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>" + body + "</MCT>\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"self",
         file("<template_structure name=\"Loop\"><point center=\"0,0,0\" name=\"P\"/>" + ref("Again", "Loop") +
              "</template_structure>" + ref("L1", "Loop")),
         true},
        {"pair",
         file("<template_structure name=\"A\">" + ref("ToB", "B") + "</template_structure>" +
              "<template_structure name=\"B\">" + ref("ToA", "A") + "</template_structure>" + "<structure name=\"S\">" +
              ref("UseA", "A") + "</structure>"),
         true},
        {"nested",
         file("<template_structure name=\"T\"><structure name=\"Inner\">" + ref("Back", "T") +
              "</structure></template_structure>" + ref("UseT", "T")),
         true},
        {"twice",
         file("<template_structure name=\"Leaf\"><point center=\"0,0,0\" name=\"P\"/></template_structure>"
              "<template_structure name=\"Pair\">" +
              ref("One", "Leaf") + ref("Two", "Leaf") + "</template_structure>" + ref("Use", "Pair") +
              ref("UseLeaf", "Leaf")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        mekvora::test::writeFile(dir / "t.mct", c.text);
        MCTModel model;
        dmsMCT_File* structure = model.Open(dir / "t.mct", "F");
        EXPECT_EQ(structure->Verify(), !c.refused) << model.AllTexts();
        if (c.refused) {
            EXPECT_NE(model.AllTexts().find("a template structure holds a copy of itself"), std::string::npos)
                << model.AllTexts();
            EXPECT_TRUE(structure->GetChildren().empty());
        } else {
            EXPECT_EQ(structure->GetChildren().size(), 2u);
        }
    }
}

// Copies listed inside a template structure (of a structure and of a point) are made when the template is
// placed, each placed by its own MCS within the placed template, and shown read-only like the template's
// other members: Use at (10, 0, 0) holds One at (0, 2, 0) of Leaf, whose point lies at (1, 0, 0), so that
// point is at (11, 2, 0); the copy Tip at (0, 0, 3) of the point Dot at the origin is at (10, 0, 3).
TEST(MCTFileObject, CopiesInsideATemplateArePlacedAndReadOnly)
{
    auto cs = [](const char* origin) { return std::string("MCS=\"CS, ") + origin + ", 1, 0, 0, 0, 1, 0, 0, 0, 1\""; };
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>"
        "<templatePoint center=\"0, 0, 0\" name=\"Dot\"/>"
        "<template_structure name=\"Leaf\"><point center=\"1, 0, 0\" name=\"P\"/></template_structure>"
        "<template_structure name=\"Pair\"><structureRef name=\"One\" " +
        cs("0, 2, 0") + " template=\"Leaf\"/><pointRef name=\"Tip\" " + cs("0, 0, 3") +
        " template=\"Dot\"/></template_structure><structureRef name=\"Use\" " + cs("10, 0, 0") +
        " template=\"Pair\"/></MCT>\n";
    TempDir dir;
    mekvora::test::writeFile(dir / "copies.mct", text);
    MCTModel model;
    dmsMCT_File* file = model.Open(dir / "copies.mct", "F");
    ASSERT_TRUE(file->Verify()) << model.AllTexts();
    auto* use = Member<dmsMCT_Structure>(file, "Use");
    ASSERT_NE(use, nullptr);
    auto* one = Member<dmsMCT_Structure>(use, "One");
    auto* tip = Member<dmsMCT_Point>(use, "Tip");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(tip, nullptr);
    auto* p = Member<dmsMCT_Point>(one, "P");
    ASSERT_NE(p, nullptr);
    ExpectNear(p->position, {11, 2, 0});
    ExpectNear(tip->position, {10, 0, 3});
    EXPECT_TRUE(use->IsModifiable());
    EXPECT_FALSE(one->IsModifiable());
    EXPECT_FALSE(tip->IsModifiable());
    EXPECT_FALSE(tip->CanChangeVisibility());
    one->SetVisible(false);
    tip->SetVisible(false);
    for (const auto& [id, ref] : file->Document()->structureRefsById)
        EXPECT_TRUE(ref.visible) << ref.name;
    EXPECT_TRUE(file->Document()->pointRefsById.begin()->second.visible);
}

// Structures nested a thousand deep are made; one level more, or a hundred thousand (which would overflow
// the stack while the members are made within one another), are refused with a message.
TEST(MCTFileObject, NestingBeyondAThousandLevelsIsRefused)
{
    for (const int depth : {1000, 1001, 100000}) {
        SCOPED_TRACE(depth);
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>";
        for (int i = 0; i < depth; ++i)
            text += "<structure name=\"s\">";
        for (int i = 0; i < depth; ++i)
            text += "</structure>";
        text += "</MCT>\n";
        TempDir dir;
        mekvora::test::writeFile(dir / "deep.mct", text);
        MCTModel model;
        dmsMCT_File* file = model.Open(dir / "deep.mct", "F");
        const bool read = file->Verify();
        EXPECT_EQ(read, depth <= 1000) << model.AllTexts();
        if (!read) {
            EXPECT_NE(model.AllTexts().find("structures are nested deeper than 1000 levels"), std::string::npos)
                << model.AllTexts();
            EXPECT_TRUE(file->GetChildren().empty());
        }
    }
}

// A file of templates T1..Tn, each holding two copies of the one below, T0 holding one point, with one
// copy of Tn at the root. A copy of Ti makes itself and two copies of T(i-1), a copy of T0 itself and its
// point: c(0) = 2, c(i) = 1 + 2 c(i-1), so the file asks for c(n) = 3 * 2^n - 1 objects.
std::string Doubling(int levels)
{
    const std::string unit = "MCS=\"CS, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\"";
    auto ref = [&](const std::string& name, int of) {
        return "<structureRef name=\"" + name + "\" " + unit + " template=\"T" + std::to_string(of) + "\"/>";
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>"
                       "<template_structure name=\"T0\"><point center=\"0,0,0\" name=\"P\"/></template_structure>";
    for (int i = 1; i <= levels; ++i)
        text += "<template_structure name=\"T" + std::to_string(i) + "\">" + ref("A", i - 1) + ref("B", i - 1) +
                "</template_structure>";
    return text + ref("Top", levels) + "</MCT>\n";
}

std::size_t Descendants(const dmsPassport* owner)
{
    std::size_t count = 0;
    for (const dmsPassport* child : owner->GetChildren())
        count += 1 + Descendants(child);
    return count;
}

// The count of what a file would make follows the closed form while it stays within the limit and stops
// just past the limit otherwise, without making anything, however many objects the file asks for.
TEST(MCTFileObject, MembersAreCountedBeforeTheyAreMade)
{
    struct Case {
        int levels;
        std::uint64_t limit;
        std::uint64_t expected;
    };
    const std::uint64_t bound = MCT_Detail::kMaxStructureMembers;
    const Case cases[] = {
        {0, bound, 2},
        {1, bound, 5},
        {10, bound, 3 * 1024 - 1},
        {21, bound, 3 * (std::uint64_t{1} << 21) - 1},  // 6291455, within the bound
        {22, bound, bound + 1},                         // 12582911 asked for
        {40, bound, bound + 1},
        {300, bound, bound + 1},  // far beyond 64 bits
        {10, 3 * 1024 - 1, 3 * 1024 - 1},
        {10, 3 * 1024 - 2, 3 * 1024 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::istringstream in(Doubling(c.levels));
        MCTDocument document;
        ReadMCTDocument(in, document);
        EXPECT_EQ(MCT_Detail::CountMembers(document, document.content, c.limit), c.expected);
    }
}

// A template counted once near the root (its copy in the first structure is counted first) and copied
// again deep down is still held to the nesting bound: a copy of T (which holds one structure) under 998
// structures has its inner structure under 999, which
// is allowed; under 999 structures the inner one would be under 1000.
TEST(MCTFileObject, ACountedTemplateCopiedDeeperIsHeldToTheNestingBound)
{
    const std::string unit = "MCS=\"CS, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\"";
    const std::string copy = "<structureRef name=\"C\" " + unit + " template=\"T\"/>";
    for (const int depth : {998, 999}) {
        SCOPED_TRACE(depth);
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>"
                           "<template_structure name=\"T\"><structure name=\"In\"/></template_structure>"
                           "<structure name=\"First\">" +
                           copy + "</structure>";
        for (int i = 0; i < depth; ++i)
            text += "<structure name=\"s\">";
        text += copy;
        for (int i = 0; i < depth; ++i)
            text += "</structure>";
        text += "</MCT>\n";
        std::istringstream in(text);
        MCTDocument document;
        ReadMCTDocument(in, document);
        if (depth == 998)
            EXPECT_EQ(MCT_Detail::CountMembers(document, document.content), 3u + 998u + 2u);
        else
            EXPECT_THROW(MCT_Detail::CountMembers(document, document.content), std::runtime_error);
    }
}

// A file whose template copies multiply to 2^40 is refused with a message and leaves the structure empty;
// a file of templates copied many times within the bound reads in full.
TEST(MCTFileObject, TemplateCopiesThatMultiplyBeyondTheBoundAreRefused)
{
    for (const int levels : {40, 10}) {
        SCOPED_TRACE(levels);
        TempDir dir;
        mekvora::test::writeFile(dir / "many.mct", Doubling(levels));
        MCTModel model;
        dmsMCT_File* file = model.Open(dir / "many.mct", "F");
        const bool read = file->Verify();
        EXPECT_EQ(read, levels == 10) << model.AllTexts();
        if (read) {
            EXPECT_EQ(Descendants(file), 3u * 1024u - 1u);
        } else {
            EXPECT_NE(model.AllTexts().find("structures hold more than 10000000 members"), std::string::npos)
                << model.AllTexts();
            EXPECT_TRUE(file->GetChildren().empty());
        }
    }
}

// A file cut short anywhere (inside a tag, an attribute, a vertex list, before the root's end) is refused
// with the reader's message and leaves the structure empty.
TEST(MCTFileObject, AFileCutShortIsRefused)
{
    const std::string whole = Sample();
    for (const char* after : {"<MCT>", "<templateSolid name=\"Te", "0, 1, 0;", "<faces>", "template=\"Unit\" />"}) {
        SCOPED_TRACE(after);
        const std::size_t at = whole.find(after);
        ASSERT_NE(at, std::string::npos);
        TempDir dir;
        mekvora::test::writeFile(dir / "cut.mct", whole.substr(0, at + std::strlen(after)));
        MCTModel model;
        dmsMCT_File* structure = model.Open(dir / "cut.mct", "F");
        EXPECT_FALSE(structure->Verify());
        EXPECT_NE(model.AllTexts().find("XML Parser Error at Offset"), std::string::npos) << model.AllTexts();
        EXPECT_TRUE(structure->GetChildren().empty());
    }
}

// A missing file is (3,2) at every check; a negative mass in a mass element is (5,3) and leaves the
// structure empty.
TEST(MCTFileObject, AMissingFileAndANegativeMassAreReportedByTheirCodes)
{
    TempDir dir;
    MCTModel model;
    dmsMCT_File* missing = model.Open(dir / "missing.mct", "F");
    for (int check = 0; check < 2; ++check) {
        model.ClearCodes();
        EXPECT_FALSE(missing->Verify());
        EXPECT_TRUE(model.Logged(3, 2)) << check << "\n" << model.AllTexts();
    }
    mekvora::test::writeFile(dir / "negative.mct",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n"
                             "<elementMIP name=\"M\" MIP=\"MIP, 0, 0, 0, -1, 1, 1, 1, 0, 0, 0\"/>\n"
                             "</MCT>\n");
    model.ClearCodes();
    dmsMCT_File* negative = model.Open(dir / "negative.mct", "G");
    EXPECT_FALSE(negative->Verify());
    EXPECT_TRUE(model.Logged(5, 3)) << model.AllTexts();
    EXPECT_TRUE(negative->GetChildren().empty());
}

// The number syntax reads "nan" and "inf", and a frame may be written with axes that span nothing. Such
// a member would hand a body a mass, centre or inertia that is no number (the run then fails far from
// the cause) or lose its inertia to a zero frame: the member is refused by name and the structure stays
// empty. A mirrored (left-handed) frame is a frame and is taken.
TEST(MCTFileObject, MembersWithValuesThatAreNoNumbersOrFramesWithoutAxesAreRefused)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n";
    const char* const mass = "E: Массово-инерционные характеристики объекта < F.M >";
    const char* const frame = "E: Система координат объекта < F.";
    const struct {
        std::string body;
        const char* logged;
    } cases[] = {
        {"<elementMIP name=\"M\" MIP=\"MIP, 0, 0, 0, 2, nan, 1, 1, 0, 0, 0\"/>", mass},
        {"<elementMIP name=\"M\" MIP=\"MIP, 0, 0, 0, inf, 1, 1, 1, 0, 0, 0\"/>", mass},
        {"<solid name=\"M\" MIP=\"MIP, 0, -nan, 0, 2, 1, 1, 1, 0, 0, 0\"/>", mass},
        {"<elementMIP name=\"M\" MIP=\"MIP, 0, 0, 0, 2, 1, 1, 1, 0, 0, 0\" LCS=\"CS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
         "0\"/>",
         frame},
        {"<solid name=\"S\" MIP=\"MIP, 0, 0, 0, 2, 1, 1, 1, 0, 0, 0\" LCS=\"CS, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1\"/>",
         frame},
        {"<structure name=\"St\" LCS=\"CS, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0\"><point name=\"P\" center=\"1, 2, "
         "3\"/></structure>",
         frame},
        {"<line name=\"L\" LCS=\"CS, inf, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\"/>", frame},
        {"<point name=\"P\" center=\"1, nan, 3\"/>", "E: Координаты точки < F.P >"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        mekvora::test::writeFile(dir / "bad.mct", head + c.body + "\n</MCT>\n");
        MCTModel model;
        dmsMCT_File* file = model.Open(dir / "bad.mct", "F");
        EXPECT_FALSE(file->Verify()) << c.body;
        EXPECT_NE(model.AllTexts().find(c.logged), std::string::npos) << c.body << "\n" << model.AllTexts();
        EXPECT_TRUE(file->GetChildren().empty()) << c.body;
    }

    TempDir dir;
    mekvora::test::writeFile(dir / "mirrored.mct",
                             head + "<elementMIP name=\"M\" MIP=\"MIP, 1, 0, 0, 2, 1, 2, 3, 0, 0, 0\" "
                                    "LCS=\"CS, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1\"/>\n</MCT>\n");
    MCTModel model;
    dmsMCT_File* file = model.Open(dir / "mirrored.mct", "F");
    ASSERT_TRUE(file->Verify()) << model.AllTexts();
    // x and y swapped: the centre (1, 0, 0) lies at (0, 1, 0), Ixx and Iyy change places.
    const MassInertia m = file->TotalMassInertia(CoordinateFrame{});
    EXPECT_NEAR(m.mass, 2, 1e-12);
    EXPECT_NEAR(m.cy, 1, 1e-12);
    EXPECT_NEAR(m.Ixx, 2, 1e-12);
    EXPECT_NEAR(m.Iyy, 1, 1e-12);
}

// A point's centre is given in its own frame: (1, 0, 0) in axes turned 90° about z is (0, 1, 0).
TEST(MCTFileObject, APointsCentreIsTakenInItsOwnFrame)
{
    TempDir dir;
    mekvora::test::writeFile(dir / "point.mct", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n"
                                                "<point name=\"P\" center=\"1, 0, 0\" "
                                                "LCS=\"CS, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1\"/>\n</MCT>\n");
    MCTModel model;
    dmsMCT_File* file = model.Open(dir / "point.mct", "F");
    ASSERT_TRUE(file->Verify()) << model.AllTexts();
    auto* point = Member<dmsMCT_Point>(file, "P");
    ASSERT_NE(point, nullptr);
    ExpectNear(point->m_local_coordinates, {0, 1, 0});
    ExpectNear(point->position, {0, 1, 0});
}

TEST(MCTFileObject, TheNodePlacesTheMembersAndATurnedMassTurnsItsInertia)
{
    TempDir dir;
    // A mass of 2 kg whose own frame is turned 90° about z and moved to (1, 0, 0), its centre at (1, 0, 0)
    // of that frame and its inertia diagonal (1, 2, 3) in those axes.
    mekvora::test::writeFile(dir / "mass.mct", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n"
                                               "<elementMIP name=\"M\" MIP=\"MIP, 1, 0, 0, 2, 1, 2, 3, 0, 0, 0\" "
                                               "LCS=\"CS, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1\"/>\n"
                                               "<point name=\"P\" center=\"1, 0, 0\"/>\n</MCT>\n");
    MCTModel model;
    auto* node = model.Add<TestNode>("N");
    node->nodeFrame.origin = {0, 0, 5};
    dmsMCT_File* file = model.Open(dir / "mass.mct", "F", node);
    ASSERT_TRUE(file->Verify()) << model.AllTexts();

    const MassInertia m = file->TotalMassInertia(CoordinateFrame{});
    EXPECT_NEAR(m.mass, 2, 1e-12);
    EXPECT_NEAR(m.cx, 1, 1e-12);
    EXPECT_NEAR(m.cy, 1, 1e-12);
    EXPECT_NEAR(m.cz, 5, 1e-12);
    EXPECT_NEAR(m.Ixx, 2, 1e-12);
    EXPECT_NEAR(m.Iyy, 1, 1e-12);
    EXPECT_NEAR(m.Izz, 3, 1e-12);

    auto* point = Member<dmsMCT_Point>(file, "P");
    ASSERT_NE(point, nullptr);
    ExpectNear(point->position, {1, 0, 5});
    node->nodeFrame.origin = {0, 0, 5 + 5e-9};
    ASSERT_TRUE(file->Verify());
    EXPECT_NEAR(point->position.z, 5, 1e-12);
    node->nodeFrame.origin = {0, 0, 7};
    ASSERT_TRUE(file->Verify());
    ExpectNear(point->position, {1, 0, 7});
    EXPECT_EQ(Member<dmsMCT_Point>(file, "P"), point);  // moved, not read again
}

// What the caller of a removal or a conversion does with the object that left the document.
void DeleteWithMembers(dmsObjectStore& store, dmsPassport* object)
{
    const std::vector<dmsPassport*> children(object->GetChildren().begin(), object->GetChildren().end());
    for (dmsPassport* child : children)
        DeleteWithMembers(store, child);
    store.DeleteObject(object);
}

TEST_F(MCTSampleFile, ConvertedToMassElementsTheTotalStaysAndTheSaveShowsTheChange)
{
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    const MassInertia before = file->TotalMassInertia(CoordinateFrame{});

    // A solid first: the mass element takes its name and its frame.
    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    dmsPassport* boltMass = bolt->ConvertToMIP();
    ASSERT_NE(boltMass, nullptr) << model.AllTexts();
    DeleteWithMembers(*model.store, bolt);
    EXPECT_EQ(Member(frame, "Bolt"), boltMass);
    // A member shown through a template copy is read only.
    EXPECT_EQ(Member<dmsMCT_Point>(Member(frame, "U1"), "P")->ConvertToMIP(), nullptr);

    // Then the whole structure, whose frame is moved by (0, 0, 1) within the file.
    dmsPassport* frameMass = frame->ConvertToMIP();
    ASSERT_NE(frameMass, nullptr) << model.AllTexts();
    DeleteWithMembers(*model.store, frame);
    EXPECT_EQ(ChildNames(file), std::vector<std::string>{"Рама"});
    const MassInertia after = file->TotalMassInertia(CoordinateFrame{});
    for (auto [a, b] : {std::pair{after.mass, before.mass},
                        {after.cx, before.cx},
                        {after.cy, before.cy},
                        {after.cz, before.cz},
                        {after.Ixx, before.Ixx},
                        {after.Iyy, before.Iyy},
                        {after.Izz, before.Izz},
                        {after.Ixy, before.Ixy},
                        {after.Ixz, before.Ixz},
                        {after.Iyz, before.Iyz}}) {
        EXPECT_NEAR(a, b, 1e-12);
    }
    // The records of the structure and of everything in it are gone; those of the templates stay.
    EXPECT_TRUE(file->Document()->content.structures.empty());
    for (const auto& [id, structure] : file->Document()->structuresById) {
        EXPECT_NE(structure.name, fromUtf8("Рама"));
    }
    EXPECT_TRUE(file->Document()->solidsById.empty());
    EXPECT_TRUE(file->Document()->solidRefsById.empty());
    EXPECT_EQ(file->Document()->elementMIPsById.size(), 1u);

    ASSERT_TRUE(file->Save((dir / "mass.mct").string()));
    dmsMCT_File* again = model.Open(dir / "mass.mct", "A");
    ASSERT_TRUE(again->Verify()) << model.AllTexts();
    EXPECT_NE(Member<dmsMCT_ElementMIP>(again, "Рама"), nullptr);
    EXPECT_NEAR(again->TotalMassInertia(CoordinateFrame{}).Ixx, before.Ixx, 1e-12);
}

TEST_F(MCTSampleFile, ARemovedMemberIsNotSaved)
{
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    for (const char* name : {"Bolt_$1", "T2", "U1"}) {
        auto* member = dynamic_cast<CAD_DataModification*>(Member(frame, name));
        ASSERT_NE(member, nullptr) << name;
        member->RemoveFromDocument();
        DeleteWithMembers(*model.store, Member(frame, name));
    }
    ASSERT_TRUE(file->Save((dir / "less.mct").string()));
    dmsMCT_File* again = model.Open(dir / "less.mct", "A");
    ASSERT_TRUE(again->Verify()) << model.AllTexts();
    EXPECT_EQ(ChildNames(Member(again, "Рама")), (std::vector<std::string>{"Bolt", "T1", "Mass"}));
    // The template a removed copy named stays in the file.
    EXPECT_EQ(again->Document()->templateStructures.count("Unit"), 1u);
}

TEST(MCTFileObject, AProjectOfModelTextIsNotSavedAsAStructure)
{
    TempDir dir;
    MCTModel model;
    EXPECT_FALSE(IsStructureFileRoot(model.root));
    EXPECT_FALSE(SaveStructureProject(*model.store, (dir / "model.mct").string()));
    EXPECT_NE(model.AllTexts().find("model.mct"), std::string::npos) << model.AllTexts();
    EXPECT_FALSE(std::filesystem::exists(dir / "model.mct"));
}

TEST(MCTFileObject, OpenedAsAProjectTheFileIsTheRootModel)
{
    TempDir dir;
    mekvora::test::writeFile(dir / "frame.mct", Sample());
    MCTModel model;
    {
        dmsObjectStore project;
        project.MakeCurrent();
        project.PublishCalcStamps();
        ASSERT_TRUE(LoadRootModel(project, (dir / "frame.mct").string(), 0, nullptr)) << model.AllTexts();
        auto* file = dynamic_cast<dmsMCT_File*>(project.Root());
        ASSERT_NE(file, nullptr);
        EXPECT_NE(Member<dmsMCT_Structure>(file, "Рама"), nullptr);
        EXPECT_NEAR(file->TotalMassInertia(CoordinateFrame{}).mass, 5.0, 1e-12);

        // The structure stands on the root's own node system, the global frame, listed right after it.
        dmsPassport* system = file->GetParam(1);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system, file->nodeSystem);
        EXPECT_TRUE(Nodes().IsNode(system));
        EXPECT_EQ(system->GetOwner(), file);
        const auto& listed = project.objectList.Objects();
        const auto root = std::find(listed.begin(), listed.end(), file);
        ASSERT_NE(root, listed.end());
        ASSERT_NE(std::next(root), listed.end());
        EXPECT_EQ(*std::next(root), system);

        // Another file read in its place keeps the node system and its place.
        mekvora::test::writeFile(dir / "point.mct", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n"
                                                    "<point name=\"P\" center=\"1, 2, 3\"/>\n</MCT>\n");
        auto* text = dynamic_cast<dmsStringDef*>(file->GetParamRaw(0));
        ASSERT_NE(text, nullptr);
        text->SetText((dir / "point.mct").string());
        ASSERT_TRUE(file->Verify()) << model.AllTexts();
        EXPECT_EQ(Member(file, "Рама"), nullptr);
        auto* point = Member<dmsMCT_Point>(file, "P");
        ASSERT_NE(point, nullptr);
        ExpectNear(point->position, {1, 2, 3});
        EXPECT_EQ(file->GetParam(1), system);
        EXPECT_EQ(system->GetOwner(), file);

        // Saving the project writes the structure file itself, as the file object's own save does.
        ASSERT_TRUE(IsStructureFileRoot(file));
        ASSERT_TRUE(SaveStructureProject(project, (dir / "project.mct").string())) << model.AllTexts();
        ASSERT_TRUE(file->Save((dir / "own.mct").string()));
        EXPECT_EQ(mekvora::test::readFile(dir / "project.mct"), mekvora::test::readFile(dir / "own.mct"));
    }
    model.store->MakeCurrent();
}

// A folder named in Cyrillic letters: the model holds its path in Windows-1251, the file system in UTF-8.
// The file is read there, saved into another such folder, and opened from there as a project.
TEST(MCTFileObject, FoldersWithCyrillicNamesAreReadAndSavedInto)
{
    TempDir dir;
    const std::filesystem::path folder = dir / "Папка", copies = dir / "Копии";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(copies);
    mekvora::test::writeFile(folder / "рама.mct", Sample());
    MCTModel model;
    dmsMCT_File* file = model.OpenText(fromUtf8((folder / "рама.mct").string()), "F");
    ASSERT_TRUE(file->Verify()) << model.AllTexts();
    ASSERT_NE(Member<dmsMCT_Structure>(file, "Рама"), nullptr);

    ASSERT_TRUE(file->Save(fromUtf8((copies / "рама.mct").string()))) << model.AllTexts();
    ASSERT_TRUE(std::filesystem::is_regular_file(copies / "рама.mct"));
    {
        dmsObjectStore project;
        project.MakeCurrent();
        project.PublishCalcStamps();
        ASSERT_TRUE(LoadRootModel(project, fromUtf8((copies / "рама.mct").string()), 0, nullptr)) << model.AllTexts();
        auto* root = dynamic_cast<dmsMCT_File*>(project.Root());
        ASSERT_NE(root, nullptr);
        EXPECT_NEAR(root->TotalMassInertia(CoordinateFrame{}).mass, 5.0, 1e-12);
    }
    model.store->MakeCurrent();
}

}  // namespace
