// Every analysis command dialog opened through its command's editor with the frame on a 1366 x 768 screen and on a
// 1920 x 1080 one beside it: the dialog lies inside the available area of the frame's screen, and no label, button,
// table or field runs past the dialog or is cut off. Pictures of each go to the screens folder.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "model/commands/dmsCommand.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/TwoScreens.h"

namespace {

using namespace vd::window;

// Builds one text model holding the commands to test, then measures their dialogs as live widgets
// on two simulated screens. The fixture reads that model afresh in SetUp; for both screens in
// turn, the test centres a frame window there, and for each row of its table calls Open, then
// Check, then rejects the dialog. The screens must be configured before the QApplication exists,
// and a dialog's deferred delete must be run before the next one opens.
const QRect kSmall(0, 0, 1366, 768);
const QRect kLarge(1366, 0, 1920, 1080);

// Runs during static initialisation, so the screens are set up before a test first calls App(); Qt
// builds its screen list when the application is constructed. SetUp checks the result.
const bool kScreensConfigured = testscreens::UseTwoOffscreenScreens("command-screens");

QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static. The application itself is left undeleted at exit.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The command names here must match the names in the test's table. dyn has no row there and serves
// as the run that other commands refer to. base, pivot, axis, arm and centre are not declared in
// this text, so Pendulum() has to supply them.
const std::string kModel =
    testmodels::Pendulum()
        .Extra("vector ex = vector(1, 0, 0);\n"
               "sensor x = bodyDisplacement(base, pivot, ex, arm, centre);\n"
               "sensor z = bodyDisplacement(base, pivot, axis, arm, centre);\n"
               "scalar f1 = 2 [Hz];\nscalar k = 1000 [N/m];\nscalar kLo = 500 [N/m];\n"
               "scalar kHi = 1500 [N/m];\nstring name = \"series.mcr\";\n")
        .Tail("command dyn = constRK4(0.05 [s], 0.01 [s]);\n"
              "reform r1 = changeTime(0.5 [s]);\n"
              "com_mcarlo rk = uniform(k, kLo, kHi);\n"
              "condition hold = sensorValue(x, 0.1 [m], work = off:);\n"
              "com_condition item = condValue(hold, -0.05 [m], dataType = totalIncrement:);\n"
              "command chg = condChange(list(item), outBeforeCommand = yes:);\n"
              "command trc = posTrace(3, list(item), outCommand = dyn, traceResult = finalPosition:);\n"
              "command normal = normalModes();\n"
              "variable dk = designVariable(k, 800 [N/m], 1, lowerBound = kLo, upperBound = kHi);\n"
              "command Hj = optimizeHookeJeeves(list(dk), x, minimum:, 1e-6, 50, dyn);\n"
              "constraint up = constraint(x, upperBound = 0 [m]);\n"
              "command Opt = optimizeComplex(NelderMead:, list(dk), list(x, z), list(1, 1), "
              "list(minimum:, maximum:), 1e-6, 50, dyn, constraint = list(up));\n"
              "command Bp = boundaryProblem(list(dk), list(x), list(0.1 [m]), list(1e-7 [m]), 1e-6, 50, dyn, "
              "constraint = list(up));\n"
              "command Sweep1 = parametricSweep(list(k), list(800 [N/m]), list(100 [N/m]), list(3), list(x, z), "
              "dyn);\n"
              "command vib = vibrationResponse(list(x), list(f1, 3 [Hz]), freqDamping = yesDamping:);\n"
              "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
              "command nl = vibrationResponseNL(F, z, list(x), list(f1, 3 [Hz]), 60, dyn);\n"
              "command shift = execReforms(list(r1));\n"
              "command series = sequence(list(dyn));\n"
              "command MC1 = MonteCarlo(3, list(rk), list(x), name, dyn);\n")
        .Text();

class CommandScreenSizes : public CommandTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScreensConfigured);
        App();
        // The handler outlives a single test, so it is installed only when none is there yet.
        if (!eventHandler())
            setEventHandler(new EventHandler());
        CommandTest::SetUp();
        ASSERT_EQ(Read(kModel), 0) << Last();
        modeltext::InstallModelTextWriter();
        manager.MakeCurrent();
        flushMessages();
    }
    void TearDown() override
    {
        setFrameWidget(nullptr);
        // Deferred deletes need an explicit call here because no event loop runs and
        // processEvents() leaves them pending. They go before the base teardown, while the
        // fixture's model is still in place.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommandTest::TearDown();
    }

    // The command's dialog as its Edit opens it: the visible command dialog that edits it.
    CommandDialog* Open(const char* command, std::string_view commandClass)
    {
        // The result is null for an unknown name, for a class without a factory, or when no
        // visible dialog edits the object; Check turns a null into a failure that names the
        // command.
        dmsPassport* object = store->FindByName(command);
        if (!object)
            return nullptr;
        for (const auto& [name, factory] : commandDialogFactories())
            if (name == commandClass) {
                // The cast is unchecked, so the name must belong to a command. The dialog is not
                // taken from the factory but searched for among the top-level widgets, and
                // comparing command() keeps a dialog of another command from being picked.
                factory(*static_cast<dmsCommand*>(object), {});
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<CommandDialog*>(w); d && d->isVisible() && d->command() == object)
                        return d;
            }
        return nullptr;
    }

    vdShell_0E frame;
    vdManager_5s manager;

    // Inside the available area of the frame's screen, every text whole and every child inside the dialog; the
    // picture saved.
    void Check(QWidget* dialog, const QRect& screen, const QString& name)
    {
        // A fatal assertion leaves only this function, so the test goes on to the next command.
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        // Pending show and layout events must be handled first, or the sizes measured below would
        // not be final.
        QApplication::processEvents();
        const std::string where =
            QStringLiteral("%1 at %2x%3").arg(name).arg(screen.width()).arg(screen.height()).toStdString();
        QScreen* shown = QGuiApplication::screenAt(screen.center());
        ASSERT_NE(shown, nullptr);
        const QRect area = shown->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << where << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Children on hidden pages have no meaningful layout, and those in a separate window
            // are not bounded by this dialog.
            if (!w->isVisibleTo(dialog) || w->window() != dialog)
                continue;
            // Content of a scroll area may rightly lie beyond the visible part, so it is skipped.
            // Only ancestors are looked at, so the scroll area itself is still checked.
            bool scrolled = false;
            for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
                scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(p);
            if (scrolled)
                continue;
            const std::string object = where + " " + w->objectName().toStdString() + " " + w->metaObject()->className();
            // Labels with word wrap are left out because their text may take several lines, which
            // a one-line width cannot judge.
            if (auto* label = qobject_cast<QLabel*>(w);
                label && !label->text().isEmpty() && label->pixmap().isNull() && !label->wordWrap()) {
                EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << object;
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << object;
            }
            if (auto* line = qobject_cast<QLineEdit*>(w)) {
                // Only the height counts: a line edit scrolls text that is too wide.
                EXPECT_GE(line->height(), line->fontMetrics().height()) << object;
            }
            // Mapped to dialog coordinates, since a child's own position is relative to its
            // parent. In a dialog 400 wide, a child at x = 350 with width 60 ends at 409, past the
            // last column 399, and fails.
            const QRect inDialog(w->mapTo(dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << object;
        }
        const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
        QDir().mkpath(dir);
        // grab() renders the whole dialog, including parts that lie off the screen.
        const QImage image = dialog->grab().toImage();
        EXPECT_FALSE(image.isNull()) << where;
        // The screen with the dialog where it stands: what runs past the screen's edge is cut off as the user sees.
        QImage placed(screen.size(), QImage::Format_RGB32);
        placed.fill(QColor(90, 90, 90));
        QPainter painter(&placed);
        // Desktop coordinates become picture coordinates: a dialog at (1466, 50) on the large
        // screen is drawn at (100, 50).
        painter.drawImage(dialog->geometry().topLeft() - screen.topLeft(), image);
        painter.end();
        // The result of saving is not checked, so a picture that cannot be written does not fail
        // the test.
        placed.save(dir +
                    QStringLiteral("/placed-command-%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
    }
};

TEST_F(CommandScreenSizes, EveryCommandDialogFitsTheScreenOfTheFrame)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const std::pair<const char*, std::string_view> commands[] = {
        {"Bp", "dmsComBoundaryProblem"},     {"chg", "dmsComCondChangeUser"},     {"Hj", "dmsComOptimizeHookeJeeves"},
        {"MC1", "dmsComMonteCarlo"},         {"normal", "dmsComNormalModesUser"}, {"Opt", "dmsComOptimizeComplex"},
        {"Sweep1", "dmsComParametricSweep"}, {"trc", "dmsComPosTraceUser"},       {"vib", "dmsComVibration"},
        {"nl", "dmsComNonlinearVibration"},  {"shift", "dmsComDoReforms"},        {"series", "dmsComList"},
    };
    for (const QRect& screen : {kSmall, kLarge}) {
        // The holder owns the frame window and deletes it when it is replaced.
        auto* window = new QWidget;
        window->setGeometry(QRect(QPoint(0, 0), screen.size() - QSize(100, 100)));
        // Leaves a margin of 50 on every side. On the small screen the window is 1266 x 668 with
        // centre (632, 333), and the screen's centre is (682, 383), so it moves to (50, 50); on
        // the large one it lands at (1416, 50).
        window->move(screen.center() - window->rect().center());
        setFrameWidget(window);
        for (const auto& [name, commandClass] : commands) {
            // Check processes events, which could delete the dialog; the QPointer then turns null
            // and reject() is skipped.
            QPointer<CommandDialog> dialog = Open(name, commandClass);
            Check(dialog, screen, QString::fromUtf8(name));
            if (dialog)
                dialog->reject();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
