// The range list dialogs and the list dialog opened through the lists' Edit operation on a model read from text:
// the unit carried from the start, the elements generated on "Да", the refusals that leave the model as it was,
// the list methods, the matrix view and pictures.
#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/settings/RangeListDialog.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/MatrixModels.h"
#include "model/lists/GeneratedList.h"
#include "model/lists/NumericLists.h"
#include "model/lists/dmsEnumList.h"
#include "shell/files/TypeIcons.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;

class ListDialogsTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        installListDialogs();
    }
    template <class D>
    D* Edit(const std::string& name)
    {
        dmsPassport* list = Find(name);
        EXPECT_NE(list, nullptr) << name;
        if (!list)
            return nullptr;
        EXPECT_TRUE(list->Edit());
        return Open<D>();
    }
    static std::size_t Elements(dmsPassport* list)
    {
        auto* objects = dynamic_cast<dmsObjList*>(list);
        return objects ? static_cast<std::size_t>(objects->ElementCount()) : 0;
    }
    static double ElementValue(dmsPassport* list, int n)
    {
        auto* objects = dynamic_cast<dmsObjList*>(list);
        auto* variable = objects ? dynamic_cast<dmsBaseVariable*>(objects->TargetElement(n)) : nullptr;
        double v = -1;
        EXPECT_TRUE(variable && variable->CurrentValue(v));
        return v;
    }
    static void Fill(RangeListDialog* d, const char* start, const char* end, const char* step)
    {
        d->startField()->setText(QString::fromUtf8(start));
        d->endField()->setText(QString::fromUtf8(end));
        d->stepField()->setText(QString::fromUtf8(step));
    }

    // A range typed into the dialog of `list` ("g" the logarithmic list, "r" the linear one) and the start of the
    // message its refusal shows.
    struct RefusedRange {
        const char* list;
        const char *start, *end, *step;
        const char* message;
    };
    // Types the range into the list's dialog and presses "OK": the refusal is shown with its message, the dialog
    // stays open and the model text stays `before`, there and after "Отмена"; `whileOpen` looks further before the
    // dialog is cancelled.
    void ExpectRefused(const RefusedRange& c, const std::string& before, const std::function<void()>& whileOpen = {})
    {
        boxes.clear();
        RangeListDialog* d = c.list[0] == 'g' ? static_cast<RangeListDialog*>(Edit<RangeListDialogLog>(c.list))
                                              : static_cast<RangeListDialog*>(Edit<RangeListDialogLin>(c.list));
        ASSERT_NE(d, nullptr);
        Fill(d, c.start, c.end, c.step);
        d->acceptButton()->click();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().rfind(Shown(c.message), 0), 0u) << boxes.back();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ModelText(), before);
        if (whileOpen)
            whileOpen();
        d->cancelButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ModelText(), before);
    }
};

TEST_F(ListDialogsTest, TheStartUnitIsCarriedToTheBareNumbers)
{
    ASSERT_TRUE(ReadModel("list r = range(0, 1, 0.5);\nlist g = rangeLg(1, 10, 2);"));
    auto* lin = Edit<RangeListDialogLin>("r");
    ASSERT_NE(lin, nullptr);
    EXPECT_EQ(lin->titleLabel()->text(), QStringLiteral("Список скаляров, заданный диапазоном"));
    EXPECT_EQ(lin->stepLabel()->text(), QStringLiteral("Шаг генерации списка:"));
    EXPECT_EQ(lin->startField()->text(), QStringLiteral("0"));
    Fill(lin, "0 [m]", "5", "1");
    lin->acceptButton()->click();
    std::string text = ModelText();
    EXPECT_NE(text.find("5[m]"), std::string::npos) << text;
    EXPECT_NE(text.find("1[m]"), std::string::npos) << text;
    EXPECT_EQ(Elements(Find("r")), 6u);
    EXPECT_EQ(RoundTrip(text), text);

    auto* log = Edit<RangeListDialogLog>("g");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->stepLabel()->text(), QStringLiteral("Количество точек за декаду:"));
    Fill(log, "1 [m]", "1000", "3");
    log->acceptButton()->click();
    text = ModelText();
    EXPECT_NE(text.find("1000[m]"), std::string::npos) << text;
    EXPECT_EQ(text.find("3[m]"), std::string::npos) << text;
    // Left alone: a start without brackets, an end that is no bare number.
    log = Edit<RangeListDialogLog>("g");
    ASSERT_NE(log, nullptr);
    Fill(log, "1", "1000", "3");
    log->acceptButton()->click();
    EXPECT_NE(ModelText().find("rangeLg(1, 1000, 3)"), std::string::npos) << ModelText();
}

TEST_F(ListDialogsTest, AcceptedRangesHoldTheirGridPoints)
{
    ASSERT_TRUE(ReadModel("list r = range(0, 1, 0.5);\nlist g = rangeLg(1, 10, 2);"));
    struct Case {
        const char *start, *end, *step;
        std::size_t count;
        double last;
    };
    for (const Case c :
         {Case{"0", "1", "0.1", 11, 1.0}, Case{"0", "1", "0.3", 4, 0.9}, Case{"0", "0.3", "0.1", 4, 0.3}}) {
        auto* d = Edit<RangeListDialogLin>("r");
        ASSERT_NE(d, nullptr);
        Fill(d, c.start, c.end, c.step);
        d->acceptButton()->click();
        EXPECT_EQ(Elements(Find("r")), c.count) << c.end << " " << c.step;
        EXPECT_NEAR(ElementValue(Find("r"), static_cast<int>(c.count)), c.last, 1e-12);
    }
    auto* d = Edit<RangeListDialogLog>("g");
    ASSERT_NE(d, nullptr);
    Fill(d, "1", "1000", "3");
    d->acceptButton()->click();
    ASSERT_EQ(Elements(Find("g")), 10u);
    EXPECT_NEAR(ElementValue(Find("g"), 10), 1000, 1e-9);
}

TEST_F(ListDialogsTest, RefusedRangesLeaveTheModelAsItWas)
{
    ASSERT_TRUE(ReadModel("list g = rangeLg(1, 10, 2);\nlist r = range(0, 4, 1);\nscalar late = 3;"));
    // An object that uses the fifth element (outside the model text).
    auto* range = dynamic_cast<dmsObjList*>(Find("r"));
    ASSERT_TRUE(range && range->Verify());
    dmsScalar user;
    user.SetParam(0, range->TargetElement(5));
    const std::string before = ModelText();
    const std::size_t objects = store->objectList.Objects().size();
    const RefusedRange cases[] = {
        {"g", "0", "10", "2", "E: В списке скаляров с заданным диапазоном в логарифмической шкале"},
        {"r", "0", "2", "1", "E: Изменение данных привело к необходимости пересоздать объект"},
        {"r", "0", "4", "", "E: Ссылка на неопределенный объект <"},
        {"r", "late", "4", "1", "E: Ссылка на неопределенный объект < late >"},
        {"r", "0", "no_such", "1", "E: Ссылка на неопределенный объект < no_such >"},
    };
    for (const RefusedRange& c : cases) {
        SCOPED_TRACE(c.message);
        // Nothing of the attempt stays, not even the objects read for it.
        ASSERT_NO_FATAL_FAILURE(
            ExpectRefused(c, before, [&] { EXPECT_EQ(store->objectList.Objects().size(), objects); }));
    }
    // Widening the used list is accepted.
    auto* d = Edit<RangeListDialogLin>("r");
    Fill(d, "0", "6", "1");
    d->acceptButton()->click();
    EXPECT_EQ(Elements(Find("r")), 7u);
    user.SetParam(0, nullptr);
}

// Each refusal of the lists' own checks reaches the user through the dialog with its message, naming the list, and
// leaves the model as it was: the linear list's units, order and step, the logarithmic list's units, order, points
// per decade and start. A start in metres carries to bare numbers only, so "4 [s]" as the end is a unit of its own.
TEST_F(ListDialogsTest, EachCheckOfTheListsIsShownAndChangesNothing)
{
    ASSERT_TRUE(ReadModel("list g = rangeLg(1, 10, 2);\nlist r = range(0, 4, 1);"));
    const std::string before = ModelText();
    const RefusedRange cases[] = {
        {"r", "0 [m]", "4 [s]", "1", "E: В списке скаляров с заданным диапазоном < r > единицы измерения обязательных"},
        {"r", "4", "0", "1", "E: В списке скаляров с заданным диапазоном < r > конечное значение интервала не должно"},
        {"r", "0", "4", "0", "E: В списке скаляров с заданным диапазоном < r > шаг приращения формируемого интервала"},
        {"r", "0", "4", "-1", "E: В списке скаляров с заданным диапазоном < r > шаг приращения формируемого интервала"},
        {"g", "1 [m]", "10 [s]", "2",
         "E: В списке скаляров с заданным диапазоном в логарифмической шкале < g > единицы измерения начала и конца"},
        {"g", "10", "1", "2",
         "E: В списке скаляров с заданным диапазоном в логарифмической шкале < g > конечное значение интервала"},
        {"g", "1", "10", "2.5",
         "E: В списке скаляров с заданным диапазоном в логарифмической шкале < g > количество точек на декаду"},
        {"g", "1", "10", "2 [m]",
         "E: В списке скаляров с заданным диапазоном в логарифмической шкале < g > количество точек на декаду"},
        {"g", "-1", "10", "2",
         "E: В списке скаляров с заданным диапазоном в логарифмической шкале < g > начальное значение интервала"},
    };
    for (const RefusedRange& c : cases) {
        SCOPED_TRACE(std::string(c.list) + ": " + c.start + ", " + c.end + ", " + c.step);
        ASSERT_NO_FATAL_FAILURE(ExpectRefused(c, before));
    }
    EXPECT_EQ(Elements(Find("r")), 5u);
    EXPECT_EQ(Elements(Find("g")), 3u);
}

TEST_F(ListDialogsTest, PicksAndCancelOfANewList)
{
    ASSERT_TRUE(ReadModel("scalar s = 2;\nlist r = range(0, 2, 1);\nbody b = body();"));
    auto* d = Edit<RangeListDialogLin>("r");
    ASSERT_NE(d, nullptr);
    d->show();
    QApplication::setActiveWindow(d);
    d->startField()->setFocus();
    if (d->startField()->hasFocus()) {
        auto* list = dynamic_cast<dmsObjList*>(Find("r"));
        d->pickObject(list->TargetElement(1));
        EXPECT_EQ(d->startField()->text(), QStringLiteral("0"));
        d->pickObject(Find("s"));
        EXPECT_EQ(d->startField()->text(), QStringLiteral("s"));
        if (dmsPassport* body = Find("b")) {
            d->pickObject(body);
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().rfind(Shown("E: Объект < b > не является скаляром"), 0), 0u) << boxes.back();
        }
    }
    d->cancelButton()->click();
    // A list made for the dialog (its start empty) goes on "Отмена".
    const std::string before = ModelText();
    auto* fresh = new dmsListRange();
    ASSERT_TRUE(fresh->Edit());
    auto* created = Open<RangeListDialogLin>();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->startField()->text(), QString());
    created->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);
}

class ListDialogTest : public ListDialogsTest {
protected:
    // The open dialog of the named list (several may be open).
    ListDialog* EditList(const std::string& name)
    {
        dmsPassport* list = Find(name);
        EXPECT_TRUE(list && list->Edit());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ListDialog*>(w); d && d->isVisible() && d->list() == list)
                return d;
        return nullptr;
    }
};

TEST_F(ListDialogTest, TheMatrixShowsTheItemsByRowsOrByColumnsAndKeepsTheirOrder)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\nscalar d = 4;\nscalar e = 5;\n"
                          "scalar f = 6;\nlist L = list( a, b, c, d, e, f );"));
    const std::string before = ModelText();
    ListDialog* dialog = EditList("L");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->methodIndex(), 0);
    EXPECT_EQ(dialog->elements()->rowCount(), 6);
    dialog->methodBox()->setCurrentIndex(ListDialog::Matrix);
    EXPECT_TRUE(dialog->viewMode()->isChecked());
    EXPECT_EQ(dialog->matrix()->rowCount(), 6);
    auto cell = [dialog](int r, int c) { return dialog->matrix()->index(r, c).data().toString(); };
    dialog->columnsBox()->setValue(2);
    ASSERT_EQ(dialog->matrix()->rowCount(), 3);
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1), cell(2, 0), cell(2, 1)}),
              QStringList({"a", "b", "c", "d", "e", "f"}));
    dialog->byColumns()->setChecked(true);
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1), cell(2, 0), cell(2, 1)}),
              QStringList({"a", "d", "b", "e", "c", "f"}));
    // Column counts are divisors of the six items.
    dialog->columnsBox()->setValue(1);
    dialog->columnsBox()->setValue(4);
    EXPECT_EQ(dialog->columnsBox()->value(), 6);
    dialog->columnsBox()->setValue(4);
    EXPECT_EQ(dialog->columnsBox()->value(), 3);
    dialog->columnsBox()->setValue(8);
    EXPECT_EQ(dialog->columnsBox()->value(), 6);
    dialog->columnsBox()->setValue(2);
    dialog->acceptButton()->click();
    const std::string text = ModelText();
    EXPECT_NE(text.find("list L = list(a, b, c, d, e, f);"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
    (void)before;
}

// In edit mode the column count went to the matrix as typed: the box's maximum, 999999999, asked the table for a
// gigabyte of cells per row and its header for as many sections, and the program ended (out of memory, or a crash
// in the header). The count is held to a million cells; what the cells hold stays, and smaller counts apply as
// typed.
TEST_F(ListDialogTest, TheEditedMatrixKeepsItsSizeWithinReach)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\nscalar d = 4;\nscalar e = 5;\n"
                          "scalar f = 6;\nlist L = list( a, b, c, d, e, f );"));
    const std::string before = ModelText();
    ListDialog* dialog = EditList("L");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->methodBox()->setCurrentIndex(ListDialog::Matrix);
    dialog->columnsBox()->setValue(2);
    ASSERT_EQ(dialog->matrix()->rowCount(), 3);
    QTest::mouseClick(dialog->editMode(), Qt::LeftButton);
    ASSERT_TRUE(dialog->editMode()->isChecked());
    EXPECT_EQ(dialog->columnsBox()->maximum(), 999999999);
    dialog->columnsBox()->setValue(999999999);
    QApplication::processEvents();
    EXPECT_LE(dialog->matrix()->columnCount(), 1000000 / 3);
    EXPECT_GE(dialog->matrix()->columnCount(), 2);
    EXPECT_EQ(dialog->columnsBox()->value(), dialog->matrix()->columnCount());
    auto cell = [dialog](int r, int c) { return dialog->matrix()->index(r, c).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("f"));
    dialog->columnsBox()->setValue(4);
    EXPECT_EQ(dialog->matrix()->columnCount(), 4);
    EXPECT_EQ(dialog->matrix()->rowCount(), 3);
    EXPECT_EQ(cell(1, 0), QStringLiteral("c"));
    dialog->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);
}

// Rows added to a wide matrix meet the same million cells: a matrix of 200000 columns took a sixth row and every
// further row, each of as many cells. Rows are added up to the million.
TEST_F(ListDialogTest, RowsAddedToAWideMatrixStayWithinTheCells)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\nscalar d = 4;\nscalar e = 5;\n"
                          "scalar f = 6;\nlist L = list( a, b, c, d, e, f );"));
    ListDialog* dialog = EditList("L");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->methodBox()->setCurrentIndex(ListDialog::Matrix);
    dialog->columnsBox()->setValue(2);
    QTest::mouseClick(dialog->editMode(), Qt::LeftButton);
    ASSERT_TRUE(dialog->editMode()->isChecked());
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("pb_add"));
    ASSERT_NE(add, nullptr);
    dialog->columnsBox()->setValue(200000);
    ASSERT_EQ(dialog->matrix()->columnCount(), 200000);
    ASSERT_EQ(dialog->matrix()->rowCount(), 3);
    // 4 and 5 rows of 200000 cells: 800000, then the million.
    add->click();
    EXPECT_EQ(dialog->matrix()->rowCount(), 4);
    add->click();
    EXPECT_EQ(dialog->matrix()->rowCount(), 5);
    // A sixth row would pass it.
    add->click();
    EXPECT_EQ(dialog->matrix()->rowCount(), 5);
    EXPECT_EQ(dialog->matrix()->columnCount(), 200000);
    EXPECT_EQ(dialog->matrix()->index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(dialog->matrix()->index(2, 1).data().toString(), QStringLiteral("f"));
    dialog->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Enter in the name field is "Да": the first of the row buttons under the table was the dialog's default, so Enter
// added an empty row instead.
TEST_F(ListDialogTest, EnterInTheNameFieldAcceptsAndAddsNoRow)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nlist L = list( a, b );"));
    ListDialog* dialog = EditList("L");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::processEvents();
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("le_name"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("M"));
    QTest::keyClick(name, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog->elements()->rowCount(), 2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(Find("M"), nullptr);
    EXPECT_EQ(Find("L"), nullptr);
}

TEST_F(ListDialogTest, TypedItemsAndPairs)
{
    ASSERT_TRUE(ReadModel("scalar a = 1 [m];\nscalar b = 2 [s];\nlist P = list( (a, b) );"));
    ListDialog* dialog = EditList("P");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->methodIndex(), ListDialog::ScalarPairs);
    EXPECT_EQ(dialog->firstUnits()->text(), QStringLiteral("[m]"));
    EXPECT_EQ(dialog->secondUnits()->text(), QStringLiteral("[s]"));
    EXPECT_EQ(dialog->pickTypes().type, 1053);
    QApplication::processEvents();
    EXPECT_TRUE(listPickFilter(Find("a")));
    dialog->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(ReadModel("list Q = list( a );"));
    dialog = EditList("Q");
    ASSERT_NE(dialog, nullptr);
    dialog->elements()->setRows({QStringLiteral("\"text item\""), QStringLiteral("\"other\"")});
    dialog->acceptButton()->click();
    const std::string text = ModelText();
    EXPECT_NE(text.find("\"text item\""), std::string::npos) << text << ::testing::PrintToString(boxes);
}

// Each entry of the three type boxes shows its type's picture: 37 element types, 40 member types (1 standing for any
// type, with the picture of the undefined object).
TEST_F(ListDialogTest, TheTypeBoxesShowTheTypesPictures)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nlist L = list( a );"));
    ListDialog* dialog = EditList("L");
    ASSERT_NE(dialog, nullptr);
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    QComboBox* elements = dialog->typeBox();
    ASSERT_EQ(elements->count(), 37);
    for (int i = 0; i < elements->count(); ++i)
        EXPECT_FALSE(elements->itemIcon(i).isNull()) << elements->itemText(i).toStdString();
    EXPECT_EQ(picture(elements->itemIcon(1)), picture(objectTypeIcon(1021)));
    EXPECT_EQ(picture(elements->itemIcon(22)), picture(objectTypeIcon(1015)));
    EXPECT_NE(picture(elements->itemIcon(1)), picture(elements->itemIcon(22)));
    for (QComboBox* members : {dialog->firstTypeBox(), dialog->secondTypeBox()}) {
        ASSERT_EQ(members->count(), 40);
        for (int i = 0; i < members->count(); ++i) {
            EXPECT_FALSE(members->itemIcon(i).isNull()) << members->itemText(i).toStdString();
            EXPECT_EQ(picture(members->itemIcon(i)), picture(objectTypeIcon(members->itemData(i).toInt())))
                << members->itemText(i).toStdString();
        }
    }
    EXPECT_EQ(picture(dialog->firstTypeBox()->itemIcon(0)), picture(objectTypeIcon(3)));
}

TEST_F(ListDialogTest, EachRefusalIsShownAndChangesNothing)
{
    ASSERT_TRUE(ReadModel("scalar a = 1 [m];\nscalar b = 2 [s];\nscalar k = 3;\n"
                          "function v = pieceLine( list( ( 0, 0 ), ( 1, 2 ) ) );\n"
                          "list P = list( (a, b) );\nlist L = list( k );\nscalar late = 4;"));
    const std::string before = ModelText();
    const std::size_t objects = store->objectList.Objects().size();
    struct Case {
        const char* list;
        int method;
        std::vector<QString> elements;
        std::vector<PairRow> pairs;
        const char* units1;
        const char* message;
    };
    const Case cases[] = {
        {"L", 0, {"nothing_named"}, {}, "[ ]", "E: Ссылка на неопределенный объект < nothing_named >"},
        {"L", 0, {"late"}, {}, "[ ]", "E: Ссылка на неопределенный объект < late >"},
        {"P", 1, {}, {{"", "", "k"}}, "[ ]", "E: Список может содержать объекты только одного типа"},
        {"P", 2, {}, {{"a", "v", ""}}, "[m]", "E: Некорректный тип объекта при создании списка"},
        {"P", 2, {}, {{"a", "b", ""}}, "[kg]", "E: Объект < a > имеет единицы измерения < [m] >, ожидается < [kg] >"},
        {"P", 2, {}, {{"a", "b", ""}}, "[zz]", "E: Некорректные единицы измерения < [zz] >"},
        {"L", 4, {}, {}, "[ ]", "E: Элементы матрицы должны быть безразмерными скалярами или датчиками"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.clear();
        ListDialog* dialog = EditList(c.list);
        ASSERT_NE(dialog, nullptr);
        dialog->changeFormByMethod(c.method);
        if (c.method == 0)
            dialog->elements()->setRows(c.elements);
        else if (c.method == 4) {
            dialog->editMode()->click();
            dialog->matrix()->setMatrix({{"a"}});
        } else {
            dialog->pairs()->setRows(c.pairs);
            dialog->firstUnits()->setText(QString::fromUtf8(c.units1));
            dialog->secondUnits()->setText(QStringLiteral("[s]"));
        }
        dialog->acceptButton()->click();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().rfind(Shown(c.message), 0), 0u) << boxes.back();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ModelText(), before);
        EXPECT_EQ(store->objectList.Objects().size(), objects);
        dialog->cancelButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ModelText(), before);
    }
}

TEST_F(ListDialogTest, PickFiltersBelongToTheirDialog)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nfunction f = pieceLine( list( ( 0, 0 ), ( 1, 2 ) ) );\n"
                          "list P = list( (a, b) );\nlist F = list( (a, f) );"));
    ListDialog* pairs = EditList("P");
    ListDialog* functions = EditList("F");
    ASSERT_NE(pairs, nullptr);
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->methodIndex(), ListDialog::ScalarFunctionPairs);
    EXPECT_EQ(pairs->pickTypes().second, 1021);
    EXPECT_EQ(functions->pickTypes().second, 1020);
    functions->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closed dialog's filter is gone with it.
    EXPECT_FALSE(listPickFilter(Find("f")));
    Picture(pairs, QStringLiteral("settings-list"));
}

TEST_F(ListDialogTest, Pictures)
{
    ASSERT_TRUE(ReadModel("list r = range(0, 1, 0.5);"));
    auto* d = Edit<RangeListDialogLin>("r");
    ASSERT_NE(d, nullptr);
    Picture(d, QStringLiteral("settings-range-list"));
}

}  // namespace

namespace {

// As a user: the edits of a range list are dropped by "Отмена"; Enter in a field is "Да"; a named start left as shown
// stays bound, and the reopened dialog shows what was saved.
TEST_F(ListDialogsTest, RangeCancelKeepsEnterAcceptsAndNamedStartStays)
{
    ASSERT_TRUE(ReadModel("scalar a0 = 0;\nlist r = range(a0, 1, 0.5);"));
    const std::string before = ModelText();
    auto* dialog = Edit<RangeListDialogLin>("r");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->startField()->text(), QStringLiteral("a0"));
    dialog->endField()->setText(QStringLiteral("3"));
    dialog->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), before);

    dialog = Edit<RangeListDialogLin>("r");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    QLineEdit* end = dialog->endField();
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, QStringLiteral("2"));
    QTest::keyClick(end, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << ::testing::PrintToString(boxes);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = ModelText();
    EXPECT_NE(text.find("range(a0, 2, 0.5)"), std::string::npos) << text;
    EXPECT_EQ(Elements(Find("r")), 5u);

    dialog = Edit<RangeListDialogLin>("r");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->startField()->text(), QStringLiteral("a0"));
    EXPECT_EQ(dialog->endField()->text(), QStringLiteral("2"));
}

}  // namespace
