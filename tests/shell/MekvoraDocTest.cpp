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
