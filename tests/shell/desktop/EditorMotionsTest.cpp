// Motions made in the object editor on sensors made in the windows: a crank on a hinge to the ground, its turn
// named by an expression sensor typed into the expression dialog, and a motion on that sensor. The editor takes
// what the model reader takes for the same model, and the motion drives the crank as written.
#include <gtest/gtest.h>

#include <QTimer>

#include <cmath>
#include <string>
#include <vector>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/project/ProjectDialogs.h"
#include "analysis/commands/CommandEditors.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/variables/dmsSensor.h"
#include "shell/bars/TypeBar.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/objmenu/CommandStarters.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ValueEditDialogs.h"
#include "shell/tree/GroundDialog.h"
#include "shell/vdManager_5s.h"
#include "project/ResultsHistory.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class EditorMotions : public DesktopFixture {
protected:
    void NewProject()
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        objmenu::InstallValueEditDialogs();
        frame->OnFrameCommand(1102);
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        shell->AddBroadcastListener(&listener);
    }
    // A new object of the named class made in the editor; whether it finished and stands under its name.
    bool Make(int type, const char* keyword, const char* name, const std::vector<std::string>& values)
    {
        return MakeInEditor(type, keyword, name, values) && Object(name);
    }
    // A new expression sensor typed into its dialog, as the type bar's new-object button opens it.
    bool MakeExpressionSensor(const char* name, const char* text)
    {
        bool accepted = false;
        int ticks = 0;
        QTimer waiting;
        waiting.setInterval(20);
        QObject::connect(&waiting, &QTimer::timeout, [&] {
            QDialog* open = objmenu::CurrentEditDialog();
            auto* dialog = dynamic_cast<objmenu::ExpressionDialog*>(open);
            if (!dialog) {
                // Anything else in its place is no dialog of an expression: the editor is left.
                if (++ticks > 100) {
                    waiting.stop();
                    ADD_FAILURE() << "no expression dialog, "
                                  << (open ? open->metaObject()->className() : "the editor");
                    while (Desk() && Desk()->Top())
                        Desk()->CancelCommand();
                    vddesk::Desktop::Close();
                }
                return;
            }
            waiting.stop();
            dialog->nameField()->setText(QString::fromUtf8(name));
            dialog->editor()->setPlainText(QString::fromUtf8(text));
            accepted = dialog->Accept();
            if (!accepted)
                dialog->Cancel();
        });
        waiting.start();
        // The sensor type on the type bar, the new-object button, the expression class from its menu.
        vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
        if (!bar || !bar->button(typecode::SENSOR) || !bar->button(419)) {
            ADD_FAILURE() << "no type bar";
            return false;
        }
        if (!bar->button(typecode::SENSOR)->isChecked())
            bar->button(typecode::SENSOR)->click();
        const dmsDictionary* d = dmsDictionary::Instance();
        const QString wanted =
            QString::fromStdString(toUtf8(d->GetClassCaption(typecode::SENSOR, methodcode::SCALAR_EXPRSN)));
        objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
            for (int i = 0; i < popup.count(); ++i) {
                popup.hover(i);
                if (popup.hintText() == wanted && popup.button(i))
                    return popup.button(i)->objectName().remove(QStringLiteral("pictureItem")).toInt();
            }
            return -1;
        });
        bar->button(419)->click();
        objmenu::SetPicturePopupHook({});
        QApplication::processEvents();
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
        return accepted && Object(name);
    }
    // The crank: a base carrying the pivot and the axis, a crank of 1 kg on a hinge about y.
    void BuildCrank()
    {
        Make(typecode::BASE_POINT, "point", "A", {"0 [m]", "0 [m]", "0 [m]"});
        Make(typecode::BASE_POINT, "point", "centre", {"0.5 [m]", "0 [m]", "0 [m]"});
        Make(typecode::BASE_VECTOR, "vector", "axis", {"0", "1", "0"});
        Make(typecode::BASE_NODE, "node", "cm", {"centre", "0 [rad]", "0 [rad]", "0 [rad]"});
        Make(typecode::TENSOR, "mainTensor", "inertia", {"0.1 [kg m2]", "0.1 [kg m2]", "0.1 [kg m2]"});
        Make(typecode::dmsMIC, "massNode", "mass", {"cm", "1 [kg]", "inertia"});
        const std::vector<std::pair<const char*, std::vector<const char*>>> bodies{{"base", {"A", "axis"}},
                                                                                   {"crank", {"centre", "cm", "mass"}}};
        for (const auto& [body, carried] : bodies) {
            Make(typecode::BODY, "body", body, {});
            ASSERT_TRUE(CarryOnBody(body, carried));
        }
        ASSERT_TRUE(Make(typecode::JOINT, "rotational", "crankPin", {"base", "crank", "A", "axis"})) << OutputText();
    }
    // Research mode, the base picked as the ground.
    void Research() { EnterResearch("base", Yes); }
};

// The crank's turn named by an expression sensor made in its dialog, and the motions that regulate a sensor put
// on it: the editor finishes each with no message, as the reader takes the same text.
TEST_F(EditorMotions, AMotionOnANamedTurnOfAHingeIsTaken)
{
    NewProject();
    ASSERT_NO_FATAL_FAILURE(BuildCrank());
    ASSERT_TRUE(MakeExpressionSensor("crankAngle", "crankPin.gamma")) << OutputText();
    ASSERT_TRUE(MakeExpressionSensor("signal", "1 [rad/s] * time")) << OutputText();
    const std::vector<std::pair<const char*, std::vector<std::string>>> motions{
        {"direct", {"crankAngle", "signal"}}, {"ideal2", {"0 [rad]", "crankAngle", "time"}}};
    for (const auto& [keyword, values] : motions) {
        SCOPED_TRACE(keyword);
        const std::size_t from = OutputText().size();
        EXPECT_TRUE(Make(typecode::MOTION, keyword, keyword, values)) << OutputText().substr(from);
        EXPECT_EQ(OutputText().find("E: ", from), std::string::npos) << OutputText().substr(from);
    }
}

// An angle between two vectors, signed about the hinge's axis, as the regulated sensor of a direct motion.
TEST_F(EditorMotions, ADirectMotionOnASignedAngleIsTaken)
{
    NewProject();
    ASSERT_NO_FATAL_FAILURE(BuildCrank());
    ASSERT_TRUE(Make(typecode::BASE_VECTOR, "vector", "crankDir", {"1", "0", "0"}));
    ASSERT_TRUE(Make(typecode::BASE_VECTOR, "vector", "ex", {"1", "0", "0"}));
    vddesk::OpenBodyWorkerDialog(Object("crank"));
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    worker->SelectBody(Object("crank"));
    EXPECT_TRUE(worker->Pick(Object("crankDir")));
    worker->SelectBody(Object("base"));
    EXPECT_TRUE(worker->Pick(Object("ex")));
    worker->close();
    QApplication::processEvents();
    ASSERT_TRUE(Make(typecode::SENSOR, "angleVV", "tilt", {"crankDir", "ex", "axis"})) << OutputText();
    ASSERT_TRUE(MakeExpressionSensor("signal", "1 [rad/s] * time")) << OutputText();
    const std::size_t from = OutputText().size();
    EXPECT_TRUE(Make(typecode::MOTION, "direct", "drive", {"tilt", "signal"})) << OutputText().substr(from);
    EXPECT_EQ(OutputText().find("E: ", from), std::string::npos) << OutputText().substr(from) << "\n" << Dump();
}

// The direct motion brings its sensor to the control signal within every step: driven by a signal of 1 rad/s,
// the crank has turned by about 1 rad at the end of a run of 1 s.
TEST_F(EditorMotions, ADirectMotionOnANamedTurnDrivesTheCrank)
{
    NewProject();
    ASSERT_NO_FATAL_FAILURE(BuildCrank());
    ASSERT_TRUE(MakeExpressionSensor("crankAngle", "crankPin.gamma")) << OutputText();
    ASSERT_TRUE(MakeExpressionSensor("signal", "1 [rad/s] * time")) << OutputText();
    ASSERT_TRUE(Make(typecode::MOTION, "direct", "drive", {"crankAngle", "signal"})) << OutputText();
    ASSERT_TRUE(Make(typecode::COMMAND, "constRK4", "run", {"1 [s]", "0.001 [s]"})) << OutputText();
    Research();
    ASSERT_TRUE(store->IsFixed()) << OutputText();
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("run"))) << OutputText();
    auto* angle = dynamic_cast<dmsSensor*>(Object("crankAngle"));
    ASSERT_NE(angle, nullptr);
    angle->Invalidate();
    double turned = 0;
    ASSERT_TRUE(angle->CurrentValue(turned)) << OutputText();
    // Each step of h ends with the crank at the signal's value at the step's start: at 1 s it stands at 1 - h.
    EXPECT_NEAR(std::abs(turned), 1.0 - 0.001, 1e-8) << OutputText();
}

// A dynamics command made in its settings dialog under the name "run": research mode begins with no message
// that the name is used again, and the model keeps the one command.
TEST_F(EditorMotions, ResearchModeOnACommandMadeInTheDynamicsDialogSaysNothing)
{
    NewProject();
    ASSERT_NO_FATAL_FAILURE(BuildCrank());
    for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
        command_editors::RegisterCommandEditor(commandClass, factory);
    vd::window::InstallProjectDialogs();
    objmenu::InstallCommandStarters();
    frame->OnFrameCommand(3019);
    QApplication::processEvents();
    vd::window::DynamicsDialog* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<vd::window::DynamicsDialog*>(window); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    // The name typed into its field, which has the focus as the dialog closes on OK.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    dialog->commandField()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->commandField()->hasFocus());
    dialog->commandField()->setText(QStringLiteral("run"));
    dialog->acceptButton()->click();
    QApplication::processEvents();
    ASSERT_NE(Object("run"), nullptr) << OutputText();
    // Research mode asks for the model to be saved first: the user gives a file.
    const std::string file = fromUtf8((dir.path() / "crank.mlr").string());
    setFileChooserHook([file](std::string_view, std::string_view, int, std::string_view) { return file; });
    const std::size_t from = OutputText().size();
    Research();
    setFileChooserHook(nullptr);
    ASSERT_TRUE(store->IsFixed()) << OutputText();
    EXPECT_EQ(OutputText().find("E: ", from), std::string::npos) << OutputText().substr(from);
    const std::string text = Dump();
    const auto first = text.find(" run ");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(" run ", first + 1), std::string::npos) << text;
}

// Further projects in the same session, made after a run by File > New, or after closing the project: the crank
// built again and run in each; every run is recorded as the first one was.
TEST_F(EditorMotions, ARunAfterFileNewIsRecordedAsTheFirst)
{
    std::vector<std::int64_t> frames;
    // 0: the first project; 1: File > New beside the run one; 2: the projects closed, then File > New.
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        if (session == 0) {
            NewProject();
        } else {
            vdwin::setModalHook([&](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                    boxes.push_back(box->text().toStdString());
                    return int(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok);
                }
                return int(QDialog::Rejected);
            });
            if (session == 2) {
                // File > New left the first project open beside the new one: both are closed.
                for (int open = 0; open < 2 && vdManager_5s::Current(); ++open)
                    frame->OnFrameCommand(1111);
                ASSERT_EQ(vdManager_5s::Current(), nullptr) << (boxes.empty() ? OutputText() : boxes.back());
            }
            frame->OnFrameCommand(1102);
            store = dmsObjectStore::Current();
            ASSERT_NE(store, nullptr) << OutputText();
            ASSERT_EQ(Object("crankPin"), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(BuildCrank());
        ASSERT_TRUE(MakeExpressionSensor("crankAngle", "crankPin.gamma")) << OutputText();
        ASSERT_TRUE(MakeExpressionSensor("signal", "1 [rad/s] * time")) << OutputText();
        ASSERT_TRUE(Make(typecode::MOTION, "direct", "drive", {"crankAngle", "signal"})) << OutputText();
        ASSERT_TRUE(Make(typecode::COMMAND, "constRK4", "run", {"1 [s]", "0.01 [s]"})) << OutputText();
        Research();
        ASSERT_TRUE(store->IsFixed()) << OutputText();
        ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("run"))) << OutputText();
        ResultsHistory* history = vdManager_5s::Current() ? vdManager_5s::Current()->History() : nullptr;
        frames.push_back(history ? history->FrameCount() : 0);
        EXPECT_GE(frames.back(), 101) << OutputText();
    }
}

}  // namespace
