// The editing of analysis commands: the class of each command chooses its editor from the registry, an
// editor that is not registered yet refuses with a message naming the command, and the classes without
// an editor of their own keep the object editor or open nothing.
#include "CommandFixture.h"

#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComCondChangeSys.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComList.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComPosTrace.h"
#include "analysis/commands/dmsComStatics.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/core/CoreServices.h"

namespace {

using namespace command_editors;

class CommandEditors : public CommandTest {
protected:
    template <class T>
    T* Named(const char* name)
    {
        auto* command = new T();
        command->SetName(name);
        root->AddChild(command, true, true);
        store->objectList.Append(command);
        return command;
    }
    void TearDown() override
    {
        for (const EditorRow& row : EditorTable())
            RegisterCommandEditor(row.commandClass, {});
        CommandTest::TearDown();
    }
};

TEST_F(CommandEditors, EachClassFindsItsRow)
{
    const struct {
        dmsCommand* command;
        const char* editorClass;
    } cases[] = {
        {Named<dmsComDynamics_CRK4>("rk"), "dmsComDynamicsVariant"},
        {Named<dmsComDynamicsSys>("sys"), "dmsComDynamicsSys"},
        {Named<dmsComVibration>("vib"), "dmsComVibration"},
        {Named<dmsComList>("list"), "dmsComList"},
        {Named<dmsComPosTraceUser>("trace"), "dmsComPosTraceUser"},
        {Named<dmsComNormalModesSys>("modes"), "-"},
        {Named<dmsComCondChangeSys>("cond"), "-"},
        {Named<dmsComEquilibrium>("eq"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorClassOf(*c.command), c.editorClass) << c.editorClass;
    EXPECT_EQ(EditorTable().size(), 17u);
    EXPECT_EQ(MissingCommandEditors().size(), 17u);
}

TEST_F(CommandEditors, AnUnregisteredEditorRefusesNamingTheCommand)
{
    auto* command = Named<dmsComVibration>("shake");
    truncateMessages(0);
    bool closedCalled = false;
    EXPECT_FALSE(EditCommand(*command, [&](bool) { closedCalled = true; }));
    EXPECT_FALSE(closedCalled);
    ASSERT_EQ(messageCount(), 1u);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 10);
    EXPECT_NE(lastMessageText(false).find("shake"), std::string::npos);
    // The virtual operation takes the same route.
    truncateMessages(0);
    EXPECT_FALSE(command->Edit());
    ASSERT_EQ(messageCount(), 1u);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 10);
}

TEST_F(CommandEditors, ARegisteredEditorGetsTheCommandAndReportsItsClose)
{
    auto* command = Named<dmsComDynamics_CRK4>("run");
    dmsCommand* given = nullptr;
    std::function<void(bool)> pending;
    RegisterCommandEditor("dmsComDynamicsVariant", [&](dmsCommand& c, std::function<void(bool)> closed) {
        given = &c;
        pending = std::move(closed);
        return true;
    });
    EXPECT_FALSE(HasCommandEditor("dmsComVibration"));
    int answer = -1;
    EXPECT_TRUE(EditCommand(*command, [&](bool accepted) { answer = accepted; }));
    EXPECT_EQ(given, command);
    // Modeless: the answer comes when the editor closes.
    EXPECT_EQ(answer, -1);
    ASSERT_TRUE(pending);
    pending(false);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(MissingCommandEditors().size(), 16u);
}

TEST_F(CommandEditors, ClassesThatOpenNothingAnswerAtOnce)
{
    for (dmsCommand* command : {static_cast<dmsCommand*>(Named<dmsComNormalModesSys>("m")),
                                static_cast<dmsCommand*>(Named<dmsComCondChangeSys>("c"))}) {
        truncateMessages(0);
        int answer = -1;
        EXPECT_TRUE(EditCommand(*command, [&](bool accepted) { answer = accepted; }));
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(command->Edit());
        EXPECT_EQ(messageCount(), 0u);
    }
}

}  // namespace
