#include "project/syntax/ModelSyntaxTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The tree as nested type names: anonymous tokens in quotes, MISSING tokens as (MISSING ';').
std::string shape(const SyntaxNode& node)
{
    if (node.missing)
        return "(MISSING '" + std::string(node.type) + "')";
    std::string out = node.named ? std::string(node.type) : "'" + std::string(node.type) + "'";
    if (node.children.empty())
        return out;
    out = "(" + out;
    for (const SyntaxNode& child : node.children)
        out += " " + shape(child);
    return out + ")";
}

// Shape with the offsets of every node, to compare trees exactly.
std::string layout(const SyntaxNode& node)
{
    std::string out = std::string(node.type) + (node.missing ? "!" : "") + "@" + std::to_string(node.startByte) + "-" +
                      std::to_string(node.endByte);
    for (const SyntaxNode& child : node.children)
        out += " [" + layout(child) + "]";
    return out;
}

std::u16string utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(SyntaxRecovery, ShapesAndErrors)
{
    struct Case {
        const char* text;
        const char* tree;
        bool error;
    } cases[] = {
        {"scalar a = 5[m];", "(text_file (declaration object_type object_name '=' (assignment number units) ';'))",
         false},
        {"set velocity = m/s;",
         "(text_file (set_statement set_operator set_target '=' (set_initializer quantity_units) ';'))", false},
        {"body b < (j1, j2.k);",
         "(text_file (attachment attachment_object_type object_name '<' (reference_list '(' "
         "object_name ',' object_name '.' object_child_name ')') ';'))",
         false},
        {"scalar a = 5.;", "(text_file (declaration object_type object_name '=' (assignment number) ';'))", false},
        {"flag shown = yes:;",
         "(text_file (declaration object_type object_name '=' (assignment (flag object_name ':')) ';'))", false},
        {"scalar a = .5;", "(text_file (declaration object_type object_name '=' (assignment number) ';'))", false},
        // No type word: the statement is unreadable up to its ";", and the next one is read.
        {"a = 5; scalar b = 1;",
         "(text_file (ERROR number) (declaration object_type object_name '=' (assignment number) ';'))", true},
        {"scalar x = 1 < 2;", "(text_file (ERROR number number))", true},
        {"scalar x = --1; /* c */ scalar y = \"s\";",
         "(text_file (ERROR number) comment (declaration object_type object_name '=' (assignment string) ';'))", true},
        // A ";" inside a string or a unit text does not end the unreadable statement.
        {"scalar x = \"a;b\" + 1[;]; set u = mm;",
         "(text_file (ERROR string number) (set_statement set_operator set_target '=' (set_initializer object_name) "
         "';'))",
         true},
        // Only a ";" before the next statement, or an "=", is absent: MISSING tokens.
        {"scalar a = 5\nscalar b = 6;",
         "(text_file (declaration object_type object_name '=' (assignment number) (MISSING ';')) (declaration "
         "object_type object_name '=' (assignment number) ';'))",
         true},
        {"scalar a 5[m];",
         "(text_file (declaration object_type object_name (MISSING '=') (assignment number units) ';'))", true},
        {"scalar a = 5", "(text_file (declaration object_type object_name '=' (assignment number) (MISSING ';')))",
         true},
        // Brackets that never close end the unreadable statement at its first ";".
        {"scalar a = f(1; scalar b = 2;",
         "(text_file (ERROR number) (declaration object_type object_name '=' (assignment number) ';'))", true},
    };
    for (const Case& c : cases) {
        const ModelSyntaxTree tree = ModelSyntaxTree::ParseRecovering(c.text);
        EXPECT_EQ(shape(tree.root()), c.tree) << c.text;
        EXPECT_EQ(tree.hasError(), c.error) << c.text;
    }
    // The library reader's way stays: the first error flags the whole tree.
    EXPECT_TRUE(ModelSyntaxTree::Parse("a = 5; scalar b = 1;").hasError());
    EXPECT_FALSE(ModelSyntaxTree::Parse("scalar a = 5.;").hasError());
}

TEST(SyntaxRecovery, ErrorNodeRangeEndsAtSemicolon)
{
    const std::string text = "a = 5; scalar b = 1;";
    const ModelSyntaxTree tree = ModelSyntaxTree::ParseRecovering(text);
    ASSERT_EQ(tree.root().children.size(), 2u);
    EXPECT_EQ(tree.root().children[0].startByte, 0u);
    EXPECT_EQ(tree.root().children[0].endByte, 6u);
    EXPECT_EQ(tree.root().children[1].startByte, 7u);
    EXPECT_EQ(tree.errorOffset(), 0u);
}

TEST(SyntaxRecovery, Utf16OffsetsAreCodeUnits)
{
    // "Ж" is one unit and the clef outside the basic plane two; the units token is found by plain search.
    const std::u16string text = u"scalar Жx \"\U0001D11E\" = 1[m]; scalar b = 2[s];";
    const ModelSyntaxTree tree = ModelSyntaxTree::ParseUtf16(text);
    ASSERT_FALSE(tree.hasError());
    const SyntaxNode& first = tree.root().children.at(0);
    EXPECT_EQ(first.namedChild(1)->startByte, 7u);
    EXPECT_EQ(first.namedChild(1)->endByte, 9u);
    const SyntaxNode* units = first.namedChild(3)->namedChild(1);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->type, "units");
    EXPECT_EQ(units->startByte, text.find(u"[m]"));
    EXPECT_EQ(units->endByte, text.find(u"[m]") + 3);
    EXPECT_EQ(tree.root().children.at(1).startByte, text.find(u"scalar b"));
    EXPECT_EQ(tree.root().endByte, text.size());
}

TEST(SyntaxRecovery, ReparseGivesTheTreeOfAFullParse)
{
    std::u16string base;
    for (int i = 0; i < 40; ++i)
        base += utf16("scalar a" + std::to_string(i) + " = " + std::to_string(i) + "[m]; // n\n");
    struct Edit {
        std::size_t at;
        std::size_t removed;
        std::u16string inserted;
    } edits[] = {
        {base.find(u"a7 ="), 0, u"x"},                      // inside a name
        {base.find(u"a7 ="), 0, u"/*"},                     // an open block comment swallows the rest
        {base.find(u"= 9[") + 1, 0, u"= "},                 // makes one statement unreadable
        {base.find(u"[m]; // n\nscalar a12") + 3, 1, u""},  // removes a ";"
        {0, 0, u"set length = mm;\n"},                      // at the start
        {base.size(), 0, u"scalar z = 1"},                  // at the end, without ";"
        {base.find(u"scalar a20"), base.find(u"scalar a25") - base.find(u"scalar a20"), u""},  // several lines
    };
    const ModelSyntaxTree old = ModelSyntaxTree::ParseUtf16(base);
    for (const Edit& e : edits) {
        std::u16string text = base;
        text.replace(e.at, e.removed, e.inserted);
        const ModelSyntaxTree::TextEdit edit{static_cast<std::uint32_t>(e.at),
                                             static_cast<std::uint32_t>(e.at + e.removed),
                                             static_cast<std::uint32_t>(e.at + e.inserted.size())};
        const ModelSyntaxTree again = ModelSyntaxTree::Reparse(old, text, edit);
        const ModelSyntaxTree full = ModelSyntaxTree::ParseUtf16(text);
        EXPECT_EQ(layout(again.root()), layout(full.root())) << "edit at " << e.at;
        EXPECT_EQ(again.hasError(), full.hasError());
    }
    // Typing a statement one character at a time, each step from the previous tree.
    const std::u16string typed = u"function f(x[m]) = x*2; scalar q = f(1[m]);\n";
    std::u16string text = base;
    ModelSyntaxTree tree = old;
    const std::size_t at = base.find(u"scalar a30");
    for (std::size_t i = 0; i < typed.size(); ++i) {
        text.insert(at + i, 1, typed[i]);
        tree = ModelSyntaxTree::Reparse(tree, text,
                                        {static_cast<std::uint32_t>(at + i), static_cast<std::uint32_t>(at + i),
                                         static_cast<std::uint32_t>(at + i + 1)});
        ASSERT_EQ(layout(tree.root()), layout(ModelSyntaxTree::ParseUtf16(text).root())) << i;
    }
}

// An unreadable statement reaches as far as its brackets, strings and comments take it: an edit several
// statements behind it that closes one of them changes it, and the tree read again after the edit is the one
// that reading the whole new text gives.
TEST(SyntaxRecovery, ReparseBehindAnUnreadableStatementThatTheEditCloses)
{
    const std::u16string tail = u"scalar b = 2;\nscalar c = 3;\nscalar d = 4;\nscalar e = 5;\n";
    struct Case {
        std::u16string head;      // the unreadable statement
        std::u16string anchor;    // the edit goes in before this text of the tail
        std::u16string inserted;  // what closes it
    } cases[] = {
        {u"scalar a = f(1;\n", u";\nscalar e", u")"},
        {u"scalar a = \"x;\n", u"4;", u"\""},
        {u"scalar a = 1 /* x;\n", u"scalar e", u"*/"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.head + tail;
        const std::size_t at = text.find(c.anchor);
        ASSERT_NE(at, std::u16string::npos);
        const ModelSyntaxTree old = ModelSyntaxTree::ParseUtf16(text);
        text.insert(at, c.inserted);
        const ModelSyntaxTree again =
            ModelSyntaxTree::Reparse(old, text,
                                     {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at),
                                      static_cast<std::uint32_t>(at + c.inserted.size())});
        const ModelSyntaxTree full = ModelSyntaxTree::ParseUtf16(text);
        EXPECT_EQ(layout(again.root()), layout(full.root())) << std::string(text.begin(), text.end());
    }
}

TEST(SyntaxRecovery, EveryExampleModelReadsWithoutErrorNodes)
{
    int count = 0;
    for (const char* folder : {"examples", "Libs/ProjectExamples", "project/library/builtin"}) {
        const std::filesystem::path root = std::filesystem::path(MEKVORA_TREE) / folder;
        if (!std::filesystem::exists(root))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".mlr")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            const ModelSyntaxTree tree = ModelSyntaxTree::ParseRecovering(buffer.str());
            EXPECT_FALSE(tree.hasError()) << entry.path() << " at byte " << tree.errorOffset() << ": "
                                          << buffer.str().substr(tree.errorOffset(), 60);
            ++count;
        }
    }
    EXPECT_GT(count, 5);
}
