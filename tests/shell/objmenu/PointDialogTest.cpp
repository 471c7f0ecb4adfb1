// The point dialog of a piece-line function in the real frame: its rows and unit fields, values typed into
// the cells through the object editor's cell editor, the checks of a cell, ordering, OK and Cancel.
#include <gtest/gtest.h>

#include <QtTest/QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "model/functions/dmsPieceLine.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/desktop/CellEditor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PointDialog.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/UnitMenu.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

constexpr const char* kPointModel = R"(set modelName = "points";
set units = SI;
scalar L = 0.5 [m];
function pl = pieceLine(list((0 [m], 0 [N]), (2 [m], 4 [N]), (1 [m], 1 [N])));
scalar after = 1 [m];
)";

int NoUnitChoice(QWidget*, QPoint) { return 0; }

class PointDialogs : public TreeFixture {
protected:
    void OpenPoints(const char* model = kPointModel, const char* name = "pl")
    {
        MakeFrame();
        objmenu::InstallObjectMenuCommands();
        objmenu::SetUnitMenuChooser(&NoUnitChoice);
        objmenu::SetPointCellInput(&vddesk::RunInlineInput);
        const auto path = dir.path() / "points.mlr";
        std::ofstream(path) << model;
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        function = dynamic_cast<dmsPieceLineF*>(Object(fromUtf8(name).c_str()));
        ASSERT_NE(function, nullptr) << OutputText();
        shell->AddBroadcastListener(&listener);
    }
    void TearDown() override
    {
        vdwin::setModalHook({});
        objmenu::SetPointCellInput(nullptr);
        objmenu::SetUnitMenuChooser(nullptr);
        TreeFixture::TearDown();
    }
    std::string Dump() const
    {
        std::string text;
        modeltext::WriteModelText(text, *store->Root(), false);
        return text;
    }
    // Runs the function's edit operation; `act` works the dialog while it is shown. Message boxes are
    // answered and their texts kept.
    bool EditWith(dmsPassport* object, const std::function<void(objmenu::PointDialog&)>& act)
    {
        bool acted = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            auto* points = dynamic_cast<objmenu::PointDialog*>(&dialog);
            if (!points)
                return int(QDialog::Rejected);
            acted = true;
            points->setResult(0);
            points->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(points));
            act(*points);
            return points->result();
        });
        const bool result = object->Edit();
        vdwin::setModalHook({});
        EXPECT_TRUE(acted) << "no dialog";
        return result;
    }
    static QString Cell(objmenu::PointDialog& d, int row, int column)
    {
        const QTableWidgetItem* item = d.list()->item(row, column);
        return item ? item->text() : QString();
    }
    // Types into a cell through the cell editor; false when the box stayed open (refused), which is then
    // closed with Escape.
    static bool TypeCell(objmenu::PointDialog& d, int row, int column, const char* text)
    {
        QTableWidget* list = d.list();
        const QPoint at = list->visualRect(list->model()->index(row, column)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QLineEdit* box = vddesk::InlineInputBox();
        if (!box)
            return false;
        box->selectAll();
        const QString typed = QString::fromUtf8(text);
        // Key clicks stand only for Latin characters; other letters go in as typed text.
        if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(box, typed);
        else
            box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
        if (QLineEdit* still = vddesk::InlineInputBox(); still && still->isVisible()) {
            QTest::keyClick(still, Qt::Key_Escape);
            return false;
        }
        return true;
    }
    static void Click(objmenu::PointDialog& d, int id)
    {
        auto* button = d.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void SetUnit(objmenu::PointDialog& d, int axis, const char* text)
    {
        QLineEdit* field = d.unitField(axis);
        field->setFocus();
        field->setText(QString::fromUtf8(text));
        d.list()->setFocus();  // leaving the field parses it
        QApplication::processEvents();
    }
    bool Boxed(const char* utf8) const
    {
        for (const std::string& b : boxes)
            if (b.find(utf8) != std::string::npos)
                return true;
        return false;
    }

    dmsPieceLineF* function = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(PointDialogs, TheDialogOpensOnThePointsWithBothUnitsKnown)
{
    OpenPoints();
    int rows = 0;
    QString x1, y1, xUnit, yUnit, name, method;
    bool known = false;
    EditWith(function, [&](objmenu::PointDialog& d) {
        rows = d.list()->rowCount();
        x1 = Cell(d, 1, 1);
        y1 = Cell(d, 1, 2);
        xUnit = d.unitField(1)->text();
        yUnit = d.unitField(2)->text();
        known = d.UnitKnown(1) && d.UnitKnown(2);
        name = d.nameField()->text();
        method = d.methodText()->text();
        Click(d, 2);
    });
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(x1.toStdString(), "2[m]");
    EXPECT_EQ(y1.toStdString(), "4[N]");
    EXPECT_TRUE(known);
    EXPECT_TRUE(xUnit.contains("m")) << xUnit.toStdString();
    EXPECT_TRUE(yUnit.contains("N")) << yUnit.toStdString();
    EXPECT_EQ(name, "pl");
    EXPECT_EQ(method, "[system]");
}

// A plain number takes the axis' unit: with millimetres in the x field, 2 is 2 mm; OK puts the point into the
// function and the model text.
TEST_F(PointDialogs, APlainNumberTakesTheUnitOfItsAxis)
{
    OpenPoints();
    QString x3, y3;
    bool typed = false;
    store->objectList.Renumber();
    const int ordinal = function->ListOrdinal();
    listener.messages.clear();
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        SetUnit(d, 1, "[mm]");
        Click(d, 201);
        typed = TypeCell(d, 3, 1, "2") && TypeCell(d, 3, 2, "5");
        x3 = Cell(d, 3, 1);
        y3 = Cell(d, 3, 2);
        Click(d, 1);
    });
    EXPECT_TRUE(typed);
    EXPECT_EQ(x3.toStdString(), "2[mm]");
    EXPECT_EQ(y3.toStdString(), "5[N]");
    EXPECT_TRUE(changed) << OutputText();
    ASSERT_EQ(function->OrderedPoints().size(), 4u);
    double x = 0, y = 0;
    ASSERT_TRUE(function->OrderedPoints()[1].x->CurrentValue(x));
    ASSERT_TRUE(function->OrderedPoints()[1].y->CurrentValue(y));
    EXPECT_DOUBLE_EQ(x, 0.002);
    EXPECT_DOUBLE_EQ(y, 5.0);
    // Between (0.002, 5) and (1, 1) the line gives 5 - 4 (0.5 - 0.002) / 0.998 at 0.5.
    double at = 0;
    ASSERT_TRUE(function->Calc(&at, 0.5, 0, 0, 0, 0));
    EXPECT_NEAR(at, 5.0 - 4.0 * (0.5 - 0.002) / 0.998, 1e-12);
    EXPECT_GE(listener.Count(6038, function), 1);
    bool opening = false, closing = false, changedType = false;
    for (const auto& [m, w, l] : listener.messages) {
        opening = opening || (m == 6039 && w == 1021 && l == ordinal);
        closing = closing || (m == 6039 && w == 1 && l == -1);
        changedType = changedType || (m == 6039 && w == 0 && l == 1020);
    }
    EXPECT_TRUE(opening && closing && changedType);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    const std::string text = Dump();
    EXPECT_NE(text.find("2[mm]"), std::string::npos) << text;
    EXPECT_NE(text.find("5[N]"), std::string::npos) << text;
}

// A value of another dimension is refused in its cell with (5, 12); an empty cell blocks OK with (4, 3);
// Cancel then leaves the model text as it was and sends no change.
TEST_F(PointDialogs, RefusedCellsAndAnEmptyCellKeepTheFunctionAsItWas)
{
    OpenPoints();
    const std::string before = Dump();
    const std::size_t listedBefore = store->objectList.Size();
    bool wrongTaken = true, open = false;
    listener.messages.clear();
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        wrongTaken = TypeCell(d, 0, 1, "3 [kg]");
        Click(d, 201);
        TypeCell(d, 3, 1, "4");
        Click(d, 1);
        open = d.isVisible();
        Click(d, 2);
    });
    EXPECT_FALSE(changed);
    EXPECT_FALSE(wrongTaken);
    EXPECT_TRUE(Boxed("Несовместимые единицы измерения")) << OutputText();
    EXPECT_TRUE(Boxed("Необходимо определить все объекты инициализации")) << OutputText();
    EXPECT_TRUE(open);
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(function->OrderedPoints().size(), 3u);
    // What the failed OK made is gone again.
    EXPECT_EQ(store->objectList.Size(), listedBefore);
}

// A unit text that does not parse is said when the field is left and leaves the axis' unit; after OK failed
// on it the axis has no unit, and the next value typed in that column gives it its unit and fills the field.
TEST_F(PointDialogs, AFailedUnitFieldLetsTheNextValueFixTheColumnsUnit)
{
    OpenPoints();
    const std::string before = Dump();
    bool knownAfterLeave = false, knownAfterOk = true, refusedWhileKnown = false, taken = false;
    QString field;
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        SetUnit(d, 1, "[qq]");
        knownAfterLeave = d.UnitKnown(1);
        refusedWhileKnown = !TypeCell(d, 0, 1, "3 [kg]");
        // A megabyte pasted into the field is refused the same way.
        d.unitField(1)->setText(QString(1 << 20, QChar('x')));
        Click(d, 1);
        knownAfterOk = d.UnitKnown(1);
        taken = TypeCell(d, 0, 1, "3 [kg]");
        field = d.unitField(1)->text();
        Click(d, 2);
    });
    EXPECT_FALSE(changed);
    EXPECT_TRUE(knownAfterLeave);
    EXPECT_TRUE(refusedWhileKnown);
    EXPECT_FALSE(knownAfterOk);
    EXPECT_TRUE(taken);
    EXPECT_EQ(field.toStdString(), "[kg]");
    EXPECT_EQ(Dump(), before);
}

// A header click orders the rows as the function orders its points, and leaves the function alone; OK with
// nothing changed in a project not marked modified changes nothing and broadcasts nothing.
TEST_F(PointDialogs, AHeaderClickOrdersTheRowsWithoutChangingTheFunction)
{
    OpenPoints();
    const std::string before = Dump();
    dmsPassport* holder = function->GetParamRaw(0);
    dmsPassport* points = holder->GetParamRaw(0);
    vdManager_5s::Current()->SetModified(false);
    QStringList xs;
    int parameterCountInside = -1;
    listener.messages.clear();
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        QHeaderView* header = d.list()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        for (int r = 0; r < d.list()->rowCount(); ++r)
            xs << Cell(d, r, 1);
        parameterCountInside = static_cast<int>(function->OrderedPoints().size());
        Click(d, 1);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(xs.join(" ").toStdString(), "0[m] 1[m] 2[m]");
    EXPECT_EQ(parameterCountInside, 3);
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(function->GetParamRaw(0), holder);
    EXPECT_EQ(holder->GetParamRaw(0), points);
    EXPECT_EQ(Dump(), before);
}

// Cancel on a listed function brings back its points, name and comment; on a new one the holder made for it
// goes again.
TEST_F(PointDialogs, CancelRestoresAListedFunctionAndRemovesANewOnesHolder)
{
    OpenPoints();
    const std::string before = Dump();
    objmenu::SetCommandSeam(10030, [](int, dmsPassport* object) {
        object->SetCaption("remark");
        return true;
    });
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        d.list()->selectRow(0);
        Click(d, 202);
        d.nameField()->setText("renamed");
        Click(d, 101);
        Click(d, 2);
    });
    objmenu::SetCommandSeam(10030, {});
    EXPECT_FALSE(changed);
    EXPECT_EQ(function->GetName(), "pl");
    EXPECT_EQ(function->Caption(), "");
    EXPECT_EQ(function->OrderedPoints().size(), 3u);
    EXPECT_EQ(Dump(), before);

    auto* fresh = new dmsPieceLineF();
    int rows = -1;
    EditWith(fresh, [&](objmenu::PointDialog& d) {
        rows = d.list()->rowCount();
        Click(d, 2);
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(fresh->GetParamRaw(0), nullptr);
    EXPECT_EQ(Dump(), before);
    if (fresh->IsListed())
        store->DeleteObject(fresh);
    else
        delete fresh;
}

// The dialog over the frame at both screen sizes, saved for review.
TEST_F(PointDialogs, PicturesOfThePointDialog)
{
    OpenPoints();
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    EditWith(function, [&](objmenu::PointDialog& d) {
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
                "point-dialog-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
            EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 8u);
        }
        Click(d, 2);
    });
}

}  // namespace

namespace {

// A listed function whose points are held by no list of points of its own: the dialog does not open and
// (16, 14) says why.
TEST_F(PointDialogs, AFunctionWithoutItsOwnPointListIsNotEditedInTheDialog)
{
    OpenPoints();
    auto* odd = new dmsPieceLineF();
    store->objectList.Insert(odd);
    odd->SetParam(0, Object("L"));
    bool opened = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        opened = dynamic_cast<objmenu::PointDialog*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(odd->Edit());
    vdwin::setModalHook({});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(Boxed("невозможно редактировать через диалог")) << OutputText();
    EXPECT_EQ(odd->GetParamRaw(0), Object("L"));
    odd->SetParam(0, nullptr);
    store->DeleteObject(odd);
}

}  // namespace

namespace {

// The own-method switch with a method keyword puts a method flag into the function and its text; switched
// off, the flag goes again.
TEST_F(PointDialogs, TheOwnMethodSwitchGivesTheFunctionItsMethodFlag)
{
    OpenPoints();
    bool menuEnabledAtOpening = true, menuEnabledWhenOn = false;
    EXPECT_TRUE(EditWith(function, [&](objmenu::PointDialog& d) {
        menuEnabledAtOpening = d.findChild<QPushButton*>("c406")->isEnabled();
        QTest::mouseClick(d.ownMethod(), Qt::LeftButton);
        menuEnabledWhenOn = d.findChild<QPushButton*>("c406")->isEnabled();
        d.methodText()->setText("interpolateC2:");  // as the method menu answers
        Click(d, 1);
    })) << OutputText();
    EXPECT_FALSE(menuEnabledAtOpening);
    EXPECT_TRUE(menuEnabledWhenOn);
    ASSERT_NE(function->GetParamRaw(1), nullptr);
    EXPECT_NE(Dump().find("interpolateC2:"), std::string::npos) << Dump();
    QString shown;
    bool on = false;
    EXPECT_TRUE(EditWith(function, [&](objmenu::PointDialog& d) {
        shown = d.methodText()->text();
        on = d.ownMethod()->isChecked();
        QTest::mouseClick(d.ownMethod(), Qt::LeftButton);
        Click(d, 1);
    }));
    EXPECT_EQ(shown, "interpolateC2:");
    EXPECT_TRUE(on);
    EXPECT_EQ(function->GetParamRaw(1), nullptr);
    EXPECT_EQ(Dump().find("interpolateC2:"), std::string::npos) << Dump();
}

// While the model is fixed for a calculation the points are only shown: the fields are read-only, the row
// buttons greyed, and OK changes nothing.
TEST_F(PointDialogs, AFixedModelShowsThePointsOnly)
{
    OpenPoints();
    ASSERT_TRUE(store->FixModel()) << OutputText();
    const std::string before = Dump();
    bool readOnly = false, addEnabled = true;
    const bool changed = EditWith(function, [&](objmenu::PointDialog& d) {
        readOnly = d.unitField(1)->isReadOnly() && d.unitField(2)->isReadOnly() && d.nameField()->isReadOnly();
        addEnabled = d.findChild<QPushButton*>("c201")->isEnabled();
        TypeCell(d, 0, 1, "7");
        Click(d, 1);
    });
    store->ReleaseModel();
    EXPECT_FALSE(changed);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(addEnabled);
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

// A named scalar typed into a cell stands for itself: the point refers to it, and looking it up leaves nothing
// behind when the dialog is cancelled.
TEST_F(PointDialogs, ANamedScalarInACellIsThePointsValue)
{
    OpenPoints();
    const std::string before = Dump();
    const std::size_t listedBefore = store->objectList.Size();
    bool typed = false;
    EXPECT_FALSE(EditWith(function, [&](objmenu::PointDialog& d) {
        typed = TypeCell(d, 0, 1, "L");
        Click(d, 2);
    }));
    EXPECT_TRUE(typed);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(store->objectList.Size(), listedBefore);
    EXPECT_TRUE(EditWith(function, [&](objmenu::PointDialog& d) {
        TypeCell(d, 0, 1, "L");
        Click(d, 1);
    })) << OutputText();
    const std::string after = Dump();
    EXPECT_NE(after.find("(L, 0[N])"), std::string::npos) << after;
    double x = 0;
    ASSERT_FALSE(function->OrderedPoints().empty());
    ASSERT_TRUE(function->OrderedPoints()[0].x->CurrentValue(x));
    EXPECT_DOUBLE_EQ(x, 0.5);
}

}  // namespace

namespace {

// While it is open the dialog is one of the frame's listener windows: the method menu's answer 6055 broadcast by
// the frame reaches its method field. Closed, it has left the list, and a dialog opened again hears 6055 anew.
TEST_F(PointDialogs, TheOpenDialogHearsTheFramesBroadcastsAndAClosedOneHasLeftTheList)
{
    OpenPoints();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    ASSERT_NE(dictionary, nullptr);
    const int code =
        dictionary->FindFlagCodeForParam("interpolateC2:", function->TypeCode(), function->MethodCode(), 1);
    ASSERT_GT(code, 1);
    for (int round = 0; round < 2; ++round) {
        QString heard, system;
        EditWith(function, [&](objmenu::PointDialog& d) {
            shell->Broadcast(6055, code, 0);
            heard = d.methodText()->text();
            shell->Broadcast(6055, 1, 0);
            system = d.methodText()->text();
            Click(d, 2);
        });
        EXPECT_EQ(heard.toStdString(), "interpolateC2:") << round;
        EXPECT_EQ(system.toStdString(), "[system]") << round;
        // The closed dialog is gone from the list: the broadcast reaches nothing of it.
        shell->Broadcast(6055, code, 0);
    }
}

// A modeless window that is destroyed leaves the frame's list with it, also when it did not take itself out.
TEST_F(PointDialogs, ADestroyedModelessWindowLeavesTheFramesList)
{
    OpenPoints();
    struct Counting : BroadcastListener {
        int* heard;
        explicit Counting(int* h) : heard(h) {}
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override { heard[message == 6055]++; }
    };
    int heard[2] = {0, 0};
    auto* window = new Counting(heard);
    shell->AddModelessWindow(window, "counting");
    EXPECT_EQ(shell->FindModelessWindow("counting"), window);
    shell->Broadcast(6055, 1, 0);
    EXPECT_EQ(heard[1], 1);
    delete window;
    EXPECT_EQ(shell->FindModelessWindow("counting"), nullptr);
    shell->Broadcast(6055, 1, 0);
    EXPECT_EQ(heard[1], 1);
}

}  // namespace

namespace {

// Russian names show in the name field and the cells as they read, and one typed into a cell is found.
TEST_F(PointDialogs, RussianNamesShowAsTheyReadAndATypedOneIsFound)
{
    OpenPoints("set units = SI;\nscalar ширина = 0.25 [m];\n"
               "function кривая = pieceLine(list((0 [m], 0 [N]), (ширина, 1 [N]), (2 [m], 4 [N])));\n",
               "кривая");
    std::string name, shown;
    bool typed = false;
    EXPECT_TRUE(EditWith(function, [&](objmenu::PointDialog& d) {
        name = d.nameField()->text().toStdString();
        shown = Cell(d, 1, 1).toStdString();
        typed = TypeCell(d, 2, 1, "ширина * 4");
        Click(d, 1);
    })) << OutputText();
    EXPECT_EQ(name, "кривая");
    EXPECT_EQ(shown, "ширина");
    EXPECT_TRUE(typed) << OutputText();
    EXPECT_EQ(store->FindByName(fromUtf8("кривая")), function);
    const std::string after = toUtf8(Dump());
    EXPECT_NE(after.find("ширина * 4"), std::string::npos) << after;
    double x = 0;
    ASSERT_EQ(function->OrderedPoints().size(), 3u);
    ASSERT_TRUE(function->OrderedPoints()[2].x->CurrentValue(x));
    EXPECT_DOUBLE_EQ(x, 1.0);  // 0.25 m * 4
}

}  // namespace
