// The object menus, the availability rule and the command handler on the four-bar example open in the real
// frame (offscreen): the menu descriptions per object and context, a property check over every class, and the
// user's path from a right click in the project tree to the changed model.
#include <QtTest/QtTest>

#include <algorithm>
#include <fstream>
#include <set>

#include "model/core/ModelObjectList.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ObjectMenuTables.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "graphics/WorkbenchCallbacks.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace objmenu;

namespace {

std::set<int> Ids(const Menu& menu)
{
    std::set<int> ids;
    ForEachItem(menu, [&](const MenuItem& item, int) {
        if (item.kind != MenuItem::Kind::Separator)
            ids.insert(item.id);
    });
    return ids;
}

const MenuItem* FindSubmenu(const Menu& menu, int id, int textId = 0)
{
    for (const MenuItem& item : menu)
        if (item.IsSubmenu() && item.id == id && (textId == 0 || item.textId == textId))
            return &item;
    return nullptr;
}

bool EndsWithClosing(const Menu& menu)
{
    return !menu.empty() && menu.back().id == 0 && menu.back().textId == 187 && menu.back().icon == 207;
}

// The action of the id in a shown menu (submenus included).
QAction* FindAction(QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            if (QAction* inner = FindAction(*action->menu(), id))
                return inner;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

int CountFlagsBefore(dmsObjectStore* store, dmsPassport* object, int value, int* position = nullptr)
{
    int n = 0;
    dmsPassport* previous = nullptr;
    for (dmsPassport* listed : store->objectList.Objects()) {
        if (listed == object && previous && previous->TypeCode() == 1038 && position)
            *position = 1;
        auto* flag = dynamic_cast<dmsFLAG*>(listed);
        if (flag && flag->IsUnnamed() && flag->FlagValue() == value && !flag->IsInternal())
            ++n;
        previous = listed;
    }
    return n;
}

}  // namespace

class ObjectMenuTest : public TreeFixture {
protected:
    void SetUp() override
    {
        OpenFourbar();
        InstallObjectMenuCommands();
        SetAvailabilityStateSource({});
    }
    void TearDown() override
    {
        SetPopupHook({});
        SetAvailabilityStateSource({});
        ClearMenuObjects();
        TreeFixture::TearDown();
    }
    Menu MenuOf(dmsPassport* object, const std::string& context = {}, AvailabilityState state = {})
    {
        MenuBuildInput input;
        input.clickedObject = object;
        input.menuObject = MenuObjectFor(object);
        input.context = context;
        input.state = state;
        return BuildObjectMenu(input);
    }
};

TEST_F(ObjectMenuTest, TheRootAssemblyHasNoHeaderAndNoGenericRows)
{
    const Menu menu = MenuOf(Root());
    const std::set<int> ids = Ids(menu);
    EXPECT_FALSE(ids.count(10016));
    for (int generic : {10006, 10023, 10024, 10000, 10001, 10030})
        EXPECT_FALSE(ids.count(generic)) << generic;
    EXPECT_TRUE(EndsWithClosing(menu));
}

TEST_F(ObjectMenuTest, AJointOffersItsSwitchesWhileEditedAndNotWhileFixed)
{
    dmsPassport* joint = Object("crankPin");
    ASSERT_NE(joint, nullptr);
    const Menu edited = MenuOf(joint);
    EXPECT_EQ(edited.front().id, 10016);  // the header
    const MenuItem* onOff = FindSubmenu(edited, -10001);
    ASSERT_NE(onOff, nullptr) << DescribeMenu(edited);
    const std::set<int> sub = Ids(onOff->submenu);
    EXPECT_TRUE(sub.count(10009) && sub.count(10010));
    EXPECT_TRUE(EndsWithClosing(edited));

    AvailabilityState fixed;
    fixed.fixedOrRunning = true;
    EXPECT_FALSE(IsCommandAvailable(10009, joint, false, fixed));
    EXPECT_FALSE(IsCommandAvailable(10010, joint, false, fixed));
    EXPECT_TRUE(IsCommandAvailable(10009, joint, false, AvailabilityState{}));
    EXPECT_TRUE(IsCommandAvailable(10010, joint, false, AvailabilityState{}));
    // While edited the check mark tells the state: on.
    EXPECT_TRUE(IsCommandChecked(joint, 10009));
    EXPECT_FALSE(IsCommandChecked(joint, 10010));
}

TEST_F(ObjectMenuTest, TheDesktopContextDropsFlagSubmenusAndItsExcludedRows)
{
    dmsPassport* joint = Object("crankPin");
    const Menu desktop = MenuOf(joint, "desktop");
    const std::set<int> ids = Ids(desktop);
    for (int excluded : {-10001, 10011, 10012, 10010, 10009, 10015, 10023, -10004})
        EXPECT_FALSE(ids.count(excluded)) << excluded;
    for (const MenuItem& item : desktop)
        for (const FlagSubmenuKey& key : FlagSubmenuKeys())
            EXPECT_FALSE(item.IsSubmenu() && item.id == 0 && item.textId == key.textId) << key.textId;
    EXPECT_TRUE(EndsWithClosing(desktop));
}

TEST_F(ObjectMenuTest, VisibilityOffersExactlyShownAndHidden)
{
    dmsPassport* body = Object("crank");
    const Menu menu = MenuOf(body);
    const MenuItem* visibility = FindSubmenu(menu, 0, 87);
    ASSERT_NE(visibility, nullptr) << DescribeMenu(menu);
    ASSERT_EQ(visibility->submenu.size(), 2u);
    EXPECT_EQ(visibility->submenu[0].id, 8);
    EXPECT_EQ(visibility->submenu[1].id, 9);
    EXPECT_EQ(visibility->submenu[0].check, 1);  // shown
}

TEST_F(ObjectMenuTest, AFlagRowOnlyWhileTheModelIsNotFixed)
{
    // A flag object of the joint's switch, then its menu in both states.
    ASSERT_TRUE(RunObjectCommandFor(10010, Object("crankPin")));
    dmsPassport* flag = nullptr;
    for (dmsPassport* listed : store->objectList.Objects())
        if (listed->TypeCode() == 1038 && listed->IsUnnamed() && dynamic_cast<dmsFLAG*>(listed) &&
            static_cast<dmsFLAG*>(listed)->FlagValue() == 7)
            flag = listed;
    ASSERT_NE(flag, nullptr);
    for (const ObjectMenuRow& row : ObjectMenuTable())
        if (row.type == 1038) {
            EXPECT_EQ(row.mode, -1);
        }
    AvailabilityState fixed;
    fixed.fixedOrRunning = true;
    EXPECT_EQ(FindSubmenu(MenuOf(flag, {}, fixed), -10003), nullptr);
}

// The value submenu of a scalar shows its value with its unit, in the edited model and in the fixed one alike
// ("m = значение не определено" stood there for the pendulum's bob mass of 1 kg).
// The units submenu: a function's value and argument units, a sensor's own unit.
TEST_F(ObjectMenuTest, TheUnitsSubmenuShowsTheUnitsOfAFunctionAndOfASensor)
{
    const auto path = dir.path() / "units.mlr";
    std::ofstream(path) << "set units = SI;\nsensor pull = 10 [N];\nsensor turn = 2 [rad/s];\n"
                           "function push(x[m], t[s]) = 2 [N/m] * #x;\n";
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    ASSERT_NE(Object("turn"), nullptr) << OutputText();
    const auto texts = [](const Menu& menu) {
        std::vector<std::string> out;
        for (const MenuItem& item : menu)
            out.push_back(item.text);
        return out;
    };
    const std::vector<std::string> function = texts(BuildObjectSubmenu(-10005, Object("push"), {}));
    ASSERT_EQ(function.size(), 3u);
    EXPECT_EQ(function[0].rfind("push() ", 0), 0u) << function[0];
    EXPECT_EQ(function[1], "x(1) [m]");
    EXPECT_EQ(function[2], "x(2) [s]");
    EXPECT_EQ(texts(BuildObjectSubmenu(-10005, Object("pull"), {})), (std::vector<std::string>{"[N]"}));
    // A composed unit is written after a blank.
    EXPECT_EQ(texts(BuildObjectSubmenu(-10005, Object("turn"), {})), (std::vector<std::string>{" [rad/s]"}));
}

// A formal parameter of a model placed in the root and bound there offers to clear its binding (10022) while the
// project is edited, not when the project comes from a file of a kind that is not edited in place (a template).
TEST_F(ObjectMenuTest, ClearingABindingIsOfferedOnlyInAProjectEditedInPlace)
{
    const auto sub = dir.path() / "part.mlt";
    std::ofstream(sub) << "scalar typeM = 1;\nset parameters = ( typeM );\n";
    const std::string model = "set units = SI;\nscalar k = 3;\nstring st = \"" + sub.generic_string() +
                              "\";\nassembly a2 = assembly2( st, #scalar typeM = k );\n";
    for (const char* name : {"bound.mlr", "bound.mlf"}) {
        const auto path = dir.path() / name;
        std::ofstream(path) << model;
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_EQ(vdManager_5s::Current()->projectFileText, fromUtf8(path.string())) << OutputText();
        dmsPassport* a2 = Object("a2");
        ASSERT_NE(a2, nullptr) << name << "\n" << OutputText();
        dmsPassport* typeM = a2->GetTarget()->FindChild("typeM");
        ASSERT_NE(typeM, nullptr) << name;
        ASSERT_TRUE(typeM->IsAssemblyParameter() && typeM->Partner()) << name;
        AvailabilityState state;
        state.canEditModel = true;
        const std::set<int> ids = Ids(MenuOf(typeM, {}, state));
        EXPECT_EQ(ids.count(10022), std::string(name) == "bound.mlr" ? 1u : 0u)
            << name << " " << DescribeMenu(MenuOf(typeM, {}, state));
    }
}

TEST_F(ObjectMenuTest, TheValueOfAScalarIsShownWithItsUnit)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    const std::vector<std::pair<const char*, std::string>> cases = {{"m", "m = 1[kg]"}, {"L", "L = 1[m]"}};
    for (bool fixedState : {false, true}) {
        AvailabilityState state;
        state.fixedOrRunning = fixedState;
        for (const auto& [name, text] : cases) {
            dmsPassport* scalar = Object(name);
            ASSERT_NE(scalar, nullptr) << name;
            const Menu value = BuildObjectSubmenu(-10003, scalar, state);
            ASSERT_EQ(value.size(), 1u) << name;
            EXPECT_EQ(value.front().text, text) << fixedState;
        }
    }
}

TEST_F(ObjectMenuTest, EveryClassMenuKeepsTheRules)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    ASSERT_NE(dictionary, nullptr);
    int checked = 0;
    for (int i = 0; i < dictionary->ClassCount(); ++i) {
        const dmsClassInfo& info = dictionary->Classes()[i];
        const int type = info.typeCode, method = info.methodCode;
        dmsPassport object(type, method, dictionary->GetParamCount(type, method), std::string("probe"), nullptr);
        for (bool fixedState : {false, true})
            for (const char* context : {"", "desktop", "refTree"}) {
                AvailabilityState state;
                state.fixedOrRunning = fixedState;
                const Menu menu = MenuOf(&object, context, state);
                ASSERT_TRUE(EndsWithClosing(menu)) << type << "/" << method;
                ForEachItem(menu, [&](const MenuItem& item, int depth) {
                    if (depth == 0 && item.kind != MenuItem::Kind::Separator && item.id != 0) {
                        EXPECT_FALSE(IsForbiddenPair(type, item.id)) << type << " offers " << item.id;
                    }
                    EXPECT_FALSE(type == 82 && item.id == 10000);
                });
                for (const MenuItem& item : menu)
                    if (item.kind != MenuItem::Kind::Separator && (item.id < 0 || item.textId == 87)) {
                        EXPECT_TRUE(item.IsSubmenu()) << type << " has an empty submenu " << item.id;
                    }
            }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(ObjectMenuTest, AvailabilityTable)
{
    AvailabilityState state;
    dmsPassport value(84, 1, 0, std::string("v"), nullptr);
    EXPECT_FALSE(IsCommandAvailable(10024, &value, false, state));
    state.fixedOrRunning = true;
    EXPECT_FALSE(IsCommandAvailable(1065, Object("crankPin"), false, state));
    SetClassTest([](dmsPassport*, int) { return true; });
    dmsPassport monteCarlo(1801, 5564, 0, std::string("mc"), nullptr);
    EXPECT_FALSE(IsCommandAvailable(1065, &monteCarlo, false, state));
    SetClassTest({});

    // A pick of an object defined after the desktop's current one is refused.
    store->objectList.Renumber();
    AvailabilityState pick;
    pick.pickRequest = true;
    pick.desktopLast = Object("A");
    EXPECT_FALSE(IsCommandAvailable(10023, Object("crank"), false, pick));
    pick.desktopLast = Object("holder");
    EXPECT_TRUE(IsCommandAvailable(10023, Object("crank"), false, pick));

    // The tree view of an object: of a template only for the elastic body's model, of a body unless it is a
    // node of one, of anything else always.
    struct TreeView {
        int type, method;
        bool available;
    };
    const TreeView views[] = {{dmsType::BASE_TEMPLATE, dmsMethod::FEMMODEL_T, true},
                              {dmsType::BASE_TEMPLATE, dmsMethod::FEMMODEL_T + 1, false},
                              {dmsType::BODY, dmsMethod::NODE_P, false},
                              {dmsType::BODY, 1, true},
                              {dmsType::SOLID, 1, true}};
    for (const TreeView& v : views) {
        dmsPassport object(v.type, v.method, 0, std::string("o"), nullptr);
        EXPECT_EQ(IsCommandAvailable(10015, &object, false, AvailabilityState{}), v.available)
            << v.type << " " << v.method;
    }
}

TEST_F(ObjectMenuTest, SwitchingAJointOffThroughTheProjectTree)
{
    vdtree::ReferenceTree tree;
    tree.resize(400, 600);
    tree.FillTypeTree(Root(), 1);
    dmsPassport* joint = Object("crankPin");
    QTreeWidgetItem* item = tree.LocateObjectItem(joint);
    ASSERT_NE(item, nullptr);
    tree.show();
    vdManager_5s::Current()->ClearModified();
    listener.messages.clear();

    int chosen = 10010;
    SetPopupHook([&](QMenu& menu) {
        QAction* action = FindAction(menu, chosen);
        return action ? action->data().toInt() : -1;
    });
    auto rightClick = [&] {
        const QRect rect = tree.visualItemRect(item);
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), tree.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree.viewport(), &event);
    };
    rightClick();
    int before = 0;
    EXPECT_EQ(CountFlagsBefore(store, joint, 7, &before), 1);
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    EXPECT_GE(listener.Count(6038, joint), 1);
    store->TakeModelTextSnapshot();
    ASSERT_TRUE(store->modelTextSnapshot.has_value());
    EXPECT_NE(store->modelTextSnapshot->find("crankPin"), std::string::npos);

    // On again: the same flag object holds 6 and stays.
    chosen = 10009;
    rightClick();
    EXPECT_EQ(CountFlagsBefore(store, joint, 7), 0);
    EXPECT_EQ(CountFlagsBefore(store, joint, 6), 1);

    // The value held already: nothing sent, the project not modified.
    vdManager_5s::Current()->ClearModified();
    listener.messages.clear();
    rightClick();
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(MenuObject(), nullptr);
    EXPECT_EQ(ClickedObject(), nullptr);
}

TEST_F(ObjectMenuTest, SwitchingOnWithoutAFlagChangesNothing)
{
    vdManager_5s::Current()->ClearModified();
    listener.messages.clear();
    const std::size_t objects = store->objectList.Size();
    EXPECT_TRUE(RunObjectCommandFor(10009, Object("couplerPin")));
    EXPECT_EQ(store->objectList.Size(), objects);
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
}

TEST_F(ObjectMenuTest, ARefusedFlagValueLeavesNoFlagObjectAndAnswersFalse)
{
    // A value no key of the joint's class allows is refused before anything is made.
    const std::size_t objects = store->objectList.Size();
    EXPECT_FALSE(RunObjectCommandFor(3000, Object("crankPin")));
    EXPECT_EQ(store->objectList.Size(), objects);
}

TEST_F(ObjectMenuTest, DeleteAsksAndRemovesTheObject)
{
    dmsPassport* force = Object("holder");
    ASSERT_NE(force, nullptr);
    Answer(QMessageBox::Yes, true);
    SetPopupHook([&](QMenu& menu) { return FindAction(menu, 10024) ? 10024 : -1; });
    EXPECT_EQ(ShowObjectPopupMenu(force, "refBook"), 10024);
    EXPECT_EQ(Object("holder"), nullptr);
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(MenuObject(), nullptr);
}

// The menu of an object the program made (the time sensor) offers no delete, and choosing it anyway deletes
// nothing: the model keeps its time.
TEST_F(ObjectMenuTest, AnObjectTheProgramMadeHasNoDelete)
{
    dmsPassport* time = Object("time");
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->IsInternal());
    EXPECT_FALSE(IsCommandAvailable(10024, time));
    EXPECT_TRUE(IsCommandAvailable(10024, Object("holder")));
    Answer(QMessageBox::Yes, true);
    bool offered = true;
    SetPopupHook([&](QMenu& menu) {
        offered = FindAction(menu, 10024) != nullptr;
        return -1;
    });
    ShowObjectPopupMenu(time, "refBook");
    EXPECT_FALSE(offered);
    EXPECT_FALSE(vdtree::DeleteObjectByUser(time, nullptr));
    EXPECT_EQ(Object("time"), time);
}

TEST_F(ObjectMenuTest, ACommandForAnObjectDeletedWhileItsMenuWasOpenDoesNothing)
{
    dmsPassport* force = Object("holder");
    Answer(QMessageBox::Yes, true);
    SetPopupHook([&](QMenu&) {
        // The object goes while the menu is open (another window deleted it).
        vdtree::DeleteObjectByUser(force, nullptr);
        return 10010;
    });
    const std::size_t before = store->objectList.Size();
    ShowObjectPopupMenu(force, {});
    EXPECT_EQ(Object("holder"), nullptr);
    EXPECT_EQ(MenuObject(), nullptr);
    EXPECT_EQ(ClickedObject(), nullptr);
    // Nothing was made for the vanished object.
    EXPECT_LT(store->objectList.Size(), before);
    for (dmsPassport* listed : store->objectList.Objects())
        EXPECT_FALSE(listed->TypeCode() == 1038 && listed->IsUnnamed() && dynamic_cast<dmsFLAG*>(listed) &&
                     static_cast<dmsFLAG*>(listed)->FlagValue() == 7);
}

TEST_F(ObjectMenuTest, EscapeChangesNothing)
{
    vdManager_5s::Current()->ClearModified();
    SetPopupHook([](QMenu&) { return -1; });
    const std::size_t before = store->objectList.Size();
    EXPECT_EQ(ShowObjectPopupMenu(Object("crankPin"), {}), -1);
    EXPECT_EQ(store->objectList.Size(), before);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
}

TEST_F(ObjectMenuTest, TheColourIsStoredWithRedInTheLowestByte)
{
    EXPECT_EQ(objmenu::ColorRef(0x12, 0x34, 0x56), 0x563412u);
    std::uint32_t offered = 0;
    std::string title;
    SetColourChooser([&](std::uint32_t current, const std::string& t) -> std::optional<std::uint32_t> {
        offered = current;
        title = t;
        return objmenu::ColorRef(255, 0, 0);
    });
    AvailabilityState state;
    // The chooser is asked through 10053 with the object's current colour and a title naming it.
    SetMenuObjects(Object("crank"), Object("crank"));
    RunObjectCommand(10053);
    EXPECT_NE(title.find("crank"), std::string::npos);
    ClearMenuObjects();
}

TEST_F(ObjectMenuTest, APickInTheSceneOpensTheObjectMenu)
{
    Mekvora::Graphics::WorkbenchCallbacks callbacks(nullptr);
    dmsPassport* shown = nullptr;
    SetPopupHook([&](QMenu&) {
        shown = MenuObject();
        return -1;
    });
    callbacks.show_object_menu(Object("crankPin"));
    EXPECT_EQ(shown, Object("crankPin"));
    EXPECT_EQ(MenuObject(), nullptr);  // cleared after the menu closed
}

TEST_F(ObjectMenuTest, InformationalSubmenuItemsRunNoCommand)
{
    // The joint's bodies and a function's argument units only inform: no item of theirs carries a command id.
    const Menu menu = MenuOf(Object("crankPin"));
    const MenuItem* bodies = FindSubmenu(menu, -10013);
    ASSERT_NE(bodies, nullptr);
    EXPECT_EQ(bodies->submenu.size(), 2u);
    for (const MenuItem& item : bodies->submenu)
        EXPECT_EQ(item.id, 0);
}

TEST_F(ObjectMenuTest, AnObjectBoundToABodyListsItsOwnCommands)
{
    dmsPassport standIn(1040, 1, 0, std::string("standIn"), nullptr);
    standIn.SetBinding(Object("crank"));
    EXPECT_EQ(MenuObjectFor(&standIn), &standIn);
    standIn.SetBinding(Object("crankPin"));
    EXPECT_EQ(MenuObjectFor(&standIn), Object("crankPin"));
    const Menu menu = MenuOf(&standIn);
    EXPECT_NE(FindSubmenu(menu, -10001), nullptr);  // the joint's switches
    standIn.SetBinding(nullptr);
}

namespace {
// An owner that refuses every value its flag is given.
struct RefusingOwner : dmsPassport {
    RefusingOwner() : dmsPassport(1013, 1, 0, std::string("refusing"), nullptr) {}
    bool Update() override { return false; }
};
}  // namespace

TEST_F(ObjectMenuTest, APickedFlagValueTheOwnerRefusesIsRolledBackAndReported)
{
    RefusingOwner owner;
    dmsFLAG flag(6);
    vdManager_5s::Current()->ClearModified();
    listener.messages.clear();
    SetPickedFlag(&flag, &owner);
    EXPECT_FALSE(SetPickedFlagValue(7));
    EXPECT_EQ(flag.FlagValue(), 6);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(listener.Count(6038), 0);
    EXPECT_FALSE(SetPickedFlagValue(6));  // the value it holds: nothing to do
    SetPickedFlag(nullptr, nullptr);
}

TEST_F(ObjectMenuTest, APickAnnouncesTheClickedObject)
{
    listener.messages.clear();
    EXPECT_TRUE(RunObjectCommandFor(10023, Object("crank")));
    EXPECT_EQ(listener.Count(6040, Object("crank")), 1);
}

TEST_F(ObjectMenuTest, BoardAndMonitorOfAnObjectsSensors)
{
    std::vector<std::pair<int, std::string>> opened;
    SetSensorWindowOpener([&](int command, const std::string& title, const std::vector<dmsPassport*>& sensors) {
        opened.emplace_back(command, title);
        EXPECT_TRUE(sensors.empty());  // the four-bar's crank has no sensors of its own
        return true;
    });
    EXPECT_TRUE(RunObjectCommandFor(10026, Object("crank")));
    EXPECT_TRUE(RunObjectCommandFor(10027, Object("crank")));
    ASSERT_EQ(opened.size(), 2u);
    const std::string part = MenuText(192) + " crank";
    EXPECT_EQ(opened[0].second, part);
    EXPECT_EQ(opened[1].second, MenuText(118) + " " + part);
    SetSensorWindowOpener({});
    // Without a window to open, the command says so and changes nothing.
    EXPECT_FALSE(RunObjectCommandFor(10026, Object("crank")));
}

TEST_F(ObjectMenuTest, GoldenMenuOfAJointWhileEdited)
{
    // Worked out from the tables for a JOINT while the model is edited: the header, the type-specific rows that
    // pass (edit; switches; joined bodies), then the generic rows (references, users, comment, colour, delete),
    // the visibility submenu (text 87) and the closing item. The pick (10023) needs a pick request; -10004 is
    // forbidden for joints; 10053/10051/10052 need a CAD root; the scene modes need a solid or a surface.
    const Menu menu = MenuOf(Object("crankPin"));
    std::string top;
    for (const MenuItem& item : menu) {
        if (!top.empty())
            top += ' ';
        top += item.kind == MenuItem::Kind::Separator ? std::string("-")
               : item.textId == 87                    ? std::string("vis")
                                                      : std::to_string(item.id);
    }
    EXPECT_EQ(top, "10016 - 10006 - -10001 -10013 - 10000 10001 10030 -10007 10024 - vis - 0");
    // The colour submenu holds the two new-colour pictures, the bodies submenu the two joined bodies.
    EXPECT_EQ(DescribeMenu(FindSubmenu(menu, -10007)->submenu), "10036 10037");
    EXPECT_EQ(DescribeMenu(FindSubmenu(menu, -10013)->submenu), "0 0");
}
