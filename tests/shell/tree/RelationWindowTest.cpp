// Relation windows over the four-bar: their modes, captions, and what happens when objects go.
#include <QPointer>
#include <QRadioButton>

#include <algorithm>

#include "analysis/commands/CommandDeletion.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/tree/RelationWindow.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdtree;

class RelationWindows : public TreeFixture {};

TEST_F(RelationWindows, ModesFollowTheButtonsAndTheModel)
{
    OpenFourbar();
    QPointer<RelationWindow> window = OpenUsageWindow(Object("crankPin"), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("crankPin(")));
    EXPECT_TRUE(window->modeButton(2)->isChecked());
    EXPECT_EQ(window->tree()->topLevelItem(0)->childCount(), 4);
    // Users of the crank pin: none outside it.
    window->modeButton(1)->setChecked(true);
    EXPECT_EQ(window->mode(), 1);
    EXPECT_EQ(window->tree()->topLevelItem(0)->childCount(), 0);

    QPointer<RelationWindow> workers = OpenWorkersWindow(Object("crank"), nullptr);
    EXPECT_EQ(workers->tree()->topLevelItem(0)->childCount(), 4);
    // The windows of an object that goes close with it; the others stay.
    QPointer<RelationWindow> users = OpenReferencesWindow(Object("crankPin"), nullptr);
    ASSERT_TRUE(DeleteCommandWithDependents(Object("crankPin")));
    EXPECT_EQ(Object("crankPin"), nullptr);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(users.isNull());
    EXPECT_TRUE(window.isNull());
    ASSERT_FALSE(workers.isNull());
    EXPECT_EQ(workers->tree()->topLevelItem(0)->childCount(), 4);
    delete workers.data();
}

// A window open on an object a body owns closes when the user deletes the body: the object goes with its
// body, and a later refresh must not reach it.
TEST_F(RelationWindows, AWindowOnAnObjectOfADeletedBodyClosesWithIt)
{
    OpenFourbar();
    dmsPassport* body = Object("crank");
    ASSERT_NE(body, nullptr);
    dmsPassport* child = nullptr;
    for (dmsPassport* c : body->GetChildren())
        if (c && c->IsListed())
            child = c;
    ASSERT_NE(child, nullptr);
    QPointer<RelationWindow> window = OpenUsageWindow(child, nullptr);
    ASSERT_NE(window, nullptr);
    Answer(QMessageBox::Yes, true);
    ASSERT_TRUE(DeleteObjectByUser(body, nullptr));
    EXPECT_EQ(Object("crank"), nullptr);
    EXPECT_EQ(listener.Count(6033, child), 1);
    // The change broadcast refills the windows still open.
    shell->Broadcast(6038, 0, 0);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    delete window.data();
}
