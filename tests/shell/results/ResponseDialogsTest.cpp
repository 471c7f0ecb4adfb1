// The choice dialogs of the frequency-response viewers, driven offscreen: only "Принять" gives a value.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/ResponseDialogs.h"

namespace {

using namespace vdresp;

// Drives each choice dialog without a user: a test hands Answer a function that works the dialog's
// controls by object name, then calls the Ask function and checks the optional it returns. Answer
// has to come before the Ask call, because the hook it installs is what operates the dialog. The
// fixture supplies three sensors, so masks have three entries and sensor rows run from 0 to 2.
class ResponseDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        startQt();
        data.names = {"x", "y", "z"};
        data.frequencies = {1, 2};
    }
    // The hook is set outside the fixture object, so it is cleared here to keep one test's answers
    // from reaching the next.
    void TearDown() override { vdwin::setModalHook(nullptr); }
    void Answer(std::function<void(QDialog&)> act)
    {
        // The function is captured by copy because the hook runs after Answer has returned. It
        // stays installed until the next Answer or TearDown.
        vdwin::setModalHook([act](QDialog& dialog) {
            act(dialog);
            // The function must close the dialog itself: accept() or reject() sets this result,
            // and a QDialog left untouched reports 0, the same as rejected.
            return dialog.result();
        });
    }
    VibrationVisData data;
};

TEST_F(ResponseDialogs, TheAmplitudeFormatComesBackOnlyWhenAccepted)
{
    // Closed by its close button: no value, whatever was chosen.
    Answer([](QDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(AskAmplitudeResponseFormat(data).has_value());
    // Every sensor unchecked and accepted: an all-false mask; the linear rad/s choice in the ids.
    Answer([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("sensors");
        for (int i = 0; i < list->count(); ++i)
            static_cast<QCheckBox*>(list->itemWidget(list->item(i)))->setChecked(false);
        // Only two of the three groups are changed. The characteristic scale keeps button 1, so
        // the ids come out as 1, 2, 2.
        dialog.findChild<QButtonGroup*>("argumentScale")->button(2)->click();
        dialog.findChild<QButtonGroup*>("argumentUnits")->button(2)->click();
        dialog.findChild<QPushButton*>("accept")->click();
    });
    const auto format = AskAmplitudeResponseFormat(data);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->mask, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(format->ids, (std::vector<int>{1, 2, 2}));
    // The defaults: logarithmic, logarithmic, Hz, all sensors.
    Answer([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("I: Амплитудно-частотная характеристика"));
        dialog.findChild<QPushButton*>("accept")->click();
    });
    const auto defaults = AskAmplitudeResponseFormat(data);
    ASSERT_TRUE(defaults.has_value());
    // The accepted 1, 2, 2 and the cleared mask above are not carried over into a newly opened
    // dialog.
    EXPECT_EQ(defaults->ids, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(defaults->mask, (std::vector<bool>{true, true, true}));
}

TEST_F(ResponseDialogs, ThePhaseFormatHasTwoGroups)
{
    Answer([](QDialog& dialog) {
        // Without this group the ids hold two entries, not three.
        EXPECT_EQ(dialog.findChild<QButtonGroup*>("characteristicScale"), nullptr);
        dialog.findChild<QPushButton*>("accept")->click();
    });
    const auto format = AskPhaseResponseFormat(data);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->ids, (std::vector<int>{1, 1}));
    // With no sensors the list is empty and the mask too.
    Answer([](QDialog& dialog) { dialog.findChild<QPushButton*>("accept")->click(); });
    const auto empty = AskPhaseResponseFormat(VibrationVisData{});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->mask.empty());
}

TEST_F(ResponseDialogs, TheAmplitudePhaseSensor)
{
    Answer([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("sensors");
        // Row 2 is the third sensor, "z", and the returned value is that zero-based row.
        static_cast<QRadioButton*>(list->itemWidget(list->item(2)))->setChecked(true);
        dialog.findChild<QPushButton*>("accept")->click();
    });
    EXPECT_EQ(AskAmplitudePhaseSensor(data), std::optional<int>(2));
    Answer([](QDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(AskAmplitudePhaseSensor(data).has_value());
    Answer([](QDialog& dialog) { dialog.findChild<QPushButton*>("accept")->click(); });
    // Accepting is not enough here: with no sensor to pick there is no value, while the phase
    // format still returns one with an empty mask.
    EXPECT_FALSE(AskAmplitudePhaseSensor(VibrationVisData{}).has_value());
}

}  // namespace
