// A first model built in the object editor from a new, empty project, as a new user builds it: points, a
// vector, a body with its mass, a hinge to the ground, gravity, a command; then run, and the swing compared
// with the closed form of the pendulum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/core/EditingServices.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "PrePostUI/dlgs/project/ProjectDialogs.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "model/core/dmsModelLists.h"
#include "model/variables/dmsSensor.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/tree/GroundDialog.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class FirstModel : public DesktopFixture {
protected:
    // A new, empty project made from the file menu.
    void NewProject()
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        vd::window::InstallProjectDialogs();
        frame->OnFrameCommand(1102);
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(store->Root(), nullptr);
        shell->AddBroadcastListener(&listener);
    }
    // Makes a new object of the named class in the editor, types its values into its cells one after the
    // other and finishes it under the name.
    dmsPassport* Make(int type, const char* keyword, const char* name, const std::vector<std::string>& values)
    {
        EXPECT_TRUE(MakeInEditor(type, keyword, name, values)) << name << "\n" << OutputText();
        dmsPassport* made = Object(name);
        EXPECT_NE(made, nullptr) << name << "\n" << OutputText() << "\n" << Dump();
        return made;
    }
    // The period of a sensor's swing from a monitor filled from the history: the mean time between the upward
    // passes of the middle value (linear between frames).
    double PeriodOf(const char* sensor, double middle)
    {
        vdmon::MonitorWindow window({}, {}, {sensor});
        window.resize(600, 400);
        if (!window.Monitor()->RebuildGraphs(false) || !window.Monitor()->diagram)
            return -1;
        vdmon::monitor& m = *window.Monitor();
        std::vector<double> crossings;
        for (std::int64_t r = 1; r < m.diagram->RowCount(); ++r) {
            const double t0 = *m.diagram->ArgumentPtr(1, r - 1), t1 = *m.diagram->ArgumentPtr(1, r);
            const double a0 = *m.diagram->ValuePtr(1, r - 1), a1 = *m.diagram->ValuePtr(1, r);
            if (a0 < middle && a1 >= middle)
                crossings.push_back(t0 + (middle - a0) / (a1 - a0) * (t1 - t0));
        }
        if (crossings.size() < 2)
            return -1;
        return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    }
};

// A new project holds what every model holds without declaring it, as a model read from a file does: the
// system commands the frame's run buttons run, the constant and the time, and the reference geometry.
TEST_F(FirstModel, ANewProjectHoldsTheSystemCommandsConstantsAndReferenceGeometry)
{
    NewProject();
    for (const char* name : {"comStartingLine", "comStaticEquilibrium", "comDynamics", "comForceAndAccelerate",
                             "comConditionChange", "comNormalModes"}) {
        dmsPassport* command = Root()->FindChild(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->TypeCode(), typecode::COMMAND) << name;
    }
    for (const char* name : {"PI", "time", "projectXYZ", "projectX", "projectY", "projectZ", "planeXY"})
        EXPECT_NE(Root()->FindChild(name), nullptr) << name;
    // Internal: a save writes none of them.
    const std::string text = Dump();
    for (const char* name : {"comDynamics", "PI", "projectX"})
        EXPECT_EQ(text.find(name), std::string::npos) << text;
    // The run button runs the system dynamics command of the empty model.
    frame->OnFrameCommand(1201);
    frame->action(1204)->trigger();
    EXPECT_NE(OutputText().find("Расчёт по команде comDynamics завершён"), std::string::npos) << OutputText();
}

TEST_F(FirstModel, APendulumBuiltInTheEditorSwingsWithTheClosedFormPeriod)
{
    NewProject();
    Make(typecode::BASE_POINT, "point", "pivot", {"0 [m]", "0 [m]", "0 [m]"});
    Make(typecode::BASE_VECTOR, "vector", "axis", {"0", "1", "0"});
    Make(typecode::BASE_POINT, "point", "centre", {"0.1 [m]", "0 [m]", "-1 [m]"});
    Make(typecode::BASE_NODE, "node", "cm", {"centre", "0 [rad]", "0 [rad]", "0 [rad]"});
    Make(typecode::TENSOR, "mainTensor", "inertia", {"1e-3 [kg m2]", "1e-3 [kg m2]", "1e-3 [kg m2]"});
    Make(typecode::dmsMIC, "massNode", "bob", {"cm", "1 [kg]", "inertia"});
    Make(typecode::BODY, "body", "base", {});
    if (vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance()) {
        worker->SelectBody(Object("base"));
        EXPECT_TRUE(worker->Pick(Object("pivot"))) << OutputText();
        worker->close();
        QApplication::processEvents();
    }
    Make(typecode::BODY, "body", "arm", {});
    if (vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance()) {
        worker->SelectBody(Object("arm"));
        for (const char* name : {"centre", "cm", "bob"})
            EXPECT_TRUE(worker->Pick(Object(name))) << name << OutputText();
        worker->close();
        QApplication::processEvents();
    }
    Make(typecode::JOINT, "rotational", "hinge", {"base", "arm", "pivot", "axis"});
    Make(typecode::BASE_VECTOR, "vector", "down", {"0", "0", "-1"});
    Make(typecode::GRAVITY, "parallel", "earth", {"down"});
    Make(typecode::COMMAND, "constRK4", "run", {"5 [s]", "0.001 [s]"});
    Make(typecode::BASE_VECTOR, "vector", "rodDir", {"0.1", "0", "-1"});
    Make(typecode::BASE_VECTOR, "vector", "side", {"1", "0", "0"});
    vddesk::OpenBodyWorkerDialog(Object("arm"));
    if (vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance()) {
        worker->SelectBody(Object("arm"));
        EXPECT_TRUE(worker->Pick(Object("rodDir"))) << OutputText();
        worker->close();
        QApplication::processEvents();
    }
    Make(typecode::SENSOR, "angleVV", "phi", {"rodDir", "side"});
    // Research mode asks for the ground: the user picks the base.
    EnterResearch("base", Yes);
    EXPECT_EQ(groundDialogs, 1);
    EXPECT_EQ(store->modelLists.GetGround(), Object("base"));
    const std::string file = fromUtf8((dir.path() / "pendulum.mlr").string());
    setFileChooserHook([file](std::string_view, std::string_view, int, std::string_view) { return file; });
    // The model's own run command, from its object menu; the monitor of the angle is filled from the history.
    const double g = 9.80665;
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("run"))) << OutputText();
    auto* window = new vdmon::MonitorWindow({}, {}, {"phi"});
    window->resize(600, 400);
    window->show();
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    vdmon::monitor& m = *window->Monitor();
    ASSERT_NE(m.diagram, nullptr);
    std::vector<double> t, a;
    for (std::int64_t r = 0; r < m.diagram->RowCount(); ++r) {
        t.push_back(*m.diagram->ArgumentPtr(1, r));
        a.push_back(*m.diagram->ValuePtr(1, r));
    }
    ASSERT_GE(t.size(), 1000u) << OutputText();
    EXPECT_NEAR(t.back(), 5.0, 1e-9);
    // The period from the times the angle passes its middle value upwards (linear between frames).
    const double middle = std::atan2(1.0, 0.0);
    std::vector<double> crossings;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (a[i - 1] < middle && a[i] >= middle)
            crossings.push_back(t[i - 1] + (middle - a[i - 1]) / (a[i] - a[i - 1]) * (t[i] - t[i - 1]));
    ASSERT_GE(crossings.size(), 2u);
    const double period = (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    // Closed form of the compound pendulum let go from rest at theta0: 4 sqrt(I / (m g L)) K(sin(theta0 / 2)).
    const double L = std::sqrt(1.01), theta0 = std::atan(0.1), I = 1.0 * L * L + 1e-3;
    const double expected = 4.0 * std::sqrt(I / (1.0 * g * L)) * std::comp_ellint_1(std::sin(theta0 / 2));
    EXPECT_NEAR(period, expected, 1e-5) << "small-angle 2 pi sqrt(L / g) = " << 2 * M_PI * std::sqrt(L / g);
    delete window;

    // The user lets it go from further out: the centre's x typed anew in the editor, in edit mode, and
    // the run again follows the closed form of the new amplitude.
    frame->OnFrameCommand(1210);
    ASSERT_FALSE(store->IsFixed());
    for (const char* name : {"centre", "rodDir"}) {
        vddesk::EditInDesktop(Object(name));
        ASSERT_NE(Desk(), nullptr) << name;
        ASSERT_TRUE(Desk()->SelectParameter(0));
        TypeValue("0.3");
        ASSERT_TRUE(Desk()->ApplyParameterText(0)) << OutputText();
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
        EXPECT_EQ(Desk(), nullptr);
    }
    EXPECT_NE(Dump().find("point centre = point(0.3 [m], 0 [m], -1 [m]);"), std::string::npos) << Dump();
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("run"))) << OutputText();
    {
        const double L2 = std::sqrt(1.09), theta2 = std::atan(0.3), I2 = L2 * L2 + 1e-3;
        const double expected2 = 4.0 * std::sqrt(I2 / (g * L2)) * std::comp_ellint_1(std::sin(theta2 / 2));
        EXPECT_NEAR(PeriodOf("phi", std::atan2(1.0, 0.0)), expected2, 1e-5);
    }

    // Saved, closed and opened again: the model and its runs are there.
    const std::string saved = Dump();
    frame->OnFrameCommand(1210);
    frame->OnFrameCommand(1104);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "pendulum.mlr")) << OutputText();
    ASSERT_NO_FATAL_FAILURE(CloseAndReopen(file));
    EXPECT_EQ(Dump(), saved);
    EXPECT_EQ(store->modelLists.GetGround(), Object("base"));

    // Static equilibrium: the bob hangs straight down, the rod at right angles to the side vector.
    frame->OnFrameCommand(1201);
    auto* angle = dynamic_cast<dmsSensor*>(Object("phi"));
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("comStaticEquilibrium"))) << OutputText();
    ASSERT_NE(angle, nullptr);
    double hanging = 0;
    ASSERT_TRUE(angle->CurrentValue(hanging));

    EXPECT_NEAR(hanging, std::atan2(1.0, 0.0), 1e-6) << OutputText();

    // Normal modes about the equilibrium: one swing of sqrt(m g L / I) / (2 pi) with L the rod's length.
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("comNormalModes"))) << OutputText();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(Object("comNormalModes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u) << OutputText();
    {
        const double L2 = std::sqrt(1.09), I2 = L2 * L2 + 1e-3;
        EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(g * L2 / I2) / (2 * M_PI), 1e-6);
    }
}

// A slider-crank in the vertical xz plane built the same way: a crank of 0.1 m turning about the y axis at the
// origin, a rod of 0.3 m, a slider on the x axis; the masses at the middles of the crank and the rod and at the
// slider. Let go at -60 degrees, its static equilibrium has the crank hanging straight down (the potential
// g (m1 + m2) r sin(theta) / 2 is least at theta = -90 degrees), the slider at sqrt(l^2 - r^2) from the origin.
TEST_F(FirstModel, ASliderCrankBuiltInTheEditorFindsItsStaticEquilibrium)
{
    NewProject();
    const double r = 0.1, l = 0.3, c = std::cos(-M_PI / 3), s = std::sin(-M_PI / 3);
    const double ax = r * c, az = r * s, bx = ax + std::sqrt(l * l - az * az);
    const auto m = [](double v) { return std::to_string(v) + " [m]"; };
    Make(typecode::BASE_POINT, "point", "O", {"0 [m]", "0 [m]", "0 [m]"});
    Make(typecode::BASE_POINT, "point", "A", {m(ax), "0 [m]", m(az)});
    Make(typecode::BASE_POINT, "point", "B", {m(bx), "0 [m]", "0 [m]"});
    Make(typecode::BASE_POINT, "point", "crankMid", {m(ax / 2), "0 [m]", m(az / 2)});
    Make(typecode::BASE_POINT, "point", "rodMid", {m((ax + bx) / 2), "0 [m]", m(az / 2)});
    Make(typecode::BASE_VECTOR, "vector", "ey", {"0", "1", "0"});
    Make(typecode::BASE_VECTOR, "vector", "ex", {"1", "0", "0"});
    Make(typecode::TENSOR, "mainTensor", "small", {"1e-4 [kg m2]", "1e-4 [kg m2]", "1e-4 [kg m2]"});
    const std::vector<std::pair<const char*, const char*>> masses{
        {"crankMid", "crank"}, {"rodMid", "rod"}, {"B", "slider"}};
    for (const auto& [at, body] : masses) {
        const std::string node = std::string(body) + "Node", mass = std::string(body) + "Mass";
        Make(typecode::BASE_NODE, "node", node.c_str(), {at, "0 [rad]", "0 [rad]", "0 [rad]"});
        Make(typecode::dmsMIC, "massNode", mass.c_str(), {node, "1 [kg]", "small"});
    }
    // The bodies and what each carries, fixed on them in the body worker.
    const std::vector<std::pair<const char*, std::vector<const char*>>> bodies{
        {"base", {"O", "ex"}},
        {"crank", {"A", "crankMid", "crankNode", "crankMass"}},
        {"rod", {"rodMid", "rodNode", "rodMass"}},
        {"slider", {"B", "sliderNode", "sliderMass"}}};
    for (const auto& [body, carried] : bodies) {
        Make(typecode::BODY, "body", body, {});
        ASSERT_TRUE(CarryOnBody(body, carried));
    }
    Make(typecode::JOINT, "rotational", "hingeO", {"base", "crank", "O", "ey"});
    Make(typecode::JOINT, "rotational", "hingeA", {"crank", "rod", "A", "ey"});
    Make(typecode::JOINT, "rotational", "hingeB", {"rod", "slider", "B", "ey"});
    Make(typecode::JOINT, "translational", "slide", {"base", "slider", "B", "ex"});
    Make(typecode::BASE_VECTOR, "vector", "down", {"0", "0", "-1"});
    Make(typecode::GRAVITY, "parallel", "earth", {"down"});
    Make(typecode::SENSOR, "distance", "reach", {"O", "B"});

    EnterResearch("base", [](const QMessageBox&) { return int(QMessageBox::No); });
    ASSERT_TRUE(store->IsFixed()) << OutputText() << "\n" << Dump();
    auto* reach = dynamic_cast<dmsSensor*>(Object("reach"));
    ASSERT_NE(reach, nullptr);
    double start = 0;
    ASSERT_TRUE(reach->CurrentValue(start));
    EXPECT_NEAR(start, bx, 1e-6);
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, Object("comStaticEquilibrium"))) << OutputText();
    reach->Invalidate();
    double rest = 0;
    ASSERT_TRUE(reach->CurrentValue(rest));
    EXPECT_NEAR(rest, std::sqrt(l * l - r * r), 1e-6) << OutputText() << "\n" << Dump();

    // Back in edit mode the user takes the CGS units in their dialog: the model keeps them.
    frame->OnFrameCommand(1210);
    int shown = 0;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* units = qobject_cast<vd::window::dlgUnitSystem*>(&dialog);
        if (!units)
            return int(QDialog::Rejected);
        ++shown;
        auto* systems = units->findChild<QComboBox*>(QStringLiteral("unitSystem"));
        const int at = systems ? systems->findText(QStringLiteral("CGS")) : -1;
        if (at < 0)
            return int(QDialog::Rejected);
        systems->setCurrentIndex(at);
        units->accept();
        return int(QDialog::Accepted);
    });
    frame->OnFrameCommand(1407);
    EXPECT_EQ(shown, 1);
    EXPECT_NE(Dump().find("set units = CGS;"), std::string::npos) << Dump();
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

}  // namespace
