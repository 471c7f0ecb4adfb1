// The frame's readers and writers of the run settings in the research bar's fields (end time 101, output step
// 103, initial step 105), in the real frame offscreen with a small model open.
#include "tests/shell/platform/FrameFixture.h"

#include <QAction>
#include <QLineEdit>

#include <fstream>

#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"

namespace {

// Checks how the run settings travel between the research bar's text fields and the values a run
// uses. SetUp opens a small model and rebuilds the bar with the set that has the fields, while an
// observer on the message log collects the group and code of each entry. The tests write a field
// through a Show function or directly, then call the matching Read function. A reader that refuses
// returns false, leaves its output argument alone and logs a message, so tests put a marker value
// in the argument first.
class RunSettingsFields : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdbars::InstallFramePanels(*frame);
        // Field texts are read as the model's scalars, as the program reads them.
        SetTypedValueParser(&ParseTypedValueText);
        // Installed before the model is opened, so messages from loading are collected too;
        // LastMessage() looks only at the newest entry.
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { reported.emplace_back(entry.group, entry.code); });
        const std::filesystem::path file = dir.path() / "times.mlr";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened as a model. One scalar is a time and the other a length, to
        // give the end time a name it takes and one it refuses.
        std::ofstream(file) << "set units = SI;\nscalar tEnd = 4 [s];\nscalar len = 2 [m];\n";
        OpenThroughMenu(fromUtf8(file.string()));
        ASSERT_NE(dmsObjectStore::Current(), nullptr) << OutputText();
        bar = vdbars::InstalledProjectBar();
        ASSERT_NE(bar, nullptr);
        // The research set carries the fields.
        bar->Rebuild(2, true);
        ASSERT_NE(bar->field(101), nullptr);
    }
    void TearDown() override
    {
        // The observer captures this fixture, while the log is a singleton that lives on, so it is
        // detached before the fixture is torn down.
        MessageLog::instance().setEntryObserver(nullptr);
        FrameFixture::TearDown();
    }
    // The pair {-1, -1} stands for no message at all.
    std::pair<int, int> LastMessage() const { return reported.empty() ? std::pair{-1, -1} : reported.back(); }
    // Lets a test see whether reading a field left an extra object behind in the model.
    std::size_t ObjectCount() const { return dmsObjectStore::Current()->objectList.Objects().size(); }

    vdbars::ProjectBar* bar = nullptr;
    std::vector<std::pair<int, int>> reported;
};

TEST_F(RunSettingsFields, TheEndTimeIsATimeOfTheModel)
{
    vdbars::ShowEndTime(2.5);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("2.5[s]"));
    const std::size_t objects = ObjectCount();
    double seconds = 0;
    ASSERT_TRUE(vdbars::ReadEndTime(seconds));
    EXPECT_DOUBLE_EQ(seconds, 2.5);
    // The scalar made for the text is gone again.
    EXPECT_EQ(ObjectCount(), objects);

    struct Case {
        const char* text;
        bool taken;
        double seconds;
        std::pair<int, int> message;
    };
    // Units are converted to seconds, so 250 ms gives 0.25, and a scalar's name gives its value, 4
    // for tEnd. A length is refused with {4, 0}, whether named or typed. Zero, negative and empty
    // texts give {4, 54}, and so does 1e-9 s, which is positive but too small.
    const Case cases[] = {
        {"250 [ms]", true, 0.25, {}}, {"tEnd", true, 4.0, {}},         {"len", false, 0, {4, 0}},
        {"3 [m]", false, 0, {4, 0}},  {"0 [s]", false, 0, {4, 54}},    {"-1 [s]", false, 0, {4, 54}},
        {"", false, 0, {4, 54}},      {"1e-9 [s]", false, 0, {4, 54}},
    };
    for (const Case& c : cases) {
        bar->field(101)->setText(QString::fromUtf8(c.text));
        // The marker is a value that none of the cases yields, so a refusal that still wrote to
        // the argument is noticed.
        seconds = -7;
        const bool taken = vdbars::ReadEndTime(seconds);
        EXPECT_EQ(taken, c.taken) << c.text;
        if (c.taken)
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        else {
            EXPECT_EQ(seconds, -7) << c.text;
            EXPECT_EQ(LastMessage(), c.message) << c.text;
        }
        // The count must hold for refused texts as well as for those taken.
        EXPECT_EQ(ObjectCount(), objects) << c.text;
    }
    // A field the user cannot edit is not written.
    bar->field(101)->setText(QStringLiteral("1[s]"));
    bar->field(101)->setEnabled(false);
    vdbars::ShowEndTime(9);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("1[s]"));
}

TEST_F(RunSettingsFields, TheOutputStepIsAPositiveCount)
{
    vdbars::ShowOutputStep(7);
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("7"));
    unsigned steps = 0;
    ASSERT_TRUE(vdbars::ReadOutputStep(steps));
    EXPECT_EQ(steps, 7u);
    // The target is unsigned, so "-3" has to be refused and must not wrap round to a huge count.
    for (const char* wrong : {"0", "-3", "abc", ""}) {
        bar->field(103)->setText(QString::fromUtf8(wrong));
        steps = 11;
        EXPECT_FALSE(vdbars::ReadOutputStep(steps)) << wrong;
        EXPECT_EQ(steps, 11u) << wrong;
        EXPECT_EQ(LastMessage(), (std::pair{4, 94})) << wrong;
    }
}

TEST_F(RunSettingsFields, TheInitialStepIsANumberAndARefusedTextGivesWay)
{
    // 2.000e-03 has nine characters, so width 10 puts one space in front; the reader has to accept
    // its own writer's text with that space.
    vdbars::ShowInitialStep(0.002);
    // Exponent form, width 10, three digits.
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral(" 2.000e-03"));
    double step = 0;
    ASSERT_TRUE(vdbars::ReadInitialStep(step));
    EXPECT_DOUBLE_EQ(step, 0.002);
    bar->field(105)->setText(QStringLiteral("abc"));
    step = 5;
    EXPECT_FALSE(vdbars::ReadInitialStep(step));
    EXPECT_EQ(step, 5);
    EXPECT_EQ(LastMessage(), (std::pair{4, 15}));
    // The refused "abc" does not stay in the field: the last good value is back, in the writer's
    // format, while the caller's 5 is untouched.
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral(" 2.000e-03"));
}

// Without the research set there are no fields: each reader refuses with its message.
TEST_F(RunSettingsFields, WithoutFieldsTheReadersRefuse)
{
    // This set has no field 101, so field() returns null and the functions have to cope without a
    // widget.
    bar->Rebuild(1, true);
    ASSERT_EQ(bar->field(101), nullptr);
    double value = 0;
    unsigned steps = 0;
    EXPECT_FALSE(vdbars::ReadEndTime(value));
    EXPECT_EQ(LastMessage(), (std::pair{4, 54}));
    EXPECT_FALSE(vdbars::ReadInitialStep(value));
    EXPECT_EQ(LastMessage(), (std::pair{4, 15}));
    EXPECT_FALSE(vdbars::ReadOutputStep(steps));
    EXPECT_EQ(LastMessage(), (std::pair{4, 94}));
    // The writers return nothing to check; the test requires only that they come back when there
    // is no field to write to.
    vdbars::ShowEndTime(1);
    vdbars::ShowOutputStep(1);
    vdbars::ShowInitialStep(1);
}

// The frame greys the results bar's journal buttons.
TEST_F(RunSettingsFields, TheJournalButtonsOfTheResultsBarAreGreyed)
{
    bar->Rebuild(4, true);
    for (int id : {546, 547}) {
        ASSERT_NE(bar->buttonAction(id), nullptr) << id;
        // Enabled first, so that the greyed state found below comes from the call and not from the
        // way the bar was built.
        bar->buttonAction(id)->setEnabled(true);
    }
    vdbars::DisableRunButtons();
    for (int id : {546, 547})
        EXPECT_FALSE(bar->buttonAction(id)->isEnabled()) << id;
    // The other buttons are left as they were.
    ASSERT_NE(bar->buttonAction(1206), nullptr);
    const bool before = bar->buttonAction(1206)->isEnabled();
    vdbars::DisableRunButtons();
    EXPECT_EQ(bar->buttonAction(1206)->isEnabled(), before);
}

}  // namespace
