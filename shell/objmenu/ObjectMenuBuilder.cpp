/*
 * Builds the context menu of a model object as plain data, a tree of MenuItem values, without
 * touching a widget. BuildObjectMenu filters the rows of ObjectMenuTable by type, mode, context
 * and availability; AddMenuRow turns a row into an item and, for a command of 0 or less, calls
 * BuildObjectSubmenu, which may come back to AddMenuRow. Flag submenus, assembly-parameter rows
 * and a closing item follow in that order. The current menu object and clicked object are kept
 * apart in two globals.
 */
#include "shell/objmenu/ObjectMenuBuilder.h"

#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsVectorCommand.h"
#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ProjectFilePath.h"
#include "shell/objmenu/ObjectMenuTables.h"
#include "shell/vdManager_5s.h"

namespace objmenu {
namespace {

// Neither pointer owns its object, so a destroyed object must pass through ForgetMenuObject, or
// MenuObject and ClickedObject would hand out a dangling pointer.
dmsPassport* gMenuObject = nullptr;
dmsPassport* gClickedObject = nullptr;

// Upper end, inclusive, of the flag values tried against the dictionary; an allowed value above it
// would get no menu item.
constexpr int kMaxFlagValue = 3420;
constexpr int kKeyWork = 3;
constexpr int kKeyVisible = 4;
constexpr int kKeyJointFreeze = 752;

const dmsDictionary* Dict() { return dmsDictionary::Instance(); }

// Mode 0 fits both states, 1 the fixed state and -1 the free one; a row with another mode value
// matches neither.
bool MatchesMode(const ObjectMenuRow& row, bool fixed)
{
    return row.mode == 0 || (row.mode == 1 && fixed) || (row.mode == -1 && !fixed);
}

bool RowAvailable(const ObjectMenuRow& row, dmsPassport* object, const AvailabilityState& state)
{
    return row.check == 0 || IsCommandAvailable(row.command, object, true, state);
}

dmsPassport* Root()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

MenuItem PlainItem(int id, std::string text)
{
    MenuItem item;
    item.id = id;
    item.text = std::move(text);
    return item;
}

MenuItem Separator()
{
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    return item;
}

// Appends one table row (AddMenuRow); a submenu row that comes out empty adds nothing.
void AddMenuRow(Menu& menu, const ObjectMenuRow& row, int check, dmsPassport* object, const AvailabilityState& state)
{
    MenuItem item;
    item.id = row.command;
    item.check = check;
    // Picture 1 stands for whatever CommandPicture picks, so 10011 in a fixed model gives 10183; a
    // result of -1 leaves a Text item instead.
    if (row.picture != 0) {
        const int picture = row.picture == 1 ? CommandPicture(object, row.command) : row.picture;
        if (picture >= 1) {
            item.kind = MenuItem::Kind::Picture;
            item.picture = picture;
            item.columnBreak = true;
        } else {
            item.kind = MenuItem::Kind::Text;
        }
    } else {
        item.textId = row.textId;
        item.icon = row.icon > 0 ? row.icon : row.icon == -1 ? CommandPicture(object, row.command) : 0;
    }
    // Commands of 0 or less double as submenu numbers. An empty submenu drops the row, so a number
    // that BuildObjectSubmenu does not handle makes its row disappear.
    if (row.command <= 0) {
        item.submenu = BuildObjectSubmenu(row.command, object, state);
        if (item.submenu.empty())
            return;
    }
    menu.push_back(std::move(item));
}

void AddListSubmenu(Menu& menu, std::span<const std::int32_t> list, bool checks, dmsPassport* object,
                    const AvailabilityState& state)
{
    // The list sets the order of the items and the table supplies their look. A command without a
    // table row adds nothing, and one with two rows is added twice.
    for (std::int32_t command : list) {
        if (!IsCommandAvailable(command, object, true, state))
            continue;
        for (const ObjectMenuRow& row : ObjectSubmenuTable())
            if (row.command == command)
                AddMenuRow(menu, row, checks && IsCommandChecked(object, command) ? 1 : 0, object, state);
    }
}

std::string ValueText(dmsPassport* object)
{
    // The text of a 1022 object is returned even when empty; the substitute text 27 below serves
    // the other types.
    if (object->TypeCode() == 1022) {
        if (auto* text = dynamic_cast<dmsString*>(object))
            return text->Text();
        return object->GetValueText();
    }
    // A variable shows its current value in its unit, written with the unit's text; other objects their literal.
    std::string text;
    if (dmsBaseVariable* variable = AsVariable(object->GetTarget()); !variable || !variable->ValueText(text))
        text = object->GetTarget()->GetValueText();
    if (text.empty()) {
        const std::string none = MenuText(27);
        flushMessages();
        return none;
    }
    return text;
}

// The picture items of a flag object's values (-10003 of a FLAG).
void AddFlagValueItems(Menu& menu, dmsPassport* flag)
{
    int current = 0;
    if (auto* holder = dynamic_cast<dmsFlagHolder*>(flag))
        current = holder->FlagValue();
    // The owner and the slot that the flag fills decide which values may stand there.
    dmsPassport* owner = nullptr;
    int index = -1;
    // Pointer identity in the raw slots finds the place the flag fills. The first user that holds
    // it wins, and users of type 1038 are passed over.
    for (dmsPassport* user : flag->Users()) {
        if (!user || user->TypeCode() == 1038)
            continue;
        for (int i = 0; i < user->SlotCount(); ++i)
            if (user->GetParamRaw(i) == flag) {
                owner = user;
                index = i;
                break;
            }
        if (owner)
            break;
    }
    const dmsDictionary* dictionary = Dict();
    // The item id is the flag value itself, and the value in force gets the check mark.
    auto pictureItem = [&](int value) {
        MenuItem item;
        item.kind = MenuItem::Kind::Picture;
        item.id = value;
        item.picture = dictionary ? dictionary->GetFlagTextId(value) : 0;
        item.check = value == current ? 1 : 0;
        item.columnBreak = true;
        return item;
    };
    // Without an owner or a dictionary nothing tells which values may stand here, so the current
    // one is offered alone.
    if (!owner || !dictionary) {
        menu.push_back(pictureItem(current));
        return;
    }
    const int T = owner->TypeCode(), M = owner->MethodCode();
    // Slots past the class's declared parameters are tested by key: with 3 parameters, index 2
    // goes by position and index 3 by its key.
    const bool byKey = index >= dictionary->GetParamCount(T, M);
    const int key = dictionary->GetParamKey(T, M, index);
    for (int v = 0; v <= kMaxFlagValue; ++v) {
        const bool allowed = byKey ? dictionary->IsFlagValueAllowedFor(T, M, key, v)
                                   : dictionary->IsParamFlagValueAllowed(T, M, index, v);
        if (allowed)
            menu.push_back(pictureItem(v));
    }
}

std::string UnitTextOr(const Unit& unit)
{
    std::string text = unitToString(unit);
    return text.empty() ? "[]" : text;
}

// Levels 0 to 6 index the seven words, so 2 gives "position"; adding a word means raising the
// bound too.
const char* UpdateLevelWord(int level)
{
    static const char* const words[] = {"const", "time", "position", "velocity", "acceleration", "force", "end"};
    return level >= 0 && level <= 6 ? words[level] : "error";
}

}  // namespace

namespace {
// A function-local static is created at first use, so a loader can be installed even during
// another file's static initialisation.
std::function<std::string(int)>& TextLoader()
{
    static std::function<std::string(int)> loader;
    return loader;
}
}  // namespace

void SetMenuTextLoader(std::function<std::string(int)> loader) { TextLoader() = std::move(loader); }
// An installed loader replaces the resource lookup completely; installing an empty function brings
// LoadResourceText back.
std::string MenuText(int id) { return TextLoader() ? TextLoader()(id) : LoadResourceText(id); }

dmsPassport* MenuObject() { return gMenuObject; }
dmsPassport* ClickedObject() { return gClickedObject; }
void SetMenuObjects(dmsPassport* menuObject, dmsPassport* clicked)
{
    gMenuObject = menuObject;
    gClickedObject = clicked;
}
void ClearMenuObjects() { SetMenuObjects(nullptr, nullptr); }
void ForgetMenuObject(const dmsPassport* object)
{
    if (!object)
        return;
    // The two pointers are tested separately because the object may be either of them or both.
    if (gMenuObject == object)
        gMenuObject = nullptr;
    if (gClickedObject == object)
        gClickedObject = nullptr;
}

// A clicked object with a partner normally gives way to its target. It stays itself when there is
// no target, when the target is of type 1012, or when a target of type 84 is reached from another
// type. So a target of type 1014 is returned, one of type 1012 is not.
dmsPassport* MenuObjectFor(dmsPassport* clicked)
{
    if (!clicked || !clicked->Partner())
        return clicked;
    dmsPassport* target = clicked->GetTarget();
    if (!target || target->TypeCode() == 1012 || (target->TypeCode() == 84 && clicked->TypeCode() != 84))
        return clicked;
    return target;
}

// -1 means no picture. The fixed state is read from the store here, not from the AvailabilityState
// by which BuildObjectMenu filters its rows.
int CommandPicture(dmsPassport* object, int command)
{
    if (!object)
        return -1;
    dmsObjectStore* store = dmsObjectStore::Current();
    const bool fixed = store && store->IsFixed();
    const int T = object->TypeCode();
    switch (command) {
    case 10009:
    case 10010: {
        const bool on = command == 10009;
        // In a free model the type does not matter; in a fixed one just the four listed types have
        // pictures. Command 10010 on type 1017 gives 7014 when free and 11090 when fixed; on type
        // 1013 it gives -1 when fixed.
        if (!fixed)
            return on ? 7002 : 7014;
        switch (T) {
        case 1014: return on ? 11050 : 11052;
        case 1017: return on ? 11088 : 11090;
        case 1018: return on ? 10193 : 10195;
        case 1032: return on ? 9640 : 9642;
        default: return -1;
        }
    }
    case 10011: return fixed ? 10183 : 7060;
    case 10012: return fixed ? 10181 : 7061;
    case 10014: return Dict() ? Dict()->GetClassTextId(T, object->MethodCode()) : -1;
    default: return -1;
    }
}

// Visibility commands are answered from the image, on/off and joint commands from a keyed flag;
// any other number is treated as a flag value of the object's class.
bool IsCommandChecked(dmsPassport* object, int command)
{
    if (!object)
        return false;
    const dmsDictionary* dictionary = Dict();
    switch (command) {
    case 8:
    case 9:
    case 10020:
    case 10021: {
        dmsImage* image = object->AsImage();
        if (!image)
            return false;
        const bool visible = image->IsVisible();
        return (command == 8 || command == 10021) ? visible : !visible;
    }
    case 10028:
    case 10029: return true;
    case 10009:
    case 10010: {
        const int value = KeyFlagValue(object, kKeyWork);
        if (value < 0)
            return false;
        // Values 0 and 6 both count as on, so 6 marks 10009 and 1 marks 10010; a negative value
        // has already left both unmarked.
        const bool off = value != 0 && value != 6;
        return command == 10010 ? off : !off;
    }
    case 10011:
    case 10012: {
        if (object->TypeCode() != 1013)
            return false;
        const int value = KeyFlagValue(object, kKeyJointFreeze);
        if (value < 0)
            return false;
        // Value 412 marks 10011, and other values from 0 up mark 10012, so one of the pair is
        // marked whenever the flag can be read.
        return command == 10011 ? value == 412 : value != 412;
    }
    default: break;
    }
    if (!dictionary)
        return false;
    const int T = object->TypeCode(), M = object->MethodCode();
    // The first key of the class whose values include the command decides.
    for (int key = 0; key <= 2730; ++key) {
        if (!dictionary->IsFlagValueAllowedFor(T, M, key, command))
            continue;
        // A key that allows the value but has no slot in this class is passed over, and the search
        // goes on.
        const int slot = dictionary->FindParamByKey(T, M, key);
        if (slot < 0)
            continue;
        auto* holder = dynamic_cast<dmsFlagHolder*>(object->GetParamRaw(slot));
        if (holder)
            return holder->FlagValue() == command;
        // A slot without a flag holder counts as having the class default, so the default value
        // takes the mark.
        return dictionary->GetFlagDefault(T, M, key) == command;
    }
    return false;
}

// The result is empty for a null object, an unhandled number or a case that does not fit the
// object's type; AddMenuRow takes an empty result as a reason to leave the row out.
Menu BuildObjectSubmenu(int submenu, dmsPassport* object, const AvailabilityState& state)
{
    Menu menu;
    if (!object)
        return menu;
    switch (submenu) {
    case -10000: AddListSubmenu(menu, CommandListB(), false, object, state); break;
    case -10001: AddListSubmenu(menu, CommandListA(), true, object, state); break;
    case -10002:
    case -10010: AddListSubmenu(menu, CommandListC(), true, object, state); break;
    case -10006: AddListSubmenu(menu, CommandListD(), true, object, state); break;
    case -10007: AddListSubmenu(menu, CommandListE(), false, object, state); break;
    case -10003: {
        // A 1040 object is shown through its target. If that leads to a 1038 object, the submenu
        // offers flag values instead of a line of text.
        dmsPassport* shown = object->TypeCode() == 1040 ? object->GetTarget() : object;
        if (shown->TypeCode() == 1038) {
            AddFlagValueItems(menu, shown);
            break;
        }
        const std::string value = ValueText(shown);
        // A named object reads like "a.b = 5", an unnamed one just "5".
        menu.push_back(PlainItem(0, shown->IsUnnamed() ? value : FullDottedName(shown) + " = " + value));
        break;
    }
    case -10004: {
        // With a defining object the line carries id 10004 as its command; otherwise text 161
        // stands there with id 0.
        if (dmsPassport* definition = DefiningObject(object))
            menu.push_back(PlainItem(10004, FullDottedName(definition)));
        else
            menu.push_back(PlainItem(0, MenuText(161)));
        break;
    }
    case -10005: {
        if (auto* function = dynamic_cast<dmsFunction*>(object)) {
            const std::string head = object->IsUnnamed() ? std::string("f") : FullDottedName(object);
            menu.push_back(PlainItem(0, head + "() " + UnitTextOr(function->ValueUnit())));
            // The argument lines only inform: they run no command (an id 1..n would set a flag value).
            for (int k = 1; k <= function->ArgumentCount(); ++k)
                menu.push_back(PlainItem(0, "x(" + std::to_string(k) + ") " +
                                                UnitTextOr(function->ArgumentUnit(static_cast<unsigned>(k - 1)))));
        } else if (object->TypeCode() == 1015) {
            // The unit comes from the variable that the 1015 object targets, or from an empty Unit
            // when the target is no variable.
            const dmsBaseVariable* sensor = AsVariable(object->GetTarget());
            menu.push_back(PlainItem(0, UnitTextOr(sensor ? sensor->VariableUnit() : Unit{})));
        }
        break;
    }
    case -10008:
        // The sensor classes report no smoothness of their own yet: the submenu stays empty and is left out.
        break;
    case -10009:
        if (auto* function = dynamic_cast<dmsFunction*>(object))
            menu.push_back(PlainItem(0, std::to_string(function->Smoothness())));
        break;
    case -10013:
        if (auto* joint = dynamic_cast<dmsJointConstraint*>(object)) {
            std::vector<dmsBody*> bodies;
            joint->AttachedBodies(bodies);
            // Informational lines: no command id, so that a click cannot set a flag value.
            for (dmsBody* body : bodies)
                if (body)
                    menu.push_back(PlainItem(0, FullDottedName(static_cast<dmsPassport*>(body))));
        }
        break;
    case -10016:
        if (object->TypeCode() == 1015)
            menu.push_back(PlainItem(0, UpdateLevelWord(object->UpdateLevel())));
        break;
    default: break;
    }
    return menu;
}

// The blocks below run in screen order. A null menu object gives an empty menu, without even the
// closing item.
Menu BuildObjectMenu(const MenuBuildInput& input)
{
    Menu menu;
    dmsPassport* object = input.menuObject;
    if (!object)
        return menu;
    const AvailabilityState& state = input.state;
    const bool R = state.fixedOrRunning;
    const int T = object->TypeCode();
    const int M = object->MethodCode();
    const dmsDictionary* dictionary = Dict();

    // The root assembly takes its own path; another object of type 1002 goes through the general
    // branch with its caption and any-type rows.
    if (T == 1002 && object == Root()) {
        if (input.projectHasFile) {
            for (const auto& [id, text] : input.frameItems)
                menu.push_back(PlainItem(id, text));
            if (!input.frameItems.empty())
                menu.push_back(Separator());
        }
        // Rows for any type are not taken for the root, and the forbidden-pair and context tests
        // are not applied to it.
        for (const ObjectMenuRow& row : ObjectMenuTable())
            if (row.type == 1002 && MatchesMode(row, R) && RowAvailable(row, object, state))
                AddMenuRow(menu, row, 0, object, state);
    } else {
        // 5005 stands for no caption and is also used without a dictionary. Type 1013 with a
        // caption gets a header with a picture submenu, type 1805 with 5005 a bare header, and
        // type 1013 with 5005 no header.
        const int caption = dictionary ? dictionary->GetClassTextId(T, M) : 5005;
        if (caption != 5005 && T >= 1000 && T <= 1808) {
            MenuItem header;
            header.id = 10016;
            header.icon = 1;
            MenuItem picture;
            picture.kind = MenuItem::Kind::Picture;
            picture.id = 10017;
            picture.picture = caption;
            header.submenu.push_back(picture);
            menu.push_back(header);
            menu.push_back(Separator());
        } else if (T >= 1800 && T <= 1808) {
            MenuItem header;
            header.id = 10016;
            header.icon = -1;
            menu.push_back(header);
            menu.push_back(Separator());
        }
        int lastKind = -1;  // 0 type-specific, 1 generic
        for (const ObjectMenuRow& row : ObjectMenuTable()) {
            if (!MatchesMode(row, R) || (row.type != T && row.type != kAnyType))
                continue;
            if (IsForbiddenPair(T, row.command) || IsExcludedInContext(row.command, input.context))
                continue;
            if (!RowAvailable(row, object, state))
                continue;
            const int kind = row.type == kAnyType ? 1 : 0;
            // Whether the row yields an item is known after AddMenuRow, so the separator goes in
            // first and is taken out again if nothing followed it. lastKind then keeps its old
            // value, and the next row of the new kind tries the separator again.
            const std::size_t before = menu.size();
            if (lastKind != -1 && kind != lastKind)
                menu.push_back(Separator());
            AddMenuRow(menu, row, 0, object, state);
            if (menu.size() == before + 1 && menu.back().kind == MenuItem::Kind::Separator)
                menu.pop_back();  // the row's submenu came out empty
            else
                lastKind = kind;
        }
    }

    // Flag submenus.
    const bool desktop = input.context == "desktop";
    // The block uses the dictionary without further tests, so the null check has to stay in this
    // condition.
    if (!desktop && !state.notepadHoldsModel && object != state.desktopLast && dictionary) {
        bool separatorDone = false;
        for (const FlagSubmenuKey& record : FlagSubmenuKeys()) {
            if (record.needsEditRight && !object->IsEditable(0))
                continue;
            MenuItem sub;
            sub.textId = record.textId;
            sub.icon = 127;
            std::vector<int> values;
            // Visibility comes from the image and not from a dictionary slot, so its two values
            // are listed here directly.
            if (record.key == kKeyVisible) {
                dmsImage* image = object->AsImage();
                if (image && image->CanChangeVisibility())
                    values = {8, 9};
            } else if (dictionary->FindParamByKey(T, M, record.key) != -1) {
                for (int v = 0; v <= kMaxFlagValue; ++v)
                    if (dictionary->IsFlagValueAllowedFor(T, M, record.key, v))
                        values.push_back(v);
            }
            for (int v : values) {
                MenuItem item;
                item.kind = MenuItem::Kind::Picture;
                item.id = v;
                item.picture = dictionary->GetFlagTextId(v);
                item.columnBreak = true;
                item.check = IsCommandChecked(object, v) ? 1 : 0;
                sub.submenu.push_back(item);
            }
            if (sub.submenu.empty())
                continue;
            // One separator stands before the first submenu that has items; keys that yield no
            // values add nothing.
            if (!separatorDone && !menu.empty() && menu.back().kind != MenuItem::Kind::Separator)
                menu.push_back(Separator());
            separatorDone = true;
            menu.push_back(std::move(sub));
        }
    }

    // Assembly-parameter rows for the clicked object.
    dmsPassport* P = input.clickedObject ? input.clickedObject : object;
    // The tests ask the clicked object, which can differ from the menu object when MenuObjectFor
    // has gone on to a target. A parameter in more than one group gets no row, nor does one in a
    // fixed or running model.
    if (P->IsParameter() && P != state.desktopLast && !R && CountContainingGroups(P) <= 1) {
        // rows[0] and rows[1] are taken by position, so the first two rows of ObjectMenuTable must
        // keep their places. The first gets check 1 when the object is an assembly parameter
        // already and 2 when it is not.
        const auto rows = ObjectMenuTable();
        if (RootLetsEdit(P) && !P->IsUnnamed() && !P->IsInternal() && !desktop) {
            menu.push_back(Separator());
            AddMenuRow(menu, rows[0], P->IsAssemblyParameter() ? 1 : 2, object, state);
        }
        dmsPassport* owner = P->GetOwner();
        // A model read from a file of a kind that is not edited in place keeps its bindings.
        const vdManager_5s* manager = vdManager_5s::Current();
        const bool readOnly = manager && ProjectFilePath(manager->projectFileText).IsReadOnlyKind();
        // The owner has to sit directly below the root, so a parameter nested deeper gets no such
        // row.
        if (!state.frameLocked && P->IsAssemblyParameter() && P->Partner() && owner && owner->GetOwner() == Root() &&
            state.canEditModel && !readOnly) {
            menu.push_back(Separator());
            AddMenuRow(menu, rows[1], 0, object, state);
        }
    }

    // A block may have ended with a separator, so one is added here when it is lacking and not
    // doubled.
    if (!menu.empty() && menu.back().kind != MenuItem::Kind::Separator)
        menu.push_back(Separator());
    MenuItem closing;
    closing.id = 0;
    closing.textId = 187;
    closing.icon = 207;
    menu.push_back(closing);
    return menu;
}

// Visits a parent before its submenu, whose items get a depth one higher. visit must hold a
// callable, as an empty std::function throws when called.
void ForEachItem(const Menu& menu, const std::function<void(const MenuItem&, int)>& visit, int depth)
{
    for (const MenuItem& item : menu) {
        visit(item, depth);
        ForEachItem(item.submenu, visit, depth + 1);
    }
}

// A header 10016 holding 10017, a separator and a checked 10009 give "10016[10017] - 10009*".
// Check 2 and greyed items are written like plain ones.
std::string DescribeMenu(const Menu& menu)
{
    std::string out;
    for (const MenuItem& item : menu) {
        if (!out.empty())
            out += ' ';
        if (item.kind == MenuItem::Kind::Separator) {
            out += '-';
            continue;
        }
        out += std::to_string(item.id);
        if (item.check == 1)
            out += '*';
        if (item.IsSubmenu())
            out += '[' + DescribeMenu(item.submenu) + ']';
    }
    return out;
}

// Searches depth first for a leaf; an item that opens a submenu is passed over even if its id
// fits. The pointer leads into the menu's own vector, so adding or removing items there can
// invalidate it.
MenuItem* FindMenuItem(Menu& menu, int id)
{
    for (MenuItem& item : menu) {
        if (item.id == id && !item.IsSubmenu())
            return &item;
        if (item.IsSubmenu())
            if (MenuItem* found = FindMenuItem(item.submenu, id))
                return found;
    }
    return nullptr;
}

// Works on a menu already built, so it has to follow BuildObjectMenu. Method 5565 maps to item
// 1067, 5566 to 1068 and 5575 to 1072; the item is greyed once the object reports its result as
// applied.
void GreyAppliedResultItem(Menu& menu, dmsPassport* object)
{
    if (!object)
        return;
    int id = 0;
    bool applied = false;
    switch (object->MethodCode()) {
    case 5565:
    case 5566:
        if (auto* vector = dynamic_cast<dmsVectorCommand*>(object)) {
            id = object->MethodCode() == 5565 ? 1067 : 1068;
            applied = vector->ResultApplied();
        }
        break;
    case 5575:
        if (auto* identification = dynamic_cast<dmsComIdentification*>(object)) {
            id = 1072;
            applied = identification->ResultApplied();
        }
        break;
    default: return;
    }
    // id stays 0 when the cast fails. The test on it matters because informational lines also have
    // id 0 and would be found.
    if (MenuItem* item = id && applied ? FindMenuItem(menu, id) : nullptr)
        item->greyed = true;
}

// Null for a null object and for one that is its own target, unless that object is a list with
// elements.
dmsPassport* DefiningObject(dmsPassport* object)
{
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    dmsPassport* definition = nullptr;
    if (target && target != object)
        definition = target;
    // A list with elements is replaced by TargetElement(1), even when the list is the object
    // itself; an empty list stays the definition if it is a separate target.
    if (auto* list = dynamic_cast<dmsObjList*>(target); list && list->ElementCount() > 0)
        definition = list->TargetElement(1);
    return definition;
}

}  // namespace objmenu
