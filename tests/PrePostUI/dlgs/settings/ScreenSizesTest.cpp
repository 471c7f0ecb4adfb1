// Every settings dialog opened as the program opens it, with the frame on a 1366 x 768 screen and on a
// 1920 x 1080 one beside it: its frame lies inside the screen's available area, no label, button or check box is
// narrower or lower than its text needs, and its picture is saved for review.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <cstdlib>
#include <functional>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"
#include "PrePostUI/dlgs/settings/RangeListDialog.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"
#include "tests/support/TwoScreens.h"

namespace {

using namespace vd::window;

// Puts a frame window in the middle of the small screen, then of the large one, opens the settings
// dialogs over it and hands each to Check, which measures the dialog and its child widgets and
// stores a picture. Dialogs without a model object, and the integrator dialog with its local
// command, are built on the stack with the frame as parent. The others are opened by the edit
// functions on objects read from kModel, found among the top-level widgets by Shown and ended by
// Close. That order matters: a dialog left open would still be there when the next round replaces
// the frame and looks for its class again.
const QRect kSmall(0, 0, 1366, 768);
// Starts at x = 1366, one past the small screen's last column 1365, so the two touch without
// overlapping and a centre point lies in only one of them.
const QRect kLarge(1366, 0, 1920, 1080);

// Initialised before main runs. Qt picks its platform plugin while the application object is
// constructed, so the screens have to be described earlier than that.
const bool kScreensConfigured = testscreens::UseTwoOffscreenScreens("screen-sizes");

// The test finds park, ident, S1, H1, r, g and L by name; the other objects are their operands and
// stand before them in the text.
const char* const kModel =
    "scalar k = 800 [N/m];\nscalar k0 = 800 [N/m];\nscalar ks = 1;\nscalar kLo = 500 [N/m];\n"
    "scalar kHi = 1500 [N/m];\nscalar n = 2;\nscalar q = 1 [s];\nscalar w = 0.5 [s];\n"
    "scalar tol = 1e-7;\nscalar iters = 12;\nscalar a = 1;\nscalar b = 2;\n"
    "list r = range(0, 1, 0.5);\nlist g = rangeLg(1, 10, 2);\nlist L = list(a, b);\n"
    "command dyn = constRK4(1 [s], 0.01 [s]);\n"
    "command park = autoPARK(1 [s], 0.01 [s], 4, 0.0001 [s], 0.1 [s], 0.001, 0.001);\n"
    "ident_variable ik = identificationVariable(k, k0, ks);\n"
    "ident_val fin = identificationValue(q, time, w);\n"
    "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);\n"
    "command S1 = sensitivity(list(k), list(kLo), list(kHi), list(time), n, dyn);\n"
    "command H1 = sensitivityHC(list(k), list(kLo), list(kHi), list(n), list(time), dyn);\n";

class ScreenSizesTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body.
        ASSERT_TRUE(kScreensConfigured);
        SettingsDialogTest::SetUp();
        installListDialogs();
    }
    void TearDown() override
    {
        // Lets go of the last frame of the loop, which deletes it, before the base class takes
        // down its own state.
        setFrameWidget(nullptr);
        SettingsDialogTest::TearDown();
    }

    // The dialog shown where it placed itself: inside the available area of the frame's screen, every text
    // whole; its picture saved.
    void Check(QDialog* dialog, const QRect& screen, const QString& name)
    {
        // Returns from Check only; the test goes on with the next dialog, and Close accepts the
        // null pointer.
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        dialog->show();
        // Lets the pending layout and show events run, so that the sizes read below are final.
        QApplication::processEvents();
        const std::string where =
            QStringLiteral("%1 at %2x%3").arg(name).arg(screen.width()).arg(screen.height()).toStdString();
        // The screen comes from the expected rectangle and not from the dialog, so a dialog placed
        // on the other screen fails the containment check.
        QScreen* shown = QGuiApplication::screenAt(screen.center());
        ASSERT_NE(shown, nullptr);
        const QRect area = shown->availableGeometry();
        // Includes the window's title bar and borders, which geometry() leaves out.
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << where << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Skips widgets hidden within the dialog, whose layout may never have been done, and
            // widgets that are windows of their own, such as popups.
            if (!w->isVisibleTo(dialog) || w->window() != dialog)
                continue;
            // What a scroll area holds may run past its view: it scrolls.
            bool scrolled = false;
            for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
                scrolled = scrolled || qobject_cast<QScrollArea*>(p);
            if (scrolled)
                continue;
            const std::string object = where + " " + w->objectName().toStdString();
            // Pixmap labels have no text to measure, and for rich text the font metrics would
            // count the markup as well.
            if (auto* label = qobject_cast<QLabel*>(w);
                label && !label->text().isEmpty() && label->textFormat() != Qt::RichText && label->pixmap().isNull()) {
                if (label->wordWrap()) {
                    // The height a wrapped label needs depends on the width it was given; one
                    // pixel of slack is allowed.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()) - 1) << object;
                } else {
                    // Measured line by line: the advance of the whole string would add up lines
                    // that stand below each other.
                    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(line))
                            << object;
                    }
                }
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << object;
                EXPECT_GE(button->height(), button->fontMetrics().height()) << object;
            }
            if (auto* box = qobject_cast<QCheckBox*>(w)) {
                // The size hint covers the indicator as well as the text, so the taller of the two
                // decides.
                EXPECT_GE(box->height(), box->sizeHint().height() - 1) << object;
            }
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                EXPECT_GE(combo->height(), combo->fontMetrics().height()) << object;
            }
            // Inside the dialog's own client area.
            const QRect inDialog(w->mapTo(dialog, QPoint(0, 0)), w->size());
            if (!qobject_cast<QScrollArea*>(w->parentWidget())) {
                EXPECT_TRUE(dialog->rect().contains(inDialog)) << object;
            }
        }
        // Enter presses the button that accepts.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault()) {
                EXPECT_TRUE(b->text() == QStringLiteral("Да") || b->text() == QStringLiteral("OK"))
                    << where << " " << b->objectName().toStdString();
            }
        // The environment variable wins; the directory compiled in is used only when the variable
        // is unset or empty.
        QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR");
#ifdef MEKVORA_SCREENS_DIR
        if (dir.isEmpty())
            dir = QStringLiteral(MEKVORA_SCREENS_DIR);
#endif
        QDir().mkpath(dir);
        const QImage image = dialog->grab().toImage();
        EXPECT_FALSE(image.isNull()) << where;
        // The screen size is part of the name, for example placed-list-1366x768.png, so the second
        // round does not overwrite the pictures of the first.
        image.save(dir + QStringLiteral("/placed-%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
    }

    // Finds the visible dialog whose class is exactly D. qobject_cast alone would also accept a
    // derived class, and SensitivityHCDialog derives from SensitivityDialog. With two dialogs of
    // one class open it returns whichever comes first.
    template <class D>
    D* Shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->metaObject() == &D::staticMetaObject)
                return d;
        return nullptr;
    }
    // Rejects the dialog and destroys it at once. Deferred deletions wait for an event loop, which
    // the test body never returns to, so they are sent by hand. Null is accepted.
    static void Close(QDialog* dialog)
    {
        if (dialog)
            dialog->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when the name is unknown or is no command. The callers dereference the result, so the
    // names they pass must be commands of kModel.
    dmsCommand* Command(const char* name) { return dynamic_cast<dmsCommand*>(Find(name)); }
};

TEST_F(ScreenSizesTest, EverySettingsDialogFitsTheScreenOfTheFrame)
{
    // With a single screen, screenAt() would find nothing at the centre of kLarge.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_TRUE(ReadModel(kModel));
    for (const QRect& screen : {kSmall, kLarge}) {
        // The holder owns the frame and deletes it when it is replaced.
        auto* frame = new QWidget;
        frame->setGeometry(QRect(QPoint(0, 0), screen.size() - QSize(100, 100)));
        // Leaves a margin of 50 pixels on each side. On the small screen the frame is 1266 x 668
        // with its centre at (632, 333); the screen's centre is (682, 383), so the frame moves to
        // (50, 50). On the large one it moves to (1416, 50).
        frame->move(screen.center() - frame->rect().center());
        setFrameWidget(frame);
        {
            // The inner scope ends the dialog before the next round replaces the frame: a parent
            // deletes its children, and this child lives on the stack.
            dlgCalcSettings dialog(frameWidget());
            dialog.setValues(calcSettings());
            Check(&dialog, screen, QStringLiteral("calc-settings"));
        }
        {
            dlgSettings dialog(frameWidget());
            Check(&dialog, screen, QStringLiteral("program-settings"));
        }
        {
            dlgUnitSystem dialog(frameWidget());
            Check(&dialog, screen, QStringLiteral("unit-system"));
        }
        {
            // Declared before the dialog, so it is destroyed after the dialog that was given its
            // address.
            dmsComDynamicsSys command;
            dlgIntegratorParameters dialog(&command, frameWidget());
            Check(&dialog, screen, QStringLiteral("integrator"));
        }
        // The edit call returns with the dialog still open, which is why Shown can find it
        // afterwards.
        ASSERT_TRUE(editDynamicsCommand(*Command("park"), {}));
        Check(Shown<DynamicsDialog>(), screen, QStringLiteral("dynamics"));
        Close(Shown<DynamicsDialog>());
        ASSERT_TRUE(editIdentificationCommand(*Command("ident"), {}));
        Check(Shown<IdentificationDialog>(), screen, QStringLiteral("identification"));
        Close(Shown<IdentificationDialog>());
        ASSERT_TRUE(editSensitivityCommand(*Command("S1"), {}));
        Check(Shown<SensitivityDialog>(), screen, QStringLiteral("sensitivity"));
        Close(Shown<SensitivityDialog>());
        ASSERT_TRUE(editSensitivityHCCommand(*Command("H1"), {}));
        Check(Shown<SensitivityHCDialog>(), screen, QStringLiteral("sensitivity-hc"));
        Close(Shown<SensitivityHCDialog>());
        ASSERT_TRUE(Find("r")->Edit());
        Check(Shown<RangeListDialogLin>(), screen, QStringLiteral("range-list"));
        Close(Shown<RangeListDialogLin>());
        ASSERT_TRUE(Find("g")->Edit());
        Check(Shown<RangeListDialogLog>(), screen, QStringLiteral("range-list-lg"));
        Close(Shown<RangeListDialogLog>());
        ASSERT_TRUE(Find("L")->Edit());
        Check(Shown<ListDialog>(), screen, QStringLiteral("list"));
        Close(Shown<ListDialog>());
    }
}

}  // namespace
