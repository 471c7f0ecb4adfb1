// The export dialog of a flow-solver co-simulation on a model read from text: its table, the file it writes
// and reads back, its refusals and its closing when its object goes.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/cosim/ExportCosimulationDialog.h"
#include "base/PathSettings.h"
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
using mekvora::test::readFile;
using mekvora::test::TempDir;

// Creates the one QApplication on the first call and hands the same one out afterwards; it is
// never deleted. QApplication keeps references to argc and argv for as long as it lives, so they
// are static and not locals of the call.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ExportDialogTest : public CommandTest {
protected:
    // The static initialiser runs InstallCosimulation once per process, however often the suite is
    // set up, and before the base class sets up its part.
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        CommandTest::SetUpTestSuite();
    }
    // App() comes first because no widget can exist without a QApplication. The modal hook is set
    // last: if the model text fails to read, ASSERT_EQ leaves SetUp before reaching it.
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        manager.MakeCurrent();
        modeltext::InstallModelTextWriter();
        // The default folder is the folder of the last project.
        PathSettings::instance().recent_files = {(folder / "model.mkv").string()};
        // The list order F1, F3, F2 with one, three and one bodies gives the dialog 1 + 3 + 1 = 5
        // rows. A occurs in all three elements, which is what makes the numbered names "A #2" and
        // "A #3" appear.
        ASSERT_EQ(Read("body G = body();\nbody A = body();\nbody B = body();\nbody H = body();\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 2 [m], 3 [m]);\n"
                       "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector mx = vector(-1, 0, 0);\n"
                       "node E = nodeXY(O, ey, mx);\nnode M1 = nodeXY(P, ex, ey);\n"
                       "force F1 = forceOutRigid(A, M1);\nforce F2 = forceOutRigid(A, M1);\n"
                       "force F3 = forcesOutRigid(list(A, B, H), list(M1, M1, M1));\n"
                       "set ground = G;\nscalar dt = 0.01 [s];\n"
                       "cosimulation C = flowVision(\"solver\", E, list(F1, F3, F2), dt);\n"),
                  0)
            << lastMessageText(true);
        // Takes the place of showing a modal dialog, so no test waits for a click. Only the text
        // of message boxes is kept; other dialogs get the same answer 0 unrecorded.
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                boxes.push_back(box->text());
            return 0;
        });
    }
    // The hook is cleared first since its lambda captures this fixture. Dialogs left open by a
    // test are deleted before the base class takes down the model they were opened on.
    // recent_files belongs to a singleton, so it is emptied or the next test would inherit a
    // folder that is gone.
    void TearDown() override
    {
        vdwin::setModalHook(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgExportCosimulation*>(w))
                delete d;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PathSettings::instance().recent_files.clear();
        CommandTest::TearDown();
    }
    // Writes the whole model as text; tests compare two such texts to show that the dialog left
    // the model unchanged.
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    QString Cell(dlgExportCosimulation* d, int row, int column)
    {
        return d->exportModel()->data(d->exportModel()->index(row, column), Qt::DisplayRole).toString();
    }

    TempDir folder;
    vdShell_0E frame;
    vdManager_5s manager;
    // Texts of the message boxes in the order they came up. Each test gets a new fixture, so the
    // list starts empty.
    std::vector<QString> boxes;
};

// Follows one export through its life: open, edit, write, close, reopen with the saved file,
// reopen with a file that does not fit.
TEST_F(ExportDialogTest, TableFileAndReadingBack)
{
    const std::string before = ModelText();
    // QPointer turns null when the dialog is destroyed, which is how the later checks see that it
    // is gone.
    QPointer<dlgExportCosimulation> d = openExportCosimulationDialog(store->FindByName("C"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Экспорт положения регионов"));
    EXPECT_FALSE(d->isModal());
    auto* model = d->exportModel();
    ASSERT_EQ(model->rowCount(), 5);
    // Rows: F1 on A, F3 on A, B, H, F2 on A; the number and name only on an element's first row.
    const QString expected[5][4] = {{"1", "F1", "A", "A"},
                                    {"2", "F3", "A", "A #2"},
                                    {"", "", "B", "B"},
                                    {"", "", "H", "H"},
                                    {"3", "F2", "A", "A #3"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Cell(d, r, c), expected[r][c]) << r << "," << c;
    // F3 starts at row 1 and has three bodies, so its number and name cells each span rows 1 to 3.
    EXPECT_EQ(d->bodies()->rowSpan(1, 0), 3);
    EXPECT_EQ(d->bodies()->rowSpan(1, 1), 3);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);

    // The line break, the quotes and the Cyrillic letters test the escaping and encoding of the
    // file as well as the comment itself.
    d->comment()->setPlainText(QStringLiteral("первая строка\nsecond \"quoted\""));
    // Row 2 is body B of F3; column 3 is its name in the file and column 4 its description.
    model->setData(model->index(2, 3), QStringLiteral("Flap"), Qt::EditRole);
    model->setData(model->index(2, 4), QStringLiteral("верх"), Qt::EditRole);
    const QString file = QString::fromStdString((folder / "C.json").string());
    ASSERT_TRUE(d->writeExportFile(file));
    const std::string first = readFile(folder / "C.json");
    // The second write replaces the first file. Equal contents show that nothing is appended and
    // that the output does not vary from one write to the next.
    ASSERT_TRUE(d->writeExportFile(file));
    EXPECT_EQ(readFile(folder / "C.json"), first);
    // In the file the line break has become a backslash and an n, the quotes carry backslashes,
    // and the Cyrillic text stands unescaped.
    EXPECT_NE(first.find("\"text\": \"первая строка\\nsecond \\\"quoted\\\"\""), std::string::npos);
    EXPECT_NE(first.find("\"name\": \"Flap\",\n      \"description\": \"верх\","), std::string::npos);
    // M1 at (1, 2, 3) in E (x = ey, y = −ex): (2, −1, 3).
    EXPECT_NE(first.find("\"position\":    [2.000000, -1.000000, 3.000000]"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    d->reject();
    // No event loop runs here, so the posted deletion has to be delivered by hand before the
    // pointer can be checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(ModelText(), before);

    // Opened again: the comment, names and descriptions come back from the default file.
    d = openExportCosimulationDialog(store->FindByName("C"));
    EXPECT_EQ(d->comment()->toPlainText(), QStringLiteral("первая строка\nsecond \"quoted\""));
    EXPECT_EQ(Cell(d, 2, 3), QStringLiteral("Flap"));
    EXPECT_EQ(Cell(d, 2, 4), QStringLiteral("верх"));
    // A generated name that was not edited comes back the same.
    EXPECT_EQ(Cell(d, 1, 3), QStringLiteral("A #2"));
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A file with another number of bodies restores nothing.
    mekvora::test::writeFile(folder / "C.json", "{\"comment\": {\"text\": \"old\"}, \"bodies\": [{\"name\": \"x\"}]}");
    d = openExportCosimulationDialog(store->FindByName("C"));
    // The file lists one body against five rows, so even its comment "old" is left out, and row 0
    // keeps "A" instead of taking "x".
    EXPECT_TRUE(d->comment()->toPlainText().isEmpty());
    EXPECT_EQ(Cell(d, 0, 3), QStringLiteral("A"));
}

TEST_F(ExportDialogTest, AFailedWriteIsShownAndTheDialogClosesWithItsObject)
{
    QPointer<dlgExportCosimulation> d = openExportCosimulationDialog(store->FindByName("C"));
    ASSERT_TRUE(d);
    // The folder "no" does not exist, so the file cannot be opened for writing. The dialog reports
    // this once and stays open for another try.
    EXPECT_FALSE(d->writeExportFile(QString::fromStdString((folder / "no" / "C.json").string())));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Не удалось записать файл"))) << boxes[0].toStdString();
    EXPECT_TRUE(d->isVisible());
    // Escape and close end the dialog: it deletes itself.
    QTest::keyClick(d, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);

    // Another object's deletion leaves it open, its own closes it, as does a closed project.
    d = openExportCosimulationDialog(store->FindByName("C"));
    // The message carries the address of the object concerned, and the dialog reacts only to its
    // own. Nothing is really deleted here, so C can still be found and opened again below.
    frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(store->FindByName("F1")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d);
    frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(store->FindByName("C")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    d = openExportCosimulationDialog(store->FindByName("C"));
    frame.Broadcast(6025, 0, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);

    // An object that is no longer in the store is never touched: the save is refused.
    // (A stray address: it must never be dereferenced.)
    auto* stray = reinterpret_cast<dmsPassport*>(&boxes);
    d = openExportCosimulationDialog(stray);
    EXPECT_EQ(d->exportModel()->rowCount(), 0);
    EXPECT_FALSE(d->writeExportFile(QString::fromStdString((folder / "x.json").string())));
    // The refusal comes before any file is created, so not even an empty one is left behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.json"));
}

TEST_F(ExportDialogTest, Pictures)
{
    // The environment variable overrides the folder built into the test; mkpath then creates it
    // with any missing parents.
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    // The size is an upper bound for the dialog and part of the picture's name; the dialog itself
    // keeps the size it opens with.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        auto* d = openExportCosimulationDialog(store->FindByName("C"));
        // Lets the pending show and layout events run, so that the widths measured below are the
        // final ones.
        QApplication::processEvents();
        EXPECT_LE(d->width(), size.width());
        EXPECT_LE(d->height(), size.height());
        // A label narrower than the advance of its text would show it cut off; the buttons are
        // checked the same way.
        for (QLabel* label : d->findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        for (QPushButton* button : d->findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        const QImage image = d->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + QStringLiteral("/cosim-export-%1x%2.png").arg(size.width()).arg(size.height())));
        d->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
