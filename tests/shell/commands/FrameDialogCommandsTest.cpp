// The frame's commands that open the dialogs of the analysis commands, the co-simulations, the settings, the
// mass properties and the filter, driven as a person sends them (offscreen, the four-bar example open, the
// dialogs wired as the program wires them): each opens its dialog for the right object, and OK and Cancel
// leave the project as they should.
#include "tests/shell/platform/FrameFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <fstream>
#include <set>

#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/cosim/CosimDialogs.h"
#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"
#include "PrePostUI/dlgs/project/FilterSettingsDialog.h"
#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"
#include "PrePostUI/dlgs/project/ProjectDialogs.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/Unit.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/KernelSession.h"
#include "cosim/objects/dmsCosimulation.h"
#include "model/core/EditingServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/library/ModelLibrary.h"
#include "project/ui/StandardModelChooser.h"
#include "project/ResultsHistory.h"
#include "shell/MekvoraDoc.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/objmenu/CommandStarters.h"
#include "shell/objmenu/EquilibriumSheet.h"
#include "shell/objmenu/ToolbarSet.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/MenuLookup.h"
#include "shell/tree/MassDialogCommands.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"

namespace {

struct EditingListener : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        if (message == 6049 && wParam == 0)
            edited.push_back(reinterpret_cast<dmsPassport*>(lParam));
        if (message == 6056)
            typesShown.push_back(static_cast<int>(wParam));
        if (message == 6039 || message == 6042)
            unitMessages.emplace_back(message, wParam);
    }
    std::vector<std::pair<unsigned, std::intptr_t>> unitMessages;
    std::vector<dmsPassport*> edited;
    std::vector<int> typesShown;
};

// The modeless dialog the last command left open.
QDialog* openDialog()
{
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog))
            return dialog;
    return nullptr;
}

std::set<dmsPassport*> listedObjects(const dmsObjectStore& store)
{
    return {store.objectList.Objects().begin(), store.objectList.Objects().end()};
}

}  // namespace

class FrameDialogCommands : public FrameFixture {
protected:
    static void SetUpTestSuite()
    {
        // The co-simulation classes must be in the vocabulary before it is built.
        static bool once = false;
        if (!once) {
            once = true;
            InstallCosimulation();
        }
        FrameFixture::SetUpTestSuite();
    }

    void OpenFourbar()
    {
        MakeFrame();
        for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
            command_editors::RegisterCommandEditor(commandClass, factory);
        vd::window::installCosimulationDialogs();
        vd::window::InstallProjectDialogs();
        objmenu::InstallCommandStarters();
        objmenu::SetCosimulationListOpener([](int methodCode) { vd::window::openCosimulationList(methodCode); });
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr);
        ASSERT_NE(store->Root(), nullptr);
        shell->AddBroadcastListener(&listener);
    }

    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        QApplication::processEvents();
        objmenu::SetCosimulationListOpener(nullptr);
        objmenu::SetStandardModelChooser(nullptr);
        if (shell)
            shell->RemoveBroadcastListener(&listener);
        FrameFixture::TearDown();
    }

    // The object whose editing the command's dialog announced last.
    dmsPassport* LastEdited() const { return listener.edited.empty() ? nullptr : listener.edited.back(); }
    std::size_t RootChildren() const { return static_cast<dmsPassport*>(store->Root())->GetChildren().size(); }

    dmsObjectStore* store = nullptr;
    EditingListener listener;
    std::unique_ptr<dmsPassport> held;
};

// Every id of the creation family makes an object of its kind, unlisted, and opens its dialog on it; Cancel
// takes it out of the project again.
TEST_F(FrameDialogCommands, EachNewObjectIdOpensItsDialogAndCancelLeavesNothing)
{
    OpenFourbar();
    const std::set<dmsPassport*> before = listedObjects(*store);
    const std::size_t children = RootChildren();
    ASSERT_EQ(objmenu::NewObjectCommands().size(), 24u);
    for (const objmenu::NewObjectCommand& row : objmenu::NewObjectCommands()) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(HasFrameCommandHandler(row.id));
        listener.edited.clear();
        frame->OnFrameCommand(row.id);
        QDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        dmsPassport* edited = LastEdited();
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->TypeCode(), row.typeCode);
        EXPECT_EQ(edited->MethodCode(), row.methodCode);
        EXPECT_FALSE(edited->IsListed());
        dialog->reject();
        QApplication::processEvents();
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(listedObjects(*store), before);
        EXPECT_EQ(RootChildren(), children);
    }
    EXPECT_TRUE(boxes.empty());
}

// OK puts the new object into the project under a free name of its type.
TEST_F(FrameDialogCommands, OkKeepsTheNewObjectInTheProject)
{
    OpenFourbar();
    // The kinds whose dialogs accept their defaults: the others ask for what the user has to give first.
    for (int id : {3005, 3047, 3043, 3019, 3027}) {
        SCOPED_TRACE(id);
        const objmenu::NewObjectCommand* row = objmenu::FindNewObjectCommand(id);
        ASSERT_NE(row, nullptr);
        vdManager_5s::Current()->SetModified(false);
        const std::set<dmsPassport*> before = listedObjects(*store);
        frame->OnFrameCommand(id);
        QDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        dmsPassport* made = LastEdited();
        ASSERT_NE(made, nullptr);
        dialog->accept();
        QApplication::processEvents();
        EXPECT_EQ(openDialog(), nullptr);
        ASSERT_TRUE(made->IsListed());
        EXPECT_FALSE(before.count(made));
        EXPECT_FALSE(made->GetName().empty());
        EXPECT_EQ(store->FindByName(made->GetName()), made);
        EXPECT_EQ(made->MethodCode(), row->methodCode);
        EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    }
}

// When a new command's editor cannot open, the kinds marked so go again; the others stay in the project.
TEST_F(FrameDialogCommands, ANewCommandWhoseEditorCannotOpenGoesOrStaysByItsKind)
{
    OpenFourbar();
    command_editors::RegisterCommandEditor("dmsComVibration", {});
    command_editors::RegisterCommandEditor("dmsComMonteCarlo", {});
    const std::set<dmsPassport*> before = listedObjects(*store);
    vdManager_5s::Current()->SetModified(false);
    frame->OnFrameCommand(3049);
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(listedObjects(*store), before);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());

    frame->OnFrameCommand(3000);
    EXPECT_EQ(openDialog(), nullptr);
    const std::set<dmsPassport*> after = listedObjects(*store);
    ASSERT_EQ(after.size(), before.size() + 1);
    dmsPassport* kept = nullptr;
    for (dmsPassport* object : after)
        if (!before.count(object))
            kept = object;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->MethodCode(), 5564);
    EXPECT_FALSE(kept->GetName().empty());
    EXPECT_EQ(store->FindByName(kept->GetName()), kept);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    // Both refusals named their command in the output window.
    EXPECT_NE(OutputText().find("E: "), std::string::npos);
    for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
        command_editors::RegisterCommandEditor(commandClass, factory);
}

// Without a project the creation ids make nothing and say nothing.
TEST_F(FrameDialogCommands, WithoutAProjectTheCreationIdsDoNothing)
{
    MakeFrame();
    objmenu::InstallCommandStarters();
    for (int id : {3005, 3047, 3053, 1408}) {
        frame->OnFrameCommand(id);
        EXPECT_EQ(openDialog(), nullptr) << id;
    }
    EXPECT_TRUE(boxes.empty());
}

// 1408 edits the model's own dynamics command: OK writes the typed step, Cancel keeps the old one.
TEST_F(FrameDialogCommands, TheDynamicsCommandOpensWithItsSettings)
{
    OpenFourbar();
    auto* dynamics = dynamic_cast<dmsComDynamicsSys*>(store->FindByName("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    const double step = dynamics->params.step;
    for (bool ok : {false, true}) {
        std::string shown;
        vdwin::setModalHook([&](QDialog& dialog) {
            auto* settings = qobject_cast<vd::window::dlgIntegratorParameters*>(&dialog);
            if (!settings)
                return int(QDialog::Rejected);
            shown = settings->begH()->text().toStdString();
            settings->begH()->setText(QStringLiteral("0.002"));
            if (!ok)
                return int(QDialog::Rejected);
            settings->accept();
            return settings->result();
        });
        frame->OnFrameCommand(1408);
        ASSERT_FALSE(shown.empty());
        EXPECT_NEAR(std::stod(shown), step, 1e-12 + 1e-9 * step);
        if (ok)
            EXPECT_DOUBLE_EQ(dynamics->params.step, 0.002);
        else
            EXPECT_DOUBLE_EQ(dynamics->params.step, step);
    }
}

// The four-bar in research mode, its run length typed into the bar: "OK" on the model's dynamics
// settings without a change leaves the command, the run fields and the bar's fields as they were, and the default
// run then goes over the typed length as it does after "Cancel" (the bar's initial step once became the minimal
// output interval, 0, and the run never advanced).
TEST_F(FrameDialogCommands, OkOnUnchangedDynamicsSettingsLeavesTheRunAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(OpenFourbar());
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(store->IsFixed());
    vdManager_5s* manager = vdManager_5s::Current();
    auto* dynamics = dynamic_cast<dmsComDynamicsSys*>(store->FindByName("comDynamics"));
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(dynamics, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->field(101), nullptr);
    bar->field(101)->setText(QStringLiteral("0.5"));
    ASSERT_TRUE(bar->ApplyField(101));
    for (bool ok : {false, true}) {
        const DynamicsRunParameters before = dynamics->params;
        const vdManager_5s::RunFields fields = manager->GetRunFields();
        const QString texts[] = {bar->field(101)->text(), bar->field(103)->text(), bar->field(105)->text()};
        bool opened = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            auto* settings = qobject_cast<vd::window::dlgIntegratorParameters*>(&dialog);
            if (!settings)
                return int(QDialog::Rejected);
            opened = true;
            if (!ok)
                return int(QDialog::Rejected);
            settings->accept();
            return settings->result();
        });
        frame->OnFrameCommand(1408);
        vdwin::setModalHook({});
        ASSERT_TRUE(opened);
        const DynamicsRunParameters& after = dynamics->params;
        EXPECT_EQ(after.methodIndex, before.methodIndex);
        EXPECT_EQ(after.step, before.step);
        EXPECT_EQ(after.minStep, before.minStep);
        EXPECT_EQ(after.maxStep, before.maxStep);
        EXPECT_EQ(after.absTolerance, before.absTolerance);
        EXPECT_EQ(after.relTolerance, before.relTolerance);
        EXPECT_EQ(after.splitDegree, before.splitDegree);
        EXPECT_EQ(after.minOutputInterval, before.minOutputInterval);
        EXPECT_EQ(after.outputBeforeEvent, before.outputBeforeEvent);
        EXPECT_EQ(after.outputAfterEvent, before.outputAfterEvent);
        EXPECT_EQ(after.outputStep, before.outputStep);
        const vdManager_5s::RunFields now = manager->GetRunFields();
        EXPECT_EQ(now.endTime, fields.endTime);
        EXPECT_EQ(now.outputStep, fields.outputStep);
        EXPECT_EQ(now.initialStep, fields.initialStep);
        double endTime = 0, initialStep = 0;
        unsigned outputStep = 0;
        ASSERT_TRUE(vdbars::ReadEndTime(endTime))
            << ok << " " << bar->field(101)->text().toStdString()
            << OutputText().substr(OutputText().size() > 600 ? OutputText().size() - 600 : 0);
        ASSERT_TRUE(vdbars::ReadOutputStep(outputStep));
        ASSERT_TRUE(vdbars::ReadInitialStep(initialStep));
        ASSERT_EQ(endTime, 0.5) << bar->field(101)->text().toStdString() << " was " << texts[0].toStdString();
        ASSERT_EQ(outputStep, 1u) << bar->field(103)->text().toStdString() << " was " << texts[1].toStdString();
        ASSERT_EQ(initialStep, fields.initialStep)
            << bar->field(105)->text().toStdString() << " was " << texts[2].toStdString();
        ASSERT_GT(initialStep, 0);
    }
    // The run goes its 0.5 s in steps of 0.01 s: 51 frames, the first at 0.
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr);
    EXPECT_EQ(manager->History()->FrameCount(), 51u);
}

// 3055 lists every co-simulation of the project, 3054 and 3063 only those of their kind.
TEST_F(FrameDialogCommands, TheCosimulationListOfEveryKind)
{
    OpenFourbar();
    // One co-simulation of each kind in the project.
    for (int method : {5573, 5577}) {
        dmsPassport* object = CreateModelObject(1054, method);
        ASSERT_NE(object, nullptr);
        store->objectList.Append(object);
        static_cast<dmsPassport*>(store->Root())->AddChild(object, false, true);
        ASSERT_TRUE(object->Rename(method == 5573 ? "flow" : "engee"));
    }
    const struct {
        int id;
        int rows;
    } cases[] = {{3055, 2}, {3054, 1}, {3063, 1}};
    for (const auto& c : cases) {
        frame->OnFrameCommand(c.id);
        auto* list = qobject_cast<vd::window::dlgListCosimulations*>(openDialog());
        ASSERT_NE(list, nullptr) << c.id;
        EXPECT_EQ(list->table()->model()->rowCount(), c.rows) << c.id;
        list->reject();
        QApplication::processEvents();
    }
}

// 3056 runs the model library's chooser: a model added to the open project becomes a sub-model, one opened
// on its own a second project, and a cancelled choice changes nothing.
TEST_F(FrameDialogCommands, AStandardModelJoinsTheProjectOrOpensOnItsOwn)
{
    OpenFourbar();
    const auto linkage = dir.path() / "linkage.mlr";
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "fourbar.mlr", linkage);
    const std::string model = fromUtf8(linkage.string());
    std::vector<bool> offeredToAdd;
    objmenu::SetStandardModelChooser([&](bool projectOpen, bool& asNewProject) {
        vd::window::StandardModelChooser chooser(projectOpen);
        offeredToAdd.push_back(chooser.ui->button_open->isEnabled());
        std::string path;
        if (vdwin::runModal(chooser) == QDialog::Accepted) {
            path = fromUtf8(chooser.selectedPath.toStdString());
            asNewProject = chooser.viewOnly;
        }
        return path;
    });
    enum { Cancel, Add, Open } answer = Cancel;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* chooser = qobject_cast<vd::window::StandardModelChooser*>(&dialog);
        if (!chooser || answer == Cancel)
            return int(QDialog::Rejected);
        chooser->selectedPath = QString::fromStdString(toUtf8(model));
        chooser->viewOnly = answer == Open;
        return int(QDialog::Accepted);
    });
    const std::size_t children = RootChildren();
    vdManager_5s::Current()->SetModified(false);
    frame->OnFrameCommand(3056);
    EXPECT_EQ(RootChildren(), children);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());

    answer = Add;
    frame->OnFrameCommand(3056);
    int subModels = 0;
    for (dmsPassport* child : static_cast<dmsPassport*>(store->Root())->GetChildren())
        subModels += child->TypeCode() == typecode::ASSEMBLY;
    EXPECT_EQ(subModels, 1);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(shell->DocumentCount(), 1u);

    answer = Open;
    frame->OnFrameCommand(3056);
    EXPECT_EQ(shell->DocumentCount(), 2u);
    EXPECT_EQ(offeredToAdd, (std::vector<bool>{true, true, true}));
}

// 1429 shows the project's summed mass properties: three 1 kg links, their centres averaged.
TEST_F(FrameDialogCommands, TheProjectMassPropertiesOfTheFourbar)
{
    OpenFourbar();
    std::vector<std::string> opened;
    MassInertia shown;
    vdwin::setModalHook([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        if (auto* project = qobject_cast<vd::window::MIC_projectDialog*>(&dialog))
            shown = project->shown();
        if (auto* object = qobject_cast<vd::window::MIC_objectDialog*>(&dialog)) {
            EXPECT_GT(object->treeModel()->rowCount(), 0);
        }
        return int(QDialog::Rejected);
    });
    vdManager_5s::Current()->SetModified(false);
    frame->OnFrameCommand(1429);
    frame->OnFrameCommand(1402);
    EXPECT_EQ(opened, (std::vector<std::string>{"vd::window::MIC_projectDialog", "vd::window::MIC_objectDialog"}));
    EXPECT_NEAR(shown.mass, 3.0, 1e-12);
    EXPECT_NEAR(shown.cx, (0.15 + 1.15 + 2.0) / 3, 1e-12);
    EXPECT_NEAR(shown.cy, 0.0, 1e-12);
    EXPECT_NEAR(shown.cz, (0.2 + 0.7 + 0.5) / 3, 1e-12);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
}

// The object menu's mass properties open the object dialog on that object: the crank alone, 1 kg at its centre.
TEST_F(FrameDialogCommands, TheObjectDialogStartsWithTheChosenObject)
{
    OpenFourbar();
    std::vector<std::string> listed;
    MassInertia shown;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* object = qobject_cast<vd::window::MIC_objectDialog*>(&dialog)) {
            if (auto* list = object->findChild<QListWidget*>(QStringLiteral("listWidget_out")))
                for (int i = 0; i < list->count(); ++i)
                    listed.push_back(list->item(i)->text().toStdString());
            shown = object->shown();
        }
        return int(QDialog::Rejected);
    });
    vdtree::ShellViewMIC(store->FindByName("crank"));
    EXPECT_EQ(listed, std::vector<std::string>{"crank"});
    EXPECT_NEAR(shown.mass, 1.0, 1e-12);
    EXPECT_NEAR(shown.cx, 0.15, 1e-12);
    EXPECT_NEAR(shown.cz, 0.2, 1e-12);
}

// A box solid opened from a project file, picked in the object dialog and shown in four ways. The box is
// 1 x 2 x 3 m of 2 kg/m3 (m = 12 kg) in a node at P = (1, 2, 3) turned 90 degrees about z. About its centre in
// its own axes J = m/12 (b^2 + c^2, a^2 + c^2, a^2 + b^2) = (13, 10, 5); in global axes x and y change places:
// (10, 13, 5). About the global origin each moment gains m (|P|^2 - P_i^2) and each product -m P_i P_j:
// (10 + 156, 13 + 120, 5 + 60), xy -24, xz -36, yz -72. In CGS the mass is in g, lengths in cm and moments in
// g cm2 (1 kg m2 = 1e7 g cm2).
TEST_F(FrameDialogCommands, TheObjectDialogShowsABoxSolidAsItsClosedForm)
{
    // Solids need a kernel session; later tests read models without one.
    ru::install_kernel_session_factory();
    struct WithoutKernelAfterwards {
        ~WithoutKernelAfterwards() { SetKernelSessionFactory(nullptr); }
    } withoutKernelAfterwards;
    OpenFourbar();
    const auto path = dir.path() / "box.mlr";
    {
        std::ofstream out(path, std::ios::binary);
        out << "set modelName = \"box\";\nset units = SI;\n"
               "body G \"ground\" = body();\nset ground = G;\n"
               "point P = point(1 [m], 2 [m], 3 [m]);\n"
               "node NP = node(P, 0 [rad], 0 [rad], 90 [deg]);\n"
               "solid S1 = box(NP, 1 [m], 2 [m], 3 [m], density = 2 [kg/m3]);\n"
               "body A = body();\nbody A < (P, NP, S1);\n";
    }
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    dmsPassport* solid = store->FindByName("S1");
    ASSERT_NE(solid, nullptr) << OutputText();

    struct Shown {
        double m, c[3], j[6];  // xx, yy, zz, xy, xz, yz
    };
    auto read = [](const MassInertia& mic) {
        return Shown{mic.mass, {mic.cx, mic.cy, mic.cz}, {mic.Ixx, mic.Iyy, mic.Izz, mic.Ixy, mic.Ixz, mic.Iyz}};
    };
    std::vector<Shown> shown;
    std::vector<std::string> listed;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* object = qobject_cast<vd::window::MIC_objectDialog*>(&dialog);
        if (!object)
            return int(QDialog::Rejected);
        if (auto* list = object->findChild<QListWidget*>(QStringLiteral("listWidget_out")))
            for (int i = 0; i < list->count(); ++i)
                listed.push_back(list->item(i)->text().toStdString());
        auto* about = object->findChild<QRadioButton*>(QStringLiteral("radioButton_relativeCoordinateSystem"));
        auto* systems = object->findChild<QComboBox*>(QStringLiteral("comboBox_coordinateSystem"));
        auto* mode = object->findChild<QComboBox*>(QStringLiteral("comboBox_objectOrNode"));
        shown.push_back(read(object->shown()));
        about->setChecked(true);
        shown.push_back(read(object->shown()));
        // The node as the system: double-clicked in the tree of coordinate systems.
        mode->setCurrentIndex(1);
        const QModelIndex node = object->treeModel()->findItemByFullName(QStringLiteral("NP"));
        EXPECT_TRUE(node.isValid());
        auto* tree = object->findChild<QTreeView*>(QStringLiteral("treeView"));
        emit tree->doubleClicked(object->proxyModel()->mapFromSource(node));
        EXPECT_EQ(systems->currentText(), QStringLiteral("NP"));
        shown.push_back(read(object->shown()));
        object->findChild<QRadioButton*>(QStringLiteral("radioButton_relativeMassCenter"))->setChecked(true);
        shown.push_back(read(object->shown()));
        return int(QDialog::Rejected);
    });
    const Shown expected[4] = {
        {12, {1, 2, 3}, {10, 13, 5, 0, 0, 0}},
        {12, {1, 2, 3}, {166, 133, 65, -24, -36, -72}},
        {12, {0, 0, 0}, {13, 10, 5, 0, 0, 0}},
        {12, {0, 0, 0}, {13, 10, 5, 0, 0, 0}},
    };
    for (const char* system : {"SI", "CGS"}) {
        selectUnitSystem(system);
        const bool cgs = std::string_view(system) == "CGS";
        const double kg = cgs ? 1e3 : 1, m = cgs ? 1e2 : 1;
        shown.clear();
        listed.clear();
        vdtree::ShellViewMIC(solid);
        EXPECT_EQ(listed, std::vector<std::string>{"S1"}) << system;
        ASSERT_EQ(shown.size(), 4u) << system;
        for (int k = 0; k < 4; ++k) {
            const double tol = 1e-9 * kg * m * m * 200;
            EXPECT_NEAR(shown[k].m, expected[k].m * kg, 1e-9 * kg) << system << " case " << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(shown[k].c[i], expected[k].c[i] * m, 1e-9 * m) << system << " case " << k << " c" << i;
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(shown[k].j[i], expected[k].j[i] * kg * m * m, tol) << system << " case " << k << " J" << i;
        }
    }
    selectUnitSystem("SI");
}

// 1415: the filter dialog shows the project's filter; its switch reaches the model only through OK.
TEST_F(FrameDialogCommands, TheFilterDialogChangesTheFilterOnlyOnOk)
{
    OpenFourbar();
    auto* model = store->Root();
    model->filter.enabled = false;
    for (bool ok : {false, true}) {
        bool seenOff = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            auto* filter = qobject_cast<vd::window::FilterSettingsDialog*>(&dialog);
            if (!filter)
                return int(QDialog::Rejected);
            auto* on = filter->findChild<QPushButton*>(QStringLiteral("pushButton_on"));
            seenOff = on && !on->isChecked();
            if (on)
                on->setChecked(true);
            if (!ok)
                return int(QDialog::Rejected);
            filter->accept();
            return int(QDialog::Accepted);
        });
        frame->OnFrameCommand(1415);
        EXPECT_TRUE(seenOff) << ok;
        EXPECT_EQ(model->filter.enabled, ok);
        // Whatever the answer, the settings went back into the model.
        EXPECT_TRUE(vdManager_5s::Current()->IsModified());
        model->filter.enabled = false;
    }
}

// 1419 opens the closed reference book on the builders; the menu item 2206 follows the book.
TEST_F(FrameDialogCommands, TheBuildersInTheReferenceBookAndItsMenuItem)
{
    OpenFourbar();
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Close();
    ASSERT_FALSE(book.isOpen());
    frame->OnFrameCommand(1419);
    EXPECT_TRUE(book.isOpen());
    EXPECT_EQ(listener.typesShown, std::vector<int>{1805});

    QMenu* holder = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && MenuItemPosition(top->menu(), 2206) >= 0)
            holder = top->menu();
    if (!holder) {
        // The item lives in a submenu: its own menu is the one that shows.
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                if (QMenu* found = FindMenuWithItem(top->menu(), 2206, true))
                    holder = found;
    }
    ASSERT_NE(holder, nullptr);
    holder->popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_TRUE(shell->IsCommandEnabled(2206));
    EXPECT_EQ(shell->IsCommandChecked(2206), book.docked());
    holder->hide();
    book.Close();
    holder->popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(shell->IsCommandEnabled(2206));
    holder->hide();
}

// The settings commands: 1424 writes the program's switches only on OK, 1407 and 1425 open their dialogs and
// a cancelled one leaves the unit system as it was; 1425 is refused while the project is in research mode.
TEST_F(FrameDialogCommands, TheSettingsDialogsOfTheFrame)
{
    OpenFourbar();
    const bool autoSave = VisualSettings::instance().auto_save;
    for (bool ok : {false, true}) {
        std::vector<std::string> opened;
        vdwin::setModalHook([&](QDialog& dialog) {
            opened.push_back(dialog.metaObject()->className());
            if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("do_auto_save")))
                box->setChecked(!box->isChecked());
            if (!ok)
                return int(QDialog::Rejected);
            dialog.accept();
            return dialog.result();
        });
        frame->OnFrameCommand(1424);
        EXPECT_EQ(opened, std::vector<std::string>{"vd::window::dlgSettings"});
        EXPECT_EQ(VisualSettings::instance().auto_save, ok ? !autoSave : autoSave);
    }
    VisualSettings::instance().auto_save = autoSave;

    const std::array<std::string, 20> units = currentUnitSystem()->texts();
    std::vector<std::string> opened;
    vdwin::setModalHook([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QDialog::Rejected);
    });
    listener.unitMessages.clear();
    frame->OnFrameCommand(1407);
    // The unit dialog runs between 6039 (1) and 6042.
    ASSERT_GE(listener.unitMessages.size(), 2u);
    EXPECT_EQ(listener.unitMessages.front(), (std::pair<unsigned, std::intptr_t>{6039, 1}));
    EXPECT_EQ(listener.unitMessages.back().first, 6042u);
    frame->OnFrameCommand(1425);
    EXPECT_EQ(opened, (std::vector<std::string>{"vd::window::dlgUnitSystem", "vd::window::dlgCalcSettings"}));
    EXPECT_EQ(currentUnitSystem()->texts(), units);

    // Idle in research mode no run reads them: the dialog opens. While a run goes it is refused.
    opened.clear();
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(store->IsFixed());
    boxes.clear();
    frame->OnFrameCommand(1425);
    EXPECT_EQ(opened, std::vector<std::string>{"vd::window::dlgCalcSettings"});
    EXPECT_TRUE(boxes.empty());
    opened.clear();
    const int idle = vdShell_0E::Instance()->RunState();
    vdShell_0E::Instance()->SetRunState(6);
    frame->OnFrameCommand(1425);
    vdShell_0E::Instance()->SetRunState(idle);
    EXPECT_EQ(opened, std::vector<std::string>{"QMessageBox"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("во время расчёта"), std::string::npos);
}

// 1405: the equilibrium sheet, modal over the frame, offers a free command name and says whether the project
// holds an active condition-change command; neither answer changes the project.
TEST_F(FrameDialogCommands, TheEquilibriumSheet)
{
    OpenFourbar();
    for (bool active : {false, true}) {
        if (active) {
            dmsPassport* condition = CreateModelObject(typecode::COMMAND, 5554);
            ASSERT_NE(condition, nullptr);
            store->SetActiveSetting(condition);
            held.reset(condition);
        }
        std::vector<std::string> pages;
        std::string name;
        bool noActive = false;
        QWidget* parent = nullptr;
        vdwin::setModalHook([&](QDialog& dialog) {
            auto* sheet = dynamic_cast<objmenu::EquilibriumSheet*>(&dialog);
            if (!sheet)
                return int(QDialog::Rejected);
            parent = sheet->parentWidget();
            for (int i = 0; i < sheet->pages()->count(); ++i)
                pages.push_back(sheet->pages()->widget(i)->objectName().toStdString());
            name = sheet->nameField()->text().toStdString();
            noActive = sheet->noActiveSwitch()->isChecked();
            EXPECT_EQ(sheet->buttons().Count(), 4);
            int tip = 0;
            EXPECT_TRUE(sheet->buttons().GetButtonTip(416, tip));
            EXPECT_EQ(tip, 251);
            return int(active ? QDialog::Accepted : QDialog::Rejected);
        });
        vdManager_5s::Current()->SetModified(false);
        const std::set<dmsPassport*> before = listedObjects(*store);
        frame->OnFrameCommand(1405);
        EXPECT_EQ(parent, frame);
        EXPECT_EQ(pages, (std::vector<std::string>{"ConditionEqulibrium", "ParameterEqulibrium"}));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(store->FindByName(fromUtf8(name)), nullptr);
        EXPECT_EQ(noActive, !active);
        EXPECT_EQ(listedObjects(*store), before);
        EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    }
    store->RemoveActiveSetting(held.get());
}

// Each project keeps the run fields typed for it: the research bar shows the current project's fields and gives
// them back when the project becomes current again.
TEST_F(FrameDialogCommands, EachProjectKeepsItsRunFields)
{
    OpenFourbar();
    SetTypedValueParser(&ParseTypedValueText);
    vdManager_5s* fourbar = vdManager_5s::Current();
    frame->action(1201)->trigger();
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    bar->Update(false);
    ASSERT_EQ(bar->barType(), 2);
    bar->field(101)->setText(QStringLiteral("2.5[s]"));
    QTest::keyClick(bar->field(101), Qt::Key_Return);
    bar->field(103)->setText(QStringLiteral("4"));
    QTest::keyClick(bar->field(103), Qt::Key_Return);

    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    vdManager_5s* pendulum = vdManager_5s::Current();
    ASSERT_NE(pendulum, fourbar);
    frame->action(1201)->trigger();
    bar->Update(false);
    ASSERT_EQ(bar->barType(), 2);
    const vdManager_5s::RunFields own = pendulum->GetRunFields();
    EXPECT_NE(own.endTime, 2.5);
    EXPECT_EQ(bar->field(101)->text(), QString::number(own.endTime, 'g', 12));
    EXPECT_EQ(bar->field(103)->text(), QString::number(own.outputStep));

    const std::vector<MekvoraDoc*> documents = shell->Documents();
    ASSERT_EQ(documents.size(), 2u);
    frame->OnFrameCommand(documents[0]->Number());
    ASSERT_EQ(vdManager_5s::Current(), fourbar);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("4"));
    frame->OnFrameCommand(documents[1]->Number());
    ASSERT_EQ(vdManager_5s::Current(), pendulum);
    EXPECT_EQ(bar->field(101)->text(), QString::number(own.endTime, 'g', 12));
}

// A built-in model (":" name) chosen to be opened on its own is read from the library, not looked for as a file:
// the built-in modules refer to the host that places them, so the reading fails with the model's own errors and
// the document made for it goes again; an unknown library name is a missing file.
TEST_F(FrameDialogCommands, ABuiltInModelOpenedOnItsOwnIsReadFromTheLibrary)
{
    InstallModelLibraryLookups();
    OpenFourbar();
    vdManager_5s* fourbar = vdManager_5s::Current();
    std::string chosen;
    objmenu::SetStandardModelChooser([&](bool, bool& asNewProject) {
        asNewProject = true;
        return chosen;
    });
    struct Case {
        const char* name;
        bool read;
    };
    for (const Case c : {Case{":moduleW/parts/lever", true}, Case{":moduleW/nosuch", false}}) {
        chosen = c.name;
        const std::string before = OutputText();
        frame->OnFrameCommand(3056);
        const std::string added = OutputText().substr(before.size());
        EXPECT_EQ(added.find("Файл не существует") == std::string::npos, c.read) << c.name << added;
        EXPECT_EQ(added.find(std::string("Открытие проекта <") + c.name + ">") != std::string::npos, c.read)
            << c.name << added;
        // The model's own reading errors.
        if (c.read) {
            EXPECT_NE(added.find("] E: "), std::string::npos) << added;
        }
        EXPECT_EQ(shell->DocumentCount(), 1u) << c.name;
        EXPECT_EQ(vdManager_5s::Current(), fourbar) << c.name;
    }
}

// The research bar's run button (304) runs the default dynamics as the menu's run command does.
TEST_F(FrameDialogCommands, TheResearchBarsRunButtonRunsTheDefaultDynamics)
{
    OpenFourbar();
    frame->action(1201)->trigger();
    ASSERT_EQ(shell->ProjectMode(), 2);
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    bar->Update(false);
    ASSERT_EQ(bar->barType(), 2);
    QAction* run = bar->buttonAction(304);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr);
    const std::size_t before = vdManager_5s::Current()->History()->FrameCount();
    run->trigger();
    EXPECT_GT(vdManager_5s::Current()->History()->FrameCount(), before);
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A project taken into research mode shows its own model time, not the one a run of another project left.
TEST_F(FrameDialogCommands, ResearchModeStartsAtTheProjectsOwnTime)
{
    currentModelTime = 1.0;  // where another project's 1-s run ended
    OpenFourbar();
    frame->action(1201)->trigger();
    ASSERT_EQ(shell->ProjectMode(), 2);
    EXPECT_EQ(currentModelTime, 0.0);
}

// A run started from the frame runs with the research bar's fields as the user typed them: the menu's run (1204)
// takes them into "comDynamics"; the bar's own run button (304) runs the typed length once and the command keeps
// its own; a field the bar refuses starts no run. The bar shows the fields of the current project.
TEST_F(FrameDialogCommands, ARunTakesTheResearchBarsFieldsAsTyped)
{
    OpenFourbar();
    // Field texts are read as the model's scalars, as the program reads them.
    SetTypedValueParser(&ParseTypedValueText);
    frame->action(1201)->trigger();
    ASSERT_EQ(shell->ProjectMode(), 2);
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    bar->Update(false);
    ASSERT_EQ(bar->barType(), 2);
    auto* dynamics = dynamic_cast<dmsComDynamics*>(store->Root()->FindChild("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.methodIndex = 0;  // classic Runge-Kutta with a constant step
    const auto type = [&](int id, const char* text) {
        bar->field(id)->setText(QString::fromUtf8(text));
        QTest::keyClick(bar->field(id), Qt::Key_Return);
    };
    // Typed with a unit, a count and a step; kept with the project.
    type(101, "50 [ms]");
    type(103, "5");
    type(105, "0.001");
    const vdManager_5s::RunFields kept = vdManager_5s::Current()->GetRunFields();
    EXPECT_DOUBLE_EQ(kept.endTime, 0.05);
    EXPECT_EQ(kept.outputStep, 5);
    EXPECT_DOUBLE_EQ(kept.initialStep, 0.001);
    // Typed but not entered: a run reads the field as it stands.
    bar->field(101)->setText(QStringLiteral("0.04"));
    ResultsHistory* history = vdManager_5s::Current()->History();
    ASSERT_NE(history, nullptr);
    double start = currentModelTime;
    std::size_t frames = history->FrameCount();
    frame->OnFrameCommand(1204);
    EXPECT_NEAR(currentModelTime - start, 0.04, 1e-9);
    EXPECT_DOUBLE_EQ(dynamics->params.interval, 0.04);
    EXPECT_EQ(dynamics->params.outputStep, 5);
    EXPECT_DOUBLE_EQ(dynamics->params.step, 0.001);
    // 40 steps of 1 ms: the start and every fifth step are output.
    EXPECT_EQ(history->FrameCount() - frames, 1u + 40u / 5u);
    EXPECT_EQ(shell->RunState(), 1);

    // The bar's run button: the typed 20 ms once; the command's length stays 40 ms.
    bar->field(101)->setText(QStringLiteral("20 [ms]"));
    start = currentModelTime;
    frames = history->FrameCount();
    bar->buttonAction(304)->trigger();
    EXPECT_NEAR(currentModelTime - start, 0.02, 1e-9);
    EXPECT_EQ(history->FrameCount() - frames, 1u + 20u / 5u);
    EXPECT_DOUBLE_EQ(dynamics->params.interval, 0.04);
    EXPECT_DOUBLE_EQ(vdManager_5s::Current()->GetRunFields().endTime, 0.02);

    // A refused field: no run, run state 1, the reader's message.
    bar->field(103)->setText(QStringLiteral("0"));
    start = currentModelTime;
    frames = history->FrameCount();
    const std::string before = OutputText();
    frame->OnFrameCommand(1204);
    EXPECT_EQ(currentModelTime, start);
    EXPECT_EQ(history->FrameCount(), frames);
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_NE(OutputText().find("Некорректно определен шаг вывода", before.size()), std::string::npos);

    // The fields of the project come back when the bar is built again.
    bar->Rebuild(2, true);
    EXPECT_EQ(bar->field(101)->text(), QStringLiteral("0.02"));
    EXPECT_EQ(bar->field(103)->text(), QStringLiteral("5"));
    EXPECT_EQ(bar->field(105)->text(), QStringLiteral("0.001"));
}
