// Reads the changeable parameters of a standard model from the parameter block of its text: headings
// from the block's line comments, scalar parameters (a number with optional units) and string
// parameters naming a library model through `stringClass`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SyntaxNode;

// One row of the standard-model form. Texts are UTF-8.
struct StandardModelParameter {
    int kind = 0;  // 1 heading, 2 scalar, 3 string; 0 only while a declaration is read
    std::string name;
    std::string description;
    std::string value;
    std::string unit;
    int indent = 0;
    bool isAssemblyParameter = false;
};

// Appends the parameters of the model text (Windows-1251) to the list; always true. A text with a
// syntax error gives nothing.
bool ReadStandardModelParameters(std::string_view cp1251Text, std::vector<StandardModelParameter>& list);

// Over a node holding a number with optional units (the UTF-8 text the node points into).
bool ReadScalarParameterValue(std::string_view text, const SyntaxNode& node, StandardModelParameter& entry);
// Over a `stringClass("class", "model")` call.
bool ReadModelReference(std::string_view text, const SyntaxNode& call, StandardModelParameter& entry);

std::string_view TrimBlanks(std::string_view text);
