// The definition text of a function given by an expression, split over the fields of its edit dialog (the
// name, up to five argument names, the body) and joined again.
#pragma once

#include <array>
#include <string>

namespace objmenu {

struct FunctionFields {
    std::string name;
    std::array<std::string, 5> arguments;
    std::string body;
};

// Fills the fields from a definition "name(a, b)=body": stretches in double quotes are dropped, the body is
// everything after the first "=", the arguments come from between the first "(" and the last ")" before the
// first "=". Argument fields the text does not fill keep what they held; an empty name is given `freshName`.
void ShowFunctionDefinition(const std::string& text, FunctionFields& fields, const std::string& freshName);

// "name(a,b)=body" from the fields: the name's first word, the non-empty argument fields separated by ",".
std::string ReadFunctionDefinition(const FunctionFields& fields);

}  // namespace objmenu
