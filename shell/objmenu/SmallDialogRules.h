// The rules of the small native windows, apart from their widgets: the columns of the picture menus, the
// typing of the child prompt, the linked sizes of "CUSTOMWINSIZE" and the object manager's labels and
// default commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class dmsPassport;

namespace objmenu {

// Rows per column of a picture menu of n items: 1 up to 4, 2 up to 8, 3 up to 12, else 4.
int RowsPerColumn(int n);
// The sizes of the columns: each item joins the current column while it holds fewer than the rows per column
// (taken from the collected count); an item that starts a column group always opens a new column.
std::vector<int> PictureMenuColumns(int collected, const std::vector<bool>& startsGroup);

// Whether a typed text forms a name: a Latin letter, '_', '$' or a Cyrillic letter of code page 1251 first,
// then those or digits.
bool IsPromptName(std::string_view text);

// The child prompt's typing over its list of names. Characters and keys come apart: a typed '&' or '(' is a
// character, never the Up or Down key that shares its code.
class ChildPromptState {
public:
    explicit ChildPromptState(std::vector<std::string> names) : names_(std::move(names)) {}
    enum class Key { Up, Down, Enter, Escape };
    // A typed character; false when the prompt closes.
    bool Character(char c);
    bool Backspace();
    // Up, Down, Escape; Enter answers the chosen name through chosen().
    bool KeyDown(Key key);
    bool open() const { return open_; }
    int selection() const { return selection_; }
    const std::string& typed() const { return typed_; }
    const std::string& chosen() const { return chosen_; }

private:
    void FindTyped();
    std::vector<std::string> names_;
    std::string typed_;
    std::string chosen_;
    int selection_ = -1;
    bool open_ = true;
};

// The name of an object relative to an ancestor: its own name when the ancestor owns it, else its full dotted
// name without one leading component per owner level between the object's owner and the ancestor.
std::string RelativeObjectName(const dmsPassport* ancestor, const dmsPassport* object);

// One entry of the default-value menu: "n) " and its description; bold for the default the program made.
std::string DefaultValueItemText(dmsPassport* menuObject, dmsPassport* entry, int number, bool& isDefault);

// The ratio of "CUSTOMWINSIZE": width / height of the reference when its height is positive, 1 when it is
// negative, 0 when it is zero.
double WindowSizeRatio(int referenceWidth, int referenceHeight);
// The other field after one was left; none when the fields are independent. Sizes beyond 16 bits are clamped.
bool LinkedWindowSize(int value, bool fromWidth, int referenceWidth, int referenceHeight, int& other);

// The object manager's button label: none with a label length of 3 or less, else the name cut to
// length - 3 characters and "..." when it is longer than the length.
std::string ObjectManagerLabel(const std::string& name, int labelLength);
// The command an object manager button runs for an object: for a joint freeze or release, else switch off or
// on, else for a reform "perform now"; -1 when none is available.
int DefaultObjectCommand(dmsPassport* object);

}  // namespace objmenu
