// The edit dialogs of value objects in the real frame: the expression dialog run by the object's edit
// operation, picks from elsewhere, the colour chooser of RGB colours and the colour commands of the menus.
#include <gtest/gtest.h>

#include <QtTest/QtTest>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/dmsColor.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/objmenu/BoolObjDialog.h"
#include "shell/objmenu/ColourChooser.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/FunctionDialog.h"
#include "shell/objmenu/IndexColourDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectInsertion.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SelectObjectDialog.h"
#include "shell/objmenu/StandardFunctions.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/UnitMenu.h"
#include "shell/objmenu/UnitSelector.h"
#include "shell/objmenu/ValueEditDialogs.h"
#include "base/VisualSettings.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/objmenu/ExpressionEditFixture.h"

namespace {

constexpr const char* kModel = R"(set modelName = "values";
set units = SI;
body base = body();
body arm = body();
point pivot = point(0 [m], 0 [m], 0 [m]);
vector axis = vector(0, 1, 0);
body base < (pivot, axis);
point centre = point(-1 [m], 0 [m], 0 [m]);
node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);
tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);
MIP bob = massNode(cm, 1 [kg], inertia);
body arm < (centre, cm, bob);
joint hinge = rotational(base, arm, pivot, axis);
sensor angle = hinge.gamma;
scalar L = 0.75 [m];
sensor s1 = 10 [N];
sensor s2 = 5 [N];
function f(x[m]) = #x * #x;
function g(x[m], y[m], z[m]) = #x + #y + #z;
sensor e = s2 * 2;
scalar k = L * 2;
sensor late = 3 [N];
function h(x[m]) = #x;
MIP twice = 2 * bob;
color tint = index(12);
scalar n = 3;
color byName = index(n);
)";

int NoUnit(QWidget*, QPoint) { return 0; }

class ValueDialogs : public ExpressionEditFixture {
protected:
    void OpenValues(const char* model = kModel)
    {
        MakeFrame();
        objmenu::InstallObjectMenuCommands();
        objmenu::SetUnitMenuChooser(&NoUnit);  // no real popup in a test
        const auto path = dir.path() / "values.mlr";
        std::ofstream(path) << model;
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(Object(model == kModel ? "e" : "k"), nullptr) << OutputText();

        shell->AddBroadcastListener(&listener);
    }
    void TearDown() override
    {
        SetValueEditDialog(nullptr);
        objmenu::SetUnitMenuChooser(nullptr);
        objmenu::UnitMenuArmed() = true;
        ExpressionEditFixture::TearDown();
    }
    // Runs the object's edit operation; `act` works the dialog while the operation waits for it.
    bool EditWith(dmsPassport* object, std::function<void(objmenu::ExpressionDialog&)> act)
    {
        return WorkEditor([object] { return object->Edit(); }, act);
    }
    static void Type(objmenu::ExpressionDialog& d, const char* text)
    {
        d.editor()->selectAll();
        QTest::keyClick(d.editor(), Qt::Key_Delete);
        const QString typed = QString::fromUtf8(text);
        // Key clicks stand only for Latin characters; other letters go in as typed text.
        if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(d.editor(), typed);
        else
            d.editor()->insertPlainText(typed);
    }
    // A dialog still open after OK refused what it was given: the refusal is a failure, and Cancel closes it.
    static void CancelIfRefused(QDialog& d)
    {
        if (!d.isVisible())
            return;
        ADD_FAILURE() << "refused:\n" << OutputText();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("c301")), Qt::LeftButton);
    }
};

TEST_F(ValueDialogs, ANameTypedIntoASensorExpressionBecomesAReferencePlacedBeforeIt)
{
    OpenValues();
    dmsPassport* e = Object("e");
    dmsPassport* s1 = Object("s1");
    std::string opening;
    listener.messages.clear();
    const bool changed = EditWith(e, [&](objmenu::ExpressionDialog& d) {
        opening = d.editor()->toPlainText().toStdString();
        EXPECT_EQ(d.nameField()->text().toStdString(), "e");
        EXPECT_FALSE(d.readOnly());
        Type(d, "s1");
        Click(d, 300);
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_EQ(opening, "s2 * 2");
    auto* reference = dynamic_cast<dmsSensorRef*>(e->GetParamRaw(0));
    ASSERT_NE(reference, nullptr) << OutputText();
    EXPECT_EQ(reference->GetParamRaw(0), s1);
    store->objectList.Renumber();
    EXPECT_LT(reference->ListOrdinal(), e->ListOrdinal());
    EXPECT_GT(reference->ListOrdinal(), s1->ListOrdinal());
    // 6039 (1, -1) and then 6038 for the object.
    int at6039 = -1;
    int at6038 = -1;
    for (int i = 0; i < static_cast<int>(listener.messages.size()); ++i) {
        const auto& [m, w, l] = listener.messages[i];
        if (m == 6039 && w == 1 && l == -1)
            at6039 = i;
        if (m == 6038 && l == reinterpret_cast<std::intptr_t>(e))
            at6038 = i;
    }
    EXPECT_GE(at6039, 0);
    EXPECT_GT(at6038, at6039);
    const std::string text = Dump();
    EXPECT_NE(text.find("e = s1;"), std::string::npos) << text;
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

TEST_F(ValueDialogs, RefusedTextsKeepTheDialogAndCancelLeavesTheModelTextAsItWas)
{
    OpenValues();
    dmsPassport* e = Object("e");
    dmsPassport* k = Object("k");
    const std::string before = Dump();
    listener.messages.clear();
    // An empty text, a parse error and a new name, then Cancel.
    bool changed = EditWith(e, [&](objmenu::ExpressionDialog& d) {
        Type(d, "");
        Click(d, 300);
        EXPECT_NE(OutputText().find("Необходимо определить все объекты инициализации"), std::string::npos);
        EXPECT_TRUE(d.isVisible());
        d.nameField()->setText("e2");
        Type(d, "s2 * * 2");
        Click(d, 300);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.markedError().first, 1);
        EXPECT_GT(d.markedError().second, 0);
        EXPECT_FALSE(d.editor()->extraSelections().isEmpty());  // the token is marked
        Click(d, 301);
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(e->GetName(), "e");
    EXPECT_EQ(listener.Count(6038, e), 0);
    EXPECT_EQ(Dump(), before);
    // A scalar defined through a sensor is refused; Cancel puts everything back.
    changed = EditWith(k, [&](objmenu::ExpressionDialog& d) {
        Type(d, "angle * 2");
        const std::size_t shown = OutputText().size();
        Click(d, 300);
        // The reader refuses the sensor in a scalar's expression itself; what would pass it is refused
        // as depending on the state of the mechanism. Either way a message says so.
        EXPECT_GT(OutputText().size(), shown);
        EXPECT_TRUE(d.isVisible());
        Click(d, 301);
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(listener.Count(6038, k), 0);
    EXPECT_EQ(Dump(), before);
}

TEST_F(ValueDialogs, APickInsertsTheDottedNameOfAnEarlierObjectOnly)
{
    OpenValues();
    dmsPassport* e = Object("e");
    const std::string before = Dump();
    std::string afterPicks;
    EditWith(e, [&](objmenu::ExpressionDialog& d) {
        Type(d, "");
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("s1")));
        QTest::keyClicks(d.editor(), " + ");
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("late")));  // defined after e
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("f")));
        afterPicks = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    EXPECT_EQ(afterPicks, "s1 + f()");
    EXPECT_EQ(Dump(), before);
}

TEST_F(ValueDialogs, ANewRgbColourOpensAtRedOneAndTakesTheChosenBlue)
{
    OpenValues();
    auto* colour = new dmsColorRGB();
    QColor opening;
    int attempts = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* chooser = qobject_cast<QColorDialog*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        opening = chooser->currentColor();
        auto* name = chooser->findChild<QLineEdit*>("c700");
        EXPECT_NE(name, nullptr);
        // A bad name keeps the chooser open.
        name->setText("9bad");
        chooser->setCurrentColor(QColor(0, 0, 255));
        chooser->accept();
        ++attempts;
        EXPECT_NE(chooser->result(), int(QDialog::Accepted));
        name->setText("blue");
        QColorDialog::setCustomColor(0, QColor(10, 20, 30));
        chooser->accept();
        return chooser->result();
    });
    EXPECT_TRUE(objmenu::EditRgbColour(colour));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(opening, QColor(1, 0, 0));
    const char* texts[] = {"0", "0", "255"};
    for (int i = 0; i < 3; ++i) {
        auto* value = dynamic_cast<dmsValue*>(colour->GetParamRaw(i));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Text(), texts[i]);
    }
    EXPECT_EQ(colour->Colour(), 0xFF0000u);
    EXPECT_TRUE(colour->IsListed());
    EXPECT_EQ(colour->GetName(), "blue");
    EXPECT_NE(Dump().find("blue"), std::string::npos);
    // The custom colour the user set is offered by the next chooser.
    EXPECT_EQ(objmenu::CustomColours()[0], 10u | (20u << 8) | (30u << 16));
    QColorDialog::setCustomColor(0, Qt::white);
    QColor offered;
    vdwin::setModalHook([&](QDialog&) {
        offered = QColorDialog::customColor(0);
        return int(QDialog::Rejected);
    });
    std::uint32_t record = 0x123456;
    EXPECT_FALSE(objmenu::ChooseColorDialog(record));
    EXPECT_EQ(record, 0x123456u);  // cancelled: unchanged
    EXPECT_EQ(offered, QColor(10, 20, 30));
}

}  // namespace

namespace {

// The menus' new-colour command makes an RGB colour for the body's colour parameter: the chooser's blue
// goes into it, and it is listed with its values before the body.
TEST_F(ValueDialogs, TheNewRgbColourCommandGivesTheBodyAColourListedBeforeIt)
{
    OpenValues();
    dmsPassport* arm = Object("arm");
    ASSERT_NE(arm, nullptr);
    const int slot = arm->SlotCount() - 2;
    ASSERT_GE(slot, 0);
    vdwin::setModalHook([](QDialog& dialog) {
        auto* chooser = qobject_cast<QColorDialog*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->setCurrentColor(QColor(0, 0, 255));
        chooser->accept();
        return chooser->result();
    });
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10037, arm)) << OutputText();
    auto* colour = dynamic_cast<dmsColorRGB*>(arm->GetParamRaw(slot));
    ASSERT_NE(colour, nullptr) << OutputText();
    EXPECT_EQ(colour->Colour(), 0xFF0000u);
    store->objectList.Renumber();
    ASSERT_TRUE(colour->IsListed());
    EXPECT_LT(colour->ListOrdinal(), arm->ListOrdinal());
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(colour->GetParamRaw(i), nullptr);
        EXPECT_LT(colour->GetParamRaw(i)->ListOrdinal(), colour->ListOrdinal());
    }
    EXPECT_GE(listener.Count(6038, colour), 1);
}

}  // namespace

namespace {

// The expression dialog over the frame at both screen sizes, saved for review and checked for being more
// than a blank; its buttons are not clipped.
TEST_F(ValueDialogs, PicturesOfTheExpressionDialog)
{
    OpenValues();
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            frame->showNormal();
            frame->resize(size);
            QApplication::processEvents();
            QImage picture = frame->grab().toImage();
            {
                QPainter painter(&picture);
                painter.drawImage(QPoint(size.width() / 4, size.height() / 4), d.grab().toImage());
            }
            const std::string name =
                "expression-dialog-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
            EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 8u);
            for (QPushButton* b : d.findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
        }
        Click(d, 301);
    });
}

}  // namespace

namespace {

// What the object selection and the standard-function chooser insert, and where the caret ends.
TEST_F(ValueDialogs, ChosenObjectsAndStandardFunctionsGoToTheCaret)
{
    OpenValues();
    using objmenu::StringTextField;
    StringTextField call(u"1 + ");
    EXPECT_TRUE(objmenu::InsertChosenObject(call, Object("g"), typecode::FUNCTION, true));
    EXPECT_EQ(objmenu::ToUtf8(call.Text()), "1 + g( , , )");
    EXPECT_EQ(call.SelectionEnd(), 7);  // right after "( "
    StringTextField one(u"");
    EXPECT_TRUE(objmenu::InsertChosenObject(one, Object("f"), typecode::FUNCTION, true));
    EXPECT_EQ(objmenu::ToUtf8(one.Text()), "f( )");
    StringTextField plain(u"");
    EXPECT_TRUE(objmenu::InsertChosenObject(plain, Object("f"), typecode::FUNCTION, false));
    EXPECT_EQ(objmenu::ToUtf8(plain.Text()), "f()");
    StringTextField wrong(u"x");
    EXPECT_FALSE(objmenu::InsertChosenObject(wrong, Object("s1"), typecode::FUNCTION, false));
    EXPECT_EQ(objmenu::ToUtf8(wrong.Text()), "x");
    StringTextField standard(u"2 * ");
    EXPECT_TRUE(objmenu::InsertStandardFunction(standard, "sin"));
    EXPECT_EQ(objmenu::ToUtf8(standard.Text()), "2 * sin()");
    EXPECT_EQ(standard.SelectionEnd(), 8);                        // between the brackets
    EXPECT_FALSE(objmenu::InsertStandardFunction(standard, ""));  // dismissed: nothing
    EXPECT_EQ(objmenu::ToUtf8(standard.Text()), "2 * sin()");
}

}  // namespace

namespace {

// A logical object made by the store opens its condition dialog; the typed condition goes into a new string
// in its slot, and the object keeps its name when edited again. An empty condition is refused and Cancel
// leaves the model text as it was.
TEST_F(ValueDialogs, ALogicalObjectTakesItsConditionFromItsDialogAndKeepsItsName)
{
    OpenValues();
    auto type = [](const char* text) {
        QTimer::singleShot(0, [text] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                    d->editor()->selectAll();
                    QTest::keyClick(d->editor(), Qt::Key_Delete);
                    QTest::keyClicks(d->editor(), QString::fromUtf8(text));
                    QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                    if (d->isVisible())
                        QTest::mouseClick(d->findChild<QPushButton*>("c301"), Qt::LeftButton);
                    return;
                }
        });
    };
    type("s1 > s2");
    dmsPassport* logical = NewObject(*store, 151, 6);
    ASSERT_NE(logical, nullptr) << OutputText();
    EXPECT_TRUE(logical->IsListed());
    auto* condition = dynamic_cast<dmsString*>(logical->GetParamRaw(0));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->Text(), "s1 > s2");
    ASSERT_TRUE(logical->Rename("cond"));
    const std::string before = Dump();
    EXPECT_NE(before.find("s1 > s2"), std::string::npos) << before;
    const std::size_t count = store->objectList.Size();
    type("s1 > s2");  // the same condition: no new string
    EXPECT_TRUE(logical->Edit());
    EXPECT_EQ(logical->GetName(), "cond");
    EXPECT_EQ(store->objectList.Size(), count);
    EXPECT_EQ(Dump(), before);
    boxes.clear();
    type("");  // refused, then Cancel
    EXPECT_TRUE(logical->Edit());
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(logical->GetName(), "cond");
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

int PickSin(QWidget*, QPoint)
{
    for (const auto& item : objmenu::StandardFunctionItems())
        if (item.name == "sin")
            return item.id;
    return 0;
}
int PickNothing(QWidget*, QPoint) { return 0; }

// Button 104 of the expression dialog: the chosen built-in goes in as "sin()" with the caret inside; a
// dismissed chooser inserts nothing. The items stand in columns of five.
TEST_F(ValueDialogs, TheStandardFunctionButtonInsertsTheChosenFunction)
{
    OpenValues();
    const auto items = objmenu::StandardFunctionItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().id, 201);
    for (const auto& item : items)
        EXPECT_EQ(item.newColumn, item.id == 206 || item.id == 211 || item.id == 216 || item.id == 221 ||
                                      item.id == 226 || item.id == 231 || item.id == 236 || item.id == 241)
            << item.id;
    std::string afterChoice;
    std::string afterDismiss;
    int caret = -1;
    EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        Type(d, "2 * ");
        objmenu::SetStandardFunctionPicker(&PickSin);
        Click(d, 104);
        afterChoice = d.editor()->toPlainText().toStdString();
        caret = d.editor()->textCursor().position();
        objmenu::SetStandardFunctionPicker(&PickNothing);
        Click(d, 104);
        afterDismiss = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    objmenu::SetStandardFunctionPicker(nullptr);
    EXPECT_EQ(afterChoice, "2 * sin()");
    EXPECT_EQ(caret, 8);
    EXPECT_EQ(afterDismiss, "2 * sin()");
}

// The chooser's menu holds the names of the built-ins 201 to 243 in ascending order, five to a column, each
// with its description as its tip; clicking a name closes the menu with that function chosen.
TEST_F(ValueDialogs, TheStandardFunctionMenuStandsInColumnsOfFive)
{
    OpenValues();
    int chosen = 0;
    const std::unique_ptr<QMenu> menu = objmenu::MakeStandardFunctionMenu(nullptr, chosen);
    const auto buttons = menu->findChildren<QToolButton*>();
    const auto items = objmenu::StandardFunctionItems();
    ASSERT_EQ(items.size(), 43u);
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(items.size()));
    auto* grid = buttons.front()->parentWidget();
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->rowCount(), 5);
    EXPECT_EQ(layout->columnCount(), 9);
    QToolButton* sqrt = nullptr;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
        auto* button = qobject_cast<QToolButton*>(layout->itemAtPosition(k % 5, k / 5)->widget());
        ASSERT_NE(button, nullptr) << k;
        EXPECT_EQ(button->text().toStdString(), items[static_cast<std::size_t>(k)].name) << k;
        EXPECT_EQ(button->toolTip().toStdString(), items[static_cast<std::size_t>(k)].description) << k;
        if (button->text() == "sqrt")
            sqrt = button;
    }
    ASSERT_NE(sqrt, nullptr);
    menu->show();
    sqrt->click();
    EXPECT_EQ(chosen, 210);
    EXPECT_FALSE(menu->isVisible());
}

}  // namespace

namespace {

// Button 107 of the expression dialog: the selection dialog offers the functions defined before the edited
// object; the unit filter switched on and off again shows the same tree; the chosen three-argument function
// goes in as "g( , , )" with the caret right after "( ".
TEST_F(ValueDialogs, TheSelectionDialogInsertsAnEarlierFunctionInItsCallForm)
{
    OpenValues();
    int shownBefore = -1;
    int shownAfter = -2;
    bool lateListed = true;
    std::string tip;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* select = dynamic_cast<objmenu::SelectObjectDialog*>(&dialog);
        if (!select)
            return int(QDialog::Rejected);
        shownBefore = select->ShownItemCount();
        select->filterButton()->click();
        select->filterButton()->click();
        shownAfter = select->ShownItemCount();
        // h is a function defined after e.
        QTreeWidgetItem* late = objmenu::FindTreeItemByObject(select->tree(), Object("h"), false);
        EXPECT_NE(late, nullptr);
        lateListed = late && !late->isHidden();
        QTreeWidgetItem* g = objmenu::FindTreeItemByObject(select->tree(), Object("g"), false);
        EXPECT_NE(g, nullptr);
        if (g) {
            // The tip of a function: its value unit, then the unit of each argument.
            tip = g->toolTip(0).toStdString();
            select->tree()->setCurrentItem(g);
        }
        return select->result();
    });
    std::string text;
    int caret = -1;
    EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        Type(d, "1 + ");
        Click(d, 107);
        text = d.editor()->toPlainText().toStdString();
        caret = d.editor()->textCursor().position();
        Click(d, 301);
    });
    EXPECT_GT(shownBefore, 0);
    EXPECT_EQ(shownAfter, shownBefore);
    EXPECT_FALSE(lateListed);
    EXPECT_EQ(text, "1 + g( , , )");
    EXPECT_EQ(caret, 7);
    EXPECT_EQ(tip, "Значение - [m];\nАргументы:\n1) [m];\n2) [m];\n3) [m];\n");
    // A squared length is a composed unit, written after a blank; a commented function shows its comment first.
    dmsPassport* f = Object("f");
    f->SetCaption(fromUtf8("квадрат"));
    EXPECT_EQ(toUtf8(objmenu::SelectObjectInfoTip(f)), "квадрат;\nЗначение -  [m2];\nАргументы:\n1) [m];\n");
    EXPECT_EQ(toUtf8(objmenu::SelectObjectInfoTip(Object("L"))), "");
}

}  // namespace

namespace {

// The selection dialog's unit filter is the dialogs' unit selector: its list opens with the unit entry and the
// neutral unit, the first entry takes a unit typed in the model language, and the tree keeps only the objects
// of that unit's dimension; the typed unit is remembered for the other unit lists.
TEST_F(ValueDialogs, TheSelectionDialogFiltersByAUnitTypedInItsList)
{
    OpenValues();
    objmenu::ClearUnitTextHistory();
    int entries = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != QStringLiteral("SELECT_UNITS"))
            return int(QDialog::Rejected);
        ++entries;
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("c100"))->setPlainText(QStringLiteral("[N]"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("c1")), Qt::LeftButton);
        return dialog.result();
    });
    QLineEdit edit;
    objmenu::LineEditField field(&edit);
    objmenu::SelectObjectDialog select(field, typecode::SENSOR, false, -1, false);
    QComboBox* units = select.unitList();
    ASSERT_EQ(units->count(), 2);
    EXPECT_EQ(units->itemText(1), QStringLiteral(" [ ]"));
    EXPECT_FALSE(units->isEnabled());
    const auto shown = [&](const char* name) {
        QTreeWidgetItem* item = objmenu::FindTreeItemByObject(select.tree(), Object(name), false);
        return item && !item->isHidden();
    };
    ASSERT_TRUE(shown("s1"));
    ASSERT_TRUE(shown("angle"));
    const int all = select.ShownItemCount();
    select.filterButton()->click();
    EXPECT_TRUE(select.unitFilter().enabled());
    EXPECT_TRUE(units->isEnabled());
    units->setCurrentIndex(0);
    emit units->activated(0);
    EXPECT_EQ(entries, 1) << OutputText();
    EXPECT_EQ(units->currentText().trimmed(), QStringLiteral("[N]"));
    EXPECT_TRUE(shown("s1"));
    EXPECT_TRUE(shown("late"));
    EXPECT_FALSE(shown("angle"));
    EXPECT_LT(select.ShownItemCount(), all);
    ASSERT_EQ(objmenu::UnitTextHistory().size(), 1u);
    EXPECT_EQ(objmenu::UnitTextHistory().front(), "[N]");
    // A unit typed in another list meanwhile is offered when the list is opened.
    const int listed = units->count();
    objmenu::UnitTextHistory().push_back("[kg]");
    QTest::mousePress(units, Qt::LeftButton);
    units->hidePopup();
    ASSERT_EQ(units->count(), listed + 1);
    EXPECT_EQ(units->itemText(listed), QStringLiteral("[kg]"));
    // The dialog fits the common screens with its filter controls shown inside it.
    select.show();
    QApplication::processEvents();
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        EXPECT_LE(select.frameGeometry().width(), screen.width());
        EXPECT_LE(select.frameGeometry().height(), screen.height());
    }
    for (QWidget* control : {static_cast<QWidget*>(select.filterButton()), static_cast<QWidget*>(units),
                             static_cast<QWidget*>(select.tree())}) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        EXPECT_TRUE(select.rect().contains(QRect(control->mapTo(&select, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
    }
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    select.grab().save(dir + QStringLiteral("/select-object-unit-filter.png"));
    select.hide();
    // Switched off, every object is offered again.
    select.filterButton()->click();
    EXPECT_FALSE(units->isEnabled());
    EXPECT_EQ(select.ShownItemCount(), all);
    objmenu::ClearUnitTextHistory();
}

}  // namespace

namespace {

// The function dialog shows the definition over its fields; unchanged it closes without reading; a new body
// is read for the function; a refused one keeps the dialog, and Cancel leaves the model text as it was.
TEST_F(ValueDialogs, AFunctionIsEditedInItsNameArgumentAndBodyFields)
{
    OpenValues();
    dmsPassport* f = Object("f");
    auto run = [&](std::function<void(objmenu::FunctionDialog&)> act) {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<objmenu::FunctionDialog*>(objmenu::CurrentEditDialog());
            if (!d)
                return;
            acted = true;
            act(*d);
        });
        const bool result = f->Edit();
        EXPECT_TRUE(acted) << "no dialog";
        return result;
    };
    const auto click = [](QDialog& d, int id) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id)), Qt::LeftButton);
    };
    std::string name, argument, second, body;
    EXPECT_FALSE(run([&](objmenu::FunctionDialog& d) {
        name = d.nameField()->text().toStdString();
        argument = d.argumentField(0)->text().toStdString();
        second = d.argumentField(1)->text().toStdString();
        body = d.body()->toPlainText().toStdString();
        click(d, 300);
    }));
    EXPECT_EQ(name, "f");
    EXPECT_NE(argument.find('x'), std::string::npos) << argument;
    EXPECT_EQ(second, "");
    EXPECT_NE(body.find("#x * #x"), std::string::npos) << body;
    EXPECT_TRUE(run([&](objmenu::FunctionDialog& d) {
        d.body()->setPlainText("#x * #x * 2");
        click(d, 300);
    })) << OutputText();
    const std::string after = Dump();
    EXPECT_NE(after.find("#x * #x * 2"), std::string::npos) << after;
    EXPECT_FALSE(run([&](objmenu::FunctionDialog& d) {
        d.body()->setPlainText("#x * * 2");
        click(d, 300);
        EXPECT_TRUE(d.isVisible());
        click(d, 301);
    }));
    EXPECT_EQ(Dump(), after);
}

}  // namespace

TEST_F(ValueDialogs, ToolButtonsCarryTheirTipsAndTheDialogKeepsItsOpeningSizeAsItsSmallest)
{
    OpenValues();
    dmsPassport* e = Object("e");
    QSize opened, smallest, largest;
    QString okTip, cancelTip, commentTip;
    bool unitPicture = false;
    EditWith(e, [&](objmenu::ExpressionDialog& d) {
        okTip = d.findChild<QPushButton*>("c300")->toolTip();
        cancelTip = d.findChild<QPushButton*>("c301")->toolTip();
        commentTip = d.findChild<QPushButton*>("c101")->toolTip();
        unitPicture = !d.findChild<QPushButton*>("c106")->icon().isNull();
        opened = d.size();
        smallest = d.minimumSize();
        largest = d.maximumSize();
        Click(d, 301);
    });
    EXPECT_EQ(okTip, QString::fromUtf8("Принять"));
    EXPECT_EQ(cancelTip, QString::fromUtf8("Отмена"));
    EXPECT_EQ(commentTip, QString::fromUtf8("Примечание объекта"));
    EXPECT_TRUE(unitPicture);  // the library has the unit menu's picture
    EXPECT_EQ(smallest, opened);
    EXPECT_EQ(largest, QGuiApplication::primaryScreen()->size());
    // A second dialog of the kind cannot be made smaller than the first one opened.
    EditWith(e, [&](objmenu::ExpressionDialog& d) {
        d.resize(100, 50);
        smallest = d.size();
        Click(d, 301);
    });
    EXPECT_EQ(smallest, opened);
}

TEST_F(ValueDialogs, ACommentChangedThroughItsButtonCountsAsAChangeEvenOnCancel)
{
    OpenValues();
    dmsPassport* e = Object("e");
    objmenu::SetCommandSeam(10030, [](int, dmsPassport* object) {
        object->SetCaption("new remark");
        return true;
    });
    listener.messages.clear();
    const bool changed = EditWith(e, [&](objmenu::ExpressionDialog& d) {
        Click(d, 101);
        Click(d, 301);
    });
    objmenu::SetCommandSeam(10030, {});
    EXPECT_TRUE(changed);
    EXPECT_EQ(e->Caption(), "new remark");
    EXPECT_EQ(listener.Count(6038, e), 1);
    // Without a change of the comment, Cancel changes nothing and sends no 6038.
    listener.messages.clear();
    EXPECT_FALSE(EditWith(e, [&](objmenu::ExpressionDialog& d) { Click(d, 301); }));
    EXPECT_EQ(listener.Count(6038, e), 0);
}

TEST_F(ValueDialogs, AnExpressionWhoseTextHoldsATildeOpensReadOnly)
{
    OpenValues();
    dmsPassport* e = Object("e");
    vdExpression* expression = ExpressionOf(e);
    ASSERT_NE(expression, nullptr);
    ASSERT_NE(expression->ArgumentList(), nullptr);
    const std::string kept = expression->text;
    expression->text = "s2 ~ 2";
    bool readOnly = false, nameReadOnly = false, parameterEnabled = true;
    std::string shown;
    const bool changed = EditWith(e, [&](objmenu::ExpressionDialog& d) {
        readOnly = d.editor()->isReadOnly() && d.readOnly();
        nameReadOnly = d.nameField()->isReadOnly();
        parameterEnabled = d.findChild<QCheckBox*>("c102")->isEnabled();
        QTest::keyClicks(d.editor(), "x");  // typing changes nothing
        shown = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    expression->text = kept;
    EXPECT_FALSE(changed);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(nameReadOnly);
    EXPECT_FALSE(parameterEnabled);
    EXPECT_EQ(shown, "s2 ~ 2");
    // Without the tilde the same expression is editable.
    EditWith(e, [&](objmenu::ExpressionDialog& d) {
        readOnly = d.editor()->isReadOnly();
        Click(d, 301);
    });
    EXPECT_FALSE(readOnly);
}

TEST_F(ValueDialogs, ADialogWhoseObjectIsDeletedClosesAndTheRunnerLeavesTheObjectAlone)
{
    OpenValues();
    dmsPassport* e = Object("e");
    listener.messages.clear();
    bool open = false;
    const bool changed = EditWith(e, [&](objmenu::ExpressionDialog& d) {
        Type(d, "s1");  // an edit that OK would apply
        // The deletion's notice, as the window deleting the object sends it before the object goes.
        shell->Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(e));
        open = d.isVisible();
    });
    EXPECT_FALSE(changed);
    EXPECT_FALSE(open);
    EXPECT_EQ(objmenu::CurrentEditDialog(), nullptr);
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_EQ(listener.Count(6039), 2);  // the opening's and the closing's
    EXPECT_FALSE(IsModalActive());
    EXPECT_NE(Dump().find("sensor e = s2 * 2;"), std::string::npos);
}

namespace {

QTreeWidgetItem* ItemOf(QTreeWidget* tree, const dmsPassport* object)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (vdtree::ReferenceTree::ItemObject(*it) == object)
            return *it;
    return nullptr;
}

}  // namespace

TEST_F(ValueDialogs, ADoubleClickInTheReferenceBookPicksAnEarlierObjectIntoTheDialog)
{
    OpenValues();
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook::instance().Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    vdtree::ReferenceBook::instance().Open();
    vdtree::Selector* selector = vdtree::ReferenceBook::instance().selector();
    ASSERT_NE(selector, nullptr);
    dmsPassport* e = Object("e");
    std::string text;
    bool lateListed = true;
    EditWith(e, [&](objmenu::ExpressionDialog& d) {
        Type(d, "");
        QCoreApplication::processEvents();
        QTreeWidget* tree = selector->tree();
        const auto doubleClick = [tree](dmsPassport* object) {
            QTreeWidgetItem* item = ItemOf(tree, object);
            if (!item)
                return false;
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                up->setExpanded(true);
            tree->scrollToItem(item);
            const QPoint at = tree->visualItemRect(item).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            QCoreApplication::processEvents();
            return true;
        };
        EXPECT_TRUE(doubleClick(Object("s1")));
        QTest::keyClicks(d.editor(), " + ");
        // An object defined after the edited one is not offered, so it cannot be picked.
        lateListed = doubleClick(Object("late"));
        text = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    vdtree::ReferenceBook::instance().Close();
    vdtree::ReferenceBook::instance().Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
    EXPECT_FALSE(lateListed);
    EXPECT_EQ(text, "s1 + ");
}

TEST_F(ValueDialogs, AMassInertiaExpressionIsEditedInItsOwnKindOfExpressionDialog)
{
    OpenValues();
    dmsPassport* twice = Object("twice");
    ASSERT_NE(twice, nullptr) << OutputText();
    std::string kind, opened;
    listener.messages.clear();
    const bool changed = EditWith(twice, [&](objmenu::ExpressionDialog& d) {
        kind = d.objectName().toStdString();
        opened = d.editor()->toPlainText().toStdString();
        Type(d, "3 * bob");
        Click(d, 300);
    });
    EXPECT_EQ(kind, "MIPEXPRESSION");
    EXPECT_EQ(opened, "2 * bob");
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_EQ(listener.Count(6038, twice), 1);
    EXPECT_NE(Dump().find("MIP twice = 3 * bob;"), std::string::npos) << Dump();
}

namespace {

// Works the palette dialog the edit operation opens modally: `act` clicks in it while it is shown.
int RunPaletteDialog(QDialog& dialog, const std::function<void(objmenu::IndexColourDialog&)>& act, int& runs)
{
    auto* palette = dynamic_cast<objmenu::IndexColourDialog*>(&dialog);
    if (!palette)
        return int(QDialog::Rejected);  // a message box
    ++runs;
    palette->setResult(0);
    palette->show();
    if (!QTest::qWaitForWindowExposed(palette))
        return -1;
    act(*palette);
    return palette->result();
}

void ClickIn(QDialog& d, int id)
{
    auto* button = d.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// 10036 gives the body a new palette colour: the dialog opens at index 1 with a free colour name, the clicked
// button's index goes into a value listed with the colour just before the body.
TEST_F(ValueDialogs, TheNewIndexColourCommandGivesTheBodyTheClickedPaletteColour)
{
    OpenValues();
    dmsPassport* arm = Object("arm");
    ASSERT_NE(arm, nullptr);
    const int slot = arm->SlotCount() - 2;
    int runs = 0;
    QString opened, offeredName, shown;
    QString okTip, parameterTip;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                opened = d.findChild<QLabel*>("c215")->text();
                offeredName = d.nameField()->text();
                okTip = d.findChild<QPushButton*>("c212")->toolTip();
                parameterTip = d.parameterToggle()->toolTip();
                ClickIn(d, 101 + 5);
                shown = d.findChild<QLabel*>("c215")->text();
                ClickIn(d, 212);
            },
            runs);
    });
    listener.messages.clear();
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10036, arm)) << OutputText();
    vdwin::setModalHook({});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(opened, "1");
    EXPECT_EQ(shown, "5");
    EXPECT_EQ(okTip, QString::fromUtf8("Принять"));
    EXPECT_FALSE(parameterTip.isEmpty());
    auto* colour = dynamic_cast<dmsColorIndex*>(arm->GetParamRaw(slot));
    ASSERT_NE(colour, nullptr) << OutputText();
    EXPECT_FALSE(offeredName.isEmpty());
    EXPECT_EQ(QString::fromStdString(colour->GetName()), offeredName);
    EXPECT_EQ(objmenu::ColourIndexOf(colour), 5);
    EXPECT_EQ(colour->Colour(), PaletteColor(nullptr, 5));
    store->objectList.Renumber();
    ASSERT_TRUE(colour->IsListed());
    ASSERT_NE(colour->GetParamRaw(0), nullptr);
    EXPECT_LT(colour->GetParamRaw(0)->ListOrdinal(), colour->ListOrdinal());
    EXPECT_LT(colour->ListOrdinal(), arm->ListOrdinal());
    EXPECT_GE(listener.Count(6038, colour), 1);
    const std::string text = Dump();
    EXPECT_NE(text.find(colour->GetName() + " = index(5);"), std::string::npos) << text;
}

// The same colour again changes nothing and makes no value; another index goes into the model text; a bad
// name keeps the dialog open with the colour as it was.
TEST_F(ValueDialogs, AnIndexColourTakesAnotherPaletteIndexOnlyWhenOneIsChosen)
{
    OpenValues();
    dmsPassport* tint = Object("tint");
    ASSERT_NE(tint, nullptr);
    dmsPassport* value = tint->GetParamRaw(0);
    const std::string before = Dump();
    int runs = 0;
    QString opened;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                opened = d.findChild<QLabel*>("c215")->text();
                ClickIn(d, 101 + 12);
                ClickIn(d, 212);
            },
            runs);
    });
    listener.messages.clear();
    EXPECT_FALSE(tint->Edit());
    EXPECT_EQ(opened, "12");
    EXPECT_EQ(tint->GetParamRaw(0), value);
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_EQ(Dump(), before);

    bool openAfterBadName = false;
    int indexAfterBadName = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                ClickIn(d, 101 + 30);
                d.nameField()->setText("9bad");
                ClickIn(d, 212);
                openAfterBadName = d.isVisible();
                indexAfterBadName = objmenu::ColourIndexOf(tint);
                d.nameField()->setText("tint");
                ClickIn(d, 212);
            },
            runs);
    });
    EXPECT_TRUE(tint->Edit()) << OutputText();
    vdwin::setModalHook({});
    EXPECT_TRUE(openAfterBadName);
    EXPECT_EQ(indexAfterBadName, 12);
    EXPECT_EQ(objmenu::ColourIndexOf(tint), 30);
    EXPECT_EQ(listener.Count(6038, tint), 1);
    const std::string after = Dump();
    EXPECT_NE(after.find("color tint = index(30);"), std::string::npos) << after;
    EXPECT_EQ(after.find("index(12)"), std::string::npos) << after;
}

// Switching the formal-parameter toggle off releases the colour at once, and Cancel declares it again; a name
// edited before Cancel comes back.
TEST_F(ValueDialogs, CancellingThePaletteDialogRestoresNameAndFormalParameter)
{
    OpenValues();
    dmsPassport* tint = Object("tint");
    ASSERT_NE(tint, nullptr);
    ASSERT_TRUE(tint->DeclareParameter(false)) << OutputText();
    ASSERT_TRUE(tint->IsAssemblyParameter());
    int runs = 0;
    bool released = false, checkedAtOpening = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                checkedAtOpening = d.parameterToggle()->isChecked();
                d.nameField()->setText("renamed");
                ClickIn(d, 101 + 40);
                QTest::mouseClick(d.parameterToggle(), Qt::LeftButton);
                released = !tint->IsAssemblyParameter();
                ClickIn(d, 213);
            },
            runs);
    });
    EXPECT_FALSE(tint->Edit());
    vdwin::setModalHook({});
    EXPECT_TRUE(checkedAtOpening);
    EXPECT_TRUE(released);
    EXPECT_TRUE(tint->IsAssemblyParameter());
    EXPECT_EQ(tint->GetName(), "tint");
    EXPECT_EQ(objmenu::ColourIndexOf(tint), 12);
}

namespace {

// A listed user of an object whose check refuses while told to: the change notice of what it uses is refused then.
class RefusingUser : public dmsPassport {
public:
    RefusingUser() : dmsPassport(typecode::SCALAR, methodcode::DEFINE, 1, std::nullopt, nullptr) {}
    bool Verify() override { return !refuse; }
    bool refuse = true;
};

}  // namespace

// An OK that the change notice refuses keeps the dialog open; Cancel then leaves the colour with the value it had
// at opening (the same object, index 12), the project unmodified, and no value of the refused index behind.
TEST_F(ValueDialogs, CancelAfterARefusedOkLeavesTheIndexColourAsItWas)
{
    OpenValues();
    dmsPassport* tint = Object("tint");
    ASSERT_NE(tint, nullptr);
    dmsPassport* value = tint->GetParamRaw(0);
    ASSERT_NE(value, nullptr);
    auto* user = new RefusingUser;
    store->Root()->AddChild(user, false, true);
    user->ClearName(false);
    store->objectList.Insert(user);
    user->SetParam(0, tint);
    vdManager_5s::Current()->SetModified(false);
    const std::size_t listed = store->objectList.Size();
    int runs = 0;
    bool openAfterRefusal = false;
    int indexAfterRefusal = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                ClickIn(d, 101 + 40);
                ClickIn(d, 212);
                openAfterRefusal = d.isVisible();
                indexAfterRefusal = objmenu::ColourIndexOf(tint);
                ClickIn(d, 101 + 41);
                ClickIn(d, 212);  // refused again
                ClickIn(d, 213);
            },
            runs);
    });
    listener.messages.clear();
    EXPECT_FALSE(tint->Edit());
    vdwin::setModalHook({});
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(indexAfterRefusal, 40);  // the refused OK had put its index in
    EXPECT_EQ(tint->GetParamRaw(0), value);
    EXPECT_EQ(objmenu::ColourIndexOf(tint), 12);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(listener.Count(6038, tint), 0);

    // Accepted at last, the colour takes the index and its old value goes with no one left to use it.
    user->refuse = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                user->refuse = true;
                ClickIn(d, 101 + 40);
                ClickIn(d, 212);
                user->refuse = false;
                ClickIn(d, 101 + 42);
                ClickIn(d, 212);
            },
            runs);
    });
    EXPECT_TRUE(tint->Edit()) << OutputText();
    vdwin::setModalHook({});
    EXPECT_EQ(objmenu::ColourIndexOf(tint), 42);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

// An index given by a named scalar is no plain value: the palette dialog does not open for it.
TEST_F(ValueDialogs, AnIndexColourGivenByAScalarIsNotEditedInThePaletteDialog)
{
    OpenValues();
    dmsPassport* byName = Object("byName");
    ASSERT_NE(byName, nullptr);
    int runs = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog, [&](objmenu::IndexColourDialog& d) { ClickIn(d, 213); }, runs);
    });
    bool handled = true;
    EXPECT_FALSE(objmenu::EditIndexColour(byName, handled));
    vdwin::setModalHook({});
    EXPECT_FALSE(handled);
    EXPECT_EQ(runs, 0);
}

// The unit menu's picture is the twelfth 24 x 24 cell (image 11) of the library's strip 239, the ruler: the whole
// strip squeezed into the button left it empty to the eye.
TEST_F(ValueDialogs, TheUnitMenuButtonShowsItsOwnCellOfThePictureStrip)
{
    OpenValues();
    QImage shown;
    EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        if (auto* b = d.findChild<QPushButton*>(QStringLiteral("c106")))
            shown = b->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
        Click(d, 301);
    });
    const QImage strip(vdwin::resourceLibrary().BitmapPath(239));
    ASSERT_EQ(strip.height(), 24);
    ASSERT_GE(strip.width(), 12 * 24);
    const QImage cell = strip.copy(11 * 24, 0, 24, 24).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(24, 24));
    // (Through a pixmap the half-transparent edges may round by a step or two.)
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QColor a = shown.pixelColor(x, y), b = cell.pixelColor(x, y);
            if (std::abs(a.alpha() - b.alpha()) > 2 ||
                (b.alpha() > 32 && (std::abs(a.red() - b.red()) > 3 || std::abs(a.green() - b.green()) > 3 ||
                                    std::abs(a.blue() - b.blue()) > 3)))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// The library draws the accept, cancel, comment and default-value pictures: the buttons show them instead of
// their texts.
TEST_F(ValueDialogs, TheToolButtonsShowTheLibrarysPictures)
{
    OpenValues();
    std::vector<std::pair<std::string, bool>> shown;
    EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        for (int id : {300, 301, 101, 103}) {
            auto* b = d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
            shown.emplace_back(std::to_string(id), b && !b->icon().isNull() && b->text().isEmpty());
        }
        Click(d, 301);
    });
    int runs = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        return RunPaletteDialog(
            dialog,
            [&](objmenu::IndexColourDialog& d) {
                for (int id : {212, 213, 211}) {
                    auto* b = d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
                    shown.emplace_back(std::to_string(id), b && !b->icon().isNull());
                }
                ClickIn(d, 213);
            },
            runs);
    });
    Object("tint")->Edit();
    vdwin::setModalHook({});
    ASSERT_EQ(shown.size(), 7u);
    for (const auto& [id, picture] : shown)
        EXPECT_TRUE(picture) << id;
}

namespace {

constexpr const char* kRussianModel = R"(set units = SI;
scalar длина "длина рычага" = 0.75 [m];
scalar k = длина * 2;
function сила(x[m]) = длина * #x;
)";

// Names and texts in Russian go through the dialogs' fields as they read: the model keeps them in its code
// page, the fields show them as letters, and what is typed back reaches the model unchanged.
TEST_F(ValueDialogs, RussianNamesAndTextsGoThroughTheFieldsAsTheyRead)
{
    OpenValues(kRussianModel);
    const std::string lengthName = fromUtf8("длина");
    dmsPassport* length = store->FindByName(lengthName);
    dmsPassport* k = Object("k");
    ASSERT_NE(length, nullptr) << OutputText();
    std::string opening, name;
    EXPECT_TRUE(EditWith(k, [&](objmenu::ExpressionDialog& d) {
        opening = d.editor()->toPlainText().toStdString();
        Type(d, "длина * 3");
        Click(d, 300);
        CancelIfRefused(d);
    })) << OutputText();
    EXPECT_EQ(opening, "длина * 2");
    double value = 0;
    ASSERT_TRUE(AsVariable(k)->CurrentValue(value));
    EXPECT_NEAR(value, 2.25, 1e-12);  // 0.75 m * 3
    EXPECT_NE(toUtf8(Dump()).find("k = длина * 3;"), std::string::npos) << toUtf8(Dump());

    // The object's own Russian name stays when only its value changes.
    EXPECT_TRUE(EditWith(length, [&](objmenu::ExpressionDialog& d) {
        name = d.nameField()->text().toStdString();
        Type(d, "0.5 [m]");
        Click(d, 300);
        CancelIfRefused(d);
    })) << OutputText();
    EXPECT_EQ(name, "длина");
    EXPECT_EQ(length->GetName(), lengthName);
    EXPECT_EQ(store->FindByName(lengthName), length);
    ASSERT_TRUE(AsVariable(length)->CurrentValue(value));
    EXPECT_NEAR(value, 0.5, 1e-12);

    // A picked Russian name goes into the text as it reads.
    std::string picked;
    EditWith(k, [&](objmenu::ExpressionDialog& d) {
        Type(d, "");
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(length));
        picked = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    EXPECT_EQ(picked, "длина");

    // The function dialog: the Russian name and body show as they read and a new body is taken.
    dmsPassport* force = store->FindByName(fromUtf8("сила"));
    ASSERT_NE(force, nullptr);
    std::string body;
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<objmenu::FunctionDialog*>(objmenu::CurrentEditDialog());
        if (!d)
            return;
        acted = true;
        name = d->nameField()->text().toStdString();
        body = d->body()->toPlainText().toStdString();
        d->body()->setPlainText(QString::fromUtf8("2 * длина * #x"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("c300")), Qt::LeftButton);
        CancelIfRefused(*d);
    });
    EXPECT_TRUE(force->Edit()) << OutputText();
    EXPECT_TRUE(acted);
    EXPECT_EQ(name, "сила");
    EXPECT_NE(body.find("длина * #x"), std::string::npos) << body;
    EXPECT_EQ(store->FindByName(fromUtf8("сила")), force);
    EXPECT_NE(toUtf8(Dump()).find("2 * длина * #x"), std::string::npos) << toUtf8(Dump());
}

}  // namespace

namespace {

// A colour made from a body's menu while the reference book shows colours is listed there at once, under the
// name its chooser gave it, and selected.
TEST_F(ValueDialogs, ANewColourIsListedInTheReferenceBookShowingColours)
{
    OpenValues();
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    selector->SelectObjectType(typecode::dmsCOLOR, -1);
    const auto listed = [selector] {
        std::vector<std::string> names;
        if (QTreeWidgetItem* root = selector->tree()->topLevelItem(0))
            for (int i = 0; i < root->childCount(); ++i)
                names.push_back(root->child(i)->text(0).toStdString());
        return names;
    };
    const std::vector<std::string> before = listed();
    ASSERT_EQ(before.size(), 2u);

    vdwin::setModalHook([](QDialog& dialog) {
        auto* chooser = qobject_cast<QColorDialog*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->setCurrentColor(QColor(0, 0, 255));
        chooser->accept();
        return chooser->result();
    });
    dmsPassport* arm = Object("arm");
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10037, arm)) << OutputText();
    dmsPassport* colour = arm->GetParamRaw(arm->SlotCount() - 2);
    ASSERT_NE(colour, nullptr);
    ASSERT_FALSE(colour->IsUnnamed());
    shell->PumpMessages(false);

    EXPECT_EQ(selector->selectedType(), typecode::dmsCOLOR);
    const std::vector<std::string> after = listed();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), colour->GetName()), 1) << colour->GetName();
    EXPECT_EQ(selector->tree()->SelectedObject(), colour);

    book.Close();
    book.Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
}

}  // namespace
