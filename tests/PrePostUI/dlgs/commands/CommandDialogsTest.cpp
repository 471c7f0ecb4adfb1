// The analysis command dialogs opened from their commands' Edit through the editor registry on a model read from
// text; values typed into fields and cells, picks arriving as pickedObject; "Да" writes the model text (read
// back and reopened for the round trip), "Отмена" and a refused "Да" leave it byte-identical. Also the two item
// builders of the value-list fields and pictures of the dialogs.
#include <functional>
#include <tuple>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/BoundaryProblemDialog.h"
#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/commands/CommandListDialog.h"
#include "PrePostUI/dlgs/commands/ConditionDialog.h"
#include "PrePostUI/dlgs/commands/FrequencyElementDialog.h"
#include "PrePostUI/dlgs/commands/HookeJeevesDialog.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/commands/NonlinearVibrationDialog.h"
#include "PrePostUI/dlgs/commands/OptimizeComplexDialog.h"
#include "PrePostUI/dlgs/commands/ParametricSweepDialog.h"
#include "PrePostUI/dlgs/commands/PositionTraceDialog.h"
#include "PrePostUI/dlgs/commands/ReformsDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"
#include "PrePostUI/dlgs/commands/VibrationDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "PrePostUI/dlgs/tables/ConditionModel.h"
#include "PrePostUI/dlgs/tables/DistributionModel.h"
#include "PrePostUI/dlgs/tables/ModelString.h"
#include "PrePostUI/dlgs/tables/NameListModels.h"
#include "PrePostUI/dlgs/tables/ObjectiveModels.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "analysis/commands/CommandDeletion.h"
#include "base/Unit.h"
#include "analysis/commands/dmsComList.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "model/commands/dmsCommand.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/core/EditingServices.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/PendulumText.h"

namespace {

using namespace vd::window;

// The one QApplication of the process, made by the first call and shared by every later test. It
// is allocated and not deleted, so no destructor of it runs among the static objects at exit. It
// has to exist before any widget is constructed, which is why SetUp calls it first.
QApplication& App()
{
    // QApplication takes argc by reference and keeps using argc and argv for as long as it lives,
    // so both are static; as locals they would be gone once the first call returned.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The model that SetUp reads for each test. A statement may name only what stands above it, so the
// order of the lines is part of the data: late, lateRun, lateSensor and lateF stand below every
// command and serve as objects "defined after the command". The conditions hold, hold2, first and
// hold3 become rows 0 to 3 of the condition tables. The text ends with a line break, so tests
// append statements to it directly.
const std::string kModel =
    testmodels::Pendulum()
        .Extra("vector ex = vector(1, 0, 0);\n"
               "sensor x = bodyDisplacement(base, pivot, ex, arm, centre);\n"
               "sensor z = bodyDisplacement(base, pivot, axis, arm, centre);\n"
               "scalar f1 = 2 [Hz];\nscalar k = 1000 [N/m];\nscalar kLo = 500 [N/m];\n"
               "scalar kHi = 1500 [N/m];\nscalar runs = 3;\nscalar two = 2;\n"
               "string name = \"series.mcr\";\n")
        .Tail("command dyn = constRK4(0.05 [s], 0.01 [s]);\n"
              "command dyn2 = constRK4(0.05 [s], 0.01 [s]);\n"
              "reform r1 = changeTime(0.5 [s]);\n"
              "reform r2 = changeTime(1 [s]);\n"
              "reform r3 = changeTime(2 [s]);\n"
              "reform r4 = changeTime(3 [s]);\n"
              "com_mcarlo rk = uniform(k, kLo, kHi);\n"
              "condition hold = sensorValue(x, 0.1 [m], work = off:);\n"
              "condition hold2 = sensorValue(z, 0.2 [m], work = off:);\n"
              "condition first = reformBeforeConditions(r1, work = off:);\n"
              "condition hold3 = sensorValue(x, 0.3 [m], work = off:);\n"
              "scalar step = -0.05 [m];\n"
              "com_condition item = condValue(hold, step, dataType = totalIncrement:);\n"
              "command chg = condChange(list(item), outBeforeCommand = yes:, outAfterCommand = no:);\n"
              "command trc = posTrace(3, list(item), outCommand = dyn, traceResult = finalPosition:);\n"
              "list outs = list(x, z);\n"
              "scalar k0 = 800 [N/m];\nscalar sc = 1;\n"
              "variable dk = designVariable(k, k0, sc, lowerBound = kLo, upperBound = kHi);\n"
              "scalar rel = 1e-6;\nscalar iters = 50;\n"
              "command Hj = optimizeHookeJeeves(list(dk), x, minimum:, rel, iters, dyn);\n"
              "scalar dk2 = 100 [N/m];\nscalar nk = 3;\n"
              "scalar zmax = 0 [m];\nscalar zmin = -1 [m];\n"
              "constraint up = constraint(x, upperBound = zmax);\nlist cons = list(up);\n"
              "command Opt = optimizeComplex(NelderMead:, list(dk), list(x, z), list(sc, sc), "
              "list(minimum:, maximum:), rel, iters, dyn, constraint = list(up));\n"
              "scalar xt = 0.1 [m];\nscalar tx = 1e-7 [m];\n"
              "command Bp = boundaryProblem(list(dk), list(x), list(xt), list(tx), rel, iters, dyn, "
              "nRandPoints = nk, constraint = list(up));\n"
              "command Sweep1 = parametricSweep(list(k), list(k0), list(dk2), list(nk), "
              "outs, dyn);\n"
              "scalar f2 = 3 [Hz];\nscalar df = 0.5 [Hz];\n"
              "command vib = vibrationResponse(list(x), list(f1, f2), "
              "freqDamping = yesDamping:);\n"
              "command vibNamed = vibrationResponse(outs, list(f1));\n"
              "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
              "function drive(t[s]) = 1 [N] * F(#t, 0 [rad]);\n"
              "command nl = vibrationResponseNL(F, z, list(x), list(f2, f1), 60, dyn, "
              "startTime = 40);\n"
              "command shift = execReforms(list(r2));\n"
              "command series = sequence(list(dyn));\n"
              "command MC1 = MonteCarlo(runs, list(rk), list(x), name, dyn, "
              "calculations = list(two));\n"
              "reform late = changeTime(4 [s]);\n"
              "command lateRun = constRK4(0.05 [s], 0.01 [s]);\n"
              "sensor lateSensor = bodyDisplacement(base, pivot, ex, arm, centre);\n"
              "function lateF = abstract(\"\", list(\"s\"));\n")
        .Text();

// Fixture of the dialog tests. Each test starts from kModel in a new store, opens dialogs with
// Edit, types with Type or picks with emitPickedObject, then compares ModelText or goes on with
// Reopen. The store, the root, Read and Last come from CommandTest. Since kModel is shared, a
// changed line in it can alter row counts and expected texts in many tests at once.
class CommandDialogs : public CommandTest {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so a syntax error in kModel
    // shows up as one failed read with its message and not as many null objects.
    void SetUp() override
    {
        App();
        if (!eventHandler())
            setEventHandler(new EventHandler());
        CommandTest::SetUp();
        ASSERT_EQ(Read(kModel), 0) << Last();
        modeltext::InstallModelTextWriter();
        manager.MakeCurrent();
        flushMessages();
    }
    void TearDown() override
    {
        // The windows are gathered as QPointer before any is deleted, because one top-level window
        // may be owned by another, as a report window by its command dialog. Deleting the owner
        // takes the owned one along; its QPointer then reads null and the delete of null does
        // nothing, where a plain pointer would be deleted twice.
        std::vector<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CommandDialog*>(w) || qobject_cast<QDialog*>(w))
                open.emplace_back(w);
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        // Closed dialogs wait for deletion as posted events, and no event loop runs between tests.
        // Sending these events here destroys the dialogs while the model they were opened on still
        // exists, before the base class takes it down.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommandTest::TearDown();
    }
    std::string ModelText()
    {
        // Every "nothing was changed" check compares two results of this function byte by byte. It
        // writes from the current root, so after Reopen it speaks of the new model.
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    // A fresh store from the text.
    void Reopen(const std::string& text)
    {
        // The new store is constructed before the assignment destroys the former one. Pointers
        // obtained from Find earlier belong to the former store, so tests look their objects up
        // again after a call of Reopen.
        store = std::make_unique<dmsObjectStore>();
        // Made current explicitly once the former store is gone, so that the root and the objects
        // read below are created with the new store as the current one.
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        // A fatal assertion leaves only this helper and not the test that called it; the text is
        // printed with the failure so that the line the reader refused can be found.
        ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
    }
    // Gives null for a name that the store does not hold; the tests rely on that to show that a
    // command was deleted or renamed.
    dmsPassport* Find(const char* name) { return store->FindByName(name); }
    // Puts an object that stands after the command into the command's list (text cannot refer forward).
    void AppendToList(const char* command, const char* element)
    {
        // A command's slot 0 holds a wrapping list object, whose own slot 0 holds the dmsList with
        // the elements, hence the two steps. Writing at index Size() adds one element: a list of
        // one reform has two after the call.
        auto* items = dynamic_cast<dmsList*>(Find(command)->GetParamRaw(0)->GetParamRaw(0));
        ASSERT_NE(items, nullptr);
        items->SetElement(items->Size(), Find(element));
    }
    // Opens the command's dialog through the registry of the frame's editors.
    template <class D>
    D* Edit(dmsPassport* command, const char* commandClass)
    {
        // Walks the registry as the frame does, runs the factory registered for the class with an
        // empty closing callback, and then looks for the window that resulted. Nothing is returned
        // by the factory that could be used as the dialog, so it is searched among the top-level
        // windows. Callers check for null, which also comes with a recorded failure.
        for (const auto& [name, factory] : commandDialogFactories())
            if (name == commandClass) {
                factory(*static_cast<dmsCommand*>(command), {});
                // All three conditions are needed: the type picks the dialog class, visibility
                // leaves out dialogs that have closed but are not yet deleted, and the command
                // separates two dialogs of one class that are open on different commands.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->command() == command)
                        return d;
            }
        ADD_FAILURE() << "no dialog for " << commandClass;
        return nullptr;
    }
    static QString Details(CommandDialog* dialog)
    {
        // The report that a refused "Да" produced, or an empty string when no report window has
        // been made. It is also streamed into failure messages, where it tells why an accept was
        // refused.
        return dialog->errorDialog() ? dialog->errorDialog()->error()->toPlainText() : QString();
    }
    static void Type(QAbstractItemModel* model, int row, int column, const QString& text)
    {
        // Goes through setData with the edit role, the way a cell editor hands over its text. The
        // cell has to take the text, even an invalid one, which is then marked by its status; a
        // cell that refuses input fails here. The failure ends this helper only.
        ASSERT_TRUE(model->setData(model->index(row, column), text, Qt::EditRole));
    }

    // The frame and the manager are new for each test. Most tests need them only to be there; the
    // project-closing test sends broadcasts through the frame and points the manager at one store
    // or another.
    vdShell_0E frame;
    vdManager_5s manager;
};

// ---- value-list item builders

TEST_F(CommandDialogs, TheValueRangeBuilderGivesEachKindsText)
{
    // The kind box selects the form of the result: 0 gives rangeLg with a count, 1 gives range
    // with a step, 2 gives list of the table's values and 3 gives the single value. Start and end
    // serve both ranges, while the count and the step are separate fields of which only the one in
    // use is visible.
    dlgValueRange dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавить диапазон значений"));
    EXPECT_EQ(dialog.element()->currentIndex(), 0);
    EXPECT_EQ(dialog.nstep()->value(), 1);
    // isVisible is false for every child of a window that has not been shown, and the focus is
    // settled by events, so the dialog is shown and the events are processed before these checks.
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.start()->isVisible());
    EXPECT_TRUE(dialog.nstep()->isVisible());
    EXPECT_FALSE(dialog.step()->isVisible());
    EXPECT_FALSE(dialog.values()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.start());

    dialog.start()->setText(QStringLiteral("1"));
    dialog.end()->setText(QStringLiteral("1000"));
    dialog.nstep()->setValue(10);
    EXPECT_EQ(dialog.resultText(), QStringLiteral("rangeLg(1, 1000, 10)"));
    dialog.element()->setCurrentIndex(1);
    // The blanks around the start value are dropped when the range is put together: " 0 ", "5" and
    // "0.5" give range(0, 5, 0.5).
    dialog.start()->setText(QStringLiteral(" 0 "));
    dialog.end()->setText(QStringLiteral("5"));
    dialog.step()->setText(QStringLiteral("0.5"));
    EXPECT_EQ(dialog.resultText(), QStringLiteral("range(0, 5, 0.5)"));
    dialog.element()->setCurrentIndex(2);
    EXPECT_EQ(dialog.resultText(), QStringLiteral("list()"));
    // Values of the table are trimmed as well, and an empty last one still leaves its comma: "1",
    // " 2 " and "" give list(1, 2,). The builder does not check the values; it only forms the
    // text.
    dialog.valuesModel()->setTexts({QStringLiteral("1"), QStringLiteral(" 2 "), QString()});
    EXPECT_EQ(dialog.resultText(), QStringLiteral("list(1, 2,)"));
    dialog.element()->setCurrentIndex(3);
    // Unlike the other kinds, a single value is passed on exactly as typed, blanks included.
    dialog.value()->setText(QStringLiteral(" 7 "));
    EXPECT_EQ(dialog.resultText(), QStringLiteral(" 7 "));

    // Escape does nothing; Delete removes selected values even while the table is hidden.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // QDialog by itself rejects on Escape, so the dialog being visible afterwards shows that the
    // key is held back.
    EXPECT_TRUE(dialog.isVisible());
    // The kind is still 3 here, so the table of values is hidden; it keeps its selection model,
    // and Delete takes the first of the three values away.
    dialog.values()->selectionModel()->select(dialog.valuesModel()->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&dialog, Qt::Key_Delete);
    EXPECT_EQ(dialog.valuesModel()->texts().size(), 2u);

    // "Добавить" sets the append mode, "Заменить все" leaves it off.
    EXPECT_FALSE(dialog.appendMode());
    // Closing by the append button does two things that the caller needs: it sets the mode that
    // combinedListText later takes as its append argument, and it ends the dialog as accepted.
    dialog.closeAndAppendResult();
    EXPECT_TRUE(dialog.appendMode());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CommandDialogs, ListFieldsTakeTheBuiltItem)
{
    // Expected joins of a field's text with a built item X. Normally ", " goes between them; a
    // text that already ends in a comma, blanks after it ignored, gets X directly, so "1, 2,  "
    // gives "1, 2,  X". Only a truly empty text yields X alone: two blanks count as text and give
    // "  , X". Without append the old text is replaced whole.
    const struct {
        const char* current;
        bool append;
        const char* result;
    } cases[] = {
        {"1, 2", true, "1, 2, X"}, {"1, 2,", true, "1, 2,X"}, {"1, 2,  ", true, "1, 2,  X"},   {"", true, "X"},
        {"  ", true, "  , X"},     {"1, 2", false, "X"},      {"10 [Hz]", true, "10 [Hz], X"},
    };
    // Each failure prints the field text of its case, as all cases share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(combinedListText(QString::fromUtf8(c.current), QStringLiteral("X"), c.append),
                  QString::fromUtf8(c.result))
            << c.current;
}

// The frequency builder has the same four kinds as the value range builder, but every number
// leaves it with a unit: the one typed with it, or else the one chosen in the unit box.
TEST_F(CommandDialogs, TheFrequencyBuilderGivesValuesTheirUnits)
{
    dlgVibrationFrequency dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавить элемент в список частот"));
    ASSERT_EQ(dialog.units()->count(), 3);
    EXPECT_EQ(dialog.units()->itemText(0), QStringLiteral("Hz"));
    EXPECT_EQ(dialog.units()->itemText(1), QStringLiteral("kHz"));
    EXPECT_EQ(dialog.units()->itemText(2), QStringLiteral("MHz"));
    // With Hz chosen, "1" and "1000" become 1 [Hz] and 1000 [Hz]. The count 10 is a number of
    // points and gets no unit.
    dialog.start()->setText(QStringLiteral("1"));
    dialog.end()->setText(QStringLiteral("1000"));
    dialog.nstep()->setValue(10);
    EXPECT_EQ(dialog.resultText(), QStringLiteral("rangeLg(1 [Hz], 1000 [Hz], 10)"));
    dialog.element()->setCurrentIndex(1);
    // A unit typed in the field wins over the unit box. Start and end keep kHz while the bare step
    // 1 takes the chosen Hz, so one range can mix units.
    dialog.start()->setText(QStringLiteral("5 [kHz]"));
    dialog.end()->setText(QStringLiteral("10 [kHz]"));
    dialog.step()->setText(QStringLiteral("1"));
    EXPECT_EQ(dialog.resultText(), QStringLiteral("range(5 [kHz], 10 [kHz], 1 [Hz])"));
    // An empty field still receives its unit, which leaves " [Hz]" in the text. The builder forms
    // text only; the empty number is kept visible in place and not replaced by a zero.
    dialog.start()->clear();
    EXPECT_EQ(dialog.resultText(), QStringLiteral("range( [Hz], 10 [kHz], 1 [Hz])"));
    dialog.element()->setCurrentIndex(3);
    // A typed unit is also put into the usual form: "2.5[MHz]" comes out with one blank before the
    // bracket.
    dialog.value()->setText(QStringLiteral("2.5[MHz]"));
    EXPECT_EQ(dialog.resultText(), QStringLiteral("2.5 [MHz]"));
    // The box now says kHz, and the bare 50 follows it. The unit is joined when the text is built,
    // not when the number is typed, so the same 50 reads 50 [Hz] further down, after the box has
    // gone back to Hz.
    dialog.units()->setCurrentIndex(1);
    dialog.value()->setText(QStringLiteral("50"));
    EXPECT_EQ(dialog.resultText(), QStringLiteral("50 [kHz]"));
    dialog.units()->setCurrentIndex(0);
    dialog.element()->setCurrentIndex(2);
    EXPECT_EQ(dialog.resultText(), QStringLiteral("list()"));
    // Each row of the list gets the unit on its own, including the empty last row, which appears
    // as a lone unit after its comma.
    dialog.listModel()->setTexts({QStringLiteral("10"), QStringLiteral("20"), QString()});
    EXPECT_EQ(dialog.resultText(), QStringLiteral("list(10 [Hz], 20 [Hz],  [Hz])"));
    // The texts of hidden fields stay for when their kind is chosen again.
    dialog.element()->setCurrentIndex(3);
    EXPECT_EQ(dialog.resultText(), QStringLiteral("50 [Hz]"));
    // Everything above worked on a dialog that had not been shown; it is shown only here because
    // the Escape check needs a visible window.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

// ---- vibration response

TEST_F(CommandDialogs, VibrationRoundTrip)
{
    // Changes each part of the command that the dialog edits: the sensors, the frequencies and the
    // damping box. The result is checked twice, in the command's slots and in a dialog opened on
    // the text read back.
    dmsPassport* vib = Find("vib");
    auto* dialog = Edit<dlgCommandVibration>(vib, "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->commandField()->text(), QStringLiteral("vib"));
    ASSERT_EQ(dialog->outputModel()->rows().size(), 1u);
    EXPECT_EQ(dialog->outputModel()->rows()[0].text, QStringLiteral("x"));
    EXPECT_EQ(dialog->frequencies()->text(), QStringLiteral("f1, f2"));
    EXPECT_TRUE(dialog->damping()->isChecked());

    // A pick with no row selected appends a row with the sensor's name.
    emitPickedObject(Find("z"));
    ASSERT_EQ(dialog->outputModel()->rows().size(), 2u);
    EXPECT_EQ(dialog->outputModel()->rows()[1].text, QStringLiteral("z"));
    // A sensor after the listed command is not taken; typed, it is status 9.
    emitPickedObject(Find("lateSensor"));
    // Still two rows: the pick was dropped as a whole and did not leave an empty or a marked row
    // behind.
    EXPECT_EQ(dialog->outputModel()->rows().size(), 2u);
    // setText does not emit editingFinished as leaving the field would, so the check of the field
    // is called by hand. The tests do the same wherever they set a checked field directly.
    dialog->frequencies()->setText(QStringLiteral("f2, f1"));
    dialog->validateFrequencies();
    EXPECT_TRUE(dialog->invalidFields().isEmpty());
    dialog->damping()->setChecked(false);
    // The button is clicked and accept() is not called, so that the checks and the writing tied to
    // "Да" run as they do for the user.
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();

    // The text is taken before Reopen, since Reopen replaces the store and root that ModelText
    // writes from.
    const std::string written = ModelText();
    Reopen(written);
    auto* again = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->outputModel()->rows().size(), 2u);
    EXPECT_EQ(again->frequencies()->text(), QStringLiteral("f2, f1"));
    EXPECT_FALSE(again->damping()->isChecked());
    // Without damping the optional slot is left empty rather than filled with a flag for "no", so
    // the option does not appear in the written command.
    EXPECT_EQ(Find("vib")->GetParamRaw(2), nullptr);
}

TEST_F(CommandDialogs, VibrationChecksAndRefusals)
{
    // Taken before the dialog opens, so the comparisons below also cover changes that opening
    // alone might make.
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    // The cell takes the name and records status 9 for it. Typing is thus never blocked; the
    // refusal comes with "Да".
    Type(dialog->outputModel(), 0, 0, QStringLiteral("lateSensor"));
    EXPECT_EQ(dialog->outputModel()->rows()[0].status, 9);
    // Adds a row without a sensor name, which gives the report its second table line.
    dialog->appendOutput();
    // The open parenthesis makes the list unreadable, so the field itself is in error along with
    // the two table rows.
    dialog->frequencies()->setText(QStringLiteral("1, (2"));
    dialog->validateFrequencies();
    EXPECT_TRUE(dialog->frequencies()->property("invalid").toBool());
    dialog->acceptButton()->click();
    const QString details = Details(dialog);
    // A report lists the faults of single fields first and then each table under its heading. Rows
    // and columns are counted from 0. Only the end is compared here, as the wording for the broken
    // frequency list is not what this test fixes.
    EXPECT_TRUE(details.endsWith(QStringLiteral("Таблица выходных датчиков:\nСтрока 0, столбец 0: Датчик определён "
                                                "после команды\nСтрока 1, столбец 0: Необходимо указать имя датчика")))
        << details.toStdString();
    // If the report began with the table heading, the line for the frequency field would be
    // missing.
    EXPECT_FALSE(details.startsWith(QStringLiteral("Таблица")));
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
    EXPECT_EQ(ModelText(), before);
}

// A frequency or a realisation named by a scalar defined after the command was dropped from the written model
// text (which refers only back): "Да" is refused naming the scalar, and the text stays as it was.
TEST_F(CommandDialogs, AValueListNamingAScalarDefinedAfterTheCommandIsRefused)
{
    // The scalars are appended to the written model and so stand after every command in it, which
    // is what makes them unreachable for a command's value list.
    Reopen(ModelText() + "scalar lateHz = 7 [Hz];\nscalar lateN = 4;\n");
    const std::string before = ModelText();
    // The whole report has to equal this line with the scalar's name filled in, so a second
    // message would fail the comparison too.
    const QString refused = QStringLiteral("Ссылка на неопределенный объект < %1 >");
    // "Да" on the dialog is refused naming `scalar`, the text unchanged; the dialog is then given up.
    const auto expectRefused = [&](auto* dialog, const QString& scalar) {
        // The expectations do not end the lambda when they fail, so the dialog is rejected in any
        // case and the next dialog opens with no earlier one left on screen.
        dialog->acceptButton()->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Details(dialog), refused.arg(scalar));
        EXPECT_EQ(ModelText(), before);
        dialog->rejectButton()->click();
    };
    auto* vib = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(vib, nullptr);
    vib->frequencies()->setText(QStringLiteral("f1, lateHz"));
    vib->validateFrequencies();
    expectRefused(vib, QStringLiteral("lateHz"));

    auto* nl = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(nl, nullptr);
    // Here the late scalar is the only entry, while the other two lists begin with a valid one;
    // the refusal does not depend on where in the list the name stands.
    nl->frequencies()->setText(QStringLiteral("lateHz"));
    nl->validateFrequencies();
    expectRefused(nl, QStringLiteral("lateHz"));

    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(mc, nullptr);
    mc->ranges()->setText(QStringLiteral("2, lateN"));
    mc->validateRanges();
    expectRefused(mc, QStringLiteral("lateN"));
}

TEST_F(CommandDialogs, ANamedOutputListStaysAndIsNotOverwrittenByAPick)
{
    // Slot 0 of vibNamed refers to the list object outs and not to a list of its own. Sweep1 uses
    // the same outs, so an edit through this dialog would change another command as well; the
    // table is read-only for that reason.
    dmsPassport* named = Find("outs");
    auto* dialog = Edit<dlgCommandVibration>(Find("vibNamed"), "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->outputModel()->isEditable());
    ASSERT_EQ(dialog->outputModel()->rows().size(), 2u);
    // A pick with no selection into a read-only table changes no row.
    emitPickedObject(Find("x"));
    ASSERT_EQ(dialog->outputModel()->rows().size(), 2u);
    EXPECT_EQ(dialog->outputModel()->rows()[1].text, QStringLiteral("z"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Compared by pointer: the command must still refer to outs itself. A new list with the same
    // sensors would look equal in the dialog but cut the tie to the named one.
    EXPECT_EQ(Find("vibNamed")->GetParamRaw(0), named);
}

TEST_F(CommandDialogs, ANewVibrationCommandIsDeletedByCancel)
{
    // A command made by hand and not read from the text has no slots filled, so the dialog opens
    // with an empty sensor table and no frequencies.
    auto* vib = new dmsComVibration();
    auto* dialog = Edit<dlgCommandVibration>(vib, "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->outputModel()->rows().empty());
    EXPECT_TRUE(dialog->frequencies()->text().isEmpty());
    // The report is compared whole: with both parts empty, only the missing sensors are named.
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog), QStringLiteral("Список выходных датчиков не должен быть пустым"));
    const std::size_t objects = store->objectList.Size();
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store->objectList.Size(), objects);
}

// ---- reforms and sequences

TEST_F(CommandDialogs, ReformsAppendInRowOrderRoundTrip)
{
    auto* dialog = Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка команды «Выполнить реформы»"));
    // The four reforms before the command; "late" stands after it.
    EXPECT_EQ(dialog->availableModel()->rowCount(), 4);
    ASSERT_EQ(dialog->chosenModel()->rowCount(), 1);
    // Reforms 3 and 1 selected (in that order) append as 1, 3; twice listed twice.
    QItemSelectionModel* left = dialog->availableView()->selectionModel();
    // The later row is selected first on purpose. If the entries were appended in the order of
    // selection, r3 would come before r1.
    left->select(dialog->availableModel()->index(2, 0), QItemSelectionModel::Select);
    left->select(dialog->availableModel()->index(0, 0), QItemSelectionModel::Select);
    dialog->appendOutput();
    // The selection on the left survives an append, so the second call adds the same two again.
    // The chosen list may hold duplicates: r2 from the model, then r1, r3 twice.
    dialog->appendOutput();
    QStringList names;
    for (int i = 0; i < dialog->chosenModel()->rowCount(); ++i)
        names << dialog->chosenModel()->index(i, 0).data().toString();
    EXPECT_EQ(names, QStringList({"r2", "r1", "r3", "r1", "r3"}));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    const std::string written = ModelText();
    // The order and the duplicates have to reach the text unchanged, since the list tells in which
    // order the reforms are carried out.
    EXPECT_NE(written.find("execReforms(list(r2, r1, r3, r1, r3))"), std::string::npos) << written;
    Reopen(written);
    auto* again = Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->chosenModel()->rowCount(), 5);
    // The baseline is taken again because the accepted change has made the model differ from
    // kModel.
    const std::string reread = ModelText();
    again->rejectButton()->click();
    EXPECT_EQ(ModelText(), reread);
}

TEST_F(CommandDialogs, ListEntriesThatAreNotOfferedAreKept)
{
    // The reader cannot build this state, as the text refers only backwards, so the element is put
    // into the list directly. The list then holds r2 and late.
    AppendToList("shift", "late");
    auto* dialog = Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms");
    ASSERT_NE(dialog, nullptr);
    // late stays out of the offered reforms but is shown among the chosen ones. The two tables are
    // filled by different rules, and accepting must not drop an entry that is missing on the left.
    EXPECT_EQ(dialog->availableModel()->rowCount(), 4);
    ASSERT_EQ(dialog->chosenModel()->rowCount(), 2);
    EXPECT_EQ(dialog->chosenModel()->index(1, 0).data().toString(), QStringLiteral("late"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // The list is fetched from the command's slot again after the accept and not kept from before,
    // so the check holds whether the dialog refilled the list or put a new one in its place.
    auto* items = dynamic_cast<dmsList*>(Find("shift")->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(items->GetParamRaw(1), Find("late"));

    // The same rule for a sequence of commands: an entry that stands after the sequence is not
    // offered but is kept.
    AppendToList("series", "lateRun");
    auto* sequence = Edit<dlgCommandList>(Find("series"), "dmsComList");
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->chosenModel()->rowCount(), 2);
    EXPECT_EQ(sequence->chosenModel()->index(1, 0).data().toString(), QStringLiteral("lateRun"));
    sequence->acceptButton()->click();
    ASSERT_EQ(sequence->result(), QDialog::Accepted) << Details(sequence).toStdString() << Last();
    auto* commands = dynamic_cast<dmsList*>(Find("series")->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_EQ(commands->Size(), 2);
    EXPECT_EQ(commands->GetParamRaw(1), Find("lateRun"));
}

TEST_F(CommandDialogs, ReformsKeysAndEmptyList)
{
    // Follows one chosen reform from its removal by key to the accepted command with an empty
    // list.
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    QItemSelectionModel* right = dialog->chosenView()->selectionModel();
    right->select(dialog->chosenModel()->index(0, 0), QItemSelectionModel::Select);
    // The key goes to the dialog itself and not to the table, and still removes the selected row
    // of the chosen list.
    QTest::keyClick(dialog, Qt::Key_Delete);
    EXPECT_EQ(dialog->chosenModel()->rowCount(), 0);
    // The row is gone from the dialog only. The command keeps its reforms until "Да".
    EXPECT_EQ(ModelText(), before);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    ASSERT_NE(Find("shift")->GetParamRaw(0), nullptr);  // an empty list, not a cleared slot
}

TEST_F(CommandDialogs, SequenceOffersNestableCommandsBeforeIt)
{
    // A sequence may hold commands that can be nested and that stand before it. It offers dyn and
    // dyn2, but not MC1, which cannot be nested, nor lateRun, which comes later, nor itself.
    auto* dialog = Edit<dlgCommandList>(Find("series"), "dmsComList");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка последовательности команд"));
    QStringList offered;
    for (int i = 0; i < dialog->availableModel()->rowCount(); ++i)
        offered << dialog->availableModel()->index(i, 0).data().toString();
    // No analysis command (vibration, reforms are nestable? only what the commands say), nothing after it.
    EXPECT_TRUE(offered.contains(QStringLiteral("dyn")));
    EXPECT_TRUE(offered.contains(QStringLiteral("dyn2")));
    EXPECT_FALSE(offered.contains(QStringLiteral("MC1")));
    EXPECT_FALSE(offered.contains(QStringLiteral("lateRun")));
    EXPECT_FALSE(offered.contains(QStringLiteral("series")));
    ASSERT_EQ(dialog->chosenModel()->rowCount(), 1);
    // Row 1 is taken whatever it holds. The expected text below asks the model for its name, so
    // the test does not depend on the exact order of the offered commands.
    dialog->availableView()->selectionModel()->select(dialog->availableModel()->index(1, 0),
                                                      QItemSelectionModel::Select);
    dialog->appendOutput();
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    EXPECT_NE(ModelText().find("sequence(list(dyn, " +
                               dialog->availableModel()->index(1, 0).data().toString().toStdString() + "))"),
              std::string::npos)
        << ModelText();

    // A new sequence is offered every nestable command.
    auto* fresh = new dmsComList();
    // A command that is only being made has no place among the statements yet, so the limit
    // "stands before it" does not apply: lateRun and series are offered. MC1 is still left out,
    // because that rule concerns the kind of command.
    auto* second = Edit<dlgCommandList>(fresh, "dmsComList");
    ASSERT_NE(second, nullptr);
    QStringList all;
    for (int i = 0; i < second->availableModel()->rowCount(); ++i)
        all << second->availableModel()->index(i, 0).data().toString();
    EXPECT_TRUE(all.contains(QStringLiteral("lateRun")));
    EXPECT_TRUE(all.contains(QStringLiteral("series")));
    EXPECT_FALSE(all.contains(QStringLiteral("MC1")));
    second->rejectButton()->click();
}

// ---- Monte Carlo

TEST_F(CommandDialogs, MonteCarloNewCommandReportsItsThreeLinesAndCancelRemovesIt)
{
    // Shows what an empty command opens with: 10 realisations, the predefined choice ticked, and
    // the ranges switched off, which makes their field read-only and disables the button that
    // builds them.
    auto* mc = new dmsComMonteCarlo();
    auto* dialog = Edit<dlgCommandMonteCarlo>(mc, "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calculations()->value(), 10);
    EXPECT_TRUE(dialog->predefined()->isChecked());
    EXPECT_FALSE(dialog->enableRanges()->isChecked());
    EXPECT_TRUE(dialog->ranges()->isReadOnly());
    EXPECT_FALSE(dialog->appendRangeButton()->isEnabled());
    EXPECT_EQ(dialog->runCommand()->currentIndex(), 0);
    // Three parts are missing and each gives its line: the command to run, then the input scalars,
    // then the output sensors. The whole report is compared, so their order is fixed as well.
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog), QStringLiteral("Необходимо указать выполняемую команду\nСписок входных скаляров не "
                                              "должен быть пустым\nСписок выходных датчиков не должен быть пустым"));
    const std::size_t objects = store->objectList.Size();
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store->objectList.Size(), objects);
}

TEST_F(CommandDialogs, MonteCarloTablesAndWrites)
{
    // Walks one dialog through a refusal, a change of law and an accept, then reopens it from the
    // text and turns the switched-off options on again.
    const std::string before = ModelText();
    dmsPassport* mc = Find("MC1");
    auto* dialog = Edit<dlgCommandMonteCarlo>(mc, "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    // The count comes from the scalar runs, the file from the string name and the ranges from
    // list(two). The first two are shown by value, while the ranges field shows the scalar's name.
    EXPECT_EQ(dialog->calculations()->value(), 3);
    EXPECT_EQ(dialog->runCommand()->currentText(), QStringLiteral("dyn"));
    EXPECT_EQ(dialog->file()->text(), QStringLiteral("series.mcr"));
    EXPECT_TRUE(dialog->predefined()->isChecked());
    EXPECT_TRUE(dialog->enableRanges()->isChecked());
    EXPECT_EQ(dialog->ranges()->text(), QStringLiteral("two"));
    ASSERT_EQ(dialog->inputModel()->rows().size(), 1u);
    // A reference into the model's own rows, so it is read only here, before the cells are edited.
    const DistributionRow& row = dialog->inputModel()->rows()[0];
    EXPECT_EQ(row.nameText, QStringLiteral("k"));
    EXPECT_EQ(row.parameterText1, QStringLiteral("kLo"));
    EXPECT_EQ(row.parameterText2, QStringLiteral("kHi"));

    // An empty third cell in the first row is reported with the column 2.
    Type(dialog->inputModel(), 0, 2, QString());
    // Column 0 is the scalar, 1 the law, 2 and 3 the parameters of the law. The emptied cell is
    // the lower end kLo, reported as column 2 because the count starts at 0.
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog),
              QStringLiteral("Таблица входных параметров:\nСтрока 0, столбец 2: Необходимо указать значение скаляра"));
    EXPECT_EQ(ModelText(), before);

    // The law Хи-квадрат takes one parameter: the fourth cell is "—" and passes.
    Type(dialog->inputModel(), 0, 2, QStringLiteral("4"));
    // The law cell takes the index of the law and not its name. The parameter texts stay in the
    // row; for a law with one parameter the second is shown as a dash and left out of the checks,
    // so kHi need not be cleared.
    ASSERT_TRUE(dialog->inputModel()->setData(dialog->inputModel()->index(0, 1), 3, Qt::EditRole));
    EXPECT_EQ(dialog->inputModel()->index(0, 3).data().toString(), QStringLiteral("—"));
    dialog->predefined()->setChecked(false);
    dialog->enableRanges()->setChecked(false);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // The switched-off ranges leave slot 5 empty, while the unticked predefined choice puts a flag
    // into slot 6. In the first case the option is absent, in the second it is stated.
    EXPECT_EQ(mc->GetParamRaw(5), nullptr);
    EXPECT_TRUE(isFlagValue(mc->GetParamRaw(6), 1514));

    // The new random value is written by value inside the command; read back into a new project, the
    // reopened dialog shows what was accepted.
    const std::string written = ModelText();
    // An entry of this form would mean that the new random value was written as a statement of its
    // own, named by its place in the list, and not inside the command.
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    Reopen(written);
    auto* again = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->predefined()->isChecked());
    EXPECT_FALSE(again->enableRanges()->isChecked());
    EXPECT_EQ(again->calculations()->value(), 3);
    EXPECT_EQ(again->runCommand()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    // The law comes back with the index that was set, so the index and the law's word in the text
    // match in both directions.
    EXPECT_EQ(again->inputModel()->rows()[0].law, 3);
    EXPECT_EQ(again->inputModel()->rows()[0].nameText, QStringLiteral("k"));
    // An unnamed number shows as its value and unit.
    EXPECT_EQ(again->inputModel()->rows()[0].parameterText1.trimmed(), QStringLiteral("4")) << written;
    ASSERT_EQ(again->outputModel()->rows().size(), 1u);
    EXPECT_EQ(again->outputModel()->rows()[0].text, QStringLiteral("x"));
    // Ticking "predef" again clears slot 6; ranges typed are written.
    again->predefined()->setChecked(true);
    // The box is ticked before the text is set, since the ranges field is read-only while the box
    // is off.
    again->enableRanges()->setChecked(true);
    again->ranges()->setText(QStringLiteral("1, range(2, 3, 1)"));
    again->validateRanges();
    again->acceptButton()->click();
    ASSERT_EQ(again->result(), QDialog::Accepted) << Details(again).toStdString() << Last();
    EXPECT_EQ(Find("MC1")->GetParamRaw(6), nullptr);
    ASSERT_NE(Find("MC1")->GetParamRaw(5), nullptr);
}

TEST_F(CommandDialogs, MonteCarloRangesFieldFollowsItsBox)
{
    auto* dialog = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    // The open parenthesis marks the field as invalid. Unticking the box has to lift the mark as
    // well, or text that is not in use would block "Да".
    dialog->ranges()->setText(QStringLiteral("1, (2"));
    dialog->validateRanges();
    EXPECT_TRUE(dialog->invalidFields().contains(dialog->ranges()));
    dialog->enableRanges()->setChecked(false);
    EXPECT_FALSE(dialog->invalidFields().contains(dialog->ranges()));
    EXPECT_TRUE(dialog->ranges()->isReadOnly());
    EXPECT_FALSE(dialog->appendRangeButton()->isEnabled());
    // Keys other than Delete do nothing.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

// The result file comes from the frame's chooser: a save dialog of the file type 14 whose relative-path box is
// greyed while the project has no file; a cancelled choice leaves the field alone.
TEST_F(CommandDialogs, MonteCarloResultFileComesFromTheFramesChooser)
{
    auto* dialog = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->file()->text(), QStringLiteral("series.mcr"));
    // The file name has Cyrillic letters, so the comparison below also shows that the chosen path
    // arrives in the field without loss of characters.
    const QString path = QDir::temp().absoluteFilePath(QStringLiteral("серия.mcr"));
    int shown = 0;
    bool greyed = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString filter;
    bool choose = true;
    // The hook takes the place of the modal loop: it gets the dialog that would have been run and
    // returns its result. It notes the chooser's settings for the checks below and turns down
    // every dialog that is not the chooser, so that no window waits for a user.
    vdwin::setModalHook([&](QDialog& d) {
        auto* chooser = qobject_cast<FileChooser*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        ++shown;
        greyed = !chooser->relativeBox()->isEnabled();
        mode = chooser->acceptMode();
        filter = chooser->selectedNameFilter();
        chooser->chooseFile(path);
        return int(choose ? QDialog::Accepted : QDialog::Rejected);
    });
    dialog->browseFile();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(filter.contains(QStringLiteral("*.mcr"))) << filter.toStdString();
    EXPECT_EQ(dialog->file()->text(), path);
    // The hook still enters the path into the chooser but now returns a rejection. The field must
    // follow the result and not what the chooser holds.
    choose = false;
    dialog->file()->setText(QStringLiteral("series.mcr"));
    dialog->browseFile();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dialog->file()->text(), QStringLiteral("series.mcr"));
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    vdwin::setModalHook(nullptr);
}

TEST_F(CommandDialogs, MonteCarloPicksGoToTheSelectedTable)
{
    auto* dialog = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    // Adds an empty row 1 below k, so that a pick which is taken cannot be confused with what the
    // model already held.
    dialog->appendInput();
    QItemSelectionModel* input = dialog->inputTable()->selectionModel();
    // The selected row decides where a pick goes: first to the input table and later to the output
    // table.
    input->setCurrentIndex(dialog->inputModel()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    emitPickedObject(Find("x"));  // a sensor while an input row is selected: nothing
    EXPECT_TRUE(dialog->inputModel()->rows()[1].nameText.isEmpty());
    // A scalar suits the input table and fills the name of the selected row.
    emitPickedObject(Find("kLo"));
    EXPECT_EQ(dialog->inputModel()->rows()[1].nameText, QStringLiteral("kLo"));
    // Selecting a row in one table clears the selection of the other, so there is one target at
    // most. The sensor z then replaces x in row 0 instead of being added.
    dialog->outputTable()->selectionModel()->setCurrentIndex(dialog->outputModel()->index(0, 0),
                                                             QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(input->hasSelection());
    emitPickedObject(Find("z"));
    EXPECT_EQ(dialog->outputModel()->rows()[0].text, QStringLiteral("z"));
}

TEST_F(CommandDialogs, ClosingTheMonteCarloDialogLeavesAnotherDialogsMark)
{
    // Both dialogs hold the mark that IsModalActive reports. It must last until the second of them
    // closes, which would fail if closing one dialog simply cleared it.
    auto* vib = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(vib, nullptr);
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(IsModalActive());
    mc->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(IsModalActive());  // the vibration dialog still edits
    vib->rejectButton()->click();
    EXPECT_FALSE(IsModalActive());
}

// ---- Hooke-Jeeves

TEST_F(CommandDialogs, HookeJeevesNewCommandReportsItsThreeLines)
{
    // A new command opens with the maximum chosen, the relative error 0.01 and 100 iterations. Its
    // report names the fields first and the empty table last.
    auto* hj = new dmsComOptimizeHookeJeeves();
    auto* dialog = Edit<dlgCommandHookeJeeves>(hj, "dmsComOptimizeHookeJeeves");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->extremumMax()->isChecked());
    EXPECT_EQ(dialog->relPrecision()->text(), QStringLiteral("0.01"));
    EXPECT_EQ(dialog->iterations()->value(), 100);
    // The empty sensor field is recorded, not painted.
    EXPECT_FALSE(dialog->output()->property("invalid").toBool());
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog), QStringLiteral("Необходимо указать выполняемую команду\nНеобходимо указать имя "
                                              "датчика\nСписок входных скаляров не должен быть пустым"));
    const std::size_t objects = store->objectList.Size();
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store->objectList.Size(), objects);
}

TEST_F(CommandDialogs, HookeJeevesRoundTripAndChecks)
{
    // Runs through a refusal, a pick into the sensor field, an accept and a reopening from the
    // text.
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->extremumMin()->isChecked());
    EXPECT_EQ(dialog->output()->text(), QStringLiteral("x"));
    EXPECT_EQ(dialog->iterations()->value(), 50);
    EXPECT_EQ(dialog->runCommand()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(dialog->inputModel()->rows().size(), 1u);
    EXPECT_EQ(dialog->inputModel()->rows()[0].nameText, QStringLiteral("k"));

    // A sensor after the command, an empty scale factor: both reported, nothing written.
    dialog->output()->setText(QStringLiteral("lateSensor"));
    // The sensor field is painted when its check runs, and the same finding is reported again by
    // "Да" at the head of the report.
    dialog->validateOutput();
    EXPECT_TRUE(dialog->output()->property("invalid").toBool());
    Type(dialog->inputModel(), 0, 2, QString());
    dialog->acceptButton()->click();
    // Both faults appear in one report, the field before the table, so the user need not press
    // "Да" once for each. The columns are 0 scalar, 1 initial value, 2 scale, 3 lower and 4 upper
    // bound.
    EXPECT_EQ(Details(dialog), QStringLiteral("Датчик определён после команды\nТаблица входных параметров:\nСтрока 0, "
                                              "столбец 2: Необходимо указать значение скаляра"));
    EXPECT_EQ(ModelText(), before);

    // Picking a sensor into the focused field with no input row selected.
    Type(dialog->inputModel(), 0, 2, QStringLiteral("sc"));
    // With no input row selected the focus decides: a pick goes into the sensor field only while
    // that field has it. The events are processed so that the change of focus has taken effect
    // before the pick.
    dialog->output()->setFocus();
    QApplication::processEvents();
    emitPickedObject(Find("z"));
    EXPECT_EQ(dialog->output()->text(), QStringLiteral("z"));
    dialog->validateOutput();
    dialog->relPrecision()->setText(QStringLiteral("rel"));
    dialog->validatePrecision();
    dialog->extremumMax()->setChecked(true);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Slot 2 holds the kind of extremum. It was minimum in the model, so this shows that the newly
    // chosen button was written.
    EXPECT_TRUE(isFlagValue(Find("Hj")->GetParamRaw(2), dlgCommandHookeJeeves::kLocMax));

    // The new design variable is written by value inside the command and read back into a new project.
    const std::string written = ModelText();
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    Reopen(written);
    auto* again = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->extremumMax()->isChecked());
    EXPECT_EQ(again->output()->text(), QStringLiteral("z"));
    EXPECT_EQ(again->relPrecision()->text(), QStringLiteral("rel"));
    EXPECT_EQ(again->iterations()->value(), 50);
    EXPECT_EQ(again->runCommand()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    // The cells show the names of the scalars and not their values, so the design variable written
    // inside the command still refers to k0, sc, kLo and kHi.
    EXPECT_EQ(again->inputModel()->rows()[0].nameText, QStringLiteral("k"));
    EXPECT_EQ(again->inputModel()->rows()[0].initialText, QStringLiteral("k0"));
    EXPECT_EQ(again->inputModel()->rows()[0].scaleText, QStringLiteral("sc"));
    EXPECT_EQ(again->inputModel()->rows()[0].lowerText, QStringLiteral("kLo"));
    EXPECT_EQ(again->inputModel()->rows()[0].upperText, QStringLiteral("kHi"));
    const std::string reread = ModelText();
    again->rejectButton()->click();
    EXPECT_EQ(ModelText(), reread);
}

// Numbers typed into the cells of a design variable become unnamed values that the command takes and that
// the model text keeps.
TEST_F(CommandDialogs, TypedNumbersOfADesignVariableAreTakenAndReadBack)
{
    // The upper bound is the one cell that is not touched. It must stay kHi next to three cells
    // that have become plain numbers.
    auto* dialog = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(dialog, nullptr);
    Type(dialog->inputModel(), 0, 1, QStringLiteral("900 [N/m]"));
    Type(dialog->inputModel(), 0, 2, QStringLiteral("2"));
    Type(dialog->inputModel(), 0, 3, QStringLiteral("600 [N/m]"));
    dialog->relPrecision()->setText(QStringLiteral("1e-4"));
    dialog->validatePrecision();
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    const std::string written = ModelText();
    // The numbers stand in the text with the units and in the form in which they were typed; they
    // are not converted to base units.
    EXPECT_NE(written.find("designVariable(k, 900 [N/m], 2, lowerBound = 600 [N/m], upperBound = kHi)"),
              std::string::npos)
        << written;
    Reopen(written);
    auto* again = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    const ScaledRow& row = again->inputModel()->rows()[0];
    // Unnamed numbers show as they were typed.
    EXPECT_EQ(row.initialText, QStringLiteral("900 [N/m]"));
    EXPECT_EQ(row.scaleText, QStringLiteral("2"));
    EXPECT_EQ(row.lowerText, QStringLiteral("600 [N/m]"));
    EXPECT_EQ(row.upperText, QStringLiteral("kHi"));
    // The precision keeps its typed form as well: 1e-4 does not come back as 0.0001.
    EXPECT_EQ(again->relPrecision()->text(), QStringLiteral("1e-4"));
}

// ---- parametric sweep

TEST_F(CommandDialogs, SweepChecksEveryInputColumnAndKeepsANamedSensorList)
{
    // Sweep1 names outs as its sensor list, so the pointer is kept to show after the accept that
    // the command still refers to the same object.
    dmsPassport* named = Find("outs");
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->inputModel()->rows().size(), 1u);
    // Refers to the model's own row and is read only before the edits below. The columns are 0
    // scalar, 1 initial value, 2 step and 3 number of points.
    const ParametricRow& row = dialog->inputModel()->rows()[0];
    EXPECT_EQ(row.nameText, QStringLiteral("k"));
    EXPECT_EQ(row.pointsText, QStringLiteral("nk"));
    EXPECT_FALSE(dialog->outputModel()->isEditable());
    // A named list makes the table not only read-only but disabled, as nothing in it can be
    // changed from this dialog.
    EXPECT_FALSE(dialog->outputTable()->isEnabled());
    Type(dialog->inputModel(), 0, 3, QString());
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog),
              QStringLiteral("Таблица входных параметров:\nСтрока 0, столбец 3: Необходимо указать значение скаляра"));
    EXPECT_EQ(ModelText(), before);

    // A picked scalar in column 0 empties the row's value cells.
    dialog->inputTable()->selectionModel()->setCurrentIndex(dialog->inputModel()->index(0, 0),
                                                            QItemSelectionModel::ClearAndSelect);
    emitPickedObject(Find("x"));  // a sensor: nothing
    EXPECT_EQ(dialog->inputModel()->rows()[0].nameText, QStringLiteral("k"));
    // The value cells belong to the scalar of their row, so another scalar empties them; the old
    // numbers could have the wrong dimension for it.
    emitPickedObject(Find("k0"));
    EXPECT_EQ(dialog->inputModel()->rows()[0].nameText, QStringLiteral("k0"));
    EXPECT_TRUE(dialog->inputModel()->rows()[0].initialText.isEmpty());
    // All four cells are filled in again, since the pick has replaced the name and cleared the
    // values.
    Type(dialog->inputModel(), 0, 0, QStringLiteral("k"));
    Type(dialog->inputModel(), 0, 1, QStringLiteral("kLo"));
    Type(dialog->inputModel(), 0, 2, QStringLiteral("dk2"));
    Type(dialog->inputModel(), 0, 3, QStringLiteral("nk"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Accepting rewrote the input lists but left slot 4 on the same object outs, which the text
    // below shows as a bare name.
    EXPECT_EQ(Find("Sweep1")->GetParamRaw(4), named);
    const std::string written = ModelText();
    EXPECT_NE(written.find("parametricSweep(list(k), list(kLo), list(dk2), list(nk), outs, dyn)"), std::string::npos)
        << written;
    Reopen(written);
    auto* again = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    EXPECT_EQ(again->inputModel()->rows()[0].initialText, QStringLiteral("kLo"));
}

// Plain numbers typed into the value cells of a sweep's row are shown by their values when the dialog opens
// again: every value cell showed "[1]", the place the list gives a value it holds, and "Да" then refused the
// study as a reference to an object that is not there. Accepted as shown, the study stays as it was.
TEST_F(CommandDialogs, SweepShowsTheNumbersTypedWhenOpenedAgain)
{
    // The numbers are typed without units. The first two take the dimension of the scalar k, while
    // the third is a count and stays without one.
    auto* dialog = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
    ASSERT_NE(dialog, nullptr);
    Type(dialog->inputModel(), 0, 1, QStringLiteral("700"));
    Type(dialog->inputModel(), 0, 2, QStringLiteral("200"));
    Type(dialog->inputModel(), 0, 3, QStringLiteral("5"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    auto* again = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    const ParametricRow& row = again->inputModel()->rows()[0];
    // The values with the unit the study keeps them in (the scalar's, in base units).
    EXPECT_EQ(row.initialText, QStringLiteral("700 [kg/s2]"));
    EXPECT_EQ(row.incrementText, QStringLiteral("200 [kg/s2]"));
    EXPECT_EQ(row.pointsText, QStringLiteral("5"));
    // "Да" on what it shows leaves the study as it was.
    const std::string written = ModelText();
    again->acceptButton()->click();
    ASSERT_EQ(again->result(), QDialog::Accepted) << Details(again).toStdString() << Last();
    EXPECT_EQ(ModelText(), written);
    EXPECT_NE(written.find("parametricSweep(list(k), list(700 [kg/s2]), list(200 [kg/s2]), list(5), outs, dyn)"),
              std::string::npos)
        << written;
}

TEST_F(CommandDialogs, ANewSweepReportsItsEmptyTables)
{
    // The exact report for a sweep with nothing filled in, in the order command, input scalars,
    // output sensors.
    auto* sweep = new dmsComParametricSweep();
    auto* dialog = Edit<dlgCommandParametric>(sweep, "dmsComParametricSweep");
    ASSERT_NE(dialog, nullptr);
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog), QStringLiteral("Необходимо указать выполняемую команду\nСписок входных скаляров не "
                                              "должен быть пустым\nСписок выходных датчиков не должен быть пустым"));
    dialog->rejectButton()->click();
}

// ---- complex optimisation

TEST_F(CommandDialogs, ComplexOptimisationLoadsAndWritesItsObjective)
{
    // Opt minimises x and maximises z over one design variable with one constraint. The test edits
    // each group of fields, checks the slots directly and then the dialog opened on the written
    // text.
    dmsPassport* opt = Find("Opt");
    auto* dialog = Edit<dlgCommandOptimizeComplex>(opt, "dmsComOptimizeComplex");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->method()->currentIndex(), 0);
    EXPECT_EQ(dialog->method()->currentText(), QStringLiteral("Метод Нелдера — Мида"));
    EXPECT_FALSE(dialog->checkCalc()->isChecked());
    // The limit on calculations is optional. While its box is off the field only shows the default
    // 10 and cannot be edited; ticking the box frees it.
    EXPECT_TRUE(dialog->calculations()->isReadOnly());
    EXPECT_EQ(dialog->calculations()->value(), 10);
    ASSERT_EQ(dialog->objectiveModel()->rows().size(), 2u);
    // In the objective table 0 stands for minimum and 1 for maximum, matching list(minimum:,
    // maximum:) in the model.
    EXPECT_EQ(dialog->objectiveModel()->rows()[0].extremum, 0);
    EXPECT_EQ(dialog->objectiveModel()->rows()[1].extremum, 1);
    ASSERT_EQ(dialog->boundsModel()->rows().size(), 1u);

    // An empty scale factor in the first input row.
    Type(dialog->inputModel(), 0, 2, QString());
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog),
              QStringLiteral("Таблица входных параметров:\nСтрока 0, столбец 2: Необходимо указать значение скаляра"));
    Type(dialog->inputModel(), 0, 2, QStringLiteral("sc"));
    dialog->relPrecision()->setText(QStringLiteral("rel"));
    dialog->validatePrecision();
    dialog->checkCalc()->setChecked(true);
    EXPECT_FALSE(dialog->calculations()->isReadOnly());
    dialog->calculations()->setValue(20);
    dialog->method()->setCurrentIndex(3);
    // The constraint had only an upper bound, zmax = 0 m. With zmin = -1 m as the lower one it is
    // bounded on both sides in the right order.
    Type(dialog->boundsModel(), 0, 1, QStringLiteral("zmin"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Slots 2, 3 and 4 each hold a wrapping list whose slot 0 is the dmsList. They are parallel
    // lists for sensors, scale factors and extrema: entry 0 of each belongs to x and entry 1 to z.
    auto items = [&](int slot) { return dynamic_cast<dmsList*>(opt->GetParamRaw(slot)->GetParamRaw(0)); };
    ASSERT_EQ(items(2)->Size(), 2);
    EXPECT_EQ(items(2)->GetParamRaw(0), Find("x"));
    EXPECT_EQ(items(2)->GetParamRaw(1), Find("z"));
    EXPECT_EQ(items(3)->GetParamRaw(0), Find("sc"));
    EXPECT_TRUE(isFlagValue(items(4)->GetParamRaw(0), 16));
    EXPECT_TRUE(isFlagValue(items(4)->GetParamRaw(1), 17));
    // Row 3 of the method box is written as the flag 2316, the inverse of what
    // optimisationMethodIndex does when a dialog opens.
    EXPECT_TRUE(isFlagValue(opt->GetParamRaw(0), 2316));
    EXPECT_DOUBLE_EQ(variableValue(opt->GetParamRaw(8)), 20);

    // The new design variables and constraint are written by value inside the command and read back into
    // a new project.
    const std::string written = ModelText();
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    Reopen(written);
    // Looked up again, as the former pointer belongs to the model that Reopen has replaced.
    opt = Find("Opt");
    auto* again = Edit<dlgCommandOptimizeComplex>(opt, "dmsComOptimizeComplex");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->method()->currentIndex(), 3);
    EXPECT_TRUE(again->checkCalc()->isChecked());
    EXPECT_EQ(again->calculations()->value(), 20);
    EXPECT_EQ(again->relPrecision()->text(), QStringLiteral("rel"));
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    EXPECT_EQ(again->inputModel()->rows()[0].nameText, QStringLiteral("k"));
    EXPECT_EQ(again->inputModel()->rows()[0].scaleText, QStringLiteral("sc"));
    ASSERT_EQ(again->objectiveModel()->rows().size(), 2u);
    EXPECT_EQ(again->objectiveModel()->rows()[0].extremum, 0);
    EXPECT_EQ(again->objectiveModel()->rows()[1].extremum, 1);
    ASSERT_EQ(again->boundsModel()->rows().size(), 1u);
    EXPECT_EQ(again->boundsModel()->rows()[0].nameText, QStringLiteral("x"));
    EXPECT_EQ(again->boundsModel()->rows()[0].valueText1, QStringLiteral("zmin"));
    again->checkCalc()->setChecked(false);
    again->acceptButton()->click();
    ASSERT_EQ(again->result(), QDialog::Accepted) << Details(again).toStdString() << Last();
    // Unticking the box removes the limit from the command altogether; the 20 shown in the field
    // is not written.
    EXPECT_EQ(opt->GetParamRaw(8), nullptr);
}

TEST_F(CommandDialogs, AFailingConstraintKeepsEveryFormerParameter)
{
    dmsPassport* opt = Find("Opt");
    // The sub-objects are remembered as pointers. Equal pointers afterwards mean that no parameter
    // was replaced, not even by an equal copy, which a comparison of the texts alone would not
    // reveal.
    const std::vector<dmsPassport*> former = collectSubObjects(opt);
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandOptimizeComplex>(opt, "dmsComOptimizeComplex");
    ASSERT_NE(dialog, nullptr);
    // A valid field is set along with the invalid constraint. If fields were written one after
    // another, this one could already be in the command when the constraint fails.
    dialog->relPrecision()->setText(QStringLiteral("rel"));
    dialog->validatePrecision();
    // Lower bound above the upper one: the constraint's own check refuses it.
    Type(dialog->boundsModel(), 0, 1, QStringLiteral("zmax"));
    Type(dialog->boundsModel(), 0, 2, QStringLiteral("zmin"));
    // The lower bound is zmax = 0 m and the upper one zmin = -1 m. Each cell is valid alone, so
    // the failure arises only when the constraint is put together from them, after the checks of
    // the cells.
    dialog->acceptButton()->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(Details(dialog).isEmpty());
    EXPECT_EQ(collectSubObjects(opt), former);
    EXPECT_EQ(ModelText(), before);
}

TEST_F(CommandDialogs, AnUnknownMethodOpensAsTheFirst)
{
    // Values just below and just above the known methods fall back to index 0, while 2317 gives 4,
    // the last of them. The box therefore has a valid row even for a command without a method.
    EXPECT_EQ(optimisationMethodIndex(2312), 0);
    EXPECT_EQ(optimisationMethodIndex(2318), 0);
    EXPECT_EQ(optimisationMethodIndex(2317), 4);
    auto* dialog = Edit<dlgCommandOptimizeComplex>(new dmsComOptimizeComplex(), "dmsComOptimizeComplex");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->method()->currentIndex(), 0);
    dialog->rejectButton()->click();
}

// ---- nonlinear vibration

TEST_F(CommandDialogs, NonlinearVibrationNewCommandListsItsFourLines)
{
    // The defaults are 10 cycles and a start at 0. The four missing parts are reported as field
    // lines in the order function, sensor, command, output sensors.
    auto* dialog = Edit<dlgCommandNonlinearVibration>(new dmsComNonlinearVibration(), "dmsComNonlinearVibration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cycles()->value(), 10);
    EXPECT_EQ(dialog->startCycles()->value(), 0);
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog),
              QStringLiteral("Необходимо указать имя функции\nНеобходимо указать имя датчика\nНеобходимо "
                             "указать выполняемую команду\nСписок выходных датчиков не должен быть "
                             "пустым"));
    // An empty required field counts for the report but is not painted as wrong, even after "Да"
    // has been refused.
    EXPECT_FALSE(dialog->signalFunction()->property("invalid").toBool());
    dialog->rejectButton()->click();
}

TEST_F(CommandDialogs, NonlinearVibrationChecksItsFieldsAndRoundTrips)
{
    // Covers the three ways in which the excitation function can be wrong, then accepts a changed
    // command and reads it back.
    auto* dialog = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->signalFunction()->text(), QStringLiteral("F"));
    EXPECT_EQ(dialog->signalSensor()->text(), QStringLiteral("z"));
    EXPECT_EQ(dialog->frequencies()->text(), QStringLiteral("f2, f1"));
    EXPECT_EQ(dialog->cycles()->value(), 60);
    EXPECT_EQ(dialog->startCycles()->value(), 40);
    EXPECT_EQ(dialog->inputCommand()->currentText(), QStringLiteral("dyn"));
    EXPECT_TRUE(dialog->invalidFields().isEmpty());
    // Three names that are refused, each with its own tooltip: drive has an expression, while the
    // accepted F is abstract; nobody does not exist; lateF is abstract but stands after the
    // command.
    const struct {
        const char* text;
        const char* tip;
    } functions[] = {{"drive", "Объект не является функцией"},
                     {"nobody", "Ссылка на несуществующий объект"},
                     {"lateF", "Функция определена после команды"}};
    for (const auto& f : functions) {
        dialog->signalFunction()->setText(QString::fromUtf8(f.text));
        dialog->validateFunction();
        EXPECT_TRUE(dialog->signalFunction()->property("invalid").toBool()) << f.text;
        EXPECT_EQ(dialog->signalFunction()->toolTip(), QString::fromUtf8(f.tip)) << f.text;
    }
    // A sensor after the command is accepted as the input sensor.
    dialog->signalSensor()->setText(QStringLiteral("lateSensor"));
    dialog->validateSensor();
    // The input sensor follows another rule than the output sensors, which must stand before the
    // command.
    EXPECT_FALSE(dialog->invalidFields().contains(dialog->signalSensor()));
    dialog->signalSensor()->setText(QStringLiteral("z"));
    dialog->validateSensor();
    dialog->signalFunction()->setText(QStringLiteral("F"));
    dialog->validateFunction();
    dialog->startCycles()->setValue(0);
    dialog->cycles()->setValue(30);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // A start at cycle 0 is the default, so the optional slot is cleared and startTime does not
    // appear in the text.
    EXPECT_EQ(Find("nl")->GetParamRaw(6), nullptr);
    // The argument is written out in full before Reopen begins to replace the model it is taken
    // from.
    Reopen(ModelText());
    auto* again = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cycles()->value(), 30);
    EXPECT_EQ(again->startCycles()->value(), 0);
    EXPECT_EQ(again->frequencies()->text(), QStringLiteral("f2, f1"));
}

// ---- boundary problem

TEST_F(CommandDialogs, BoundaryProblemNewCommandReportsItsThreeLines)
{
    // The number of starting points shows 1 and is read-only until its box is ticked, as it is an
    // optional part of the command.
    auto* dialog = Edit<dlgCommandBoundProblem>(new dmsComBoundaryProblem(), "dmsComBoundaryProblem");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->relPrecision()->text(), QStringLiteral("0.01"));
    EXPECT_EQ(dialog->iterations()->value(), 100);
    EXPECT_FALSE(dialog->checkPoints()->isChecked());
    EXPECT_TRUE(dialog->points()->isReadOnly());
    EXPECT_EQ(dialog->points()->value(), 1);
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog), QStringLiteral("Необходимо указать выполняемую команду\nСписок входных скаляров не "
                                              "должен быть пустым\nСписок выходных датчиков не должен быть пустым"));
    dialog->rejectButton()->click();
}

// The relative error is checked as the other multi-run dialogs check it: a value with a unit is refused.
TEST_F(CommandDialogs, BoundaryProblemChecksItsRelativeError)
{
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandBoundProblem>(Find("Bp"), "dmsComBoundaryProblem");
    ASSERT_NE(dialog, nullptr);
    dialog->relPrecision()->setText(QStringLiteral("2[m]"));
    // Setting the text does not run the field's check, so the signal that leaving the field would
    // send is emitted here.
    emit dialog->relPrecision()->editingFinished();
    dialog->acceptButton()->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Only the presence of the reason is checked and not the whole report, so a further line would
    // not fail the test.
    EXPECT_TRUE(Details(dialog).contains(QStringLiteral("В значении скаляра не должно быть единиц измерения")))
        << Details(dialog).toStdString();
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
}

TEST_F(CommandDialogs, BoundaryProblemLoadsChecksAndWrites)
{
    dmsPassport* bp = Find("Bp");
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandBoundProblem>(bp, "dmsComBoundaryProblem");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->relPrecision()->text(), QStringLiteral("rel"));
    EXPECT_EQ(dialog->iterations()->value(), 50);
    EXPECT_TRUE(dialog->checkPoints()->isChecked());
    // The box is ticked because the model gives nRandPoints, and the value 3 comes from the scalar
    // nk.
    EXPECT_EQ(dialog->points()->value(), 3);
    ASSERT_EQ(dialog->outputModel()->rows().size(), 1u);
    EXPECT_EQ(dialog->outputModel()->rows()[0].valueText1, QStringLiteral("xt"));
    ASSERT_EQ(dialog->boundsModel()->rows().size(), 1u);
    // An empty sensor cell and an empty required value.
    dialog->appendOutput();
    // The new row 1 has three empty cells and row 0 loses its required value. The report therefore
    // has four lines, one for each empty cell, ordered by row and then by column.
    Type(dialog->outputModel(), 0, 1, QString());
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog),
              QStringLiteral("Таблица выходных датчиков:\nСтрока 0, столбец 1: Необходимо указать "
                             "значение скаляра\nСтрока 1, столбец 0: Необходимо указать имя "
                             "датчика\nСтрока 1, столбец 1: Необходимо указать значение скаляра\nСтрока "
                             "1, столбец 2: Необходимо указать значение скаляра"));
    EXPECT_EQ(ModelText(), before);
    // Delete with a selection in the bounds table only removes the bound rows; Escape does nothing.
    dialog->table(1)->selectionModel()->select(dialog->outputModel()->index(1, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The key works on the table that holds a selection: here row 1 of the outputs goes and the
    // bounds stay.
    QTest::keyClick(dialog, Qt::Key_Delete);
    EXPECT_EQ(dialog->outputModel()->rows().size(), 1u);
    dialog->table(2)->selectionModel()->select(dialog->boundsModel()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(dialog, Qt::Key_Delete);
    EXPECT_TRUE(dialog->boundsModel()->rows().empty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    Type(dialog->outputModel(), 0, 1, QStringLiteral("xt"));
    dialog->checkPoints()->setChecked(false);
    EXPECT_TRUE(dialog->points()->isReadOnly());
    // Text made only of blanks counts as no condition. With the starting points switched off and
    // the bounds removed as well, slots 7, 8 and 9 all end up empty.
    dialog->condition()->setPlainText(QStringLiteral("   "));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    EXPECT_EQ(bp->GetParamRaw(7), nullptr);
    EXPECT_EQ(bp->GetParamRaw(8), nullptr);
    EXPECT_EQ(bp->GetParamRaw(9), nullptr);
    // The precision field was not touched, so the command must go on referring to the scalar rel
    // and not to a number with its value.
    EXPECT_EQ(bp->GetParamRaw(4), Find("rel"));

    // The new design variable is written by value inside the command and read back into a new project.
    const std::string written = ModelText();
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    Reopen(written);
    auto* again = Edit<dlgCommandBoundProblem>(Find("Bp"), "dmsComBoundaryProblem");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->relPrecision()->text(), QStringLiteral("rel"));
    EXPECT_EQ(again->iterations()->value(), 50);
    EXPECT_FALSE(again->checkPoints()->isChecked());
    EXPECT_EQ(again->runCommand()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(again->inputModel()->rows().size(), 1u);
    EXPECT_EQ(again->inputModel()->rows()[0].nameText, QStringLiteral("k"));
    EXPECT_EQ(again->inputModel()->rows()[0].scaleText, QStringLiteral("sc"));
    ASSERT_EQ(again->outputModel()->rows().size(), 1u);
    EXPECT_EQ(again->outputModel()->rows()[0].nameText, QStringLiteral("x"));
    EXPECT_EQ(again->outputModel()->rows()[0].valueText1, QStringLiteral("xt"));
    EXPECT_EQ(again->outputModel()->rows()[0].valueText2, QStringLiteral("tx"));
    // A table with no rows left the whole option out of the text, so it opens empty again and not
    // with a default row.
    EXPECT_TRUE(again->boundsModel()->rows().empty());
}

// ---- condition change and position trace

TEST_F(CommandDialogs, ConditionChangeLoadsReportsAndWrites)
{
    // chg changes only hold, yet the table lists all four conditions of the model. Its rows are
    // hold, hold2, first and hold3, and a tick says which of them belong to the command.
    dmsPassport* change = Find("chg");
    const std::string before = ModelText();
    auto* dialog = Edit<dlgCommandCondition>(change, "dmsComCondChangeUser");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Изменение текущего состояния механизма"));
    EXPECT_TRUE(dialog->pointBefore()->isChecked());
    EXPECT_FALSE(dialog->pointAfter()->isChecked());
    EXPECT_FALSE(dialog->useAsMain()->isChecked());
    ModelCondition* model = dialog->conditionModel();
    ASSERT_EQ(model->rows().size(), 4u);
    EXPECT_TRUE(model->rows()[0].included);
    // Type 1 is the total increment given for item in the model. Rows that are not ticked start
    // with type 0 and the value of their condition.
    EXPECT_EQ(model->rows()[0].valueType, 1);
    EXPECT_EQ(model->rows()[0].valueText, QStringLiteral("step"));
    EXPECT_FALSE(model->rows()[1].included);
    EXPECT_EQ(model->rows()[1].valueText, QStringLiteral("0.2 [m]"));  // the condition's own value
    // Row 2 is the condition first, which has no number to set, so its value cell cannot be
    // edited. It can still be ticked and written.
    EXPECT_FALSE(model->rows()[2].hasValue);
    EXPECT_EQ(model->rows()[2].valueStatus, 19);
    EXPECT_FALSE(model->flags(model->index(2, 2)).testFlag(Qt::ItemIsEditable));

    // Rows 0 and 3 fail (the second one is not even ticked): one heading, two lines, column 0.
    Type(model, 0, 2, QString());
    // Row 3 is not ticked, but its text is checked all the same: an unreadable value is reported
    // for every row, whether it is used or not.
    Type(model, 3, 2, QStringLiteral("nobody"));
    dialog->acceptButton()->click();
    EXPECT_EQ(Details(dialog).toStdString(),
              std::string("Таблица условий:\nСтрока 0, столбец 0: Необходимо указать значение условия\nСтрока 3, "
                          "столбец 0: Некорректное числовое значение"));
    EXPECT_EQ(ModelText(), before);

    // A scalar of another dimension is not picked; one in metres is.
    dialog->conditionsTable()->selectionModel()->setCurrentIndex(model->index(0, 2),
                                                                 QItemSelectionModel::ClearAndSelect);
    // k is a stiffness in N/m while the condition measures a length, so the empty cell stays
    // empty. The scalar step is in metres and is taken.
    emitPickedObject(Find("k"));
    EXPECT_TRUE(model->rows()[0].valueText.isEmpty());
    emitPickedObject(Find("step"));
    EXPECT_EQ(model->rows()[0].valueText, QStringLiteral("step"));
    // The invalid text in row 3 has to be replaced before "Да" can pass, although that row is not
    // going to be written.
    Type(model, 3, 2, QStringLiteral("0.3 [m]"));
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    dialog->pointAfter()->setChecked(true);
    dialog->useAsMain()->setChecked(true);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Ticking the main box makes chg the command registered under 5554, a setting of the model and
    // not a slot of the command. It is therefore checked again after the text has been read back.
    EXPECT_EQ(mainCommandOf(5554), change);
    EXPECT_TRUE(isFlagValue(change->GetParamRaw(2), 2));

    // The new condition items are written by value inside the command and read back into a new project.
    const std::string written = ModelText();
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    Reopen(written);
    change = Find("chg");
    EXPECT_EQ(mainCommandOf(5554), change);
    auto* again = Edit<dlgCommandCondition>(change, "dmsComCondChangeUser");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->useAsMain()->isChecked());
    EXPECT_TRUE(again->pointAfter()->isChecked());
    ASSERT_EQ(again->conditionModel()->rows().size(), 4u);
    EXPECT_TRUE(again->conditionModel()->rows()[0].included);
    EXPECT_EQ(again->conditionModel()->rows()[0].valueType, 1);
    EXPECT_TRUE(again->conditionModel()->rows()[1].included);
    EXPECT_EQ(again->conditionModel()->rows()[1].valueType, 0);
    again->useAsMain()->setChecked(false);
    again->acceptButton()->click();
    ASSERT_EQ(again->result(), QDialog::Accepted) << Details(again).toStdString() << Last();
    // The command was the main one, so unticking it leaves no main command and does not pass the
    // role to another.
    EXPECT_EQ(mainCommandOf(5554), nullptr);
}

TEST_F(CommandDialogs, PositionTraceLoadsAndWrites)
{
    // Slot 0 holds the number of points, slot 2 the command to run and slot 3 the kind of result.
    // The last two are optional and are cleared when row 0 of the box and "all" are chosen.
    dmsPassport* trace = Find("trc");
    auto* dialog = Edit<dlgCommandPosTrace>(trace, "dmsComPosTraceUser");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->points()->value(), 3);
    EXPECT_EQ(dialog->runCommand()->currentText(), QStringLiteral("dyn"));
    EXPECT_TRUE(dialog->traceOne()->isChecked());
    ASSERT_EQ(dialog->conditionModel()->rows().size(), 4u);
    EXPECT_TRUE(dialog->conditionModel()->rows()[0].included);
    dialog->points()->setValue(5);
    dialog->traceAll()->setChecked(true);
    dialog->runCommand()->setCurrentIndex(0);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    EXPECT_EQ(trace->GetParamRaw(2), nullptr);
    EXPECT_EQ(trace->GetParamRaw(3), nullptr);
    EXPECT_DOUBLE_EQ(variableValue(trace->GetParamRaw(0)), 5);
}

// After "Да" the text is written, read into a new project, and the reopened dialog shows the same; the main
// position trace is published for the frame and kept in the text.
TEST_F(CommandDialogs, PositionTraceReadsBackAsItWasAccepted)
{
    // Gives each condition row another state, so that reading back can tell them apart: row 0 as
    // it was, row 1 ticked with a new value, row 2 ticked without a value, row 3 edited but not
    // ticked.
    dmsPassport* trace = Find("trc");
    auto* dialog = Edit<dlgCommandPosTrace>(trace, "dmsComPosTraceUser");
    ASSERT_NE(dialog, nullptr);
    ModelCondition* model = dialog->conditionModel();
    ASSERT_EQ(model->rows().size(), 4u);
    dialog->points()->setValue(7);
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    Type(model, 1, 2, QStringLiteral("0.25 [m]"));
    ASSERT_TRUE(model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    Type(model, 3, 2, QStringLiteral("0.4 [m]"));  // not ticked: a valid text that is not written
    dialog->runCommand()->setCurrentText(QStringLiteral("dyn2"));
    // Choosing by text does nothing if no such entry exists, so it is confirmed that dyn2 was
    // found before the test relies on it.
    ASSERT_EQ(dialog->runCommand()->currentText(), QStringLiteral("dyn2"));
    dialog->traceOne()->setChecked(true);
    dialog->useAsMain()->setChecked(true);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    EXPECT_EQ(mainCommandOf(5561), trace);
    // The main trace is kept in two places, in the model's setting and in the settings published
    // to the frame, and both have to name the command.
    EXPECT_EQ(PublishedActiveSettings().positionTrace, trace);

    const std::string written = ModelText();
    EXPECT_EQ(written.find(" [1] = "), std::string::npos) << written;
    // The role of main trace is a statement of its own in the text. Without it the reopened model
    // would have no main trace.
    EXPECT_NE(written.find("set positionTrace = trc"), std::string::npos) << written;
    Reopen(written);
    trace = Find("trc");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(mainCommandOf(5561), trace);
    auto* again = Edit<dlgCommandPosTrace>(trace, "dmsComPosTraceUser");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->points()->value(), 7);
    EXPECT_EQ(again->runCommand()->currentText(), QStringLiteral("dyn2"));
    EXPECT_TRUE(again->traceOne()->isChecked());
    EXPECT_TRUE(again->useAsMain()->isChecked());
    const std::vector<ConditionRow>& rows = again->conditionModel()->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].conditionName, QStringLiteral("hold"));
    EXPECT_TRUE(rows[0].included);
    EXPECT_EQ(rows[0].valueType, 1);
    EXPECT_EQ(rows[0].valueText, QStringLiteral("step"));
    EXPECT_TRUE(rows[1].included);
    EXPECT_EQ(rows[1].valueType, 0);
    EXPECT_EQ(rows[1].valueText, QStringLiteral("0.25 [m]"));
    EXPECT_TRUE(rows[2].included);
    EXPECT_FALSE(rows[2].hasValue);
    EXPECT_FALSE(rows[3].included);
    // The 0.4 m typed into this row was not written because the row was not ticked, so the value
    // of hold3 itself appears again.
    EXPECT_EQ(rows[3].valueText, QStringLiteral("0.3 [m]"));  // the condition's own value again

    // "Отмена" on the reopened dialog leaves the text as read.
    const std::string reread = ModelText();
    again->rejectButton()->click();
    EXPECT_EQ(ModelText(), reread);

    // Unticking the main command leaves no main position trace; a count of 1 opens as 2 and is written so;
    // a command listed after the trace is not offered and opens as "(не задана)".
    trace->SetParam(0, new dmsValue(1.0));
    // These two parameters are set past the dialog, since it offers neither a count below 2 nor a
    // command that stands later. The state is what the next opening has to cope with.
    trace->SetParam(2, Find("lateRun"));
    auto* third = Edit<dlgCommandPosTrace>(trace, "dmsComPosTraceUser");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->points()->value(), 2);
    EXPECT_EQ(third->runCommand()->currentIndex(), 0);
    EXPECT_EQ(third->runCommand()->currentText(), QStringLiteral("(не задана)"));
    third->useAsMain()->setChecked(false);
    third->traceAll()->setChecked(true);
    third->acceptButton()->click();
    ASSERT_EQ(third->result(), QDialog::Accepted) << Details(third).toStdString() << Last();
    EXPECT_EQ(mainCommandOf(5561), nullptr);
    EXPECT_EQ(PublishedActiveSettings().positionTrace, nullptr);
    // Accepting writes what the dialog shows: the count raised from 1 to 2 and no command,
    // although the command held lateRun before.
    EXPECT_DOUBLE_EQ(variableValue(trace->GetParamRaw(0)), 2);
    EXPECT_EQ(trace->GetParamRaw(2), nullptr);
    EXPECT_EQ(trace->GetParamRaw(3), nullptr);
}

// The builders run modally from their command dialogs: the built item joins the field's text.
TEST_F(CommandDialogs, BuildersFillTheFieldsOfTheirDialogs)
{
    // The builder is opened from the dialog's own button and runs inside the click, so click()
    // returns only after the builder has closed and the field has its new text.
    auto* vib = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(vib, nullptr);
    vib->frequencies()->setText(QStringLiteral("10 [Hz]"));
    // The timer has to be started before the click. The click enters the builder's modal loop, and
    // that loop fires the timer; a statement placed after the click would not run until the
    // builder had been closed.
    QTimer::singleShot(0, [] {
        auto* builder = qobject_cast<dlgVibrationFrequency*>(QApplication::activeModalWidget());
        ASSERT_NE(builder, nullptr);
        builder->element()->setCurrentIndex(3);
        builder->value()->setText(QStringLiteral("20"));
        builder->findChild<QPushButton*>(QStringLiteral("buttonAppend"))->click();
    });
    vib->chooseButton()->click();
    EXPECT_EQ(vib->frequencies()->text(), QStringLiteral("10 [Hz], 20 [Hz]"));
    // The same item 20 given through the other button drops the former 10 [Hz]. Only the button
    // pressed in the builder decides between joining and replacing.
    QTimer::singleShot(0, [] {
        auto* builder = qobject_cast<dlgVibrationFrequency*>(QApplication::activeModalWidget());
        ASSERT_NE(builder, nullptr);
        builder->element()->setCurrentIndex(3);
        builder->value()->setText(QStringLiteral("20"));
        builder->findChild<QPushButton*>(QStringLiteral("buttonReplaceAll"))->click();
    });
    vib->chooseButton()->click();
    EXPECT_EQ(vib->frequencies()->text(), QStringLiteral("20 [Hz]"));

    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(mc, nullptr);
    mc->ranges()->setText(QStringLiteral("1, 2"));
    // The builder without units serves the ranges of the Monte Carlo dialog, with button names of
    // its own. The lists are joined in the same way: "1, 2" and 3 give "1, 2, 3".
    QTimer::singleShot(0, [] {
        auto* builder = qobject_cast<dlgValueRange*>(QApplication::activeModalWidget());
        ASSERT_NE(builder, nullptr);
        builder->element()->setCurrentIndex(3);
        builder->value()->setText(QStringLiteral("3"));
        builder->findChild<QPushButton*>(QStringLiteral("button_append"))->click();
    });
    mc->appendRangeButton()->click();
    EXPECT_EQ(mc->ranges()->text(), QStringLiteral("1, 2, 3"));
    // After the builder has filled the field its text is valid and carries no error mark.
    EXPECT_FALSE(mc->invalidFields().contains(mc->ranges()));
    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        if (auto* builder = qobject_cast<dlgValueRange*>(QApplication::activeModalWidget()))
            builder->findChild<QPushButton*>(QStringLiteral("button_reject"))->click();
    });
    mc->appendRangeButton()->click();
    EXPECT_EQ(mc->ranges()->text(), QStringLiteral("1, 2, 3"));
}

// ---- pictures

// Frequencies typed in kHz and MHz are held in Hz (1 kHz = 1000 Hz) and keep their typed form in the text.
TEST_F(CommandDialogs, FrequenciesInOtherUnitsAreHeldInHertz)
{
    auto* dialog = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(dialog, nullptr);
    // Three notations in one list: 5 kHz is 5 * 1000 = 5000 Hz, 0.002 MHz is 0.002 * 1000000 =
    // 2000 Hz, and the range stays one entry of its own.
    dialog->frequencies()->setText(QStringLiteral("5 [kHz], 0.002 [MHz], range(1 [Hz], 3 [Hz], 1 [Hz])"));
    dialog->validateFrequencies();
    ASSERT_TRUE(dialog->invalidFields().isEmpty());
    dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Slot 3 is the wrapping list. Its slot 0 holds the items, whose numbers are read in base
    // units.
    auto* list = dynamic_cast<dmsEnumList*>(Find("nl")->GetParamRaw(3));
    ASSERT_NE(list, nullptr);
    dmsPassport* items = list->GetParamRaw(0);
    ASSERT_NE(items, nullptr);
    EXPECT_DOUBLE_EQ(variableValue(items->GetParamRaw(0)), 5000.0);
    EXPECT_DOUBLE_EQ(variableValue(items->GetParamRaw(1)), 2000.0);
    const std::string written = ModelText();
    Reopen(written);
    auto* again = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->frequencies()->text(), QStringLiteral("5 [kHz], 0.002 [MHz], range(1 [Hz], 3 [Hz], 1 [Hz])"));
}

// A constraint bounded on one side opens with its other bound empty and stays one-sided when accepted; a row
// with neither bound is still refused.
TEST_F(CommandDialogs, AOneSidedConstraintStaysOneSided)
{
    auto* dialog = Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->boundsModel()->rows().size(), 1u);
    // The missing bound shows as an empty cell and not as 0. A zero would turn into a real lower
    // bound with the next accept, which the search for "lowerBound = 0" below rules out.
    EXPECT_EQ(dialog->boundsModel()->rows()[0].valueText1, QString());
    EXPECT_EQ(dialog->boundsModel()->rows()[0].valueText2, QStringLiteral("zmax"));
    dialog->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string written = ModelText();
    EXPECT_NE(written.find("constraint(x, upperBound = zmax)"), std::string::npos) << written;
    EXPECT_EQ(written.find("lowerBound = 0"), std::string::npos) << written;

    Reopen(written);
    const std::string before = ModelText();
    auto* again = Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex");
    ASSERT_NE(again, nullptr);
    // Clearing the only bound leaves a constraint that limits nothing. One empty cell is allowed,
    // two are not.
    Type(again->boundsModel(), 0, 2, QString());
    again->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
    EXPECT_NE(again->result(), QDialog::Accepted);
    EXPECT_TRUE(Details(again).contains(QStringLiteral("Необходимо указать значение скаляра")))
        << Details(again).toStdString();
    EXPECT_EQ(ModelText(), before);
}

// A command accepted without changes, written, read back and accepted again without changes gives the same
// model text: nothing typed once is lost or altered by a later open and accept.
TEST_F(CommandDialogs, ASecondAcceptWithoutChangesKeepsTheModelText)
{
    const std::string original = ModelText();
    // Each entry pairs a command with a function that opens its dialog. The lookup by name happens
    // when the function is called, after Reopen, so each call finds the object in the model of
    // that moment.
    const std::vector<std::pair<const char*, std::function<CommandDialog*()>>> cases = {
        {"vib", [&] { return Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration"); }},
        {"vibNamed", [&] { return Edit<dlgCommandVibration>(Find("vibNamed"), "dmsComVibration"); }},
        {"shift", [&] { return Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms"); }},
        {"series", [&] { return Edit<dlgCommandList>(Find("series"), "dmsComList"); }},
        {"MC1", [&] { return Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo"); }},
        {"Hj", [&] { return Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves"); }},
        {"Sweep1", [&] { return Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep"); }},
        {"Opt", [&] { return Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex"); }},
        {"nl", [&] { return Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration"); }},
        {"Bp", [&] { return Edit<dlgCommandBoundProblem>(Find("Bp"), "dmsComBoundaryProblem"); }},
        {"chg", [&] { return Edit<dlgCommandCondition>(Find("chg"), "dmsComCondChangeUser"); }},
        {"trc", [&] { return Edit<dlgCommandPosTrace>(Find("trc"), "dmsComPosTraceUser"); }},
    };
    // Opens one dialog, presses "Да" without a change and gets rid of the dialog. It is used twice
    // for each command, so nothing of the first dialog may remain when it returns.
    const auto acceptUnchanged = [&](const char* name, const std::function<CommandDialog*()>& open) {
        CommandDialog* dialog = open();
        if (!dialog) {
            ADD_FAILURE() << name;
            return;
        }
        // The dialogs name their accept button in one of two ways, so both names are tried. The
        // name that was found also tells which reject button to press below.
        auto* accept = dialog->findChild<QPushButton*>(QStringLiteral("button_accept"));
        if (!accept)
            accept = dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"));
        ASSERT_NE(accept, nullptr) << name;
        accept->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << name << ": " << Details(dialog).toStdString() << Last();
        // A refused accept would leave the dialog open into the next case, so it is closed by its
        // reject button. The expectation above has already recorded the failure.
        if (dialog->result() != QDialog::Accepted)
            dialog
                ->findChild<QPushButton*>(QString::fromUtf8(
                    accept->objectName() == QStringLiteral("acceptButton") ? "rejectButton" : "button_reject"))
                ->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first accept may change how the command is written, so its result is not compared with
    // the starting text. That result becomes the baseline, and from then on reading and accepting
    // must not change a byte.
    for (const auto& [name, open] : cases) {
        Reopen(original);
        acceptUnchanged(name, open);
        const std::string first = ModelText();
        Reopen(first);
        acceptUnchanged(name, open);
        EXPECT_EQ(ModelText(), first) << name;
    }
}

TEST_F(CommandDialogs, PicturesFitTheScreen)
{
    // The directory of the pictures comes from an environment variable when it is set and from the
    // one built in otherwise; mkpath also creates missing parent directories.
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // Each pass opens all the windows anew. The size raises the limit for the frame's height where
    // the screen offers less, and it goes into the names of the pictures, so the two passes do not
    // overwrite each other's files.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        // Eleven dialogs come from the registry. The last two entries are the item builders, which
        // have no command and are constructed directly.
        std::vector<std::pair<QWidget*, QString>> windows = {
            {Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration"), "vibration"},
            {Edit<dlgCommandReforms>(Find("shift"), "dmsComDoReforms"), "reforms"},
            {Edit<dlgCommandList>(Find("series"), "dmsComList"), "sequence"},
            {Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo"), "monte-carlo"},
            {Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves"), "hooke-jeeves"},
            {Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep"), "parametric-sweep"},
            {Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex"), "complex-optimisation"},
            {Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration"), "nonlinear-vibration"},
            {Edit<dlgCommandBoundProblem>(Find("Bp"), "dmsComBoundaryProblem"), "boundary-problem"},
            {Edit<dlgCommandCondition>(Find("chg"), "dmsComCondChangeUser"), "condition-change"},
            {Edit<dlgCommandPosTrace>(Find("trc"), "dmsComPosTraceUser"), "position-trace"},
            {new dlgValueRange(), "value-range"},
            {new dlgVibrationFrequency(), "frequency-element"},
        };
        for (const auto& [window, name] : windows) {
            ASSERT_NE(window, nullptr) << name.toStdString();
            window->show();
            QApplication::processEvents();
            // The whole frame inside the available area of the screen (the initial size is clamped to it).
            EXPECT_LE(window->frameGeometry().height(), std::max(available.height(), size.height()))
                << name.toStdString();
            EXPECT_LE(window->height(), available.height()) << name.toStdString();
            // A label that does not wrap cuts off its text when it is too narrow, so its width is
            // measured against the text in its own font. Hidden, wrapping and empty labels cannot
            // show this and are passed over.
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                        << name.toStdString() << " " << label->text().toStdString();
                }
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                    << name.toStdString() << " " << button->objectName().toStdString();
                // The lower edge of the button is converted to window coordinates; a value beyond
                // the window's height would mean that the button is partly cut off.
                if (button->isVisible()) {
                    EXPECT_LE(button->mapTo(window, QPoint(0, button->height())).y(), window->height())
                        << name.toStdString();
                }
            }
            const QImage image = window->grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(
                dir + QStringLiteral("/command-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        // The windows go before the next pass, because Edit would otherwise find the open dialog
        // of each command again. If an assertion ends the test early, TearDown deletes the ones
        // that remain.
        for (const auto& [window, name] : windows)
            delete window;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

// ---- the command going away while its dialog is open

// A command deleted while its dialog is open (6033 names it before it goes), or its project closing (6025), ends
// the dialog: nothing is written into the command or deleted by the dialog, and its "Да" cannot run on an object
// that is gone.
TEST_F(CommandDialogs, ADeletedCommandOrAClosingProjectEndsItsDialog)
{
    // The dialog deletes itself in this test, so it is held by a QPointer, which turns null when
    // that happens and makes the moment visible.
    QPointer<dlgCommandVibration> vib = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(vib, nullptr);
    // Gives the dialog a pending change, which must not be written into the command when the
    // deletion ends the dialog.
    vib->frequencies()->setText(QStringLiteral("f2"));
    ASSERT_TRUE(DeleteCommand(Find("vib"), false, true));
    EXPECT_EQ(Find("vib"), nullptr);
    // The dialog is hidden, rejected and without a command at once, but it still exists until the
    // posted deletion is handled. Its command is null in between, so nothing can reach the deleted
    // object through it.
    ASSERT_FALSE(vib.isNull());
    EXPECT_FALSE(vib->isVisible());
    EXPECT_EQ(vib->result(), QDialog::Rejected);
    EXPECT_EQ(vib->command(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vib.isNull());

    const std::string before = ModelText();
    QPointer<dlgCommandHookeJeeves> hj = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(hj, nullptr);
    // Another object's deletion leaves the dialog open.
    ASSERT_TRUE(DeleteCommand(Find("lateRun"), false, true));
    EXPECT_TRUE(hj->isVisible());
    // A new baseline, since deleting lateRun has changed the text. The last comparison then shows
    // that closing the project added nothing to it.
    const std::string kept = ModelText();
    EXPECT_NE(kept, before);
    // Another project closing (it is the current one) leaves the dialog; its own project closing ends it.
    dmsObjectStore other;  // made current by its construction
    // Constructing the second store has made it the current one, so the test's own store is put
    // back before the broadcasts.
    store->MakeCurrent();
    // The closing message 6025 carries no project. The manager's store tells which project is
    // meant, so it is pointed first at the other store and then at the dialog's own.
    manager.SetStore(&other);
    frame.Broadcast(6025, 0, 0);
    EXPECT_TRUE(hj->isVisible());
    EXPECT_NE(hj->command(), nullptr);
    manager.SetStore(store.get());
    frame.Broadcast(6025, 0, 0);
    // Takes the manager off the store again once the closing has been played through. The store
    // itself is not destroyed here, so the model can still be compared below.
    manager.SetStore(nullptr);
    ASSERT_FALSE(hj.isNull());
    EXPECT_FALSE(hj->isVisible());
    EXPECT_EQ(hj->command(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hj.isNull());
    EXPECT_EQ(ModelText(), kept);
    ASSERT_NE(Find("Hj"), nullptr);
}

// ---- cell editors

// A sensor typed into a cell of the outputs table reaches the model on Enter (the dialog stays open: Enter ends the
// cell's edit, not the dialog) and when the focus leaves the cell for "Да", which then writes the typed sensor.
TEST_F(CommandDialogs, ACellEditIsTakenOnEnterAndWhenTheFocusLeaves)
{
    // Works with real key and mouse events instead of setData, because what is tested is how a
    // cell's editor hands over its text.
    auto* dialog = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    QApplication::processEvents();
    QTableView* table = dialog->outputTable();
    // Opens the editor of a cell and types into it without finishing the edit. The editor is found
    // as the widget with the focus; null means that no line edit was opened. Selecting everything
    // first makes the new text replace the old.
    const auto typeInto = [&](int row, const QString& text) -> QLineEdit* {
        const QModelIndex cell = dialog->outputModel()->index(row, 0);
        table->setFocus();
        table->setCurrentIndex(cell);
        table->edit(cell);
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    };
    QLineEdit* editor = typeInto(0, QStringLiteral("z"));
    ASSERT_NE(editor, nullptr);
    // Enter must stop at the cell's editor. If it went on to the dialog, a default button could
    // close it.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->outputModel()->rows()[0].text, QStringLiteral("z"));

    dialog->appendOutput();
    editor = typeInto(1, QStringLiteral("x"));
    ASSERT_NE(editor, nullptr);
    // A real mouse click takes the focus from the editor and so ends the edit, whereas click()
    // would press the button and leave the focus where it is. The typed x has to be in the model
    // before "Да" collects the rows.
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    const std::string written = ModelText();
    // Both edits reached the command in row order: z, ended by Enter, and x, ended by the change
    // of focus.
    EXPECT_NE(written.find("command vib = vibrationResponse(list(z, x), list(f1, f2)"), std::string::npos) << written;

    // In a dialog whose keys go to its Delete handler, Enter in a cell still ends the cell's edit with its text.
    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(mc, nullptr);
    mc->activateWindow();
    QApplication::processEvents();
    auto* inputs = mc->findChild<QTableView*>(QStringLiteral("table_input"));
    ASSERT_NE(inputs, nullptr);
    // Column 3 of the first row is the upper end of the uniform law, kHi before the edit.
    const QModelIndex bound = mc->inputModel()->index(0, 3);
    inputs->setFocus();
    inputs->setCurrentIndex(bound);
    inputs->edit(bound);
    QApplication::processEvents();
    auto* cellEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, QStringLiteral("1400 [N/m]"));
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(mc->isVisible());
    EXPECT_EQ(mc->inputModel()->index(0, 3).data().toString(), QStringLiteral("1400 [N/m]"));
}

// ---- the user's unit system

namespace {

// Sets the unit system for the whole program and not for one dialog, so a test that chooses
// another one goes back to SI. A name that is not in the list changes nothing.
void selectUnitSystem(const char* name)
{
    for (const auto& system : unitSystemList())
        if (system->name() == name)
            setCurrentUnitSystem(*system);
}

// Values written with their units: each dialog shows them with the unit they carry, so "Да" on an unchanged dialog
// keeps every value whatever the user's unit system.
const char* const kValuesWithUnits =
    "com_condition itemU = condValue(hold, -0.05 [m], dataType = totalIncrement:);\n"
    "command chgU = condChange(list(itemU), outBeforeCommand = yes:, outAfterCommand = no:);\n"
    "command trcU = posTrace(3, list(itemU), outCommand = dyn, traceResult = finalPosition:);\n"
    "variable dkU = designVariable(k, 800 [N/m], 1, lowerBound = 500 [N/m], upperBound = 1500 [N/m]);\n"
    "command HjU = optimizeHookeJeeves(list(dkU), x, minimum:, 1e-6, 50, dyn);\n"
    "command SweepU = parametricSweep(list(k), list(800 [N/m]), list(100 [N/m]), list(3), outs, dyn);\n"
    "command BpU = boundaryProblem(list(dkU), list(x), list(0.1 [m]), list(1e-7 [m]), 1e-6, 50, dyn);\n"
    "command vibU = vibrationResponse(list(x), list(2 [Hz], 3 [Hz]));\n"
    "com_mcarlo rkU = uniform(k, 500 [N/m], 1500 [N/m]);\n"
    "command MCU = MonteCarlo(3, list(rkU), list(x), name, dyn);\n"
    "constraint upU = constraint(x, upperBound = 0.2 [m]);\n"
    "command OptU = optimizeComplex(NelderMead:, list(dkU), list(x), list(1), list(minimum:), 1e-6, 50, dyn, "
    "constraint = list(upU));\n";

// Finds the "Да" button under either of the two names the dialogs use, or gives null when there is
// none. Callers click the result at once, so it suits only dialogs that have such a button.
QPushButton* acceptButtonOf(QWidget* dialog)
{
    auto* accept = dialog->findChild<QPushButton*>(QStringLiteral("button_accept"));
    return accept ? accept : dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"));
}

}  // namespace

// Opens each command whose values are written with units under SI, CGS and US and accepts it
// untouched. A dialog that showed a value without its unit would have it read back in the user's
// system, and 800 N/m would become another stiffness.
TEST_F(CommandDialogs, AcceptingUnchangedInAnotherUnitSystemKeepsTheValues)
{
    const std::string original = kModel + kValuesWithUnits;
    const std::vector<std::pair<const char*, std::function<CommandDialog*()>>> cases = {
        {"vibU", [&] { return Edit<dlgCommandVibration>(Find("vibU"), "dmsComVibration"); }},
        {"MCU", [&] { return Edit<dlgCommandMonteCarlo>(Find("MCU"), "dmsComMonteCarlo"); }},
        {"HjU", [&] { return Edit<dlgCommandHookeJeeves>(Find("HjU"), "dmsComOptimizeHookeJeeves"); }},
        {"SweepU", [&] { return Edit<dlgCommandParametric>(Find("SweepU"), "dmsComParametricSweep"); }},
        {"OptU", [&] { return Edit<dlgCommandOptimizeComplex>(Find("OptU"), "dmsComOptimizeComplex"); }},
        {"BpU", [&] { return Edit<dlgCommandBoundProblem>(Find("BpU"), "dmsComBoundaryProblem"); }},
        {"chgU", [&] { return Edit<dlgCommandCondition>(Find("chgU"), "dmsComCondChangeUser"); }},
        {"trcU", [&] { return Edit<dlgCommandPosTrace>(Find("trcU"), "dmsComPosTraceUser"); }},
    };
    // One opening and one accept without changes. A refused dialog is rejected here, so that the
    // next unit system does not meet it again.
    const auto acceptUnchanged = [&](const char* name, const std::function<CommandDialog*()>& open) {
        CommandDialog* dialog = open();
        ASSERT_NE(dialog, nullptr) << name;
        acceptButtonOf(dialog)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << name << ": " << Details(dialog).toStdString() << Last();
        if (dialog->result() != QDialog::Accepted)
            dialog->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const auto& [name, open] : cases) {
        Reopen(original);
        acceptUnchanged(name, open);
        // Accepting may change the layout of a command, so the result under SI serves as the
        // baseline and not the text that was read.
        const std::string inSI = ModelText();
        for (const char* system : {"CGS", "US"}) {
            // The order matters: the model is read under SI, the system is changed only while the
            // dialog works, and SI is back before the text is written. A difference can then come
            // only from the dialog.
            Reopen(original);
            selectUnitSystem(system);
            acceptUnchanged(name, open);
            selectUnitSystem("SI");
            EXPECT_EQ(ModelText(), inSI) << name << " in " << system;
        }
    }
}

// A plain number typed into a value cell is taken in the user's unit system: 800 in CGS is 800 din/cm (g/s2) for a
// stiffness and 10 is 10 cm for a length (a sought value, a sensor bound, a condition's value).
TEST_F(CommandDialogs, PlainNumbersTypedInCellsTakeTheUsersUnits)
{
    const std::string original = kModel + kValuesWithUnits;
    // Accepts the dialog, returns to SI and cuts the command's statement out of the text, from
    // "command NAME =" up to its semicolon. Each part must occur in that statement, so an equal
    // text in another command cannot satisfy the check.
    const auto acceptIn = [&](CommandDialog* dialog, const char* command, std::initializer_list<const char*> parts) {
        ASSERT_NE(dialog, nullptr) << command;
        acceptButtonOf(dialog)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << command << ": " << Details(dialog).toStdString();
        selectUnitSystem("SI");
        const std::string text = ModelText();
        const std::size_t at = text.find(std::string("command ") + command + " =");
        ASSERT_NE(at, std::string::npos) << command;
        const std::string line = text.substr(at, text.find(';', at) - at);
        for (const char* part : parts)
            EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    };
    Reopen(original);
    selectUnitSystem("CGS");
    auto* hj = Edit<dlgCommandHookeJeeves>(Find("HjU"), "dmsComOptimizeHookeJeeves");
    // In CGS a stiffness is in g/s2, a thousandth of N/m, so the typed 800 means 0.8 N/m. The
    // scale factor 1 has no dimension and stays bare.
    Type(hj->inputModel(), 0, 1, QStringLiteral("800"));
    Type(hj->inputModel(), 0, 3, QStringLiteral("500"));
    Type(hj->inputModel(), 0, 4, QStringLiteral("1500"));
    acceptIn(hj, "HjU", {"800 [g/s2], 1, lowerBound = 500 [g/s2], upperBound = 1500 [g/s2]"});

    Reopen(original);
    selectUnitSystem("CGS");
    auto* bp = Edit<dlgCommandBoundProblem>(Find("BpU"), "dmsComBoundaryProblem");
    // 10 cm is 0.1 m and 1e-5 cm is 1e-7 m, the same lengths that the model had in metres, now
    // kept in the units they were typed in.
    Type(bp->outputModel(), 0, 1, QStringLiteral("10"));
    Type(bp->outputModel(), 0, 2, QStringLiteral("1e-5"));
    acceptIn(bp, "BpU", {"list(10 [cm]), list(1e-5 [cm])"});

    Reopen(original);
    selectUnitSystem("CGS");
    auto* opt = Edit<dlgCommandOptimizeComplex>(Find("OptU"), "dmsComOptimizeComplex");
    // Only the upper bound is given, so the constraint is written with that bound alone, as 20 cm
    // for the former 0.2 m.
    Type(opt->boundsModel(), 0, 2, QStringLiteral("20"));
    acceptIn(opt, "OptU", {"constraint = list(constraint(x, upperBound = 20 [cm]))"});

    Reopen(original);
    selectUnitSystem("CGS");
    auto* chg = Edit<dlgCommandCondition>(Find("chgU"), "dmsComCondChangeUser");
    // The sign goes with the number: -5 becomes -5 [cm], equal to the former -0.05 m.
    Type(chg->conditionModel(), 0, 2, QStringLiteral("-5"));
    acceptIn(chg, "chgU", {"condValue(hold, -5 [cm]"});

    Reopen(original);
    selectUnitSystem("CGS");
    auto* sweep = Edit<dlgCommandParametric>(Find("SweepU"), "dmsComParametricSweep");
    // One cell is typed and takes CGS, while the step beside it keeps its 100 [N/m]. The unit is
    // decided cell by cell.
    Type(sweep->inputModel(), 0, 1, QStringLiteral("800"));
    acceptIn(sweep, "SweepU", {"list(800 [g/s2]), list(100 [N/m])"});

    Reopen(original);
    selectUnitSystem("CGS");
    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MCU"), "dmsComMonteCarlo");
    // The typed end is read as 500 g/s2, which is 0.5 N/m and below the untouched 1500 N/m, so the
    // law's ends stay in order.
    Type(mc->inputModel(), 0, 2, QStringLiteral("500"));
    acceptIn(mc, "MCU", {"uniform(k, 500 [g/s2], 1500 [N/m])"});
}

// ---- fields shown from named objects

// A count shown from a named scalar (iterations, starting points, realisations, trace points, oscillations) and
// the result file shown from a named string stay bound to them when "Да" finds them as shown; a changed count
// becomes a number of its own, the named scalar untouched.
TEST_F(CommandDialogs, CountsAndTextsShownFromNamedObjectsKeepThem)
{
    // Works on a changed copy of the model, in which the cycle counts of nl and the points of a
    // new trace come from named scalars.
    std::string text = kModel;
    const std::string nl = "command nl = vibrationResponseNL(F, z, list(x), list(f2, f1), 60, dyn, startTime = 40);";
    const std::size_t at = text.find(nl);
    // replace() throws when it is given npos, so a changed nl line in kModel is caught here with a
    // clear failure.
    ASSERT_NE(at, std::string::npos);
    // The scalars are put directly before the command that uses them, since a statement may name
    // only what stands above it.
    text.replace(at, nl.size(),
                 "scalar cyc = 60;\nscalar skip = 40;\nscalar npts = 4;\n"
                 "command trcN = posTrace(npts, list(item), outCommand = dyn, traceResult = finalPosition:);\n"
                 "command nl = vibrationResponseNL(F, z, list(x), list(f2, f1), cyc, dyn, startTime = skip);");
    // Gives the statement of one command without its semicolon, or an empty string when the
    // command is not in the text. Wrapped lines are joined with a blank, so a part to be found may
    // lie across a line break.
    const auto line = [&](const char* command) {
        const std::string written = ModelText();
        const std::size_t from = written.find(std::string("command ") + command + " =");
        std::string one =
            from == std::string::npos ? std::string() : written.substr(from, written.find(';', from) - from);
        // The writer breaks long lines with a tab.
        for (std::size_t wrap = one.find("\n\t"); wrap != std::string::npos; wrap = one.find("\n\t", wrap))
            one.replace(wrap, 2, " ");
        return one;
    };
    // Accepts and then deletes the dialog, so that a later search for a dialog or its fields does
    // not meet the old one.
    const auto accept = [&](CommandDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        acceptButtonOf(dialog)->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const struct {
        const char* command;
        std::function<CommandDialog*()> open;
        std::vector<const char*> kept;
    } cases[] = {
        {"Hj",
         [&] { return Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves"); },
         {"rel, iters, dyn"}},
        {"Opt",
         [&] { return Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex"); },
         {"rel, iters, dyn"}},
        {"Bp",
         [&] { return Edit<dlgCommandBoundProblem>(Find("Bp"), "dmsComBoundaryProblem"); },
         {"rel, iters, dyn, nRandPoints = nk"}},
        {"MC1",
         [&] { return Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo"); },
         {"MonteCarlo(runs, ", ", name, dyn"}},
        {"trcN", [&] { return Edit<dlgCommandPosTrace>(Find("trcN"), "dmsComPosTraceUser"); }, {"posTrace(npts, "}},
        {"nl",
         [&] { return Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration"); },
         {"cyc, dyn, startTime = skip"}},
    };
    // Each case starts from the same text. The parts are the places where the names stand; a
    // number such as 50 in place of iters would mean that the dialog had written the value it
    // shows.
    for (const auto& c : cases) {
        Reopen(text);
        accept(c.open());
        const std::string written = line(c.command);
        for (const char* part : c.kept)
            EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
    }

    // Changed, the count is written as the number and the file as the text; the named objects stay as they were.
    Reopen(text);
    auto* hj = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
    ASSERT_NE(hj, nullptr);
    // Takes the first spin box found in the dialog. The check for 50, the value of iters, makes
    // sure that it is the iteration count before it is changed.
    auto* iterations = hj->findChild<QSpinBox*>();
    ASSERT_NE(iterations, nullptr);
    ASSERT_EQ(iterations->value(), 50);
    iterations->setValue(60);
    accept(hj);
    // Only the changed count loses its name. rel beside it is still written as the scalar.
    EXPECT_NE(line("Hj").find("rel, 60, dyn"), std::string::npos) << line("Hj");
    auto* mc = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(mc, nullptr);
    mc->findChild<QLineEdit*>(QStringLiteral("file"))->setText(QStringLiteral("other.mcr"));
    mc->findChild<QSpinBox*>(QStringLiteral("n_calc"))->setValue(5);
    accept(mc);
    EXPECT_NE(line("MC1").find("MonteCarlo(5, "), std::string::npos) << line("MC1");
    EXPECT_NE(line("MC1").find("\"other.mcr\", dyn"), std::string::npos) << line("MC1");
    // The named objects keep their definitions. A dialog that wrote the new count into the scalar
    // would also change the other commands that use it, as iters serves Hj, Opt and Bp.
    const std::string written = ModelText();
    EXPECT_NE(written.find("scalar iters = 50;"), std::string::npos);
    EXPECT_NE(written.find("scalar runs = 3;"), std::string::npos);
    EXPECT_NE(written.find("string name = \"series.mcr\";"), std::string::npos);
}

// ---- refused input

// Text in a number, an object of the wrong kind, a count below two, bounds or a law's ends swapped, a negative
// realisation: "Да" is refused with the reason, the dialog stays open and the model text is as it was.
TEST_F(CommandDialogs, InvalidInputIsRefusedWithItsReason)
{
    // The report for one faulty cell in row 0, with the column and the reason filled in. The sweep
    // cases with unreadable or unsuitable cells are compared with it.
    const QString sweepCell = QStringLiteral("Таблица входных параметров:\nСтрока 0, столбец %1: %2");
    // Each case opens a dialog and makes one faulty entry. Some faults are found in a cell or a
    // field; others, such as swapped bounds, only when the object is built from cells that are
    // valid one by one.
    const struct {
        const char* what;
        std::function<CommandDialog*()> edit;
        QString reason;  // the whole report, or its end when it names the command
    } cases[] = {
        {"count -3",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             Type(d->inputModel(), 0, 3, QStringLiteral("-3"));
             return d;
         },
         QStringLiteral("количество точек должно быть больше одной")},
        {"count 0",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             Type(d->inputModel(), 0, 3, QStringLiteral("0"));
             return d;
         },
         QStringLiteral("количество точек должно быть больше одной")},
        {"text as a count",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             Type(d->inputModel(), 0, 3, QStringLiteral("abc"));
             return d;
         },
         sweepCell.arg(3).arg(QStringLiteral("Некорректное числовое значение"))},
        {"a sensor as a count",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             Type(d->inputModel(), 0, 3, QStringLiteral("x"));
             return d;
         },
         sweepCell.arg(3).arg(QStringLiteral("Объект не является скаляром"))},
        {"a count with a unit",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             // k is a scalar, so the kind of object is right, but it carries N/m and a number of
             // points has no unit.
             Type(d->inputModel(), 0, 3, QStringLiteral("k"));
             return d;
         },
         sweepCell.arg(3).arg(QStringLiteral("В значении скаляра не должно быть единиц измерения"))},
        {"text as a step",
         [&] {
             auto* d = Edit<dlgCommandParametric>(Find("Sweep1"), "dmsComParametricSweep");
             Type(d->inputModel(), 0, 2, QStringLiteral("abc"));
             return d;
         },
         sweepCell.arg(2).arg(QStringLiteral("Некорректное числовое значение"))},
        {"design bounds swapped",
         [&] {
             auto* d = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
             // Both ends are readable numbers of the right dimension; only their order, 1500 below
             // 500, is wrong.
             Type(d->inputModel(), 0, 3, QStringLiteral("1500 [N/m]"));
             Type(d->inputModel(), 0, 4, QStringLiteral("500 [N/m]"));
             return d;
         },
         QStringLiteral("Верхняя граница варьируемого параметра должна быть больше нижней")},
        {"uniform law's ends swapped",
         [&] {
             auto* d = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
             Type(d->inputModel(), 0, 2, QStringLiteral("1500 [N/m]"));
             Type(d->inputModel(), 0, 3, QStringLiteral("500 [N/m]"));
             return d;
         },
         QStringLiteral("значение для верхней границы интервала должно быть больше нижнего")},
        {"constraint bounds swapped",
         [&] {
             auto* d = Edit<dlgCommandOptimizeComplex>(Find("Opt"), "dmsComOptimizeComplex");
             Type(d->boundsModel(), 0, 1, QStringLiteral("1 [m]"));
             Type(d->boundsModel(), 0, 2, QStringLiteral("-1 [m]"));
             return d;
         },
         QStringLiteral("Верхняя граница варьируемого параметра должна быть больше нижней")},
        {"a scalar as the output sensor",
         [&] {
             auto* d = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
             d->output()->setText(QStringLiteral("k"));
             // Runs the field's own check, which setText alone does not start.
             emit d->output()->editingFinished();
             return d;
         },
         QStringLiteral("Объект не является датчиком")},
        {"a sensor as the excitation function",
         [&] {
             auto* d = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
             d->signalFunction()->setText(QStringLiteral("x"));
             emit d->signalFunction()->editingFinished();
             return d;
         },
         QStringLiteral("Объект не является функцией")},
        {"a scalar as an output sensor",
         [&] {
             auto* d = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
             Type(d->outputModel(), 0, 0, QStringLiteral("k"));
             return d;
         },
         QStringLiteral("Таблица выходных датчиков:\nСтрока 0, столбец 0: Объект не является датчиком")},
        {"a sensor as the precision",
         [&] {
             auto* d = Edit<dlgCommandHookeJeeves>(Find("Hj"), "dmsComOptimizeHookeJeeves");
             d->relPrecision()->setText(QStringLiteral("x"));
             emit d->relPrecision()->editingFinished();
             return d;
         },
         QStringLiteral("Объект не является скаляром")},
        {"a negative realisation",
         [&] {
             auto* d = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
             d->ranges()->setText(QStringLiteral("-1, 2"));
             d->validateRanges();
             return d;
         },
         QStringLiteral("должен иметь значение больше нуля")},
    };
    for (const auto& c : cases) {
        // Every case gets a model of its own, so an entry that was wrongly written would not be
        // carried over into the next comparison.
        Reopen(kModel);
        const std::string before = ModelText();
        CommandDialog* dialog = c.edit();
        ASSERT_NE(dialog, nullptr) << c.what;
        acceptButtonOf(dialog)->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted) << c.what;
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        // Compared from the end, because some reports put the name of the command before the
        // reason.
        EXPECT_TRUE(Details(dialog).endsWith(c.reason)) << c.what << ": " << Details(dialog).toStdString();
        EXPECT_EQ(ModelText(), before) << c.what;
        // A refused dialog stays open, so it is given up and deleted here before Reopen replaces
        // the model it works on.
        dialog->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A second Edit of a command whose dialog is open brings that dialog to the front instead of opening another one:
// two dialogs on one command would each hold the sub-objects at opening, and accepting the second after the first
// used the output list that the first had replaced and deleted.
TEST_F(CommandDialogs, EditingACommandTwiceRaisesItsOpenDialog)
{
    // Collects all visible dialogs on one command, where Edit stops at the first. The number of
    // them is what this test is about.
    const auto openOn = [](dmsPassport* command) {
        std::vector<CommandDialog*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CommandDialog*>(w); d && d->isVisible() && d->command() == command)
                open.push_back(d);
        return open;
    };
    dmsPassport* vib = Find("vib");
    auto* dialog = Edit<dlgCommandVibration>(vib, "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    int closings = 0;
    // The second opening goes directly to the factory and passes a callback. The factory reports
    // success although it makes no new window, and the callback is attached to the dialog that is
    // already open: it runs once when that dialog is accepted.
    for (const auto& [name, factory] : commandDialogFactories())
        if (name == "dmsComVibration")
            EXPECT_TRUE(factory(*static_cast<dmsCommand*>(vib), [&](bool accepted) { closings += accepted ? 1 : 0; }));
    ASSERT_EQ(openOn(vib).size(), 1u);
    EXPECT_EQ(openOn(vib).front(), dialog);
    // The pick lands once: the written list is x, z. Two dialogs listening for picks would each
    // have taken it.
    emitPickedObject(Find("z"));
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    EXPECT_EQ(closings, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(ModelText().find("command vib = vibrationResponse(list(x, z), list(f1, f2)"), std::string::npos);

    // Once it has closed, Edit opens a new one that shows what was saved; the normal-modes editor does the same.
    auto* again = Edit<dlgCommandVibration>(vib, "dmsComVibration");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->outputModel()->rows().size(), 2u);
    again->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The normal-modes command is not in kModel, so it is appended and the model read again. vib
    // must not be used from here on, as it belongs to the former store.
    Reopen(ModelText() + "command modes = normalModes();\n");
    auto* modes = static_cast<dmsCommand*>(Find("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(editNormalModesCommand(*modes, {}));
    ASSERT_TRUE(editNormalModesCommand(*modes, {}));
    EXPECT_EQ(openOn(modes).size(), 1u);
}

// A sensor half typed into a cell reaches the model before a row button moves the rows (the buttons take no focus,
// and moving the rows resets the table, which closes the cell's editor).
TEST_F(CommandDialogs, ATextTypedInACellIsKeptWhenRowsMove)
{
    auto* dialog = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    emitPickedObject(Find("z"));  // rows x, z
    QApplication::processEvents();
    QTableView* table = dialog->outputTable();
    // Leaves the editor open with typed text and presses a row button with the mouse. The row is
    // selected as well as made current, since the row buttons need a row to work on.
    const auto typeAndPress = [&](int row, const QString& text, const char* button) {
        const QModelIndex cell = dialog->outputModel()->index(row, 0);
        table->setFocus();
        table->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->edit(cell);
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        auto* press = dialog->findChild<QToolButton*>(QString::fromLatin1(button));
        ASSERT_NE(press, nullptr);
        QTest::mouseClick(press, Qt::LeftButton);
        QApplication::processEvents();
    };
    const auto texts = [&] {
        QStringList out;
        for (const auto& row : dialog->outputModel()->rows())
            out << row.text;
        return out;
    };
    // Rows x, z: the first becomes lateSensor and moves down, giving z, lateSensor. A text that
    // was lost would leave z, x. The name is invalid for vib on purpose, as an invalid text must
    // survive too.
    typeAndPress(0, QStringLiteral("lateSensor"), "button_output_down");
    EXPECT_EQ(texts(), QStringList({"z", "lateSensor"}));
    // Row 1 becomes x and moves up, giving x, z.
    typeAndPress(1, QStringLiteral("x"), "button_output_up");
    EXPECT_EQ(texts(), QStringList({"x", "z"}));
    // Row 1 becomes lateSensor, and an empty row is added after it.
    typeAndPress(1, QStringLiteral("lateSensor"), "button_output_append");
    EXPECT_EQ(texts(), QStringList({"x", "lateSensor", ""}));
    dialog->removeOutput();
    dialog->acceptButton()->click();
    EXPECT_NE(Details(dialog).indexOf(QStringLiteral("Строка 1, столбец 0: Датчик определён после команды")), -1)
        << Details(dialog).toStdString();
}

// One click on the law cell opens the list of laws; the second law chosen with the keys is stored as 1 and written
// as a normal law; the list opened again and closed with Escape changes nothing.
TEST_F(CommandDialogs, ALawIsChosenFromTheListOneClickOpens)
{
    auto* dialog = Edit<dlgCommandMonteCarlo>(Find("MC1"), "dmsComMonteCarlo");
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    QApplication::processEvents();
    auto* table = dialog->findChild<QTableView*>(QStringLiteral("table_input"));
    ASSERT_NE(table, nullptr);
    const QModelIndex cell = dialog->inputModel()->index(0, 1);
    // visualRect gives coordinates of the viewport, so the clicks below are sent to the viewport
    // and not to the table.
    const QPoint centre = table->visualRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QApplication::processEvents();
    // A cell's editor is a child of the viewport, so the list box is searched there. Its open
    // popup shows that the single click opened the list and not just the editor.
    auto* combo = table->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The keys go to the popup's view, which has the list's keyboard input. One step down from
    // index 0 reaches index 1, the normal law.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog->inputModel()->rows()[0].law, 1);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Нормальный (μ, σ)"));
    EXPECT_EQ(table->viewport()->findChild<QComboBox*>(), nullptr);

    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A click on the selected cell opens the list once the time of a double click has passed.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    // Waits until the list appears, for at most ten seconds, since this click is answered only
    // after the double-click time and processing events once would be too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->viewport()->findChild<QComboBox*>() != nullptr; }, 10000));
    combo = table->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    // Escape closes the popup. Moving the focus out of the table then ends the cell's edit, and
    // the law must still be 1.
    dialog->commandField()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog->inputModel()->rows()[0].law, 1);
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Details(dialog).toStdString() << Last();
    // Changing the law keeps the texts of the two parameters: kLo and kHi, the ends of the uniform
    // law before, are now passed to the normal one.
    EXPECT_NE(ModelText().find("list(normal(k, kLo, kHi))"), std::string::npos);
}

// ---- Cancel

namespace {

// The twelve command dialogs, each on a command of the model with its class.
const std::pair<const char*, std::string_view> kEveryCommandDialog[] = {
    {"Bp", "dmsComBoundaryProblem"},     {"chg", "dmsComCondChangeUser"},    {"Hj", "dmsComOptimizeHookeJeeves"},
    {"MC1", "dmsComMonteCarlo"},         {"modes", "dmsComNormalModesUser"}, {"Opt", "dmsComOptimizeComplex"},
    {"Sweep1", "dmsComParametricSweep"}, {"trc", "dmsComPosTraceUser"},      {"vib", "dmsComVibration"},
    {"nl", "dmsComNonlinearVibration"},  {"shift", "dmsComDoReforms"},       {"series", "dmsComList"},
};

// Opens the dialog of a command through the registry of the frame's editors.
CommandDialog* OpenCommandDialog(dmsPassport* command, std::string_view commandClass)
{
    // Works without knowing the dialog's type, which lets the loops below treat all commands
    // alike. The result is null when no dialog is open on the command, for example because no
    // factory has that class.
    for (const auto& [kind, factory] : commandDialogFactories())
        if (kind == commandClass)
            factory(*static_cast<dmsCommand*>(command), {});
    return openCommandDialogOf(command);
}

// What each field and table of a dialog shows, to compare with the dialog opened again.
QStringList ShownFields(CommandDialog* dialog)
{
    // Collects one "name=value" text for each field, button, box and cell. Spin boxes need no loop
    // of their own, since each contains a line edit that findChildren reaches. Two results are
    // compared by position, so both must come from dialogs of the same class.
    QStringList texts;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (!edit->isReadOnly())  // a field that is not in use shows a default
            texts << edit->objectName() + QLatin1Char('=') + edit->text();
    for (QAbstractButton* box : dialog->findChildren<QAbstractButton*>())
        if (box->isCheckable())
            texts << box->objectName() + QLatin1Char('=') + QString::number(box->isChecked());
    for (QComboBox* combo : dialog->findChildren<QComboBox*>())
        texts << combo->objectName() + QLatin1Char('=') + combo->currentText();
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        // A view may have no model, and the check in the loop condition then skips it. Cells are
        // read by their display role, that is, as the user sees them.
        for (int r = 0; model && r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                texts << view->objectName() + QStringLiteral("[%1,%2]=").arg(r).arg(c) +
                             model->index(r, c).data().toString();
    }
    return texts;
}

// A new name typed with the focus left in the name field: as "Да" closes the dialog the field loses its focus,
// and the name, by then the command's own, is no second use of it.
TEST_F(CommandDialogs, ANameTypedBeforeAcceptIsNotReportedAsUsedAgain)
{
    // Three dialogs with the command's present name, its class and the name to be typed. Each is
    // renamed in turn in the same model.
    for (const auto& [name, commandClass, typed] :
         {std::tuple{"vib", "dmsComVibration", "vib1"}, std::tuple{"Hj", "dmsComOptimizeHookeJeeves", "Hj1"},
          std::tuple{"shift", "dmsComDoReforms", "shift1"}}) {
        auto* dialog = Edit<CommandDialog>(Find(name), commandClass);
        ASSERT_NE(dialog, nullptr) << name;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("command"));
        auto* accept = dialog->findChild<QPushButton*>(QStringLiteral("button_accept"));
        ASSERT_NE(field, nullptr) << name;
        ASSERT_NE(accept, nullptr) << name;
        dialog->show();
        dialog->activateWindow();
        // A widget has the focus only while its window is the active one, so the dialog is made
        // active before the field is given the focus and the check for it is made.
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus()) << name;
        field->setText(QString::fromUtf8(typed));
        // click() does not move the focus, so the name field still has it when the accept closes
        // the dialog. It then loses the focus after the command has been renamed, which is the
        // moment in question.
        accept->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(Find(typed), nullptr) << name << " " << Last();
        EXPECT_EQ(Find(name), nullptr) << name;
        // rfind with position 0 looks only at the start of a message, so it finds the messages
        // that begin with the error mark and ignores the mark elsewhere.
        for (std::uint64_t i = 0; i < messageCount(); ++i)
            EXPECT_NE(toUtf8(messageText(i, true)).rfind("E: ", 0), 0u) << name << " " << toUtf8(messageText(i, true));
    }
}

}  // namespace

// Every command dialog, its fields and cells changed, rows added, moved and removed and an object picked: "Отмена"
// (or the title area's close) leaves the model text byte-identical, and the dialog opened again shows the command
// as it was.
TEST_F(CommandDialogs, CancelAfterEditsChangesNothing)
{
    // kModel has no normal-modes command, so one is appended for the entry "modes" of the table.
    Reopen(kModel + "command modes = normalModes();\n");
    const std::string before = ModelText();
    for (const auto& [name, commandClass] : kEveryCommandDialog) {
        // The two ways of giving up a dialog run through different calls, close() and reject(),
        // and both must discard everything.
        for (const bool titleClose : {false, true}) {
            CommandDialog* dialog = OpenCommandDialog(Find(name), commandClass);
            ASSERT_NE(dialog, nullptr) << name;
            // Taken before any edit, to be compared with the dialog opened after the cancel.
            const QStringList atOpening = ShownFields(dialog);
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (!edit->isReadOnly())
                    edit->setText(QStringLiteral("k"));
            for (QAbstractButton* box : dialog->findChildren<QAbstractButton*>())
                if (box->isCheckable())
                    box->toggle();
            for (QSpinBox* spin : dialog->findChildren<QSpinBox*>())
                spin->setValue(spin->value() + 1);
            for (QComboBox* combo : dialog->findChildren<QComboBox*>())
                if (combo->count() > 1)
                    combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
            for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
                if (QAbstractItemModel* model = view->model(); model && model->rowCount() > 0) {
                    // The result is not checked, because not every last column can be edited and
                    // this loop serves all tables; where the cell refuses, the text simply stays.
                    model->setData(model->index(0, model->columnCount() - 1), QStringLiteral("kLo"), Qt::EditRole);
                    view->selectionModel()->select(model->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    moveTableRowsDown(view);
                }
                // Appends a row and removes rows in each view, including the ones with no rows at
                // the start.
                appendTableRow(view);
                removeTableRows(view);
            }
            // A scalar and a sensor are picked in turn, so tables and fields that take only one of
            // the two kinds still receive something.
            emitPickedObject(Find("k"));
            emitPickedObject(Find("x"));
            if (titleClose)
                dialog->close();
            else
                dialog->reject();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Without this check the next opening could find the old dialog, and the comparison of
            // the fields would say nothing about the command.
            EXPECT_EQ(openCommandDialogOf(Find(name)), nullptr) << name;
            EXPECT_EQ(ModelText(), before) << name << (titleClose ? " closed" : " cancelled");
            // Opened on the same model without a new reading, so values that a cancelled dialog
            // had left in the command would show up here.
            CommandDialog* again = OpenCommandDialog(Find(name), commandClass);
            ASSERT_NE(again, nullptr) << name;
            EXPECT_EQ(ShownFields(again), atOpening) << name;
            again->reject();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Every command dialog with its check boxes toggled and its counts raised by one: "Да" writes the command, and the
// dialog opened on the model read back from the written text shows what was accepted.
TEST_F(CommandDialogs, AReopenedDialogShowsWhatWasAccepted)
{
    Reopen(kModel + "command modes = normalModes();\n");
    const std::string original = ModelText();
    for (const auto& [name, commandClass] : kEveryCommandDialog) {
        // Each command starts from the unchanged text, so an accepted change to one does not reach
        // the next.
        Reopen(original);
        CommandDialog* dialog = OpenCommandDialog(Find(name), commandClass);
        ASSERT_NE(dialog, nullptr) << name;
        // MC1 opens with the ranges box ticked, and unticking it would make the ranges field
        // read-only, so that box is left alone. toggle() cannot uncheck the chosen button of an
        // exclusive group, so a group of radio buttons keeps one choice throughout.
        for (QAbstractButton* box : dialog->findChildren<QAbstractButton*>())
            if (box->isCheckable() && box->isEnabled() && box->objectName() != QStringLiteral("enable_ranges"))
                box->toggle();
        // Read-only counts belong to options that are switched off and would not be written, so
        // they are left as they are.
        for (QSpinBox* spin : dialog->findChildren<QSpinBox*>())
            if (!spin->isReadOnly())
                spin->setValue(spin->value() + 1);
        // Noted before "Да", while the dialog shows exactly what is about to be accepted.
        const QStringList accepted = ShownFields(dialog);
        acceptButtonOf(dialog)->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << name << ": " << Details(dialog).toStdString() << Last();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Reopen(ModelText());
        CommandDialog* again = OpenCommandDialog(Find(name), commandClass);
        ASSERT_NE(again, nullptr) << name;
        const QStringList reopened = ShownFields(again);
        // The sizes are compared first. The loop then stops at the shorter list, so a missing row
        // is reported as a difference in size and does not lead to an access past the end.
        EXPECT_EQ(reopened.size(), accepted.size()) << name;
        for (qsizetype k = 0; k < std::min(reopened.size(), accepted.size()); ++k)
            EXPECT_EQ(reopened[k].toStdString(), accepted[k].toStdString()) << name;
        again->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The same for the settings dialogs that the registry opens for the other analysis commands: a second Edit of the
// sensitivity command or of a dynamics command raises the dialog that is open; accepting it then is safe.
TEST_F(CommandDialogs, EditingASettingsCommandTwiceRaisesItsOpenDialog)
{
    // The sensitivity command is not part of kModel. It is appended with its scalar nS, which has
    // to stand before it.
    Reopen(kModel + "scalar nS = 2;\ncommand S1 = sensitivity(list(k), list(kLo), list(kHi), list(x), nS, dyn);\n");
    // These settings dialogs need not be of the CommandDialog type, so every visible QDialog is
    // collected; with nothing else open, one Edit must give exactly one.
    const auto visibleDialogs = [] {
        std::vector<QDialog*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                open.push_back(d);
        return open;
    };
    for (const auto& [object, commandClass] :
         {std::pair<const char*, std::string_view>{"S1", "dmsComSensitivity"}, {"dyn", "dmsComDynamicsVariant"}}) {
        auto* command = dynamic_cast<dmsCommand*>(Find(object));
        ASSERT_NE(command, nullptr) << object;
        std::string_view opened;
        // Asks the registry twice in a row for the same command. The name is noted only when a
        // factory reports success, so the check below also fails for a class that is not
        // registered.
        for (int i = 0; i < 2; ++i)
            for (const auto& [name, factory] : commandDialogFactories())
                if (name == commandClass && factory(*command, {}))
                    opened = name;
        ASSERT_EQ(opened, commandClass) << object;
        const std::vector<QDialog*> open = visibleDialogs();
        ASSERT_EQ(open.size(), 1u) << object;
        // The button is found by its caption, since these dialogs are not taken to share the
        // object names of the command dialogs.
        for (QPushButton* button : open.front()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Да"))
                button->click();
        EXPECT_EQ(open.front()->result(), QDialog::Accepted) << object;
        open.front()->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(visibleDialogs().empty()) << object;
    }
}

// With two command dialogs open, an object picked in the project goes to the dialog the user works in (the one
// activated last), not into the current rows of both; once that one closes, the other takes the picks again.
TEST_F(CommandDialogs, APickGoesToTheDialogActivatedLast)
{
    auto* vib = Edit<dlgCommandVibration>(Find("vib"), "dmsComVibration");
    auto* nl = Edit<dlgCommandNonlinearVibration>(Find("nl"), "dmsComNonlinearVibration");
    ASSERT_NE(vib, nullptr);
    ASSERT_NE(nl, nullptr);
    // Reads the first output row, the one that is made current in both dialogs, so that a pick
    // replaces its sensor instead of adding a row.
    const auto firstRow = [](const ModelOutput* model) { return model->rows().front().text; };
    const auto makeCurrent = [](QTableView* table) {
        table->selectionModel()->setCurrentIndex(table->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    };
    makeCurrent(vib->outputTable());
    makeCurrent(nl->findChild<QTableView*>());
    // Activating a window is otherwise left to the window system, which may answer late or not at
    // all. Setting the active window and processing the events makes the dialog the one activated
    // last before the next pick.
    const auto activate = [](QWidget* dialog) {
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        QApplication::processEvents();
    };
    activate(nl);
    emitPickedObject(Find("z"));
    EXPECT_EQ(firstRow(nl->outputModel()), QStringLiteral("z"));
    // vib also has a current row that would have taken z, so its unchanged x shows that the pick
    // went to one dialog only.
    EXPECT_EQ(firstRow(vib->outputModel()), QStringLiteral("x"));

    activate(vib);
    emitPickedObject(Find("lateSensor"));  // after vib: not taken there, and not by nl either
    emitPickedObject(Find("z"));
    // lateSensor was dropped and z was taken by vib. A pick that the active dialog refuses is not
    // passed on to the other one.
    EXPECT_EQ(firstRow(vib->outputModel()), QStringLiteral("z"));
    EXPECT_EQ(firstRow(nl->outputModel()), QStringLiteral("z"));
    makeCurrent(vib->outputTable());
    emitPickedObject(Find("x"));
    EXPECT_EQ(firstRow(vib->outputModel()), QStringLiteral("x"));
    EXPECT_EQ(firstRow(nl->outputModel()), QStringLiteral("z"));

    vib->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // nl is not activated again. With vib closed it is the dialog that remains, and it has to take
    // picks without any further step by the user.
    emitPickedObject(Find("x"));
    EXPECT_EQ(firstRow(nl->outputModel()), QStringLiteral("x"));
}
