// The iteration history of a real Hooke-Jeeves search on the hanging slider (1 kg on a spring k under gravity,
// static deflection z = -m g / k): minimising dev = |z + 0.01 m| from k = 1500 N/m ends at k = m g / 0.01 =
// 980.665 N/m. The viewer's table numbers the iterations from 1, and each row's sensor column is the closed
// form |0.01 - g / k| at that row's k, the objective column alike; the best point is the last row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "base/TextCodec.h"
#include "model/tables/Table.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/CommandViewers.h"
#include "shell/results/ResultTableDisplay.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

constexpr double kRate = 1.0 * kGravity / 0.01;

class OptimisationHistory : public VectorCommandTest {
protected:
    void SetUp() override
    {
        startQt();
        VectorCommandTest::SetUp();
        vdresp::SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
            for (auto& table : tables)
                shown.push_back(std::move(table));
            titles.push_back(toUtf8(title));
            return true;
        });
        vdresp::RegisterCommandViewers();
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
        VectorCommandTest::TearDown();
    }
    std::vector<std::unique_ptr<TableD>> shown;
    std::vector<std::string> titles;
};

TEST_F(OptimisationHistory, TheSearchsRowsFollowTheDeflectionAndEndAtTheOptimum)
{
    ASSERT_TRUE(Load("scalar k0 = 1500 [N/m];\nscalar sc = 1000;\nscalar klo = 500 [N/m];\nscalar khi = 2000 [N/m];\n"
                     "variable dk = designVariable(k, k0, sc, lowerBound = klo, upperBound = khi);\n"
                     "list dvs = list(dk);\nsensor dev = abs(z + 0.01 [m]);\nscalar rel = 1e-6;\n"
                     "scalar iters = 200;\nflag lo = minimum:;\n"));
    auto* hj = Make<dmsComOptimizeHookeJeeves>(
        "Hj", {{0, "dvs"}, {1, "dev"}, {2, "lo"}, {3, "rel"}, {4, "iters"}, {5, "comStaticEquilibrium"}});
    ASSERT_TRUE(hj->Verify()) << Last();
    ASSERT_TRUE(hj->Execute()) << Last();
    ASSERT_TRUE(hj->success) << hj->resultText;

    std::vector<std::string> offered;
    vdwin::setModalHook([&](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            offered.push_back(box->text().toStdString());
            box->setChecked(true);
        }
        dialog.accept();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(hj->ViewResults());
    EXPECT_EQ(offered, (std::vector<std::string>{"k", "dev", "Значения целевой функции", "Критерий оптимальности"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles, std::vector<std::string>{"Hj"});
    const TableD& table = *shown[0];
    ASSERT_EQ(table.ColumnCount(), 5);
    EXPECT_EQ(toUtf8(table.ColumnName(0)), "Номер итерации");
    EXPECT_EQ(table.ColumnName(1), "k");
    EXPECT_EQ(table.ColumnName(2), "dev");
    EXPECT_EQ(toUtf8(table.ColumnName(3)), "Значения целевой функции");
    EXPECT_EQ(toUtf8(table.ColumnName(4)), "Критерий оптимальности");
    const auto rows = table.RowCount();
    ASSERT_GE(rows, 3);
    EXPECT_EQ(static_cast<std::size_t>(rows), hj->points.size());
    double best = 1e300;
    for (std::int64_t r = 0; r < rows; ++r) {
        EXPECT_EQ(table.Cell(0, r), static_cast<double>(r + 1));
        const double k = table.Cell(1, r);
        const double deflection = std::fabs(0.01 - kGravity / k);
        EXPECT_NEAR(table.Cell(2, r), deflection, 1e-9) << r;
        EXPECT_NEAR(table.Cell(3, r), deflection, 1e-9) << r;
        // Each recorded point is a step of the search: never worse than the one before.
        EXPECT_LE(table.Cell(3, r), best + 1e-15) << r;
        best = std::min(best, table.Cell(3, r));
    }
    EXPECT_DOUBLE_EQ(table.Cell(1, 0), 1500.0);
    EXPECT_NEAR(table.Cell(1, rows - 1), kRate, 2 * 1e-6 * 1000);
    EXPECT_EQ(table.Cell(3, rows - 1), best);
}

}  // namespace
