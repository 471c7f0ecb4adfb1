// The flow-solver set-up dialog opened from its object's Edit on a model read from text: what it loads, picks,
// writes and rolls back.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "PrePostUI/dlgs/cosim/CosimDialogs.h"
#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"
#include "PrePostUI/dlgs/cosim/FlowVisionDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "analysis/commands/CommandDeletion.h"
#include "base/TextCodec.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsFlowVision.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/PrePostUI/dlgs/cosim/Pictures.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Makes the QApplication on first use and keeps it until the process ends. Its arguments are
// static because QApplication refers to them throughout its life.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Besides what C uses, the model holds candidates for the picks: dt2 is a fitting step, len has
// the wrong unit, and late is a time but is declared after C. V is a force of another kind than F1
// and F3. Moving late above C would take away its purpose.
const char* const kModel = "body G = body();\nbody A = body();\nbody B = body();\n"
                           "point P = point(1 [m], 2 [m], 3 [m]);\nvector ex = vector(1, 0, 0);\n"
                           "vector ey = vector(0, 1, 0);\nnode E = nodeXY(P, ex, ey);\nnode M1 = nodeXY(P, ex, ey);\n"
                           "force F1 = forceOutRigid(A, M1);\nforce F3 = forcesOutRigid(list(A, B), list(M1, M1));\n"
                           "scalar ten = 10 [N];\nforce V = force(A, P, ex, ten, list());\nset ground = G;\n"
                           "scalar dt = 0.01 [s];\nscalar dt2 = 0.02 [s];\nscalar len = 1 [m];\n"
                           "cosimulation C = flowVision(\"solver\", E, list(F1), dt);\nscalar late = 1 [s];\n";

class FlowVisionDialogTest : public CommandTest {
protected:
    // InstallCosimulation runs once per process through the static initialiser, ahead of the base
    // class's set-up.
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        CommandTest::SetUpTestSuite();
    }
    // The QApplication has to exist before any dialog, and the model is read before the dialogs
    // and the question hook are installed. Two tests also call this directly to start again with a
    // new model, so it must work repeatedly within one fixture.
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        manager.MakeCurrent();
        modeltext::InstallModelTextWriter();
        ASSERT_EQ(Read(kModel), 0) << lastMessageText(true);
        store->objectList.Renumber();
        installCosimulationDialogs();
        // The handler is shared by the whole process: it is created only when there is none, and
        // TearDown leaves it in place for the next test.
        if (!eventHandler())
            setEventHandler(new EventHandler);
        // Answers each question with 1 at once and keeps its text in UTF-8, so a test can count
        // the refusals the user would have seen.
        setQuestionHook([this](const UserQuestion& q) {
            questions.push_back(toUtf8(q.text));
            return 1;
        });
    }
    // The hook goes first because it captures this fixture. Remaining dialogs are deleted while
    // the model still exists, and the base class takes the model down last.
    void TearDown() override
    {
        setQuestionHook(nullptr);
        SetCosimDialogOpener(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgCosimulationFlowVision*>(w))
                delete d;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommandTest::TearDown();
    }
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    // Edit returns only success or failure, so the dialog is looked up among the top-level
    // windows. One that is closed but still waiting for its deletion is hidden and therefore
    // passed over; the result is null if none is visible.
    static dlgCosimulationFlowVision* OpenDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgCosimulationFlowVision*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Reads the text into a new, empty store and writes it out again; equal text means the written
    // form can be read without loss. The fixture's store and root are replaced, so object pointers
    // obtained earlier must not be used afterwards, and the tests call this last.
    std::string RoundTrip(const std::string& text)
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        EXPECT_EQ(Read(text), 0) << lastMessageText(true);
        return ModelText();
    }

    vdShell_0E frame;
    vdManager_5s manager;
    // Texts of the questions asked so far; tests clear it between steps so that the count covers
    // one step only.
    std::vector<std::string> questions;
};

// Covers the successful path: fields filled from C, picks filtered by the focused field, then
// acceptance and a check of the written text.
TEST_F(FlowVisionDialogTest, EditLoadsTheObjectAndYesWritesIt)
{
    // Edit returns while the dialog is still open, so the test can go on working with it.
    ASSERT_TRUE(store->FindByName("C")->Edit());
    QPointer<dlgCosimulationFlowVision> d = OpenDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Настройки косимуляции"));
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("C"));
    EXPECT_EQ(d->fileField()->text(), QStringLiteral("solver"));
    EXPECT_EQ(d->nodeField()->text(), QStringLiteral("E"));
    EXPECT_EQ(d->stepField()->text(), QStringLiteral("dt"));
    ASSERT_EQ(d->forcesModel()->rows().size(), 1u);
    EXPECT_EQ(d->forcesModel()->rows()[0].text, QStringLiteral("F1"));

    // Picks: a time scalar into "step" (a length and a later scalar are ignored), a node into "node", an
    // exchange element into the current row.
    d->stepField()->setFocus();
    // A pick goes to the field that has the focus, which is why the focus is moved before each
    // group of picks.
    emitPickedObject(store->FindByName("len"));
    EXPECT_EQ(d->stepField()->text(), QStringLiteral("dt"));
    // The unit is right here, and only the position after C in the model rules the scalar out.
    emitPickedObject(store->FindByName("late"));
    EXPECT_EQ(d->stepField()->text(), QStringLiteral("dt"));
    emitPickedObject(store->FindByName("dt2"));
    EXPECT_EQ(d->stepField()->text(), QStringLiteral("dt2"));
    d->nodeField()->setFocus();
    // The same dt that suits the step is ignored while the node field has the focus.
    emitPickedObject(store->FindByName("dt"));
    EXPECT_EQ(d->nodeField()->text(), QStringLiteral("E"));
    emitPickedObject(store->FindByName("M1"));
    EXPECT_EQ(d->nodeField()->text(), QStringLiteral("M1"));
    d->findChild<QToolButton*>(QStringLiteral("button_force_add"))->click();
    ASSERT_EQ(d->forcesModel()->rowCount(), 2);
    // Picks for the table go to its current row, so the new empty row 1 is made current before the
    // table gets the focus.
    d->forcesTable()->setCurrentIndex(d->forcesModel()->index(1, 0));
    d->forcesTable()->setFocus();
    // V is a force but not one of the forceOutRigid or forcesOutRigid elements, so the row stays
    // empty.
    emitPickedObject(store->FindByName("V"));
    EXPECT_TRUE(d->forcesModel()->rows()[1].text.isEmpty());
    emitPickedObject(store->FindByName("F3"));
    EXPECT_EQ(d->forcesModel()->rows()[1].text, QStringLiteral("F3"));
    EXPECT_FALSE(dlgCosimulationFlowVision::isTimeScalar(store->FindByName("len")));
    EXPECT_TRUE(dlgCosimulationFlowVision::isExchangeForceElement(store->FindByName("F3")));

    // Escape does nothing.
    QTest::keyClick(d, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d);
    d->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    // The streamed part is evaluated only if the check fails, and then the list has a first entry.
    EXPECT_TRUE(questions.empty()) << questions.front();
    const std::string text = ModelText();
    // All three changes arrive together, and the list keeps the order of the rows: F1, then F3.
    EXPECT_NE(text.find("flowVision(\"solver\", M1, list(F1, F3), dt2)"), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
}

// Tries two refused acceptances in the same dialog and then cancels; the model text must equal the
// first snapshot after each.
TEST_F(FlowVisionDialogTest, ARefusedYesShowsTheReasonAndRollsBack)
{
    const std::string before = ModelText();
    ASSERT_TRUE(store->FindByName("C")->Edit());
    QPointer<dlgCosimulationFlowVision> d = OpenDialog();
    ASSERT_TRUE(d);
    // A force element that is no "forceOutRigid" typed into a row: the object's own check refuses it.
    d->findChild<QToolButton*>(QStringLiteral("button_force_add"))->click();
    // Typed text does not pass the filter that turns V away as a pick, so the wrong element gets
    // as far as the acceptance.
    d->forcesModel()->setData(d->forcesModel()->index(1, 0), QStringLiteral("V"), Qt::EditRole);
    // This change is valid by itself. It must still be undone with the refused list, or the model
    // would be left with dt2 and the old forces.
    d->stepField()->setText(QStringLiteral("dt2"));
    d->accept();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 48);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 2);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(ModelText(), before);

    // A node that does not exist: (4,78), rolled back too.
    questions.clear();
    d->nodeField()->setText(QStringLiteral("nowhere"));
    d->accept();
    ASSERT_EQ(questions.size(), 1u);
    // Row 1 still holds V from the first attempt, yet the last message logged is the one about the
    // unknown node.
    EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 78);
    EXPECT_EQ(ModelText(), before);

    // Delete removes the current row; "Отмена" leaves the model as it was.
    d->forcesTable()->setCurrentIndex(d->forcesModel()->index(1, 0));
    // The row is made current and also selected, then the key goes to the dialog; the rows drop
    // from two to one.
    d->forcesTable()->selectionModel()->select(d->forcesModel()->index(1, 0), QItemSelectionModel::Select);
    QTest::keyClick(d, Qt::Key_Delete);
    EXPECT_EQ(d->forcesModel()->rowCount(), 1);
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(ModelText(), before);
}

// The node or the step scalar the object holds, deleted in the project while the dialog is open: the store takes it
// out of the slot, "Да" is refused, (4,78) naming it, and neither that roll-back nor "Отмена" puts the freed object
// back (before the mend the roll-back put it back and crashed). The model stays as the deletion left it.
TEST_F(FlowVisionDialogTest, ANamedParameterDeletedUnderTheDialogIsNotPutBack)
{
    for (const char* deleted : {"dt", "E"}) {
        SCOPED_TRACE(deleted);
        // The framework has already run SetUp, so each pass first takes that model down and builds
        // a new one. The deletion of dt in the first pass therefore does not affect the pass for
        // E, and the framework's own TearDown ends the last pass.
        TearDown();
        SetUp();
        ASSERT_TRUE(store->FindByName("C")->Edit());
        QPointer<dlgCosimulationFlowVision> d = OpenDialog();
        ASSERT_TRUE(d);
        ASSERT_TRUE(DeleteCommand(store->FindByName(deleted), false, true));
        ASSERT_EQ(store->FindByName(deleted), nullptr);
        // Taken after the deletion, which changes the text itself; from here on neither "Да" nor
        // "Отмена" may change it.
        const std::string left = ModelText();
        ASSERT_TRUE(d->isVisible());
        questions.clear();
        d->accept();
        EXPECT_EQ(questions.size(), 1u);
        const auto& logged = MessageLog::instance().entries();
        // Accepts the message anywhere in the log, so it need not be the last entry.
        EXPECT_TRUE(
            std::any_of(logged.begin(), logged.end(), [](const auto& e) { return e.group == 4 && e.code == 78; }));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ModelText(), left);
        d->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d);
        EXPECT_EQ(ModelText(), left);
        // C outlives the node or scalar it has lost.
        EXPECT_NE(store->FindByName("C"), nullptr);
    }
}

// The object going while its dialog is open ends the dialog, writing and deleting nothing: deleted itself, deleted
// as a user of its step scalar when the project tree deletes that scalar with what uses it, or its project closing
// (before the mend the dialog stayed open on the freed object, and "Да" read it).
TEST_F(FlowVisionDialogTest, TheObjectGoingUnderTheDialogEndsIt)
{
    // The three ways in which C can go, each run on a new model.
    enum class Way { Deleted, UsedScalarDeleted, ProjectCloses };
    for (const Way way : {Way::Deleted, Way::UsedScalarDeleted, Way::ProjectCloses}) {
        SCOPED_TRACE(static_cast<int>(way));
        TearDown();
        SetUp();
        ASSERT_TRUE(store->FindByName("C")->Edit());
        QPointer<dlgCosimulationFlowVision> d = OpenDialog();
        ASSERT_TRUE(d);
        // Leaves an unsaved change in the dialog, which would show up in the model text if closing
        // wrote the fields back.
        d->stepField()->setText(QStringLiteral("dt2"));
        switch (way) {
        case Way::Deleted: ASSERT_TRUE(DeleteCommand(store->FindByName("C"), false, true)); break;
        // C uses dt as its step, so it is deleted along with dt although it is not named here.
        case Way::UsedScalarDeleted: ASSERT_TRUE(DeleteCommandWithDependents(store->FindByName("dt"))); break;
        case Way::ProjectCloses:
            // The manager holds the store only during the broadcast and then lets go of it, since
            // the pass still reads the model through the fixture's own pointer.
            manager.SetStore(store.get());
            frame.Broadcast(6025, 0, 0);
            manager.SetStore(nullptr);
            break;
        }
        // The two deletions remove C from the store. The closing is only announced by a message,
        // so C can still be found there.
        EXPECT_EQ(store->FindByName("C") == nullptr, way != Way::ProjectCloses);
        const std::string left = ModelText();
        // The dialog ends in two steps: it is hidden at once, but the object lives until the
        // posted deletion is delivered below.
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->isVisible());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d);
        EXPECT_EQ(ModelText(), left);
        EXPECT_TRUE(questions.empty());
    }
}

// The object is created outside the store, so cancelling must leave no trace of it and accepting
// must add it.
TEST_F(FlowVisionDialogTest, ANewObjectTakesAFreeNameAndCancelRemovesIt)
{
    const std::string before = ModelText();
    auto* object = new dmsFlowVision();
    ASSERT_TRUE(object->Edit());
    QPointer<dlgCosimulationFlowVision> d = OpenDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nameField()->text().toStdString(), toUtf8(makeUniqueObjectName(1054)));
    EXPECT_TRUE(d->forcesModel()->rows().empty());
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(ModelText(), before);

    // A new object accepted joins the model under its free name.
    object = new dmsFlowVision();
    ASSERT_TRUE(object->Edit());
    d = OpenDialog();
    // The name is copied now because the dialog goes away once it is accepted.
    const QString name = d->nameField()->text();
    d->nodeField()->setText(QStringLiteral("E"));
    d->stepField()->setText(QStringLiteral("dt"));
    d->findChild<QToolButton*>(QStringLiteral("button_force_add"))->click();
    // A new object starts with no rows, so the row just added has index 0.
    d->forcesModel()->setData(d->forcesModel()->index(0, 0), QStringLiteral("F3"), Qt::EditRole);
    d->accept();
    EXPECT_TRUE(questions.empty()) << (questions.empty() ? "" : questions.front());
    // The very object that was edited joins the model, not a copy of it.
    EXPECT_EQ(store->FindByName(name.toStdString()), object);
    const std::string text = ModelText();
    EXPECT_EQ(RoundTrip(text), text);
}

TEST_F(FlowVisionDialogTest, Pictures)
{
    // Each pass opens the set-up dialog and then the list, saving one picture of both per size.
    // Both are closed by the end of the pass, and the single delivery of posted deletions clears
    // them before the next size.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(store->FindByName("C")->Edit());
        dlgCosimulationFlowVision* d = OpenDialog();
        ASSERT_NE(d, nullptr);
        SaveDialogPicture(d, QStringLiteral("cosim-flow-solver"), size);
        d->reject();
        dlgListCosimulations* list = openCosimulationList(1);
        SaveDialogPicture(list, QStringLiteral("cosim-list"), size);
        list->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
