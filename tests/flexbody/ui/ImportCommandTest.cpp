// The frame's command that opens the flexible-body import wizard, sent to the real frame offscreen.
#include <QtWidgets>

#include "flexbody/ui/dlgFlexBodyImport.h"
#include "shell/FrameCommands.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using FlexImportCommandTest = FrameFixture;

vd::window::dlgFlexBodyImport* openWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* wizard = qobject_cast<vd::window::dlgFlexBodyImport*>(widget); wizard && wizard->isVisible())
            return wizard;
    return nullptr;
}

}  // namespace

TEST_F(FlexImportCommandTest, CommandOpensTheWizardOnTheFrame)
{
    MakeFrame();
    // Without the wizard's code the frame answers with its warning.
    InstallFrameCommandHandler(1185, nullptr);
    frame->OnFrameCommand(1185);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(openWizard(), nullptr);

    vd::window::InstallFlexBodyImportCommand();
    boxes.clear();
    const std::size_t documents = shell->DocumentCount();
    const auto views = frame->mdiClient()->subWindowList().size();
    frame->OnFrameCommand(1185);
    vd::window::dlgFlexBodyImport* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(wizard->parentWidget(), frame);
    // The wizard works in a project of its own, whose project view shows the modes it animates.
    EXPECT_EQ(shell->DocumentCount(), documents + 1);
    // (the view and the hidden service window of its workbench)
    EXPECT_EQ(frame->mdiClient()->subWindowList().size(), views + 2);
    wizard->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->DocumentCount(), documents);
    EXPECT_EQ(frame->mdiClient()->subWindowList().size(), views);
    InstallFrameCommandHandler(1185, nullptr);
}
