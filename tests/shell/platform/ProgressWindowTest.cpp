// The status bar: the model time's two forms, the progress bar's opening and removal, hints and the shown
// message by run state, and the redraw of the run text only when the percentage moved.
#include "FrameFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <cstdlib>
#include <filesystem>

#include "model/commands/dmsCommand.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

TEST(ModelTimeText, ExponentAboveNinetyNineAndBelowTenToTheMinusTen)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {100.0, "  1.0000000e+02s"}, {99.0, " 99.0000000000s"},  {0.5, "  0.5000000000s"},
        {1e-11, "  1.0000000e-11s"}, {1e-10, "  0.0000000001s"}, {0.0, "  0.0000000000s"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatModelTime(value, "s"), text) << value;
}

class ProgressWindowTest : public FrameFixture {};

TEST_F(ProgressWindowTest, OpenMakesTheBarAndAHundredRemovesIt)
{
    MakeFrame();
    ProgressWindow* progress = frame->progress();
    EXPECT_EQ(progress->progressBar(), nullptr);
    progress->Open(99, "half");
    ASSERT_NE(progress->progressBar(), nullptr);
    EXPECT_EQ(progress->progressBar()->value(), 99);
    progress->Open(100, "");
    EXPECT_EQ(progress->progressBar(), nullptr);
}

TEST_F(ProgressWindowTest, LayoutsHintsAndTheShownMessage)
{
    MakeFrame();
    ProgressWindow* progress = frame->progress();
    shell->SetRunState(0);
    EXPECT_EQ(progress->partCount(), 2);
    EXPECT_EQ(progress->part(0)->text(), QStringLiteral("Готово"));
    // A logged message stays in part 0 while hints come, until a forced hint.
    progress->ShowLastMessage(fromUtf8("E: плохо"));
    progress->ShowStatusText(fromUtf8("подсказка"), false);
    EXPECT_EQ(progress->part(0)->text(), QStringLiteral("E: плохо"));
    progress->ShowStatusText(fromUtf8("подсказка"), true);
    EXPECT_EQ(progress->part(0)->text(), QStringLiteral("подсказка"));
    EXPECT_FALSE(progress->messageShown());
    shell->SetRunState(1);
    EXPECT_EQ(progress->partCount(), 3);
    // No hints and no messages in run states 6, 9 and 10.
    for (int state : {6, 9, 10}) {
        shell->SetRunState(state);
        progress->ShowStatusText(fromUtf8("нет"), true);
        progress->ShowLastMessage(fromUtf8("E: нет"));
        EXPECT_NE(progress->part(0)->text(), QStringLiteral("нет")) << state;
        EXPECT_FALSE(progress->messageShown()) << state;
    }
    shell->SetRunState(0);
}

TEST_F(ProgressWindowTest, TheSamePercentageIsDrawnOnce)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ProgressWindow* progress = frame->progress();
    shell->SetRunState(6);
    ASSERT_NE(progress->progressBar(), nullptr);
    const int draws = progress->runTextDraws();
    progress->UpdateRunStatus();
    progress->UpdateRunStatus();
    EXPECT_EQ(progress->runTextDraws(), draws);  // no command runs: the percentage stays 0
    // The command becomes current at the same percentage: its name is drawn at once (the text said
    // "( system )" until the percentage moved).
    auto* command = dynamic_cast<dmsCommand*>(dmsObjectStore::Current()->Root()->FindChild("comDynamics"));
    ASSERT_NE(command, nullptr);
    SetRunningCommand(command);
    progress->UpdateRunStatus();
    const auto* text = progress->statusBar()->findChild<QLabel*>(QStringLiteral("StatusRunText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("( comDynamics )"))) << text->text().toStdString();
    EXPECT_EQ(progress->runTextDraws(), draws + 1);
    progress->UpdateRunStatus();
    EXPECT_EQ(progress->runTextDraws(), draws + 1);
    SetRunningCommand(nullptr);
    shell->SetRunState(1);
    EXPECT_EQ(progress->progressBar(), nullptr);
}

TEST_F(ProgressWindowTest, TheProgressLayoutKeepsTheStatusLinesHeight)
{
    MakeFrame();
    frame->resize(1366, 768);
    frame->show();
    QApplication::processEvents();
    QStatusBar* bar = frame->statusBar();
    QWidget* central = frame->centralWidget();
    ASSERT_NE(central, nullptr);
    const int barHeight = bar->height();
    const QSize centralSize = central->size();
    // A run's layout and back: the windows above the status line keep their size.
    shell->SetRunState(6);
    QApplication::processEvents();
    ASSERT_NE(frame->progress()->progressBar(), nullptr);
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(central->size(), centralSize);
    shell->SetRunState(1);
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(central->size(), centralSize);
}

// A shown message stands off the left edge of its highlighted field: its first letter is drawn whole.
TEST_F(ProgressWindowTest, TheShownMessagesFirstLetterIsWhole)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    ProgressWindow* progress = frame->progress();
    shell->SetRunState(0);
    progress->ShowLastMessage(fromUtf8("I: Открытие проекта"));
    QApplication::processEvents();
    QLabel* part = progress->part(0);
    const QImage picture = part->grab().toImage();
    const QColor field = part->palette().color(QPalette::Window);
    // The leftmost column that holds anything but the field's colour.
    int first = -1;
    for (int x = 0; x < picture.width() && first < 0; ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) != field) {
                first = x;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_GE(first, 2);
}

// In the run layouts the model time stands left of the mode, which takes the right edge of the status line;
// the time stood right of the mode. Both are whole on screens of 1366x768 and 1920x1080 (pictures of the status
// line go to $MEKVORA_REVIEW_DIR or build/artifacts/screens/).
TEST_F(ProgressWindowTest, TheModelTimeStandsLeftOfTheModeAtTheRightEdge)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    frame->show();
    ProgressWindow* progress = frame->progress();
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(screen.width(), screen.height() - 30);
        for (int state : {1, 3, 5}) {
            shell->SetRunState(state);
            QApplication::processEvents();
            ASSERT_EQ(progress->partCount(), 3) << state;
            QLabel* time = progress->part(1);
            QLabel* mode = progress->part(2);
            ASSERT_TRUE(time->isVisible() && mode->isVisible()) << state;
            // The model time 0 in the fixed form: width 14, ten decimals.
            EXPECT_TRUE(time->text().startsWith(QStringLiteral("  0.0000000000")))
                << state << ": " << time->text().toStdString();
            EXPECT_FALSE(mode->text().isEmpty()) << state;
            for (const QLabel* part : {time, mode})
                EXPECT_LE(part->fontMetrics().horizontalAdvance(part->text()), part->contentsRect().width())
                    << screen.width() << " " << state << ": \"" << part->text().toStdString() << "\" is cut";
            QStatusBar* bar = progress->statusBar();
            const QRect timeBox(time->mapTo(bar, QPoint(0, 0)), time->size());
            const QRect modeBox(mode->mapTo(bar, QPoint(0, 0)), mode->size());
            EXPECT_LE(timeBox.right(), modeBox.left()) << state;
            // Nothing of the status line's own stands right of the mode but its size grip.
            EXPECT_GE(modeBox.right(), bar->width() - 30) << state;
            if (state == 1) {
                const std::string name =
                    "status-line-" + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ".png";
                EXPECT_TRUE(bar->grab().save(QString::fromStdString((folder / name).string())));
            }
        }
    }
    shell->SetRunState(0);
}
