/*
 * Turns the stored results of analysis commands into tables and graphs. A typical viewer copies
 * what the command holds into a plain record, asks in a dialog which part to show, builds a table
 * from the record and the answer, and hands that table to a new monitor; the identification viewer
 * instead fills a modal dialog whose buttons open the graphs. RegisterCommandViewers ties it
 * together: it files viewers under a name for their command class, and binds popup-menu numbers to
 * methods of the selected object's class. It has to run before a menu number or viewer name can
 * lead anywhere.
 */
#include "shell/results/CommandViewers.h"

#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <optional>

#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "flexbody/dmsFlexBody.h"
#include "model/core/CoreServices.h"
#include "model/tables/Table.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/QtBridge.h"
#include "shell/results/ExposureGraphs.h"
#include "shell/results/FlexModeViewer.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/NormalModesViewer.h"
#include "shell/results/ResponseDialogs.h"
#include "shell/results/ResultTableDisplay.h"
#include "shell/results/ResultUnits.h"
#include "shell/results/SelectionDialogs.h"
#include "shell/results/SensitivityViewer.h"
#include "shell/results/SweepTables.h"
#include "shell/vdManager_5s.h"

namespace vdresp {
namespace {

// Model names arrive in the code page, while literals in this source are UTF-8. This goes from the
// code page to Qt; fromUtf8 is the opposite step for literals that are joined to model names.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

QString printed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return QString::fromLatin1(buffer);
}

Unit unitOf(const std::string& text)
{
    Unit unit;
    // The unit is reset after a failed parse, so that whatever parseUnit had written before it
    // gave up is not used.
    if (!parseUnit(unit, text))
        unit = Unit{};
    return unit;
}

std::string fullName(const dmsPassport& command) { return FullDottedName(&command); }

// Ownership passes through the vector to the monitor. The vector is filled by push_back because a
// unique_ptr cannot be copied out of an initializer list. The constant true lets callers return
// this call directly as their own success.
bool showOne(std::unique_ptr<TableD> table, const std::string& title)
{
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(std::move(table));
    ShowTablesInNewMonitor(std::move(tables), title);
    return true;
}

}  // namespace

// ---- the nonlinear-vibration command ----

VibrationVisData VisDataOf(const dmsComNonlinearVibration& command)
{
    // The record is a copy, so it stays unchanged while a dialog is open. Names, magnitudes,
    // phases and both unit lists share one index, the sensor's position in OutputNames.
    VibrationVisData data;
    data.names = command.OutputNames();
    data.magnitudes = command.AmplitudeRatios();
    data.phases = command.PhaseDifferences();
    // Names set the length of the parallel lists. With 3 names and 2 magnitude lists the third
    // sensor gets an empty list, and surplus lists are dropped, so indexing by a sensor number
    // stays in range.
    data.magnitudes.resize(data.names.size());
    data.phases.resize(data.names.size());
    Unit radian;
    parseUnit(radian, "rad");
    for (std::size_t k = 0; k < data.names.size(); ++k) {
        const auto& texts = command.AmplitudeUnitTexts();
        // A sensor beyond the end of the unit texts still pushes an entry; skipping it would shift
        // the units of the sensors after it.
        data.magnitudeUnits.push_back(unitOf(k < texts.size() ? texts[k] : std::string()));
        data.phaseUnits.push_back(radian);
    }
    // The frequencies analysed so far: a run that failed leaves the later ones without values.
    std::size_t analysed = 0;
    // The longest magnitude list decides how many frequencies count as analysed; phases are not
    // consulted. With lists of 6, 6 and 0 values the result is 6.
    for (const auto& values : data.magnitudes)
        analysed = std::max(analysed, values.size());
    const std::vector<double>& all = command.RunFrequencies();
    // The smaller of the two counts keeps the end iterator inside the list: 10 run frequencies
    // with 6 analysed keep the first 6, and 6 analysed with only 4 frequencies keep 4.
    data.frequencies.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(analysed, all.size())));
    return data;
}

SensorRunRecord RunRecordOf(const dmsComNonlinearVibration& command)
{
    // Copies the recorded runs, with times and frequencies sharing the run number as their index.
    SensorRunRecord record;
    record.functionName = command.InputName();
    record.functionUnitText = command.InputUnitText();
    record.sensorNames = command.OutputNames();
    record.sensorUnitTexts = command.OutputUnitTexts();
    record.times = command.FrameTimes();
    record.functionValues = command.InputHistories();
    record.sensorValues = command.OutputHistories();
    const std::vector<double>& all = command.RunFrequencies();
    // A run is listed only if it has both a frequency and a time list. With 8 frequencies and 5
    // time lists, 5 frequencies are kept.
    record.frequencies.assign(all.begin(),
                              all.begin() + static_cast<std::ptrdiff_t>(std::min(record.times.size(), all.size())));
    // This covers the opposite case: 5 frequencies and 7 time lists leave 5 time lists. After it
    // both lists have the same length, which is what makes a run number chosen from the
    // frequencies valid for the times too.
    record.times.resize(record.frequencies.size());
    return record;
}

// The amplitude or the phase response: the sensors and the form chosen in the format's dialog, the table built
// from them shown under the command's name and the title.
bool ShowChosenResponse(dmsComNonlinearVibration& command,
                        std::optional<ResponseFormat> (*askFormat)(const VibrationVisData&, QWidget*),
                        std::unique_ptr<TableD> (*buildTable)(const VibrationVisData&, const ResponseFormat&),
                        const char* title)
{
    // The two callers differ only in the dialog function, the builder function and the title,
    // which come in as plain function pointers. The outcome is false without results, on a
    // cancelled dialog or when the builder returns no table.
    if (!command.HasResults())
        return false;
    // The same copy serves the dialog, the count of chosen sensors and the builder, so a position
    // in the mask means the same sensor in all three.
    const VibrationVisData data = VisDataOf(command);
    const auto format = askFormat(data, nullptr);
    if (!format)
        return false;
    // No sensor chosen: nothing to show, which is no failure.
    if (ChosenCount(format->mask, data.names.size()) == 0)
        return true;
    std::unique_ptr<TableD> table = buildTable(data, *format);
    if (!table)
        return false;
    return showOne(std::move(table), fullName(command) + fromUtf8(title));
}

bool ShowNonlinearAmplitudeResponse(dmsComNonlinearVibration& command)
{
    return ShowChosenResponse(command, &AskAmplitudeResponseFormat, &BuildAmplitudeTable,
                              "- Амплитудно-частотная характеристика");
}

bool ShowPhaseResponse(dmsComNonlinearVibration& command)
{
    return ShowChosenResponse(command, &AskPhaseResponseFormat, &BuildPhaseTable, "- Фазо-частотная характеристика");
}

bool ShowAmplitudePhaseResponse(dmsComNonlinearVibration& command)
{
    if (!command.HasResults())
        return false;
    const VibrationVisData data = VisDataOf(command);
    // Exactly one sensor is picked here, since amplitude and phase are shown for a single output.
    // An empty optional is a cancelled dialog, so there is no separate case for an empty selection
    // as in the mask-based viewers.
    const auto sensor = AskAmplitudePhaseSensor(data);
    if (!sensor)
        return false;
    // The index counts in data.names, the list the dialog was given, and serves both the builder
    // and the title.
    const auto s = static_cast<std::size_t>(*sensor);
    std::unique_ptr<TableD> table = BuildAmplitudePhaseTable(data, s);
    if (!table)
        return false;
    return showOne(std::move(table),
                   fullName(command) + " -" + data.names[s] + fromUtf8("- амплитудно-фазовая характеристика"));
}

bool ShowSensorGraphs(dmsComNonlinearVibration& command)
{
    if (!command.HasResults())
        return false;
    const SensorRunRecord record = RunRecordOf(command);
    // The dialog gets only names, units and frequencies, without the histories. The frequencies
    // are those already trimmed by RunRecordOf, so the run it returns is a valid index into
    // record.frequencies and record.times.
    NonlinearVibrationRuns runs;
    runs.functionName = record.functionName;
    runs.functionUnitText = record.functionUnitText;
    runs.frequencies = record.frequencies;
    runs.sensorNames = record.sensorNames;
    // The answer is a pair: the number of the run, and a mask over the excitation and the sensors
    // together. The excitation is why the count below uses one more place than there are sensor
    // names: 4 sensors need 5 places.
    const auto choice = AskSensorGraphsAtFrequency(runs);
    if (!choice)
        return false;
    // Neither the excitation nor a sensor chosen: nothing to show, which is no failure.
    if (ChosenCount(choice->second, record.sensorNames.size() + 1) == 0)
        return true;
    const auto r = static_cast<std::size_t>(choice->first);
    std::unique_ptr<TableD> table = BuildSensorGraphTable(record, r, choice->second);
    if (!table)
        return false;
    // The frequency becomes part of the title, so that monitors opened for different runs of one
    // command can be told apart.
    char frequency[64];
    std::snprintf(frequency, sizeof frequency, "%f", record.frequencies[r]);
    return showOne(std::move(table),
                   fullName(command) + fromUtf8("- графики датчиков (") + frequency + fromUtf8(" [Гц])"));
}

// ---- the iterating commands ----

IterationRecord IterationRecordOf(const dmsComBoundaryProblem& command)
{
    // The first group holds the inputs the command varied and the second the outputs it obtained,
    // with one list of values per iteration. The series are single numbers per iteration.
    IterationRecord record;
    record.firstNames = command.inputNames;
    record.firstUnits = command.inputUnits;
    record.firstValues = command.points;
    record.secondNames = command.outputNames;
    record.secondUnits = command.outputUnits;
    record.secondValues = command.outputHistory;
    // Labels and series are matched by position only, so an entry added to or moved in one list
    // needs the same change in the other.
    record.seriesLabels = {fromUtf8("Норма невязки"), fromUtf8("Относительная погрешность")};
    record.series = {command.residualNorms, command.stepNorms};
    return record;
}

IterationRecord IterationRecordOf(const dmsComOptimizeComplex& command)
{
    IterationRecord record;
    record.firstNames = command.inputNames;
    record.firstUnits = command.inputUnits;
    record.firstValues = command.points;
    record.secondNames = command.outputNames;
    record.secondUnits = command.outputUnits;
    // A point the command holds no sensor values for shows zeros.
    for (std::size_t k = 0; k < command.points.size(); ++k) {
        // Both a missing list and an empty one end up as zeros, one per output name. With 5
        // points, 3 stored lists and 2 outputs, the fourth and fifth entries become two zeros
        // each. The padding gives secondValues as many entries as there are points.
        std::vector<double> values =
            k < command.sensorHistory.size() ? command.sensorHistory[k] : std::vector<double>();
        if (values.empty())
            values.assign(command.outputNames.size(), 0.0);
        record.secondValues.push_back(std::move(values));
    }
    // Three labels for the three histories below, in the same order: objective, criterion,
    // constraints.
    record.seriesLabels = {fromUtf8("Значения целевой функции"), fromUtf8("Критерий оптимальности"),
                           fromUtf8("Критерий выполнения ограничений")};
    record.series = {command.objectiveHistory, command.criterionHistory, command.constraintHistory};
    return record;
}

IterationRecord IterationRecordOf(const dmsComOptimizeHookeJeeves& command)
{
    IterationRecord record;
    record.firstNames = command.inputNames;
    record.firstUnits = command.inputUnits;
    record.firstValues = command.points;
    // This command has a single sensor, so its name and unit are wrapped into lists of one to fit
    // the record that the other two commands fill with several outputs.
    record.secondNames = {command.sensorName};
    record.secondUnits = {command.sensorUnit};
    // Each number likewise becomes a list of one: 3.0 and 2.5 turn into two iterations holding one
    // value apiece.
    for (double value : command.sensorValues)
        record.secondValues.push_back({value});
    record.seriesLabels = {fromUtf8("Значения целевой функции"), fromUtf8("Критерий оптимальности")};
    record.series = {command.values, command.stepMeasures};
    return record;
}

bool ViewIterationResults(const IterationRecord& record, const std::string& dialogTitle,
                          const std::string& monitorTitle)
{
    // The two titles differ in encoding: the dialog title is read as UTF-8, while monitorTitle is
    // passed on as it comes, and the callers give it the code-page text of fullName. The ticks
    // refer to the entries of ChoiceList, so they are only meaningful together with this same
    // record.
    const auto ticked = AskResultData(QString::fromStdString(dialogTitle), record.ChoiceList());
    if (!ticked)
        return false;
    // The builder's table is a temporary that lives until the end of this statement and is lent to
    // the monitor call by reference; ownership is not handed over as it is in showOne.
    ShowTableInNewMonitor(*BuildIterationResultTable(record, *ticked), monitorTitle);
    return true;
}

// ---- the identification command ----

std::optional<double> FinalValue(const std::vector<double>& values)
{
    // An empty optional keeps a missing value apart from a real zero. The test must come first,
    // because back() on an empty vector is undefined.
    if (values.empty())
        return std::nullopt;
    return values.back();
}

namespace {

// Adds a titled group holding a read-only table to the dialog and returns that table for filling.
// The group belongs to the dialog and the table to the group, so the returned pointer is not to be
// deleted and is valid only as long as the dialog. The object name makes the table findable from
// outside.
QTableWidget* addTable(QDialog& dialog, QVBoxLayout& layout, const char* group, const char* objectName, int rows,
                       const QStringList& headers)
{
    auto* box = new QGroupBox(QString::fromUtf8(group), &dialog);
    auto* inner = new QVBoxLayout(box);
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), box);
    table->setObjectName(QString::fromLatin1(objectName));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStyleSheet(ResultTableHeaderStyle());
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    inner->addWidget(table);
    layout.addWidget(box);
    return table;
}

void setText(QTableWidget& table, int row, int column, const QString& text)
{
    // The table takes ownership of the item and deletes an earlier one in the same cell.
    table.setItem(row, column, new QTableWidgetItem(text));
}

template <class Show>
void addButton(QTableWidget& table, int row, int column, Show show)
{
    // The button is also the context of the connection, so the handler is dropped together with
    // it. The handler is stored by value and runs after the filling loop has ended; what it
    // captures must therefore be copies and not references to loop variables.
    auto* button = new QPushButton(QStringLiteral("Посмотреть"), &table);
    QObject::connect(button, &QPushButton::clicked, button, show);
    table.setCellWidget(row, column, button);
}

// The final value in the unit of its text, a blank and the text; empty without a value.
QString finalCell(const std::vector<double>& values, const std::string& unitText, bool withUnit)
{
    // An empty history gives an empty cell, without even the unit text.
    const auto last = FinalValue(values);
    if (!last)
        return {};
    // Histories are kept in SI and converted for display: with a unit worth 0.001 SI, a last value
    // of 0.5 is printed as 500.000000, followed by a blank and the unit text when withUnit is set.
    QString text = printed(convertFromSI(unitText, *last));
    if (withUnit)
        text += QLatin1Char(' ') + qt(unitText);
    return text;
}

}  // namespace

bool ViewIdentificationResults(const dmsComIdentification& command)
{
    // The dialog lives on the stack and owns all widgets created below, so they disappear when the
    // function returns. The four tables are filled completely before the dialog is run.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("IdentificationResults"));
    dialog.setWindowTitle(QStringLiteral("Результаты выполнения команды идентификации - ") + qt(fullName(command)));
    auto* layout = new QVBoxLayout(&dialog);

    // Rows follow the records: row i shows record i, and the row count is fixed from the list's
    // size when the table is made.
    const auto& parameters = command.parameterRecords;
    QTableWidget* table = addTable(dialog, *layout, "Входные (идентифицируемые) параметры", "parameters",
                                   static_cast<int>(parameters.size()),
                                   {QStringLiteral("Имя параметра"), QStringLiteral("Эволюция значения параметра"),
                                    QStringLiteral("Конечное значение параметра")});
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int r = static_cast<int>(i);
        setText(*table, r, 0, qt(parameters[i].name));
        // The whole history is copied for the button, so a click does not reach back into the
        // command's records.
        ParameterHistory history{parameters[i].name, parameters[i].unit, parameters[i].history};
        // The table is built anew at each click, so a graph that was closed can be opened again
        // while the dialog stays up.
        addButton(*table, r, 1, [history] {
            ShowTableInNewMonitor(*BuildParameterIterationTable(history), IterationGraphTitle(history.name));
        });
        setText(*table, r, 2, finalCell(parameters[i].history, parameters[i].unit, true));
    }

    const auto& functions = command.functionRecords;
    table =
        addTable(dialog, *layout, "Выходные характеристики  - функции", "functions", static_cast<int>(functions.size()),
                 {QStringLiteral("Эталонная характеристика"), QStringLiteral("Расчетная характеристика"),
                  QStringLiteral("Аргумент"), QStringLiteral("Левая граница"), QStringLiteral("Правая граница"),
                  QStringLiteral("Сравнение")});
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const int r = static_cast<int>(i);
        const FunctionComparisonRecord& f = functions[i];
        setText(*table, r, 0, qt(f.functionName));
        setText(*table, r, 1, qt(f.outputName));
        setText(*table, r, 2, qt(f.argumentName));
        // Both bounds are converted with the argument's unit and not the output's, because they
        // limit the range of the argument over which the two functions are compared.
        setText(*table, r, 3, printed(convertFromSI(f.argumentUnit, f.lo)));
        setText(*table, r, 4, printed(convertFromSI(f.argumentUnit, f.hi)));
        // The fields are filled by position. Names come first, then the unit of the output before
        // the unit of the argument, then the data in the order reference, output, argument.
        // Neighbours have the same type, so a swapped pair would compile and only show up as a
        // wrong graph.
        CharacteristicComparison comparison{f.functionName, f.outputName, f.argumentName, f.outputUnit,
                                            f.argumentUnit, f.reference,  f.output,       f.argument};
        addButton(*table, r, 5, [comparison] {
            ShowTableInNewMonitor(*BuildReferenceComparisonTable(comparison), ComparisonGraphTitle(comparison));
        });
    }

    const auto& values = command.valueRecords;
    table = addTable(
        dialog, *layout, "Выходные характеристики  - значения", "values", static_cast<int>(values.size()),
        {QStringLiteral("Эталонная характеристика (имя)"), QStringLiteral("Эталонная характеристика (значение)"),
         QStringLiteral("Расчетная характеристика (имя)"), QStringLiteral("Расчетная характеристика (значение)")});
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int r = static_cast<int>(i);
        setText(*table, r, 0, qt(values[i].referenceName));
        // The reference and the computed value are both printed in the output's unit, which makes
        // the two columns directly comparable.
        setText(*table, r, 1, finalCell(values[i].reference, values[i].outputUnit, true));
        setText(*table, r, 2, qt(values[i].outputName));
        setText(*table, r, 3, finalCell(values[i].computed, values[i].outputUnit, true));
    }

    table = addTable(dialog, *layout, "Характеристики оптимальности", "criteria", 3,
                     {QStringLiteral("Имя характеристики"), QStringLiteral("Эволюция значения характеристики"),
                      QStringLiteral("Итоговое значение")});
    // Pairs a caption with a pointer to the command's own history, so nothing is copied here. The
    // three entries must agree with the row count of 3 passed to addTable and with the loop bound
    // below.
    const std::pair<const char*, const std::vector<double>*> criteria[] = {
        {"Целевая функция", &command.objectiveHistory},
        {"Критерий оптимальности", &command.criterionHistory},
        {"Критерий выполнения ограничений", &command.constraintHistory}};
    for (int r = 0; r < 3; ++r) {
        setText(*table, r, 0, QString::fromUtf8(criteria[r].first));
        // Here the history is copied, because the button's handler must hold its own data.
        ValueHistory history{fromUtf8(criteria[r].first), *criteria[r].second};
        addButton(*table, r, 1, [history] {
            ShowTableInNewMonitor(*BuildValueIterationTable(history), IterationGraphTitle(history.name));
        });
        // The criteria carry no unit, so the unit text is left empty and withUnit is false;
        // otherwise a trailing blank would follow the number.
        setText(*table, r, 2, finalCell(*criteria[r].second, {}, false));
    }
    // The call returns only once the dialog has been closed, and the dialog's own result does not
    // matter: viewing counts as success.
    vdwin::runModal(dialog);
    return true;
}

// ---- the parametric sweep ----

bool ViewSweepFinalResults(const dmsComParametricSweep& command)
{
    // Functions are picked from the outputs and the argument from the varied parameters. The
    // returned argument is a position in variedNames, and the mask refers to outputNames.
    const FunctionAndArgument choice =
        AskFunctionAndArgumentSensors(QStringLiteral("Просмотр конечных результатов команды параметрического анализа"),
                                      command.outputNames, command.variedNames);
    // A negative argument means that none was selected. It has to be caught before the cast below,
    // where -1 would become a huge index.
    if (!choice.ok || choice.argument < 0)
        return false;
    std::unique_ptr<TableD> table =
        BuildSweepFinalTable(command, static_cast<std::size_t>(choice.argument), choice.mask);
    // A parameter without values gives no table.
    if (!table)
        return false;
    ShowTableInNewMonitor(*table, fullName(command));
    return true;
}

bool ViewSweepTrajectories(const dmsComParametricSweep& command)
{
    // Time is put in front of the outputs, so the argument's index is shifted by one: with outputs
    // a and b, index 0 is the time, 1 is a and 2 is b. The mask of functions still counts in
    // outputNames without a shift.
    std::vector<std::string> arguments{"time"};
    arguments.insert(arguments.end(), command.outputNames.begin(), command.outputNames.end());
    const FunctionAndArgument choice =
        AskFunctionAndArgumentSensors(QStringLiteral("Просмотр параметров траектории команды параметрического анализа"),
                                      command.outputNames, arguments);
    if (!choice.ok || choice.argument < 0)
        return false;
    // The builder returns a list of tables and all of them go to one call, under the command's
    // name. Its content is not examined, so an accepted choice gives true.
    ShowTablesInNewMonitor(BuildSweepTrajectoryTables(command, static_cast<std::size_t>(choice.argument), choice.mask),
                           fullName(command));
    return true;
}

// ---- registration ----

namespace {

template <class Command>
Command* commandOf(dmsPassport* object)
{
    // Finds the command behind a menu object: the object itself if it has the wanted class,
    // otherwise its target. Only one step is followed, so a target of a target is not resolved.
    if (!object)
        return nullptr;
    if (auto* command = dynamic_cast<Command*>(object))
        return command;
    // A null target needs no test, since dynamic_cast turns a null pointer into null.
    return dynamic_cast<Command*>(object->GetTarget());
}

// Stores a viewer under a name. The registry deals in the base class dmsCommand, so the wrapper
// casts back to the class the viewer needs and reports false for a command of another class
// instead of calling the viewer.
template <class Command, class Operation>
void registerViewer(const char* name, Operation operation)
{
    command_viewers::RegisterResultViewer(name, [operation](dmsCommand& command) {
        auto* typed = dynamic_cast<Command*>(&command);
        return typed && operation(*typed);
    });
}

template <class Command, class Operation>
void seam(int id, Operation operation)
{
    // The object is resolved at the moment of the menu click, not at registration. The first
    // argument is ignored, because each handler is bound to one number already. If commandOf finds
    // no suitable command, the answer is false and the operation is not run.
    objmenu::SetCommandSeam(id, [operation](int, dmsPassport* object) {
        Command* command = commandOf<Command>(object);
        return command && operation(*command);
    });
}

// 1067, 1068, 1072, 1073: the values the command found go into the model once.
template <class Command>
void applySeam(int id)
{
    seam<Command>(id, [](Command& command) {
        // A result that is already in the model is not written again; the second click gives false
        // without a message.
        if (command.ResultApplied())
            return false;
        // The message is flushed before ApplyResult runs, so it stands in the log ahead of
        // anything that the application itself reports.
        logError(2, 103);
        flushMessages();
        // Only a successful application marks the project as modified. Without a current manager
        // there is nothing to mark, and the result is returned all the same.
        const bool applied = command.ApplyResult();
        if (applied)
            if (vdManager_5s* manager = vdManager_5s::Current())
                manager->SetModified(true);
        return applied;
    });
}

}  // namespace

void RegisterCommandViewers()
{
    // The string is the key of the viewer and not a C++ reference, so renaming a method is not
    // noticed by the compiler here. The key and the function may differ in name, as they do on
    // this line.
    registerViewer<dmsComNonlinearVibration>("dmsComNonlinearVibration::ShowAmplitudeResponse",
                                             &ShowNonlinearAmplitudeResponse);
    registerViewer<dmsComNonlinearVibration>("dmsComNonlinearVibration::ShowPhaseResponse", &ShowPhaseResponse);
    registerViewer<dmsComNonlinearVibration>("dmsComNonlinearVibration::ShowAmplitudePhaseResponse",
                                             &ShowAmplitudePhaseResponse);
    registerViewer<dmsComNonlinearVibration>("dmsComNonlinearVibration::ShowSensorGraphs", &ShowSensorGraphs);
    // The iterating commands need a lambda, because the shared viewer takes a record and two
    // titles instead of the command. The record is made at the time of viewing, so it reflects the
    // latest run.
    registerViewer<dmsComBoundaryProblem>("dmsComBoundaryProblem::ViewResults", [](dmsComBoundaryProblem& c) {
        return ViewIterationResults(IterationRecordOf(c), "Просмотр результатов команды краевой задачи", fullName(c));
    });
    registerViewer<dmsComOptimizeComplex>("dmsComOptimizeComplex::ViewResults", [](dmsComOptimizeComplex& c) {
        return ViewIterationResults(IterationRecordOf(c), "Просмотр результатов команды комплексной оптимизации",
                                    fullName(c));
    });
    registerViewer<dmsComOptimizeHookeJeeves>(
        "dmsComOptimizeHookeJeeves::ViewResults", [](dmsComOptimizeHookeJeeves& c) {
            return ViewIterationResults(IterationRecordOf(c),
                                        "Просмотр результатов команды оптимизации методом Хука-Дживса", fullName(c));
        });
    registerViewer<dmsComIdentification>("dmsComIdentification::ViewResults", &ViewIdentificationResults);
    registerViewer<dmsComParametricSweep>("dmsComParametricSweep::ViewFinalResults", &ViewSweepFinalResults);
    registerViewer<dmsComParametricSweep>("dmsComParametricSweep::ViewTrajectories", &ViewSweepTrajectories);
    // The sensitivity viewers return a pointer, which is reduced to the yes or no the registry
    // expects: null means that nothing was shown.
    registerViewer<dmsComSensitivity>("dmsComSensitivity::ViewResults",
                                      [](dmsComSensitivity& c) { return ViewSensitivityResults(c) != nullptr; });
    registerViewer<dmsComSensitivityHC>("dmsComSensitivityHC::ViewResults",
                                        [](dmsComSensitivityHC& c) { return ViewHypercubeResults(c) != nullptr; });
    // The key names the base command class, while the cast is made to dmsComNormalModesUser; a
    // command that is not of that class gives false.
    registerViewer<dmsComNormalModesUser>("dmsComNormalModes::ShowModeAnimation", &ShowModeAnimation);

    // The popup menu's commands call the operations of the command classes.
    seam<dmsComNonlinearVibration>(1057, [](dmsComNonlinearVibration& c) { return c.ShowAmplitudeResponse(); });
    // The handlers call the method of the command, not the viewer function of this namespace, so
    // whatever the class does around its viewer is kept.
    seam<dmsComNonlinearVibration>(1058, [](dmsComNonlinearVibration& c) { return c.ShowPhaseResponse(); });
    seam<dmsComNonlinearVibration>(1059, [](dmsComNonlinearVibration& c) { return c.ShowAmplitudePhaseResponse(); });
    seam<dmsComNonlinearVibration>(1060, [](dmsComNonlinearVibration& c) { return c.ShowSensorGraphs(); });
    seam<dmsComBoundaryProblem>(1061, [](dmsComBoundaryProblem& c) { return c.ViewResults(); });
    seam<dmsComOptimizeHookeJeeves>(1062, [](dmsComOptimizeHookeJeeves& c) { return c.ViewResults(); });
    seam<dmsComOptimizeComplex>(1063, [](dmsComOptimizeComplex& c) { return c.ViewResults(); });
    seam<dmsComParametricSweep>(1064, [](dmsComParametricSweep& c) { return c.ViewFinalResults(); });
    // No viewer is registered above for this class; a menu number needs only the method.
    seam<dmsComMonteCarlo>(1065, [](dmsComMonteCarlo& c) { return c.ViewResults(); });
    seam<dmsComParametricSweep>(1066, [](dmsComParametricSweep& c) { return c.ViewTrajectories(); });
    // Viewing and applying have separate numbers for the same class: 1062 and 1067 here, 1063 and
    // 1068, 1071 and 1072, 1061 and 1073.
    applySeam<dmsComOptimizeHookeJeeves>(1067);
    applySeam<dmsComOptimizeComplex>(1068);
    seam<dmsComSensitivity>(1069, [](dmsComSensitivity& c) { return c.ViewResults(); });
    seam<dmsComSensitivityHC>(1070, [](dmsComSensitivityHC& c) { return c.ViewResults(); });
    seam<dmsComIdentification>(1071, [](dmsComIdentification& c) { return c.ViewResults(); });
    applySeam<dmsComIdentification>(1072);
    applySeam<dmsComBoundaryProblem>(1073);
    seam<dmsComNormalModesUser>(1074, [](dmsComNormalModesUser& c) { return c.ShowFrequencyTable(); });
    seam<dmsComNormalModesUser>(1075, [](dmsComNormalModesUser& c) { return c.ShowModeAnimation(); });
    seam<dmsComVibration>(1076, [](dmsComVibration& c) { return c.ShowAmplitudeResponse(); });
    // The exposure graphs of the three axes.
    for (int axis = 0; axis < 3; ++axis)
        objmenu::SetCommandSeam(10039 + axis, [axis](int, dmsPassport* object) {
            // Only the exposure sensors of a person (4107) and of a vehicle (4108) have these graphs.
            if (!object || (object->MethodCode() != 4107 && object->MethodCode() != 4108))
                return false;
            // The axis is captured by value, giving 0, 1 and 2 for 10039, 10040 and 10041; a
            // reference to the loop variable would dangle by the time of the click. The call
            // returns nothing, so the handler reports true even if the dialog decides not to open.
            OpenExposureGraphDialog(object, axis);
            return true;
        });
    // The forms of a flexible body: a body whose viewer is open keeps that one.
    seam<dmsFlexBody>(10062, [](dmsFlexBody& body) {
        // The wrapper gives true because OpenModeViewer's outcome is not passed on.
        OpenModeViewer(&body);
        return true;
    });
}

}  // namespace vdresp
