#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "shell/TypePalette.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::writeFile;

namespace {

std::filesystem::path dataFile(const char* name) { return AppPaths::instance().userDataDir / name; }

struct Recorder : BroadcastListener {
    struct Message {
        unsigned message;
        std::intptr_t w;
        std::intptr_t l;
    };
    std::vector<Message> heard;
    void OnBroadcast(unsigned message, std::intptr_t w, std::intptr_t l) override { heard.push_back({message, w, l}); }
};

}  // namespace

TEST(vdShell, SettingsAreReadAtStartAndWrittenAtTheEnd)
{
    writeFile(dataFile("CalcSettings.json"), R"({"NLT_maxIter": 40})");
    writeFile(dataFile("PathSettings.json"), R"({"user_model_dir": "lib"})");
    writeFile(dataFile("VisualSettings.json"), R"({"common": {"sound": false}})");
    {
        EXPECT_EQ(vdShell_0E::Instance(), nullptr);
        vdShell_0E frame;
        EXPECT_EQ(vdShell_0E::Instance(), &frame);
        EXPECT_EQ(calcSettings().NLT_maxIter, 40);
        EXPECT_EQ(PathSettings::instance().user_model_dir, "lib");
        EXPECT_FALSE(VisualSettings::instance().sound);
        ASSERT_NE(currentUnitSystem(), nullptr);
        EXPECT_EQ(currentUnitSystem()->name(), "SI");

        calcSettings().NLT_maxIter = 41;
        addRecentFile("a.mlr");
        VisualSettings::instance().welcome_width = 640;
    }
    EXPECT_EQ(vdShell_0E::Instance(), nullptr);
    EXPECT_NE(readFile(dataFile("CalcSettings.json")).find("\"NLT_maxIter\": 41,\r\n"), std::string::npos);
    EXPECT_NE(readFile(dataFile("PathSettings.json")).find("\"a.mlr\""), std::string::npos);
    EXPECT_NE(readFile(dataFile("VisualSettings.json")).find("\"width\": 640,"), std::string::npos);

    calcSettings() = CalcSettings{};
    PathSettings::instance() = PathSettings{};
    VisualSettings::instance() = VisualSettings{};
    clearUnitSystems();
}

TEST(vdShell, FlushedMessagesReachTheOutputLines)
{
    vdShell_0E frame;
    logMessage("I: hello");
    logMessage("E: two\nlines");
    flushMessages();
    ASSERT_EQ(frame.OutputLines().size(), 2u);
    EXPECT_EQ(frame.OutputLines()[0].substr(0, 2), "[ ");
    EXPECT_EQ(frame.OutputLines()[0].substr(24), "I: hello");
    EXPECT_EQ(frame.OutputLines()[1].substr(24), "E: two\nlines");
    clearUnitSystems();
}

TEST(vdShell, BroadcastsReachRegisteredListeners)
{
    vdShell_0E frame;
    Recorder a, b;
    frame.AddBroadcastListener(&a);
    frame.AddBroadcastListener(&b);
    frame.AddBroadcastListener(&a);  // once only
    frame.Broadcast(6038, 1, 2);
    ASSERT_EQ(a.heard.size(), 1u);
    EXPECT_EQ(a.heard[0].message, 6038u);
    EXPECT_EQ(a.heard[0].l, 2);
    EXPECT_EQ(b.heard.size(), 1u);

    int object = 0, other = 0;
    frame.BroadcastPost(6033, 0, &object);
    frame.BroadcastPost(6059, 0, nullptr);
    frame.BroadcastPost(6038, 0, &other);
    EXPECT_EQ(a.heard.size(), 1u);  // posted messages wait for the pump
    frame.ForgetPostedObject(&object);
    EXPECT_TRUE(frame.PumpMessage());
    EXPECT_EQ(a.heard.back().message, 6059u);
    frame.RemoveBroadcastListener(&b);
    EXPECT_TRUE(frame.PumpMessage());
    EXPECT_FALSE(frame.PumpMessage());
    EXPECT_EQ(a.heard.back().message, 6038u);
    EXPECT_EQ(a.heard.back().l, reinterpret_cast<std::intptr_t>(&other));
    EXPECT_EQ(b.heard.size(), 2u);

    // a listener that removes itself while handling a message
    struct Leaver : BroadcastListener {
        vdShell_0E* frame = nullptr;
        int calls = 0;
        void OnBroadcast(unsigned, std::intptr_t, std::intptr_t) override
        {
            ++calls;
            frame->RemoveBroadcastListener(this);
        }
    } leaver;
    leaver.frame = &frame;
    frame.AddBroadcastListener(&leaver);
    frame.Broadcast(1, 0, 0);
    frame.Broadcast(2, 0, 0);
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(a.heard.size(), 5u);
    clearUnitSystems();
}

TEST(vdShell, QuestionsGoThroughTheHook)
{
    EXPECT_FALSE(vdShell_0E::AskYesNo("Сохранить?"));  // nobody to ask: No, at once
    EXPECT_EQ(vdShell_0E::MessageBoxWithCaption("text", kBoxOk, 5), kAnswerOk);

    std::vector<UserQuestion> asked;
    setQuestionHook([&](const UserQuestion& q) {
        asked.push_back(q);
        return kAnswerYes;
    });
    EXPECT_TRUE(vdShell_0E::AskYesNo("save?"));
    vdShell_0E::ShowMessage("shown", kBoxIconWarning, 7);
    const auto before = messageCount();
    logMessage("E: last");
    EXPECT_EQ(showMessageBox(kBoxOk, nullptr), kAnswerYes);
    truncateMessages(before);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "save?");
    EXPECT_EQ(asked[0].style & 0xF, static_cast<unsigned>(kBoxYesNo));
    EXPECT_EQ(asked[1].style, static_cast<unsigned>(kBoxIconWarning));
    EXPECT_EQ(asked[2].text, "last");
    EXPECT_FALSE(asked[0].caption.empty());
    setQuestionHook(nullptr);
}

TEST(vdShell, FrameServices)
{
    vdShell_0E frame;
    EXPECT_FALSE(frame.IsDesktopOpen());
    EXPECT_EQ(frame.GetTextLineWidth(), 120);
    frame.SetOperation(6033);
    EXPECT_EQ(frame.Operation(), 6033);
    frame.ClearOperation();
    EXPECT_EQ(frame.Operation(), 0);
    std::string text = "old";
    EXPECT_EQ(frame.LoadMessage(129, text, "a"), "");
    EXPECT_EQ(frame.LoadResourceString(5005), "");
    EXPECT_FALSE(StopRequested());
    SetStopRequested(true);
    EXPECT_TRUE(StopRequested());
    SetStopRequested(false);
    clearUnitSystems();
}

TEST(vdManager, MakeCurrentChoosesTheUnitSystem)
{
    clearUnitSystems();
    buildUnitSystems();
    selectUnitSystem("US");

    struct WithModelSystem : vdManager_5s {
        UnitSystem system;
        const UnitSystem* ModelUnitSystem() const override { return &system; }
    };
    {
        EXPECT_EQ(vdManager_5s::Current(), nullptr);
        vdManager_5s plain;
        plain.MakeCurrent();
        EXPECT_EQ(vdManager_5s::Current(), &plain);
        EXPECT_EQ(currentUnitSystem()->name(), "SI");

        WithModelSystem own;
        std::array<std::string, 20> texts = unitSystemList()[1]->texts();
        texts[0] = "model";
        own.system = UnitSystem(texts);
        own.MakeCurrent();
        EXPECT_EQ(vdManager_5s::Current(), &own);
        EXPECT_EQ(currentUnitSystem()->name(), "model");
        EXPECT_NE(currentUnitSystem(), &own.system);
        plain.MakeCurrent();
    }
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    clearUnitSystems();
}

// The model core sees the frame root only through ModelFrame: the root installs its view while it lives,
// and a frame set explicitly (an interface layer, a test) comes first.
TEST(vdShell, TheModelCoreReachesTheFrameThroughItsInterface)
{
    EXPECT_FALSE(Frame().IsPresent());
    {
        vdShell_0E frame;
        Recorder recorder;
        frame.AddBroadcastListener(&recorder);
        ModelFrame& view = Frame();
        EXPECT_TRUE(view.IsPresent());
        view.Broadcast(wm::ObjectChanged, 3, nullptr);
        ASSERT_EQ(recorder.heard.size(), 1u);
        EXPECT_EQ(recorder.heard[0].message, static_cast<unsigned>(kMsgObjectChanged));
        EXPECT_EQ(recorder.heard[0].w, 3);

        const auto* object = reinterpret_cast<const dmsPassport*>(&recorder);
        view.BroadcastPost(wm::ModelChanged, 0, object);
        EXPECT_EQ(frame.PostedCount(), 1u);
        view.ForgetPostedObject(object);
        EXPECT_EQ(frame.PostedCount(), 0u);

        view.SetOperation(wm::ObjectsDeleted);
        EXPECT_EQ(frame.Operation(), wm::ObjectsDeleted);
        view.ClearOperation();
        EXPECT_EQ(frame.Operation(), 0);

        EXPECT_FALSE(view.AskYesNo("save?"));
        setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
        EXPECT_TRUE(view.AskYesNo("save?"));
        setQuestionHook(nullptr);
        SetStopRequested(true);
        EXPECT_TRUE(view.StopRequested());
        SetStopRequested(false);

        ModelFrame own;
        SetFrame(&own);
        EXPECT_EQ(&Frame(), &own);
        SetFrame(nullptr);
        EXPECT_EQ(&Frame(), &view);
        frame.RemoveBroadcastListener(&recorder);
    }
    EXPECT_FALSE(Frame().IsPresent());
    clearUnitSystems();
}

// The current project manager is the core's ModelManager while it is current.
TEST(vdManager, TheModelCoreReachesTheCurrentManagerThroughItsInterface)
{
    EXPECT_EQ(CurrentManager(), nullptr);
    {
        vdManager_5s manager;
        manager.SetCurrent();
        ModelManager* view = CurrentManager();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Directory(), &manager.Directory());

        view->SetProjectFile("project.mlr");
        EXPECT_EQ(manager.projectFileText, "project.mlr");
        view->SetArchiveMode(true, "model.mlr");
        EXPECT_TRUE(manager.archiveMode);
        EXPECT_TRUE(view->IsArchiveMode());
        EXPECT_EQ(manager.archiveModelEntry, "model.mlr");
        view->SetArchiveMode(false, {});
        EXPECT_FALSE(manager.archiveMode);
        EXPECT_EQ(manager.archiveModelEntry, "model.mlr");

        view->SetModified(true);
        EXPECT_TRUE(manager.IsModified());
        EXPECT_FALSE(view->HasTestedProjectPath());
        manager.testedProjectPath = "tested.mlr";
        EXPECT_TRUE(view->HasTestedProjectPath());
    }
    EXPECT_EQ(CurrentManager(), nullptr);
}

// Drawable objects ask the current project manager for the default colour of their type.
TEST(vdManager, TheDefaultColourOfATypeComesFromTheCurrentManager)
{
    struct Painted : vdManager_5s {
        std::uint32_t DefaultColor(int typeCode) const override
        {
            return typeCode == typecode::BASE_POINT ? 0x676767u : vdManager_5s::DefaultColor(typeCode);
        }
    };
    {
        Painted manager;
        manager.SetCurrent();
        EXPECT_EQ(ProjectDefaultColor(typecode::BASE_POINT), 0x676767u);
        EXPECT_EQ(ProjectDefaultColor(typecode::SOLID), 0x9FCCADu);
        EXPECT_EQ(ProjectDefaultColor(typecode::BODY), 0xFFFFFFFFu);
    }
    EXPECT_EQ(CurrentManager(), nullptr);
    EXPECT_EQ(ProjectDefaultColor(typecode::BASE_LINE), 0x800000u);
}

// An object without a colour of its own takes its type's default colour: in the frame's projects from the type
// palette (grey for a type without an entry), from the model core's small table otherwise.
TEST(vdManager, TheFramesProjectsTakeDefaultColoursFromTheTypePalette)
{
    {
        vdShell_0E frame;
        TypePalette::Reset();
        ASSERT_NE(frame.CreateDocument(), nullptr);
        EXPECT_EQ(ProjectDefaultColor(1014), 0xFF00FFu);  // forces
        EXPECT_EQ(ProjectDefaultColor(1013), 0xA00000u);  // joints
        EXPECT_EQ(ProjectDefaultColor(1043), 0x9FCCADu);  // read from the solids' entry
        EXPECT_EQ(ProjectDefaultColor(1020), 0x7F7F7Fu);
        TypePalette::SetColor(1013, 0x123456);
        EXPECT_EQ(ProjectDefaultColor(1013), 0x123456u);
        TypePalette::Reset();
        clearUnitSystems();
    }
    vdManager_5s manager;
    manager.SetCurrent();
    EXPECT_EQ(ProjectDefaultColor(1005), 0x9FCCADu);
    EXPECT_EQ(ProjectDefaultColor(1007), 0x800000u);
    EXPECT_EQ(ProjectDefaultColor(1014), 0xFFFFFFFFu);
}

TEST(vdManager, TheTitleNamesTheProjectsFileAndItsKind)
{
    vdShell_0E frame;
    const std::string program(ProductTitle());
    const struct {
        const char* path;
        const char* kind;  // UTF-8
    } cases[] = {
        {"/models/car.mlr", "проект"},
        {"/models/car.MLF", "проект"},
        {"/models/car.mpp", "результаты"},
        {"/models/frame.mct", "CAD-геометрия"},
        {"/models/frame.RGK_XML", "CAD-геометрия"},
        {"/models/frame.mbg", "CAD-геометрия"},
    };
    for (const auto& c : cases) {
        vdManager_5s manager;
        manager.projectFileText = c.path;
        const std::string name = std::filesystem::path(c.path).filename().string();
        EXPECT_EQ(manager.Title(), name + " [" + fromUtf8(c.kind) + "] - " + program) << c.path;
    }
    vdManager_5s unnamed;
    EXPECT_EQ(unnamed.Title(), program);
}
