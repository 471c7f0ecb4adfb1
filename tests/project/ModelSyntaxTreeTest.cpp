/*
 * Checks the syntax tree built from model text: the shape it gives to correct texts, the texts it
 * marks as errors, and the byte range of its nodes. The helpers parse a text and flatten its tree
 * into one string of nested type names, so a whole tree is compared at once and a changed node
 * type or nesting shows up in the message. Anonymous tokens such as '=' are part of that string,
 * but namedChild skips them.
 */
#include "project/syntax/ModelSyntaxTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tree as nested type names, with anonymous tokens in quotes: (type child child ...).
std::string shape(const SyntaxNode& node)
{
    // The quotes tell a literal token from a grammar node: the text "scalar a = 5[m];" gives '='
    // and ';' in quotes, but number and units bare.
    std::string out = node.named ? std::string(node.type) : "'" + std::string(node.type) + "'";
    // A node without children gets no parentheses, so an empty text is just text_file.
    if (node.children.empty())
        return out;
    out = "(" + out;
    for (const SyntaxNode& child : node.children)
        out += " " + shape(child);
    return out + ")";
}

std::string parse(const std::string& text)
{
    const ModelSyntaxTree tree = ModelSyntaxTree::Parse(text);
    // The shape of a tree with an error is not compared; such a text yields the fixed word
    // instead, which matches none of the expected trees.
    return tree.hasError() ? "ERROR" : shape(tree.root());
}

TEST(ModelSyntaxTree, ShapesOfTheGrammar)
{
    // The cases fix how the grammar groups things. In x*2 + y the product sits inside the sum, and
    // in t > 1 & u < 2 both comparisons sit inside the '&'. A '!' covers the whole comparison
    // after it, so !b < 1 negates b < 1.
    struct Case {
        // Similar texts can give different nodes: after set, mm alone is an object_name but m/s is
        // quantity_units; as an argument, (1) is a parenthesized_expression but ("a") and (1, 2)
        // are unnamed_method_call.
        const char* text;
        // Comments stay in the tree where they stand, even between a number and its units, so code
        // that takes children by position has to allow for them.
        const char* tree;
    } cases[] = {
        {"", "text_file"},
        {"// a\n/* b */", "(text_file comment comment)"},
        {"scalar a = 5[m];", "(text_file (declaration object_type object_name '=' (assignment number units) ';'))"},
        {"function f(x[m], y [s]) = x*2 + y;",
         "(text_file (declaration object_type object_name (function_parameter_list '(' (function_parameter "
         "function_parameter_name units) ',' (function_parameter function_parameter_name units) ')') '=' (assignment "
         "(binary_expression (binary_expression object_name '*' number) '+' object_name)) ';'))"},
        {"p q = point(1[m], mass = 5, absolute:, #q = 3);",
         "(text_file (declaration object_type object_name '=' (assignment (call_expression (function_name "
         "object_name) '(' (positional_parameter number units) ',' (key_parameter key_parameter_name '=' number) ',' "
         "(positional_parameter (flag object_name ':')) ',' (assembly_parameter '#' object_name '=' number) ')')) "
         "';'))"},
        {"set velocity = m/s;", "(text_file (set_statement set_operator set_target '=' (set_initializer "
                                "quantity_units) ';'))"},
        {"set u = mm;", "(text_file (set_statement set_operator set_target '=' (set_initializer object_name) ';'))"},
        {"set f = kg m/s^2;", "(text_file (set_statement set_operator set_target '=' (set_initializer "
                              "quantity_units) ';'))"},
        {"body b < (j1, j2.k);", "(text_file (attachment attachment_object_type object_name '<' (reference_list '(' "
                                 "object_name ',' object_name '.' object_child_name ')') ';'))"},
        {"scalar c = (t > 1 & u < 2) -> 2, 3;",
         "(text_file (declaration object_type object_name '=' (assignment (conditional_expression "
         "(logical_parenthesized_expression '(' (logical_binary_expression (logical_binary_expression object_name '>' "
         "number) '&' (logical_binary_expression object_name '<' number)) ')') '->' number ',' number)) ';'))"},
        {"scalar a \"d\" = -45 [ mm ];", "(text_file (declaration object_type object_name object_comment '=' "
                                         "(assignment (unary_expression '-' number units)) ';'))"},
        {"scalar a = x[1].y;", "(text_file (declaration object_type object_name '=' (assignment object_name "
                               "(list_index '[' number ']') '.' object_child_name) ';'))"},
        {"scalar a = x[1] .y;", "(text_file (declaration object_type object_name '=' (assignment object_name "
                                "(list_index '[' number ']') '.' object_child_name) ';'))"},
        {"scalar a = 300 /* 1 */ [mm];",
         "(text_file (declaration object_type object_name '=' (assignment number comment units) ';'))"},
        {"s t = f((\"a\"), (1), (1, 2));",
         "(text_file (declaration object_type object_name '=' (assignment (call_expression (function_name "
         "object_name) '(' (positional_parameter (unnamed_method_call '(' string ')')) ',' (positional_parameter "
         "(parenthesized_expression '(' number ')')) ',' (positional_parameter (unnamed_method_call '(' number ',' "
         "number ')')) ')')) ';'))"},
        {"scalar a = !b < 1 -> 1, 2;",
         "(text_file (declaration object_type object_name '=' (assignment (conditional_expression "
         "(logical_unary_expression '!' (logical_binary_expression object_name '<' number)) '->' number ',' number)) "
         "';'))"},
        {"scalar a = 5. + .5 + #p;", "(text_file (declaration object_type object_name '=' (assignment "
                                     "(binary_expression (binary_expression number '+' number) '+' "
                                     "(function_parameter_reference '#' object_name))) ';'))"},
        {"x set = 1; /# a = ;", "(text_file (declaration object_type object_name '=' (assignment number) ';') "
                                "comment)"},
        {"скаляр длина = 1;", "(text_file (declaration object_type object_name '=' (assignment number) ';'))"},
        // Parentheses hold any expression, a conditional too, where the model-text reader takes only a sum or a
        // logical expression: the colouring reads this text, the reader refuses it (expected ')').
        {"scalar y = (a > 0 -> 1, 2) * 2;",
         "(text_file (declaration object_type object_name '=' (assignment (binary_expression (parenthesized_expression "
         "'(' (conditional_expression (logical_binary_expression object_name '>' number) '->' number ',' number) ')') "
         "'*' number)) ';'))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.tree) << c.text;
}

TEST(ModelSyntaxTree, SyntaxErrors)
{
    // Several of these are near neighbours of accepted texts. A blank before the dot is an error
    // after a plain name, though x[1] .y is accepted. A comparison is valid only as the condition
    // of '->', and that condition must be logical, so both 1 and (1) are refused there. A missing
    // final ';' and an unclosed string or comment are errors too.
    const char* errors[] = {
        "a = 1;",
        "scalar a = x .y;",
        "scalar a = x. y;",
        "scalar a = \"a\" + \"b\";",
        "scalar a = (\"a\");",
        "scalar a = 1 < 2;",
        "scalar a = 1 < 2 < 3 -> 1, 2;",
        "scalar a = --1;",
        "scalar a = 1 -> 2, 3;",
        "scalar a = (1) -> 2, 3;",
        "set x = 5;",
        "set a = 1;\nset b = 2",
        "scalar a = f(b :);",
        "scalar a = 1; /* open",
        "scalar a = \"open;",
    };
    for (const char* text : errors)
        EXPECT_TRUE(ModelSyntaxTree::Parse(text).hasError()) << text;
}

TEST(ModelSyntaxTree, ByteRangesAndDepth)
{
    const std::string text = "scalar a = 12 [mm];";
    const ModelSyntaxTree tree = ModelSyntaxTree::Parse(text);
    ASSERT_FALSE(tree.hasError());
    // The type, the name and the assignment are named children 0, 1 and 2; the '=' between the
    // last two is not counted.
    const SyntaxNode& declaration = *tree.root().namedChild(0);
    EXPECT_EQ(declaration.textIn(text), text);
    const SyntaxNode& assignment = *declaration.namedChild(2);
    // The ranges are tight: the number is bytes 11 and 12 alone, without the blank after it, while
    // the units include their brackets.
    EXPECT_EQ(assignment.namedChild(0)->textIn(text), "12");
    EXPECT_EQ(assignment.namedChild(1)->textIn(text), "[mm]");
    // Asking past the last named child gives null, not a failure.
    EXPECT_EQ(assignment.namedChild(2), nullptr);

    // Nesting 50,000 levels deep has to end in an ordinary error. A parser that simply recursed
    // once per level could run out of stack here, through parentheses, negation or list brackets
    // alike.
    for (const std::string& deep :
         {"scalar a = " + std::string(50000, '(') + "1" + std::string(50000, ')') + ";",
          "scalar a = " + std::string(50000, '!') + "1 < 2 -> 1, 2;", "scalar a = f(" + std::string(50000, '[') + ";"})
        EXPECT_TRUE(ModelSyntaxTree::Parse(deep).hasError());
}

}  // namespace
