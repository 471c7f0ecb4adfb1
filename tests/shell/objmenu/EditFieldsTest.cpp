// The readers of dialog fields, the text-field interface and the unit menu: the cases are counted by hand
// from the unit tables (1 cm = 0.01 m) and the bracket rules.
#include <gtest/gtest.h>

#include <QtTest/QtTest>

#include <cmath>

#include "base/MessageLog.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/FunctionDefinition.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/UnitMenu.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace objmenu;

namespace {

// Checks how dialog text becomes numbers, names, units and function definitions, and how the unit
// menu is opened and its choice inserted. Most unit menu cases run on a StringTextField, where a
// '|' in the text stands for the caret, and one test repeats the path with real Qt editors and a
// chooser function in place of the user. The selected unit system, the armed flag and the chooser
// are shared by the whole process, so the EditFields fixture sets or restores them around each
// test.
int LastCode()
{
    const auto& entries = MessageLog::instance().entries();
    // Group and code are packed into one number, so 3053 is group 3, code 53. An empty log gives
    // 0, which matches no refusal expected here.
    return entries.empty() ? 0 : entries.back().group * 1000 + entries.back().code;
}

// Length to the first power; the quantity code is set along with the exponent, as both describe
// the unit.
Unit LengthUnit()
{
    Unit u;
    u.exponents[kLength] = 1;
    u.quantityCode = kQuantityLength;
    return u;
}

// Menu ids are 100 plus the index in the symbol table. An unknown symbol gives 0, the same id that
// InsertUnitChoice takes as a menu closed without a choice.
int SymbolId(const char* symbol)
{
    for (std::size_t i = 0; i < unitSymbolTable.size(); ++i)
        if (std::string(unitSymbolTable[i].symbol) == symbol)
            return 100 + static_cast<int>(i);
    return 0;
}

// A field with the caret at the '|' of the text (the bar is removed).
StringTextField At(const std::u16string& marked)
{
    // The text must hold a bar: without one, find gives npos and erase throws out_of_range.
    const std::size_t bar = marked.find(u'|');
    std::u16string text = marked;
    text.erase(bar, 1);
    StringTextField field(text);
    field.SetSelection(static_cast<int>(bar), static_cast<int>(bar));
    return field;
}

// The inverse of At: puts the bar back at the end of the selection, so text and caret are compared
// as one string.
std::u16string Marked(const StringTextField& field)
{
    std::u16string text = field.Text();
    text.insert(field.SelectionEnd(), u"|");
    return text;
}

class EditFields : public FrameFixture {
protected:
    // The unit systems are built before one is selected by name. The menu is armed anew because an
    // earlier test may have left it disarmed.
    void SetUp() override
    {
        buildUnitSystems();
        selectUnitSystem("SI");
        UnitMenuArmed() = true;
    }
    // A case may leave CGS selected or a chooser installed; both are put back before the base
    // fixture takes the frame down.
    void TearDown() override
    {
        selectUnitSystem("SI");
        SetUnitMenuChooser(nullptr);
        FrameFixture::TearDown();
    }
};

TEST_F(EditFields, NumbersWithUnitsAreReadInSI)
{
    const Unit length = LengthUnit();
    struct Case {
        const char* system;
        const char* text;
        bool ok;
        double value;
        int code;  // group * 1000 + code of the refusal
    };
    // A bare number is read in the selected system, so 5 under CGS is 5 cm = 0.05 m. A unit in
    // brackets overrides the system: 5 [cm] is 0.05 in both. Code 3053 answers a unit that is
    // unknown or of another quantity, 3054 a number that can't be read, including a unit with no
    // number before it.
    const Case cases[] = {
        {"SI", "5", true, 5, 0},          {"CGS", "5", true, 0.05, 0},       {"SI", "5 [cm]", true, 0.05, 0},
        {"CGS", "5 [cm]", true, 0.05, 0}, {"SI", "12 [mm]", true, 0.012, 0}, {"SI", "1e3", true, 1000, 0},
        {"SI", " -2.5 ", true, -2.5, 0},  {"SI", "+.5", true, 0.5, 0},       {"SI", "5 [kg]", false, 0, 3053},
        {"SI", "5 [qq]", false, 0, 3053}, {"SI", "[mm]", false, 0, 3054},    {"SI", "1,5", false, 0, 3054},
        {"SI", "1e", false, 0, 3054},     {"SI", "2.5.1", false, 0, 3054},   {"SI", "abc", false, 0, 3054},
        {"SI", "", false, 0, 3054},
    };
    for (const Case& c : cases) {
        selectUnitSystem(c.system);
        // A value no case yields, so that any write on a refusal would show.
        double value = -777;
        const bool ok = ReadValueText(c.text, length, value);
        EXPECT_EQ(ok, c.ok) << c.system << " '" << c.text << "'";
        if (c.ok) {
            EXPECT_NEAR(value, c.value, 1e-12) << c.text;
        } else {
            EXPECT_EQ(value, -777) << c.text;  // untouched on a refusal
            EXPECT_EQ(LastCode(), c.code) << c.text;
        }
    }
}

TEST_F(EditFields, TheNameIsTheFirstWordAndTheChangedFlagIsOnlySet)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    dmsObjectStore* store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    dmsPassport* object = nullptr;
    // Takes the first named object directly under the root that is neither internal nor an
    // assembly, so the renaming is tried on an ordinary model object.
    for (dmsPassport* x : store->objectList.Objects())
        if (!x->IsUnnamed() && !x->IsInternal() && x->GetOwner() == store->Root() &&
            x->TypeCode() != typecode::ASSEMBLY) {
            object = x;
            break;
        }
    ASSERT_NE(object, nullptr);
    bool changed = false;
    EXPECT_TRUE(ApplyNameFromText("  Body2 extra", object, changed));
    EXPECT_EQ(object->GetName(), "Body2");
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_TRUE(ApplyNameFromText("Body2", object, changed));  // the present name: renamed, flag left alone
    EXPECT_FALSE(changed);
    changed = true;
    EXPECT_TRUE(ApplyNameFromText("Body3", object, changed));
    EXPECT_TRUE(changed);  // never cleared
    changed = false;
    // A name may not begin with a digit; the refusal leaves the object with its last good name.
    EXPECT_FALSE(ApplyNameFromText("9lives", object, changed));
    EXPECT_EQ(object->GetName(), "Body3");
    // The dialog form reads the field by its id.
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    // Dialog items are found by object name, "c" followed by the id, so c500 answers to 500.
    edit->setObjectName("c500");
    edit->setText(" Body4");
    EXPECT_TRUE(ApplyNameFromDlgItem(&dialog, 500, object, changed));
    EXPECT_EQ(object->GetName(), "Body4");
    std::string text;
    GetDlgItemString(&dialog, 500, text);
    // The plain reader gives the field's text untouched, leading blank included, while the name
    // reader above dropped it.
    EXPECT_EQ(text, " Body4");
    edit->clear();
    // The string still holds " Body4" here, so an empty field must overwrite it and not just leave
    // it alone.
    GetDlgItemString(&dialog, 500, text);
    EXPECT_EQ(text, "");
    edit->setText("7 [cm]");
    double value = 0;
    EXPECT_TRUE(ReadDlgItemValue(&dialog, 500, LengthUnit(), value));
    EXPECT_NEAR(value, 0.07, 1e-12);
}

TEST_F(EditFields, TheChosenUnitGetsTheBracketsAndBlanksTheTextLacks)
{
    struct Case {
        const char16_t* before;
        const char* symbol;
        const char16_t* after;
    };
    // Outside a bracket the symbol gets both brackets, after an open one only the closing one.
    // Inside a closed pair it gets a blank on each side that has none: "[kg|m]" with s becomes
    // "[kg s| m]", while "[kg |]" needs a blank only after the m. Only the caret's line counts, so
    // the "[" on the next line of the last case does not make the caret inside.
    const Case cases[] = {
        {u"5 [|", "kg", u"5 [kg]|"},        {u"[kg |]", "m", u"[kg m| ]"},
        {u"[kg m/|]", "s", u"[kg m/ s| ]"}, {u"5 |", "mm", u"5 [mm]|"},
        {u"[|]", "N", u"[ N| ]"},  // the caret follows "[", not a blank
        {u"[kg|m]", "s", u"[kg s| m]"},     {u"x = 2|\ny = [", "m", u"x = 2[m]|\ny = ["},
    };
    for (const Case& c : cases) {
        StringTextField field = At(c.before);
        InsertUnitChoice(field, SymbolId(c.symbol));
        EXPECT_EQ(ToUtf8(Marked(field)), ToUtf8(c.after)) << ToUtf8(c.before);
        // A single Undo must bring back the whole text, so brackets, blanks and symbol have to go
        // in as one edit.
        EXPECT_TRUE(field.Undo());  // one undoable replacement
        std::u16string plain = c.before;
        plain.erase(plain.find(u'|'), 1);
        EXPECT_EQ(ToUtf8(field.Text()), ToUtf8(plain));
    }
    // A selection of any length becomes the bare symbol.
    StringTextField selected(u"10 [km]");
    // Positions 4 to 6 cover "km". The symbol replaces just that, with none of the blanks a bare
    // caret would get inside the brackets.
    selected.SetSelection(4, 6);
    InsertUnitChoice(selected, SymbolId("mm"));
    EXPECT_EQ(ToUtf8(selected.Text()), "10 [mm]");
}

TEST_F(EditFields, KeysOpenTheMenuInsideBracketsAndEscapeDisarmsIt)
{
    using K = UnitMenuKey;
    struct Case {
        const char16_t* text;
        K key;
        bool shift;
        bool opens;
    };
    // "[" opens the menu only while its bracket is unclosed; Space and both slash keys need the
    // caret inside a bracket, closed or not; F3 opens it anywhere. Shift stops Space and F3 from
    // opening it.
    const Case cases[] = {
        {u"5 [|", K::OpenBracket, false, true},    // inside, not closed
        {u"5 [|]", K::OpenBracket, false, false},  // closed
        {u"[kg |]", K::Space, false, true},
        {u"kg |", K::Space, false, false},  // outside any bracket
        {u"[kg/|]", K::Slash, false, true},
        {u"[kg/|]", K::Divide, false, true},
        {u"[kg] |", K::Slash, false, false},
        {u"abc|", K::F3, false, true},
        {u"abc|", K::F3, true, false},  // Shift+F3 never
        {u"[kg |]", K::Space, true, false},
        {u"[kg |]", K::Other, false, false},
    };
    for (const Case& c : cases) {
        // Armed again for each case, so a refusal can come only from the text, the key or Shift.
        UnitMenuArmed() = true;
        EXPECT_EQ(IsUnitMenuKey(At(c.text), c.key, c.shift), c.opens) << ToUtf8(c.text);
    }
    // A menu closed without a choice leaves Space inert until F3.
    StringTextField field = At(u"[kg |]");
    // Id 0 means no choice: the text stays as it was and the menu is disarmed.
    InsertUnitChoice(field, 0);
    EXPECT_FALSE(UnitMenuArmed());
    EXPECT_EQ(ToUtf8(field.Text()), "[kg ]");
    EXPECT_FALSE(IsUnitMenuKey(field, K::Space, false));
    EXPECT_FALSE(IsUnitMenuKey(field, K::OpenBracket, false));
    EXPECT_FALSE(IsUnitMenuKey(field, K::F3, true));  // Shift+F3 arms but does not open
    // Shift+F3 has just armed the menu, so the flag is cleared again; otherwise the check that
    // plain F3 arms it would prove nothing.
    UnitMenuArmed() = false;
    EXPECT_TRUE(IsUnitMenuKey(field, K::F3, false));
    EXPECT_TRUE(UnitMenuArmed());
    EXPECT_TRUE(IsUnitMenuKey(field, K::Space, false));
}

TEST_F(EditFields, TheMenuGroupsTheSymbolsByQuantity)
{
    const auto groups = UnitMenuGroups();
    ASSERT_EQ(groups.size(), 19u);
    std::size_t items = 0;
    for (const auto& g : groups) {
        items += g.items.size();
        // Column breaks come at quantities 9 and 17 and at no other group.
        EXPECT_EQ(g.newColumn, g.quantity == 9 || g.quantity == 17);
        for (const auto& item : g.items)
            EXPECT_EQ(unitSymbolTable[item.id - 100].quantityCode, g.quantity);
    }
    EXPECT_EQ(items, unitSymbolTable.size());  // every symbol once
    EXPECT_EQ(groups[0].items.front().symbol, "m");
    EXPECT_EQ(groups[0].items.front().id, 100);
}

TEST_F(EditFields, LabelsAndNumbersTakeTheFieldsUnit)
{
    EXPECT_EQ(UnitLabelText(Unit{}), "[  ]");
    EXPECT_EQ(UnitLabelText(LengthUnit()), "[m]");
    Unit force;
    // A newton is kg m/s^2: two exponents of 1 and one of -2.
    force.exponents = {1, 1, -2, 0, 0, 0};
    force.quantityCode = kQuantityForce;
    StringTextField field(u"12.5");
    std::string text = "12.5";
    // The label goes into both the field and the caller's string; the two have to stay equal.
    EXPECT_TRUE(AppendUnitToNumber(field, force, true, text));
    EXPECT_EQ(text, "12.5[N]");
    EXPECT_EQ(ToUtf8(field.Text()), "12.5[N]");
    StringTextField word(u"abc");
    std::string notNumber = "abc";
    EXPECT_FALSE(AppendUnitToNumber(word, force, true, notNumber));
    EXPECT_EQ(notNumber, "abc");
    std::string hidden = "3";
    EXPECT_FALSE(AppendUnitToNumber(field, force, false, hidden));  // no label shown: nothing
}

// Choosers replace the popup and answer at once with the id a user would have picked, or 0 for a
// menu closed without a choice.
int ChooseKg(QWidget*, QPoint) { return SymbolId("kg"); }
int ChooseNothing(QWidget*, QPoint) { return 0; }

TEST_F(EditFields, TypingABracketInALineEditOpensTheMenuAndInsertsTheChoice)
{
    // Qt widgets may be built only once the application object exists, so this comes before the
    // first editor.
    startQt();
    QLineEdit edit;
    InstallUnitMenu(&edit);
    edit.show();
    SetUnitMenuChooser(&ChooseKg);
    // The typed "[" is already in the text when the choice is inserted, so only "kg]" is added,
    // and the caret ends after the closing bracket at position 6.
    QTest::keyClicks(&edit, "5 [");
    EXPECT_EQ(edit.text().toStdString(), "5 [kg]");
    EXPECT_EQ(edit.cursorPosition(), 6);
    EXPECT_TRUE(edit.isUndoAvailable());
    // Escape (no choice), then Space inside the bracket stays inert until F3.
    SetUnitMenuChooser(&ChooseNothing);
    edit.setText("[kg");
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_FALSE(UnitMenuArmed());
    SetUnitMenuChooser(&ChooseKg);
    // The chooser would give kg again, so a text that gains only the blank shows that the disarmed
    // menu was never asked.
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text().toStdString(), "[kg ");
    QTest::keyClick(&edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(edit.text().toStdString(), "[kg ");
    // The blank typed before is reused, so no second one is added before the symbol, and the open
    // bracket is closed after it.
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_EQ(edit.text().toStdString(), "[kg kg]");
    // A multi-line editor takes the symbol on the caret's line.
    QPlainTextEdit plain;
    InstallUnitMenu(&plain);
    plain.show();
    // The caret's line has no open bracket, so the symbol comes with both of its own.
    plain.setPlainText("a = 1;\nb = 2 ");
    plain.moveCursor(QTextCursor::End);
    QTest::keyClick(&plain, Qt::Key_F3);
    EXPECT_EQ(plain.toPlainText().toStdString(), "a = 1;\nb = 2 [kg]");
    // The model-text editor's hooks: a released '[' opens the menu inside an open bracket, Space outside
    // brackets does not.
    std::function<bool(int)> isKey;
    std::function<void(QPlainTextEdit*)> show;
    // Fills both functions: isKey judges by the key code alone, as it is given no editor, and show
    // looks at the text around the caret.
    InstallUnitMenuHooks(isKey, show);
    QPlainTextEdit model;
    model.setPlainText("force = 5 [");
    model.moveCursor(QTextCursor::End);
    EXPECT_TRUE(isKey(Qt::Key_BracketLeft));
    show(&model);
    EXPECT_EQ(model.toPlainText().toStdString(), "force = 5 [kg]");
    model.setPlainText("x ");
    model.moveCursor(QTextCursor::End);
    // Space passes the key test even here; it is show that finds no bracket around the caret and
    // leaves the text alone.
    EXPECT_TRUE(isKey(Qt::Key_Space));
    show(&model);
    EXPECT_EQ(model.toPlainText().toStdString(), "x ");
    EXPECT_FALSE(isKey(Qt::Key_A));
}

}  // namespace

namespace {

TEST(FunctionDefinition, TheDefinitionIsSplitOverTheFieldsAndJoinedAgain)
{
    objmenu::FunctionFields fields;
    // The head has a name of its own, so "fresh" is not used.
    objmenu::ShowFunctionDefinition("f(x,y)=x*y", fields, "fresh");
    EXPECT_EQ(fields.name, "f");
    EXPECT_EQ(fields.arguments[0], "x");
    EXPECT_EQ(fields.arguments[1], "y");
    EXPECT_EQ(fields.arguments[2], "");
    EXPECT_EQ(fields.body, "x*y");
    EXPECT_EQ(objmenu::ReadFunctionDefinition(fields), "f(x,y)=x*y");
    // Empty fields between filled ones leave no empty argument.
    fields.arguments[1].clear();
    fields.arguments[3] = "z";
    // The empty second and third fields are skipped, so z from the fourth becomes the second
    // argument.
    EXPECT_EQ(objmenu::ReadFunctionDefinition(fields), "f(x,z)=x*y");
    // A body holding "=" keeps all after the first; comments in quotes are dropped; an unnamed head gets
    // the fresh name; fields beyond the text's arguments keep their text.
    objmenu::FunctionFields other;
    other.arguments[2] = "kept";
    // The split falls at the first "=", right after the closing parenthesis, so the "==" stays in
    // the body. Taking out the quoted comment leaves "a " with its blank, and the second argument
    // keeps the blank before b: arguments are not trimmed.
    objmenu::ShowFunctionDefinition("(a \"the first\", b)=a == b ? 1 : 0", other, "fresh");
    EXPECT_EQ(other.name, "fresh");
    EXPECT_EQ(other.arguments[0], "a ");
    EXPECT_EQ(other.arguments[1], " b");
    EXPECT_EQ(other.arguments[2], "kept");
    EXPECT_EQ(other.body, "a == b ? 1 : 0");
    // The name field's first word counts.
    other.name = "  g extra";
    // The name is cut to its first word, but the arguments are joined just as they stand, blanks
    // included, and the kept third field now counts as an argument.
    EXPECT_EQ(objmenu::ReadFunctionDefinition(other), "g(a , b,kept)=a == b ? 1 : 0");
}

}  // namespace
