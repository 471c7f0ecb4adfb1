// The two sensitivity dialogs on a model read from text: what they show of the command, the messages of a refused
// "Да", lists of different lengths, the points, the cell checks of the hypercube table, Enter and pictures.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <tuple>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/SensitivityModels.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;

// Drives both sensitivity dialogs through their fields, table models and buttons, and judges most
// outcomes by the model's text before and after. A test reads kModel, opens a dialog on a command
// with Edit, changes something and presses a button. A refusal is read from lastError(), a cell's
// error from its tooltip, and messages given while opening or closing from the log. A closed
// dialog lives on until its deferred deletion is sent, so tests may still question it after "Да"
// and then flush the deletions themselves.
const char* const kModel = "scalar k = 800 [N/m];\nscalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar n = 2;\n"
                           "scalar kMid = 400 [N/m];\nscalar three = 3;\n"
                           "command dyn = constRK4(1 [s], 0.01 [s]);\n"
                           "command S1 = sensitivity(list(k), list(kLo), list(kHi), list(time), n, dyn);\n"
                           "command H1 = sensitivityHC(list(k), list(kLo), list(kHi), list(n), list(time), dyn);\n";

class SensitivityDialogsTest : public SettingsDialogTest {
protected:
    // Opens the dialog on the command and returns it, or null if none is found. The flag picks the
    // edit function and has to agree with D: the search wants exactly class D, because
    // SensitivityHCDialog derives from SensitivityDialog and would pass the cast alone. The
    // command need not stand in the model; some tests pass one they have just created.
    template <class D>
    D* Edit(dmsPassport* command, bool hypercube)
    {
        auto* c = dynamic_cast<dmsCommand*>(command);
        EXPECT_NE(c, nullptr);
        // EXPECT_NE does not leave the function, and the ASSERT macros cannot be used in one that
        // returns a value, so the null case is left by hand.
        if (!c)
            return nullptr;
        EXPECT_TRUE(hypercube ? editSensitivityHCCommand(*c, {}) : editSensitivityCommand(*c, {}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->metaObject() == &D::staticMetaObject)
                return d;
        return nullptr;
    }
};

// Tab: the name, the points (not in the hypercube dialog, whose points stand in its table), the executed command,
// each table followed by its four buttons, "Да", "Отмена".
TEST_F(SensitivityDialogsTest, TabFollowsTheFieldsThenEachTableWithItsButtons)
{
    ASSERT_TRUE(ReadModel(kModel));
    // Builds the expected object names: 15 with the points box (three fields, two tables with four
    // buttons each, two closing buttons) and 14 without it.
    auto order = [](bool points) {
        QStringList names = {"command"};
        if (points)
            names << QStringLiteral("points");
        names << QStringLiteral("run_command");
        for (const char* table : {"input", "output"}) {
            names.push_back(QStringLiteral("table_%1").arg(QString::fromUtf8(table)));
            for (const char* verb : {"append", "up", "down", "remove"})
                names.push_back(QStringLiteral("button_%1_%2").arg(QString::fromUtf8(table), QString::fromUtf8(verb)));
        }
        return names << QStringLiteral("button_accept") << QStringLiteral("button_reject");
    };
    // The chain starts at the name field and is as long as the expected list, so a missing, extra
    // or swapped stop shows up as a difference.
    auto* morris = Edit<SensitivityDialog>(Find("S1"), false);
    ASSERT_NE(morris, nullptr);
    EXPECT_EQ(FocusChain(morris->commandField(), int(order(true).size())), order(true));
    morris->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* cube = Edit<SensitivityHCDialog>(Find("H1"), true);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(FocusChain(cube->commandField(), int(order(false).size())), order(false));
}

TEST_F(SensitivityDialogsTest, AnEmptyCommandListsWhatIsMissing)
{
    ASSERT_TRUE(ReadModel(kModel));
    const std::string before = ModelText();
    // A bare command with no parameters set, so whatever the dialog shows is its own default.
    auto* command = new dmsComSensitivity();
    SensitivityDialog* dialog = Edit<SensitivityDialog>(command, false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки анализа чувствительности методом Морриса"));
    EXPECT_EQ(dialog->pointsBox()->value(), 10);
    // The first entry stands for no command chosen. The next check wants dyn at an index above 0,
    // which also rules out the -1 of a text not found.
    EXPECT_EQ(dialog->runCommandBox()->currentIndex(), 0);
    EXPECT_EQ(dialog->runCommandBox()->findText(QStringLiteral("dyn")) > 0, true);
    dialog->acceptButton()->click();
    ASSERT_NE(dialog->lastError(), nullptr);
    // One press of "Да" reports all three omissions together, one on each line, and does not stop
    // at the first.
    EXPECT_EQ(dialog->lastError()->error()->toPlainText(),
              QStringLiteral("Необходимо указать выполняемую команду\nСписок входных скаляров не должен быть "
                             "пустым\nСписок выходных датчиков не должен быть пустым"));
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cancelling after a refused "Да" must leave no trace either.
    EXPECT_EQ(ModelText(), before);
}

TEST_F(SensitivityDialogsTest, TheCommandIsShownAndWrittenBack)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* points = dynamic_cast<dmsScalar*>(Find("n"));
    ASSERT_NE(points, nullptr);
    // The box shows whole counts from 1 up: 3.7 is cut to 3, where rounding would give 4, and 0 is
    // raised to 1.
    for (auto [value, shown] : {std::pair{3.7, 3}, std::pair{0.0, 1}}) {
        points->SetValue(value);
        SensitivityDialog* dialog = Edit<SensitivityDialog>(Find("S1"), false);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->pointsBox()->value(), shown) << value;
        dialog->rejectButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The loop left n at 0; the rest of the test starts from 2 again.
    points->SetValue(2);
    SensitivityDialog* dialog = Edit<SensitivityDialog>(Find("S1"), false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->runCommandBox()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(dialog->inputModel()->rowCount(), 1);
    // Column 0 holds the scalar and column 1 its lower bound, in the order of the command's lists.
    EXPECT_EQ(dialog->inputModel()->index(0, 1).data().toString(), QStringLiteral("kLo"));
    EXPECT_EQ(dialog->outputModel()->index(0, 0).data().toString(), QStringLiteral("time"));
    // Differs from the 2 shown, so the written command must carry the number 4 where n stood.
    dialog->pointsBox()->setValue(4);
    // "Да" is the default button: Enter in a field accepts.
    dialog->show();
    QApplication::setActiveWindow(dialog);
    // The key goes to the name field and not to the button, so only the default button can turn it
    // into "Да".
    dialog->commandField()->setFocus();
    QTest::keyClick(dialog->commandField(), Qt::Key_Return);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("sensitivity(list(k), list(kLo), list(kHi), list(time), 4, dyn)"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
}

// An input scalar defined after the command is refused by name; the model stays as it was.
TEST_F(SensitivityDialogsTest, AScalarDefinedAfterTheCommandIsRefused)
{
    // Appended behind S1 in the text, so late exists in the model but is defined after the command
    // that would use it.
    ASSERT_TRUE(ReadModel(std::string(kModel) + "scalar late = 900 [N/m];\n"));
    const std::string before = ModelText();
    SensitivityDialog* dialog = Edit<SensitivityDialog>(Find("S1"), false);
    ASSERT_NE(dialog, nullptr);
    // The cell takes the name without complaint; the order of definition is checked only when "Да"
    // is pressed.
    ASSERT_TRUE(dialog->inputModel()->setData(dialog->inputModel()->index(0, 0), QStringLiteral("late"), Qt::EditRole));
    dialog->acceptButton()->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_EQ(dialog->lastError()->error()->toPlainText(), QStringLiteral("Ссылка на неопределенный объект < late >"));
    EXPECT_EQ(ModelText(), before);
}

TEST_F(SensitivityDialogsTest, ListsOfDifferentLengthsLeaveTheInputsEmpty)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* command = new dmsComSensitivity();
    // One row for each of the first three lists: two scalars, but one lower and one upper bound. A
    // null pointer ends a short row.
    const char* names[][2] = {{"k", "k"}, {"kLo", nullptr}, {"kHi", nullptr}};
    for (int slot = 0; slot < 3; ++slot) {
        const auto made = attachEnumListParameter(command, slot);
        // Stops after two names or at the null pointer, so slot 0 gets two elements and slots 1
        // and 2 get one each.
        for (int j = 0; j < 2 && names[slot][j]; ++j)
            setParameterByName(made.second, j, names[slot][j], 1021);
    }
    // Slot 3 is the list of outputs, as in the text form of the command, where list(time) comes
    // fourth.
    const auto outputs = attachEnumListParameter(command, 3);
    setParameterByName(outputs.second, 0, "time", 1015);
    SensitivityDialog* dialog = Edit<SensitivityDialog>(command, false);
    ASSERT_NE(dialog, nullptr);
    // Logged while the dialog opens; no button has been pressed yet.
    EXPECT_TRUE(LoggedStarting("E: Размеры списков не совпадают"));
    // With 2 scalars against 1 bound no row is built, not even the first, which would have been
    // complete. The outputs do not depend on these lists and are still shown.
    EXPECT_EQ(dialog->inputModel()->rowCount(), 0);
    EXPECT_EQ(dialog->outputModel()->rowCount(), 1);
    dialog->rejectButton()->click();
}

TEST_F(SensitivityDialogsTest, TheHypercubeTableChecksItsPointsAsDimensionless)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* dialog = Edit<SensitivityHCDialog>(Find("H1"), true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки анализа чувствительности с помощью гиперкуба"));
    // The inherited accessor returns null here, so code that handles both dialogs has to test it
    // before use.
    EXPECT_EQ(dialog->pointsBox(), nullptr);
    IdentificationModel* input = dialog->inputModel();
    ASSERT_EQ(input->columnCount(), 4);
    EXPECT_EQ(input->index(0, 3).data().toString(), QStringLiteral("n"));
    // The cell keeps the unsuitable value and carries the error in its tooltip; the text is not
    // thrown away.
    input->setData(input->index(0, 3), QStringLiteral("2 [m]"), Qt::EditRole);
    EXPECT_TRUE(input->index(0, 3)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("E: Неподходящие единицы измерения:")))
        << input->index(0, 3).data(Qt::ToolTipRole).toString().toStdString();
    // Beginning and end are compared separately, which leaves the wording between them open.
    EXPECT_TRUE(input->index(0, 3)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("ожидается безразмерная величина")));
    // A bound in the scalar's unit passes once the scalar is set; another unit does not.
    input->setData(input->index(0, 0), QStringLiteral("k"), Qt::EditRole);
    // k is in N/m, so a length does not fit as its bound. A valid tooltip means an error, an
    // invalid one means the cell passed.
    input->setData(input->index(0, 1), QStringLiteral("1 [m]"), Qt::EditRole);
    EXPECT_TRUE(input->index(0, 1).data(Qt::ToolTipRole).isValid());
    input->setData(input->index(0, 1), QStringLiteral("400 [N/m]"), Qt::EditRole);
    EXPECT_FALSE(input->index(0, 1).data(Qt::ToolTipRole).isValid());
    const std::string before = ModelText();
    // The points cell still holds "2 [m]", so "Да" is refused although the bound is now right.
    dialog->acceptButton()->click();
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_EQ(ModelText(), before);
    Picture(dialog, QStringLiteral("settings-sensitivity-hc"));
    // Both cells now name scalars defined before H1, so the same open dialog can be accepted.
    input->setData(input->index(0, 1), QStringLiteral("kMid"), Qt::EditRole);
    input->setData(input->index(0, 3), QStringLiteral("three"), Qt::EditRole);
    dialog->acceptButton()->click();
    const std::string text = ModelText();
    EXPECT_EQ(RoundTrip(text), text);
    EXPECT_NE(text.find("sensitivityHC(list(k), list(kMid), list(kHi), list(three), list(time), dyn)"),
              std::string::npos)
        << text << (dialog->lastError() ? dialog->lastError()->error()->toPlainText().toStdString() : "");
    // Needs no flush first: the accepted dialog is hidden and of another exact class, and Edit
    // looks at both.
    auto* morris = Edit<SensitivityDialog>(Find("S1"), false);
    ASSERT_NE(morris, nullptr);
    Picture(morris, QStringLiteral("settings-sensitivity"));
}

// The points stand in the command as the scalar n or as a number. "Да" on a points box left as shown put a new number
// in place of the scalar (the command no longer followed n) and a number truncated to the box's whole count in place
// of 2.7; left as shown, the slot keeps its object. A count typed into the box is stored as typed.
TEST_F(SensitivityDialogsTest, PointsLeftAsShownKeepTheirScalar)
{
    // S2 holds its points as the plain number 2.7, next to S1, which refers to the scalar n.
    ASSERT_TRUE(ReadModel(std::string(kModel) +
                          "command S2 = sensitivity(list(k), list(kLo), list(kHi), list(time), 2.7, dyn);\n"));
    const std::string before = ModelText();
    for (const char* name : {"S1", "S2"}) {
        auto* dialog = Edit<SensitivityDialog>(Find(name), false);
        ASSERT_NE(dialog, nullptr) << name;
        // Both show 2, S1 because n is 2 and S2 because 2.7 is cut, so the box alone cannot tell
        // what the slot holds.
        EXPECT_EQ(dialog->pointsBox()->value(), 2) << name;
        dialog->acceptButton()->click();
        // The dialog has closed but can still be asked, since its deletion is sent only on the
        // next line.
        EXPECT_EQ(dialog->lastError(), nullptr) << name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ModelText(), before) << name;
    }
    auto* dialog = Edit<SensitivityDialog>(Find("S1"), false);
    ASSERT_NE(dialog, nullptr);
    // Now the value differs from the one shown, so the reference to n gives way to the number 4.
    dialog->pointsBox()->setValue(4);
    dialog->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("sensitivity(list(k), list(kLo), list(kHi), list(time), 4, dyn)"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
}

// A new name typed with the focus left in the name field, in either dialog: as "Да" closes it the field loses its
// focus, and the name, by then the command's own, is no second use of it.
TEST_F(SensitivityDialogsTest, ANameTypedBeforeAcceptIsNotReportedAsUsedAgain)
{
    ASSERT_TRUE(ReadModel(kModel));
    for (const auto& [name, hypercube, typed] : {std::tuple{"S1", false, "morris"}, std::tuple{"H1", true, "cube"}}) {
        // The two branches meet in the base class pointer; Edit is still called with the exact
        // class in each.
        SensitivityDialog* dialog =
            hypercube ? Edit<SensitivityHCDialog>(Find(name), true) : Edit<SensitivityDialog>(Find(name), false);
        ASSERT_NE(dialog, nullptr) << name;
        dialog->show();
        dialog->activateWindow();
        // A widget gets the keyboard focus only in the active window, so the window is activated
        // before the focus is set.
        QApplication::setActiveWindow(dialog);
        dialog->commandField()->setFocus();
        QApplication::processEvents();
        // Without the focus in the field nothing would be lost on closing, and the test would pass
        // without testing anything.
        ASSERT_TRUE(dialog->commandField()->hasFocus()) << name;
        // setText() neither moves the focus nor signals the end of editing, so the field still has
        // that step ahead of it when "Да" is pressed.
        dialog->commandField()->setText(QString::fromUtf8(typed));
        // click() leaves the focus where it is, unlike a press of the mouse, so the field loses it
        // only as the dialog closes.
        dialog->acceptButton()->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The command is now found under the typed name and no longer under the old one: it was
        // renamed, not copied.
        ASSERT_NE(Find(typed), nullptr) << name << " " << ::testing::PrintToString(Logged());
        EXPECT_EQ(Find(name), nullptr) << name;
        EXPECT_FALSE(LoggedStarting("E: ")) << name << " " << ::testing::PrintToString(Logged());
    }
}

}  // namespace
