/*
 * Decides whether a command id may be offered or carried out for a model object.
 * IsCommandAvailable rejects forbidden pairs of type and command, packs the object's codes and a
 * snapshot of the program's state into one Query, and passes it by command id to a small rule,
 * which may also read the object, the dictionary or the current store. Some rules put the last
 * question to an installed class test. That test and an optional replacement for the state
 * snapshot are kept in function-local statics, filled through their setters. Text and object
 * helpers that the rules draw on stand beside them.
 */
#include "shell/objmenu/CommandAvailability.h"

#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/EditingServices.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectMenuTables.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

dmsPassport* ClickedObject();  // ObjectMenuBuilder.cpp

namespace {

// A function-local static exists from the first call on, even when that call comes from another
// file's static initialisation. While it is empty, the state is read from the running program.
std::function<AvailabilityState()>& StateSource()
{
    static std::function<AvailabilityState()> source;
    return source;
}

ClassTest& ClassTestHook()
{
    static ClassTest test;
    return test;
}

// With no test installed the answer is no, so a rule that ends in this question stays closed until
// SetClassTest has been called.
bool AskClassTest(dmsPassport* object, int command)
{
    const ClassTest& test = ClassTestHook();
    return test && test(object, command);
}

// keyWORK, keyCOLOR, keyJOINT_FREEZE
constexpr int kKeyWork = 3;
constexpr int kKeyColor = 7;
constexpr int kKeyJointFreeze = 752;

// The object must not be null. A missing dictionary gives -1, which callers treat like a class
// without the key.
int FindKey(const dmsPassport* object, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary ? dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), key) : -1;
}

bool IsDrawable(const dmsPassport* object) { return object->IsKindOf(2); }

// A SCALAR parameter slot would take the object.
bool FitsScalarSlot(dmsPassport* object)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary && dictionary->IsCompatible(1021, object->TypeCode(), object);
}

// True only for an internal list with at least one element whose first element is null or of a
// type the dictionary does not know. Elements count from 1, so the count test must come before the
// access. Without a dictionary the first element counts as unknown.
bool ListBeginsWithUnknownType(dmsPassport* object)
{
    auto* list = dynamic_cast<dmsObjList*>(object);
    if (!list || !object->IsInternal() || list->ElementCount() < 1)
        return false;
    dmsPassport* first = list->TargetElement(1);
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return !first || !dictionary || !dictionary->IsTypeCode(first->TypeCode());
}

bool HasUnverifiedSensorChild(dmsPassport* object)
{
    for (dmsPassport* child : object->GetChildren())
        if (child && child->TypeCode() == 1015 && !child->IsVerified())
            return true;
    return false;
}

// Pairs a result command with the method its command object must have, for example 1061 and 1073
// with 5567. It gives 0 for 1074 and 1075, so a caller has to settle those two before comparing,
// or an object with method 0 would match.
std::int32_t ViewerMethod(int command)
{
    switch (command) {
    case 1057:
    case 1058:
    case 1059:
    case 1060: return 5559;
    case 1061:
    case 1073: return 5567;
    case 1062:
    case 1067: return 5565;
    case 1063:
    case 1068: return 5566;
    case 1064:
    case 1066: return 5563;
    case 1065: return 5564;
    case 1069: return 5574;
    case 1070: return 5576;
    case 1071:
    case 1072: return 5575;
    case 1076: return 5558;
    default: return 0;
    }
}

}  // namespace

std::int32_t ResultCommandMethod(int command) { return ViewerMethod(command); }

void SetAvailabilityStateSource(std::function<AvailabilityState()> source) { StateSource() = std::move(source); }
void SetClassTest(ClassTest test) { ClassTestHook() = std::move(test); }

AvailabilityState CurrentAvailabilityState()
{
    // An installed source replaces the snapshot as a whole; nothing is then read from the program.
    if (StateSource())
        return StateSource()();
    AvailabilityState state;
    state.fixedOrRunning = IsModelFixedOrRunning();
    state.modalActive = IsModalActive();
    // Without a shell the defaults of the record stand: the model editable, run state 0, no
    // results view and menu command 1311 enabled.
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        state.canEditModel = shell->CanEditModel();
        state.runState = shell->RunState();
        state.frameLocked = shell->locked;
        state.resultsView = shell->ProjectMode() == 4;
        state.frameMenu1311Enabled = shell->IsCommandEnabled(1311);
    }
    if (dmsObjectStore* store = dmsObjectStore::Current())
        state.storeFixed = store->IsFixed();
    state.desktopLast = Frame().DesktopLastObject();
    state.clickedObject = ClickedObject();
    return state;
}

// Splits at the last occurrence only: "car.v2.tbl" with '.' gives "tbl", while "car." comes back
// whole.
std::string KeepAfterLast(std::string_view text, char character)
{
    const std::size_t at = text.rfind(character);
    if (at == std::string_view::npos || at + 1 == text.size())
        return std::string(text);
    return std::string(text.substr(at + 1));
}

std::string ToLowerCp1251(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // A plain char may be signed, and a Cyrillic byte such as 0xC0 would then be negative and
        // miss the range tests.
        const auto u = static_cast<unsigned char>(c);
        // The capitals 0xC0-0xDF lie exactly 32 below their small letters, so 0xC0 becomes 0xE0.
        // The letter at 0xA8 lies outside that block and needs its own branch.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF))
            c = static_cast<char>(u + 32);
        else if (u == 0xA8)
            c = static_cast<char>(0xB8);
    }
    return out;
}

std::string ToUpperCp1251(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // No upper bound is needed, since a byte ends at 0xFF. Letters outside these ranges and
        // 0xB8 pass through unchanged.
        if ((u >= 'a' && u <= 'z') || u >= 0xE0)
            c = static_cast<char>(u - 32);
        else if (u == 0xB8)
            c = static_cast<char>(0xA8);
    }
    return out;
}

bool IsTableFileName(std::string_view name)
{
    // The last dot decides: "Road.TBL" is a table file, "road.tbl.txt" is not.
    const std::size_t dot = name.rfind('.');
    // The dot must be neither the first nor the last character.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return false;
    // The dot test above is needed because KeepAfterLast returns the whole text when it finds no
    // usable dot; a file named just "tbl" would otherwise pass.
    const std::string extension = ToLowerCp1251(KeepAfterLast(name, '.'));
    return extension == "tbl" || extension == "tb2";
}

// Counts the object's users of type 1027; null entries are skipped and a null object gives 0. The
// rules compare the result with 1, so membership of a single group does not block a command.
int CountContainingGroups(const dmsPassport* object)
{
    if (!object)
        return 0;
    int n = 0;
    for (const dmsPassport* user : object->Users())
        if (user && user->TypeCode() == 1027)
            ++n;
    return n;
}

// Accepts null. The root is tested only for being there; the answer itself comes from the object's
// IsEditable.
bool RootLetsEdit(const dmsPassport* object)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return object && store && store->Root() && object->IsEditable(0);
}

int KeyFlagValue(dmsPassport* object, int key)
{
    const int slot = FindKey(object, key);
    if (slot < 0)
        return -1;
    dmsPassport* flag = object->GetParamRaw(slot);
    // The cast gives null both for an empty slot and for a slot holding something other than a
    // flag, so both read as 0.
    auto* holder = dynamic_cast<dmsFlagHolder*>(flag);
    return holder ? holder->FlagValue() : 0;
}

// Takes a new snapshot on each call. A caller asking about many commands at once can take the
// state once and use the overload with four parameters.
bool IsCommandAvailable(int command, dmsPassport* object, bool fromMenu)
{
    return IsCommandAvailable(command, object, fromMenu, CurrentAvailabilityState());
}

namespace {

// What one availability question is decided on, in the rules' short names: the object's type and method (T, M),
// whether the model is fixed or a command runs (F), results are shown (V), the model may be edited (E), the text
// editor holds the model (N), the object is the desktop's last (D) or sits in more than one group (G), and the
// object the command acts on (P: the clicked one of a menu).
struct Query {
    // Each rule unpacks this struct by position in a structured binding, so adding, removing or
    // reordering a field means changing the binding in every rule. A swap of two fields of the
    // same type would still compile.
    int command;
    dmsPassport* object;
    // Only a reference: the state must outlive the query, which holds because a query lives no
    // longer than one IsCommandAvailable call.
    const AvailabilityState& s;
    int T, M;
    bool F, V, E, N, D, G;
    dmsPassport* P;
};

Query MakeQuery(int command, dmsPassport* object, bool fromMenu, const AvailabilityState& s)
{
    // A null object reads as type 1 and method 0, so rules may compare T and M before any null
    // test. P is the clicked object only for a question from a menu with something clicked;
    // otherwise it equals object.
    return {command,
            object,
            s,
            object ? object->TypeCode() : 1,
            object ? object->MethodCode() : 0,
            s.fixedOrRunning,
            s.resultsView,
            s.canEditModel,
            s.notepadHoldsModel,
            object && object == s.desktopLast,
            CountContainingGroups(object) > 1,
            (fromMenu && s.clickedObject) ? s.clickedObject : object};
}

// The viewers of a command's results (1057-1076): while the model is fixed, on a command object of the viewer's
// method.
bool ResultViewerAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!F || !object)
        return false;
    // Refused outright, although ViewerMethod still names 5564 for this command.
    if (command == 1065)
        return false;
    // These two serve two methods and have 0 in ViewerMethod, so they are decided before the
    // comparison below.
    if (command == 1074 || command == 1075)
        return (M == 5557 || M == 5560) && AskClassTest(object, command);
    return M == ViewerMethod(command) && AskClassTest(object, command);
}

// The object editor: on the clicked object, which must be one the editor can show.
bool ObjectEditorAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    // With a fixed store the editor stays reachable only in the results view or in run state 1.
    if (s.storeFixed && !V && s.runState != 1)
        return false;
    // The query's G counts the groups of object, which may differ from P, so they are counted
    // again for P.
    if (!P || CountContainingGroups(P) > 1)
        return false;
    const int t = P->TypeCode();
    // While editing is allowed, a 1038 object needs only a name and skips the dictionary tests
    // below.
    if (t == 1038 && E)
        return !P->IsUnnamed();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // A class the dictionary has no caption for has no editor; a class without a keyword of its own (a scalar
    // or a sensor given by its value) has one.
    if ((t == 1038 || t <= 1054) && dictionary && dictionary->GetClassTextId(t, P->MethodCode()) == 5005)
        return false;
    if (!E)
        return false;
    // Of the types that would fit a scalar slot, only these four have the editor.
    if (t != 1015 && t != 1020 && t != 1021 && t != 1040 && FitsScalarSlot(P))
        return false;
    // The store is tested again because the first test lets a fixed store through in the results
    // view and in run state 1.
    if (t == 1801)
        return !P->IsInternal() && !s.storeFixed;
    if (t == 1026)
        return RootLetsEdit(P);
    if (t == 1041 && P->IsInternal())
        return !ListBeginsWithUnknownType(P);
    return true;
}

// Switching the object's work on (10009) or off (10010).
bool WorkSwitchAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    // The null test must come first, since FindKey reads the object's codes.
    if (!object || N || D || G || FindKey(object, kKeyWork) < 0)
        return false;
    if (F) {
        if (V)
            return false;
        // With the model fixed, the present state decides which of the two commands is open. An
        // active force can only be switched off, an inactive one only on.
        const bool on = command == 10009;
        switch (T) {
        case 1003:
        case 1013: return false;
        case 1014: {
            auto* force = dynamic_cast<dmsForceElement*>(object);
            return force && (on ? !force->IsActive() : force->IsActive());
        }
        case 1017:
        case 1018:
        case 1032: return AskClassTest(object, command);
        default: {
            // Flag value 6 closes switching on and 7 closes switching off. Any other value, such
            // as 0 for an empty slot, leaves both open.
            const int v = KeyFlagValue(object, kKeyWork);
            return on ? v != 6 : v != 7;
        }
        }
    }
    // With the model not fixed the present state is not looked at; both commands depend only on
    // whether the object can be edited.
    return !object->IsInternal() && RootLetsEdit(object);
}

// Freezing (10011) or releasing (10012) a joint.
bool JointFreezeAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!object || N || D)
        return false;
    if (F) {
        auto* joint = dynamic_cast<dmsJointConstraint*>(object);
        if (!joint || V)
            return false;
        // Only the command that would change the joint's state is open: a frozen joint can be
        // released but not frozen again.
        return command == 10011 ? !joint->IsFrozen() : joint->IsFrozen();
    }
    // Groups, the key and the internal mark count only while the model is not fixed.
    if (G || FindKey(object, kKeyJointFreeze) < 0 || object->IsInternal())
        return false;
    return RootLetsEdit(object);
}

// The assembly's parameters: the frame's own assembly, or one with a form while the model may be edited.
bool AssemblyParametersAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (T != 1002)
        return false;
    // Passes before the editing conditions, so the frame's own assembly keeps this command while
    // the model is locked. A null object cannot match a null frameAssembly here, since its type
    // reads as 1.
    if (object == s.frameAssembly)
        return true;
    if (!E || s.frameLocked || s.bodyWorkerDialogs || s.modalActive || N)
        return false;
    return HasAssemblyForm(object, false) && object->GetOwner() && !G;
}

// Picking the object for a window or the desktop that waits for one.
bool PickAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!P)
        return false;
    // An open body worker dialog hands the whole decision to the class test; none of the
    // conditions below apply.
    if (s.bodyWorkerDialogs > 0)
        return AskClassTest(P, command);
    if (!s.modalActive && !s.pickRequest)
        return false;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // 1048 means that no type button is pressed, so any type may be picked. The type filter also
    // falls away without a dictionary.
    if (s.pressedType != 1048 && dictionary && !dictionary->IsCompatible(s.pressedType, P->TypeCode(), P))
        return false;
    if (P->IsUnnamed() && !RootLetsEdit(P))
        return false;
    // Only objects up to the desktop's last one in list order can be picked: with that one at
    // ordinal 10, ordinal 10 passes and 11 does not.
    if (s.desktopLast && s.desktopLast->ListOrdinal() < P->ListOrdinal())
        return false;
    return true;
}

// The value board (10026) and the monitor (10027) of the object's sensors.
bool SensorWindowAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!object)
        return false;
    if (V && (!s.frameMenu1311Enabled || !s.projectFolderOpen))
        return false;
    // The tests from here on look at the target, not at the object that was asked about.
    dmsPassport* O = object->GetTarget();
    if (O->TypeCode() == 1015)
        return V || O->IsVerified();
    if (O->TypeCode() == 1027)
        return false;
    if (O->TypeCode() == 1013 && !V && !dynamic_cast<dmsJointConstraint*>(O))
        return false;
    return HasUnverifiedSensorChild(O);
}

// The object's comment text.
bool CommentTextAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!object || G)
        return false;
    const bool empty = object->Caption().empty();
    // An editable object may be given a first comment, unless it is internal, but only while the
    // model is not fixed and the text editor does not hold it. An editable object in a fixed model
    // falls through to the last line.
    if (RootLetsEdit(object)) {
        if (object->IsInternal() && empty)
            return false;
        if (!F)
            return !N;
    }
    // Where the text cannot be changed, the command is open only if there is a text to show.
    return !empty;
}

// Editing the object's colour object.
bool ColourEditAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (s.modalActive || !object || !RootLetsEdit(object) || N || object->IsInternal() || !IsDrawable(object) || G)
        return false;
    const int n = object->SlotCount();
    // The colour is looked for in the last slot but one: with six slots, at index 4. The count
    // test keeps the index from going negative.
    dmsPassport* colour = n >= 2 ? object->GetParamRaw(n - 2) : nullptr;
    // A colour that is both internal and unnamed does not count; being named or not internal is
    // enough.
    return colour && (!colour->IsInternal() || !colour->IsUnnamed());
}

// Running a command object.
bool CommandRunAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (s.hiddenMode || !object)
        return false;
    // A 1801 object runs only in run state 1, outside the results view and with no manager
    // operation pending, whereas 1805 needs an editable object instead.
    if (T == 1801)
        return !V && s.runState == 1 && !s.managerBusy;
    if (T == 1805)
        return RootLetsEdit(object);
    return false;
}

// Choosing the colour of the object's image.
bool ColourChoiceAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (G || !object)
        return false;
    if (!(s.rootKind == 2 || s.rootKind == 3 || (s.rootKind == 4 && M == 305)))
        return false;
    dmsImage* image = object->AsImage();
    return image && image->CanChangeColor();
}

// Editing the object in the scene: points (10055), lines (10056) and surfaces and solids.
bool SceneEditingAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (F || V || M == 304)
        return false;
    if (command == 10055)
        return T == dmsType::SOLID || T == dmsType::SURFACE || T == dmsType::BASE_LINE || T == dmsType::BASE_POINT;
    if (command == 10056)
        return T == dmsType::SOLID || T == dmsType::SURFACE || T == dmsType::BASE_LINE;
    // The three commands narrow step by step: a BASE_POINT passes only 10055, a BASE_LINE also
    // 10056, and a SOLID or SURFACE all three.
    return T == dmsType::SOLID || T == dmsType::SURFACE;
}

// The deletion test without asking: nothing goes while the model is fixed or a run goes, and the root model is
// never deleted from its menu.
bool DeletionAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!P)
        return false;
    // The deletion test without asking: nothing goes while the model is fixed or a run goes; the root model,
    // the objects the program made and an object shared by several inline operators are never deleted from
    // the menu.
    dmsObjectStore* store = dmsObjectStore::Current();
    // Uses P, so a deletion asked from a menu is judged on the clicked object. The F test also
    // closes the command while another command runs.
    return !F && store && P != static_cast<dmsPassport*>(store->Root()) && P->IsListed() && !P->IsInternal() &&
           store->objectList.CountContainingInlineOperators(P) <= 1;
}

// The text editor on a table file the object names.
bool TableFileEditAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (!object || !E || !RootLetsEdit(object))
        return false;
    // The file name is the text of a string object; an object of another class has none and is
    // refused.
    auto* text = dynamic_cast<dmsString*>(object);
    return text && IsTableFileName(text->Text());
}

// A new colour object for a drawn object with a colour key.
bool NewColourAvailable(const Query& q)
{
    const auto& [command, object, s, T, M, F, V, E, N, D, G, P] = q;
    if (s.modalActive || !object || !RootLetsEdit(object) || N || G || object->IsInternal() || T == 1002 ||
        !IsDrawable(object))
        return false;
    // The class only has to have the colour key. Unlike ColourEditAvailable, this rule does not
    // ask whether a colour object is already there.
    return FindKey(object, kKeyColor) >= 0;
}

}  // namespace

bool IsCommandAvailable(int command, dmsPassport* object, bool fromMenu, const AvailabilityState& s)
{
    // Comes before every rule, so a forbidden pair stays closed even for commands that are
    // otherwise always open. A null object skips this test.
    if (object && IsForbiddenPair(object->TypeCode(), command))
        return false;
    const Query q = MakeQuery(command, object, fromMenu, s);
    const int T = q.T, M = q.M;
    const bool F = q.F, V = q.V, E = q.E, N = q.N, D = q.D, G = q.G;

    // The whole range is settled here, so none of these ids reaches the switch.
    if (command >= 1057 && command <= 1076)
        return ResultViewerAvailable(q);

    switch (command) {
    case 1127: return T == 1002 && AskClassTest(object, command);
    case 10000:
    case 10001:
    case 10002: return true;
    case 10006: return ObjectEditorAvailable(q);
    case 10009:
    case 10010: return WorkSwitchAvailable(q);
    case 10011:
    case 10012: return JointFreezeAvailable(q);
    case 10013: return F && !V && T == 1013 && AskClassTest(object, command);
    case 10014: return F && !V && T == 1019 && (M != 5160 || s.runState != 6);
    // A BASE_TEMPLATE needs method FEMMODEL_T and a 1012 object any method but 908. Everything
    // else passes, a null object included.
    case 10015:
        if (T == dmsType::BASE_TEMPLATE)
            return M == dmsMethod::FEMMODEL_T;
        if (T == 1012)
            return M != 908;
        return true;
    case 10018: return AssemblyParametersAvailable(q);
    case 10019:
        if (!object || !RootLetsEdit(object) || !E)
            return false;
        return T != 1012 || AskClassTest(object, command);
    case 10020:
    case 10021:
    case 10028:
    case 10029:
        if (!object || G || D || !IsDrawable(object))
            return false;
        return !N;
    case 10023: return PickAvailable(q);
    case 10024: return DeletionAvailable(q);
    case 10025: return TableFileEditAvailable(q);
    case 10026:
    case 10027: return SensorWindowAvailable(q);
    case 10030: return CommentTextAvailable(q);
    case 10031:
        if (T != 1002)
            return false;
        // The root needs no caption, while another assembly must have one. The type test above has
        // already ruled out a null object, so a missing store or root cannot match it and Caption
        // can be called.
        return (object == static_cast<dmsPassport*>(dmsObjectStore::Current() ? dmsObjectStore::Current()->Root()
                                                                              : nullptr) ||
                !object->Caption().empty()) &&
               !G;
    case 10035: return ColourEditAvailable(q);
    case 10036:
    case 10037:
    case -10007: return NewColourAvailable(q);
    case 10038: return CommandRunAvailable(q);
    case 10039:
    case 10040:
    case 10041: return F && (M == 4107 || M == 4108) && s.runState != 6;
    case 10042: return M == 119 || M == 1051;
    case 10051: return !G && s.rootKind == 3 && AskClassTest(object, command);
    case 10052: return !G && (s.rootKind >= 2 && s.rootKind <= 4) && AskClassTest(object, command);
    case 10053: return ColourChoiceAvailable(q);
    case 10055:
    case 10056:
    case 10057: return SceneEditingAvailable(q);
    case 10059: return false;
    case 10062: return !s.storeFixed;
    case 10063: return !F;
    case 10064:
    // Both need root kind 4 and method 305; 10064 goes with type 1005 and 10065 with type 1042.
    case 10065: return !G && s.rootKind == 4 && T == (command == 10064 ? 1005 : 1042) && M == 305;
    case -10002:
    case -10010: return object && !G && !D && IsDrawable(object);
    // Open without an object too; only a list with an unknown first element closes it.
    case -10004: return !object || !ListBeginsWithUnknownType(object);
    case -10003: {
        if (!object)
            return false;
        const int t = object->GetTarget()->TypeCode();
        return t == 84 || t == 85 || t == 1015 || t == 1021 || t == 1038;
    }
    case -10006: {
        dmsImage* image = object ? object->AsImage() : nullptr;
        return image && image->IsVisible() && !G;
    }
    // Here type 1019 with method 5160 is shut out only in run state 6; other types pass in any run
    // state while the model is fixed and no results are shown.
    case -10000: return F && !V && (T != 1019 || M != 5160 || s.runState != 6);
    default: return false;
    }
}

}  // namespace objmenu
