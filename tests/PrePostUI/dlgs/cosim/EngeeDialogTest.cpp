// The Engee set-up dialog opened from its object's Edit on a model read from text, with the test libraries: the
// tables read from the object, a changed path read for the port counts, the refusals, the unit checks, and the
// object written back.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <cstdlib>
#include <filesystem>

#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/cosim/CosimDialogs.h"
#include "PrePostUI/dlgs/cosim/EngeeDialog.h"
#include "PrePostUI/dlgs/cosim/EngeeModels.h"
#include "base/TextCodec.h"
#include "analysis/commands/CommandDeletion.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsCosimulation.h"
#include "cosim/objects/dmsEngee.h"
#include "model/variables/dmsSensor.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/PrePostUI/dlgs/cosim/Pictures.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vd::window;
using mekvora::test::readFile;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class EngeeDialogTest : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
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
        manager.MakeCurrent();
        modeltext::InstallModelTextWriter();
        project = folder.path() / "project";
        std::filesystem::create_directories(project);
        std::filesystem::create_directories(folder.path() / "outside");
        for (const char* name : {"engee_counts", "engee_no_gety", "engee_numy_fails", "engee_negative"}) {
            const auto file = std::string(name) + ".so";
            std::filesystem::copy_file(std::filesystem::path(COSIM_TEST_LIBRARIES) / file, project / file);
            std::filesystem::copy_file(std::filesystem::path(COSIM_TEST_LIBRARIES) / file,
                                       folder.path() / "outside" / file);
        }
        mekvora::test::writeFile(project / "sml_model.so", "library");
        mekvora::test::writeFile(project / "engee.cfg", "config");
        root->sourcePath = (project / "model.mlr").string();
        root->isLoaded = true;
        ASSERT_EQ(Read("scalar vs = 10 [m/s];\nsensor speed = outside(vs);\nscalar len = 2 [m];\n"
                       "sensor length = outside(len);\n"
                       "cosimulation E = engee(\"sml_model.so\", \"engee.cfg\", list((speed, \"[km/h]\")), "
                       "list((\"y\", \"[km/h]\")));\n"),
                  0)
            << lastMessageText(true);
        store->objectList.Renumber();
        installCosimulationDialogs();
        marker = (folder / "calls.txt").string();
        ::setenv("ENGEE_MARKER", marker.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("ENGEE_MARKER");
        SetCosimDialogOpener(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<EngeeDialog*>(w))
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
    static EngeeDialog* OpenDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<EngeeDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    std::pair<int, int> LastCode() const
    {
        const auto& e = MessageLog::instance().entries();
        return e.empty() ? std::pair{0, 0} : std::pair{e.back().group, e.back().code};
    }
    // Types a new library path and leaves the field.
    static void SetLibrary(EngeeDialog* d, const QString& text)
    {
        d->libraryField()->setText(text);
        d->updateLibrary();
    }

    mekvora::test::TempDir folder;
    std::filesystem::path project;
    std::string marker;
    vdShell_0E frame;
    vdManager_5s manager;
};

TEST_F(EngeeDialogTest, OpensOnTheObjectAndReadsAChangedLibrary)
{
    const std::string before = ModelText();
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->libraryField()->text(), QStringLiteral("sml_model.so"));
    EXPECT_EQ(d->configField()->text(), QStringLiteral("engee.cfg"));
    ASSERT_EQ(d->inputModel()->rows().size(), 1u);
    EXPECT_EQ(d->inputModel()->rows()[0].name, QStringLiteral("speed"));
    EXPECT_EQ(d->inputModel()->rows()[0].unitText, QStringLiteral("[km/h]"));
    ASSERT_EQ(d->outputModel()->rows().size(), 1u);
    EXPECT_EQ(d->outputModel()->rows()[0].name, QStringLiteral("y"));
    EXPECT_TRUE(d->description()->toPlainText().isEmpty());
    // Leaving the field unchanged reads nothing.
    d->updateLibrary();
    EXPECT_FALSE(std::filesystem::exists(marker));

    SetLibrary(d, QStringLiteral("engee_counts.so"));
    EXPECT_EQ(d->inputModel()->rowCount(), 3);
    EXPECT_EQ(d->outputModel()->rowCount(), 2);
    EXPECT_TRUE(d->inputModel()->rows()[0].name.isEmpty());
    EXPECT_EQ(d->description()->toPlainText(), QStringLiteral("Количество входов: 3\nКоличество выходов: 2"));
    EXPECT_TRUE(d->fieldErrors().isEmpty());
    EXPECT_EQ(readFile(marker), "SML_Initialize\nSML_GetNumU\nSML_GetNumY\n");

    // Without SML_GetY: (48,4) naming it, nothing of the library ran.
    std::filesystem::remove(marker);
    SetLibrary(d, QStringLiteral("engee_no_gety.so"));
    EXPECT_EQ(LastCode(), (std::pair{48, 4}));
    EXPECT_NE(lastMessageText(true).find("SML_GetY"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(d->fieldErrors().contains(d->libraryField()));
    EXPECT_TRUE(d->libraryField()->property("invalid").toBool());
    EXPECT_EQ(d->inputModel()->rowCount(), 0);

    // A failed output count and a negative input count: (48,5), the tables stay empty.
    for (const char* library : {"engee_numy_fails.so", "engee_negative.so"}) {
        SetLibrary(d, QString::fromLatin1(library));
        EXPECT_EQ(LastCode(), (std::pair{48, 5})) << library;
        EXPECT_EQ(d->inputModel()->rowCount(), 0);
        EXPECT_EQ(d->outputModel()->rowCount(), 0);
    }

    // A library outside the model's and the program's folders is not loaded: the refusal is the tool tip.
    std::filesystem::remove(marker);
    SetLibrary(d, QString::fromStdString((folder.path() / "outside" / "engee_counts.so").string()));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(d->libraryField()->property("invalid").toBool());
    EXPECT_TRUE(d->libraryField()->toolTip().contains(QStringLiteral("вне папки модели")))
        << d->libraryField()->toolTip().toStdString();

    // Empty paths: (48,0) and (48,14).
    d->libraryField()->setText(QString());
    d->configField()->setText(QString());
    const auto mark = messageCount();
    d->checkPaths();
    ASSERT_GE(messageCount(), mark + 2);
    EXPECT_EQ(MessageLog::instance().entries()[mark].code, 0);
    EXPECT_EQ(LastCode(), (std::pair{48, 14}));
    // "Да" refuses: the error dialog lists the tables' texts and the model stays as it was.
    d->accept();
    ASSERT_NE(d->errorDialog(), nullptr);
    EXPECT_TRUE(d->errorDialog()->error()->toPlainText().contains(
        QStringLiteral("Список входных датчиков не должен быть пустым")));
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(ModelText(), before);
}

TEST_F(EngeeDialogTest, ARelativePathOfAnUnsavedProjectIsNotFound)
{
    root->sourcePath.clear();
    ASSERT_TRUE(store->FindByName("E")->Edit());
    EngeeDialog* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    SetLibrary(d, QStringLiteral("engee_counts.so"));
    EXPECT_TRUE(d->fieldErrors().contains(d->libraryField()));
    EXPECT_TRUE(d->fieldErrors().contains(d->configField()));
    EXPECT_EQ(LastCode(), (std::pair{3, 2}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(EngeeDialogTest, UnitChecksAndTheObjectWrittenBack)
{
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    EngeeInputModel* in = d->inputModel();
    // A sensor of length with a unit of time: column 1 turns pink with (4,110); a length clears it.
    in->setData(in->index(0, 1), QStringLiteral("[s]"), Qt::EditRole);
    in->setData(in->index(0, 0), QStringLiteral("length"), Qt::EditRole);
    EXPECT_EQ(LastCode(), (std::pair{4, 110}));
    EXPECT_EQ(in->data(in->index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 227, 227));
    EXPECT_FALSE(in->data(in->index(0, 0), Qt::BackgroundRole).isValid());
    in->setData(in->index(0, 1), QStringLiteral(" [ mm ] "), Qt::EditRole);
    EXPECT_FALSE(in->data(in->index(0, 1), Qt::BackgroundRole).isValid());
    // An output name with a quotation mark is marked; a valid one is stored trimmed.
    EngeeOutputModel* out = d->outputModel();
    out->setData(out->index(0, 0), QStringLiteral("a\"b"), Qt::EditRole);
    EXPECT_EQ(LastCode(), (std::pair{4, 134}));
    EXPECT_FALSE(out->validate().ok);
    out->setData(out->index(0, 0), QStringLiteral("  z  "), Qt::EditRole);
    out->setData(out->index(0, 1), QStringLiteral("km/h"), Qt::EditRole);
    d->accept();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(d) << (d && d->errorDialog() ? d->errorDialog()->error()->toPlainText().toStdString() : "");
    auto* engee = dynamic_cast<dmsEngee*>(store->FindByName("E"));
    ASSERT_NE(engee, nullptr);
    ASSERT_EQ(engee->inputPairs.size(), 1u);
    EXPECT_EQ(static_cast<dmsPassport*>(engee->inputPairs[0].first), store->FindByName("length")->GetTarget());
    EXPECT_EQ(engee->inputPairs[0].second, "[mm]");
    EXPECT_EQ(engee->outputPairs, (std::vector<std::pair<std::string, std::string>>{{"z", "[km/h]"}}));
}

// A named library text the object holds, deleted in the project while the dialog is open: the store takes it out
// of the slot, and "Да" writes the library the field shows without reading the freed text to decide whether to
// delete it (before the mend it did and crashed).
TEST_F(EngeeDialogTest, ANamedLibraryDeletedUnderTheDialogIsNotReadAgain)
{
    // A project holds one such object: the fixture's goes for one that names its library.
    ASSERT_TRUE(DeleteCommand(store->FindByName("E"), false, true));
    ASSERT_EQ(Read("string lib = \"sml_model.so\";\ncosimulation E = engee(lib, \"engee.cfg\", "
                   "list((speed, \"[km/h]\")), list((\"y\", \"[km/h]\")));\n"),
              0)
        << lastMessageText(true);
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->libraryField()->text(), QStringLiteral("sml_model.so"));
    ASSERT_TRUE(DeleteCommand(store->FindByName("lib"), false, true));
    ASSERT_EQ(store->FindByName("lib"), nullptr);
    ASSERT_TRUE(d->isVisible());
    d->accept();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(d) << (d && d->errorDialog() ? d->errorDialog()->error()->toPlainText().toStdString() : "");
    const std::string text = ModelText();
    EXPECT_NE(text.find("E = engee(\"sml_model.so\", \"engee.cfg\""), std::string::npos) << text;
}

// The object deleted as a user of its input sensor, as the project tree deletes the sensor with what uses it,
// while its dialog is open: the dialog ends, writing and deleting nothing (before the mend it stayed open on the
// freed object, and "Да" read it).
TEST_F(EngeeDialogTest, TheObjectDeletedUnderTheDialogEndsIt)
{
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    ASSERT_TRUE(DeleteCommandWithDependents(store->FindByName("speed")));
    ASSERT_EQ(store->FindByName("E"), nullptr);
    const std::string left = ModelText();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->cosimulation(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(ModelText(), left);
}

// What "Да" stores is written as model text that reads back into a new project, where the dialog shows the
// same rows; the text written again is the same.
TEST_F(EngeeDialogTest, TheAcceptedObjectReadsBackFromItsText)
{
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    EngeeInputModel* in = d->inputModel();
    in->appendEmptyRow();
    in->setData(in->index(1, 0), QStringLiteral("length"), Qt::EditRole);
    in->setData(in->index(1, 1), QStringLiteral("[mm]"), Qt::EditRole);
    EngeeOutputModel* out = d->outputModel();
    out->appendEmptyRow();
    out->setData(out->index(1, 0), QStringLiteral("z"), Qt::EditRole);
    out->setData(out->index(1, 1), QStringLiteral("m"), Qt::EditRole);
    d->accept();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(d) << (d && d->errorDialog() ? d->errorDialog()->error()->toPlainText().toStdString() : "");
    const std::string written = ModelText();

    store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    root = new assembly2();
    store->SetRoot(root);
    root->EnsureModelNameTable();
    store->objectList.Append(root);
    root->sourcePath = (project / "model.mlr").string();
    root->isLoaded = true;
    ASSERT_EQ(Read(written), 0) << lastMessageText(true) << "\n" << written;
    store->objectList.Renumber();
    EXPECT_EQ(ModelText(), written);
    auto* engee = dynamic_cast<dmsEngee*>(store->FindByName("E"));
    ASSERT_NE(engee, nullptr);
    ASSERT_EQ(engee->inputPairs.size(), 2u);
    EXPECT_EQ(static_cast<dmsPassport*>(engee->inputPairs[0].first), store->FindByName("speed")->GetTarget());
    EXPECT_EQ(engee->inputPairs[0].second, "[km/h]");
    EXPECT_EQ(static_cast<dmsPassport*>(engee->inputPairs[1].first), store->FindByName("length")->GetTarget());
    EXPECT_EQ(engee->inputPairs[1].second, "[mm]");
    EXPECT_EQ(engee->outputPairs, (std::vector<std::pair<std::string, std::string>>{{"y", "[km/h]"}, {"z", "[m]"}}));

    ASSERT_TRUE(engee->Edit());
    EngeeDialog* again = OpenDialog();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->inputModel()->rowCount(), 2);
    EXPECT_EQ(again->inputModel()->index(1, 0).data().toString(), QStringLiteral("length"));
    EXPECT_EQ(again->inputModel()->index(1, 1).data().toString(), QStringLiteral("[mm]"));
    ASSERT_EQ(again->outputModel()->rowCount(), 2);
    EXPECT_EQ(again->outputModel()->index(1, 0).data().toString(), QStringLiteral("z"));
    EXPECT_EQ(again->outputModel()->index(1, 1).data().toString(), QStringLiteral("[m]"));
    again->reject();
}

// A new name typed with the focus left in the name field: as "Да" closes the dialog the field loses its focus,
// and the name, by then the object's own, is no second use of it.
TEST_F(EngeeDialogTest, ANameTypedBeforeAcceptIsNotReportedAsUsedAgain)
{
    ASSERT_TRUE(store->FindByName("E")->Edit());
    QPointer<EngeeDialog> d = OpenDialog();
    ASSERT_TRUE(d);
    d->show();
    d->activateWindow();
    QApplication::setActiveWindow(d);
    d->nameField()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(d->nameField()->hasFocus());
    d->nameField()->setText(QStringLiteral("E2"));
    const std::uint64_t from = messageCount();
    d->accept();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(d) << (d && d->errorDialog() ? d->errorDialog()->error()->toPlainText().toStdString() : "");
    ASSERT_NE(store->FindByName("E2"), nullptr);
    for (std::uint64_t i = from; i < messageCount(); ++i)
        EXPECT_NE(toUtf8(messageText(i, true)).rfind("E: ", 0), 0u) << toUtf8(messageText(i, true));
}

TEST(EngeeUnits, BracketedUnitTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"kg", "[kg]"}, {"[kg]", "[kg]"}, {"  [ kg ]  ", "[kg]"}, {"", "[]"}, {"[kg", "[[kg]"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(EngeeDialog::bracketUnitText(QString::fromUtf8(typed)).toStdString(), stored) << typed;
}

TEST_F(EngeeDialogTest, Pictures)
{
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(store->FindByName("E")->Edit());
        EngeeDialog* d = OpenDialog();
        ASSERT_NE(d, nullptr);
        SetLibrary(d, QStringLiteral("engee_counts.so"));
        SaveDialogPicture(d, QStringLiteral("cosim-engee"), size);
        d->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
