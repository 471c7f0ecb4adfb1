// The choice dialogs of the result viewers driven offscreen, and the identification viewer's graph tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/IterationTables.h"
#include "shell/results/SelectionDialogs.h"

namespace {

using namespace vdresp;

class SelectionDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        startQt();
        if (unitSystemList().empty())
            buildUnitSystems();
    }
    void TearDown() override { vdwin::setModalHook(nullptr); }
    void Answer(std::function<int(QDialog&)> act)
    {
        vdwin::setModalHook([act](QDialog& dialog) { return act(dialog); });
    }
};

QCheckBox* Box(QListWidget* list, int row) { return static_cast<QCheckBox*>(list->itemWidget(list->item(row))); }

TEST_F(SelectionDialogs, TheRunOfTheNonlinearVibration)
{
    NonlinearVibrationRuns runs{"force", "[N]", {1.0, 5.0, 12.5}, {"x", "y"}};
    QString shown;
    Answer([&](QDialog& dialog) {
        auto* slider = dialog.findChild<QSlider*>("frequency");
        slider->setValue(slider->maximum());
        shown = dialog.findChild<QLabel*>("current")->text();
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    auto chosen = AskSensorGraphsAtFrequency(runs);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(shown, QStringLiteral("Текущая частота: 12.500000"));
    EXPECT_EQ(chosen->first, 2);
    EXPECT_EQ(chosen->second, (std::vector<bool>{true, true, true}));
    // Closed by the window: no value, even after the slider moved.
    Answer([](QDialog& dialog) {
        dialog.findChild<QSlider*>("frequency")->setValue(1);
        dialog.reject();
        return dialog.result();
    });
    EXPECT_FALSE(AskSensorGraphsAtFrequency(runs).has_value());
    // Without runs no dialog opens.
    bool opened = false;
    Answer([&](QDialog& dialog) {
        opened = true;
        return dialog.result();
    });
    EXPECT_FALSE(AskSensorGraphsAtFrequency(NonlinearVibrationRuns{}).has_value());
    EXPECT_FALSE(opened);
}

TEST_F(SelectionDialogs, FunctionAndArgumentSensors)
{
    Answer([](QDialog& dialog) {
        Box(dialog.findChild<QListWidget*>("functions"), 1)->setChecked(true);
        return int(QDialog::Accepted);
    });
    auto result = AskFunctionAndArgumentSensors("t", {"a", "b"}, {"time", "a"});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.argument, 0);
    EXPECT_EQ(result.mask, (std::vector<bool>{false, true}));
    // No argument names: not ok even with a function ticked; no function ticked: not ok.
    result = AskFunctionAndArgumentSensors("t", {"a", "b"}, {});
    EXPECT_FALSE(result.ok);
    Answer([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_FALSE(AskFunctionAndArgumentSensors("t", {"a"}, {"time"}).ok);
    Answer([](QDialog&) { return int(QDialog::Rejected); });
    result = AskFunctionAndArgumentSensors("t", {"a"}, {"time"});
    EXPECT_EQ(result.argument, -1);
    EXPECT_FALSE(result.ok);
}

TEST_F(SelectionDialogs, ResultDataNeedsOneTick)
{
    Answer([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_FALSE(AskResultData("t", {"a", "b"}).has_value());
    Answer([](QDialog& dialog) {
        Box(dialog.findChild<QListWidget*>("data"), 0)->setChecked(true);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(AskResultData("t", {"a", "b"}), (std::optional<std::vector<bool>>{{true, false}}));
}

// The choice window of an iteration history is as wide as its title asks (the title in the title bar's font
// beside the icon and the three buttons), where its list alone made it 302 pixels, too narrow for
// "Просмотр результатов команды оптимизации методом Хука-Дживса"; a title longer than the screen is cut to what
// the screen's width leaves, and the window stays on the screen.
TEST_F(SelectionDialogs, TheChoiceWindowFitsItsTitle)
{
    const QString optimisation = QStringLiteral("Просмотр результатов команды оптимизации методом Хука-Дживса");
    const QString endless = optimisation.repeated(8);
    for (const QString& title : {optimisation, endless}) {
        int width = 0;
        QString shown;
        int screenWidth = 0;
        Answer([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            width = dialog.frameGeometry().width();
            shown = dialog.windowTitle();
            screenWidth = dialog.screen()->availableGeometry().width();
            dialog.hide();
            return int(QDialog::Rejected);
        });
        AskResultData(title, {"k", "Значения целевой функции"});
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        EXPECT_LE(width, screenWidth) << title.size();
        // The title shown and, beside it, room for the icon and the three buttons of 24 pixels each.
        EXPECT_GE(width, metrics.horizontalAdvance(shown) + 16 + 3 * 24) << width;
        if (title == optimisation)
            EXPECT_EQ(shown, title);
        else
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && title.startsWith(shown.chopped(1))) << shown.size();
    }
}

TEST_F(SelectionDialogs, TheIdentificationGraphTables)
{
    auto table = BuildParameterIterationTable({"len", "[cm]", {0.01, 0.02}});
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_DOUBLE_EQ(table->Cell(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(table->Cell(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(table->Cell(0, 1), 2.0);
    EXPECT_DOUBLE_EQ(table->Cell(1, 1), 2.0);
    EXPECT_EQ(toUtf8(table->ColumnName(0)), "Номер итерации");
    table = BuildValueIterationTable({"err", {0.5}});
    EXPECT_DOUBLE_EQ(table->Cell(1, 0), 0.5);
    CharacteristicComparison comparison;
    comparison.argument = {{1}, std::vector<double>(10, 1.0)};
    comparison.computed = {std::vector<double>(8, 2.0)};
    comparison.reference = {std::vector<double>(9, 3.0)};
    EXPECT_EQ(BuildReferenceComparisonTable(comparison)->RowCount(), 8);
    // An empty list gives no rows.
    comparison.reference.clear();
    EXPECT_EQ(BuildReferenceComparisonTable(comparison)->RowCount(), 0);
    EXPECT_EQ(toUtf8(IterationGraphTitle("len")), "Эволюция значения параметра len");
}

}  // namespace
