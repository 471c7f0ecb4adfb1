#include "shell/objmenu/UnitMenu.h"

#include "model/vocabulary/dmsDictionary.h"
#include "project/TryParseDouble.h"

namespace objmenu {

namespace {

// Scanning the text before the caret from its end, a '[' comes before any ']'.
bool InsideBracket(const CaretLine& line)
{
    for (int i = line.column - 1; i >= 0; --i) {
        if (line.text[i] == u'[')
            return true;
        if (line.text[i] == u']')
            return false;
    }
    return false;
}

// Scanning the text after the caret from the end of the line backwards, a ']' comes before any '['.
bool BracketClosed(const CaretLine& line)
{
    for (int i = static_cast<int>(line.text.size()) - 1; i >= line.column; --i) {
        if (line.text[i] == u']')
            return true;
        if (line.text[i] == u'[')
            return false;
    }
    return false;
}

}  // namespace

bool& UnitMenuArmed()
{
    static bool armed = true;
    return armed;
}

bool IsUnitMenuKey(const TextField& field, UnitMenuKey key, bool shift)
{
    if (key == UnitMenuKey::F3)
        UnitMenuArmed() = true;
    else if (!UnitMenuArmed())
        return false;
    if (key == UnitMenuKey::Other || shift)
        return false;
    if (key == UnitMenuKey::F3)
        return true;
    const CaretLine line = GetCaretLine(field);
    const bool inside = InsideBracket(line);
    if (key == UnitMenuKey::OpenBracket)
        return !BracketClosed(line);
    return inside;
}

namespace {

// The quantities' names by code (Windows-1251 is made from them where needed); the resource table's low
// numbers hold other texts of the frame.
constexpr const char* kQuantityTitles[kQuantityCount + 1] = {
    "",         "Длина",        "Масса",           "Время",        "Угол",       "Сила",          "Энергия", "Давление",
    "Мощность", "Частота",      "Температура",     "Сила тока",    "Напряжение", "Сопротивление", "Ёмкость", "Заряд",
    "Индукция", "Безразмерные", "Магнитный поток", "Индуктивность"};

}  // namespace

std::vector<UnitMenuGroup> UnitMenuGroups()
{
    std::vector<UnitMenuGroup> groups;
    for (int code = 1; code <= kQuantityCount; ++code) {
        UnitMenuGroup group;
        group.quantity = code;
        group.title = kQuantityTitles[code];
        group.newColumn = code == 9 || code == 17;
        for (std::size_t i = 0; i < unitSymbolTable.size(); ++i)
            if (unitSymbolTable[i].quantityCode == code)
                group.items.push_back({100 + static_cast<int>(i), unitSymbolTable[i].symbol});
        groups.push_back(std::move(group));
    }
    return groups;
}

void InsertUnitChoice(TextField& field, int id)
{
    const int index = id - 100;
    if (id <= 0 || index < 0 || index >= static_cast<int>(unitSymbolTable.size())) {
        UnitMenuArmed() = false;
        return;
    }
    UnitMenuArmed() = true;
    const std::u16string symbol = ToU16(unitSymbolTable[index].symbol);
    std::u16string insertion = symbol;
    int adjust = 0;
    if (field.SelectionStart() == field.SelectionEnd()) {
        const CaretLine line = GetCaretLine(field);
        if (!InsideBracket(line)) {
            insertion = u"[" + symbol + u"]";
        } else if (!BracketClosed(line)) {
            insertion = symbol + u"]";
        } else {
            const int column = line.column;
            const int size = static_cast<int>(line.text.size());
            if (column > 0 && line.text[column - 1] != u' ')
                insertion = u" " + insertion;
            if (column < size && line.text[column] != u' ') {
                insertion += u" ";
                adjust = -1;
            }
        }
    }
    field.ReplaceSelection(insertion);
    const int caret = field.SelectionEnd() + adjust;
    field.SetSelection(caret, caret);
    field.Focus();
}

std::string UnitLabelText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text.empty() ? "[  ]" : text;
}

bool AppendUnitToNumber(TextField& field, const Unit& unit, bool labelShown, std::string& text)
{
    double number = 0;
    if (!labelShown || !TryParseDouble(text, number))
        return false;
    std::string unitText;
    formatUnit(unit, unitText);
    text += unitText;
    if (field.SelectionStart() == field.SelectionEnd())
        field.SetSelection(0, static_cast<int>(field.Text().size()));
    field.ReplaceSelection(ToU16(text));
    return true;
}

}  // namespace objmenu
