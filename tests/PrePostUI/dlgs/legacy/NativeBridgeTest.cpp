// The seam of the older widgets: the callbacks on a model read from text, and plotting windows placed into a
// Qt widget's window and into a window that is not Qt's.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "model/core/dmsPassport.h"
#include "plotter/Window.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Checks the table of function pointers that InstallNativeCallbacks fills, and the making and
// destroying of a plotting window inside another window. The fixture reads a model of two scalars,
// len in metres and t in seconds, and then installs the callbacks, so the tests can compare what a
// callback returns with what the store finds by name. Widgets need a QApplication, so SetUp makes
// one on first use and it is kept for the whole process.
QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv as long as it lives, so these must
    // outlive the call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class NativeBridgeTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m];\nscalar t = 3 [s];\n"), 0);
        InstallNativeCallbacks();
    }
};

TEST_F(NativeBridgeTest, CallbacksReachTheModel)
{
    const NativeCallbacks& c = nativeCallbacks();
    // Stops the test here if a pointer is null, since the lines below call through them.
    ASSERT_TRUE(c.DescribeObject && c.CollectTreeChildren && c.IsObjectOfKind && c.ApplyObjectChange &&
                c.FindOrCreateDllVariable && c.CheckObjectName && c.CheckUnitText && c.ParseUnitText);
    EXPECT_EQ(c.DescribeObjectHook, nullptr);

    ObjectCaption caption;
    caption.wantUnit = true;
    c.DescribeObject(store->FindByName("len"), caption);
    EXPECT_EQ(caption.text, "len");
    ASSERT_NE(caption.unit, nullptr);
    EXPECT_EQ(caption.unit->exponents[kLength], 1);
    // A unit asked for with wantUnit belongs to the caller.
    delete caption.unit;

    EXPECT_TRUE(c.IsObjectOfKind(1, store->FindByName("t")));
    EXPECT_FALSE(c.IsObjectOfKind(1, nullptr));
    Unit metre;
    metre.exponents[kLength] = 1;
    // Dimensions are compared, not scale: millimetres fit a length exponent of 1, seconds do not.
    EXPECT_TRUE(c.CheckUnitText(&metre, "[ mm ]"));
    EXPECT_FALSE(c.CheckUnitText(&metre, "[ s ]"));
    Unit* parsed = nullptr;
    ASSERT_TRUE(c.ParseUnitText("[ s ]", &parsed));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->exponents[kTime], 1);
    delete parsed;
    EXPECT_EQ(c.FindOrCreateDllVariable("len", nullptr), store->FindByName("len"));
    dmsPassport* made = c.FindOrCreateDllVariable("0.5 [s]", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(c.IsObjectOfKind(1021, made));  // a scalar
}

TEST_F(NativeBridgeTest, PlottersInNativeWindows)
{
    EXPECT_EQ(PlotterNativeWindow(nullptr), 0u);
    // A monitor's window that is a Qt widget: the plotting window is its ordinary child.
    QWidget monitor;
    monitor.resize(400, 300);
    monitor.show();
    vdPlotter::Window* plotter = CreatePlotterInNativeWindow(static_cast<std::uintptr_t>(monitor.winId()));
    ASSERT_NE(plotter, nullptr);
    ASSERT_NE(plotter->view(), nullptr);
    EXPECT_TRUE(monitor.isAncestorOf(plotter->view()));
    EXPECT_NE(PlotterNativeWindow(plotter), 0u);
    // The pointer is taken by reference and nulled, so the caller keeps no dangling one.
    DestroyPlotter(plotter);
    EXPECT_EQ(plotter, nullptr);
}

}  // namespace
