// A project closed while this thread holds the frame's update section: the windows open over its objects hear of
// the closing before its objects go, as they do outside a section.
#include <QPointer>

#include "shell/MekvoraDoc.h"
#include "shell/UpdateSection.h"
#include "shell/tree/RelationWindow.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdtree;

class ProjectClosedInSection : public TreeFixture {};

TEST_F(ProjectClosedInSection, TheClosingProjectsWindowsCloseBeforeItsObjectsGo)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u) << OutputText();
    vdManager_5s* remaining = shell->Documents().front()->Manager();
    store = dmsObjectStore::Current();
    ASSERT_NE(Object("crankPin"), nullptr);
    QPointer<RelationWindow> closing = OpenUsageWindow(Object("crankPin"), nullptr);
    ASSERT_FALSE(closing.isNull());
    ASSERT_TRUE(closing->isVisible());

    UpdateSection::Begin();
    ASSERT_TRUE(UpdateSection::InSection());
    frame->OnFrameCommand(1111);
    // Heard at once, before the objects went: the window over the crank pin is closed already.
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
    EXPECT_EQ(shell->DocumentCount(), 1u);
    UpdateSection::End();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
    EXPECT_EQ(vdManager_5s::Current(), remaining);

    delete closing.data();
}
