#include "shell/ProgramSetup.h"

#include <memory>
#include <string>
#include <utility>

#include "cosim/objects/dmsCosimulation.h"
#include "cosim/ui/CosimWaitBoxQt.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/SettingsFile.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "mechanics/MechanicsFamilies.h"
#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComDynamics.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/FlexibleSoilElement.h"
#include "contact/elements/SoilElements.h"
#include "contact/elements/SurfaceElements.h"
#include "model/core/StartupWiring.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/library/ModelLibrary.h"
#include "project/ProjectArchiveFile.h"
#include "project/ProjectFilePath.h"
#include "project/ProjectFolder.h"
#include "model/sources/ModelSource.h"
#include "project/PathText.h"
#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/project/ProjectDialogs.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/cosim/CosimDialogs.h"
#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"
#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/settings/RangeListDialog.h"
#include "shell/BatchRun.h"
#include "shell/FrameProjects.h"
#include "shell/CommandLine.h"
#include "shell/desktop/Desktop.h"
#include "shell/ShellRunServices.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/NotepadHost.h"
#include "shell/platform/WindowedStart.h"
#include "shell/bars/FramePanels.h"
#include "shell/files/FileTypes.h"
#include "shell/files/FilesCommands.h"
#include "project/ui/AssemblyForms.h"
#include "project/ui/StandardModelChooser.h"
#include "shell/journal/JournalCommands.h"
#include "shell/results/ResultCommands.h"
#include "shell/results/SpectrumDialogs.h"
#include "shell/journal/TextDialogs.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/CommandStarters.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/MassDialogCommands.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/SweptPlaneElements.h"
#include "contact/elements/GroovePipeElements.h"
#include "contact/elements/MultibodyElement.h"
#include "tire/ElementClasses.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireRoad.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/ui/ModeShapeView.h"
#include "flexbody/ui/dlgFlexBodyImport.h"
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "contact/domains/ContactManifold.h"

namespace {

void installDictionaryHooks(const vdShell_0E& frame)
{
    dmsFrameHooks hooks;
    hooks.loadResourceString = [&frame](int32_t id) { return frame.LoadResourceString(id); };
    hooks.isDesktopOpen = [&frame] { return frame.IsDesktopOpen(); };
    dmsDictionary::SetFrameHooks(std::move(hooks));
}

}  // namespace

void InstallProgramModel(const vdShell_0E& frame, ShellRunServices& runServices)
{
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    InstallContactTireAndSoilClasses();
    // The co-simulation objects and the wrappers of generated model libraries; their waiting box
    // when the frame is open.
    InstallCosimulation();
    InstallCosimWaitBoxQt();
    vd::window::installCosimulationDialogs();
    vd::window::InstallNativeCallbacks();
    notepad::InstallEditorCommands();
    // The pair evaluation's teams fit the processors the machine's other programs leave free.
    Mekvora::Contact::AdaptEvaluationThreadsToLoad();
    BuildDictionary(false);
    installDictionaryHooks(frame);
    InstallObjectCoreHooks();
    // Before the first store: each store makes its kernel session through the factory.
    ru::install_kernel_session_factory();
    InstallPackedProjectSources();
    // Runs reach the current project manager through these. The end of a session of the windows takes them
    // away: each frame made takes them again, or a later session in the same process would run its calculations
    // on the headless services (no typed run length, no frame recorded: a long run ended at once).
    SetRunServices(&runServices);
    AddFrameExtension([services = &runServices] { SetRunServices(services); });
    InstallModelLibraryLookups();
}

void InstallProgramWindows()
{
    vdbars::AddFramePanelsAtStart();
    vd::window::InstallFlexBodyImportCommand();
    // The settings, unit, filter, mass-inertia and density dialogs behind their commands.
    vd::window::InstallProjectDialogs();
    // The import wizard animates the modes it offers in its own drawing.
    Mekvora::FlexBody::SetModeShapeViewFactory(
        [](dmsFlexBody& body) { return std::make_unique<Mekvora::Graphics::ShapeVisualization>(&body); });
    InstallFilesCommands();
    InstallFilesStart();
    vdmon::InstallMonitorCommands();
    vdmon::InstallFunctionMonitorCommands();
    vdresp::InstallSpectrumCommands();
    vdjournal::InstallJournalCommands();
    vdresults::InstallResultCommands();
    objmenu::InstallObjectMenuCommands();
    vddesk::InstallDesktopCommands();
    // The command dialogs built so far edit their command classes.
    for (const auto& [commandClass, factory] : vd::window::commandDialogFactories())
        command_editors::RegisterCommandEditor(commandClass, factory);
    vd::window::setResultFileChooser(&vd::window::chooseResultFile);
    // The commands menu's new commands and co-simulations, the dynamics command's editor, the list of
    // every co-simulation and the standard models of the library.
    objmenu::InstallCommandStarters();
    objmenu::SetCosimulationListOpener([](int methodCode) { vd::window::openCosimulationList(methodCode); });
    objmenu::SetStandardModelChooser([](bool projectOpen, bool& asNewProject) {
        auto* chooser = new vd::window::StandardModelChooser(projectOpen, vd::window::frameWidget());
        std::string path;
        if (vdwin::runModal(*chooser) == QDialog::Accepted && !chooser->selectedPath.isEmpty()) {
            path = fromUtf8(chooser->selectedPath.toStdString());
            asNewProject = chooser->viewOnly;
        }
        chooser->setParent(nullptr);
        chooser->deleteLater();
        return path;
    });
    // The list objects' Edit opens the list dialogs.
    vd::window::installListDialogs();
    // The unit menu of model text (F3, and '[', Space, '/' while a unit is typed in brackets).
    objmenu::InstallUnitMenuHooks(legacy::editControlHooks().isUnitMenuKey, legacy::editControlHooks().showUnitMenu);
    // A right click on a name in model text opens its object's menu.
    legacy::editControlHooks().showObjectPopupMenu = [](QPlainTextEdit*, dmsPassport* object, const char* owner) {
        objmenu::ShowObjectPopupMenu(object, owner ? owner : "");
    };
    // The comment dialogs and the mass properties of the object commands.
    vddesk::SetTextDialog([](dmsPassport* object) {
        vdjournal::RunRemarkDialog({object, true}, vd::window::frameWidget());
    });
    objmenu::SetCommandSeam(10030, [](int, dmsPassport* object) {
        return object && vdjournal::RunRemarkDialog({object, true}, vd::window::frameWidget());
    });
    objmenu::SetCommandSeam(10031, [](int, dmsPassport* object) {
        return object && object->TypeCode() == typecode::ASSEMBLY &&
               vdjournal::RunRemarkDialog({object, false}, vd::window::frameWidget());
    });
    // An assembly's own parameter forms from its object menu.
    objmenu::SetCommandClassTest(1127, [](dmsPassport* object) {
        auto* model = dynamic_cast<assembly*>(object);
        return model && vd::window::hasEditForm(model);
    });
    for (int command : {1127, 1183})
        objmenu::SetCommandSeam(command, [](int id, dmsPassport* object) {
            auto* model = dynamic_cast<assembly*>(object);
            return model && (id == 1127 ? vd::window::openEditForm(model) : vd::window::openCalcForm(model)) != nullptr;
        });
    objmenu::SetCommandSeam(10015, [](int, dmsPassport* object) {
        vdtree::ShellViewMIC(object);
        return true;
    });
}
