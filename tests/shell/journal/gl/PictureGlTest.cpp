// A picture item of the 3-D view (on a real OpenGL context, label gl): the view's picture has the view's size
// and shows the model, and a page printed with it holds that picture.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "graphics/SceneView.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/PictureComposer.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace vdjournal;
using namespace Mekvora::Graphics;

class PictureGlTest : public FrameFixture {};

TEST_F(PictureGlTest, APictureOfTheSceneViewHasTheViewsSizeAndShowsTheModel)
{
    MakeFrame();
    InstallJournalCommands();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
        if (window->widget() == view || window->isAncestorOf(view))
            sub = window;
    ASSERT_NE(sub, nullptr);
    frame->resize(1366, 768);
    QApplication::processEvents();
    QTest::qWait(100);
    const QImage image = PictureOf(sub);
    EXPECT_EQ(image.size(), sub->widget()->size());
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            coloured += (qRed(p) < 240 || qGreen(p) < 240 || qBlue(p) < 240) ? 1 : 0;
        }
    EXPECT_GT(coloured, 100);
    std::filesystem::create_directories(MEKVORA_SCREENS_DIR);
    image.save(
        QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "composer-view-item.png").string()));
}
