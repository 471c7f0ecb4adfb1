// The journal after a run of the four-bar in the program's frame (1 s, step 0.01: 101 frames): the project
// bar's button opens it, the trackbar restores the model to the chosen frame (the status line shows its
// time), the first and last frame commands; and the pictures of the journal at two screen sizes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"

using namespace vdjournal;

namespace {

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// The state of every body as a restore leaves it: the bytes each body saves.
std::vector<std::uint8_t> BodyStates()
{
    std::vector<std::uint8_t> bytes;
    vdManager_5s* manager = vdManager_5s::Current();
    for (dmsPassport* body : manager->Store()->modelLists.bodies)
        body->SaveState(bytes);
    return bytes;
}

}  // namespace

class FourbarJournalTest : public FrameFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void RunFourbar()
    {
        // As in a fresh program: a model time left by an earlier test would be recorded as the first frame's
        // time (the run's first frame takes the model time as it stands; see the closing note).
        currentModelTime = 0;
        MakeFrame();
        InstallJournalCommands();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        ASSERT_EQ(shell->DocumentCount(), 1u);
        frame->action(1201)->trigger();
        ASSERT_TRUE(frame->action(1204)->isEnabled());
        frame->action(1204)->trigger();
        ASSERT_NE(vdManager_5s::Current()->History(), nullptr);
        ASSERT_EQ(vdManager_5s::Current()->History()->FrameCount(), 101u);
    }
    void TearDown() override
    {
        delete JournalWindowInstance();
        FrameFixture::TearDown();
    }
};

TEST_F(FourbarJournalTest, TheTrackbarRestoresTheModelToTheChosenFrame)
{
    ASSERT_NO_FATAL_FAILURE(RunFourbar());
    ResultsHistory& history = *vdManager_5s::Current()->History();
    // The cache's own frame 50, restored directly.
    history.SeekFrame(50);
    std::int32_t view = 0;
    ASSERT_TRUE(history.ShowFrame(view));
    const std::vector<std::uint8_t> expected = BodyStates();
    history.SeekFrame(0);
    ASSERT_TRUE(history.ShowFrame(view));
    ASSERT_NE(BodyStates(), expected);

    frame->action(1115)->trigger();
    JournalWindow* window = JournalWindowInstance();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(frame->action(1115)->isChecked());
    EXPECT_EQ(window->frameList()->count(), 101);
    window->trackbar()->setValue(50);
    EXPECT_NEAR(currentModelTime, 0.5, 1e-9);
    EXPECT_EQ(BodyStates(), expected);
    // The status line shows the model time of the frame.
    bool shown = false;
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
        shown = shown || label->text().contains(QStringLiteral("0.5000000000"));
    EXPECT_TRUE(shown);
    // Times as exponent texts of width 15.
    EXPECT_TRUE(window->frameList()->itemText(50).startsWith(QStringLiteral("51)  5.0000000e-01")))
        << window->frameList()->itemText(50).toStdString();
    EXPECT_TRUE(window->firstField()->text().startsWith(QStringLiteral("  0.0000000e+00")))
        << window->firstField()->text().toStdString();
    EXPECT_TRUE(window->lastField()->text().startsWith(QStringLiteral("  1.0000000e+00")));

    frame->action(547)->trigger();
    EXPECT_EQ(window->trackbar()->value(), 100);
    EXPECT_NEAR(currentModelTime, 1.0, 1e-9);
    frame->action(546)->trigger();
    EXPECT_EQ(window->trackbar()->value(), 0);
    EXPECT_NEAR(currentModelTime, 0.0, 1e-9) << window->trackbar()->value();

    frame->action(1115)->trigger();
    EXPECT_EQ(JournalWindowInstance(), nullptr);
    EXPECT_FALSE(frame->action(1115)->isChecked());
}

TEST_P(FourbarJournalTest, PictureOfTheJournal)
{
    const QSize size = GetParam();
    ASSERT_NO_FATAL_FAILURE(RunFourbar());
    frame->resize(size);
    frame->action(1115)->trigger();
    JournalWindow* window = JournalWindowInstance();
    ASSERT_NE(window, nullptr);
    window->resize(size.width() / 2, window->height());
    window->trackbar()->setValue(50);
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    const auto folder = screensFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString(
        (folder / ("journal-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
            .string())));
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    // Texts are not cut: every button and label is at least as wide as its text needs.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->objectName().toStdString();
    for (QLineEdit* field : {window->firstField(), window->lastField()})
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text())) << field->text().toStdString();
    EXPECT_GE(window->counter()->width(),
              window->counter()->fontMetrics().horizontalAdvance(window->counter()->text()));
}

INSTANTIATE_TEST_SUITE_P(Screens, FourbarJournalTest, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
