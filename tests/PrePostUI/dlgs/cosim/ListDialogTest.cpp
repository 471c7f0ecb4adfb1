// The list of co-simulations on a model read from text: the filters, the refused deletion of a used one, the
// marks that only "Да" carries out, and the keys.
#include <QApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/cosim/CosimDialogs.h"
#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "PrePostUI/dlgs/tables/NameListModels.h"
#include "base/TextCodec.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsCosimulation.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vd::window;

// Runs the list of co-simulations against a model read from text, with the frame, the manager and
// the question box supplied by the fixture. ReadModel builds the couplings, a test opens the list
// through openCosimulationList, and the outcome is read from the dialog's rows, the store and the
// model written back as text. The question hook records what would be shown and answers at once,
// so no box waits for a user. A closed dialog goes by deferred deletion, so a test sends those
// posted events before its QPointer can show the dialog gone.
QApplication& App()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static like
    // the application itself.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ListDialogTest : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        // The static's initialiser runs once per process, so a suite set up again does not install
        // the co-simulation a second time.
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        CommandTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        // Widgets need an existing QApplication; the first call makes it and later ones return the
        // same object.
        App();
        CommandTest::SetUp();
        manager.MakeCurrent();
        modeltext::InstallModelTextWriter();
        // Texts are kept as UTF-8 so that they compare directly with the literals below; 1 is the
        // answer given to the asker.
        setQuestionHook([this](const UserQuestion& q) {
            questions.push_back(toUtf8(q.text));
            return 1;
        });
    }
    void TearDown() override
    {
        // The hook captures the fixture and an opener may capture a test's locals, so neither may
        // outlive the test.
        setQuestionHook(nullptr);
        SetCosimDialogOpener(nullptr);
        // A failed assertion can leave a list open; it is deleted before the base class takes the
        // model down.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgListCosimulations*>(w))
                delete d;
        // A null receiver covers the pending deletions of all objects, including dialogs already
        // closed but not yet destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommandTest::TearDown();
    }
    // Two flow-solver couplings and an Engee one; C2 used by the objects U1..Un.
    void ReadModel(int users)
    {
        std::string text = "body G = body();\nbody A = body();\npoint P = point(1 [m], 2 [m], 3 [m]);\n"
                           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nnode M1 = nodeXY(P, ex, ey);\n"
                           "force F1 = forceOutRigid(A, M1);\nset ground = G;\nscalar dt = 0.01 [s];\n"
                           "cosimulation C1 = flowVision(\"solver\", M1, list(F1), dt);\n"
                           "cosimulation C2 = flowVision(\"solver\", M1, list(F1), dt);\n"
                           "scalar vs = 10 [m/s];\nsensor speed = outside(vs);\n"
                           "cosimulation E = engee(\"sml_model.so\", \"engee.cfg\", list((speed, \"[km/h]\")), "
                           "list((\"y\", \"[km/h]\")));\n";
        // With no users neither loop runs, and C2 stays as free to delete as C1.
        for (int i = 1; i <= users; ++i)
            text += "scalar U" + std::to_string(i) + " = 1;\n";
        // The Engee coupling's files in the project's folder (its check only asks that they exist).
        mekvora::test::writeFile(folder / "sml_model.so", "library");
        mekvora::test::writeFile(folder / "engee.cfg", "config");
        // Set before Read, since the Engee line names its files without a folder.
        root->sourcePath = (folder / "model.mlr").string();
        root->isLoaded = true;
        // A failure here leaves only ReadModel, not the calling test.
        ASSERT_EQ(Read(text), 0) << lastMessageText(true);
        // No model text refers to a co-simulation: each user takes C2 into a further parameter slot.
        for (int i = 1; i <= users; ++i) {
            dmsPassport* user = store->FindByName("U" + std::to_string(i));
            // SlotCount() is the index just past the last slot, so the existing parameters keep
            // their places.
            user->SetParam(user->SlotCount(), store->FindByName("C2"));
        }
    }
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    // Reads the dialog's rows, not the store: a marked object is missing here while the store
    // still has it.
    static std::vector<std::string> Names(dlgListCosimulations* d)
    {
        std::vector<std::string> names;
        for (const ObjectRow& r : d->objects()->rows())
            names.push_back(r.fullName.toStdString());
        return names;
    }
    // The first row given becomes the current one, moved with NoUpdate so that the selection is
    // untouched; the rows are then added one by one. The list must not be empty, as its first
    // element is read directly.
    static void SelectRows(dlgListCosimulations* d, std::initializer_list<int> rows)
    {
        QItemSelectionModel* s = d->table()->selectionModel();
        s->clear();
        s->setCurrentIndex(d->objects()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
        for (int r : rows)
            s->select(d->objects()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    mekvora::test::TempDir folder;
    vdShell_0E frame;
    vdManager_5s manager;
    std::vector<std::string> questions;
};

TEST_F(ListDialogTest, FiltersOfTheCommands)
{
    ReadModel(0);
    struct Case {
        int command;
        std::vector<std::string> names;
    };
    // 3054 keeps the flow-solver couplings, 3063 the Engee one, and 3000 shows all three in model
    // order.
    const Case cases[] = {{3054, {"C1", "C2"}}, {3063, {"E"}}, {3000, {"C1", "C2", "E"}}};
    for (const Case& c : cases) {
        QPointer<dlgListCosimulations> d = openCosimulationList(cosimulationListFilter(c.command));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Список косимуляций"));
        EXPECT_EQ(Names(d), c.names) << c.command;
        EXPECT_FALSE(d->isModal());
        d->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d);
    }
}

// The frame's two list commands reach the dialog once the co-simulation dialogs are installed.
TEST_F(ListDialogTest, TheFrameCommandsOpenTheLists)
{
    // Both commands first get an empty handler, so the checks below can pass only through
    // installCosimulationDialogs.
    InstallFrameCommandHandler(3054, {});
    InstallFrameCommandHandler(3063, {});
    installCosimulationDialogs();
    EXPECT_TRUE(HasFrameCommandHandler(3054));
    EXPECT_TRUE(HasFrameCommandHandler(3063));
}

TEST_F(ListDialogTest, AUsedCoSimulationIsRefusedAndNothingIsMarked)
{
    struct Case {
        int users;
        std::string tail;
    };
    // The message names at most 50 users and counts the rest: 51 users end with U50 and 51 - 50 =
    // 1 more, while three are all named.
    const Case cases[] = {{3, "U1, U2, U3"}, {51, ", U50 и ещё 1 объектов"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users);
        SetUp();
        ReadModel(c.users);
        QPointer<dlgListCosimulations> d = openCosimulationList(5573);
        // Row 0 is the free C1, row 1 the used C2. One used object refuses the whole selection, so
        // C1 must not be marked either.
        SelectRows(d, {0, 1});
        ASSERT_EQ(store->FindByName("C2")->Users().size(), static_cast<std::size_t>(c.users));
        d->removeCosimulations();
        ASSERT_EQ(questions.size(), 1u);
        // The log keeps the warning's prefix; the box shows the text without it.
        const std::string head = "Невозможно удалить косимуляцию C2, так как на неё ссылаются объекты: U1, ";
        EXPECT_EQ(questions[0].substr(0, head.size()), head);
        EXPECT_EQ(toUtf8(lastMessageText(true)).substr(0, 3), "E: ");
        EXPECT_EQ(questions[0].substr(questions[0].size() - c.tail.size()), c.tail);
        EXPECT_TRUE(d->pendingDeletes().isEmpty());
        EXPECT_EQ(Names(d), (std::vector<std::string>{"C1", "C2"}));
        questions.clear();
        d->reject();
        TearDown();
    }
}

TEST_F(ListDialogTest, MarksGoOnlyWithYesAndTheEditorOpensForTheCurrentRow)
{
    ReadModel(0);
    const std::string before = ModelText();
    std::vector<std::string> edited;
    // Records the name in place of opening an editor.
    SetCosimDialogOpener([&](dmsCosimulation& o) { edited.push_back(o.GetName()); });

    // "Отмена" keeps a marked object; Escape does not close.
    QPointer<dlgListCosimulations> d = openCosimulationList(1);
    SelectRows(d, {0});
    QTest::keyClick(d->table(), Qt::Key_Delete);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"C2", "E"}));
    EXPECT_EQ(d->pendingDeletes().size(), 1);
    QTest::keyClick(d, Qt::Key_Escape);
    // Had Escape scheduled the dialog's deletion, it would happen here and the next check would
    // see it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    d->findChild<QPushButton*>(QStringLiteral("button_reject"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_NE(store->FindByName("C1"), nullptr);
    EXPECT_EQ(ModelText(), before);
    EXPECT_TRUE(edited.empty());

    // "Да" deletes it and opens the editor of the row now current.
    d = openCosimulationList(1);
    SelectRows(d, {0});
    d->removeCosimulations();
    // C1 left row 0, so C2 moved up into it and is the row whose editor "Да" opens.
    EXPECT_EQ(d->table()->currentIndex().row(), 0);
    d->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(store->FindByName("C1"), nullptr);
    EXPECT_EQ(edited, (std::vector<std::string>{"C2"}));
}

TEST_F(ListDialogTest, ARunningCalculationDisablesTheButtonsAndAClosedProjectClosesTheList)
{
    ReadModel(0);
    frame.SetRunState(1);
    QPointer<dlgListCosimulations> d = openCosimulationList(1);
    EXPECT_FALSE(d->editable());
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("button_cosimulation_edit"))->isEnabled());
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("button_cosimulation_remove"))->isEnabled());
    frame.SetRunState(0);
    // A deletion elsewhere takes the row out; the project's closing closes the dialog.
    frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(store->FindByName("E")));
    EXPECT_EQ(Names(d), (std::vector<std::string>{"C1", "C2"}));
    frame.Broadcast(6025, 0, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
}

}  // namespace
