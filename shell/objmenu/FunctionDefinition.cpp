/*
 * Splits a function's definition text into name, argument fields and body, and joins such fields
 * into one text again. Both directions work on strings alone and report no errors: text that lacks
 * a part gives an empty body or leaves argument fields as they were. Spaces around an argument
 * survive both ways.
 */
#include "shell/objmenu/FunctionDefinition.h"

namespace objmenu {

void ShowFunctionDefinition(const std::string& raw, FunctionFields& fields, const std::string& freshName)
{
    std::string text;
    if (raw.find('"') != std::string::npos) {
        bool quoted = false;
        for (char c : raw) {
            if (c == '"')
                quoted = !quoted;
            else if (!quoted)
                text += c;
        }
    } else {
        text = raw;
    }
    const std::size_t firstEq = text.find('=');
    fields.body = firstEq == std::string::npos || firstEq + 1 >= text.size() ? std::string() : text.substr(firstEq + 1);
    const std::size_t lastEq = text.rfind('=');
    std::string head = lastEq == std::string::npos ? text : text.substr(0, lastEq);
    std::string name = head.substr(0, head.find('('));
    if (!name.empty())
        name = name.substr(0, name.find(' '));
    fields.name = name.empty() ? freshName : name;
    // For "f(x)=x=y" the body is "x=y" and the head so far is "f(x)=x"; cutting it at the first =
    // keeps brackets of the body out of the argument search.
    head = head.substr(0, head.find('='));
    const std::size_t open = head.find('(');
    const std::size_t close = head.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return;
    const std::string arguments = head.substr(open + 1, close - open - 1);
    std::size_t field = 0;
    std::size_t start = 0;
    while (field < fields.arguments.size()) {
        const std::size_t comma = arguments.find(',', start);
        if (comma == std::string::npos) {
            // An empty tail keeps the field's old value, while an empty piece before a comma
            // clears its field: "a,,b" gives "a", "" and "b". Pieces past the fifth are dropped.
            const std::string last = arguments.substr(start);
            if (!last.empty())
                fields.arguments[field] = last;
            break;
        }
        fields.arguments[field++] = arguments.substr(start, comma - start);
        start = comma + 1;
    }
}

std::string ReadFunctionDefinition(const FunctionFields& fields)
{
    // Only the first word of the first line counts: "  my f" becomes "my".
    std::string name = fields.name.substr(0, fields.name.find_first_of("\r\n"));
    const std::size_t begin = name.find_first_not_of(' ');
    name = begin == std::string::npos ? std::string() : name.substr(begin);
    name = name.substr(0, name.find(' '));
    std::string text = name + "(";
    bool first = true;
    for (const std::string& argument : fields.arguments) {
        if (argument.empty())
            continue;
        if (!first)
            text += ",";
        text += argument;
        first = false;
    }
    return text + ")=" + fields.body;
}

}  // namespace objmenu
