// A concrete syntax tree of the model language (grammar "mekvora_language", kept in grammar.js next to
// this file): node type names, the order of children and byte ranges as the grammar gives them, for the
// library's parameter reader and the editors' highlighting. Our own parser in place of a generated one:
// there is no exported language function.
//
// Two ways to read: `Parse` (the library reader's) keeps the statements before the first syntax error and
// sets the whole-tree error flag. The recovering reads (`ParseRecovering`, `ParseUtf16`, `Reparse`, the
// editors') read each top-level statement on its own: one that does not parse becomes an "ERROR" node up
// to the next ";" outside strings, comments and brackets, and an absent ";" before the next statement or an
// absent "=" becomes a MISSING token of no width, so the text after an error is still read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SyntaxNode {
    std::string_view
        type;  // the node's type name ("ERROR" for an unreadable statement); the token text for anonymous tokens
    // Offsets in code units of the text read: bytes of UTF-8, or UTF-16 units for `ParseUtf16`/`Reparse`.
    std::uint32_t startByte = 0;
    std::uint32_t endByte = 0;
    bool named = true;
    std::vector<SyntaxNode> children;
    bool missing = false;  // a token the parser put in where the text lacks it (no width)
    // An ERROR node whose reach was decided by text behind its end: a bracket, string or block comment that
    // it left open, or a reading attempt that ran past it. An edit anywhere behind it may change it.
    bool readsBeyond = false;

    std::size_t namedChildCount() const;
    // The named child at the index among the named children; null past the end.
    const SyntaxNode* namedChild(std::size_t index) const;
    std::string_view textIn(std::string_view source) const { return source.substr(startByte, endByte - startByte); }
};

class ModelSyntaxTree {
public:
    // Nesting deeper than this is a syntax error, so that no text can exhaust the stack.
    static constexpr int kMaxDepth = 256;

    // Parses UTF-8 text; stops at the first syntax error.
    static ModelSyntaxTree Parse(std::string_view utf8);
    // Parses UTF-8 text statement by statement (offsets in bytes).
    static ModelSyntaxTree ParseRecovering(std::string_view utf8);
    // Parses UTF-16 text statement by statement; offsets count UTF-16 units, as document positions do.
    static ModelSyntaxTree ParseUtf16(std::u16string_view text);

    // One change of a text: [start, oldEnd) of the old text became [start, newEnd) of the new one.
    struct TextEdit {
        std::uint32_t start = 0;
        std::uint32_t oldEnd = 0;
        std::uint32_t newEnd = 0;
    };
    // The tree of the changed UTF-16 text, from the tree of the text before the change: the top-level nodes
    // before the edit are kept, the text is read again from the top-level statement that holds the edit
    // until it meets an old node behind the edit again, and the old nodes from there on are kept, shifted.
    // Pass the old tree with std::move when it is not needed any more: its nodes are then taken over.
    static ModelSyntaxTree Reparse(ModelSyntaxTree old, std::u16string_view text, const TextEdit& edit);

    // The whole tree with every offset right.
    const SyntaxNode& root() const;
    // The top-level nodes: their own offsets are always right; the offsets inside them only through
    // `topLevel`. Re-reading after an edit moves the nodes behind it by the length the edit added and leaves
    // their contents to be moved when they are first looked at, so that typing costs no walk of the tree.
    const std::vector<SyntaxNode>& topLevelNodes() const { return root_.children; }
    const SyntaxNode& topLevel(std::size_t index) const;
    // After `Reparse`: the part of the new text whose top-level nodes differ from the old tree's (the edit
    // included), which a view of the text must show anew; the whole text after a full parse.
    std::size_t changedStart() const { return changedStart_; }
    std::size_t changedEnd() const { return changedEnd_; }
    bool hasError() const { return hasError_; }
    // Where the first syntax error was found (the text's size when there is none).
    std::size_t errorOffset() const { return errorOffset_; }

private:
    void noteErrors();
    void settle(std::size_t index) const;

    mutable SyntaxNode root_;
    mutable std::vector<std::int64_t> pending_;  // per top-level node: the shift its contents still lack
    bool hasError_ = false;
    std::size_t errorOffset_ = 0;
    std::size_t changedStart_ = 0;
    std::size_t changedEnd_ = static_cast<std::size_t>(-1);
};
