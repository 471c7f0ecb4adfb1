// The tables of the sensitivity viewers: the shares of the largest measure, the unit of the output, the
// failed hypercube inputs; and the dialog with one tab per output.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTabWidget>
#include <QTableWidget>

#include "analysis/multirun/dmsComSensitivity.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/SensitivityViewer.h"

namespace {

using namespace vdresp;

TEST(SensitivityViewer, SharesOfTheLargestMeasure)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    const auto tabs = SensitivityTabs({"a", "b", "c"}, {"[m]", "[]", "[m]"}, {"y", "z"}, {"[]", "cm"},
                                      {{1, 2, 4}, {0.01, 0.02, 0.05}}, {{0, 0, 0}, {0.05, 0.01, 0.0}});
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].title, "y");
    EXPECT_EQ(tabs[0].headers, (std::vector<std::string>{"Имя скаляра", "μ, []", "μ/μ_max, %", "σ, []", "σ/σ_max, %"}));
    ASSERT_EQ(tabs[0].rows.size(), 3u);
    const char* shares[] = {"25.000000", "50.000000", "100.000000"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs[0].rows[i][2], shares[i]);
        // σ all 0: no division by zero.
        EXPECT_EQ(tabs[0].rows[i][4], "0.000000");
    }
    EXPECT_EQ(tabs[0].rows[0][0], "a,[m]");
    EXPECT_EQ(tabs[0].rows[1][0], "b,[]");
    EXPECT_EQ(tabs[0].rows[2][1], "4.000000");
    // An output in cm: 0.05 m shows 5; the share stays 100.
    EXPECT_EQ(tabs[1].rows[2][1], "5.000000");
    EXPECT_EQ(tabs[1].rows[2][2], "100.000000");
    EXPECT_EQ(tabs[1].rows[0][4], "100.000000");
}

TEST(SensitivityViewer, AFailedHypercubeInputShowsItsError)
{
    const std::vector<std::optional<std::vector<double>>> results{std::vector<double>{0.5, 2.0}, std::nullopt};
    const auto tabs = HypercubeTabs({"a", "b", "c"}, {"[]", "[]", "[]"}, {"y", "z"}, {"[]", "[]"}, results);
    ASSERT_EQ(tabs.size(), 2u);
    for (const ResultTab& tab : tabs) {
        ASSERT_EQ(tab.rows.size(), 3u);
        EXPECT_EQ(tab.rows[1][1], "Ошибка расчета критерия");
        // Beyond the stored results: 0.
        EXPECT_EQ(tab.rows[2][1], "0.000000");
    }
    EXPECT_EQ(tabs[1].rows[0][1], "2.000000");
    EXPECT_EQ(tabs[0].headers[1], "Максимальное изменение, []");
}

TEST(SensitivityViewer, TheDialogHasATabPerOutput)
{
    startQt();
    dmsComSensitivity command;
    command.inputNames = {"a", "b"};
    command.inputUnits = {"[]", "[]"};
    command.outputNames = {"y"};
    command.outputUnits = {"[]"};
    command.mu = {{1, 2}};
    command.sigma = {{0, 1}};
    QDialog* dialog = ViewSensitivityResults(command);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* pages = dialog->findChild<QTabWidget*>("outputs");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 1);
    auto* table = qobject_cast<QTableWidget*>(pages->widget(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(1, 2)->text(), "100.000000");
    delete dialog;
    // A command that has not run shows no tab.
    dmsComSensitivity empty;
    QDialog* none = ViewSensitivityResults(empty);
    EXPECT_EQ(none->findChild<QTabWidget*>("outputs")->count(), 0);
    delete none;
}

}  // namespace
