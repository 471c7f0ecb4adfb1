// The dialog base with its own title area, the precision dialog and the editing state of the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "base/VisualSettings.h"
#include "model/core/EditingServices.h"
#include "shell/vdShell_0E.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class HelpedDialog : public Dialog {
public:
    int helps = 0;

protected:
    void openHelp() override { ++helps; }
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        saved_ = VisualSettings::instance();
    }
    void TearDown() override { VisualSettings::instance() = saved_; }
    VisualSettings saved_;
};

void Move(QWidget& widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Press(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Move(widget, at);
    QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &up);
}

TEST_F(DialogsTest, TitleAreaButtonsAndMargins)
{
    HelpedDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    applyDialogFrameMargins(&dialog, 9);
    EXPECT_EQ(layout->contentsMargins(), QMargins(9, 9 + dialog.titleHeight(), 9, 9));
    EXPECT_GT(dialog.titleHeight(), 0);
    dialog.setWindowTitle(QStringLiteral("Заголовок"));
    dialog.resize(400, 200);
    dialog.show();
    const int w = dialog.width();
    Press(dialog, QPoint(w - 92, 2));
    EXPECT_EQ(dialog.helps, 0);  // answered from the event loop, not in the press
    QTRY_COMPARE_WITH_TIMEOUT(dialog.helps, 1, 30000);
    EXPECT_TRUE(dialog.isVisible());
    Press(dialog, QPoint(w - 46, 2));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DialogsTest, PrecisionIsStoredOnlyWhenAccepted)
{
    VisualSettings::instance().digits_after_point = 6;
    VisualSettings::instance().min_not_zero = 1e-6;
    {
        PrecisionDialog dialog;
        EXPECT_EQ(dialog.digits()->value(), 6);
        EXPECT_EQ(dialog.digits()->maximum(), 15);
        EXPECT_EQ(dialog.zeroThreshold()->text().toDouble(), 1e-6);
        dialog.digits()->setValue(20);  // held to 15
        dialog.zeroThreshold()->setText(QStringLiteral("1e-9"));
        dialog.reject();
        EXPECT_EQ(VisualSettings::instance().digits_after_point, 6);
        dialog.accept();
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(VisualSettings::instance().digits_after_point, 15);
        EXPECT_EQ(VisualSettings::instance().min_not_zero, 1e-9);
    }
    // A bound that is no number of at least 0 is refused and stores nothing; 0 itself is a bound.
    for (const char* text : {"abc", "-1", "inf", "nan", "0,001"}) {
        PrecisionDialog dialog;
        dialog.show();
        dialog.zeroThreshold()->setText(QString::fromLatin1(text));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << text;
        EXPECT_TRUE(dialog.zeroThreshold()->property("invalid").toBool()) << text;
        EXPECT_EQ(VisualSettings::instance().min_not_zero, 1e-9) << text;
    }
    PrecisionDialog dialog;
    dialog.zeroThreshold()->setText(QStringLiteral("0"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(VisualSettings::instance().min_not_zero, 0.0);
}

class Listener : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        seen.push_back({message, wParam, lParam});
    }
    std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>> seen;
};

TEST_F(DialogsTest, EditingStateIsBroadcastAndMarked)
{
    // Without a frame only the mark changes.
    setEditingObject(nullptr, true);
    EXPECT_TRUE(IsModalActive());
    setEditingObject(nullptr, false);
    EXPECT_FALSE(IsModalActive());

    vdShell_0E frame;
    Listener listener;
    frame.AddBroadcastListener(&listener);
    int object = 0;
    auto* tag = reinterpret_cast<dmsPassport*>(&object);
    setEditingObject(tag, true);
    EXPECT_TRUE(IsModalActive());
    setEditingObject(tag, false);
    EXPECT_FALSE(IsModalActive());
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(std::get<0>(listener.seen[0]), 6049u);
    EXPECT_EQ(std::get<2>(listener.seen[0]), reinterpret_cast<std::intptr_t>(tag));
    EXPECT_EQ(std::get<0>(listener.seen[1]), 6039u);
    EXPECT_EQ(std::get<1>(listener.seen[1]), 1);
    EXPECT_EQ(std::get<2>(listener.seen[1]), -1);

    // Two dialogs edit at once: the first to close leaves the mark set for the other.
    setEditingObject(tag, true);
    setEditingObject(tag, true);
    setEditingObject(tag, false);
    EXPECT_TRUE(IsModalActive());
    setEditingObject(tag, false);
    EXPECT_FALSE(IsModalActive());
    // An end without a start does not go below none.
    setEditingObject(tag, false);
    setEditingObject(tag, true);
    EXPECT_TRUE(IsModalActive());
    setEditingObject(tag, false);
    EXPECT_FALSE(IsModalActive());
    frame.RemoveBroadcastListener(&listener);
}

}  // namespace
