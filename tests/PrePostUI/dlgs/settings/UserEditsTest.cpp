// The list, sensitivity, identification, dynamics and command dialogs as a user meets them: the list edited again
// while its dialog is open, texts that name no finite number typed into a range, a tolerance erased, a named
// parameter deleted in the project while the dialog is open.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/tables/IdentificationModels.h"
#include "PrePostUI/dlgs/settings/RangeListDialog.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "analysis/commands/CommandDeletion.h"
#include "model/commands/dmsCommand.h"
#include "model/lists/GeneratedList.h"
#include "tests/PrePostUI/dlgs/settings/SettingsDialogFixture.h"

namespace {

using namespace vd::window;

class UserEditsTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        installListDialogs();
    }
    // The visible dialogs of either kind open on the list.
    static std::vector<Dialog*> DialogsOn(const dmsPassport* list)
    {
        std::vector<Dialog*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* range = qobject_cast<RangeListDialog*>(w); range && range->isVisible() && range->list() == list)
                out.push_back(range);
            if (auto* items = qobject_cast<ListDialog*>(w); items && items->isVisible() && items->list() == list)
                out.push_back(items);
        }
        return out;
    }
    // The dialog's button that reads the text.
    static QPushButton* Button(QWidget* dialog, const char* text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    static std::size_t Elements(dmsPassport* list)
    {
        auto* objects = dynamic_cast<dmsObjList*>(list);
        return objects ? static_cast<std::size_t>(objects->ElementCount()) : 0;
    }
};

// Editing a list whose dialog is open brings that dialog forward instead of opening a second one (before the mend
// two dialogs opened; "Да" in one replaced and deleted the parameter objects, and "Отмена" in the other put the
// deleted ones back and crashed). Once the dialog is closed the list opens a new one.
TEST_F(UserEditsTest, EditingAListWhoseDialogIsOpenBringsThatDialogForward)
{
    ASSERT_TRUE(ReadModel("scalar a = 1;\nscalar b = 2;\nlist r = range(0, 1, 0.5);\nlist g = rangeLg(1, 10, 2);\n"
                          "list L = list( a, b );"));
    for (const char* name : {"r", "g", "L"}) {
        SCOPED_TRACE(name);
        dmsPassport* list = Find(name);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Edit());
        ASSERT_TRUE(list->Edit());
        const std::vector<Dialog*> open = DialogsOn(list);
        ASSERT_EQ(open.size(), 1u);
        open.front()->findChild<QPushButton*>(QStringLiteral("pb_cancel"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(DialogsOn(list).empty());
    }
    // Accepted in the dialog, then cancelled in the next one: the accepted range stays, 0 to 3 by 1 (4 elements).
    dmsPassport* r = Find("r");
    ASSERT_TRUE(r->Edit());
    auto* first = qobject_cast<RangeListDialog*>(DialogsOn(r).front());
    ASSERT_TRUE(r->Edit());
    first->startField()->setText(QStringLiteral("0"));
    first->endField()->setText(QStringLiteral("3"));
    first->stepField()->setText(QStringLiteral("1"));
    first->acceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(DialogsOn(r).empty());
    const std::string accepted = ModelText();
    EXPECT_NE(accepted.find("range(0, 3, 1)"), std::string::npos) << accepted;
    ASSERT_TRUE(r->Edit());
    ASSERT_EQ(DialogsOn(r).size(), 1u);
    qobject_cast<RangeListDialog*>(DialogsOn(r).front())->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ModelText(), accepted);
    EXPECT_EQ(Elements(r), 4u);
    EXPECT_EQ(RoundTrip(accepted), accepted);
}

// A range bound that is no finite number ("1e309" overflows, "inf", "nan", "1/0") is refused with (4,78) naming
// the text, one that names an object holding no number with (4,117); the dialog stays open and the model stays as
// it was. A range of one value (2 to 2) holds one element.
TEST_F(UserEditsTest, RangeBoundsThatAreNoNumberAreRefused)
{
    ASSERT_TRUE(ReadModel("body b = body();\nstring st = \"x\";\nlist L = list( b );\nlist r = range(0, 1, 0.5);"));
    const std::string before = ModelText();
    struct Case {
        const char *start, *end, *step, *refused;
    };
    for (const Case c : {Case{"1e309", "2", "1", "1e309"}, Case{"0", "inf", "1", "inf"}, Case{"0", "1", "nan", "nan"},
                         Case{"0", "1", "1/0", "1/0"}, Case{"abc", "1", "1", "abc"}}) {
        SCOPED_TRACE(c.refused);
        boxes.clear();
        dmsPassport* r = Find("r");
        ASSERT_TRUE(r->Edit());
        auto* d = qobject_cast<RangeListDialog*>(DialogsOn(r).front());
        d->startField()->setText(QString::fromUtf8(c.start));
        d->endField()->setText(QString::fromUtf8(c.end));
        d->stepField()->setText(QString::fromUtf8(c.step));
        d->acceptButton()->click();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), Shown("E: Ссылка на неопределенный объект < " + std::string(c.refused) + " >"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ModelText(), before);
        d->cancelButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ModelText(), before);
    }
    // A named object defined before the list that holds no number: refused naming it, as a pick of it is (before
    // the mend it went into the slot, the list's check refused it without a message, and the box showed an empty
    // or an earlier message).
    for (const char* named : {"b", "st", "L"}) {
        SCOPED_TRACE(named);
        const std::string now = ModelText();
        boxes.clear();
        dmsPassport* r = Find("r");
        ASSERT_TRUE(r->Edit());
        auto* d = qobject_cast<RangeListDialog*>(DialogsOn(r).front());
        d->startField()->setText(QStringLiteral("0"));
        d->endField()->setText(QString::fromUtf8(named));
        d->stepField()->setText(QStringLiteral("0.5"));
        d->acceptButton()->click();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), Shown("E: Объект < " + std::string(named) + " > не является скаляром"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ModelText(), now);
        d->cancelButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ModelText(), now);
    }
    dmsPassport* r = Find("r");
    ASSERT_TRUE(r->Edit());
    auto* d = qobject_cast<RangeListDialog*>(DialogsOn(r).front());
    d->startField()->setText(QStringLiteral("2"));
    d->endField()->setText(QStringLiteral("2"));
    d->stepField()->setText(QStringLiteral("1"));
    d->acceptButton()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Elements(r), 1u);
}

// The identification tolerance erased and "Да" pressed: refused with "Значение скаляра не может быть пустым", the
// field marked and the command as it was (before the mend the empty field passed, the write left the former
// tolerance in place and the dialog closed as if it had been taken). Any other text is checked as before.
TEST_F(UserEditsTest, AnErasedIdentificationToleranceIsRefused)
{
    ASSERT_TRUE(
        ReadModel("scalar k = 800 [N/m];\nscalar k0 = 800 [N/m];\nscalar ks = 1;\n"
                  "scalar q = 1 [s];\nscalar w = 0.5 [s];\n"
                  "command dyn = constRK4(1 [s], 0.01 [s]);\n"
                  "scalar tol = 1e-7;\nscalar iters = 12;\n"
                  "ident_variable ik = identificationVariable(k, k0, ks);\n"
                  "ident_val fin = identificationValue(q, time, w);\n"
                  "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);"));
    const std::string before = ModelText();
    auto* command = dynamic_cast<dmsCommand*>(Find("ident"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(editIdentificationCommand(*command, {}));
    auto* d = Open<IdentificationDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->toleranceField()->text(), QStringLiteral("tol"));
    for (const char* erased : {"", "   "}) {
        d->toleranceField()->setText(QString::fromUtf8(erased));
        emit d->toleranceField()->editingFinished();
        EXPECT_EQ(d->toleranceField()->property("invalid"), QVariant(true));
        d->acceptButton()->click();
        ASSERT_NE(d->lastError(), nullptr);
        EXPECT_EQ(d->lastError()->error()->toPlainText(), QStringLiteral("Значение скаляра не может быть пустым"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ModelText(), before);
    }
    // A value typed again clears the mark and is taken.
    d->toleranceField()->setText(QStringLiteral("1e-5"));
    emit d->toleranceField()->editingFinished();
    EXPECT_FALSE(d->toleranceField()->property("invalid").isValid());
    d->acceptButton()->click();
    EXPECT_FALSE(d->isVisible());
    const std::string text = ModelText();
    EXPECT_NE(text.find("1e-5, iters, dyn);"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
}

// A named object that the edited object holds in a slot, deleted in the project while the dialog is open: the store
// takes it out of the slot, and neither "Да" nor "Отмена" puts the freed object back (before the mend a refused "Да"
// or "Отмена" rolled the slot back to the deleted object and crashed, and a taken "Да" read the deleted object to
// decide whether to delete it). A case for each kind of dialog that keeps what its object held at opening: the
// range list, the identification and sensitivity settings, the dynamics settings and the command dialogs.
//
// Refused: the model stays as the deletion left it, and the list whose start was deleted is still there after
// "Отмена". Taken: the command reads as the fields showed it, the deleted object's value written in its place.
TEST_F(UserEditsTest, ANamedParameterDeletedUnderTheDialogIsNotPutBack)
{
    const char* const model =
        "scalar s = 0;\nscalar e = 2;\nlist r = range(s, e, 0.5);\n"
        "scalar k = 800 [N/m];\nscalar k0 = 800 [N/m];\nscalar ks = 1;\n"
        "scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar n = 2;\n"
        "scalar q = 1 [s];\nscalar w = 0.5 [s];\n"
        "command dyn = constRK4(1 [s], 0.01 [s]);\n"
        "scalar tol = 1e-7;\nscalar iters = 12;\n"
        "ident_variable ik = identificationVariable(k, k0, ks);\n"
        "ident_val fin = identificationValue(q, time, w);\n"
        "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);\n"
        "command S1 = sensitivity(list(k), list(kLo), list(kHi), list(time), n, dyn);\n"
        "scalar T = 1 [s];\ncommand run = constRK4(T, 0.01 [s]);\n"
        "scalar runs = 3;\nstring file = \"series.mcr\";\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
        "command MC = MonteCarlo(runs, list(rk), list(time), file, dyn);\n";
    struct Case {
        const char* edited;
        const char* editor;  // the command class whose editor opens the dialog; null for a list
        const char* deleted;
        bool accept;          // press "Да" before "Отмена"
        const char* written;  // what the command reads as when "Да" is taken; null when it is refused
    };
    for (const Case c : {
             Case{"r", nullptr, "s", false, nullptr},
             Case{"r", nullptr, "s", true, nullptr},
             Case{"ident", "dmsComIdentification", "tol", true, nullptr},
             Case{"ident", "dmsComIdentification", "iters", false, nullptr},
             Case{"S1", "dmsComSensitivity", "n", true, nullptr},
             Case{"S1", "dmsComSensitivity", "dyn", true, nullptr},
             Case{"run", "dmsComDynamicsVariant", "T", true, nullptr},
             Case{"MC", "dmsComMonteCarlo", "runs", true, "command MC = MonteCarlo(3, "},
             Case{"MC", "dmsComMonteCarlo", "dyn", true, nullptr},
         }) {
        SCOPED_TRACE(std::string(c.edited) + " without " + c.deleted + (c.accept ? ", Да" : ""));
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadModel(model));
        dmsPassport* edited = Find(c.edited);
        ASSERT_NE(edited, nullptr);
        if (c.editor) {
            bool opened = false;
            for (const auto& [name, factory] : commandDialogFactories())
                if (name == c.editor)
                    opened = factory(*dynamic_cast<dmsCommand*>(edited), {});
            ASSERT_TRUE(opened);
        } else {
            ASSERT_TRUE(edited->Edit());
        }
        QPointer<QDialog> dialog = Open<QDialog>();
        ASSERT_FALSE(dialog.isNull());
        if (auto* d = qobject_cast<SensitivityDialog*>(dialog.data()))
            // A bound the command refuses for its unit, so that "Да" goes through the command's own check.
            d->inputModel()->setData(d->inputModel()->index(0, 1), QStringLiteral("5 [m]"), Qt::EditRole);
        QPushButton* accept = Button(dialog, "Да");
        QPushButton* reject = Button(dialog, "Отмена");
        ASSERT_NE(accept, nullptr);
        ASSERT_NE(reject, nullptr);
        ASSERT_TRUE(DeleteCommand(Find(c.deleted), false, true));
        ASSERT_EQ(Find(c.deleted), nullptr);
        const std::string left = ModelText();
        ASSERT_TRUE(dialog->isVisible());
        if (c.accept) {
            accept->click();
            EXPECT_EQ(dialog->isVisible(), c.written == nullptr);
            if (c.written)
                EXPECT_NE(ModelText().find(c.written), std::string::npos) << ModelText();
            else
                EXPECT_EQ(ModelText(), left);
        }
        if (!c.written)
            reject->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
        if (!c.written)
            EXPECT_EQ(ModelText(), left);
        EXPECT_NE(Find(c.edited), nullptr);
    }
}

}  // namespace
