// A concrete syntax tree of the model language (grammar "mekvora_language", kept in grammar.js next to
// this file): node type names, the order of children and byte ranges as the grammar gives them, for the
// library's parameter reader and the editors' highlighting. Our own parser in place of a generated one:
// there is no exported language function, and a text with a syntax error keeps the statements before the
// error and sets the whole-tree error flag instead of holding ERROR nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct SyntaxNode {
    std::string_view type;  // the node's type name; the token text for anonymous tokens
    std::uint32_t startByte = 0;
    std::uint32_t endByte = 0;
    bool named = true;
    std::vector<SyntaxNode> children;

    std::size_t namedChildCount() const;
    // The named child at the index among the named children; null past the end.
    const SyntaxNode* namedChild(std::size_t index) const;
    std::string_view textIn(std::string_view source) const { return source.substr(startByte, endByte - startByte); }
};

class ModelSyntaxTree {
public:
    // Nesting deeper than this is a syntax error, so that no text can exhaust the stack.
    static constexpr int kMaxDepth = 256;

    // Parses UTF-8 text.
    static ModelSyntaxTree Parse(std::string_view utf8);

    const SyntaxNode& root() const { return root_; }
    bool hasError() const { return hasError_; }
    // Where the first syntax error was found (the text's size when there is none).
    std::size_t errorOffset() const { return errorOffset_; }

private:
    SyntaxNode root_;
    bool hasError_ = false;
    std::size_t errorOffset_ = 0;
};
