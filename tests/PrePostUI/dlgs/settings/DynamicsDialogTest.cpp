// The dynamics dialog and the integrator dialog on a model read from text: what each method shows, what "Да"
// writes into the model text and reads back, the field checks, the event-output boxes, "Отмена" and pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "platform/QtTranslations.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/commands/RunServices.h"
#include "model/core/EditingServices.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;
using F = DynamicsDialog::Field;

class DynamicsDialogTest : public SettingsDialogTest {
protected:
    // Opens the editor on a command of the model, found by name, and returns the dialog it put up.
    // It uses EXPECT because the ASSERT macros need a function returning void; the result can be
    // null, so callers assert on it before use.
    DynamicsDialog* EditCommand(const std::string& name)
    {
        auto* command = dynamic_cast<dmsCommand*>(Find(name));
        EXPECT_NE(command, nullptr);
        if (!command)
            return nullptr;
        EXPECT_TRUE(editDynamicsCommand(*command, {}));
        return Open<DynamicsDialog>();
    }
    // setText does not emit editingFinished, the signal that stands for leaving the field or
    // pressing Enter, so it is emitted by hand. Without it the dialog would hold the new text but
    // would not have gone through the check of a finished edit.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->setText(text);
        emit edit->editingFinished();
    }
};

TEST_F(DynamicsDialogTest, EachMethodShowsItsOwnSettings)
{
    // A model text with one command and the full set of fields its method shows. Fields that are
    // not in the set must be hidden, so a field shown by mistake fails the case as well.
    struct Case {
        const char* model;
        std::vector<F> shown;
    };
    const Case cases[] = {
        {"command d = constRK4(1 [s], 0.01 [s]);", {F::DeltaX, F::BegH, F::OutStep, F::DTmin}},
        {"command d = autoRKF5(1 [s], 0.01 [s], 0.0001 [s], 0.1 [s], 0.001, 0.001);",
         {F::DeltaX, F::BegH, F::MinH, F::MaxH, F::AbsError, F::RelError, F::OutStep, F::DTmin}},
        {"command d = constGear(1 [s], 0.01 [s], 4);", {F::DeltaX, F::BegH, F::Factor2x, F::OutStep, F::DTmin}},
        {"command d = autoPARK(1 [s], 0.01 [s], 4, 0.0001 [s], 0.1 [s], 0.001, 0.001);",
         {F::DeltaX, F::BegH, F::Factor2x, F::MinH, F::MaxH, F::AbsError, F::RelError, F::OutStep, F::DTmin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Each case starts from a fresh fixture. The calls stay paired with the ones the test
        // framework makes: its SetUp is closed by the first TearDown here, and the last SetUp here
        // by its own TearDown.
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadModel(c.model));
        DynamicsDialog* dialog = EditCommand("d");
        ASSERT_NE(dialog, nullptr);
        // Relies on the order of the Field enumeration: the text fields come before
        // OutBeforeEvent, and the two check boxes are reached through box() instead of field().
        for (int i = 0; i < F::OutBeforeEvent; ++i) {
            const bool wanted = std::find(c.shown.begin(), c.shown.end(), static_cast<F>(i)) != c.shown.end();
            // isHidden tells whether the field itself was hidden. isVisible would also be false
            // for every field while the dialog has not been shown.
            EXPECT_EQ(!dialog->field(static_cast<F>(i))->isHidden(), wanted) << i;
        }
        EXPECT_TRUE(dialog->box(F::OutBeforeEvent)->isChecked());
        EXPECT_TRUE(dialog->box(F::OutAfterEvent)->isChecked());
        dialog->reject();
    }
}

TEST_F(DynamicsDialogTest, ANewCommandShowsItsCurrentValuesAndCancelDeletesIt)
{
    // The command is created on the heap and handed to the editor without being put into the
    // model, which is what commandWasListed reports below.
    auto* command = new dmsComDynamics_CRK4();
    ASSERT_TRUE(editDynamicsCommand(*command, {}));
    DynamicsDialog* dialog = Open<DynamicsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->methodLabel()->text(), QStringLiteral("Рунге-Кутт с постоянным шагом"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка расчёта динамики движения"));
    // These are the command's own starting values, shown although no text was ever read: 1 s of
    // run time, a step of 0.01 s, output at each step and no minimal output interval.
    EXPECT_EQ(dialog->field(F::DeltaX)->text(), QStringLiteral("1 [s]"));
    EXPECT_EQ(dialog->field(F::BegH)->text(), QStringLiteral("0.01 [s]"));
    EXPECT_EQ(dialog->field(F::OutStep)->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->field(F::DTmin)->text(), QStringLiteral("0 [s]"));
    // The constant-step Runge-Kutta has no splitting power, step limits or tolerances, as in the
    // first case of the test above.
    for (F hidden : {F::Factor2x, F::MinH, F::MaxH, F::AbsError, F::RelError})
        EXPECT_TRUE(dialog->field(hidden)->isHidden());
    EXPECT_FALSE(dialog->commandWasListed());
    EXPECT_TRUE(IsModalActive());
    // Taken while the dialog is open, so the last comparison shows that cancelling adds nothing to
    // the model.
    const std::string before = ModelText();
    QPointer<DynamicsDialog> guard(dialog);
    dialog->rejectButton()->click();
    // The dialog is deleted through a deferred event, which has to be delivered by hand because no
    // event loop runs in the test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(ModelText(), before);
}

TEST_F(DynamicsDialogTest, AcceptWritesTheSettingsAndLeavesDefaultOutputKeysEmpty)
{
    auto* command = new dmsComDynamics_CRK4();
    ASSERT_TRUE(editDynamicsCommand(*command, {}));
    DynamicsDialog* dialog = Open<DynamicsDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->commandField()->setText(QStringLiteral("run"));
    // No unit is typed. The value is taken in seconds, as the step of 0.02 and the text "0.02[s]"
    // further down show.
    Type(dialog->field(F::BegH), QStringLiteral("0.02"));
    EXPECT_TRUE(dialog->fieldErrors().isEmpty());
    dialog->useAsMain()->setChecked(true);
    dialog->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The accepted dialog has been deleted, so there is none to find. Pointers to it must not be
    // used from here on.
    EXPECT_EQ(Open<DynamicsDialog>(), nullptr);
    const std::string text = ModelText();
    EXPECT_NE(text.find("run = constRK4("), std::string::npos) << text;
    // Output settings equal to their defaults are left out of the text. Only a changed value
    // writes its key, as the next test shows with an output step of 2.
    EXPECT_EQ(text.find("stepOut"), std::string::npos) << text;
    EXPECT_EQ(text.find("minTimeOut"), std::string::npos) << text;
    EXPECT_EQ(text.find("outBeforeEvent"), std::string::npos) << text;
    // The main command is the very object given to the editor, so saving puts that object into the
    // model instead of a copy, and its parameters can be read through the old pointer.
    EXPECT_EQ(mainDynamicsCommand(), command);
    EXPECT_DOUBLE_EQ(command->params.step, 0.02);
    EXPECT_TRUE(command->params.outputBeforeEvent);
    // Read back, the dialog shows the same.
    const std::string again = RoundTrip(text);
    // Equal texts mean that reading and writing again lose and add nothing.
    EXPECT_EQ(again, text);
    DynamicsDialog* reopened = EditCommand("run");
    ASSERT_NE(reopened, nullptr);
    // Read from text, the value has no blank before its unit, unlike the "0.01 [s]" of a command
    // that was never written. Both spellings mean the same time.
    EXPECT_EQ(reopened->field(F::BegH)->text(), QStringLiteral("0.02[s]"));
    EXPECT_EQ(reopened->field(F::DeltaX)->text(), QStringLiteral("1[s]"));
    EXPECT_EQ(reopened->field(F::OutStep)->text(), QStringLiteral("1"));
    EXPECT_TRUE(reopened->box(F::OutAfterEvent)->isChecked());
}

TEST_F(DynamicsDialogTest, AnOutputBoxCheckedAgainKeepsItsOutputOn)
{
    ASSERT_TRUE(ReadModel("command d = constRK4(1 [s], 0.01 [s]);"));
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    dialog->box(F::OutBeforeEvent)->setChecked(false);
    Type(dialog->field(F::OutStep), QStringLiteral("2"));
    dialog->acceptButton()->click();
    std::string text = ModelText();
    // An unchecked box writes its key with "no", and the output step of 2 differs from the default
    // 1, so it gets a key as well.
    EXPECT_NE(text.find("outBeforeEvent = no:"), std::string::npos) << text;
    EXPECT_NE(text.find("stepOut"), std::string::npos) << text;
    auto* command = dynamic_cast<dmsComDynamics*>(Find("d"));
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->params.outputBeforeEvent);
    EXPECT_EQ(command->params.outputStep, 2);

    // The dialog is opened anew on the saved command, so the box must come up unchecked from the
    // stored "no" before it is checked again.
    dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->box(F::OutBeforeEvent)->isChecked());
    dialog->box(F::OutBeforeEvent)->setChecked(true);
    dialog->acceptButton()->click();
    text = ModelText();
    // Checking the box removes the key instead of writing "yes", since the default needs no key.
    EXPECT_EQ(text.find("outBeforeEvent"), std::string::npos) << text;
    // The empty key is the default "yes" for the run too.
    command = dynamic_cast<dmsComDynamics*>(Find("d"));
    ASSERT_TRUE(command->Verify());
    // The first save had left this flag false. It must not survive the removal of the key, or the
    // run would still skip the output that the dialog shows as on.
    EXPECT_TRUE(command->params.outputBeforeEvent);
    dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->box(F::OutBeforeEvent)->isChecked());
}

TEST_F(DynamicsDialogTest, FieldChecksBlockTheSaveAndListTheirMessages)
{
    ASSERT_TRUE(ReadModel("scalar late = 1;\ncommand d = autoPARK(1 [s], 0.01 [s], 4, 0.0001 [s], 0.1 [s], 0.001, "
                          "0.001);"));
    const std::string before = ModelText();
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    // Two different faults: a tolerance has no dimension, so seconds do not fit, and the second
    // text names no object. They are typed in the reverse of the order in which the messages are
    // listed later, which shows that the list follows the fields and not the time of typing.
    Type(dialog->field(F::AbsError), QStringLiteral("1 [s]"));
    Type(dialog->field(F::DeltaX), QStringLiteral("nothing_here"));
    // The errors are kept per field, keyed by the line edit, so a corrected field takes out just
    // its own message.
    ASSERT_EQ(dialog->fieldErrors().size(), 2);
    EXPECT_TRUE(dialog->fieldErrors()
                    .value(dialog->field(F::AbsError))
                    .startsWith(QStringLiteral("Неподходящие единицы измерения:")));
    // The field also carries a dynamic property, which a style sheet can use to mark it.
    EXPECT_EQ(dialog->field(F::AbsError)->property("invalid").toBool(), true);
    dialog->acceptButton()->click();
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_EQ(dialog->lastError()->comment()->text(), QStringLiteral("Не удалось сохранить данные команды:"));
    // deltaX is listed before absError.
    const QStringList lines = dialog->lastError()->error()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], dialog->fieldErrors().value(dialog->field(F::AbsError)));
    EXPECT_EQ(ModelText(), before);
    // Corrected, the fields pass; a refused commit keeps the dialog open with the model as it was.
    Type(dialog->field(F::AbsError), QStringLiteral("0.01"));
    Type(dialog->field(F::DeltaX), QStringLiteral("1 [s]"));
    // Each field is valid by itself, so the field checks pass. Only together do they clash: a
    // minimal step of 0.5 s is above the maximal step of 0.1 s, and that is found on saving.
    Type(dialog->field(F::MinH), QStringLiteral("0.5 [s]"));
    EXPECT_TRUE(dialog->fieldErrors().isEmpty());
    dialog->acceptButton()->click();
    // The same dialog is still open, with its fields as typed, so the user can correct the step
    // limits.
    EXPECT_EQ(Open<DynamicsDialog>(), dialog);
    EXPECT_TRUE(dialog->lastError()->error()->toPlainText().contains(QStringLiteral("максимальный шаг")))
        << dialog->lastError()->error()->toPlainText().toStdString();
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
    // Cancelling after a refused save leaves nothing of the attempt behind.
    EXPECT_EQ(ModelText(), before);
}

// A step named by a scalar defined after the command would be written as an empty parameter, which the reader
// refuses: "Да" is refused naming the scalar, and the model stays as it was.
TEST_F(DynamicsDialogTest, AScalarDefinedAfterTheCommandIsRefused)
{
    ASSERT_TRUE(ReadModel("command d = constRK4(1 [s], 0.01 [s]);\nscalar h = 0.02 [s];"));
    const std::string before = ModelText();
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    // h exists in the model but stands below the command in the text. A scalar defined above the
    // command is accepted, as with T and h in the last test.
    Type(dialog->field(F::BegH), QStringLiteral("h"));
    dialog->acceptButton()->click();
    EXPECT_EQ(Open<DynamicsDialog>(), dialog);
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_EQ(dialog->lastError()->error()->toPlainText(), QStringLiteral("Ссылка на неопределенный объект < h >"));
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
    EXPECT_EQ(ModelText(), before);
}

// Times typed in other units of time reach the run in seconds (1 ms = 1e-3 s, 1 min = 60 s), and a second
// open and accept without changes, after the text was read back, keeps every setting.
TEST_F(DynamicsDialogTest, TimesInOtherUnitsReachTheRunInSeconds)
{
    ASSERT_TRUE(ReadModel("command d = autoRKF5(1 [s], 0.01 [s], 0.0001 [s], 0.1 [s], 0.001, 0.001);"));
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    Type(dialog->field(F::DeltaX), QStringLiteral("2 [min]"));
    Type(dialog->field(F::BegH), QStringLiteral("5 [ms]"));
    // The step limits are chosen to stay in order after conversion: 0.5 ms, 5 ms and 20 ms become
    // 0.0005, 0.005 and 0.02 s. Numbers compared without their units would come out in the same
    // order, so the exact values are checked below.
    Type(dialog->field(F::MinH), QStringLiteral("0.5 [ms]"));
    Type(dialog->field(F::MaxH), QStringLiteral("20 [ms]"));
    Type(dialog->field(F::AbsError), QStringLiteral("1e-6"));
    Type(dialog->field(F::RelError), QStringLiteral("2e-5"));
    Type(dialog->field(F::OutStep), QStringLiteral("3"));
    Type(dialog->field(F::DTmin), QStringLiteral("40 [ms]"));
    ASSERT_TRUE(dialog->fieldErrors().isEmpty())
        << dialog->fieldErrors().values().join(QLatin1Char('\n')).toStdString();
    dialog->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Open<DynamicsDialog>(), nullptr);
    // 2 min, 5 ms, 0.5 ms, 20 ms and 40 ms in seconds; the tolerances and the output step as typed.
    const auto expectInSeconds = [](const dmsComDynamics& command) {
        EXPECT_DOUBLE_EQ(command.params.interval, 120.0);
        EXPECT_DOUBLE_EQ(command.params.step, 0.005);
        EXPECT_DOUBLE_EQ(command.params.minStep, 0.0005);
        EXPECT_DOUBLE_EQ(command.params.maxStep, 0.02);
        EXPECT_DOUBLE_EQ(command.params.absTolerance, 1e-6);
        EXPECT_DOUBLE_EQ(command.params.relTolerance, 2e-5);
        EXPECT_EQ(command.params.outputStep, 3);
        EXPECT_DOUBLE_EQ(command.params.minOutputInterval, 0.04);
    };
    auto* command = dynamic_cast<dmsComDynamics*>(Find("d"));
    ASSERT_NE(command, nullptr);
    expectInSeconds(*command);
    const std::string text = ModelText();
    // The text read back must give itself again, and the command is then looked up by name rather
    // than through the earlier pointer.
    EXPECT_EQ(RoundTrip(text), text);
    DynamicsDialog* again = EditCommand("d");
    ASSERT_NE(again, nullptr);
    // Nothing is typed this time: the dialog saves what it loaded from the stored expressions.
    again->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Open<DynamicsDialog>(), nullptr);
    command = dynamic_cast<dmsComDynamics*>(Find("d"));
    ASSERT_NE(command, nullptr);
    expectInSeconds(*command);
}

TEST_F(DynamicsDialogTest, PicksGoIntoTheFocusedFieldOnly)
{
    ASSERT_TRUE(ReadModel("scalar tt = 2 [s];\nscalar kk = 3;\ncommand d = constRK4(1 [s], 0.01 [s]);"));
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // A widget can hold the keyboard focus only in the active window, and a pick goes by focus.
    QApplication::setActiveWindow(dialog);
    dialog->commandField()->setFocus();
    const QString name = dialog->commandField()->text();
    dialog->pickObject(Find("tt"));
    // The command's name is no place for a reference, so picking a scalar while it has the focus
    // changes nothing.
    EXPECT_EQ(dialog->commandField()->text(), name);
    dialog->field(F::DeltaX)->setFocus();
    // Some platforms do not give a test window the focus. The checks that depend on it are then
    // skipped instead of failing.
    if (dialog->field(F::DeltaX)->hasFocus()) {
        dialog->pickObject(Find("tt"));
        EXPECT_EQ(dialog->field(F::DeltaX)->text(), QStringLiteral("tt"));
        // kk is a plain 3 without a unit and does not fit a time. The pick is refused with a
        // message, and the field keeps the tt picked before.
        dialog->pickObject(Find("kk"));
        EXPECT_EQ(dialog->field(F::DeltaX)->text(), QStringLiteral("tt"));
        EXPECT_FALSE(boxes.empty());
    }
}

TEST_F(DynamicsDialogTest, TabOrderAndPictures)
{
    ASSERT_TRUE(ReadModel("command d = autoPARK(1 [s], 0.01 [s], 4, 0.0001 [s], 0.1 [s], 0.001, 0.001);"));
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    // Object names in the order Tab should visit them. The command uses autoPARK because it is the
    // method for which all the text fields are shown.
    const QStringList order = {"command",        "deltaX",        "begH",        "factor2x",      "minH",
                               "maxH",           "absError",      "relError",    "outStep",       "dTmin",
                               "outBeforeEvent", "outAfterEvent", "use_as_main", "button_accept", "button_reject"};
    QWidget* w = dialog->commandField();
    for (const QString& name : order) {
        EXPECT_EQ(w->objectName(), name);
        w = w->nextInFocusChain();
        // The focus chain also holds labels and containers that Tab passes over, so widgets that
        // accept no focus are skipped before the next name is compared.
        while (w && w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
    }
    Picture(dialog, QStringLiteral("settings-dynamics"));
    auto* system = new dmsComDynamicsSys();
    dlgIntegratorParameters integrator(system, nullptr);
    Picture(&integrator, QStringLiteral("settings-integrator"));
    delete system;
}

// Stands in for the running program and keeps the last published run fields as interval, output
// step and minimal output interval. The step is widened to double so that one vector comparison
// covers all three.
class Published : public RunServices {
public:
    void PublishRunFields(double interval, std::int32_t outputStep, double minOutputInterval) override
    {
        shown = {interval, static_cast<double>(outputStep), minOutputInterval};
    }
    std::vector<double> shown;
};

TEST_F(DynamicsDialogTest, IntegratorEnablesTheFieldsOfItsMethod)
{
    // The integrator dialog works on a command given by pointer, so these tests need no model
    // text. The command must outlive the dialog.
    dmsComDynamicsSys command;
    dlgIntegratorParameters dialog(&command, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры интегрирования"));
    EXPECT_EQ(dialog.size(), QSize(400, 500));
    EXPECT_EQ(dialog.begH()->text(), QStringLiteral("0.01"));
    // Tells for a method index whether the splitting power is enabled, and whether the four fields
    // of automatic step control are.
    struct Case {
        int method;
        bool factor, automatic;
    };
    // The cases cover all four combinations of the two flags. Index 2 comes last on purpose: right
    // after index 6, where everything is enabled, it shows that the fields are switched off again
    // and not merely left as they started.
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{4, true, false}, Case{5, true, false},
                         Case{6, true, true}, Case{2, false, false}}) {
        dialog.method()->setCurrentIndex(c.method);
        EXPECT_EQ(dialog.factor2x()->isEnabled(), c.factor) << c.method;
        for (QLineEdit* e : {dialog.minH(), dialog.maxH(), dialog.absError(), dialog.relError()})
            EXPECT_EQ(e->isEnabled(), c.automatic) << c.method;
        // The initial step and the minimal output interval apply to every method in the table.
        EXPECT_TRUE(dialog.begH()->isEnabled());
        EXPECT_TRUE(dialog.dTmin()->isEnabled());
    }
    command.params.step = 1e-7;
    dlgIntegratorParameters small(&command, nullptr);
    // A small step keeps its value by switching to exponent form; with a fixed number of decimals
    // it could appear as 0.
    EXPECT_EQ(small.begH()->text(), QStringLiteral("1e-07"));
}

TEST_F(DynamicsDialogTest, IntegratorRefusesWhatTheRunCannotTake)
{
    // Texts for six fields and the message expected for them. The fields are strings so that
    // empty, "nan" and "inf" can be entered as a user would type them.
    struct Case {
        const char* begH;
        const char* minH;
        const char* maxH;
        const char* dTmin;
        const char* absError;
        const char* outStep;
        const char* message;  // empty: accepted
    };
    // Where two fields are wrong, the row also fixes the order of the checks: with -1 in both the
    // step and the output interval, the message is about the step. An empty output interval and a
    // tolerance of 0 pass, while "nan" and "inf" are refused although they parse as numbers.
    const Case cases[] = {
        {"0.01", "0.5", "0.1", "0", "0.001", "1", "E: Максимальный шаг интегрирования должен быть больше минимального"},
        {"", "0.0001", "0.1", "0", "0.001", "1", "E: Величина шага интегрирования должна быть положительной"},
        {"-1", "0.0001", "0.1", "-1", "0.001", "1", "E: Величина шага интегрирования должна быть положительной"},
        {"0.01", "0.0001", "0.1", "-1", "0.001", "1",
         "E: Задан неположительный минимальный временной интервал вывода, равный -1"},
        {"0.01", "0.0001", "0.1", "", "0", "1", ""},
        {"0.01", "0.0001", "0.1", "0", "-0.001", "1", "E: Абсолютная погрешность должна быть больше нуля"},
        {"0.01", "0.0001", "nan", "0", "0.001", "1", "E: Некорректное значение: nan"},
        {"0.01", "0.0001", "inf", "0", "0.001", "1", "E: Некорректное значение: inf"},
        {"0.01", "0.0001", "0.1", "nan", "0.001", "1", "E: Некорректное значение: nan"},
        {"0.01", "0.0001", "0.1", "0", "inf", "1", "E: Некорректное значение: inf"},
        {"0.01", "0.0001", "0.1", "0", "nan", "1", "E: Некорректное значение: nan"},
        {"0.01", "0.0001", "0.1", "0", "0.001", "0", "E: Шаг вывода должен быть целым числом не меньше 1: 0"},
        {"0.01", "0.0001", "0.1", "0", "0.001", "0.5", "E: Шаг вывода должен быть целым числом не меньше 1: 0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begH) + " " + c.maxH + " " + c.dTmin + " " + c.absError + " " + c.outStep);
        dmsComDynamicsSys command;
        command.params.interval = 2.5;
        // A copy taken before the dialog touches the command, to compare with after a refusal.
        const DynamicsRunParameters before = command.params;
        dlgIntegratorParameters dialog(&command, nullptr);
        // Index 0 is a constant-step method whose step limits and tolerances are disabled. Their
        // values are checked all the same: the first case is refused for a minimal step of 0.5
        // above a maximal one of 0.1.
        dialog.method()->setCurrentIndex(0);
        dialog.begH()->setText(QString::fromUtf8(c.begH));
        dialog.minH()->setText(QString::fromUtf8(c.minH));
        dialog.maxH()->setText(QString::fromUtf8(c.maxH));
        dialog.dTmin()->setText(QString::fromUtf8(c.dTmin));
        dialog.absError()->setText(QString::fromUtf8(c.absError));
        dialog.outStep()->setText(QString::fromUtf8(c.outStep));
        boxes.clear();
        flushMessages();
        dialog.accept();
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            // rfind with position 0 can match only at the start, so this asks whether the box text
            // begins with the message.
            EXPECT_EQ(boxes[0].rfind(Shown(c.message), 0), 0u) << boxes[0];
            // A new dialog has the result 0, and a refused accept returns without setting another
            // one.
            EXPECT_EQ(dialog.result(), 0);
            // The checks come before the command is written, so a refusal leaves no setting half
            // stored.
            EXPECT_DOUBLE_EQ(command.params.step, before.step);
            EXPECT_DOUBLE_EQ(command.params.maxStep, before.maxStep);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

// A field that holds text but no number (a decimal comma as Russian users type it, letters, a number out of the int
// range for the splitting power) was read as 0 and passed: "0,001" made an absolute tolerance of 0 and "0,05" an
// output interval of 0 without a word. It is refused, the dialog stays open and the command keeps its settings; an
// empty interval or tolerance is 0 and passes, an empty or unreadable step is a step that is not positive.
TEST_F(DynamicsDialogTest, IntegratorRefusesTextThatIsNoNumber)
{
    // A pointer to the accessor of a field, so that each row of the table can name the one field
    // it fills; the others keep what the dialog shows.
    struct Case {
        QLineEdit* (dlgIntegratorParameters::*field)() const;
        const char* text;
        const char* message;  // empty: accepted
    };
    using D = dlgIntegratorParameters;
    // "3.9" passes for the splitting power because it is a number within the int range; it is
    // stored as 3. "1e10" is a number too, but above the largest int of 2147483647. Blanks around
    // a number do not matter, and a field of blanks counts as empty.
    const Case cases[] = {
        {&D::dTmin, "0,05", "E: Некорректное значение: 0,05"},
        {&D::absError, "0,001", "E: Некорректное значение: 0,001"},
        {&D::relError, "1e-3x", "E: Некорректное значение: 1e-3x"},
        {&D::factor2x, "два", "E: Некорректное значение: два"},
        {&D::factor2x, "1e10", "E: Некорректное значение: 1e10"},
        {&D::factor2x, "3.9", ""},
        {&D::dTmin, " ", ""},
        {&D::absError, "", ""},
        {&D::relError, " 2e-4 ", ""},
        {&D::begH, "0,01", "E: Величина шага интегрирования должна быть положительной"},
        {&D::minH, "abc", "E: Минимальный шаг интегрирования должен быть больше нуля"},
        {&D::maxH, "0,1", "E: Максимальный шаг интегрирования должен быть больше минимального"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dmsComDynamicsSys command;
        // Of the methods tried above, index 6 is the one that enables the splitting power, the
        // step limits and the tolerances together.
        command.params.methodIndex = 6;
        // All four settings start away from 0, so a text wrongly read as 0 and stored would show
        // as a change below.
        command.params.minOutputInterval = 0.02;
        command.params.absTolerance = 1e-5;
        command.params.relTolerance = 1e-6;
        command.params.splitDegree = 2;
        const DynamicsRunParameters before = command.params;
        dlgIntegratorParameters dialog(&command, nullptr);
        (dialog.*c.field)()->setText(QString::fromUtf8(c.text));
        boxes.clear();
        flushMessages();
        // Goes through the button a user presses, which also covers its connection to accept.
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            // The whole text is compared here, since the message must quote the input exactly as
            // it was typed.
            EXPECT_EQ(boxes[0], Shown(c.message));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // Exact comparison is right for these doubles: after a refusal they must be the very
            // same values, not recomputed ones.
            EXPECT_EQ(command.params.minOutputInterval, before.minOutputInterval);
            EXPECT_EQ(command.params.absTolerance, before.absTolerance);
            EXPECT_EQ(command.params.relTolerance, before.relTolerance);
            EXPECT_EQ(command.params.splitDegree, before.splitDegree);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST_F(DynamicsDialogTest, IntegratorStoresTheSettingsAndShowsTheRunFields)
{
    Published published;
    // The services are set for the whole process and point to a local object, so they must be
    // reset before the test ends.
    SetRunServices(&published);
    dmsComDynamicsSys command;
    // The interval and the constant step are not typed into the dialog. They are set to unusual
    // values so that an accept which resets them would be noticed.
    command.params.interval = 3;
    command.params.constantStep = 0.004;
    dlgIntegratorParameters dialog(&command, nullptr);
    // Index 4 is a method that uses the splitting power, so the field filled next is enabled.
    dialog.method()->setCurrentIndex(4);
    dialog.factor2x()->setText(QStringLiteral("3.9"));
    dialog.outStep()->setText(QStringLiteral("2"));
    dialog.dTmin()->setText(QStringLiteral("0.05"));
    dialog.outAfterEvent()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(command.params.methodIndex, 4);
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(command.params.splitDegree, 3);
    EXPECT_EQ(command.params.outputStep, 2);
    EXPECT_DOUBLE_EQ(command.params.minOutputInterval, 0.05);
    EXPECT_FALSE(command.params.outputAfterEvent);
    EXPECT_DOUBLE_EQ(command.params.interval, 3);
    EXPECT_DOUBLE_EQ(command.params.constantStep, 0.004);
    // The interval comes from the command, the other two from the fields just typed.
    EXPECT_EQ(published.shown, (std::vector<double>{3, 2, 0.05}));
    // The command's editor runs the dialog modally and answers once it has closed.
    published.shown.clear();
    // Accepts the dialog at once and returns its result, as a modal run closed by the user would.
    vdwin::setModalHook([](QDialog& d) {
        d.accept();
        return d.result();
    });
    bool accepted = false;
    EXPECT_TRUE(editSystemDynamicsCommand(command, [&](bool yes) { accepted = yes; }));
    EXPECT_TRUE(accepted);
    // Nothing was typed in the second dialog, so the same three values show that it loaded what
    // the first one had stored.
    EXPECT_EQ(published.shown, (std::vector<double>{3, 2, 0.05}));
    // The lambda and the local services object are taken out of the process-wide places before
    // published is destroyed.
    vdwin::setModalHook({});
    SetRunServices(nullptr);
}

// "Да" writes the run duration (in the current system's time unit), the output step and the initial step into
// the fields 101, 103 and 105 of the frame's project bar (105 is the step a run begins with: the minimal output
// interval there, 0 by default, started every run with a step of 0); a disabled 101 is left alone and a refused
// "Да" writes nothing.
TEST_F(DynamicsDialogTest, IntegratorWritesTheProjectBarsRunFields)
{
    vdFrameWindow window;
    vdbars::InstallFramePanels(window);
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    // The fields are looked up by number after the rebuild, and the test stops if one of them is
    // missing.
    bar->Rebuild(2, true);
    for (int id : {101, 103, 105})
        ASSERT_NE(bar->field(id), nullptr) << id;
    // Copies of the texts, because the fields themselves may change with the next accept.
    const QString before[] = {bar->field(101)->text(), bar->field(103)->text(), bar->field(105)->text()};
    dmsComDynamicsSys command;
    // Differs from the default of 1 s, so the bar can show 2.5 only if the dialog wrote it.
    command.params.interval = 2.5;
    {
        dlgIntegratorParameters refused(&command, nullptr);
        // The inner block ends the refused dialog before another one is opened on the same
        // command.
        refused.begH()->setText(QStringLiteral("-1"));
        refused.accept();
        EXPECT_EQ(refused.result(), 0);
        EXPECT_EQ(bar->field(101)->text(), before[0]);
        EXPECT_EQ(bar->field(103)->text(), before[1]);
        EXPECT_EQ(bar->field(105)->text(), before[2]);
    }
    dlgIntegratorParameters dialog(&command, nullptr);
    dialog.outStep()->setText(QStringLiteral("4"));
    dialog.dTmin()->setText(QStringLiteral("0.05"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("2.5 [s]"));
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("4"));
    // The default step of 0.01 and not the 0.05 typed for the minimal output interval: the two
    // values differ so that a mix-up would be seen.
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral("0.01"));
    double initialStep = 0;
    // Reads the step by the bar's own function, so the text put into field 105 must also parse as
    // a number.
    ASSERT_TRUE(vdbars::ReadInitialStep(initialStep));
    EXPECT_EQ(initialStep, 0.01);
    // The accept above left the step at its default. This one types a step and expects it in the
    // bar.
    dlgIntegratorParameters typed(&command, nullptr);
    typed.begH()->setText(QStringLiteral("0.0025"));
    typed.accept();
    ASSERT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral("0.0025"));

    bar->field(101)->setEnabled(false);
    bar->field(101)->setText(QStringLiteral("kept"));
    // An interval of 7 would turn the text into "7 [s]" if the disabled field were written. The
    // output step is changed as well, to show that the other fields are still updated.
    command.params.interval = 7;
    dlgIntegratorParameters again(&command, nullptr);
    again.outStep()->setText(QStringLiteral("3"));
    again.accept();
    ASSERT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("kept"));
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("3"));
}

// An output step and an initial step given in the integrator dialog outlive a run time typed into the bar
// afterwards: the bar keeps the project's run fields as the dialog left them, so Enter in its time field does
// not write its own older output step (1) and initial step back over them.
TEST_F(DynamicsDialogTest, IntegratorRunFieldsOutliveATimeTypedIntoTheBar)
{
    vdFrameWindow window;
    vdbars::InstallFramePanels(window);
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    bar->Rebuild(2, true);
    ASSERT_NE(bar->field(101), nullptr);
    dmsComDynamicsSys command;
    dlgIntegratorParameters dialog(&command, nullptr);
    // Both values differ from the defaults (1 and 0.01), so a bar that wrote back its older fields
    // would be noticed.
    dialog.outStep()->setText(QStringLiteral("2"));
    dialog.begH()->setText(QStringLiteral("0.005"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    bar->field(101)->setText(QStringLiteral("5"));
    // Applies the field as Enter in it would; setText alone changes only the text on the screen.
    ASSERT_TRUE(bar->ApplyField(101));
    const vdManager_5s::RunFields fields = manager.GetRunFields();
    // The end time comes from the bar, while the output step and the initial step come from the
    // dialog: applying one field must leave the other two as they are.
    EXPECT_EQ(fields.endTime, 5);
    EXPECT_EQ(fields.outputStep, 2);
    EXPECT_EQ(fields.initialStep, 0.005);
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("2"));
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral("0.005"));
    // The command itself must have kept the value too, since a new dialog takes its fields from
    // the command and not from the bar.
    dlgIntegratorParameters reopened(&command, nullptr);
    EXPECT_EQ(reopened.outStep()->text(), QStringLiteral("2"));
}

// The fields show six digits; "Да" on fields left as they were shown keeps every setting exactly (a step of
// 1/300 s read back from "0.00333333" would be another step), while a field typed into takes the typed value.
TEST_F(DynamicsDialogTest, IntegratorKeepsTheSettingsLeftAsShownExactly)
{
    dmsComDynamicsSys command;
    DynamicsRunParameters& p = command.params;
    p.methodIndex = 6;
    // None of the fractions can be written exactly in six digits. For example, 1/3e5 is shown as
    // 3.33333e-06 and 2/30 as 0.0666667, so storing the shown text would change the value.
    p.step = 1.0 / 300;
    p.minStep = 1.0 / 3e5;
    p.maxStep = 2.0 / 30;
    p.absTolerance = 1.0 / 3e4;
    p.relTolerance = 1.0 / 7e3;
    p.minOutputInterval = 1.0 / 70;
    p.splitDegree = 3;
    p.outputStep = 7;
    p.interval = 10.0 / 3;
    p.outputAfterEvent = false;
    // p is a reference into the command and changes with it, so the former values need a copy of
    // their own.
    const DynamicsRunParameters before = p;
    dlgIntegratorParameters dialog(&command, nullptr);
    EXPECT_EQ(dialog.begH()->text(), QStringLiteral("0.00333333"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(p.methodIndex, before.methodIndex);
    // EXPECT_EQ on doubles is meant here: a tolerance for rounding would let through the very loss
    // this test looks for.
    EXPECT_EQ(p.step, before.step);
    EXPECT_EQ(p.minStep, before.minStep);
    EXPECT_EQ(p.maxStep, before.maxStep);
    EXPECT_EQ(p.absTolerance, before.absTolerance);
    EXPECT_EQ(p.relTolerance, before.relTolerance);
    EXPECT_EQ(p.minOutputInterval, before.minOutputInterval);
    EXPECT_EQ(p.splitDegree, before.splitDegree);
    EXPECT_EQ(p.outputStep, before.outputStep);
    EXPECT_EQ(p.interval, before.interval);
    EXPECT_EQ(p.outputBeforeEvent, before.outputBeforeEvent);
    EXPECT_EQ(p.outputAfterEvent, before.outputAfterEvent);
    dlgIntegratorParameters typed(&command, nullptr);
    // The text is the one the step field shows for 1/300, but it is typed into the minimal step,
    // which held 1/3e5. The typed field takes 0.00333333 exactly, while the untouched step stays
    // 1/300, so the choice is made for each field separately.
    typed.minH()->setText(QStringLiteral("0.00333333"));
    typed.accept();
    ASSERT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(p.minStep, 0.00333333);
    EXPECT_EQ(p.step, before.step);
}

// With Qt's own Russian catalogue installed (as the program installs it), the integrator dialog's standard
// buttons speak Russian: Cancel reads "Отмена".
TEST_F(DynamicsDialogTest, IntegratorButtonsAreInRussian)
{
    // A missing catalogue stops the test here with its own message, instead of failing later on an
    // English "Cancel".
    ASSERT_TRUE(mekvora::installQtTranslations(QStringLiteral("mekvoraQtTranslations")))
        << "Qt's Russian catalogue is not installed on this system";
    dmsComDynamicsSys command;
    dlgIntegratorParameters dialog(&command, nullptr);
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(QDialogButtonBox::Cancel), nullptr);
    ASSERT_NE(box->button(QDialogButtonBox::Ok), nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    // A button text can contain an ampersand that marks its shortcut letter, so it is removed
    // before the comparison.
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text().remove('&'), QStringLiteral("OK"));
}

}  // namespace

namespace {

// As a user: the edits of a listed command are dropped by "Отмена"; Enter in a field is "Да"; a named scalar left as
// shown stays bound, and the reopened dialog shows what was saved.
TEST_F(DynamicsDialogTest, CancelKeepsEnterAcceptsAndNamedScalarsStay)
{
    // Both scalars are defined above the command, so it may refer to them by name.
    ASSERT_TRUE(ReadModel("scalar T = 2 [s];\nscalar h = 0.01 [s];\ncommand d = constRK4(T, h);"));
    const std::string before = ModelText();
    DynamicsDialog* dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    // The field shows the name and not the value 2 [s]; this is what lets an untouched field stay
    // bound to the scalar.
    EXPECT_EQ(dialog->field(F::DeltaX)->text(), QStringLiteral("T"));
    EXPECT_EQ(dialog->field(F::BegH)->text(), QStringLiteral("h"));
    // A text field and a check box are both changed, so cancelling is tested on both kinds of
    // setting.
    Type(dialog->field(F::BegH), QStringLiteral("0.5"));
    dialog->box(F::OutAfterEvent)->setChecked(false);
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);

    dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    // Key presses are sent to the step field as a user would type them, so the window is shown,
    // activated and given its pending events first.
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    QLineEdit* step = dialog->field(F::BegH);
    step->setFocus();
    // Selects the "h" so that the typed digits replace it; otherwise they would be added to the
    // name.
    step->selectAll();
    QTest::keyClicks(step, QStringLiteral("0.02"));
    QTest::keyClick(step, Qt::Key_Return);
    QApplication::processEvents();
    // Read before the deferred deletion is delivered, as the dialog is gone after the next line.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    // The untouched duration is still written as the scalar T, while the step has become a number:
    // h is no longer used by this command.
    EXPECT_NE(text.find("constRK4(T, 0.02"), std::string::npos) << text;

    dialog = EditCommand("d");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field(F::DeltaX)->text(), QStringLiteral("T"));
    EXPECT_EQ(dialog->field(F::BegH)->text(), QStringLiteral("0.02[s]"));
}

}  // namespace
