#include "project/library/StandardModelParameters.h"

#include "base/TextCodec.h"
#include "project/syntax/ModelSyntaxTree.h"

namespace {

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view withoutQuotes(std::string_view token)
{
    return token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
}

bool readDeclaration(std::string_view text, const SyntaxNode& declaration, StandardModelParameter& entry)
{
    const SyntaxNode* valueNode = nullptr;
    for (std::size_t i = 0; i < declaration.namedChildCount(); ++i) {
        const SyntaxNode& child = *declaration.namedChild(i);
        if (child.type == "comment")
            continue;
        if (child.type == "object_type") {
            const std::string_view type = child.textIn(text);
            if (type == "scalar")
                entry.kind = 2;
            else if (type == "string")
                entry.kind = 3;
            else
                return false;
        } else if (child.type == "object_name") {
            entry.name = child.textIn(text);
        } else if (child.type == "object_comment") {
            entry.description = withoutQuotes(child.textIn(text));
        } else {
            valueNode = &child;
            break;
        }
    }
    if (!valueNode)
        return false;
    const SyntaxNode* first = valueNode->namedChild(0);
    if (entry.kind == 2) {
        if (first && first->type == "unary_expression") {
            if (first->textIn(text).starts_with('-'))
                entry.value = "-";
            return ReadScalarParameterValue(text, *first, entry);
        }
        return ReadScalarParameterValue(text, *valueNode, entry);
    }
    if (entry.kind == 3)
        return first && first->type == "call_expression" && ReadModelReference(text, *first, entry);
    return false;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ReadScalarParameterValue(std::string_view text, const SyntaxNode& node, StandardModelParameter& entry)
{
    for (std::size_t i = 0; i < node.namedChildCount(); ++i) {
        const SyntaxNode& child = *node.namedChild(i);
        if (child.type == "comment")
            continue;
        if (child.type == "number") {
            entry.value += child.textIn(text);
        } else if (child.type == "units") {
            std::string_view token = child.textIn(text);
            const std::size_t open = token.find('[');
            const std::size_t close = token.rfind(']');
            const std::size_t begin = open == std::string_view::npos ? 0 : open + 1;
            const std::size_t end = close == std::string_view::npos || close < begin ? token.size() : close;
            entry.unit = TrimBlanks(token.substr(begin, end - begin));
        } else {
            return false;
        }
    }
    return true;
}

bool ReadModelReference(std::string_view text, const SyntaxNode& call, StandardModelParameter& entry)
{
    bool nameSeen = false;
    int arguments = 0;
    for (std::size_t i = 0; i < call.namedChildCount(); ++i) {
        const SyntaxNode& child = *call.namedChild(i);
        if (child.type == "comment")
            continue;
        if (child.type == "function_name") {
            if (nameSeen || child.textIn(text) != "stringClass")
                return false;
            nameSeen = true;
            continue;
        }
        if (child.type != "positional_parameter" || !nameSeen)
            return false;
        const SyntaxNode* argument = child.namedChild(0);
        if (!argument || argument->type != "string")
            return false;
        const std::string_view content = withoutQuotes(argument->textIn(text));
        if (++arguments == 1) {
            entry.unit = content;
        } else {
            entry.value = content;
            return true;
        }
    }
    return true;
}

bool ReadStandardModelParameters(std::string_view cp1251Text, std::vector<StandardModelParameter>& list)
{
    const std::string text = toUtf8(cp1251Text);
    const ModelSyntaxTree tree = ModelSyntaxTree::Parse(text);
    if (tree.hasError())
        return true;
    const SyntaxNode& root = tree.root();
    bool inBlock = false;
    int indent = 0;
    for (std::size_t i = 0; i < root.namedChildCount(); ++i) {
        const SyntaxNode& node = *root.namedChild(i);
        if (node.type == "comment") {
            const std::string_view token = node.textIn(text);
            if (token.starts_with("/*"))
                continue;
            std::string_view body = token.substr(2);
            body = body.substr(0, body.find_first_of("\r\n"));
            const std::string_view trimmed = TrimBlanks(body);
            if (trimmed == "{") {
                inBlock = true;
                indent = 0;
            } else if (trimmed == "}") {
                inBlock = false;
            } else if (inBlock) {
                std::size_t blanks = 0;
                while (blanks < body.size() && isBlank(body[blanks]))
                    ++blanks;
                indent = blanks == body.size() ? 0 : static_cast<int>(blanks);
                StandardModelParameter heading;
                heading.kind = 1;
                heading.description = trimmed;
                heading.indent = indent;
                list.push_back(std::move(heading));
            }
        } else if (node.type == "declaration" && inBlock) {
            StandardModelParameter entry;
            if (readDeclaration(text, node, entry) && entry.kind != 0) {
                entry.indent = indent;
                list.push_back(std::move(entry));
            }
        }
    }
    return true;
}
