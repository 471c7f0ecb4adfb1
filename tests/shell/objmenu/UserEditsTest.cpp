// A user's first edits through the windows: a scalar that a spring's stiffness and a length take, changed in its
// expression dialog with units, refused when wrong, cancelled, and a run that then uses the new stiffness.
#include <gtest/gtest.h>

#include <QtTest/QtTest>

#include <cmath>
#include <fstream>
#include <filesystem>
#include <functional>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/VisualSettings.h"
#include "model/values/ModelValues.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/UnitMenu.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/objmenu/ExpressionEditFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

constexpr const char* kSpringMass = R"(set modelName = "oscillator";
set units = SI;
body base = body();
body slider = body();
point anchor = point(0 [m], 0 [m], 0 [m]);
vector ez = vector(0, 0, 1);
body base < (anchor, ez);
scalar L = 0.5 [m];
point centre = point(0 [m], 0 [m], L);
node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);
tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);
MIP m = massNode(cm, 1 [kg], inertia);
body slider < (centre, cm, m);
joint slide = translational(base, slider, centre, ez);
scalar k = 100 [N/m];
force K = springTrans(base, anchor, ez, slider, centre, k);
scalar cd = 4 [N s/m];
force D = damperTrans(base, anchor, ez, slider, centre, cd);
sensor x = bodyDisplacement(base, anchor, ez, slider, centre);
command modes = normalModes();
scalar fa = 1 [Hz];
scalar fb = 2 [Hz];
command vib = vibrationResponse(list(x), list(fa));
set ground = base;
)";

int NoUnit(QWidget*, QPoint) { return 0; }

class UserEdits : public ExpressionEditFixture {
protected:
    void Open()
    {
        MakeFrame();
        objmenu::InstallObjectMenuCommands();
        objmenu::SetUnitMenuChooser(&NoUnit);
        // The command dialogs edit their classes, as the program's start-up registers them.
        for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
            command_editors::RegisterCommandEditor(commandClass, factory);
        const auto path = dir.path() / "oscillator.mlr";
        std::ofstream(path) << kSpringMass;
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(Object("k"), nullptr) << OutputText();
        shell->AddBroadcastListener(&listener);
    }
    void TearDown() override
    {
        if (store && store->runDriver)
            store->ReleaseModel();
        objmenu::SetUnitMenuChooser(nullptr);
        objmenu::UnitMenuArmed() = true;
        for (const auto& entry : vd::window::commandDialogFactories())
            command_editors::RegisterCommandEditor(entry.first, {});
        ExpressionEditFixture::TearDown();
    }
    // Opens the object's editor, through its menu's "edit" row or its edit operation, and works the dialog.
    bool EditWith(dmsPassport* object, std::function<void(objmenu::ExpressionDialog&)> act, bool throughMenu = false)
    {
        return WorkEditor(
            [object, throughMenu] {
                return throughMenu ? objmenu::RunObjectCommandFor(10006, object) : object->Edit();
            },
            act);
    }
    static void Type(objmenu::ExpressionDialog& d, const char* text)
    {
        d.editor()->selectAll();
        QTest::keyClick(d.editor(), Qt::Key_Delete);
        QTest::keyClicks(d.editor(), QString::fromUtf8(text));
    }
    // Lowest undamped natural frequency of the model as it stands, in Hz.
    double RunModes(double* damped = nullptr)
    {
        auto* modes = dynamic_cast<dmsComNormalModes*>(Object("modes"));
        EXPECT_NE(modes, nullptr);
        if (!modes)
            return NAN;
        EXPECT_TRUE(store->FixModel()) << OutputText();
        EXPECT_TRUE(modes->Verify()) << OutputText();
        EXPECT_TRUE(modes->Execute()) << OutputText();
        const double f = modes->undampedFrequencies.empty() ? NAN : modes->undampedFrequencies.front();
        if (damped)
            *damped = modes->dampedFrequencies.empty() ? NAN : modes->dampedFrequencies.front();
        store->ReleaseModel();
        return f;
    }
};

TEST_F(UserEdits, AStiffnessTypedInAnotherUnitReachesTheSpringAndItsPeriod)
{
    Open();
    dmsPassport* k = Object("k");
    std::string opening;
    const bool changed = EditWith(
        k,
        [&](objmenu::ExpressionDialog& d) {
            opening = d.editor()->toPlainText().toStdString();
            Type(d, "0.4 [kN/m]");
            Click(d, 300);
        },
        true);
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_NE(opening.find("100"), std::string::npos) << opening;
    EXPECT_NE(opening.find('['), std::string::npos) << opening;
    EXPECT_DOUBLE_EQ(Value("k"), 400.0);
    const std::string text = Dump();
    EXPECT_NE(text.find("k = 0.4 [kN/m];"), std::string::npos) << text;
    // f = sqrt(k/m) / 2 pi with m = 1 kg: the period 2 pi sqrt(m/k) = 0.1 pi s.
    const double f = RunModes();
    EXPECT_NEAR(1.0 / f, kTwoPi * std::sqrt(1.0 / 400.0), 1e-6) << OutputText();
}

// The autosave does not write the model while the dialog holds it; the edit the dialog applied is in the
// autosave file once the dialog has closed.
TEST_F(UserEdits, TheAutosaveWaitsForTheDialogAndThenHoldsItsEdit)
{
    VisualSettings::instance().auto_save = true;
    Open();
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->AutosavePath().empty());
    bool writtenWhileOpen = false;
    const bool changed = EditWith(Object("k"), [&](objmenu::ExpressionDialog& d) {
        // The dialog is still there (and the modal flag set) when it goes.
        QObject::connect(&d, &QObject::destroyed, [&] { writtenWhileOpen = !manager->AutosavePath().empty(); });
        Type(d, "0.4 [kN/m]");
        Click(d, 300);
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_FALSE(writtenWhileOpen);
    ASSERT_FALSE(manager->AutosavePath().empty());
    const std::string saved = mekvora::test::readFile(manager->AutosavePath());
    EXPECT_NE(saved.find("k = 0.4 [kN/m];"), std::string::npos) << saved;
}

// A scalar given by its value (its class has no keyword of its own) has its editor: the object menu offers it and a
// double click in the reference book asks the frame to open it in the editor (6049 with the object).
TEST_F(UserEdits, AScalarOpensItsEditorFromItsMenuAndByADoubleClick)
{
    Open();
    dmsPassport* k = Object("k");
    EXPECT_TRUE(objmenu::IsCommandAvailable(10006, k, true, objmenu::CurrentAvailabilityState()));
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook::instance().Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    vdtree::ReferenceBook::instance().Open();
    vdtree::Selector* selector = vdtree::ReferenceBook::instance().selector();
    ASSERT_NE(selector, nullptr);
    QTreeWidget* tree = selector->tree();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !item; ++it)
        if (vdtree::ReferenceTree::ItemObject(*it) == k)
            item = *it;
    ASSERT_NE(item, nullptr);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(item);
    listener.messages.clear();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    vdtree::ReferenceBook::instance().Close();
    vdtree::ReferenceBook::instance().Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
    EXPECT_EQ(listener.Count(6049, k), 1);
}

TEST_F(UserEdits, ALengthTypedInMillimetresIsStoredInMetres)
{
    Open();
    const bool changed = EditWith(Object("L"), [&](objmenu::ExpressionDialog& d) {
        Type(d, "250 [mm]");
        Click(d, 300);
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_DOUBLE_EQ(Value("L"), 0.25);
    // The opening text of the next edit shows the stored value with its unit.
    std::string reopened;
    EditWith(Object("L"), [&](objmenu::ExpressionDialog& d) {
        reopened = d.editor()->toPlainText().toStdString();
        Click(d, 301);
    });
    EXPECT_NE(reopened.find("250"), std::string::npos) << reopened;
}

TEST_F(UserEdits, WrongTextsAreRefusedAndCancelKeepsTheOldStiffness)
{
    Open();
    dmsPassport* k = Object("k");
    const std::string before = Dump();
    for (const char* text : {"abc", "400 [m]", "100 [qq]", "100 [N/m", "1 +", "100 [N/m] [s]"}) {
        SCOPED_TRACE(text);
        const std::size_t shownBefore = OutputText().size();
        bool stayed = false;
        const bool changed = EditWith(k, [&](objmenu::ExpressionDialog& d) {
            Type(d, text);
            Click(d, 300);
            stayed = d.isVisible();
            Click(d, 301);
        });
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(changed);
        EXPECT_GT(OutputText().size(), shownBefore) << "no message";
        EXPECT_DOUBLE_EQ(Value("k"), 100.0);
        EXPECT_EQ(Dump(), before);
    }
    // A good value typed and then cancelled is not taken either.
    EXPECT_FALSE(EditWith(k, [&](objmenu::ExpressionDialog& d) {
        Type(d, "400 [N/m]");
        Click(d, 301);
    }));
    EXPECT_DOUBLE_EQ(Value("k"), 100.0);
    EXPECT_EQ(Dump(), before);
    EXPECT_NEAR(RunModes(), 10.0 / kTwoPi, 1e-6) << OutputText();
}

TEST_F(UserEdits, TheDampingTickedInTheNormalModesDialogReachesTheRun)
{
    Open();
    dmsPassport* modes = Object("modes");
    ASSERT_TRUE(modes->Edit());
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("dlgCommandNormalModes") && w->isVisible())
            dialog = w;
    ASSERT_NE(dialog, nullptr);
    auto* damping = dialog->findChild<QCheckBox*>("damping");
    ASSERT_NE(damping, nullptr);
    EXPECT_FALSE(damping->isChecked());
    QTest::mouseClick(damping, Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("button_accept"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = Dump();
    EXPECT_NE(text.find("normalModes(freqDamping = yesDamping:)"), std::string::npos) << text;
    // zeta = c / (2 sqrt(k m)) = 0.2; the damped frequency is sqrt(1 - zeta^2) of the undamped 10 rad/s.
    double damped = NAN;
    const double f = RunModes(&damped);
    EXPECT_NEAR(f, 10.0 / kTwoPi, 1e-6) << OutputText();
    EXPECT_NEAR(damped, 10.0 * std::sqrt(1.0 - 0.04) / kTwoPi, 1e-6) << OutputText();
}

// The frequencies typed into the vibration dialog (names of earlier scalars) are the ones the run takes; a text
// naming no object keeps the dialog open and the command as it was.
TEST_F(UserEdits, TheFrequenciesOfTheVibrationDialogReachTheRun)
{
    Open();
    dmsPassport* vib = Object("vib");
    const auto openDialog = [&]() -> QWidget* {
        if (!vib->Edit())
            return nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("dlgCommandVibration") && w->isVisible())
                return w;
        return nullptr;
    };
    const auto type = [](QWidget* dialog, const char* text) {
        auto* field = dialog->findChild<QLineEdit*>("frequencies");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromUtf8(text));
        QMetaObject::invokeMethod(field, "editingFinished");
        return field;
    };
    const std::string before = Dump();
    QWidget* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = type(dialog, "fb, nothing");
    EXPECT_TRUE(field->property("invalid").toBool());
    QTest::mouseClick(dialog->findChild<QPushButton*>("button_accept"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // A picture of the dialog over the frame, with the refused field marked.
    const std::filesystem::path folder = MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    frame->showNormal();
    frame->resize(1366, 768);
    QApplication::processEvents();
    QImage picture = frame->grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawImage(QPoint(300, 150), dialog->grab().toImage());
    }
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "vibration-dialog-1366x768.png").string())));
    QTest::mouseClick(dialog->findChild<QPushButton*>("button_reject"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dump(), before);

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "fb, fa");
    QTest::mouseClick(dialog->findChild<QPushButton*>("button_accept"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible()) << OutputText();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string text = Dump();
    EXPECT_NE(text.find("vibrationResponse(list(x), list(fb, fa))"), std::string::npos) << text;
    auto* command = dynamic_cast<dmsComVibration*>(vib);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(store->FixModel()) << OutputText();
    EXPECT_TRUE(command->Verify() && command->Execute()) << OutputText();
    EXPECT_EQ(command->frequencies, (std::vector<double>{1.0, 2.0}));
    store->ReleaseModel();
}

}  // namespace
