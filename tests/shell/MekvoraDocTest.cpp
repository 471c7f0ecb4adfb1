#include "shell/MekvoraDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// A project manager that records what the document asked of it.
class RecordingManager : public vdManager_5s {
public:
    bool SaveProject(bool silent) override
    {
        calls.push_back(std::string("save:") + (silent ? "silent" : "loud") + ":" + projectFileText);
        savedWhileCurrent = Current() == this;
        return saveResult;
    }
    bool SaveProjectAsWithDialog(std::string& fileName, int kind, bool) override
    {
        calls.push_back("saveas:" + std::to_string(kind));
        fileName = dialogAnswer;
        return !dialogAnswer.empty();
    }
    bool SaveResults(const std::string& fileName) override
    {
        calls.push_back("results:" + fileName);
        savedWhileCurrent = Current() == this;
        return saveResult;
    }
    bool SaveResultsAsWithDialog(std::string& fileName) override
    {
        calls.push_back("resultsas");
        fileName = dialogAnswer;
        return !dialogAnswer.empty();
    }
    bool IsFileNameInUse(const std::string& fileName) const override { return fileName == usedBySubModel; }

    std::vector<std::string> calls;
    bool saveResult = true;
    bool savedWhileCurrent = false;
    std::string dialogAnswer;
    std::string usedBySubModel;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setFileChooserHook([this](std::string_view, std::string_view, int mode, std::string_view title) {
            dialogs.push_back(std::to_string(mode) + ":" + std::string(title));
            return chosen;
        });
    }
    void TearDown() override { setFileChooserHook(nullptr); }

    vdShell_0E frame;
    std::vector<std::string> dialogs;
    std::string chosen;
};

TEST_F(DocumentTest, NumbersCountUpAcrossClosedDocumentsAndLivingCountFollows)
{
    RecordingManager manager;
    const int living = MekvoraDoc::LivingCount();
    std::int32_t first = 0;
    {
        MekvoraDoc a(&manager);
        first = a.Number();
        EXPECT_GE(first, 30000);
        EXPECT_EQ(MekvoraDoc::LivingCount(), living + 1);
    }
    EXPECT_EQ(MekvoraDoc::LivingCount(), living);
    MekvoraDoc b(&manager);
    MekvoraDoc c(&manager);
    EXPECT_EQ(b.Number(), first + 1);
    EXPECT_EQ(c.Number(), first + 2);
    EXPECT_TRUE(b.IsSame(&b));
    EXPECT_FALSE(b.IsSame(&c));
    EXPECT_EQ(b.Manager(), &manager);
}

TEST_F(DocumentTest, SaveOfAProjectWithoutAFile)
{
    struct Case {
        const char* label;
        std::string chosen;
        std::string inUse;
        bool saveResult;
        bool expected;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"cancelled dialog", "", "", true, false, {}},
        {"name of a sub-model's file", "/p/sub.mlr", "/p/sub.mlr", true, false, {}},
        {"saved", "/p/new.mlr", "", true, true, {"save:loud:/p/new.mlr"}},
        {"save failed", "/p/new.mlr", "", false, false, {"save:loud:/p/new.mlr"}},
    };
    for (const auto& c : cases) {
        RecordingManager manager;
        manager.usedBySubModel = c.inUse;
        manager.saveResult = c.saveResult;
        MekvoraDoc doc(&manager);
        chosen = c.chosen;
        dialogs.clear();
        EXPECT_EQ(doc.Save(true), c.expected) << c.label;
        EXPECT_EQ(manager.calls, c.calls) << c.label;
        ASSERT_EQ(dialogs.size(), 1u) << c.label;
        EXPECT_EQ(dialogs[0], "3:Сохранить проект") << c.label;
    }
}

TEST_F(DocumentTest, SaveInPlaceOrAsWithTheManagersDialog)
{
    RecordingManager manager;
    manager.projectFileText = "/p/model.mlr";
    MekvoraDoc doc(&manager);
    EXPECT_TRUE(doc.Save(true));
    EXPECT_EQ(manager.calls, std::vector<std::string>{"save:silent:/p/model.mlr"});

    // A library model has no file of its own: the save asks for one.
    RecordingManager library;
    library.projectFileText = ":lib:model";
    MekvoraDoc libraryDoc(&library);
    EXPECT_FALSE(libraryDoc.Save(false));
    EXPECT_EQ(dialogs.size(), 1u);

    std::string name = "old";
    manager.dialogAnswer = "";
    doc.SaveAs(name, false);
    EXPECT_TRUE(name.empty());
    manager.dialogAnswer = "/p/other.mlr";
    doc.SaveAs(name, false);
    EXPECT_EQ(name, "/p/other.mlr");
}

TEST_F(DocumentTest, SavesActOnTheDocumentsOwnProjectAndKeepTheCurrentOne)
{
    RecordingManager own;
    own.projectFileText = "/p/own.mlr";
    RecordingManager other;
    other.projectFileText = "/p/other.mlr";
    other.SetCurrent();
    MekvoraDoc doc(&own);

    EXPECT_TRUE(doc.Save(true));
    EXPECT_TRUE(own.savedWhileCurrent);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(vdManager_5s::Current(), &other);

    own.archiveMode = true;  // a packed project saves its results under its own file
    std::string name;
    EXPECT_TRUE(doc.SaveResults(name));
    EXPECT_EQ(name, "/p/own.mlr");
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(vdManager_5s::Current(), &other);
}

TEST_F(DocumentTest, SaveResults)
{
    struct Case {
        const char* label;
        std::string projectFile;
        bool packed;
        std::string chosen;
        bool saveResult;
        std::string expectedName;
        std::vector<std::string> dialogs;
    };
    const std::vector<Case> cases = {
        {"packed, saved", "/p/a.mpp", true, "", true, "/p/a.mpp", {}},
        {"packed, failed", "/p/a.mpp", true, "", false, "", {}},
        {"new project, cancelled", "", false, "", true, "", {"4:Сохранить результаты расчёта"}},
        {"new project, chosen", "", false, "/p/r.mpp", true, "/p/r.mpp", {"4:Сохранить результаты расчёта"}},
        {"new project, failed", "", false, "/p/r.mpp", false, "", {"4:Сохранить результаты расчёта"}},
        {"known path, manager's dialog", "/p/a.mlr", false, "", true, "", {}},
    };
    for (const auto& c : cases) {
        RecordingManager manager;
        manager.projectFileText = c.projectFile;
        manager.archiveMode = c.packed;
        manager.saveResult = c.saveResult;
        MekvoraDoc doc(&manager);
        chosen = c.chosen;
        dialogs.clear();
        std::string name = "before";
        EXPECT_EQ(doc.SaveResults(name), !c.expectedName.empty()) << c.label;
        EXPECT_EQ(name, c.expectedName) << c.label;
        EXPECT_EQ(dialogs, c.dialogs) << c.label;
    }
}

}  // namespace

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/CoreServices.h"

namespace {

// The frame's start-up installs the model text writer: a store's snapshot of its model is text.
TEST(FrameStartUp, InstallsTheModelTextWriter)
{
    SetModelTextWriter(nullptr);
    dmsObjectStore store;
    store.MakeCurrent();
    store.SetRoot(new assembly2());
    store.TakeModelTextSnapshot();
    EXPECT_FALSE(store.modelTextSnapshot.has_value());
    vdShell_0E frame;
    store.TakeModelTextSnapshot();
    ASSERT_TRUE(store.modelTextSnapshot.has_value());
    EXPECT_FALSE(store.modelTextSnapshot->empty());
}

}  // namespace

#include "model/core/dmsNameTable.h"
#include "model/values/ModelValues.h"

namespace {

class RunningManager : public ModelManager {
public:
    bool IsCommandRunning() const override { return running; }
    bool running = false;
};

class Recorder : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        messages.push_back({message, lParam});
    }
    std::vector<std::pair<unsigned, std::intptr_t>> messages;
};

// A project whose store holds a root model with two plain objects.
struct Project {
    Project()
    {
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        root->EnsureModelNameTable();
        store.objectList.Append(root);
        a = Add("a");
        b = Add("b");
        manager.SetStore(&store);
    }
    dmsPassport* Add(const std::string& name)
    {
        auto* object = new dmsStringDef("text");
        root->AddChild(object, true, true);
        dmsNameTable::Register(root->GetNameTable(), name, object, true);
        store.objectList.Append(object);
        return object;
    }
    vdManager_5s manager;
    dmsObjectStore store;
    assembly* root = nullptr;
    dmsPassport* a = nullptr;
    dmsPassport* b = nullptr;
};

class DocumentObjects : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        setQuestionHook([this](const UserQuestion&) {
            ++questions;
            return answer;
        });
        SetCurrentManager(&running);
        frame.AddBroadcastListener(&recorder);
    }
    void TearDown() override
    {
        frame.RemoveBroadcastListener(&recorder);
        SetCurrentManager(nullptr);
        setQuestionHook(nullptr);
        DocumentTest::TearDown();
    }
    RunningManager running;
    Recorder recorder;
    int questions = 0;
    int answer = kAnswerYes;
};

TEST_F(DocumentObjects, CanDeleteObjectRefusals)
{
    Project project;
    MekvoraDoc doc(&project.manager);
    auto* internal = project.Add("internal");
    internal->MarkInternal();
    struct Case {
        const char* label;
        dmsPassport* object;
        bool running;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"plain object", project.a, false, true},    {"root model", project.root, false, false},
        {"internal object", internal, false, false}, {"while a calculation runs", project.a, true, false},
        {"no object", nullptr, false, false},
    };
    for (const auto& c : cases) {
        running.running = c.running;
        for (const bool ask : {false, true}) {
            questions = 0;
            EXPECT_EQ(doc.CanDeleteObject(c.object, ask), c.expected) << c.label << " ask " << ask;
            EXPECT_EQ(questions, c.expected && ask ? 1 : 0) << c.label << " ask " << ask;
        }
    }
    // The user's answer decides when asked.
    answer = kAnswerNo;
    EXPECT_FALSE(doc.CanDeleteObject(project.a, true));
}

TEST_F(DocumentObjects, CanDeleteObjectMakesTheDocumentsProjectCurrent)
{
    Project own;
    Project other;
    other.manager.SetCurrent();
    other.store.MakeCurrent();
    MekvoraDoc doc(&own.manager);
    // An object of the other project is not this document's to delete.
    EXPECT_FALSE(doc.CanDeleteObject(other.a, false));
    EXPECT_EQ(vdManager_5s::Current(), &own.manager);
    EXPECT_EQ(dmsObjectStore::Current(), &own.store);
    EXPECT_TRUE(doc.CanDeleteObject(own.a, false));
}

TEST_F(DocumentObjects, DeleteObjectNotifiesAroundTheDeletion)
{
    Project project;
    MekvoraDoc doc(&project.manager);
    const std::size_t before = project.store.objectList.Size();
    dmsPassport* a = project.a;
    EXPECT_TRUE(doc.DeleteObject(a, true));
    EXPECT_EQ(project.store.objectList.Size(), before - 1);
    EXPECT_EQ(project.root->FindChild("a"), nullptr);
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].first, static_cast<unsigned>(kMsgObjectsDeleting));
    EXPECT_EQ(recorder.messages[0].second, reinterpret_cast<std::intptr_t>(a));
    EXPECT_EQ(recorder.messages[1].first, static_cast<unsigned>(kMsgModelChanged));
    EXPECT_EQ(recorder.messages[1].second, 0);

    recorder.messages.clear();
    EXPECT_TRUE(doc.DeleteObject(project.b, false));
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(project.root->FindChild("b"), nullptr);
}

TEST_F(DocumentObjects, RefreshObjectGivesTheCurrentProjectBack)
{
    Project own;
    Project other;
    other.manager.SetCurrent();
    other.store.MakeCurrent();
    MekvoraDoc doc(&own.manager);
    EXPECT_TRUE(doc.RefreshObject(own.a));
    EXPECT_EQ(vdManager_5s::Current(), &other.manager);
    EXPECT_EQ(dmsObjectStore::Current(), &other.store);
}

}  // namespace

#include "base/MessageLog.h"
#include "base/TextCodec.h"

namespace {

// A new project may not be saved over the file one of its sub-models reads.
TEST_F(DocumentObjects, FileOfASubModelIsInUse)
{
    std::vector<std::string> logged;
    setMessageListener([&](std::string_view text, std::string_view) { logged.push_back(toUtf8(std::string(text))); });
    Project project;
    auto* sub = new assembly1();
    project.root->AddChild(sub, true, true);
    project.store.objectList.Append(sub);
    sub->sourcePath = "/p/parts/sub.mlr";
    struct Case {
        std::string name;
        bool inUse;
    };
    const std::vector<Case> cases = {
        {"/p/parts/sub.mlr", true},
        {"/p/parts/../parts/sub.mlr", true},
        {"/p/parts/SUB.MLR", true},
        {"/p/main.mlr", false},
        {"", false},
    };
    for (const auto& c : cases) {
        logged.clear();
        EXPECT_EQ(project.manager.IsFileNameInUse(c.name), c.inUse) << c.name;
        flushMessages();
        const bool reported =
            !logged.empty() && logged.back().find("используется в других агрегатах") != std::string::npos;
        EXPECT_EQ(reported, c.inUse) << c.name;
    }
    // Through the document: nothing is saved and no name comes back.
    MekvoraDoc doc(&project.manager);
    chosen = "/p/parts/sub.mlr";
    std::string name = "x";
    doc.SaveAs(name, false);
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(project.manager.projectFileText.empty());
    flushMessages();
    setMessageListener(nullptr);
}

}  // namespace

namespace {

TEST_F(DocumentTest, FrameListsItsDocuments)
{
    MekvoraDoc* first = frame.CreateDocument();
    MekvoraDoc* second = frame.CreateDocument();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Number(), first->Number() + 1);
    EXPECT_EQ(frame.DocumentCount(), 2u);
    // The new document's project is current.
    EXPECT_EQ(vdManager_5s::Current(), second->Manager());
    EXPECT_EQ(frame.FindDocument(first->Manager()), first);

    EXPECT_TRUE(frame.ActivateDocument(first->Number()));
    EXPECT_EQ(vdManager_5s::Current(), first->Manager());
    EXPECT_FALSE(frame.ActivateDocument(-1));

    const int living = MekvoraDoc::LivingCount();
    const std::int32_t closed = first->Number();
    frame.CloseDocument(first);
    EXPECT_EQ(MekvoraDoc::LivingCount(), living - 1);
    EXPECT_EQ(frame.DocumentCount(), 1u);
    EXPECT_EQ(vdManager_5s::Current(), nullptr);  // its manager went with it
    EXPECT_FALSE(frame.ActivateDocument(closed));
    // Numbers are not reused.
    EXPECT_EQ(frame.CreateDocument()->Number(), closed + 2);
}

}  // namespace

namespace {

TEST_F(DocumentObjects, RefreshObjectThroughTheFramesList)
{
    Project own;
    Project other;
    MekvoraDoc* ownDoc = frame.CreateDocument();
    ownDoc->Manager()->SetStore(&own.store);
    MekvoraDoc* otherDoc = frame.CreateDocument();
    otherDoc->Manager()->SetStore(&other.store);
    otherDoc->Manager()->MakeCurrent();
    EXPECT_EQ(dmsObjectStore::Current(), &other.store);
    EXPECT_TRUE(ownDoc->RefreshObject(own.a));
    EXPECT_EQ(vdManager_5s::Current(), otherDoc->Manager());
    EXPECT_EQ(dmsObjectStore::Current(), &other.store);
    frame.CloseDocument(ownDoc);
    frame.CloseDocument(otherDoc);
}

}  // namespace

namespace {

// An object that two included parts share can not be deleted; one that only one includes can.
TEST_F(DocumentObjects, ObjectsOfIncludedParts)
{
    Project project;
    project.root->inlineFiles = {"part1.mlr", "part2.mlr"};
    std::vector<InlineAssembly*> parts;
    for (int i = 0; i < 2; ++i) {
        auto* part = new InlineAssembly();
        project.root->AddChild(part, true, true);
        project.store.objectList.Append(part);
        parts.push_back(part);
    }
    parts[0]->AddChild(project.a, true, true);
    parts[0]->AddChild(project.b, true, true);
    parts[1]->AddChild(project.a, true, true);
    MekvoraDoc doc(&project.manager);
    EXPECT_FALSE(doc.CanDeleteObject(project.a, false));
    EXPECT_TRUE(doc.CanDeleteObject(project.b, false));
}

}  // namespace
