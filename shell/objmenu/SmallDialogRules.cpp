/*
 * Works out column layouts, prompt typing, names, entry texts, window sizes and default commands
 * without touching a widget. ChildPromptState is the one part that keeps state: a typed prefix and
 * a selected index, fed by characters, backspaces and keys until it closes, after which it refuses
 * further input. The other functions compute their answer afresh from their arguments, though some
 * also consult the dictionary or command availability. Where a function tests several cases in
 * turn, the first match wins, so the order of the tests is part of the rule.
 */
#include "shell/objmenu/SmallDialogRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/CommandAvailability.h"

namespace objmenu {

int RowsPerColumn(int n)
{
    if (n <= 4)
        return 1;
    if (n <= 8)
        return 2;
    if (n <= 12)
        return 3;
    return 4;
}

// With 6 collected items the limit is 2 rows. Five entries of which the fourth starts a group give
// columns of 2, 1 and 2: the third entry overflows the first column and the fourth opens a new one
// early. An empty list gives no columns.
std::vector<int> PictureMenuColumns(int collected, const std::vector<bool>& startsGroup)
{
    const int rows = RowsPerColumn(collected);
    std::vector<int> columns;
    for (bool group : startsGroup) {
        // The empty test comes first because back() may not be called on an empty vector.
        if (columns.empty() || group || columns.back() >= rows)
            columns.push_back(1);
        else
            ++columns.back();
    }
    return columns;
}

namespace {
// Takes an unsigned char because the Cyrillic bytes are above 0x7F and would be negative in a
// signed char. In code page 1251 the letters Ё and ё (0xA8 and 0xB8) lie outside the run from 0xC0
// and are listed separately.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8;
}
}  // namespace

bool IsPromptName(std::string_view text)
{
    if (text.empty() || !IsNameStart(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return IsNameStart(u) || (u >= '0' && u <= '9');
    });
}

// Selects the first name that begins with the typed text, case-sensitively, or -1 if none does.
// Among "alpha", "beta" and "bell", typing "be" selects index 1 and "bel" index 2.
void ChildPromptState::FindTyped()
{
    selection_ = -1;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].compare(0, typed_.size(), typed_) == 0) {
            selection_ = static_cast<int>(i);
            return;
        }
}

bool ChildPromptState::Character(char c)
{
    if (!open_)
        return false;
    // A dot is swallowed: the prompt stays open and the typed text does not change.
    if (c == '.')
        return true;
    if (c == 3 || c == 27) {
        open_ = false;
        return false;
    }
    // Added before the test, so typed() keeps the character that closed the prompt: "ab" followed
    // by '(' closes with "ab(".
    typed_ += c;
    if (!IsPromptName(typed_)) {
        open_ = false;
        return false;
    }
    // A valid name that matches nothing leaves the prompt open with no selection.
    FindTyped();
    return true;
}

bool ChildPromptState::Backspace()
{
    if (!open_)
        return false;
    if (typed_.empty()) {
        open_ = false;
        return false;
    }
    // The selection is not searched again here; the next typed character does that.
    typed_.pop_back();
    return true;
}

bool ChildPromptState::KeyDown(Key key)
{
    if (!open_)
        return false;
    switch (key) {
    case Key::Escape: open_ = false; return false;
    // Up and Down stop at the ends of the list instead of wrapping; with nothing selected, either
    // one goes to the first name.
    case Key::Up:
        if (selection_ > 0)
            --selection_;
        else if (selection_ < 0 && !names_.empty())
            selection_ = 0;
        return true;
    case Key::Down:
        if (selection_ + 1 < static_cast<int>(names_.size()))
            ++selection_;
        return true;
    case Key::Enter:
        // Enter returns false even on success, because the prompt closes. The caller tells a
        // choice from a dismissal by chosen(), which stays empty without a selection.
        if (selection_ >= 0)
            chosen_ = names_[static_cast<std::size_t>(selection_)];
        open_ = false;
        return false;
    }
    return true;
}

std::string RelativeObjectName(const dmsPassport* ancestor, const dmsPassport* object)
{
    if (!object)
        return {};
    if (object->GetOwner() == ancestor)
        return object->GetName();
    std::string name = FullDottedName(object);
    for (const dmsPassport* level = object->GetOwner(); level && level != ancestor; level = level->GetOwner()) {
        // Once no dot is left the name becomes empty and stays so for the remaining levels.
        const std::size_t dot = name.find('.');
        name = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    }
    return name;
}

std::string DefaultValueItemText(dmsPassport* menuObject, dmsPassport* entry, int number, bool& isDefault)
{
    isDefault = false;
    const std::string head = std::to_string(number) + ") ";
    if (!entry)
        return head;
    const int type = entry->TypeCode();
    const bool internalUnnamed = entry->IsInternal() && entry->IsUnnamed();
    auto bracketed = [&](const std::string& text) {
        if (internalUnnamed) {
            isDefault = true;
            // The head loses its trailing space because the bracket text brings its own: "3) " and
            // "x" give "3) [ x ]".
            return head.substr(0, head.size() - 1) + " [ " + text + " ]";
        }
        return head + text;
    };
    // Tested before the type cases, so a verified unnamed entry shows "[system]" whatever its
    // type, except 1022.
    if (entry->IsVerified() && entry->IsUnnamed() && type != 1022)
        return head + "[system]";
    if (type == 84 || type == 85) {
        if (menuObject && menuObject->TypeCode() == 1020 && menuObject->MethodCode() == 5 && type == 85)
            return bracketed(entry->GetValueText().empty() ? entry->GetRefText() : entry->GetValueText());
        return bracketed(entry->GetRefText());
    }
    if (type == 1038) {
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        int value = 0;
        // An entry that is no dmsFlagHolder is described as flag value 0.
        if (auto* holder = dynamic_cast<dmsFlagHolder*>(entry))
            value = holder->FlagValue();
        return bracketed(dictionary ? dictionary->GetFlagKeyword(value) : std::to_string(value));
    }
    if (type == 1022) {
        const bool valueText = (menuObject && menuObject->TypeCode() == 1022) || entry->IsUnnamed();
        return bracketed(valueText ? entry->GetValueText() : FullDottedName(entry));
    }
    // Reached by types without a case of their own; unlike the bracketed texts, this leaves
    // isDefault false.
    if (internalUnnamed)
        return head + "[system]";
    if (entry->IsUnnamed() || type == 82)
        return head + "[*]";
    return head + FullDottedName(entry);
}

double WindowSizeRatio(int referenceWidth, int referenceHeight)
{
    // The cast comes before the division, so 800 by 600 gives about 1.33 and not 1.
    if (referenceHeight > 0)
        return static_cast<double>(referenceWidth) / referenceHeight;
    return referenceHeight < 0 ? 1.0 : 0.0;
}

bool LinkedWindowSize(int value, bool fromWidth, int referenceWidth, int referenceHeight, int& other)
{
    const double ratio = WindowSizeRatio(referenceWidth, referenceHeight);
    constexpr double kZeroTolerance = 1e-10;
    // A negative reference height needs its own test because its ratio is 1 and would pass the
    // zero check. On false, other is left untouched.
    if (std::fabs(ratio) <= kZeroTolerance || referenceHeight < 0)
        return false;
    // For a 200 by 100 reference the ratio is 2: width 301 gives 150.5, cut to height 150, and
    // height 20000 gives 40000, clamped to 32767.
    const double result = fromWidth ? value / ratio : value * ratio;
    // Clamped to the 16-bit range of the fields instead of wrapping round.
    const double clamped = std::clamp(std::trunc(result), double(std::numeric_limits<std::int16_t>::min()),
                                      double(std::numeric_limits<std::int16_t>::max()));
    other = static_cast<int>(clamped);
    return true;
}

std::string ObjectManagerLabel(const std::string& name, int labelLength)
{
    if (labelLength <= 3)
        return {};
    if (static_cast<int>(name.size()) <= labelLength)
        return name;
    // The dots count towards the length: a nine-character name at length 8 keeps five characters
    // plus "...".
    return name.substr(0, static_cast<std::size_t>(labelLength - 3)) + "...";
}

int DefaultObjectCommand(dmsPassport* object)
{
    if (!object)
        return -1;
    // This branch always returns, so type 1013 is never offered the general commands below.
    if (object->TypeCode() == 1013) {
        if (IsCommandAvailable(10011, object))
            return 10011;
        if (IsCommandAvailable(10012, object))
            return 10012;
        return -1;
    }
    if (IsCommandAvailable(10010, object))
        return 10010;
    if (IsCommandAvailable(10009, object))
        return 10009;
    if (object->TypeCode() == 1019 && IsCommandAvailable(10014, object))
        return 10014;
    return -1;
}

}  // namespace objmenu
