// The settings dialogs of commands and lists as the user meets them: a command or list deleted while its dialog is
// open, or the project closing, ends the dialog without writing or deleting anything, and its buttons reach nothing
// freed; where an object picked in the project goes while several of them are open; values in the user's units.
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

#include <functional>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/settings/RangeListDialog.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "analysis/commands/CommandDeletion.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/Unit.h"
#include "model/commands/dmsCommand.h"
#include "model/core/EditingServices.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;

const char* const kModel =
    "scalar k = 800 [N/m];\nscalar k0 = 800 [N/m];\nscalar ks = 1;\n"
    "scalar q = 1 [s];\nscalar w = 0.5 [s];\nscalar kLo = 500 [N/m];\n"
    "scalar kHi = 1500 [N/m];\nscalar n = 2;\n"
    "command dyn = constRK4(1 [s], 0.01 [s]);\n"
    "command d2 = constRK4(2 [s], 0.01 [s]);\n"
    "scalar tol = 1e-7;\nscalar iters = 12;\n"
    "ident_variable ik = identificationVariable(k, k0, ks);\n"
    "ident_val fin = identificationValue(q, time, w);\n"
    "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);\n"
    "command S1 = sensitivity(list(k), list(kLo), list(kHi), list(time), n, dyn);\n"
    "command H1 = sensitivityHC(list(k), list(kLo), list(kHi), list(n), list(time), dyn);\n"
    "scalar a = 1;\nscalar b = 2;\nscalar c = 3;\n"
    "list r = range(0, 1, 0.5);\nlist g = rangeLg(1, 10, 2);\n"
    "list L = list( a, b );\nlist M = list( a, b );\n"
    "command S2 = sensitivity(list(k), list(500 [N/m]), list(1500 [N/m]), list(time), n, dyn);\n"
    "list rm = range(0 [m], 1 [m], 0.5 [m]);\n";

// The open dialog of a class on the object, with its "Да" and "Отмена".
struct Opened {
    QPointer<QDialog> dialog;
    QPushButton* accept = nullptr;
    QPushButton* reject = nullptr;
};

class LostObjectTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        installListDialogs();
        // The frame's events (picks among them), made before a dialog connects to them.
        if (!eventHandler())
            setEventHandler(new EventHandler());
    }
    template <class D>
    static D* OpenOn(const dmsPassport* object)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->metaObject() == &D::staticMetaObject) {
                if constexpr (requires { d->list(); }) {
                    if (d->list() == object)
                        return d;
                } else if constexpr (requires { d->command(); }) {
                    if (static_cast<const dmsPassport*>(d->command()) == object)
                        return d;
                } else {
                    return d;
                }
            }
        return nullptr;
    }
    template <class D>
    static Opened Of(D* d)
    {
        if (!d)
            return {};
        return {d, d->acceptButton(), d->rejectButton()};
    }
    Opened Edit(const std::string& name)
    {
        dmsPassport* object = Find(name);
        EXPECT_NE(object, nullptr) << name;
        auto* command = dynamic_cast<dmsCommand*>(object);
        if (name == "dyn" || name == "d2") {
            EXPECT_TRUE(editDynamicsCommand(*command, {}));
            return Of(OpenOn<DynamicsDialog>(object));
        }
        if (name == "ident") {
            EXPECT_TRUE(editIdentificationCommand(*command, {}));
            return Of(OpenOn<IdentificationDialog>(object));
        }
        if (name == "S1" || name == "S2") {
            EXPECT_TRUE(editSensitivityCommand(*command, {}));
            return Of(OpenOn<SensitivityDialog>(object));
        }
        if (name == "H1") {
            EXPECT_TRUE(editSensitivityHCCommand(*command, {}));
            return Of(OpenOn<SensitivityHCDialog>(object));
        }
        EXPECT_TRUE(object->Edit());
        if (name == "r" || name == "rm")
            return OfList(OpenOn<RangeListDialogLin>(object));
        if (name == "g")
            return OfList(OpenOn<RangeListDialogLog>(object));
        return OfList(OpenOn<ListDialog>(object));
    }
    template <class D>
    static Opened OfList(D* d)
    {
        if (!d)
            return {};
        return {d, d->acceptButton(), d->cancelButton()};
    }
    static void Activate(QWidget* dialog)
    {
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        QApplication::processEvents();
    }
};

// Each dialog, its object deleted or its project closed: the dialog closes rejected, "Да" and "Отмена" pressed
// then write and delete nothing (before the mend the dialog stayed open over the freed object and "Да" wrote into
// it), and the dialog goes.
TEST_F(LostObjectTest, ADeletedObjectOrAClosingProjectEndsItsDialog)
{
    for (const char* name : {"d2", "ident", "S1", "H1", "r", "g", "L"}) {
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(std::string(name) + (closing ? " project closed" : " deleted"));
            TearDown();
            SetUp();
            ASSERT_TRUE(ReadModel(kModel));
            const Opened opened = Edit(name);
            ASSERT_FALSE(opened.dialog.isNull());
            ASSERT_TRUE(opened.dialog->isVisible());
            if (auto* field = opened.dialog->findChild<QLineEdit*>())
                field->setText(field->text() + QStringLiteral("x"));
            if (closing)
                frame.Broadcast(6025, 0, 0);
            else
                ASSERT_TRUE(DeleteCommand(Find(name), false, true));
            const std::string after = ModelText();
            EXPECT_EQ(Find(name) == nullptr, !closing);
            ASSERT_FALSE(opened.dialog.isNull());
            EXPECT_FALSE(opened.dialog->isVisible());
            EXPECT_EQ(opened.dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(IsModalActive());
            opened.accept->click();
            opened.reject->click();
            EXPECT_EQ(ModelText(), after);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(opened.dialog.isNull());
        }
    }
}

// Another object's deletion leaves the dialog open, and its "Да" still writes.
TEST_F(LostObjectTest, AnotherObjectsDeletionLeavesTheDialogOpen)
{
    ASSERT_TRUE(ReadModel(kModel));
    const Opened opened = Edit("r");
    ASSERT_FALSE(opened.dialog.isNull());
    ASSERT_TRUE(DeleteCommand(Find("d2"), false, true));
    EXPECT_TRUE(opened.dialog->isVisible());
    auto* range = qobject_cast<RangeListDialog*>(opened.dialog.data());
    range->endField()->setText(QStringLiteral("2"));
    opened.accept->click();
    EXPECT_EQ(opened.dialog->result(), QDialog::Accepted);
    const std::string text = ModelText();
    EXPECT_NE(text.find("range(0, 2, 0.5)"), std::string::npos) << text;
}

// With two list dialogs open, an object picked in the project goes to the one activated last, not into the selected
// rows of both; once that one closes, the other takes the picks again.
TEST_F(LostObjectTest, APickGoesToTheListDialogActivatedLast)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* first = qobject_cast<ListDialog*>(Edit("L").dialog.data());
    auto* second = qobject_cast<ListDialog*>(Edit("M").dialog.data());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->elements()->rowCount(), 2);
    ASSERT_EQ(second->elements()->rowCount(), 2);
    const auto cell = [](ListDialog* d, int row) { return d->elements()->index(row, 0).data().toString(); };
    // The second row of each is selected: a pick replaces it.
    for (ListDialog* d : {first, second})
        d->elementsView()->selectionModel()->setCurrentIndex(d->elements()->index(1, 0),
                                                             QItemSelectionModel::ClearAndSelect);
    Activate(second);
    emitPickedObject(Find("c"));
    EXPECT_EQ(cell(second, 1), QStringLiteral("c"));
    EXPECT_EQ(cell(first, 1), QStringLiteral("b"));

    Activate(first);
    emitPickedObject(Find("a"));
    EXPECT_EQ(cell(first, 1), QStringLiteral("a"));
    EXPECT_EQ(cell(second, 1), QStringLiteral("c"));

    first->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    emitPickedObject(Find("b"));
    EXPECT_EQ(cell(second, 1), QStringLiteral("b"));
}

// A pick goes into the field with the focus of the dialog the user works in: with a dynamics and a range dialog
// open, the one activated last takes it, the other keeps its field.
TEST_F(LostObjectTest, APickGoesToTheFocusedFieldOfTheDialogActivatedLast)
{
    ASSERT_TRUE(ReadModel(kModel));
    auto* dynamics = qobject_cast<DynamicsDialog*>(Edit("d2").dialog.data());
    auto* range = qobject_cast<RangeListDialog*>(Edit("r").dialog.data());
    ASSERT_NE(dynamics, nullptr);
    ASSERT_NE(range, nullptr);
    const QString step = dynamics->field(DynamicsDialog::BegH)->text();
    Activate(range);
    range->endField()->setFocus();
    emitPickedObject(Find("c"));
    EXPECT_EQ(range->endField()->text(), QStringLiteral("c"));
    EXPECT_EQ(dynamics->field(DynamicsDialog::BegH)->text(), step);
}

void selectUnitSystem(const char* name)
{
    for (const auto& system : unitSystemList())
        if (system->name() == name)
            setCurrentUnitSystem(*system);
}

// "Да" on an unchanged dialog keeps every value whatever the user's unit system: the fields show each value with
// the unit it carries.
TEST_F(LostObjectTest, AcceptingUnchangedInAnotherUnitSystemKeepsTheValues)
{
    for (const char* name : {"d2", "ident", "S1", "S2", "H1", "r", "rm", "g", "L"}) {
        std::string inSI;
        for (const char* system : {"SI", "CGS", "US"}) {
            SCOPED_TRACE(std::string(name) + " in " + system);
            TearDown();
            SetUp();
            ASSERT_TRUE(ReadModel(kModel));
            selectUnitSystem(system);
            const Opened opened = Edit(name);
            ASSERT_FALSE(opened.dialog.isNull());
            opened.accept->click();
            EXPECT_EQ(opened.dialog->result(), QDialog::Accepted) << ::testing::PrintToString(Logged());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            selectUnitSystem("SI");
            if (inSI.empty())
                inSI = ModelText();
            else
                EXPECT_EQ(ModelText(), inSI);
        }
    }
}

}  // namespace
