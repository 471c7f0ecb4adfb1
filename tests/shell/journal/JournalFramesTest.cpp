// The journal's rules without its window: the payload of 6046, the trackbar's page and ticks, the time
// texts, which frames a thinning removes, and the removals themselves on a recorded history (what a saved
// cache holds afterwards).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "base/Unit.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"
#include "shell/journal/JournalFrames.h"
#include "tests/shell/journal/JournalFixture.h"

using namespace vdjournal;

TEST(JournalRules, TheDeletedRangeKeepsIndicesAbove65535)
{
    struct Case {
        std::uint32_t first, last;
    } cases[] = {{0, 0}, {2, 9}, {65535, 65536}, {70000, 100000}, {0xFFFFFFFEu, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        const auto [first, last] = UnpackDeletedRange(PackDeletedRange(c.first, c.last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    // The first index is the low half, the last the high half.
    EXPECT_EQ(static_cast<std::uint64_t>(PackDeletedRange(70000, 100000)), (std::uint64_t{100000} << 32) | 70000u);
}

TEST(JournalRules, TrackbarPageAndTicks)
{
    // 1000 frames on 200 pixels: c = 20, page = ceil(999 / 20) = 50, ticks 50 … 950.
    TrackbarLayout wide = LayoutTrackbar(999, 200);
    EXPECT_EQ(wide.page, 50);
    std::vector<int> expected;
    for (int i = 1; i < 20; ++i)
        expected.push_back(50 * i);
    EXPECT_EQ(wide.ticks, expected);
    // One frame: no ticks.
    TrackbarLayout one = LayoutTrackbar(0, 200);
    EXPECT_EQ(one.page, 1);
    EXPECT_TRUE(one.ticks.empty());
    // 11 frames on 200 pixels: page 1, a tick at every inner frame.
    TrackbarLayout few = LayoutTrackbar(10, 200);
    EXPECT_EQ(few.page, 1);
    EXPECT_EQ(few.ticks, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(JournalRules, TimesAreWrittenInExponentFormOfWidth15)
{
    if (!currentUnitSystem()) {
        buildUnitSystems();
        selectUnitSystem("SI");
    }
    const QString text = QString::fromStdString(toUtf8(JournalTimeText(0.5)));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%15.7e", 0.5);
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(expected))) << text.toStdString();
    EXPECT_EQ(QString::fromLatin1(expected).size(), 15);
    const QString item = QString::fromStdString(toUtf8(JournalItemText(49, 0.49)));
    EXPECT_TRUE(item.startsWith(QStringLiteral("50)  4.9000000e-01"))) << item.toStdString();
}

TEST(JournalRules, ThinnedFramesTable)
{
    const std::vector<double> ten = {0, .1, .2, .3, .4, .5, .6, .7, .8, .9};
    EXPECT_EQ(ThinnedFrames(ten, 3, false), (std::vector<std::uint64_t>{1, 2, 4, 5, 7, 8}));
    EXPECT_TRUE(ThinnedFrames(ten, 1, false).empty());
    // The last frame always stays, a multiple of n or not.
    EXPECT_EQ(ThinnedFrames(ten, 4, false), (std::vector<std::uint64_t>{1, 2, 3, 5, 6, 7}));
    // Frames 3 and 4 share a time (an event): kept on request, thinned otherwise.
    const std::vector<double> repeated = {0, .1, .2, .3, .3, .5, .6, .7, .8, .9};
    EXPECT_EQ(ThinnedFrames(repeated, 3, true), (std::vector<std::uint64_t>{1, 2, 5, 7, 8}));
    EXPECT_EQ(ThinnedFrames(repeated, 3, false), (std::vector<std::uint64_t>{1, 2, 4, 5, 7, 8}));
}

class JournalRemovalTest : public JournalFixture {};

TEST_F(JournalRemovalTest, ThinningKeepsEveryNthFrameAndASavedCacheHoldsExactlyThose)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_TRUE(ThinJournalFrames(History(), 3, true, nullptr));
    ASSERT_EQ(History().FrameCount(), 4u);
    const std::vector<double> times = Times();
    const double expected[] = {0.0, 0.3, 0.6, 0.9};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(times[static_cast<std::size_t>(i)], expected[i], 1e-12);
    // Frame 2 is the former frame 6: its object state is 10 t.
    int kind = 0;
    History().SeekFrame(2);
    std::int32_t view = 0;
    ASSERT_TRUE(History().ShowFrame(view));
    EXPECT_NEAR(body.value, 6.0, 1e-12);
    (void)kind;

    const std::string cache = manager.CachePath();
    ASSERT_TRUE(manager.SaveResults(""));
    manager.CloseResults();
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache, 1));
    ProjectFolder* folder = saved.GetFolder("journal");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->results.EntryCount(), 4u);
    for (std::uint64_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(folder->results.SelectEntry(i));
        ByteVector frame;
        ASSERT_TRUE(folder->results.ReadSelectedEntry(frame));
        double t = -1;
        std::memcpy(&t, frame.data(), 8);
        EXPECT_NEAR(t, expected[i], 1e-12) << i;
    }
    // The command list counts the frames that remain.
    const auto info = folder->ReadResultsInfo();
    ASSERT_TRUE(info.has_value());
    ASSERT_GE(info->size(), 24u);
    EXPECT_EQ((*info)[16], 4);
}

TEST_F(JournalRemovalTest, DeletingAnIntervalClosesTheGapAndLoadsFrameZero)
{
    MakeJournalFrame();
    ASSERT_NO_FATAL_FAILURE(Record(10, 0.1));
    ASSERT_TRUE(DeleteJournalFrames(History(), 2, 9));
    EXPECT_EQ(History().FrameCount(), 2u);
    EXPECT_EQ(History().currentFrame, 0u);
    EXPECT_NEAR(body.value, 0.0, 1e-12);  // frame 0 is loaded
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1], 0.1, 1e-12);
}
