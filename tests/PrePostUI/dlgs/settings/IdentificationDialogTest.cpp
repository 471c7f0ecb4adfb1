// The identification dialog on a model read from text: what it shows of the command, the messages of a refused
// "Да" in their order, the cell checks of its four tables, the command's own refusal rolled back, and what "Да"
// writes and reads back.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/tables/IdentificationModels.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;
using T = IdentificationDialog::Table;

const char* const kModel =
    "scalar k = 800 [N/m];\nscalar k0 = 800 [N/m];\nscalar ks = 1;\nscalar e = k * 2;\n"
    "scalar q = 1 [s];\nscalar w = 0.5 [s];\n"
    "command dyn = constRK4(1 [s], 0.01 [s]);\n"
    "scalar tol = 1e-7;\nscalar iters = 12;\n"
    "ident_variable ik = identificationVariable(k, k0, ks);\n"
    "ident_val fin = identificationValue(q, time, w);\n"
    "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);\n";

class IdentificationDialogTest : public SettingsDialogTest {
protected:
    IdentificationDialog* Edit(dmsPassport* command)
    {
        auto* c = dynamic_cast<dmsCommand*>(command);
        EXPECT_NE(c, nullptr);
        if (!c || !editIdentificationCommand(*c, {}))
            return nullptr;
        return Open<IdentificationDialog>();
    }
    static QString Cell(IdentificationModel* model, int r, int c) { return model->index(r, c).data().toString(); }
    static void Set(IdentificationModel* model, int r, int c, const char* text)
    {
        model->setData(model->index(r, c), QString::fromUtf8(text), Qt::EditRole);
    }
};

TEST_F(IdentificationDialogTest, ANewCommandListsEveryProblemInOrder)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* command = new dmsComIdentification();
    IdentificationDialog* dialog = Edit(command);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки задачи идентификации параметров"));
    dialog->model(T::Input)->appendEmptyRow();
    EXPECT_EQ(dialog->model(T::Input)->validate().message,
              QStringLiteral("Таблица входных параметров:\nСтрока 0, столбец 0: Имя скаляра не может быть пустым\n"
                             "Строка 0, столбец 1: Значение скаляра не может быть пустым\nСтрока 0, столбец 2: "
                             "Значение скаляра не может быть пустым"));
    dialog->commandField()->setText(QStringLiteral("1bad"));
    emit dialog->commandField()->editingFinished();
    dialog->toleranceField()->setText(QStringLiteral("1 [s]"));
    emit dialog->toleranceField()->editingFinished();
    const std::string before = ModelText();
    dialog->acceptButton()->click();
    ASSERT_NE(dialog->lastError(), nullptr);
    const QStringList lines = dialog->lastError()->error()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Некорректное имя"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Неподходящие единицы измерения"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Необходимо указать метод оптимизации"));
    EXPECT_EQ(lines[3], QStringLiteral("Необходимо указать выполняемую команду"));
    EXPECT_EQ(lines[4], QStringLiteral("Таблица входных параметров:"));
    EXPECT_EQ(ModelText(), before);
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);
}

TEST_F(IdentificationDialogTest, TheCommandIsShownWrittenAndReadBack)
{
    ASSERT_TRUE(ReadModel(kModel));
    // An iteration count that is no whole number shows truncated.
    auto* iterations = dynamic_cast<dmsScalar*>(Find("iters"));
    ASSERT_NE(iterations, nullptr);
    iterations->SetValue(12.9);
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    iterations->SetValue(12);
    EXPECT_EQ(dialog->methodBox()->currentIndex(), 1);
    EXPECT_EQ(dialog->runCommandBox()->currentText(), QStringLiteral("dyn"));
    EXPECT_EQ(dialog->iterationsBox()->value(), 12);
    EXPECT_EQ(dialog->toleranceField()->text(), QStringLiteral("tol"));
    EXPECT_TRUE(dialog->fieldErrors().isEmpty());
    ASSERT_EQ(dialog->model(T::Input)->rowCount(), 1);
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 0), QStringLiteral("k"));
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 1), QStringLiteral("k0"));
    EXPECT_EQ(Cell(dialog->model(T::Value), 0, 1), QStringLiteral("time"));
    dialog->methodBox()->setCurrentIndex(4);
    dialog->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("identification(LevenbergMarquardt:, list("), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
    dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->methodBox()->currentIndex(), 4);
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 0), QStringLiteral("k"));
    EXPECT_EQ(Cell(dialog->model(T::Value), 0, 0), QStringLiteral("q"));
    EXPECT_EQ(Cell(dialog->model(T::Value), 0, 2), QStringLiteral("w"));
}

// A new command saved with the default tolerance text "0.01" and numbers typed as start, scale and weight: the
// command takes the numbers, the written text reads back and the reopened dialog shows them.
TEST_F(IdentificationDialogTest, TypedNumbersAreTakenWrittenAndReadBack)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* command = new dmsComIdentification();
    IdentificationDialog* dialog = Edit(command);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toleranceField()->text(), QStringLiteral("0.01"));
    dialog->commandField()->setText(QStringLiteral("typed"));
    emit dialog->commandField()->editingFinished();
    dialog->methodBox()->setCurrentIndex(1);
    dialog->runCommandBox()->setCurrentIndex(dialog->runCommandBox()->findText(QStringLiteral("dyn")));
    emit dialog->toleranceField()->editingFinished();
    IdentificationModel* input = dialog->model(T::Input);
    input->appendEmptyRow();
    Set(input, 0, 0, "k");
    Set(input, 0, 1, "700 [N/m]");
    Set(input, 0, 2, "2");
    IdentificationModel* value = dialog->model(T::Value);
    value->appendEmptyRow();
    Set(value, 0, 0, "q");
    Set(value, 0, 1, "time");
    Set(value, 0, 2, "0.5 [s]");
    dialog->acceptButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted)
        << (dialog->lastError() ? dialog->lastError()->error()->toPlainText().toStdString() : std::string());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("0.01"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
    dialog = Edit(Find("typed"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_DOUBLE_EQ(dialog->toleranceField()->text().toDouble(), 0.01);
    EXPECT_EQ(dialog->methodBox()->currentIndex(), 1);
    EXPECT_EQ(dialog->runCommandBox()->currentText(), QStringLiteral("dyn"));
    ASSERT_EQ(dialog->model(T::Input)->rowCount(), 1);
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 0), QStringLiteral("k"));
    // Typed numbers show as the model text keeps them.
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 1).remove(QLatin1Char(' ')), QStringLiteral("700[N/m]"));
    EXPECT_EQ(Cell(dialog->model(T::Input), 0, 2).trimmed(), QStringLiteral("2"));
    ASSERT_EQ(dialog->model(T::Value)->rowCount(), 1);
    EXPECT_EQ(Cell(dialog->model(T::Value), 0, 0), QStringLiteral("q"));
    EXPECT_EQ(Cell(dialog->model(T::Value), 0, 2).remove(QLatin1Char(' ')), QStringLiteral("0.5[s]"));
}

TEST_F(IdentificationDialogTest, CellsAreCheckedByKindAndDimension)
{
    ASSERT_TRUE(ReadModel(kModel));
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    IdentificationModel* input = dialog->model(T::Input);
    Set(input, 0, 0, "e");
    EXPECT_TRUE(
        input->index(0, 0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("не является простым скаляром")));
    Set(input, 0, 0, "k");
    EXPECT_FALSE(input->index(0, 0).data(Qt::ToolTipRole).isValid());
    // The row now demands the unit of k: a length is refused, the scale coefficient stays dimensionless.
    Set(input, 0, 1, "1 [m]");
    EXPECT_TRUE(input->index(0, 1).data(Qt::ToolTipRole).toString().contains(QStringLiteral("Неподходящие единицы")));
    Set(input, 0, 2, "1 [N/m]");
    EXPECT_TRUE(input->index(0, 2).data(Qt::ToolTipRole).toString().contains(QStringLiteral("безразмерная")));
    // A sensor of seconds where the reference scalar is a stiffness.
    IdentificationModel* value = dialog->model(T::Value);
    Set(value, 0, 0, "k");
    Set(value, 0, 1, "time");
    EXPECT_TRUE(value->index(0, 1)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("E: Датчик < time > имеет единицы измерения")))
        << value->index(0, 1).data(Qt::ToolTipRole).toString().toStdString();
    const ValidationResult result = value->validate();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Таблица выходных значений:\nСтрока 0, столбец 1: Датчик")));
}

// Tab goes from the command's name through the settings into each table followed by its four buttons, and ends on
// "Да" and "Отмена".
TEST_F(IdentificationDialogTest, TabFollowsTheFieldsThenEachTableWithItsButtons)
{
    ASSERT_TRUE(ReadModel(kModel));
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    QStringList expected = {"command",   "method",     "run_command", "scrollArea",
                            "tolerance", "iterations", "check_calc",  "calc"};
    for (const char* table : {"input", "output", "value", "bound"}) {
        expected.push_back(QStringLiteral("table_%1").arg(QString::fromUtf8(table)));
        for (const char* verb : {"append", "up", "down", "remove"})
            expected.push_back(QStringLiteral("button_%1_%2").arg(QString::fromUtf8(table), QString::fromUtf8(verb)));
    }
    expected << QStringLiteral("button_accept") << QStringLiteral("button_reject");
    EXPECT_EQ(FocusChain(dialog->findChild<QWidget*>(QStringLiteral("command")), int(expected.size())), expected);
}

// An output-function row takes its units from the reference function: the calculated sensor and the equivalence
// coefficient have the function's value unit, the argument sensor and the two bounds the unit of its argument, the
// number of points is dimensionless. Until a function resolves only the number of points is tested; a function
// without arguments demands no argument unit.
TEST_F(IdentificationDialogTest, AnOutputFunctionRowTakesItsUnitsFromTheFunction)
{
    ASSERT_TRUE(ReadModel(std::string(kModel) + "function fx(a[m]) = 1 [s] * #a / 1 [m];\nfunction f0 = 1 [s];\n"));
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    IdentificationModel* output = dialog->model(T::Output);
    ASSERT_EQ(output->columnCount(), 7);
    output->appendEmptyRow();
    ASSERT_EQ(output->rowCount(), 1);
    auto tip = [output](int c) { return output->index(0, c).data(Qt::ToolTipRole).toString().toStdString(); };
    auto failed = [output](int c) { return output->index(0, c).data(Qt::ToolTipRole).isValid(); };

    // No function yet: the unit cells take any text untested; the number of points is still dimensionless.
    Set(output, 0, 0, "nobody");
    EXPECT_EQ(tip(0), "E: Неизвестная функция < nobody >");
    Set(output, 0, 3, "1 [kg]");
    EXPECT_FALSE(failed(3));
    Set(output, 0, 6, "5 [m]");
    EXPECT_TRUE(failed(6));
    Set(output, 0, 6, "5");
    EXPECT_FALSE(failed(6));
    output->setPickedObject(output->index(0, 1), Find("time"));
    EXPECT_TRUE(Cell(output, 0, 1).isEmpty());
    Set(output, 0, 0, "k");
    EXPECT_EQ(tip(0), "E: Объект < k > не является функцией");

    // fx: value in seconds, argument in metres. Setting it tests the cells typed before.
    Set(output, 0, 0, "fx");
    EXPECT_FALSE(failed(0));
    EXPECT_TRUE(failed(3)) << "1 [kg] against seconds";
    struct Case {
        int column;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {1, "time", true},   {2, "time", false}, {3, "2 [s]", true}, {3, "2 [m]", false}, {4, "0 [m]", true},
        {4, "0 [s]", false}, {5, "1 [m]", true}, {5, "q", false},    {6, "10", true},     {6, "q", false},
    };
    for (const Case& c : cases) {
        Set(output, 0, c.column, c.text);
        EXPECT_EQ(failed(c.column), !c.ok) << c.column << " " << c.text << " " << tip(c.column);
    }
    Set(output, 0, 2, "time");
    EXPECT_EQ(tip(2).rfind("E: Датчик < time > имеет единицы измерения", 0), 0u) << tip(2);
    EXPECT_NE(tip(2).find("ожидается"), std::string::npos) << tip(2);

    // f0 has no argument: the argument sensor and the bounds are no longer tested; a lower bound that failed keeps
    // its mark even when a fitting text is typed, while the coefficient follows the value unit.
    Set(output, 0, 4, "0 [s]");
    ASSERT_TRUE(failed(4));
    Set(output, 0, 0, "f0");
    EXPECT_FALSE(failed(0));
    Set(output, 0, 4, "0 [m]");
    EXPECT_TRUE(failed(4));
    EXPECT_EQ(Cell(output, 0, 4), QStringLiteral("0 [m]"));
    Set(output, 0, 3, "2 [m]");
    EXPECT_TRUE(failed(3));
    Set(output, 0, 3, "2 [s]");
    EXPECT_FALSE(failed(3));
}

TEST_F(IdentificationDialogTest, TheCommandsOwnRefusalIsRolledBack)
{
    ASSERT_TRUE(ReadModel(kModel));
    const std::string before = ModelText();
    const std::size_t objects = store->objectList.Objects().size();
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    dialog->model(T::Value)->removeRows({0, 1});
    EXPECT_EQ(dialog->model(T::Value)->rowCount(), 0);
    dialog->acceptButton()->click();
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_TRUE(dialog->lastError()->error()->toPlainText().startsWith(
        QStringLiteral("В команде < ident > число характеристик идентификации должно быть больше нуля")))
        << dialog->lastError()->error()->toPlainText().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ModelText(), before);
    EXPECT_EQ(store->objectList.Objects().size(), objects);
    Picture(dialog, QStringLiteral("settings-identification"));
}

// The model text refers only back: a scalar defined after the command was taken and written as an empty reference,
// a text the reader then refused. "Да" is refused naming it, and the model stays as it was.
TEST_F(IdentificationDialogTest, AScalarDefinedAfterTheCommandIsRefused)
{
    ASSERT_TRUE(ReadModel(std::string(kModel) + "scalar late = 1 [m];\n"));
    const std::string before = ModelText();
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    IdentificationModel* input = dialog->model(T::Input);
    input->appendEmptyRow();
    Set(input, 1, 0, "late");
    Set(input, 1, 1, "0.5 [m]");
    Set(input, 1, 2, "1");
    dialog->acceptButton()->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_NE(dialog->lastError(), nullptr);
    EXPECT_EQ(dialog->lastError()->error()->toPlainText(), QStringLiteral("Ссылка на неопределенный объект < late >"));
    EXPECT_EQ(ModelText(), before);
    EXPECT_EQ(RoundTrip(before), before);
}

// The iteration count and the number of model calculations stand in the command as scalars or numbers. "Да" with
// their boxes left as shown put new numbers in place of the scalar iters (the command no longer followed it); left
// as shown, each slot keeps its object. A count typed into a box is stored as typed.
TEST_F(IdentificationDialogTest, CountsLeftAsShownKeepTheirScalars)
{
    ASSERT_TRUE(ReadModel(std::string(kModel) +
                          "command ident2 = identification(NelderMead:, list(ik), list(), list(fin), tol, 30, dyn, "
                          "maxNumCalcs = iters);\n"));
    dmsPassport* iters = Find("iters");
    ASSERT_NE(iters, nullptr);
    dmsPassport* thirty = Find("ident2")->GetParamRaw(5);
    ASSERT_NE(thirty, nullptr);
    for (const char* name : {"ident", "ident2"}) {
        IdentificationDialog* dialog = Edit(Find(name));
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->iterationsBox()->value(), name == std::string("ident") ? 12 : 30);
        dialog->acceptButton()->click();
        EXPECT_EQ(dialog->lastError(), nullptr) << name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(Find("ident")->GetParamRaw(5), iters);
    EXPECT_EQ(Find("ident2")->GetParamRaw(5), thirty);
    EXPECT_EQ(Find("ident2")->GetParamRaw(7), iters);
    std::string text = ModelText();
    EXPECT_NE(text.find("iters, dyn);"), std::string::npos) << text;
    EXPECT_NE(text.find("30, dyn, maxNumCalcs = iters);"), std::string::npos) << text;
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    dialog->iterationsBox()->setValue(20);
    dialog->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    text = ModelText();
    EXPECT_NE(text.find("20, dyn);"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
}

}  // namespace

namespace {

// As a user: the edits of a listed command are dropped by "Отмена"; Enter in the tolerance field is "Да", the
// named tolerance typed as it was stays bound, and the reopened dialog shows what was saved.
TEST_F(IdentificationDialogTest, CancelKeepsAndEnterAccepts)
{
    ASSERT_TRUE(ReadModel(kModel));
    const std::string before = ModelText();
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toleranceField()->text(), QStringLiteral("tol"));
    dialog->toleranceField()->setText(QStringLiteral("1e-3"));
    emit dialog->toleranceField()->editingFinished();
    dialog->iterationsBox()->setValue(40);
    dialog->rejectButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);

    dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    dialog->iterationsBox()->setValue(40);
    QLineEdit* tolerance = dialog->toleranceField();
    tolerance->setFocus();
    QTest::keyClick(tolerance, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << ::testing::PrintToString(Logged());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("40, dyn)"), std::string::npos) << text;

    dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toleranceField()->text(), QStringLiteral("tol"));
    EXPECT_EQ(dialog->iterationsBox()->value(), 40);
}

// A new name typed with the focus left in the name field: as "Да" closes the dialog the field loses its focus,
// and the name, by then the command's own, is no second use of it.
TEST_F(IdentificationDialogTest, ANameTypedBeforeAcceptIsNotReportedAsUsedAgain)
{
    ASSERT_TRUE(ReadModel(kModel));
    IdentificationDialog* dialog = Edit(Find("ident"));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    dialog->commandField()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->commandField()->hasFocus());
    dialog->commandField()->setText(QStringLiteral("fit"));
    dialog->acceptButton()->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Find("fit"), nullptr) << ::testing::PrintToString(Logged());
    EXPECT_EQ(Find("ident"), nullptr);
    EXPECT_FALSE(LoggedStarting("E: ")) << ::testing::PrintToString(Logged());
}

}  // namespace
