// The viewers of the iterating commands (boundary problem, optimisations), of the identification and of the
// parametric sweep on records filled by hand, driven through their choice dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/CommandViewers.h"
#include "shell/results/ResultTableDisplay.h"

namespace {

using namespace vdresp;

void UseUnitSystem(const char* name)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    for (const auto& system : unitSystemList())
        if (system && system->name() == name)
            setCurrentUnitSystem(*system);
}

class Viewers : public ::testing::Test {
protected:
    void SetUp() override
    {
        startQt();
        UseUnitSystem("SI");
        SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
            for (auto& table : tables)
                shown.push_back(std::move(table));
            titles.push_back(toUtf8(title));
            return true;
        });
        RegisterCommandViewers();
    }
    void TearDown() override
    {
        SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
        UseUnitSystem("SI");
    }
    // Ticks the entries named (UTF-8) and accepts; the dialog's title is kept.
    void Tick(std::vector<std::string> names, int argument = 0)
    {
        vdwin::setModalHook([this, names, argument](QDialog& dialog) {
            dialogTitle = dialog.windowTitle().toStdString();
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                box->setChecked(std::find(names.begin(), names.end(), box->text().toStdString()) != names.end());
            const auto radios = dialog.findChildren<QRadioButton*>();
            if (argument < radios.size())
                radios[argument]->setChecked(true);
            dialog.accept();
            return int(QDialog::Accepted);
        });
    }
    std::vector<std::unique_ptr<TableD>> shown;
    std::vector<std::string> titles;
    std::string dialogTitle;
};

dmsComBoundaryProblem& Boundary(dmsComBoundaryProblem& c)
{
    c.inputNames = {"len"};
    c.inputUnits = {"m"};
    c.points = {{0.01}, {0.02}, {0.03}};
    c.outputNames = {"y"};
    c.outputUnits = {"m"};
    c.outputHistory = {{1}, {2}, {3}};
    c.residualNorms = {0.5, 0.25, 0.125};
    // One list shorter than the others: as many rows as it holds.
    c.stepNorms = {1e-3, 1e-4};
    return c;
}

TEST_F(Viewers, AnIterationHistoryOfTheTickedQuantities)
{
    dmsComBoundaryProblem command;
    Boundary(command);
    // One parameter ticked, the CGS system current: the number and the length in centimetres.
    UseUnitSystem("CGS");
    Tick({"len"});
    ASSERT_TRUE(command.ViewResults());
    EXPECT_EQ(dialogTitle, "Просмотр результатов команды краевой задачи");
    ASSERT_EQ(shown.size(), 1u);
    const TableD& one = *shown[0];
    ASSERT_EQ(one.ColumnCount(), 2);
    EXPECT_EQ(toUtf8(one.ColumnName(0)), "Номер итерации");
    EXPECT_EQ(one.ColumnName(1), "len");
    ASSERT_EQ(one.RowCount(), 2);
    EXPECT_EQ(one.Cell(0, 0), 1);
    EXPECT_EQ(one.Cell(0, 1), 2);
    EXPECT_DOUBLE_EQ(one.Cell(1, 0), 1);
    EXPECT_DOUBLE_EQ(one.Cell(1, 1), 2);

    // The series as recorded, never converted; the sensor converted as the parameter.
    Tick({"y", "Норма невязки", "Относительная погрешность"});
    ASSERT_TRUE(command.ViewResults());
    const TableD& series = *shown[1];
    ASSERT_EQ(series.ColumnCount(), 4);
    EXPECT_DOUBLE_EQ(series.Cell(1, 1), 200);
    EXPECT_EQ(series.Cell(2, 0), 0.5);
    EXPECT_EQ(series.Cell(3, 1), 1e-4);

    // Nothing ticked, or cancelled: false, no window.
    Tick({});
    EXPECT_FALSE(command.ViewResults());
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(command.ViewResults());
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(titles, (std::vector<std::string>{"[*]", "[*]"}));
}

TEST_F(Viewers, TheOptimisationsShowTheirSensorsAndCriteria)
{
    // Hooke-Jeeves maximising s: the sensor's own values beside the minimised objective.
    dmsComOptimizeHookeJeeves hj;
    hj.inputNames = {"a"};
    hj.inputUnits = {""};
    hj.points = {{1}, {2}};
    hj.sensorName = "s";
    hj.sensorUnit = "";
    hj.sensorValues = {3, 4};
    hj.values = {-3, -4};
    hj.stepMeasures = {0.1, 0.01};
    Tick({"s", "Значения целевой функции", "Критерий оптимальности"});
    ASSERT_TRUE(hj.ViewResults());
    EXPECT_EQ(dialogTitle, "Просмотр результатов команды оптимизации методом Хука-Дживса");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->RowCount(), 2);
    EXPECT_EQ(shown[0]->Cell(1, 1), 4);
    EXPECT_EQ(shown[0]->Cell(2, 1), -4);
    EXPECT_EQ(shown[0]->Cell(3, 1), 0.01);

    // The complex method without sensor values for a point: zeros there.
    dmsComOptimizeComplex complex;
    complex.inputNames = {"a"};
    complex.inputUnits = {""};
    complex.points = {{1}, {2}};
    complex.outputNames = {"s1", "s2"};
    complex.outputUnits = {"", ""};
    complex.sensorHistory = {{5, 6}};
    complex.objectiveHistory = {1, 0.5};
    complex.criterionHistory = {0.1, 0.05};
    complex.constraintHistory = {0, 0};
    Tick({"s2", "Критерий выполнения ограничений"});
    ASSERT_TRUE(complex.ViewResults());
    EXPECT_EQ(dialogTitle, "Просмотр результатов команды комплексной оптимизации");
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1]->RowCount(), 2);
    EXPECT_EQ(shown[1]->Cell(1, 0), 6);
    EXPECT_EQ(shown[1]->Cell(1, 1), 0);
}

// The monitor of an optimisation names a parameter's unit as the command's result table does, by the unit text the
// command wrote ("[N/m]" for a stiffness, the model text's), where the values stand in that unit; where they do
// not (a multiple of it, or another unit system current), the label is left to the monitor, which writes the
// current system's unit of the values. The monitor wrote "[kg/s2]" beside the table's "[N/m]".
TEST_F(Viewers, AnOptimisationMonitorNamesTheUnitAsTheCommandWroteIt)
{
    const struct {
        const char* unitText;
        const char* system;
        const char* label;
        double shown;  // 1500 N/m (or 1500 m) in the current system's unit
    } cases[] = {
        {"[N/m]", "SI", "[N/m]", 1500}, {"[kN/m]", "SI", "", 1500}, {"[N/m]", "CGS", "", 1.5e6},  // g / s2
        {"m", "SI", "[m]", 1500},       {"m", "CGS", "", 1.5e5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unitText) + " in " + c.system);
        UseUnitSystem(c.system);
        dmsComOptimizeHookeJeeves hj;
        hj.inputNames = {"k"};
        hj.inputUnits = {c.unitText};
        hj.points = {{1500}};
        hj.sensorName = "s";
        hj.sensorUnit = "";
        hj.sensorValues = {3};
        hj.values = {3};
        hj.stepMeasures = {0.1};
        shown.clear();
        Tick({"k"});
        ASSERT_TRUE(hj.ViewResults());
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(shown[0]->ColumnCount(), 2);
        EXPECT_EQ(shown[0]->ColumnLabel(1), c.label);
        EXPECT_DOUBLE_EQ(shown[0]->Cell(1, 0), c.shown);
    }
}

TEST_F(Viewers, TheIdentificationDialogShowsFinalValuesAndOpensTheirGraphs)
{
    dmsComIdentification command;
    command.parameterRecords = {{"p", "cm", {0.2, 0.5}}, {"q", "m", {}}};
    FunctionComparisonRecord f;
    f.functionName = "ref";
    f.outputName = "y";
    f.argumentName = "t";
    f.outputUnit = "m";
    f.argumentUnit = "cm";
    f.lo = 0.1;
    f.hi = 0.3;
    FunctionComparisonRecord g = f;
    g.argumentUnit = "no unit";
    command.functionRecords = {f, g};
    command.valueRecords = {{"v", "v0", "cm", {0.01}, {}}};
    command.objectiveHistory = {3, 2.5};
    std::vector<std::vector<std::string>> cells;
    std::string title;
    vdwin::setModalHook([&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        for (const char* name : {"parameters", "functions", "values", "criteria"}) {
            auto* table = dialog.findChild<QTableWidget*>(name);
            EXPECT_NE(table, nullptr) << name;
            if (!table)
                continue;
            std::vector<std::string> texts;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (auto* button = qobject_cast<QPushButton*>(table->cellWidget(r, c)))
                        texts.push_back("<" + button->text().toStdString() + ">");
                    else
                        texts.push_back(table->item(r, c) ? table->item(r, c)->text().toStdString() : "");
                }
            cells.push_back(texts);
        }
        // The same graph twice: two windows.
        auto* parameters = dialog.findChild<QTableWidget*>("parameters");
        for (int i = 0; i < 2; ++i)
            qobject_cast<QPushButton*>(parameters->cellWidget(0, 1))->click();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(command.ViewResults());
    EXPECT_EQ(title, "Результаты выполнения команды идентификации - [*]");
    ASSERT_EQ(cells.size(), 4u);
    // A final value of 0.5 m with the text "cm": 50 cm; an empty history leaves the cell empty.
    EXPECT_EQ(cells[0], (std::vector<std::string>{"p", "<Посмотреть>", "50.000000 cm", "q", "<Посмотреть>", ""}));
    // Bounds in the argument's unit, without it; a text that is no unit leaves them as stored.
    EXPECT_EQ(cells[1], (std::vector<std::string>{"ref", "y", "t", "10.000000", "30.000000", "<Посмотреть>", "ref", "y",
                                                  "t", "0.100000", "0.300000", "<Посмотреть>"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"v0", "1.000000 cm", "v", ""}));
    EXPECT_EQ(cells[3],
              (std::vector<std::string>{"Целевая функция", "<Посмотреть>", "2.500000", "Критерий оптимальности",
                                        "<Посмотреть>", "", "Критерий выполнения ограничений", "<Посмотреть>", ""}));
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[0]->RowCount(), 2);
    EXPECT_DOUBLE_EQ(shown[0]->Cell(1, 0), 20);
    EXPECT_DOUBLE_EQ(shown[1]->Cell(1, 1), 50);
}

TEST_F(Viewers, TheSweepViewersAskForTheirChoiceFirst)
{
    dmsComParametricSweep sweep;
    sweep.variedNames = {"a"};
    sweep.variedUnits = {""};
    sweep.valueLists = {{1, 2, 3, 4, 5}};
    sweep.outputNames = {"s1", "s2"};
    sweep.outputUnits = {"", ""};
    for (double a : sweep.valueLists[0]) {
        sweep.grid.push_back({a});
        sweep.finalOutputs.push_back({a * a, -a});
    }
    Tick({"s1", "s2"});
    ASSERT_TRUE(sweep.ViewFinalResults());
    EXPECT_EQ(dialogTitle, "Просмотр конечных результатов команды параметрического анализа");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->ColumnCount(), 3);
    ASSERT_EQ(shown[0]->RowCount(), 5);
    EXPECT_EQ(shown[0]->ColumnName(1), "s1");
    EXPECT_EQ(shown[0]->Cell(1, 3), 16);
    EXPECT_EQ(shown[0]->Cell(2, 4), -5);
    // Without recorded trajectories the display gets an empty list.
    Tick({"s1"});
    ASSERT_TRUE(sweep.ViewTrajectories());
    EXPECT_EQ(dialogTitle, "Просмотр параметров траектории команды параметрического анализа");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles.size(), 2u);
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(sweep.ViewFinalResults());
    EXPECT_FALSE(sweep.ViewTrajectories());
}

}  // namespace
