#include "plotter/Callbacks.h"
#include "plotter/GraphView.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/Window.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using vdPlotter::Window;

struct Commands : testing::Test {
    void SetUp() override
    {
        plottertest::ensureApplication();
        window = Window::create(nullptr);
        ASSERT_TRUE(window);
        window->recreateAxes("t", "", "s", {"a"}, {"m"});
        window->addSeveralPoints({0.0, 1.0, 2.0}, {{0, {0.0, 1.0, 4.0}}});
        plotter()->resize(640, 480);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { Window::destroy(window); }
    PlotterWindow* plotter() const { return static_cast<PlotterWindow*>(window->view()); }

    // Runs the save command: the dialog gets `path`, the result box's text is returned.
    QString saveTo(const QString& path, bool clip)
    {
        static QString boxText;
        static QString target;
        static bool clipMargins;
        boxText.clear();
        target = path;
        clipMargins = clip;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<SaveImageDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->pathEdit()->setText(target);
            if (clipMargins)
                dialog->findChild<QWidget*>(QStringLiteral("clipMarginsChBox"))->setProperty("checked", true);
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxText = box->text();
                    box->accept();
                }
            });
            dialog->accept();
        });
        QMetaObject::invokeMethod(plotter(), "saveGraphViewImage");
        return boxText;
    }

    Window* window = nullptr;
};

TEST_F(Commands, SavedPictureHasTheViewsSize)
{
    mekvora::test::TempDir dir;
    const QString path = QString::fromStdString((dir / "graph.png").string());
    static int opened = 0;
    static int closed = 0;
    opened = closed = 0;
    vdPlotter::Callbacks::setModalDialogAboutToOpenFuncPtr([] { ++opened; });
    vdPlotter::Callbacks::setModalDialogClosedFuncPtr([] { ++closed; });
    const QString text = saveTo(path, true);
    vdPlotter::Callbacks::setModalDialogAboutToOpenFuncPtr(nullptr);
    vdPlotter::Callbacks::setModalDialogClosedFuncPtr(nullptr);
    EXPECT_EQ(text, QStringLiteral("Image was successfully saved to\n\"%1\"").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    const QImage saved(path);
    EXPECT_EQ(saved.size(), plotter()->graph()->size());
    EXPECT_EQ(plotter()->graph()->margin, 20);  // clipping the margins is undone after the picture
}

TEST_F(Commands, UnwritablePathIsReported)
{
    const QString path = QStringLiteral("/nonexistent-folder/sub/graph.png");
    EXPECT_EQ(saveTo(path, false), QStringLiteral("Cannot save image to\n\"%1\"").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Commands, CopyPutsThePictureOnTheClipboard)
{
    QMetaObject::invokeMethod(plotter(), "copyGraphViewImage");
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->image().size(), plotter()->graph()->size());
}

TEST_F(Commands, ScrollBarsHiddenAndShownAgainByRecreatedAxes)
{
    GraphView* view = plotter()->graph();
    const QSize before = view->size();
    QMetaObject::invokeMethod(plotter(), "setScrollBarsVisible", Q_ARG(bool, false));
    EXPECT_EQ(view->size(), before + QSize(18, 18));
    window->recreateAxes("t", "", "s", {"a"}, {"m"});
    EXPECT_TRUE(plotter()->areScrollBarsShown());
    EXPECT_EQ(view->size(), before);
    QMetaObject::invokeMethod(plotter(), "setToolBarVisible", Q_ARG(bool, false));
    EXPECT_EQ(view->y(), 0);
    EXPECT_EQ(view->height(), before.height() + 36);
}

}  // namespace
