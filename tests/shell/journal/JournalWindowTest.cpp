// The journal window on a recorded history: toggling with 1115, walking with the trackbar, the spin and the
// keys, marking intervals, deleting and thinning with their questions and limits, 6046, and a thinning of
// 100,000 frames behind its progress dialog (progress, cancel, a responsive frame, the end closing it), and its
// button when the journal comes back with its project.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include "base/Unit.h"
#include "shell/journal/JournalFrames.h"
#include "shell/journal/JournalWindow.h"
#include "tests/shell/journal/JournalFixture.h"

using namespace vdjournal;

namespace {

struct Heard : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        if (message == 6046 || message == 6035 || message == 6036)
            messages.push_back({message, wParam, lParam});
    }
    struct Message {
        unsigned message;
        std::intptr_t wParam, lParam;
    };
    std::vector<Message> messages;
    const Message* Last(unsigned message) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }
};

}  // namespace

class JournalWindowTest : public JournalFixture {
protected:
    void Open()
    {
        frame->action(1115)->trigger();
        window = JournalWindowInstance();
        ASSERT_NE(window, nullptr);
        shell->AddBroadcastListener(&heard);
    }
    void TearDown() override
    {
        if (shell)
            shell->RemoveBroadcastListener(&heard);
        delete JournalWindowInstance();
        JournalFixture::TearDown();
    }
    // Answers the boxes with answer and the thinning dialog with the step.
    void Answer(int answer, const QString& step = QStringLiteral("3"))
    {
        vdwin::setModalHook([this, answer, step](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return answer;
            }
            if (auto* ask = qobject_cast<ThinStepDialog*>(&dialog)) {
                ask->edit()->setText(step);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Accepted);
        });
    }
    bool Said(const char* text) const
    {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos)
                return true;
        return false;
    }
    JournalWindow* window = nullptr;
    Heard heard;
};

TEST_F(JournalWindowTest, CommandToggles1115OpensAndClosesWithItsButtonPressed)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shell->IsCommandChecked(1115));
    EXPECT_EQ(shell->FindModelessWindow("LookBox"), static_cast<BroadcastListener*>(window));
    EXPECT_EQ(window->frameList()->count(), 10);
    EXPECT_EQ(window->counter()->text(), QStringLiteral("10/10"));
    EXPECT_TRUE(window->lastField()->text().startsWith(QStringLiteral("  9.0000000e-01")));
    frame->action(1115)->trigger();
    EXPECT_EQ(JournalWindowInstance(), nullptr);
    EXPECT_FALSE(shell->IsCommandChecked(1115));
    // The place is kept for the next opening.
    EXPECT_GT(VisualSettings::instance().journal_width, 0);
}

TEST_F(JournalWindowTest, TrackbarSpinKeysAndProjectBarCommandsShowFrames)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(101, 0.01));
    ASSERT_NO_FATAL_FAILURE(Open());
    JournalTrackbar* bar = window->trackbar();
    bar->setValue(50);  // a move by key or click ends its track at once
    EXPECT_NEAR(currentModelTime, 0.5, 1e-12);
    EXPECT_NEAR(body.value, 5.0, 1e-12);
    EXPECT_EQ(window->counter()->text(), QStringLiteral("51/101"));
    EXPECT_EQ(window->frameList()->currentIndex(), 50);
    // 6036 carries the number counted from 1, 6035 the index (by the kind of the results).
    const auto* shownAt = heard.Last(6036);
    const auto* shownIndex = heard.Last(6035);
    ASSERT_TRUE(shownAt || shownIndex);
    EXPECT_EQ(shownAt ? shownAt->wParam - 1 : shownIndex->wParam, 50);

    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_NEAR(currentModelTime, 0.51, 1e-12);
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_NEAR(currentModelTime, 0.49, 1e-12);
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_NEAR(currentModelTime, 1.0, 1e-12);
    QTest::keyClick(bar, Qt::Key_Home);
    EXPECT_NEAR(currentModelTime, 0.0, 1e-12);

    // The spin steps through the broadcast the trackbar follows.
    window->Step(1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_NEAR(body.value, 0.1, 1e-12);

    frame->action(547)->trigger();
    EXPECT_EQ(bar->value(), 100);
    EXPECT_NEAR(currentModelTime, 1.0, 1e-12);
    frame->action(546)->trigger();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NEAR(currentModelTime, 0.0, 1e-12);
}

TEST_F(JournalWindowTest, IntervalMarksListOnlyTheIntervalAndLimitTheSpin)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(101, 0.01));
    ASSERT_NO_FATAL_FAILURE(Open());
    JournalTrackbar* bar = window->trackbar();
    // 544 first at 30, then 543 at 40: the interval is [30, 40].
    bar->setValue(30);
    window->MarkEnd();
    EXPECT_TRUE(window->markPending());
    bar->setValue(40);
    window->MarkStart();
    EXPECT_TRUE(window->rangeShown());
    EXPECT_EQ(JournalRangeStart(), 30);
    EXPECT_EQ(JournalRangeEnd(), 40);
    EXPECT_EQ(window->frameList()->count(), 11);

    // [20, 30] with the current frame at 5: the list holds 21 … 31 and selects 21; the trackbar goes to 20.
    window->ClearInterval();
    bar->setValue(20);
    window->MarkStart();
    bar->setValue(30);
    window->MarkEnd();
    int kind = 0;
    ASSERT_TRUE(ShowJournalFrame(5, kind));
    window->FillJournalFrameList(-1);
    EXPECT_EQ(window->frameList()->count(), 11);
    EXPECT_TRUE(window->frameList()->itemText(0).startsWith(QStringLiteral("21)")));
    EXPECT_EQ(window->frameList()->currentIndex(), 0);
    EXPECT_EQ(bar->value(), 20);
    // A spin step out of the interval does nothing.
    window->Step(-1);
    EXPECT_EQ(bar->value(), 20);
    // The thumb is held inside the interval.
    bar->setValue(60);
    EXPECT_EQ(bar->value(), 30);
}

TEST_F(JournalWindowTest, ShiftDragMarksTheIntervalFromItsFirstMove)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(101, 0.01));
    ASSERT_NO_FATAL_FAILURE(Open());
    JournalTrackbar* bar = window->trackbar();
    bar->setValue(10);
    window->show();
    QApplication::processEvents();
    // The drag's moves and its end come from the slider's signals; Shift is held through a press of the counter.
    QTest::mousePress(window->counter(), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    window->ThumbTrack(10);
    window->ThumbTrack(7);
    window->EndTrack(4);
    QTest::mouseRelease(window->counter(), Qt::LeftButton);
    EXPECT_EQ(JournalRangeStart(), 4);
    EXPECT_EQ(JournalRangeEnd(), 10);
    EXPECT_EQ(window->frameList()->count(), 7);
    EXPECT_TRUE(window->frameList()->itemText(0).startsWith(QStringLiteral("5)")));
    EXPECT_TRUE(window->frameList()->itemText(6).startsWith(QStringLiteral("11)")));
    EXPECT_NEAR(currentModelTime, 0.04, 1e-12);
    // Without Shift a drag only moves.
    window->ClearInterval();
    window->ThumbTrack(20);
    window->EndTrack(25);
    EXPECT_FALSE(window->rangeShown());
    EXPECT_NEAR(currentModelTime, 0.25, 1e-12);
}

TEST_F(JournalWindowTest, ThinningTenFramesByThreeKeepsFourAndTellsTheWindows)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    Answer(QMessageBox::Yes, QStringLiteral("3"));
    window->ThinJournal();
    EXPECT_TRUE(boxes.empty()) << boxes.front();  // no repeated times: no question
    ASSERT_EQ(History().FrameCount(), 4u);
    const std::vector<double> times = Times();
    EXPECT_NEAR(times[1], 0.3, 1e-12);
    EXPECT_NEAR(times[3], 0.9, 1e-12);
    const auto* changed = heard.Last(6046);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->wParam, 1);
    EXPECT_EQ(changed->lParam, 3);
    EXPECT_EQ(window->frameList()->count(), 4);
    EXPECT_EQ(window->trackbar()->maximum(), 3);
}

TEST_F(JournalWindowTest, ThinningByOneRemovesNothingAndStillTellsTheWindows)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    Answer(QMessageBox::Yes, QStringLiteral("1"));
    window->ThinJournal();
    EXPECT_EQ(History().FrameCount(), 10u);
    const auto* changed = heard.Last(6046);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->wParam, 1);
    EXPECT_EQ(changed->lParam, 1);
}

TEST_F(JournalWindowTest, ThinningByZeroOrByTheFrameCountIsRefused)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char* step : {"10", "0", "abc"}) {
        boxes.clear();
        Answer(QMessageBox::Ok, QString::fromLatin1(step));
        window->ThinJournal();
        EXPECT_TRUE(Said("Удалить указанное количество точек невозможно")) << step;
        EXPECT_EQ(History().FrameCount(), 10u) << step;
    }
    EXPECT_EQ(heard.Last(6046), nullptr);
}

TEST_F(JournalWindowTest, RepeatedTimesAreAskedAboutAndKeptOrThinned)
{
    MakeJournalFrame();
    // Frames 3 and 4 share their time (an event).
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1, {4}));
    ASSERT_NO_FATAL_FAILURE(Open());
    Answer(QMessageBox::Yes, QStringLiteral("3"));
    window->ThinJournal();
    ASSERT_EQ(boxes.size(), 1u);
    // Kept: 0, 3, 4 (same time as 3), 6, 9.
    EXPECT_EQ(History().FrameCount(), 5u);
}

TEST_F(JournalWindowTest, RepeatedTimesThinnedLikeTheOthersOnNo)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1, {4}));
    ASSERT_NO_FATAL_FAILURE(Open());
    Answer(QMessageBox::No, QStringLiteral("3"));
    window->ThinJournal();
    EXPECT_EQ(History().FrameCount(), 4u);
}

TEST_F(JournalWindowTest, DeletingIntervalsKeepsAtLeastTwoFrames)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    JournalTrackbar* bar = window->trackbar();
    Answer(QMessageBox::Yes);
    // No interval shown.
    window->DeleteJournalInterval();
    EXPECT_TRUE(Said("необходимо задать интервал"));
    // [1, 9] would leave one frame: refused, and the marking is gone.
    boxes.clear();
    bar->setValue(1);
    window->MarkStart();
    bar->setValue(9);
    window->MarkEnd();
    window->DeleteJournalInterval();
    EXPECT_TRUE(Said("Удалить указанное количество точек невозможно"));
    EXPECT_FALSE(window->rangeShown());
    EXPECT_EQ(History().FrameCount(), 10u);
    // [2, 9] leaves two.
    bar->setValue(2);
    window->MarkStart();
    bar->setValue(9);
    window->MarkEnd();
    window->DeleteJournalInterval();
    ASSERT_EQ(History().FrameCount(), 2u);
    const auto* changed = heard.Last(6046);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->wParam, 0);
    EXPECT_EQ(UnpackDeletedRange(changed->lParam), (std::pair<std::uint32_t, std::uint32_t>{2, 9}));
    // The frame before the interval is shown.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_NEAR(currentModelTime, 0.1, 1e-12);
}

TEST_F(JournalWindowTest, DeletingTheShownFrameOfThree)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(3, 0.5));
    ASSERT_NO_FATAL_FAILURE(Open());
    window->trackbar()->setValue(0);
    // Cancel keeps it.
    Answer(QMessageBox::Cancel);
    window->DeleteJournalFrame();
    EXPECT_EQ(History().FrameCount(), 3u);
    Answer(QMessageBox::Yes);
    window->DeleteJournalFrame();
    ASSERT_EQ(History().FrameCount(), 2u);
    EXPECT_NEAR(currentModelTime, 0.5, 1e-12);  // frame 0 is the former frame 1
    EXPECT_EQ(UnpackDeletedRange(heard.Last(6046)->lParam), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    // Two frames are the least a journal keeps.
    boxes.clear();
    window->DeleteJournalFrame();
    EXPECT_TRUE(Said("Удалить указанное количество точек невозможно"));
    EXPECT_EQ(History().FrameCount(), 2u);
}

// Frame 5 of ten deleted while the frame before it (4) and frame 0 cannot be read: the model keeps the state of the
// deleted frame, which the journal no longer holds. The deletion was answered as frame 0 shown (6036 for frame 0 with
// the time of the deleted frame); now the journal's change (6046) is told and no frame is announced as shown. The
// removal itself says that frame 0 was not loaded.
TEST_F(JournalWindowTest, ADeletionThatCanShowNoFrameAnnouncesNone)
{
    MakeJournalFrame();
    // Body states 1000.125 + 10 t: every frame's state occurs once in the cache.
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1, {}, 1000.125));
    ASSERT_NO_FATAL_FAILURE(Open());
    window->trackbar()->setValue(5);
    ASSERT_NEAR(body.value, 1005.125, 1e-9);
    ASSERT_NO_FATAL_FAILURE(DamageStoredFrame(1000.125));
    ASSERT_NO_FATAL_FAILURE(DamageStoredFrame(1000.125 + 10 * History().FrameTime(4)));
    Answer(QMessageBox::Yes);
    heard.messages.clear();
    window->DeleteJournalFrame();
    ASSERT_EQ(History().FrameCount(), 9u);
    ASSERT_NE(heard.Last(6046), nullptr);
    EXPECT_EQ(UnpackDeletedRange(heard.Last(6046)->lParam), (std::pair<std::uint32_t, std::uint32_t>{5, 5}));
    EXPECT_EQ(heard.Last(6036), nullptr);
    EXPECT_EQ(heard.Last(6035), nullptr);
    EXPECT_NEAR(body.value, 1005.125, 1e-9);

    // The removal without the window: frame 0 is still unreadable.
    EXPECT_FALSE(DeleteJournalFrames(History(), 7, 7));
    EXPECT_EQ(History().FrameCount(), 8u);
}

// 100,000 frames thinned on a worker: the dialog shows how far the removal has come, the frame's timers fire
// while it is underway, Cancel stops it at a portion's end and the task's end closes the dialog; a second
// thinning completes, and the saved cache holds exactly the frames that remain. The worker is held at a
// portion's end to look at it there, so that nothing depends on how fast either thread runs.
TEST_F(JournalWindowTest, ThinningALongJournalRunsBehindItsProgressDialog)
{
    SetBackgroundThreadsEnabledForTesting(true);
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(100000, 0.001));
    ASSERT_NO_FATAL_FAILURE(Open());

    int ticks = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });

    // Frames 1, 3, ..., 99,997 go (49,999 of them), in portions of 1,000 taken from the end.
    constexpr std::uint64_t kRemoved = 49999;
    constexpr std::uint64_t kPortion = 1000;
    bool cancel = true;
    bool heldPartway = false;
    int percentWhenHeld = -1;
    int ticksWhileHeld = 0;
    int percentAtEnd = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* ask = qobject_cast<ThinStepDialog*>(&dialog)) {
            ask->edit()->setText(QStringLiteral("2"));
            return int(QDialog::Accepted);
        }
        if (auto* progress = qobject_cast<RemovalProgressDialog*>(&dialog)) {
            BackgroundTask* task = BackgroundTask::Current();
            if (cancel && task && task->UsesThread() && task->HoldAtPausePoint(std::chrono::seconds(20))) {
                progress->Poll();
                percentWhenHeld = progress->bar()->value();
                heldPartway = percentWhenHeld > 0 && percentWhenHeld < 100;
                const int before = ticks;
                probe.start();
                // The timer fires while the removal is held partway, however long the frame's thread waits
                // for its turn.
                (void)QTest::qWaitFor([&] { return ticks > before; }, 60000);
                ticksWhileHeld = ticks - before;
                progress->cancelButton()->click();
                task->ReleaseHold();
            }
            const int answer = dialog.exec();
            percentAtEnd = progress->bar()->value();
            return answer;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QDialog::Accepted);
    });
    // The worker waits at its first pause point for the dialog's hold, however fast the threads run.
    SetWorkersHeldAtStartForTesting(true);
    window->ThinJournal();
    SetWorkersHeldAtStartForTesting(false);
    probe.stop();
    // Held after a whole number of portions and cancelled there: no further portion went.
    ASSERT_TRUE(heldPartway) << "the removal was at " << percentWhenHeld << " % when the dialog opened";
    EXPECT_GE(ticksWhileHeld, 1);
    const std::uint64_t afterCancel = History().FrameCount();
    const std::uint64_t gone = 100000 - afterCancel;
    EXPECT_GT(gone, 0u);
    EXPECT_EQ(gone % kPortion, 0u);
    EXPECT_LT(gone, kRemoved);
    EXPECT_EQ(percentWhenHeld, static_cast<int>(100 - 100 * (kRemoved - gone) / kRemoved));
    EXPECT_EQ(percentAtEnd, percentWhenHeld);
    EXPECT_EQ(heard.Last(6046), nullptr);
    // The odd frames from 99,999 - 2 gone on went; every frame before them and every even one stays.
    const std::vector<double> cancelled = Times();
    ASSERT_EQ(cancelled.size(), afterCancel);
    std::vector<double> expected;
    for (std::uint64_t j = 0; j < 100000; ++j)
        if (j + 2 * gone < 99999 || j % 2 == 0 || j == 99999)
            expected.push_back(0.001 * static_cast<double>(j));
    ASSERT_EQ(expected.size(), afterCancel);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(cancelled[i], expected[i], 1e-9) << i;

    // The same again without cancelling: of what the cancel left, the first, every second and the last
    // frame stay, and the dialog ends at 100 %.
    cancel = false;
    window->ThinJournal();
    EXPECT_EQ(percentAtEnd, 100);
    const std::uint64_t left = History().FrameCount();
    ASSERT_NE(heard.Last(6046), nullptr);
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), left);
    expected.clear();
    for (std::size_t i = 0; i < cancelled.size(); ++i)
        if (i % 2 == 0 || i + 1 == cancelled.size())
            expected.push_back(cancelled[i]);
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(times[i], expected[i], 1e-9) << i;

    const std::string cache = manager.CachePath();
    ASSERT_TRUE(manager.SaveResults(""));
    manager.CloseResults();
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache, 1));
    ProjectFolder* folder = saved.GetFolder("journal");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->results.EntryCount(), left);
    SetBackgroundThreadsEnabledForTesting(false);
}

// 1,800 frames 1 ms apart thinned by 3 on a worker and cancelled after its first portion: frames 1, 2, 4, 5, ...,
// 1,798 would go (1,199 of them), the first portion took the highest 1,000, so frames 0 ... 298, the multiples of 3
// from 300 to 1,797 and frame 1,799 are left, 800 in all. The journal was not thinned as asked (no 6046), but the
// window lists and walks exactly these: item j is frame j with its own time, the trackbar ends at 799, and each
// choice shows that frame (body state 10 t).
TEST_F(JournalWindowTest, ACancelledThinningLeavesTheWindowOnTheFramesThatRemain)
{
    SetBackgroundThreadsEnabledForTesting(true);
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(1800, 0.001));
    ASSERT_NO_FATAL_FAILURE(Open());
    window->trackbar()->setValue(1000);
    ASSERT_NEAR(currentModelTime, 1.0, 1e-9);
    bool held = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* ask = qobject_cast<ThinStepDialog*>(&dialog)) {
            ask->edit()->setText(QStringLiteral("3"));
            return int(QDialog::Accepted);
        }
        if (auto* progress = qobject_cast<RemovalProgressDialog*>(&dialog)) {
            BackgroundTask* task = BackgroundTask::Current();
            if (task && task->UsesThread() && task->HoldAtPausePoint(std::chrono::seconds(20))) {
                held = true;
                progress->cancelButton()->click();
                task->ReleaseHold();
            }
            return dialog.exec();
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QDialog::Accepted);
    });
    // The worker waits at its first pause point for the dialog's hold, however fast the threads run.
    SetWorkersHeldAtStartForTesting(true);
    window->ThinJournal();
    SetWorkersHeldAtStartForTesting(false);
    SetBackgroundThreadsEnabledForTesting(false);
    ASSERT_TRUE(held);
    ASSERT_EQ(History().FrameCount(), 800u);
    EXPECT_EQ(heard.Last(6046), nullptr);
    // The frame j of the journal left by the cancel was frame old(j) of the recording.
    auto old = [](int j) { return j <= 298 ? j : j <= 798 ? 300 + 3 * (j - 299) : 1799; };
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), 800u);
    for (int j = 0; j < 800; ++j)
        ASSERT_NEAR(times[static_cast<std::size_t>(j)], 0.001 * old(j), 1e-9) << j;

    JournalTrackbar* bar = window->trackbar();
    QComboBox* list = window->frameList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(bar->maximum(), 799);
    ASSERT_EQ(list->count(), 800);
    // The model is shown at frame 0, where the window stands.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NEAR(currentModelTime, 0, 1e-12);
    EXPECT_EQ(window->counter()->text(), QStringLiteral("1/800"));
    for (int j : {0, 298, 299, 500, 798, 799}) {
        EXPECT_EQ(list->itemData(j).toInt(), j);
        EXPECT_EQ(list->itemText(j).toStdString(), JournalItemText(static_cast<std::uint64_t>(j), 0.001 * old(j))) << j;
    }
    EXPECT_EQ(window->lastField()->text().toStdString(), JournalTimeText(1.799));
    // The trackbar and the list show the frames they name.
    bar->setValue(500);
    EXPECT_NEAR(currentModelTime, 0.001 * old(500), 1e-9);
    EXPECT_NEAR(body.value, 0.01 * old(500), 1e-9);
    emit list->activated(799);
    EXPECT_NEAR(currentModelTime, 1.799, 1e-9);
    EXPECT_NEAR(body.value, 17.99, 1e-9);
    bar->setValue(799);
    window->Step(1);
    EXPECT_EQ(bar->value(), 799);
    EXPECT_NEAR(currentModelTime, 1.799, 1e-9);
}

TEST_F(JournalWindowTest, TimesFollowTheUnitSystemAndTheWindowClosesWithTheResults)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(11, 0.6));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(window->lastField()->text().startsWith(QStringLiteral("  6.0000000e+00")));
    UnitSystem* system = currentUnitSystem();
    ASSERT_NE(system, nullptr);
    const std::string saved = system->text(3);
    system->text(3) = "min";
    shell->Broadcast(6042, 0, 0);
    // 6 s is 0.1 min: both fields and every list entry are written anew.
    EXPECT_TRUE(window->lastField()->text().startsWith(QStringLiteral("  1.0000000e-01")))
        << window->lastField()->text().toStdString();
    EXPECT_TRUE(window->frameList()->itemText(10).startsWith(QStringLiteral("11)  1.0000000e-01")))
        << window->frameList()->itemText(10).toStdString();
    system->text(3) = saved;

    // The results go (6031): the window closes and the button is released.
    QPointer<JournalWindow> guard(window);
    shell->Broadcast(6031, 0, 0);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(JournalWindowInstance(), nullptr);
    EXPECT_FALSE(shell->IsCommandChecked(1115));
}

TEST_F(JournalWindowTest, TheButtonIsPressedWhenTheJournalComesBackWithItsProject)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    const FrameWindowHooks& hooks = shell->WindowHooks();
    ASSERT_TRUE(hooks.projectLeaving && hooks.projectActivated);
    // The frame leaves the project (the journal goes with it) and comes back: the windows hear that the project
    // is active while the journal is still hidden, then its hidden windows are shown again.
    hooks.projectLeaving(&manager);
    ASSERT_TRUE(window->isHidden());
    shell->Broadcast(6024, 1, 0);
    hooks.projectActivated(&manager);
    QApplication::processEvents();
    ASSERT_EQ(JournalWindowInstance(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shell->IsCommandChecked(1115));
    EXPECT_EQ(window->frameList()->count(), 10);
}

TEST_F(JournalWindowTest, CancellingTheListBuildingRemovesTheList)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(5000, 0.001));
    bool closed = false;
    QString title;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("GRAPHPROGRESS") && widget->isVisible()) {
                title = widget->windowTitle();
                widget->close();
                closed = true;
            }
    });
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(closed);
    // The progress window is named after the window it builds the list for, never shown with an empty title.
    EXPECT_EQ(title, QStringLiteral("Журнал"));
    EXPECT_EQ(window->frameList(), nullptr);
    // The window goes on without its list.
    window->trackbar()->setValue(40);
    EXPECT_NEAR(currentModelTime, 0.04, 1e-12);
    window->FillJournalFrameList(-1);
    EXPECT_EQ(window->counter()->text(), QStringLiteral("41/5000"));
}

// A journal of one frame: range 0..0 without ticks, spin range 0..0, the spin and the ends of the project bar stay on
// it, and neither a deletion nor a thinning leaves fewer than two frames, so both are refused.
TEST_F(JournalWindowTest, AJournalOfOneFrame)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(1, 0.1));
    ASSERT_NO_FATAL_FAILURE(Open());
    JournalTrackbar* bar = window->trackbar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(bar->ticks().empty());
    EXPECT_EQ(window->spinUpper(), 0);
    EXPECT_EQ(window->frameList()->count(), 1);
    EXPECT_EQ(window->counter()->text(), QStringLiteral("1/1"));
    EXPECT_EQ(JournalRangeStart(), 0);
    EXPECT_EQ(JournalRangeEnd(), 0);
    heard.messages.clear();
    window->Step(1);
    window->Step(-1);
    EXPECT_TRUE(heard.messages.empty());
    EXPECT_EQ(bar->value(), 0);
    frame->action(547)->trigger();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NEAR(currentModelTime, 0, 1e-12);
    frame->action(546)->trigger();
    EXPECT_EQ(bar->value(), 0);
    Answer(QMessageBox::Yes, QStringLiteral("1"));
    window->DeleteJournalFrame();
    EXPECT_TRUE(Said("Удалить указанное количество точек невозможно"));
    EXPECT_EQ(History().FrameCount(), 1u);
    boxes.clear();
    window->ThinJournal();
    EXPECT_TRUE(Said("Удалить указанное количество точек невозможно"));
    EXPECT_EQ(History().FrameCount(), 1u);
    EXPECT_EQ(heard.Last(6046), nullptr);
}
