/*
 * Carries out the commands of an object's context menu, each chosen by a numeric id.
 * RunObjectCommand reads the menu object and the clicked object from the menu's shared state and
 * passes both to Dispatch, which picks a handler; an id with no case of its own goes to a result
 * viewer, to a seam, or is stored as a flag value. Seams, editors and choosers are callbacks kept
 * in function-local statics, and they must be installed before the command that needs them runs. A
 * model edit such as SetFlagValue changes the object, lets the store check it, then sets the
 * modified mark and broadcasts 6038; a refusal puts the old value back.
 */
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ValueEditDialogs.h"

#include "model/core/EditingServices.h"

#include <map>

#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsVectorCommand.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/MessageLog.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "shell/MekvoraDoc.h"
#include "base/TextCodec.h"
#include "mechanics/events/dmsEvent.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "mechanics/reforms/dmsReform.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {
namespace {

// Dictionary keys, not slot numbers: the dictionary turns a key into a slot for the object's type
// and method, so one key can lie in different slots of different objects.
constexpr int kKeyWork = 3;
constexpr int kKeyFilter = 256;
constexpr int kKeyJointFreeze = 752;
// Flag values as stored in a dmsFLAG. They share one number space with the command ids that
// Dispatch passes on to SetFlagValue.
constexpr int kFlagOn = 6, kFlagOff = 7, kFrozen = 412, kFree = 413;

// The flag and the owner that SetPickedFlagValue works on. Both are borrowed pointers and stay set
// until the next SetPickedFlag; a null owner means that the flag itself is updated and checked.
dmsPassport* gPickedFlag = nullptr;
dmsPassport* gPickedOwner = nullptr;

// The map is built on the first call, so a seam can be registered at any moment, even from another
// unit's static initialiser. The accessors below work the same way.
std::map<int, CommandSeam>& Seams()
{
    static std::map<int, CommandSeam> seams;
    return seams;
}
std::function<bool(dmsPassport*)>& Editor()
{
    static std::function<bool(dmsPassport*)> editor;
    return editor;
}
ColourChooser& Chooser()
{
    static ColourChooser chooser;
    return chooser;
}
std::function<bool(const std::filesystem::path&)>& TableEditor()
{
    static std::function<bool(const std::filesystem::path&)> editor;
    return editor;
}
std::function<void()>& Rereader()
{
    static std::function<void()> reread;
    return reread;
}

// Declared ahead because the functions before its definition already fall back to it.
bool ThroughSeam(int command, dmsPassport* object);

// 10055-10057: the current view of the project's 3-D scene shows the object's vertices (0), edges (1) or
// faces (2) to pick from; without a 3-D scene the command goes through its seam, and without one it says that
// the editing needs the scene's window.
bool StartSceneEditing(dmsPassport* object, int kind)
{
    // Either step can give null: no workbench at all, or a workbench without a current view. Both
    // are treated as no open scene.
    Mekvora::Graphics::GraphicsWorkbench* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    Mekvora::Graphics::SceneView* view = workbench ? workbench->scene_views().current_view() : nullptr;
    if (!view || !object) {
        // An entry holding an empty function counts as no seam. The test is made here, not left to
        // ThroughSeam, because a missing seam must give the message about the scene window below
        // instead of the general one. Kind 2, for example, looks for seam 10057.
        if (Seams().count(10055 + kind) && Seams().at(10055 + kind))
            return ThroughSeam(10055 + kind, object);
        logUtf8Message("I: Правка в сцене идёт в окне трёхмерной сцены проекта, а оно не открыто");
        flushMessages();
        return false;
    }
    view->start_topology_selection(object, kind);
    return true;
}

std::filesystem::path ProjectFolder()
{
    vdManager_5s* manager = vdManager_5s::Current();
    const std::string project = manager ? manager->ProjectPath() : std::string();
    // A project that has no path yet is served by the process's current directory; a project at
    // /work/a/p.x gives /work/a.
    return project.empty() ? std::filesystem::current_path() : std::filesystem::path(project).parent_path();
}

// The folder a string's relative file names are read against: its enclosing model's file, else the project's.
std::filesystem::path FolderOf(dmsPassport* object)
{
    // A null object is allowed and leads to the project folder, as does a model that was not read
    // from a file.
    assembly* model = object ? object->GetAssembly(true) : nullptr;
    if (model && !model->sourcePath.empty())
        return std::filesystem::path(model->sourcePath).parent_path();
    return ProjectFolder();
}

// False means that the object is not a string naming a table file. Once the editor has run the
// result is true, whether or not the file was changed.
bool EditTableFile(dmsPassport* object)
{
    auto* text = dynamic_cast<dmsString*>(object);
    if (!text || !IsTableFileName(text->Text()))
        return false;
    const std::filesystem::path path = TableFilePath(text->Text(), FolderOf(object));
    const bool used = IsTableFileUsed(object, path);
    if (!TableEditor())
        return ThroughSeam(10025, object);
    // The file is opened under its own name: an upper-cased copy of it would not exist on this file system.
    const bool changed = TableEditor()(path);
    // The project is reread only when the file changed, some string in use refers to it, a store
    // exists and a rereader is installed. An edit of a file nobody uses leaves the model as it is.
    if (changed && used && dmsObjectStore::Current() && Rereader())
        Rereader()();
    return true;
}

SensorWindowOpener& SensorOpener()
{
    static SensorWindowOpener opener;
    return opener;
}

// The sensor list may be empty and the opener is still called, so an opener has to cope with no
// sensors. Without an opener the collected title and list are dropped and the seam gets the object
// alone.
bool OpenSensorWindow(int command, dmsPassport* object)
{
    std::string title;
    const std::vector<dmsPassport*> sensors = SensorsOfObject(object, title);
    if (command == 10027)
        title = MenuText(118) + " " + title;
    if (!SensorOpener())
        return ThroughSeam(command, object);
    return SensorOpener()(command, title, sensors);
}

std::function<bool(dmsPassport*)>& Deleter()
{
    static std::function<bool(dmsPassport*)> deleter;
    return deleter;
}

// The object travels as an integer holding its address, so it must still exist when this is
// called. Null stands for a message about no particular object, and without a shell nothing is
// sent.
void Broadcast(int message, const dmsPassport* object)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(static_cast<unsigned>(message), 0, reinterpret_cast<std::intptr_t>(object));
}

void MarkModified()
{
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

dmsObjectStore* Store() { return dmsObjectStore::Current(); }
dmsPassport* Root()
{
    dmsObjectStore* store = Store();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

// Has the store check a changed object; false means the change was refused. With no store there is
// nobody to refuse, so the answer is true and the callers keep the change.
bool Tell(dmsPassport* object, bool verify)
{
    dmsObjectStore* store = Store();
    return !store || store->VerifyChangedObject(object, verify);
}

// Names the window for the log note of ThroughSeam. An id that is not listed still gets a general
// name, so the note is never left with empty quotes.
const char* SeamName(int command)
{
    if (command >= 1057 && command <= 1076)
        return "Просмотр результатов команды";
    switch (command) {
    case 10000:
    case 10001:
    case 10002:
    case 10004: return "Связи объекта";
    case 10006: return "Редактор объекта";
    case 10015: return "Масса и инерция";
    case 10018: return "Параметры сборки";
    case 10019: return "Работа с телом";
    case 10025: return "Текстовый редактор";
    case 10026: return "Табло значений";
    case 10027: return "Монитор";
    case 10030:
    case 10031: return "Текст комментария";
    case 10038: return "Выполнение команды";
    case 10039:
    case 10040:
    case 10041: return "Графики вибрационного воздействия";
    case 10051:
    case 10052: return "Изменения геометрии";
    case 10055:
    case 10056:
    case 10057: return "Редактирование в сцене";
    case 10062: return "Формы колебаний";
    case 10063: return "Экспорт косимуляции";
    case 10064:
    case 10065: return "Плотность";
    case 1127:
    case 1183: return "Форма сборки";
    default: return "Окно команды";
    }
}

// A window not built in this program yet, or one another part opens: its seam, else a note in the log.
bool ThroughSeam(int command, dmsPassport* object)
{
    // Looked up with find, because operator[] would add an empty entry for each id asked about.
    // The second test covers a seam that was set to an empty function, which would throw when
    // called.
    auto it = Seams().find(command);
    if (it != Seams().end() && it->second)
        return it->second(command, object);
    logUtf8Message(std::string("I: Окно «") + SeamName(command) + "» пока недоступно");
    flushMessages();
    return false;
}

// A new unnamed, not internal flag object in the slot, listed just before the object and kept by the root.
dmsFLAG* CreateFlagObject(dmsPassport* object, int slot, int value)
{
    dmsObjectStore* store = Store();
    // Tested before the flag is allocated, so no flag is made without a list to hold it. This is
    // the one case that returns null, and the callers take it as a failed command.
    if (!store)
        return nullptr;
    auto* flag = new dmsFLAG(value);
    flag->ClearName(false);
    store->objectList.InsertBefore(object, flag);
    object->SetParam(slot, flag);
    if (dmsPassport* root = Root())
        root->AddChild(flag, false, true);
    return flag;
}

// Gives -1 when there is no dictionary, and the callers treat any negative slot as "this object
// has no such parameter".
int FindKey(const dmsPassport* object, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary ? dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), key) : -1;
}

// Works in two ways. With a fixed store the state of the force, motion or event is set directly
// and no flag object is touched; otherwise the state is kept as a dmsFLAG in the slot of key 3,
// which is made on demand.
bool SwitchOnOff(dmsPassport* object, bool on)
{
    dmsObjectStore* store = Store();
    if (store && store->IsFixed()) {
        bool handled = true;
        if (auto* force = dynamic_cast<dmsForceElement*>(object))
            force->SetActive(on);
        else if (auto* motion = dynamic_cast<dmsMotion*>(object))
            motion->SetEnabled(on);
        else if (auto* event = dynamic_cast<dmsEvent*>(object))
            event->SetActive(on);
        else
            handled = false;
        // Leaves before the modified mark and the broadcast, since nothing was changed for an
        // object of another class.
        if (!handled)
            return false;
        MarkModified();
        Tell(object, false);
        Broadcast(6038, object);
        return true;
    }
    const int slot = FindKey(object, kKeyWork);
    if (slot < 0)
        return false;
    const int wanted = on ? kFlagOn : kFlagOff;
    auto* flag = dynamic_cast<dmsFLAG*>(object->GetParamRaw(slot));
    // A missing flag means "on". Switching off an object without a flag creates one with 7;
    // switching it on again sets that same flag to 6 and does not remove it.
    if (flag) {
        if (flag->FlagValue() == wanted)
            return true;
        flag->ClearInternal();
        flag->SetFlag(wanted);
    } else {
        if (on)
            return true;  // on is the default: nothing to store
        flag = CreateFlagObject(object, slot, wanted);
        if (!flag)
            return false;
    }
    Tell(object, true);
    Broadcast(6038, object);
    object->Verify();
    MarkModified();
    return true;
}

// Follows the two ways of SwitchOnOff: the joint's own state in a fixed store, else a flag in the
// slot of key 752. True also covers a joint that was already in the wanted state.
bool FreezeJoint(dmsPassport* object, bool freeze)
{
    dmsObjectStore* store = Store();
    if (store && store->IsFixed()) {
        auto* joint = dynamic_cast<dmsJointConstraint*>(object);
        if (!joint)
            return false;
        joint->SetFrozen(freeze);
        Broadcast(6038, object);
        return true;
    }
    const int slot = FindKey(object, kKeyJointFreeze);
    if (slot < 0)
        return false;
    auto* flag = dynamic_cast<dmsFLAG*>(object->GetParamRaw(slot));
    if (freeze) {
        if (!flag) {
            if (!CreateFlagObject(object, slot, kFrozen))
                return false;
        } else {
            if (flag->FlagValue() == kFrozen)
                return true;
            flag->SetFlag(kFrozen);
            flag->ClearInternal();
        }
    } else {
        // A missing flag already means free, so releasing such a joint stores nothing and sends no
        // broadcast.
        if (!flag || flag->FlagValue() == kFree)
            return true;
        flag->SetFlag(kFree);
    }
    MarkModified();
    Tell(object, true);
    Broadcast(6038, object);
    return true;
}

bool SetVisibility(dmsPassport* object, bool visible)
{
    dmsImage* image = object->AsImage();
    if (!image || !image->CanChangeVisibility())
        return false;
    // The work is skipped when the object's own visibility already has the wanted value, but the
    // broadcast below goes out either way.
    if (image->OwnVisibility() != visible) {
        image->SetVisible(visible);
        image->RefreshVisibility();
        dmsObjectStore* store = Store();
        // A fixed model is not checked again; the new visibility is only refreshed and broadcast.
        if (store && !store->IsFixed())
            Tell(object, false);
        MarkModified();
    }
    Broadcast(6038, object);
    return true;
}

// Changes only the cached visibility shown in the scene. Unlike SetVisibility it leaves the
// object's own setting alone, asks for no check and does not mark the project modified.
bool SceneVisibility(dmsPassport* object, bool show)
{
    dmsImage* image = object->AsImage();
    if (!image)
        return false;
    if (image->cachedVisible != show) {
        image->cachedVisible = show;
        image->OnVisibilityChanged();
        // The object's own drawing leaves the scene or comes back, as its drawable children's do.
        if (auto* drawing = image->DrawObject())
            drawing->attach();
    }
    Broadcast(6053, nullptr);
    return true;
}

// A flag value v for the object (any command id the table does not name).
bool SetFlagValue(dmsPassport* object, int v)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return false;
    // Objects of type 1038 carry the flag themselves when their method is 113, otherwise in
    // parameter 0. They skip the dictionary search below, because the flag to change is already
    // known.
    if (object->TypeCode() == 1038) {
        dmsPassport* changed = object->MethodCode() == 113 ? object : object->GetParam(0);
        auto* flag = dynamic_cast<dmsFLAG*>(changed);
        if (!flag)
            return false;
        const int old = flag->FlagValue();
        if (old == v)
            return true;
        flag->SetFlag(v);
        // The order matters: the object is recomputed from the new flag first, and the store
        // checks it only if that succeeded.
        if (object->Update() && Tell(object, true)) {
            MarkModified();
            Broadcast(6038, object);
            return true;
        }
        // The old value goes back before the second update, so that the object is recomputed from
        // it and no result of the refused value stays behind.
        flag->SetFlag(old);
        object->Update();
        Tell(object, false);
        flushMessages();
        return false;
    }
    // 8 shows and 9 hides. Both are handled by the image and never become a flag parameter here.
    if (v == 8 || v == 9)
        return SetVisibility(object, v == 8);
    const int T = object->TypeCode(), M = object->MethodCode();
    int key = -1, slot = -1;
    // Takes the lowest key that both allows the value and has a slot in this object. A key that
    // allows the value but has no slot is passed over and the search goes on, so key and slot are
    // set together or not at all.
    for (int k = 0; k <= 2730; ++k) {
        if (!dictionary->IsFlagValueAllowedFor(T, M, k, v))
            continue;
        const int e = dictionary->FindParamByKey(T, M, k);
        if (e >= 0) {
            key = k;
            slot = e;
            break;
        }
    }
    // These refusals come before anything is changed, so there is nothing to undo. This is also
    // where an id that is neither a known command nor a usable flag value ends.
    if (key < 0 || key == 1 || v == 1 || v > 3420)
        return false;
    auto* flag = dynamic_cast<dmsFLAG*>(object->GetParamRaw(slot));
    bool created = false;
    int old = 0;
    // An existing flag is changed in place and its old value kept for the undo; a missing one is
    // created, and `created` tells the undo which of the two to reverse.
    if (flag) {
        if (flag->FlagValue() == v)
            return true;
        old = flag->FlagValue();
        flag->ClearInternal();
        flag->SetFlag(v);
    } else {
        // Without a flag the dictionary's default already applies, so asking for that default
        // succeeds without adding an object to the model.
        if (dictionary->GetFlagDefault(T, M, key) == v)
            return true;
        flag = CreateFlagObject(object, slot, v);
        if (!flag)
            return false;
        created = true;
    }
    bool ok = object->Update();
    // The filter key is left out of the store's check here, and the undo below leaves it out in
    // the same way.
    if (ok && key != kKeyFilter)
        ok = Tell(object, true);
    if (!ok) {
        flushMessages();
        // A flag made by this call is taken out of its slot, while an older one gets its previous
        // value back. Either must happen before the update, which reads the parameters again.
        if (created)
            object->SetParam(slot, nullptr);
        else
            flag->SetFlag(old);
        object->Update();
        if (key != kKeyFilter)
            Tell(object, false);
        // Only a flag made by this call is deleted, and only when nothing refers to it. It has
        // left the slot by now, so the object does not keep a pointer to it.
        if (created && !flag->HasUsers())
            if (dmsObjectStore* store = Store())
                store->DeleteObject(flag);
        // A refused value is a failure, not a success.
        return false;
    }
    // The project is marked only for an object that is not internal, in a model that is neither
    // fixed nor running and whose root lets it be edited. The broadcast goes out in any case, so
    // windows still show the new value.
    if (!object->IsInternal() && !IsModelFixedOrRunning() && RootLetsEdit(object))
        MarkModified();
    Broadcast(6038, object);
    return true;
}

// False covers an object that cannot take a colour, a missing chooser and a cancelled choice; in
// each case the image is untouched.
bool ChooseColour(dmsPassport* object)
{
    dmsImage* image = object->AsImage();
    if (!image || !image->CanChangeColor() || !Chooser())
        return false;
    const auto chosen = Chooser()(image->Color(), fromUtf8("Выберите цвет для объекта ") + FullDottedName(object));
    if (!chosen)
        return false;
    image->SetColor(*chosen);
    image->RefreshColor();
    Broadcast(6053, nullptr);
    return true;
}

// The method code a result command needs of its command object.
bool ResultCommandFits(int command, const dmsPassport& object)
{
    // Commands 1074 and 1075 accept either of two method codes; each other result command belongs
    // to exactly the one that ResultCommandMethod gives.
    const int method = object.MethodCode();
    if (command == 1074 || command == 1075)
        return method == 5557 || method == 5560;
    return method == ResultCommandMethod(command);
}

// The result viewers of the analysis commands and the applying of the values they found (1057-1076).
bool RunResultCommand(int command, dmsPassport* object)
{
    auto* analysis = dynamic_cast<dmsCommand*>(object);
    // The method code is tested as well as the class, because several command classes share these
    // ids and a viewer must not be run on another command's results.
    if (!analysis || !ResultCommandFits(command, *object))
        return false;
    // The results layer installs the viewers and the applying (with its log line and the modified mark).
    if (auto it = Seams().find(command); it != Seams().end() && it->second)
        return it->second(command, object);
    // Reached only when no seam is installed for the id, so a seam replaces the whole built-in
    // behaviour, including the applying of results.
    switch (command) {
    case 1057: return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowAmplitudeResponse", *analysis);
    case 1058: return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowPhaseResponse", *analysis);
    case 1059:
        return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowAmplitudePhaseResponse", *analysis);
    case 1060: return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowSensorGraphs", *analysis);
    case 1061: return command_viewers::RunResultViewer("dmsComBoundaryProblem::ViewResults", *analysis);
    case 1062: return command_viewers::RunResultViewer("dmsComOptimizeHookeJeeves::ViewResults", *analysis);
    case 1063: return command_viewers::RunResultViewer("dmsComOptimizeComplex::ViewResults", *analysis);
    case 1064: return command_viewers::RunResultViewer("dmsComParametricSweep::ViewFinalResults", *analysis);
    case 1066: return command_viewers::RunResultViewer("dmsComParametricSweep::ViewTrajectories", *analysis);
    case 1065: return true;  // the Monte Carlo command has no viewer of its own
    case 1069: return command_viewers::RunResultViewer("dmsComSensitivity::ViewResults", *analysis);
    case 1070: return command_viewers::RunResultViewer("dmsComSensitivityHC::ViewResults", *analysis);
    case 1071: return command_viewers::RunResultViewer("dmsComIdentification::ViewResults", *analysis);
    case 1074:
        if (auto* modes = dynamic_cast<dmsComNormalModesUser*>(analysis))
            return modes->ShowFrequencyTable();
        return false;
    case 1075: return command_viewers::RunResultViewer("dmsComNormalModes::ShowModeAnimation", *analysis);
    case 1076:
        if (auto* vibration = dynamic_cast<dmsComVibration*>(analysis))
            return vibration->ShowAmplitudeResponse();
        return false;
    case 1067:
    case 1068:
    case 1073:
        // Once: the command keeps the mark that greys the item afterwards.
        if (auto* vector = dynamic_cast<dmsVectorCommand*>(analysis))
            return vector->ResultApplied() || vector->ApplyResult();
        return false;
    case 1072:
        // As for the vector commands, a result that was already applied counts as success and is
        // not applied a second time.
        if (auto* identification = dynamic_cast<dmsComIdentification*>(analysis))
            return identification->ResultApplied() || identification->ApplyResult();
        return false;
    default: return false;
    }
}

// A resource text with the object's name in place of "@1".
std::string TextWithName(int id, const std::string& name)
{
    // Only the first "@1" is replaced, and a text without it comes back unchanged. "Remove @1?"
    // with the name Arm.Pin gives "Remove Arm.Pin?".
    std::string text = MenuText(id);
    if (const std::size_t at = text.find("@1"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// The project document's deletion of an object, with notification.
bool DeleteThroughDocument(dmsPassport* object)
{
    // The document is found through the shell by the current manager. If any of the three is
    // missing, nothing is deleted and the result is false.
    vdShell_0E* shell = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    MekvoraDoc* document = shell && manager ? shell->FindDocument(manager) : nullptr;
    return document && document->DeleteObject(object, true);
}

// 10051 turns a CAD solid or structure into a mass-inertia element that takes its place; 10052 takes the
// object out of the CAD data and the model. Both ask first.
bool ModifyCadData(int command, dmsPassport* object)
{
    // The object's own test is asked again here, before the question is shown, so a command that
    // cannot be done never asks the user to confirm it.
    auto* modification = dynamic_cast<CAD_DataModification*>(object);
    if (!modification || !(command == 10051 ? modification->CanConvertToMIP() : modification->IsModifiable()))
        return false;
    const std::string name = FullDottedName(object);
    if (!Frame().AskYesNo(TextWithName(command == 10051 ? 490 : 20, name)))
        return false;
    // Removal from the CAD data comes first, while the object still exists. The menu's pointers
    // are then cleared before the deletion, so that they do not outlive the object.
    if (command == 10052) {
        modification->RemoveFromDocument();
        ClearMenuObjects();
        DeleteThroughDocument(object);
        Frame().RefreshProjectDisplay();
        Broadcast(6053, nullptr);
        return true;
    }
    dmsPassport* element = modification->ConvertToMIP();
    // When no element was made the original stays in the model and the user is told so. The result
    // is still true: the command was carried out and answered.
    if (!element) {
        Frame().ShowMessageBox(TextWithName(513, name), 0x40, 0);
        Broadcast(6038, Root());
        return true;
    }
    // The element already exists at this point, so the original can go. The final broadcast names
    // the element, as the deleted object can no longer be named.
    ClearMenuObjects();
    DeleteThroughDocument(object);
    Frame().RefreshProjectDisplay();
    Broadcast(6053, nullptr);
    Broadcast(6038, element);
    return true;
}

// 10038: the command runs through the frame, its progress shown from the start.
bool RunCommandObject(dmsPassport* object)
{
    auto* analysis = dynamic_cast<dmsCommand*>(object);
    vdShell_0E* shell = vdShell_0E::Instance();
    // The menu objects are cleared on this path only; when the command does run they are left for
    // RunObjectCommand to handle.
    if (!analysis || !shell) {
        ClearMenuObjects();
        return false;
    }
    ResetProgressWindow();
    return shell->RunCommand(*analysis, object->MethodCode());
}

bool Dispatch(int command, dmsPassport* object, dmsPassport* clicked)
{
    // Two objects are in play: `object` is what the menu stands for, and P is what was actually
    // clicked, for instance a reference to it. Binding, deleting, editing and the parameter state
    // act on P, whereas switching, freezing, visibility and flag values act on `object`.
    dmsPassport* P = clicked ? clicked : object;
    switch (command) {
    // These ids need no action and count as done; without the cases they would fall through to the
    // seam or to SetFlagValue.
    case 0:
    case 10016:
    case 10017:
    case 10029: return true;
    case 10009:
    case 10010: return SwitchOnOff(object, command == 10009);
    case 10011:
    case 10012: return FreezeJoint(object, command == 10011);
    case 10013:
        if (auto* joint = dynamic_cast<dmsJoint*>(object)) {
            joint->SetActive(false);
            Broadcast(6038, object);
            return true;
        }
        return false;
    case 10014:
        if (auto* reform = dynamic_cast<dmsReform*>(object)) {
            // A reform that fails shows its messages but still returns true, because the result
            // says that the command was handled, not that the reform succeeded.
            if (!reform->Perform())
                flushMessages();
            return true;
        }
        return false;
    case 10020:
    case 10021: return SceneVisibility(object, command == 10021);
    case 10022:
    case 10028:
        if (vdShell_0E* shell = vdShell_0E::Instance();
            shell && shell->CanEditModel() && P->IsAssemblyParameter() && P->Partner()) {
            // The mark and the message follow only a binding that was really cleared. The case
            // returns true regardless, even when there was no binding to clear.
            if (dmsPassport::ClearBinding(P, true)) {
                MarkModified();
                if (vdShell_0E* s = vdShell_0E::Instance())
                    s->BroadcastPost(6038, 0, P);
            }
        }
        return true;
    case 10023: Broadcast(6040, P); return true;
    case 10024: {
        if (!Deleter())
            return ThroughSeam(command, P);
        // After a deletion P must not be used again, so the menu pointers are dropped at once. A
        // refused deletion leaves them in place.
        const bool deleted = Deleter()(P);
        if (deleted)
            ClearMenuObjects();
        return deleted;
    }
    case 10006:
        // A value object with a native edit dialog of its own is edited there.
        if (ValueEditDialog dialog = GetValueEditDialog()) {
            // `handled` and not the return value decides whether to go on. A dialog that was
            // cancelled gives handled true and changed false, and the general editor must not open
            // after it.
            bool handled = false;
            const bool changed = dialog(P, handled);
            if (handled)
                return changed;
        }
        // The order is the value dialog, then the installed editor, then the seam; each is tried
        // only if the one before did not take the object.
        if (Editor())
            return Editor()(P);
        return ThroughSeam(command, P);
    case 10053: return ChooseColour(object);
    case 10035: return EditObjectColour(object);
    case 10036: return NewColourObject(object, methodcode::DEFINE);
    case 10037: return NewColourObject(object, methodcode::COLOR_RGB);
    case 10025: return EditTableFile(object);
    case 10026:
    case 10027: return OpenSensorWindow(command, object);
    case 10008: {
        // Asked before either direction of the switch, so a locked model neither loses nor gains a
        // formal parameter.
        if (!RootLetsEdit(P))
            return false;
        bool ok;
        // The command is a toggle: a formal parameter is unbound, anything else is declared as
        // one. Only the declaring can be refused, and then neither mark nor broadcast follows.
        if (P->IsAssemblyParameter()) {
            P->Unbind();
            ok = true;
        } else {
            ok = P->DeclareParameter(true);
            if (!ok)
                flushMessages();
        }
        if (ok) {
            MarkModified();
            Broadcast(6038, P);
        }
        return ok;
    }
    case 10038: return RunCommandObject(object);
    case 10055:
    case 10056:
    case 10057: return StartSceneEditing(object, command - 10055);
    case 10051:
    case 10052: return ModifyCadData(command, object);
    case 1104: {
        vdManager_5s* manager = vdManager_5s::Current();
        if (!manager)
            return false;
        const bool saved = manager->SaveProject(false);
        if (!saved)
            flushMessages();
        return saved;
    }
    case 1105:
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            return DispatchFrameCommand(*frame, command);
        return false;
    default: break;
    }
    if (command >= 1057 && command <= 1076)
        return RunResultCommand(command, object);
    // Sorts the ids that had no case above. 10030 lies in the window range and goes to its seam,
    // while 412 is in no range and is stored as a flag value. A new window command outside these
    // ranges has to be added here, or it would be taken for a flag value.
    const bool windowCommand = (command >= 1057 && command <= 1076) || (command >= 10000 && command <= 10065) ||
                               command == 1104 || command == 1105 || command == 1127 || command == 1183;
    if (windowCommand)
        return ThroughSeam(command, object);
    return SetFlagValue(object, command);
}

}  // namespace

// Works on the text of the path alone and does not look at the disk, so the file need not exist.
// The name sub/../a.txt in folder /p gives /p/a.txt; an absolute name ignores the folder.
std::filesystem::path TableFilePath(const std::string& name, const std::filesystem::path& folder)
{
    std::filesystem::path path(name);
    if (!path.is_absolute())
        path = folder / path;
    return path.lexically_normal();
}

// True when the string itself has users, or when another string with users leads to the same file.
// Null and a missing store give false.
bool IsTableFileUsed(dmsPassport* text, const std::filesystem::path& path)
{
    if (!text)
        return false;
    if (text->HasUsers())
        return true;
    dmsObjectStore* store = Store();
    if (!store)
        return false;
    for (dmsPassport* listed : store->objectList.Objects()) {
        auto* other = dynamic_cast<dmsString*>(listed);
        if (!other || listed == text || !listed->HasUsers())
            continue;
        const std::string name = other->Text();
        if (name.empty() || !IsTableFileName(name))
            continue;
        // Each string is resolved against its own model's folder, so equal names in different
        // folders stay different files. The comparison relies on TableFilePath having normalised
        // both sides.
        if (TableFilePath(name, FolderOf(listed)) == path)
            return true;
    }
    return false;
}

// An empty function is allowed here and in the setters below: it takes the callback away, and the
// commands fall back to what they do without one.
void SetTableFileEditor(std::function<bool(const std::filesystem::path&)> editor) { TableEditor() = std::move(editor); }
void SetProjectRereader(std::function<void()> reread) { Rereader() = std::move(reread); }

void SetSensorWindowOpener(SensorWindowOpener opener) { SensorOpener() = std::move(opener); }

std::vector<dmsPassport*> SensorsOfObject(dmsPassport* object, std::string& titlePart)
{
    std::vector<dmsPassport*> sensors;
    // Cleared first, so the early returns give an empty title and not what the caller had in the
    // string.
    titlePart.clear();
    if (!object)
        return sensors;
    dmsPassport* target = object->GetTarget();
    // A single sensor is returned as the object passed in, not its target, and the title carries
    // that object's own name, so a reference is shown under the name the user knows.
    if (target->TypeCode() == 1015 || (target->TypeCode() == 1021 && target->UpdateLevel() != 0)) {
        sensors.push_back(object);
        titlePart = " - " + FullDottedName(object);
        return sensors;
    }
    // This type yields neither sensors nor a title.
    if (target->TypeCode() == 1027)
        return sensors;
    titlePart = MenuText(192) + " " + FullDottedName(target);
    // Only direct children are searched; sensors deeper in the tree are not collected.
    for (dmsPassport* child : target->GetChildren())
        if (child && child->TypeCode() == 1015 && !child->IsVerified())
            sensors.push_back(child);
    return sensors;
}

void SetCommandSeam(int command, CommandSeam seam) { Seams()[command] = std::move(seam); }
void SetObjectEditor(std::function<bool(dmsPassport*)> editor) { Editor() = std::move(editor); }
void SetColourChooser(ColourChooser chooser) { Chooser() = std::move(chooser); }
void SetObjectDeleter(std::function<bool(dmsPassport*)> deleter) { Deleter() = std::move(deleter); }

bool RunObjectCommand(int command)
{
    dmsPassport* object = MenuObject();
    if (!object)
        return false;
    dmsPassport* clicked = ClickedObject();
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell)
        shell->BeginWaitCursor();
    // Dispatch may delete the object and clear the menu state, so `object` and `clicked` are not
    // used after this call. The menu object is read anew below and not taken from the local copy.
    const bool result = Dispatch(command, object, clicked);
    if (shell)
        shell->EndWaitCursor();
    // The clicked object is done with; the menu object stays until the menu's owner clears both.
    SetMenuObjects(MenuObject(), nullptr);
    return result;
}

bool RunObjectCommandFor(int command, dmsPassport* object)
{
    if (!object)
        return false;
    dmsPassport* savedMenu = MenuObject();
    dmsPassport* savedClicked = ClickedObject();
    // An object of type 1040 stands for itself in the menu; any other is replaced by its target,
    // while the object as given becomes the clicked one. This gives Dispatch the same pair as a
    // click would.
    SetMenuObjects(object->TypeCode() == 1040 ? object : object->GetTarget(), object);
    const bool result = RunObjectCommand(command);
    // Puts the caller's menu state back, so a command started from elsewhere does not disturb a
    // menu that is still open.
    SetMenuObjects(savedMenu, savedClicked);
    return result;
}

dmsPassport* SelectCommandTarget(dmsPassport* object, bool preferClicked)
{
    // The clicked object is taken only when it is asked for and there is one; otherwise the
    // argument comes back, which may be null.
    return preferClicked && ClickedObject() ? ClickedObject() : object;
}

void SetPickedFlag(dmsPassport* flag, dmsPassport* owner)
{
    gPickedFlag = flag;
    gPickedOwner = owner;
}

// True only when a new value was accepted. A value equal to the present one gives false here,
// unlike SetFlagValue, where it counts as success.
bool SetPickedFlagValue(int value)
{
    auto* flag = dynamic_cast<dmsFLAG*>(gPickedFlag);
    if (!flag || flag->FlagValue() == value)
        return false;
    const int old = flag->FlagValue();
    // Remembered because the next step removes the internal state, and a refusal has to restore it
    // together with the value.
    const bool wasInternal = flag->IsInternal();
    flag->ClearInternal();
    flag->SetFlag(value);
    dmsPassport* owner = gPickedOwner ? gPickedOwner : flag;
    if (owner->Update() && Tell(owner, true)) {
        MarkModified();
        Broadcast(6038, owner);
        return true;
    }
    // Value and internal state are both restored before the owner is updated, so that the update
    // and the check see the flag exactly as it was.
    flag->SetFlag(old);
    if (wasInternal)
        flag->MarkInternal();
    owner->Update();
    Tell(owner, false);
    flushMessages();
    return false;
}

std::map<int, std::function<bool(dmsPassport*)>>& OwnClassTests()
{
    static std::map<int, std::function<bool(dmsPassport*)>> tests;
    return tests;
}

void SetCommandClassTest(int command, std::function<bool(dmsPassport*)> test)
{
    // An empty test removes the entry, which brings the built-in answer back. Stored as it is, it
    // would be found by CommandClassTest and throw when called.
    if (test)
        OwnClassTests()[command] = std::move(test);
    else
        OwnClassTests().erase(command);
}

bool CommandClassTest(dmsPassport* object, int command)
{
    if (!object)
        return false;
    // An installed test has the last word: its answer is returned even where a built-in test for
    // the same command exists below.
    if (auto it = OwnClassTests().find(command); it != OwnClassTests().end())
        return it->second(object);
    // An object of another class drops out of this block to the switch, which has no case for
    // these ids and answers false.
    if (command >= 1057 && command <= 1060)
        if (auto* c = dynamic_cast<dmsComNonlinearVibration*>(object))
            return c->HasResults();
    switch (command) {
    // One test serves all these commands because it goes through their common base
    // dmsVectorCommand, so a class derived from it needs no case of its own.
    case 1061:
    case 1062:
    case 1063:
    case 1067:
    case 1068:
    case 1073:
        if (auto* c = dynamic_cast<dmsVectorCommand*>(object))
            return c->HasCurrentResult();
        return false;
    case 1064:
        if (auto* c = dynamic_cast<dmsComParametricSweep*>(object))
            return c->HasResults();
        return false;
    case 1066:
        if (auto* c = dynamic_cast<dmsComParametricSweep*>(object))
            return c->HasTrajectories();
        return false;
    case 1069:
        if (auto* c = dynamic_cast<dmsComSensitivity*>(object))
            return c->HasResults();
        return false;
    case 1070:
        if (auto* c = dynamic_cast<dmsComSensitivityHC*>(object))
            return c->HasResults();
        return false;
    case 1071:
    case 1072:
        if (auto* c = dynamic_cast<dmsComIdentification*>(object))
            return c->HasCurrentResult();
        return false;
    case 1074:
    case 1075:
        if (auto* c = dynamic_cast<dmsComNormalModesUser*>(object))
            return c->HasResults();
        return false;
    case 1076:
        if (auto* c = dynamic_cast<dmsComVibration*>(object))
            return c->HasResults();
        return false;
    case 10051:
        if (auto* c = dynamic_cast<CAD_DataModification*>(object))
            return c->CanConvertToMIP();
        return false;
    case 10052:
        if (auto* c = dynamic_cast<CAD_DataModification*>(object))
            return c->IsModifiable();
        return false;
    // An id without a test is answered with false. This includes 1065, which RunResultCommand
    // accepts but which has no viewer.
    default: return false;
    }
}

}  // namespace objmenu
