// The settings dialogs' setters, picked conversions, readers and text checks, and the object texts of the cells,
// on a model read from text; no widget.
#include <optional>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/RowStore.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "model/lists/dmsEnumList.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Checks the editing layer below the settings dialogs without any widget: picks, setters, readers
// and checks of typed text. The fixture reads a small model with scalars, a string and a command,
// and the setter tests write into the command's parameter slot 0. Objects a setter creates must be
// listed before the object that uses them, so tests renumber the list and compare ordinals.
// Refusals are reported through the shared message list, where Last() reads the newest entry. The
// final test needs no model and runs the shared row algorithms on plain integers.
Unit Parsed(const char* text)
{
    const ParsedUnit parsed = parseUnitExpression(text);
    // An expectation and not an assertion, since gtest's fatal assertions cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(parsed.ok) << text;
    return parsed.unit;
}

class SettingsEditing : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // The scalars differ in what the checks look at: "len" and "t" in unit, "k" in having
        // none, and "e" in being an expression, not a plain number.
        ASSERT_EQ(Read(fromUtf8("scalar len = 2[m];\nscalar t = 3[s];\nscalar k = 0.5;\nscalar e = len * 2;\n"
                                "string label \"подпись\" = \"текст\";\n"
                                "command modes = normalModes();\n")),
                  0)
            << Last();
        command = store->FindByName("modes");
        ASSERT_NE(command, nullptr);
        // Some tests count messages or look at the newest one, so those left by the read are
        // dropped first.
        flushMessages();
    }
    dmsPassport* command = nullptr;
};

TEST_F(SettingsEditing, PickedScalarsAreCheckedForKindAndUnit)
{
    const Unit metre = Parsed("m");
    PickedReference picked = pickedScalar(store->FindByName("len"), false, metre);
    EXPECT_TRUE(picked.ok);
    EXPECT_EQ(picked.name, "len");
    ASSERT_EQ(picked.units.size(), 1u);
    EXPECT_TRUE(picked.units[0].sameDimension(metre));

    picked = pickedScalar(store->FindByName("k"), false, metre);
    EXPECT_FALSE(picked.ok);
    // rfind with position 0 tests how the message begins; the rest of the text is deliberately
    // left open by this check.
    EXPECT_EQ(Last().rfind("E: Скаляр < k > является безразмерным, требуется скаляр с единицами измерения", 0), 0u)
        << Last();
    picked = pickedScalar(store->FindByName("t"), false, metre);
    EXPECT_FALSE(picked.ok);
    EXPECT_EQ(Last(), "E: Скаляр < t > имеет единицы измерения" + toUtf8(unitToString(Parsed("s"))) + ", ожидается" +
                          toUtf8(unitToString(metre)));
    // An empty Unit demands a dimensionless scalar, whereas nullopt sets no demand at all. Mixing
    // up the two would turn a free pick into a refusal of "len".
    picked = pickedScalar(store->FindByName("len"), false, Unit{});
    EXPECT_FALSE(picked.ok);
    EXPECT_EQ(Last().rfind("E: Скаляр < len > имеет единицы измерения", 0), 0u);
    EXPECT_NE(Last().find("ожидается безразмерный скаляр"), std::string::npos);
    // With true only plain scalars pass, so the expression "e" is refused by its form before any
    // unit matters.
    picked = pickedScalar(store->FindByName("e"), true, std::nullopt);
    EXPECT_FALSE(picked.ok);
    EXPECT_EQ(Last(), "E: Объект < e > не является простым скаляром");
    picked = pickedScalar(store->FindByName("label"), false, std::nullopt);
    EXPECT_EQ(Last(), "E: Объект < label > не является скаляром");
    EXPECT_FALSE(pickedScalar(nullptr, false, std::nullopt).ok);
    picked = pickedSensor(store->FindByName("len"), std::nullopt);
    EXPECT_EQ(Last(), "E: Объект < len > не является датчиком");
    picked = pickedFunction(store->FindByName("len"));
    EXPECT_EQ(Last(), "E: Объект < len > не является функцией");
}

TEST_F(SettingsEditing, PickRequestsCarryTheirFilter)
{
    struct Listener : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
        {
            // Other broadcasts may pass through the frame, so only the pick request is recorded,
            // with its code and filter.
            if (message == 6067)
                seen.emplace_back(wParam, lParam);
        }
        std::vector<std::pair<std::intptr_t, std::intptr_t>> seen;
    } listener;
    vdShell_0E frame;
    frame.AddBroadcastListener(&listener);
    startScalarPick(true, Parsed("m"));
    startSensorPick(std::nullopt);
    startFunctionPick();
    // The listener is a local, so it is taken off the frame before the test goes on.
    frame.RemoveBroadcastListener(&listener);
    ASSERT_EQ(listener.seen.size(), 3u);
    EXPECT_EQ(listener.seen[0].first, 1021);
    EXPECT_EQ(listener.seen[1].first, 1049);
    EXPECT_EQ(listener.seen[2].first, 1020);
    // The filter travels as a function pointer inside an integer parameter. Being a plain
    // function, it has no room for the wanted unit or form.
    auto filter = reinterpret_cast<PickFilter>(listener.seen[0].second);
    EXPECT_EQ(filter, &isScalarPick);
    // The criteria are therefore kept from the last startScalarPick, and each new start replaces
    // them: "e" fails now and passes after the call with false and nullopt.
    startScalarPick(true, Parsed("m"));
    EXPECT_TRUE(isScalarPick(store->FindByName("len")));
    EXPECT_FALSE(isScalarPick(store->FindByName("t")));  // seconds
    EXPECT_FALSE(isScalarPick(store->FindByName("e")));  // not a plain value
    startScalarPick(false, std::nullopt);
    EXPECT_TRUE(isScalarPick(store->FindByName("e")));
    EXPECT_FALSE(isScalarPick(store->FindByName("label")));
}

TEST_F(SettingsEditing, SettersPutNewObjectsBeforeTheOwner)
{
    // A value object counts as a scalar for a name; the kinds' messages.
    EXPECT_TRUE(setParameterByName(command, 0, " len ", 1021));
    // Blanks around the typed name are ignored, and the slot refers to the existing object itself,
    // not to a copy.
    EXPECT_EQ(command->GetParamRaw(0), store->FindByName("len"));
    // The types come in pairs: a known object of the wrong kind and an unknown name are worded
    // differently, and the wording follows the requested type.
    const struct {
        const char* name;
        int type;
        const char* message;
    } refusals[] = {
        {"label", 1021, "E: Объект < label > не является скаляром"},
        {"ghost", 1021, "E: Неизвестный скаляр < ghost >"},
        {"len", 1015, "E: Объект < len > не является датчиком"},
        {"ghost", 1015, "E: Неизвестный датчик < ghost >"},
        {"len", 1801, "E: Объект < len > не является командой"},
        {"ghost", 1801, "E: Неизвестная команда < ghost >"},
    };
    for (const auto& r : refusals) {
        // Emptied on each pass, so a refusal that said nothing could not be matched against the
        // previous message.
        flushMessages();
        EXPECT_FALSE(setParameterByName(command, 0, r.name, r.type)) << r.name;
        EXPECT_EQ(Last(), r.message) << r.name;
    }
    flushMessages();
    EXPECT_FALSE(setParameterByName(command, 0, "ghost", 1020));
    EXPECT_EQ(messageCount(), 0u);  // other kinds say nothing

    // A default within 1e-8 leaves the slot empty; another number stays, listed before the owner.
    const std::size_t listed = store->objectList.Size();
    // The difference is 1e-10, so the text counts as the default. The slot is emptied, and neither
    // a new value object nor the loss of the former "len" changes the list size.
    EXPECT_TRUE(attachValueTextUnlessDefault(command, 0, "0.1000000001", 0.1));
    EXPECT_EQ(command->GetParamRaw(0), nullptr);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_TRUE(attachValueTextUnlessDefault(command, 0, "0.2", 0.1));
    ASSERT_NE(command->GetParamRaw(0), nullptr);
    // Ordinals are brought up to date before they are compared, because an insertion has just
    // shifted the command.
    store->objectList.Renumber();
    EXPECT_EQ(command->GetParamRaw(0)->ListOrdinal() + 1, command->ListOrdinal());
    EXPECT_DOUBLE_EQ(variableValue(command->GetParamRaw(0)), 0.2);

    EXPECT_TRUE(setFlagParameter(command, 0, true, 2311));
    EXPECT_TRUE(isFlagValue(command->GetParamRaw(0), 2311));
    // An unset flag is stored as an empty slot, not as an object holding false.
    EXPECT_TRUE(setFlagParameter(command, 0, false, 2311));
    EXPECT_EQ(command->GetParamRaw(0), nullptr);
    EXPECT_FALSE(attachStringParameter(command, 0, "a \"quoted\" text"));

    // The enumeration list holds its plain list in slot 0, each listed just before its user.
    const auto [list, items] = attachEnumListParameter(command, 0);
    // Both objects are created by the one call, which returns the outer list and its plain item
    // list.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(command->GetParamRaw(0), list);
    EXPECT_EQ(list->GetParamRaw(0), static_cast<dmsPassport*>(items));
    store->objectList.Renumber();
    // The resulting order is items, list, command, so each object stands directly before the one
    // that refers to it.
    EXPECT_EQ(list->ListOrdinal() + 1, command->ListOrdinal());
    EXPECT_EQ(items->ListOrdinal() + 1, list->ListOrdinal());

    // An expression read for a slot: everything it made stands before the owner.
    EXPECT_TRUE(attachParsedParameter(command, 0, "len * 3", 1021));
    dmsPassport* read = command->GetParamRaw(0);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsUnnamed());
    store->objectList.Renumber();
    // Only "before" is required here, not "directly before", since reading an expression may
    // create several objects.
    EXPECT_LT(read->ListOrdinal(), command->ListOrdinal());
    // "len" is 2, so "len * 3" reads as 6, which shows the expression was resolved against the
    // model.
    EXPECT_DOUBLE_EQ(variableValue(read), 6.0);
}

TEST_F(SettingsEditing, ANewEnumListOfTheCommandDialogs)
{
    // Takes the slot, the element type and the owner, and leaves the same chain as
    // attachEnumListParameter: items, then list, then command.
    const NewEnumList made = attachNewEnumList(0, 1021, command);
    ASSERT_NE(made.list, nullptr);
    ASSERT_NE(made.items, nullptr);
    EXPECT_EQ(command->GetParamRaw(0), made.list);
    EXPECT_EQ(made.list->GetParamRaw(0), static_cast<dmsPassport*>(made.items));
    store->objectList.Renumber();
    EXPECT_EQ(made.list->ListOrdinal() + 1, command->ListOrdinal());
    EXPECT_EQ(made.items->ListOrdinal() + 1, made.list->ListOrdinal());
    // The list is already in its slot when the elements are added, so Update comes after them to
    // work on the full list.
    appendListElement(made.items, store->FindByName("len"));
    appendListElement(made.items, store->FindByName("k"));
    EXPECT_TRUE(made.list->Update());
    EXPECT_EQ(made.items->Size(), 2);
}

TEST_F(SettingsEditing, ApplyObjectNameWithTheDesktopOpen)
{
    bool open = true;
    dmsPassport* last = nullptr;
    // The hooks capture the locals by reference: assigning "last" later changes what they report
    // without installing them again.
    InstallDesktopHooks({[&] { return open; }, {}, {}, [&] { return last; }, {}});
    const std::size_t listed = store->objectList.Size();
    // The desktop is open and empty: a new object is not listed, but becomes a child of the root.
    auto* fresh = new dmsComNormalModes();
    EXPECT_TRUE(applyObjectName(fresh, "", true));
    EXPECT_FALSE(fresh->IsListed());
    // The root becomes the owner even though the object is in no list, so ownership and listing
    // must be checked separately.
    EXPECT_EQ(fresh->GetOwner(), root);
    EXPECT_TRUE(fresh->IsUnnamed());
    // With an object on the desktop it is listed just before that object.
    last = store->FindByName("k");
    auto* second = new dmsComNormalModes();
    EXPECT_TRUE(applyObjectName(second, "second", false));
    EXPECT_TRUE(second->IsListed());
    store->objectList.Renumber();
    EXPECT_EQ(second->ListOrdinal() + 1, last->ListOrdinal());
    // Only "second" was added to the list; "fresh" never counted.
    EXPECT_EQ(store->objectList.Size(), listed + 1);
    // The hooks refer to locals of this test and must be gone before it ends, or later calls would
    // read dead variables.
    InstallDesktopHooks({});
    // A rollback of the unlisted one only detaches it.
    const EditingSnapshot saved{"", {nullptr}, false};
    EXPECT_FALSE(finishCommandEdits(fresh, saved, false, nullptr));
    // The rollback leaves the object alive without an owner, so the test still has to delete it.
    EXPECT_EQ(fresh->GetOwner(), nullptr);
    deleteObjectTree(fresh);
    deleteObjectTree(second);
    // Deleting "second" takes it out of the list again, which restores the count from the start.
    EXPECT_EQ(store->objectList.Size(), listed);
}

TEST_F(SettingsEditing, ReadersOfParameterObjects)
{
    EXPECT_EQ(nameOrFreeName(command), "modes");
    // An object that is no flag reads as 1, and only the message tells this apart from a real flag
    // value.
    EXPECT_EQ(flagValueOf(store->FindByName("k")), 1);
    EXPECT_EQ(Last(), "E: Параметр объекта не является флагом");
    EXPECT_EQ(asValueList(nullptr), nullptr);
    // A missing object and one of the wrong kind both give null, so callers need a single test
    // before using the list.
    EXPECT_EQ(asValueList(store->FindByName("k")), nullptr);
    EXPECT_EQ(Last(), "E: Параметр объекта не является списком");
    EXPECT_EQ(fullNameOfType(store->FindByName("label"), 1020), "");
    EXPECT_EQ(Last(), "E: Объект < label > не является функцией");
    EXPECT_EQ(fullNameOfType(store->FindByName("len"), 1021), "len");
    EXPECT_DOUBLE_EQ(scalarValueOf(store->FindByName("len")), 2.0);
    // The fallback is 0.0, which a real scalar may hold as well; the message marks the difference.
    EXPECT_EQ(scalarValueOf(store->FindByName("label")), 0.0);
    EXPECT_EQ(Last(), "E: Параметр объекта не является скаляром");
    EXPECT_EQ(toUtf8(stringTextOf(store->FindByName("label"))), "текст");
    EXPECT_EQ(stringTextOf(store->FindByName("k")), "");
    EXPECT_EQ(Last(), "E: Параметр объекта не является строкой");
    // Analysis commands are not offered for nesting.
    store->CollectModelLists();
    for (const std::string& name : otherCommandNames(nullptr))
        EXPECT_NE(name, "modes");
}

TEST_F(SettingsEditing, ChecksOfTypedTexts)
{
    const Unit metre = Parsed("m");
    // An empty text means the field is not filled in and passes.
    EXPECT_TRUE(checkUnitText("", metre).ok);
    EXPECT_TRUE(checkUnitText("2 [mm]", metre).ok);  // only the bracketed part is read
    CheckResult result = checkUnitText("[qq]", metre);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(Last(), "E: Некорректные единицы измерения: < qq >");
    // The result carries the index of its message, here the newest, so a dialog can find the text
    // that belongs to this check.
    EXPECT_EQ(result.messageIndex, messageCount() - 1);
    // Without brackets the whole text is read as the unit, so "s" is understood and refused for
    // its dimension.
    EXPECT_FALSE(checkUnitText("s", metre).ok);
    EXPECT_EQ(Last().rfind("E: Неподходящие единицы измерения:", 0), 0u);

    EXPECT_TRUE(checkObjectReference("", metre).ok);
    // Millimetres pass where metres are expected: the dimension has to agree, not the scale.
    EXPECT_TRUE(checkObjectReference("5 [mm]", metre).ok);
    EXPECT_TRUE(checkObjectReference("len", metre).ok);
    EXPECT_NE(store->FindByName("len"), nullptr);  // a name is checked, never deleted
    // Taken before the refused texts, because checking a number or an expression means reading it
    // into the store for a moment.
    const std::size_t listed = store->objectList.Size();
    EXPECT_FALSE(checkObjectReference("5 [s]", metre).ok);
    EXPECT_EQ(Last(), "E: Неподходящие единицы измерения:" + toUtf8(unitToString(Parsed("s"))) + ", ожидается" +
                          toUtf8(unitToString(metre)));
    // The result would be a length and so fit the unit; it is refused for being an expression.
    EXPECT_FALSE(checkObjectReference("len * 2", metre).ok);
    EXPECT_EQ(Last(), "E: Указано числовое выражение \"len * 2\", требуется простой скаляр");
    EXPECT_EQ(store->objectList.Size(), listed);  // what the checks read is gone again

    // Quotes delimit strings in the model text, as the fixture's label shows, so a typed value may
    // not contain one.
    EXPECT_FALSE(checkStringText("a\"b").ok);
    EXPECT_EQ(Last(), "E: Значение строки должно быть задано без кавычек");
    EXPECT_TRUE(checkStringText("ab").ok);

    std::optional<Unit> unit;
    EXPECT_TRUE(checkPlainScalarName("k", unit).ok);
    EXPECT_FALSE(checkPlainScalarName("e", unit).ok);
    EXPECT_EQ(Last(), "E: Объект < e > не является простым скаляром");
    EXPECT_FALSE(checkPlainScalarName("ghost", unit).ok);
    EXPECT_EQ(Last(), "E: Неизвестный скаляр < ghost >");
    std::vector<Unit> units;
    EXPECT_FALSE(checkFunctionName("ghost", units).ok);
    EXPECT_EQ(Last(), "E: Неизвестная функция < ghost >");
    EXPECT_FALSE(checkSensorName("len", std::nullopt).ok);
    EXPECT_EQ(Last(), "E: Объект < len > не является датчиком");
    EXPECT_FALSE(checkNewName("1x", "").ok);
    EXPECT_EQ(Last(), "E: Некорректное имя: < 1x >");
    // The second argument is the object's present name. "modes" is taken, but by the object being
    // edited, so keeping the name is no conflict.
    EXPECT_TRUE(checkNewName("modes", "modes").ok);
}

TEST_F(SettingsEditing, ObjectTextsOfCells)
{
    dmsPassport* label = store->FindByName("label");
    // The same object yields three texts: its name, the remark written after the name, and the
    // string value after the equals sign.
    EXPECT_EQ(objectNameText(label), "label");
    EXPECT_EQ(toUtf8(objectRemarkText(label)), "подпись");
    EXPECT_EQ(toUtf8(stringObjectText(label)), "текст");
    EXPECT_EQ(stringObjectText(store->FindByName("k")), "");
    EXPECT_EQ(objectNameText(nullptr), "");
    EXPECT_EQ(objectRemarkText(nullptr), "");
    EXPECT_DOUBLE_EQ(variableValue(store->FindByName("len")), 2.0);
    EXPECT_EQ(variableValue(label), 0.0);
    const VariableReading reading = variableReading(store->FindByName("len"));
    EXPECT_TRUE(reading.valid);
    EXPECT_DOUBLE_EQ(reading.value, 2.0);
    EXPECT_EQ(reading.unitText, "m");
    // variableValue gives 0.0 for a string, which looks like a real zero; variableReading marks
    // the case with valid.
    EXPECT_FALSE(variableReading(label).valid);
    const NameAndUnit named = referenceNameAndUnit(store->FindByName("t"));
    EXPECT_EQ(named.name, "t");
    EXPECT_TRUE(named.unit.sameDimension(Parsed("s")));
    // A null object gives an empty name and a unit without dimension, so an empty slot can be
    // shown without a test beforehand.
    EXPECT_TRUE(referenceNameAndUnit(nullptr).name.empty());
    EXPECT_FALSE(hasDimension(referenceNameAndUnit(nullptr).unit));
}

// The shared row algorithms, on plain integers.
TEST(RowStore, RemoveAndMoveBlocks)
{
    const struct {
        std::vector<int> rows, removed;
        std::vector<int> expected;
    } removals[] = {
        {{0, 1, 2, 3, 4}, {1, 3}, {0, 2, 4}},
        {{0, 1, 2, 3, 4}, {3, 4}, {0, 1, 2}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}},
        {{0, 1, 2, 3, 4}, {4, 1, 1}, {0, 2, 3}},  // unsorted, doubled
        {{0}, {0}, {}},
    };
    for (const auto& c : removals) {
        std::vector<int> store = c.rows;
        // withEndMark also orders the list and drops repeats: 4, 1, 1 with five rows has the
        // effect of 1, 4 and the end mark 5, leaving 0, 2, 3.
        vd::rows::removeMarkedRows(store, vd::rows::withEndMark(c.removed, static_cast<int>(store.size())));
        EXPECT_EQ(store, c.expected);
        // Without the end mark the tail rows are kept as well.
        std::vector<int> unmarked = c.rows;
        std::vector<int> sorted = c.removed;
        // removeMarkedRows is given its rows ascending and without repeats; withEndMark is
        // bypassed here, so the test does this itself.
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        vd::rows::removeMarkedRows(unmarked, sorted);
        EXPECT_EQ(unmarked, c.expected);
    }
    std::vector<int> store = {0, 1, 2, 3, 4};
    EXPECT_TRUE(vd::rows::moveRowsUp(store, {1, 2}));
    EXPECT_EQ(store, (std::vector<int>{1, 2, 0, 3, 4}));
    store = {0, 1, 2, 3, 4};
    // The rows may come in any order: 3, 1 moves like 1, 3, each row swapping with the one above
    // it.
    EXPECT_TRUE(vd::rows::moveRowsUp(store, {3, 1}));
    EXPECT_EQ(store, (std::vector<int>{1, 0, 3, 2, 4}));
    // Row 0 cannot go up, so the whole move is refused, although row 2 would have had room. The
    // same holds for the last row going down.
    EXPECT_FALSE(vd::rows::moveRowsUp(store, {0, 2}));
    EXPECT_FALSE(vd::rows::moveRowsDown(store, {2, 4}));
    // An empty selection reports false, so a caller can tell that nothing moved.
    EXPECT_FALSE(vd::rows::moveRowsUp(store, {}));
    store = {0, 1, 2, 3, 4};
    EXPECT_TRUE(vd::rows::moveRowsDown(store, {2, 3}));
    EXPECT_EQ(store, (std::vector<int>{0, 1, 4, 2, 3}));
    // Takes the first removed row and the number of rows left, and gives the smaller of that row
    // and the last one: 1 of 3 stays 1, 3 of 3 becomes 2, and with none left the result is -1,
    // meaning no row.
    EXPECT_EQ(vd::rows::rowAfterRemoval(1, 3), 1);
    EXPECT_EQ(vd::rows::rowAfterRemoval(3, 3), 2);
    EXPECT_EQ(vd::rows::rowAfterRemoval(0, 0), -1);
}

}  // namespace
