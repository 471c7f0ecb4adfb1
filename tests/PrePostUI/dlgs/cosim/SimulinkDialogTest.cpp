// The set-up dialog of the generated-model library objects, opened from the object's Edit on a model read
// from text with the test libraries: the tables filled from the host, the read-only form, refused cells,
// a changed library, the object taking what was confirmed, variables made by typing removed on cancel, the
// interface layer's cells and wrappers behind the model core's hooks.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QDir>
#include <QFileDialog>
#include <QToolButton>

#include <filesystem>
#include <functional>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "shell/platform/QtBridge.h"
#include "base/AppPaths.h"
#include "base/PathSettings.h"
#include "PrePostUI/dlgs/legacy/ObjectTable.h"
#include "PrePostUI/dlgs/legacy/SimulinkDialog.h"
#include "base/TextCodec.h"
#include "cosim/objects/dmsCosimulation.h"
#include "cosim/ui/LibraryEditEntry.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "model/core/TypeCodes.h"
#include "tests/PrePostUI/dlgs/cosim/Pictures.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

using vd::window::dmsListItemQt;
using vd::window::dmsTableQt;
using vd::window::InstallNativeCallbacks;
using vd::window::installSimulinkDialog;
using vd::window::NativeCallbacks;
using vd::window::nativeCallbacks;
using vd::window::SimInTechDllQt;
using vd::window::SimulinkDialog;
using vd::window::SimulinkDllQt;
using Sensor = dmsSensorSim1D<methodcode::SIMULINK_DLL>;

// Drives the set-up dialog through the object's own Edit, so that the host, the dialog and the
// parameters written back are tested as one chain. The fixture reads a model whose object g uses a
// test library; its Edit helper installs a hook that builds the dialog over the given host and
// hands it to the test's body instead of running it. The body types, confirms or cancels, and
// afterwards the return value and the object's texts show what was taken. Hooks and callbacks are
// global, so whoever replaces one has to put it back.
QApplication& App()
{
    // Static because QApplication refers to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class SimulinkDialogTest : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        // Installed once per process, before the base class prepares the suite.
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        CommandTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        // The libraries are copied before the model is read, because its text names sml_model.so
        // without a folder. This form of copy_file throws when the target exists, so the folder
        // must be new for each test.
        for (const char* name : {"sml_model", "sit_model"})
            std::filesystem::copy_file(std::filesystem::path(COSIM_TEST_LIBRARIES) / (std::string(name) + ".so"),
                                       folder.path() / (std::string(name) + ".so"));
        root->sourcePath = (folder.path() / "model.mlr").string();
        root->isLoaded = true;
        // The tests read the three lists of g back from its parameters 1 to 3: inputs "u [ ];",
        // outputs "y [ ];" and tunable parameters "K=gain [ ];".
        ASSERT_EQ(Read("scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 3;\n"
                       "sensor_array g = simulink(\"sml_model.so\", \"u [ ];\", \"y [ ];\", \"K=gain [ ];\", "
                       "0.01 [s]);\n"),
                  0)
            << lastMessageText(true);
        InstallNativeCallbacks();
        installSimulinkDialog();
        // An empty message box lets the refused cases run on without a window to close.
        SetLastMessageBox([] {});
        object = dynamic_cast<Sensor*>(store->FindByName("g"));
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        // The hook left by Edit refers to the arguments of a finished call, so it is removed
        // before the model is taken down.
        SetSimDllSetupDialog(nullptr);
        SetLastMessageBox(nullptr);
        CommandTest::TearDown();
    }
    // Edits the object with the dialog built over its host (not run), handed to the body; true when the
    // model changed.
    bool Edit(const std::function<void(SimulinkDialog&)>& body, bool readOnly = false)
    {
        SetSimDllSetupDialog([&](dmsSimProgrammDLL& o, dmsPassport* owner, SimDllHost& host, int kind) {
            // The flag can only tighten the host's own setting, and it is set before the dialog is
            // built over that host.
            host.readOnly = host.readOnly || readOnly;
            SimulinkDialog dialog(nullptr, &o, owner, &host, kind);
            body(dialog);
            // 0 is both Rejected and the result of a dialog nobody has closed. A body that ends
            // without a decision, or leaves early on a failed ASSERT, is therefore cancelled here,
            // while an accepted dialog is left alone.
            if (dialog.result() == 0)
                dialog.reject();
        });
        return object->Edit();
    }
    static QString Cell(dmsTableQt* t, int row, int column)
    {
        return t->item(row, column) ? t->item(row, column)->text() : QStringLiteral("<none>");
    }
    static bool Red(dmsTableQt* t, int row, int column)
    {
        // The exact red of a refused cell; a missing item counts as not red.
        return t->item(row, column) && t->item(row, column)->background().color() == QColor(255, 0, 0);
    }
    static std::string Text(dmsPassport* p)
    {
        auto* s = p ? dynamic_cast<dmsString*>(p->GetResolvedTarget()) : nullptr;
        return s ? s->Text() : std::string("<none>");
    }
    // Counts the store's list only; children of the root are counted separately where a test needs
    // them.
    std::size_t ObjectCount() const { return store->objectList.ToVector().size(); }

    mekvora::test::TempDir folder;
    // Borrowed from the store and looked up again in each SetUp.
    Sensor* object = nullptr;
};

TEST_F(SimulinkDialogTest, TheHooksGiveTheInterfaceLayersCellAndWrappers)
{
    // A cell of another class would make the cast null.
    EXPECT_NE(dynamic_cast<dmsListItemQt*>(CreateListItem(3).get()), nullptr);
    SimDllHost simulink(methodcode::SIMULINK_DLL);
    SimDllHost simintech(methodcode::SIMINTECH_DLL);
    // The kind given to the host's constructor selects the wrapper class.
    EXPECT_NE(dynamic_cast<SimulinkDllQt*>(simulink.dll.get()), nullptr);
    EXPECT_NE(dynamic_cast<SimInTechDllQt*>(simintech.dll.get()), nullptr);
    // The cells the host reads from the object's texts are the interface layer's too.
    ASSERT_TRUE(object->LoadLibrary());
    for (const auto& cell : object->Host().inputs)
        EXPECT_NE(dynamic_cast<dmsListItemQt*>(cell.get()), nullptr);
}

TEST_F(SimulinkDialogTest, TheTablesFillFromTheHostAndTheObjectTakesWhatIsConfirmed)
{
    const bool changed = Edit([&](SimulinkDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Модель MATLAB/Simulink"));
        EXPECT_EQ(d.nameField()->text(), QStringLiteral("g"));
        EXPECT_TRUE(d.libraryField()->text().endsWith(QStringLiteral("/sml_model.so")));
        EXPECT_EQ(d.methodBox()->currentIndex(), 0);
        EXPECT_EQ(d.pages()->count(), 3);
        dmsTableQt* in = d.inputPage()->table;
        dmsTableQt* out = d.outputPage()->table;
        dmsTableQt* par = d.parameterPage()->table;
        // A failed ASSERT returns from this lambda only, so PressOK is not reached and the helper
        // cancels the dialog.
        ASSERT_EQ(in->rowCount(), 1);
        ASSERT_EQ(out->rowCount(), 1);
        ASSERT_EQ(par->rowCount(), 1);
        // Each text is split over its row: "u [ ];" gives the name in column 0 and the unit in
        // column 1. For "K=gain [ ];" the name is in column 0, the new value gain in column 2 and
        // the unit in column 3; column 1 is the library's own value.
        EXPECT_EQ(Cell(in, 0, 0), QStringLiteral("u"));
        EXPECT_EQ(Cell(in, 0, 1), QStringLiteral("[ ]"));
        EXPECT_EQ(Cell(out, 0, 0), QStringLiteral("y"));
        EXPECT_EQ(Cell(par, 0, 0), QStringLiteral("K"));
        EXPECT_EQ(Cell(par, 0, 2), QStringLiteral("gain"));
        EXPECT_EQ(Cell(par, 0, 3), QStringLiteral("[ ]"));
        EXPECT_EQ(par->horizontalHeaderItem(2)->text(), QStringLiteral("Новое значение"));
        // The library's own figures, each right after its label (sml_model: 1, 1, 1, one state, 0.01).
        const QString info = d.information()->toPlainText();
        // Label and value stand together without a space, and the step 0.01 is written with seven
        // decimals and an exponent.
        for (const char* line :
             {"Имя модели:first_order", "Количество входных переменных:1", "Количество выходных переменных:1",
              "Количество настраиваемых параметров:1", "Количество непрерывных переменных состояния:1",
              "Интервал дискретизации:1.0000000e-02"})
            EXPECT_TRUE(info.contains(QString::fromUtf8(line))) << line << "\n" << info.toStdString();
        // Only the name and the method change. The tables are confirmed as they were filled, so
        // the three texts must come back unaltered.
        d.nameField()->setText(QStringLiteral("g2"));
        d.methodBox()->setCurrentIndex(1);
        d.PressOK();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(object->Host().accepted);
    });
    EXPECT_TRUE(changed);
    // The same object under the new name: it was renamed, not replaced.
    EXPECT_EQ(store->FindByName("g2"), object);
    EXPECT_EQ(Text(object->GetParam(1)), "u [ ];");
    EXPECT_EQ(Text(object->GetParam(2)), "y [ ];");
    EXPECT_EQ(Text(object->GetParam(3)), "K=gain [ ];");
    EXPECT_EQ(object->Host().method, 1);
}

TEST_F(SimulinkDialogTest, ReadOnlyDisablesEverything)
{
    EXPECT_FALSE(Edit(
        [&](SimulinkDialog& d) {
            EXPECT_FALSE(d.inputPage()->isEnabled());
            EXPECT_FALSE(d.outputPage()->isEnabled());
            EXPECT_FALSE(d.parameterPage()->isEnabled());
            EXPECT_FALSE(d.methodBox()->isEnabled());
            EXPECT_FALSE(d.libraryButton()->isEnabled());
            EXPECT_FALSE(d.stepButton()->isEnabled());
            // The two text fields are read-only rather than disabled, which still lets their text
            // be selected and copied.
            EXPECT_TRUE(d.libraryField()->isReadOnly());
            EXPECT_TRUE(d.stepField()->isReadOnly());
        },
        true));
}

TEST_F(SimulinkDialogTest, RefusedCellsKeepTheDialogOpenOnTheirPage)
{
    struct Case {
        const char* what;
        int page;  // 1 outputs, 2 parameters
        int column;
        const char* text;
    };
    // Pages follow the tabs, 0 inputs, 1 outputs, 2 parameters. Column 3 of the parameters holds
    // the unit and column 0 of the outputs the name.
    const Case cases[] = {{"a unit that does not parse", 2, 3, "[ kg"},
                          {"a unit without brackets", 2, 3, "kg"},
                          {"an output name that is no identifier", 1, 0, "1y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Text(object->GetParam(3));
        EXPECT_FALSE(Edit([&](SimulinkDialog& d) {
            // Starts on the inputs, which no case uses, so the later page check proves that the
            // refusal switched to the faulty cell's page.
            d.pages()->setCurrentIndex(0);
            dmsTableQt* t = c.page == 1 ? d.outputPage()->table : d.parameterPage()->table;
            t->item(0, c.column)->setText(QString::fromUtf8(c.text));
            d.PressOK();
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_FALSE(object->Host().accepted);
            EXPECT_TRUE(Red(t, 0, c.column));
            EXPECT_EQ(d.pages()->currentIndex(), c.page);
            // The refused text stays in the cell for the user to correct.
            EXPECT_EQ(t->item(0, c.column)->text(), QString::fromUtf8(c.text));
        }));
        EXPECT_EQ(Text(object->GetParam(3)), before);
    }
}

TEST_F(SimulinkDialogTest, AnEmptyNewValuePassesAndAWrongStepKeepsTheDialogOpen)
{
    EXPECT_FALSE(Edit([&](SimulinkDialog& d) {
        // A length where the model gives the step in seconds, as in 0.01 [s]; the field turns red
        // and the dialog stays.
        d.stepField()->setText(QStringLiteral("2 [m]"));
        d.PressOK();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.stepField()->styleSheet(), QStringLiteral("background-color: rgb(255,0,0)"));
    }));
    EXPECT_TRUE(Edit([&](SimulinkDialog& d) {
        // Clears the new value, which was gain. A parameter without one is accepted but not
        // written, so K drops out of the text.
        d.parameterPage()->table->item(0, 2)->setText(QString());
        d.PressOK();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }));
    EXPECT_EQ(Text(object->GetParam(3)), "");
}

TEST_F(SimulinkDialogTest, AChangedLibraryRefillsTheTables)
{
    Edit([&](SimulinkDialog& d) {
        dmsTableQt* in = d.inputPage()->table;
        dmsTableQt* out = d.outputPage()->table;
        dmsTableQt* par = d.parameterPage()->table;
        // A library that is not found marks the field red and empties all three tables, so nothing
        // of the former library can be confirmed.
        d.libraryField()->setText(QStringLiteral("missing.so"));
        d.SetLibraryName();
        EXPECT_EQ(d.libraryField()->styleSheet(), QStringLiteral("background-color: rgb(255,0,0)"));
        EXPECT_EQ(in->rowCount() + out->rowCount() + par->rowCount(), 0);
        EXPECT_EQ(d.information()->toPlainText().split(QLatin1Char('\n')).size(), 6);
        EXPECT_FALSE(d.information()->toPlainText().contains(QStringLiteral("Имя модели")));

        d.libraryField()->setText(QStringLiteral("sml_model.so"));
        d.SetLibraryName();
        EXPECT_TRUE(d.libraryField()->styleSheet().isEmpty());
        ASSERT_EQ(in->rowCount(), 1);
        ASSERT_EQ(out->rowCount(), 1);
        ASSERT_EQ(par->rowCount(), 1);
        // The refill comes from the library, not from the object's former texts. The input is
        // blank, the output y gives way to the generated name sensor1, and K shows the library's
        // value 2.000000 with no new value.
        EXPECT_EQ(Cell(in, 0, 0), QString());
        EXPECT_EQ(Cell(in, 0, 1), QStringLiteral("[ ]"));
        EXPECT_EQ(Cell(out, 0, 0), QStringLiteral("sensor1"));
        EXPECT_EQ(Cell(out, 0, 1), QStringLiteral("[ ]"));
        EXPECT_EQ(Cell(par, 0, 0), QStringLiteral("K"));
        EXPECT_EQ(Cell(par, 0, 1), QStringLiteral("2.000000"));
        EXPECT_EQ(Cell(par, 0, 2), QString());
        // The same name again leaves the tables as they are.
        out->item(0, 0)->setText(QStringLiteral("z"));
        d.SetLibraryName();
        EXPECT_EQ(Cell(out, 0, 0), QStringLiteral("z"));
    });
}

TEST_F(SimulinkDialogTest, ASimInTechLibraryNamesItsParametersWithTheirType)
{
    SimDllHost host(methodcode::SIMINTECH_DLL);
    // This host is made by hand and not by the object's Edit, so the test sets its owner itself.
    host.owner = root;
    SimulinkDialog d(nullptr, object, root, &host, methodcode::SIMINTECH_DLL);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Модель SimInTech"));
    d.libraryField()->setText(QStringLiteral("sit_model.so"));
    d.SetLibraryName();
    ASSERT_EQ(d.parameterPage()->table->rowCount(), 1);
    EXPECT_EQ(Cell(d.parameterPage()->table, 0, 0), QStringLiteral("K<real>"));

    struct Case {
        const char* name;
        int type, count;
        std::vector<std::string> names;
    };
    // The name is what follows the colon, and a port without one, like "k", yields an empty name.
    // Types 0, 1 and 2 add <real>, <bool> and <int>, while 4 adds nothing. A length above 1
    // numbers the elements from 1, so "block:gain" with type 2 and length 3 gives gain{1}<int> to
    // gain{3}<int>; length 0 gives no name at all.
    const Case cases[] = {{"block:gain", 2, 3, {"gain{1}<int>", "gain{2}<int>", "gain{3}<int>"}},
                          {"k", 0, 1, {"<real>"}},
                          {"p:on", 1, 1, {"on<bool>"}},
                          {"p:x", 4, 2, {"x{1}", "x{2}"}},
                          {"p:none", 0, 0, {}}};
    SimInTechDllQt wrapper;
    for (const Case& c : cases) {
        SimInTechPort port{};
        port.name = c.name;
        port.type = c.type;
        port.length = c.count;
        std::vector<std::string> names;
        wrapper.CollectParameterNames(port, names);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST_F(SimulinkDialogTest, AVariableMadeByTypingLeavesWithCancel)
{
    const std::size_t before = ObjectCount();
    const std::size_t children = root->GetChildren().size();
    EXPECT_FALSE(Edit([&](SimulinkDialog& d) {
        QTableWidgetItem* value = d.parameterPage()->table->item(0, 2);
        // Setting the text is enough: the cell has its object right afterwards, without PressOK.
        value->setText(QStringLiteral("0.5"));
        auto* cell = dynamic_cast<dmsListItemQt*>(value);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->object, nullptr);
        EXPECT_TRUE(cell->object->IsUnnamed());
        // The typed value made a variable of the model.
        EXPECT_GT(ObjectCount() + root->GetChildren().size(), before + children);
        // The result stays 0, so the helper rejects once more; the counts below must hold after
        // the second call too.
        d.reject();
    }));
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(root->GetChildren().size(), children);
    EXPECT_EQ(Text(object->GetParam(3)), "K=gain [ ];");
}

// The edit entry gives the buttons their pictures; a fixed library leaves its field read-only and its chooser off
// while the rest stays editable; a host without pictures shows none.
TEST_F(SimulinkDialogTest, AFixedLibraryAndTheHostsPictures)
{
    // Captured by reference, so one hook serves both Edit calls: first with a free library, then
    // with a fixed one.
    bool fixed = false;
    SetSimDllSetupDialog([&](dmsSimProgrammDLL& o, dmsPassport* owner, SimDllHost& host, int kind) {
        EXPECT_EQ(host.okIcon, ":/icons/206.png");
        EXPECT_EQ(host.cancelIcon, ":/icons/207.png");
        EXPECT_EQ(host.libraryIcon, ":/icons/dms_Objects/assembly.png");
        // Has to be set before the dialog is built, as the checks follow directly on its
        // construction.
        host.libraryFixed = fixed;
        SimulinkDialog dialog(nullptr, &o, owner, &host, kind);
        for (QToolButton* b : {dialog.confirmButton(), dialog.cancelButton(), dialog.libraryButton()}) {
            // A null pixmap would mean that the icon's path did not lead to a picture.
            EXPECT_FALSE(b->icon().pixmap(24, 24).isNull());
            EXPECT_EQ(b->iconSize(), QSize(24, 24));
        }
        EXPECT_EQ(dialog.libraryField()->isReadOnly(), fixed);
        EXPECT_EQ(dialog.libraryButton()->isEnabled(), !fixed);
        EXPECT_FALSE(dialog.stepField()->isReadOnly());
        EXPECT_TRUE(dialog.methodBox()->isEnabled());
        EXPECT_TRUE(dialog.inputPage()->isEnabled());
        dialog.reject();
    });
    EXPECT_FALSE(object->Edit());
    fixed = true;
    EXPECT_FALSE(object->Edit());

    // Built without the edit entry, so nothing has given this host its icon paths.
    SimDllHost bare(methodcode::SIMULINK_DLL);
    SimulinkDialog plain(nullptr, object, root, &bare, methodcode::SIMULINK_DLL);
    EXPECT_TRUE(plain.confirmButton()->icon().isNull());
    EXPECT_TRUE(plain.libraryButton()->icon().isNull());
    EXPECT_FALSE(plain.libraryField()->isReadOnly());
}

// "Да" hands the settings to the object, which checks them: refused, the dialog stays open and nothing is written;
// a new object checks the library and the step chosen in the dialog.
TEST_F(SimulinkDialogTest, TheObjectChecksWhatItTakesOver)
{
    NativeCallbacks& c = nativeCallbacks();
    // The callbacks are shared by the whole process. The real one is put back before the second
    // half, where the new object must pass its own check.
    const auto real = c.ApplyObjectChange;
    // Static, so that the lambda can count without capturing anything.
    static int asked = 0;
    c.ApplyObjectChange = [](dmsPassport*) {
        ++asked;
        return false;
    };
    const std::string before = Text(object->GetParam(3));
    EXPECT_FALSE(Edit([&](SimulinkDialog& d) {
        d.nameField()->setText(QStringLiteral("g3"));
        d.PressOK();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_FALSE(object->Host().accepted);
    }));
    c.ApplyObjectChange = real;
    // One call only: the helper's reject after the refusal does not ask the object again.
    EXPECT_EQ(asked, 1);
    // The typed name must not have reached the object, which is still found as g.
    EXPECT_EQ(store->FindByName("g3"), nullptr);
    EXPECT_EQ(store->FindByName("g"), object);
    EXPECT_EQ(Text(object->GetParam(3)), before);

    auto* fresh = new Sensor();
    // The Edit helper works on the fixture's object, so the new one needs a hook of its own.
    SetSimDllSetupDialog([&](dmsSimProgrammDLL& o, dmsPassport* owner, SimDllHost& host, int kind) {
        SimulinkDialog d(nullptr, &o, owner, &host, kind);
        d.libraryField()->setText(QStringLiteral("sml_model.so"));
        d.SetLibraryName();
        ASSERT_EQ(d.inputPage()->table->rowCount(), 1);
        // Filling from the library leaves the input blank, so the sensor u is typed in. The output
        // keeps its generated name, hence "sensor1 [ ];" in the text below.
        d.inputPage()->table->item(0, 0)->setText(QStringLiteral("u"));
        d.nameField()->setText(QStringLiteral("g4"));
        d.PressOK();
        EXPECT_EQ(d.result(), QDialog::Accepted) << lastMessageText(true);
        EXPECT_TRUE(host.accepted);
        if (d.result() != QDialog::Accepted)
            d.reject();
    });
    EXPECT_TRUE(fresh->Edit());
    EXPECT_EQ(store->FindByName("g4"), fresh);
    EXPECT_EQ(Text(fresh->GetParam(1)), "u [ ];");
    EXPECT_EQ(Text(fresh->GetParam(2)), "sensor1 [ ];");
}

// The library chooser opens in the default file folder with the shared-library filter and the wrapper's caption;
// the chosen file shows relative to that folder and its tables fill; a cancelled choice changes nothing.
TEST_F(SimulinkDialogTest, TheLibraryChooserShowsThePathRelativeToItsFolder)
{
    const QString start = QString::fromLocal8Bit(defaultFileFolder());
    const QString chosen = QString::fromStdString((folder.path() / "sml_model.so").string());
    QString title, filter, directory;
    // The hook reads this by reference: the first choice is cancelled, and the second, after it is
    // set, takes the file.
    bool pick = false;
    // The hook answers in place of a running modal dialog and notes what the chooser would show.
    // The notes are filled by the time SelectLibrary returns. Dialogs other than the file chooser
    // are rejected.
    vdwin::setModalHook([&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        title = chooser->windowTitle();
        filter = chooser->nameFilters().join(QLatin1Char(';'));
        directory = chooser->directory().absolutePath();
        if (!pick)
            return int(QDialog::Rejected);
        chooser->selectFile(chosen);
        return int(QDialog::Accepted);
    });
    Edit([&](SimulinkDialog& d) {
        const QString before = d.libraryField()->text();
        d.SelectLibrary();
        EXPECT_EQ(title, QStringLiteral("Выбор модели MATLAB/Simulink"));
        EXPECT_EQ(filter, QStringLiteral("Динамическая библиотека (*.so)"));
        EXPECT_EQ(directory, QDir(start).absolutePath());
        EXPECT_EQ(d.libraryField()->text(), before);
        // A missing library empties the tables first, so that rows after the choice can come only
        // from a refill. It also changes the library's name, as the same name again would leave
        // the tables alone.
        d.libraryField()->setText(QStringLiteral("missing.so"));
        d.SetLibraryName();
        ASSERT_EQ(d.outputPage()->table->rowCount(), 0);
        pick = true;
        d.SelectLibrary();
        EXPECT_EQ(d.libraryField()->text(), QDir(start).relativeFilePath(chosen));
    });
    // The hook refers to this test's locals and must not stay installed after them.
    vdwin::setModalHook(nullptr);
}

// The default file folder is the model's text of a path: a folder with a Russian name opens the chooser in it,
// and the chosen library shows relative to it.
TEST_F(SimulinkDialogTest, TheLibraryChooserOpensInAFolderWithARussianName)
{
    const std::filesystem::path models = folder.path() / "модели";
    std::filesystem::create_directories(models);
    auto& recent = PathSettings::instance().recent_files;
    // The settings are one shared instance, so the list is copied here and put back at the end.
    const auto kept = recent;
    // The default folder follows from the recent model's path, here the folder "модели". Only the
    // folder is created, not the model file.
    recent = {textFromPath(models / "model.mlr")};
    QString directory;
    vdwin::setModalHook([&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        directory = chooser->directory().absolutePath();
        // The library lies one level above the folder in which the chooser opens, so its relative
        // path is "../sml_model.so".
        chooser->selectFile(QString::fromStdString((folder.path() / "sml_model.so").string()));
        return int(QDialog::Accepted);
    });
    Edit([&](SimulinkDialog& d) {
        d.SelectLibrary();
        EXPECT_EQ(directory.toStdString(), models.string());
        EXPECT_EQ(d.libraryField()->text().toStdString(), "../sml_model.so");
    });
    vdwin::setModalHook(nullptr);
    recent = kept;
}

TEST_F(SimulinkDialogTest, Pictures)
{
    // Each size gets a dialog of its own. The size does not resize the dialog; it is the limit the
    // dialog must fit and part of the picture's file name.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)})
        Edit([&](SimulinkDialog& d) {
            // SaveDialogPicture skips labels that are not visible, so without show() no label's
            // width would be checked.
            d.show();
            SaveDialogPicture(&d, QStringLiteral("simulink"), size);
        });
}

}  // namespace
