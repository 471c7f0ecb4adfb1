#include "project/syntax/ModelSyntaxTree.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

std::size_t SyntaxNode::namedChildCount() const
{
    std::size_t count = 0;
    for (const SyntaxNode& child : children)
        count += child.named ? 1 : 0;
    return count;
}

const SyntaxNode* SyntaxNode::namedChild(std::size_t index) const
{
    for (const SyntaxNode& child : children)
        if (child.named && index-- == 0)
            return &child;
    return nullptr;
}

namespace {

struct SyntaxError {
    std::size_t offset;
};

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLatin(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isLogical(const SyntaxNode& node)
{
    return node.type == "logical_parenthesized_expression" || node.type == "logical_unary_expression" ||
           node.type == "logical_binary_expression";
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    void parseFile(SyntaxNode& root)
    {
        root.type = "text_file";
        root.startByte = 0;
        root.endByte = static_cast<std::uint32_t>(text_.size());
        while (true) {
            skipExtras(root);
            if (pos_ >= text_.size())
                return;
            root.children.push_back(statement());
        }
    }

    // Parses statement after statement, each on its own: a statement that does not parse becomes an ERROR
    // node up to the next ";" outside strings, comments and brackets, and the text after it is read on.
    // Before each top-level node `stop` is asked with the node's start; true ends the parse there. Answers
    // whether the parse stopped early.
    template <class Stop>
    bool parseStatements(std::vector<SyntaxNode>& out, const Stop& stop)
    {
        recover_ = true;
        while (true) {
            while (!atEnd() && isBlank(at(pos_)))
                ++pos_;
            if (atEnd())
                return false;
            if (stop(pos_))
                return true;
            if (const std::size_t length = commentLength(pos_); length != 0) {
                out.push_back(token("comment", true, pos_, pos_ + length));
                pos_ += length;
                continue;
            }
            const std::size_t start = pos_;
            try {
                out.push_back(statement());
            } catch (const SyntaxError& failure) {
                depth_ = 0;
                pos_ = start;
                out.push_back(errorNode(start));
                if (failure.offset >= out.back().endByte)
                    out.back().readsBeyond = true;
            }
        }
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool recover_ = false;

public:
    void setPosition(std::size_t pos) { pos_ = pos; }

private:
    // The ERROR node of a statement that does not parse, from its start through the next ";" outside
    // strings, comments and brackets (through the first ";" inside brackets when the brackets never close,
    // else to the end of the text). Comments, strings, numbers and units inside are its children.
    SyntaxNode errorNode(std::size_t start)
    {
        SyntaxNode error{"ERROR", static_cast<std::uint32_t>(start), 0, true, {}};
        int depth = 0;
        std::size_t firstInner = std::string_view::npos;
        std::size_t p = start;
        std::size_t end = text_.size();
        while (p < text_.size()) {
            const unsigned char c = at(p);
            if (const std::size_t length = commentLength(p); length != 0) {
                error.children.push_back(token("comment", true, p, p + length));
                p += length;
                continue;
            }
            if (c == '/' && at(p + 1) == '*')
                error.readsBeyond = true;  // a block comment left open
            if (c == '"') {
                const std::size_t close = text_.find_first_of(std::string_view("\"\0", 2), p + 1);
                if (close != std::string_view::npos && text_[close] == '"') {
                    error.children.push_back(token("string", true, p, close + 1));
                    p = close + 1;
                    continue;
                }
                error.readsBeyond = true;  // a string left open
                ++p;
                continue;
            }
            if (c == '(' || c == '[') {
                // A bracketed unit text behind a number stays one token, as in a statement.
                if (c == '[' && !error.children.empty() && error.children.back().type == "number") {
                    std::size_t q = p + 1;
                    while (q < text_.size() && text_[q] != ']' && text_[q] != ';' && text_[q] != '\n')
                        ++q;
                    if (q < text_.size() && text_[q] == ']') {
                        error.children.push_back(token("units", true, p, q + 1));
                        p = q + 1;
                        continue;
                    }
                }
                ++depth;
            } else if (c == ')' || c == ']') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (c == ';') {
                if (depth == 0) {
                    end = p + 1;
                    break;
                }
                if (firstInner == std::string_view::npos)
                    firstInner = p + 1;
            } else if (isDigit(c) || (c == '.' && isDigit(at(p + 1)))) {
                const bool afterName = p > start && nameChar(p - 1, true) != 0 && !isDigit(at(p - 1));
                const std::size_t e = numberEnd(p);
                if (!afterName && e > p) {
                    error.children.push_back(token("number", true, p, e));
                    p = e;
                    continue;
                }
            } else if (const std::size_t n = nameEnd(p); n > p) {
                p = n;
                continue;
            }
            ++p;
        }
        if (p >= text_.size()) {
            // No ";" outside brackets up to the end of the text: what comes behind decides the reach.
            error.readsBeyond = true;
            if (firstInner != std::string_view::npos)
                end = firstInner;
        }
        while (!error.children.empty() && error.children.back().endByte > end)
            error.children.pop_back();
        error.endByte = static_cast<std::uint32_t>(std::max(end, start + 1));
        pos_ = error.endByte;
        return error;
    }

    [[noreturn]] void fail() const { throw SyntaxError{pos_}; }

    unsigned char at(std::size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }
    bool atEnd() const { return pos_ >= text_.size(); }

    struct DepthGuard {
        Parser& parser;
        explicit DepthGuard(Parser& p) : parser(p)
        {
            if (++parser.depth_ > ModelSyntaxTree::kMaxDepth)
                parser.fail();
        }
        ~DepthGuard() { --parser.depth_; }
    };

    SyntaxNode token(std::string_view type, bool named, std::size_t start, std::size_t end) const
    {
        return SyntaxNode{type, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), named, {}};
    }

    static SyntaxNode node(std::string_view type) { return SyntaxNode{type, 0, 0, true, {}}; }

    static void close(SyntaxNode& n)
    {
        if (n.children.empty())
            return;
        n.startByte = n.children.front().startByte;
        n.endByte = n.children.back().endByte;
        // A MISSING token at the end stands where the parser looked, maybe behind white space.
        for (auto c = n.children.rbegin(); c != n.children.rend() && c->missing; ++c)
            n.endByte = std::max(n.startByte, std::next(c) != n.children.rend() ? std::next(c)->endByte : n.startByte);
    }

    // The length of a comment token at the position, 0 when none starts there.
    std::size_t commentLength(std::size_t p) const
    {
        if (at(p) != '/' || p + 1 >= text_.size())
            return 0;
        const char next = text_[p + 1];
        if (next == '/' || next == '\\') {
            std::size_t e = p + 2;
            while (e < text_.size() && text_[e] != '\n' && text_[e] != '\0')
                ++e;
            return e - p;
        }
        if (next == '#') {
            const std::size_t e = text_.find('\0', p + 2);
            return (e == std::string_view::npos ? text_.size() : e) - p;
        }
        if (next == '*') {
            const std::size_t close = text_.find("*/", p + 2);
            if (close == std::string_view::npos)
                return 0;
            if (text_.substr(p + 2, close - p - 2).find('\0') != std::string_view::npos)
                return 0;
            return close + 2 - p;
        }
        return 0;
    }

    // White space is skipped; comments become `comment` children of the node under construction.
    void skipExtras(SyntaxNode& sink)
    {
        while (!atEnd()) {
            if (isBlank(at(pos_))) {
                ++pos_;
                continue;
            }
            const std::size_t length = commentLength(pos_);
            if (length == 0)
                return;
            sink.children.push_back(token("comment", true, pos_, pos_ + length));
            pos_ += length;
        }
    }

    // Length of one name character at p (1 or 2 bytes), 0 when none.
    std::size_t nameChar(std::size_t p, bool digits) const
    {
        const unsigned char c = at(p);
        if (isLatin(c) || c == '_' || c == '$' || (digits && isDigit(c)))
            return 1;
        const unsigned char d = at(p + 1);
        if (c == 0xD0 && (d == 0x81 || (d >= 0x90 && d <= 0xBF)))
            return 2;
        if (c == 0xD1 && ((d >= 0x80 && d <= 0x8F) || d == 0x91))
            return 2;
        return 0;
    }

    std::size_t nameEnd(std::size_t p) const
    {
        std::size_t n = nameChar(p, false);
        if (n == 0)
            return p;
        p += n;
        while ((n = nameChar(p, true)) != 0)
            p += n;
        return p;
    }

    bool peekName() const { return nameChar(pos_, false) != 0; }

    SyntaxNode name(std::string_view type)
    {
        const std::size_t end = nameEnd(pos_);
        if (end == pos_)
            fail();
        SyntaxNode n = token(type, true, pos_, end);
        pos_ = end;
        return n;
    }

    std::string_view peekWord() const { return text_.substr(pos_, nameEnd(pos_) - pos_); }

    bool peek(std::string_view punct) const { return text_.substr(pos_).starts_with(punct); }

    void expect(SyntaxNode& parent, std::string_view punct)
    {
        skipExtras(parent);
        if (!peek(punct))
            fail();
        parent.children.push_back(token(punct, false, pos_, pos_ + punct.size()));
        pos_ += punct.size();
    }

    // The "=" or ";" of a statement. While recovering, an absent ";" before the next statement's first word
    // (or the end of the text) and an absent "=" become MISSING tokens of no width.
    void expectOrMissing(SyntaxNode& parent, std::string_view punct)
    {
        skipExtras(parent);
        if (recover_ && !peek(punct) && (punct == "=" || atEnd() || peekName())) {
            SyntaxNode missing = token(punct, false, pos_, pos_);
            missing.missing = true;
            parent.children.push_back(std::move(missing));
            return;
        }
        expect(parent, punct);
    }

    void take(SyntaxNode& parent, std::string_view punct)
    {
        parent.children.push_back(token(punct, false, pos_, pos_ + punct.size()));
        pos_ += punct.size();
    }

    std::size_t numberEnd(std::size_t p) const
    {
        const std::size_t start = p;
        if (isDigit(at(p))) {
            while (isDigit(at(p)))
                ++p;
            if (at(p) == '.') {
                ++p;
                while (isDigit(at(p)))
                    ++p;
            }
        } else if (at(p) == '.' && isDigit(at(p + 1))) {
            ++p;
            while (isDigit(at(p)))
                ++p;
        } else {
            return start;
        }
        if (at(p) == 'e' || at(p) == 'E') {
            std::size_t q = p + 1;
            if (at(q) == '+' || at(q) == '-')
                ++q;
            if (isDigit(at(q))) {
                while (isDigit(at(q)))
                    ++q;
                p = q;
            }
        }
        return p;
    }

    std::size_t stringEnd(std::size_t p) const
    {
        if (at(p) != '"')
            return p;
        for (std::size_t q = p + 1; q < text_.size(); ++q) {
            if (text_[q] == '"')
                return q + 1;
            if (text_[q] == '\0')
                return p;
        }
        return p;
    }

    SyntaxNode string(std::string_view type = "string")
    {
        const std::size_t end = stringEnd(pos_);
        if (end == pos_)
            fail();
        SyntaxNode n = token(type, true, pos_, end);
        pos_ = end;
        return n;
    }

    // "[" units text "]" behind a number, after optional white space and comments.
    bool unitsAhead(SyntaxNode& sink)
    {
        const std::size_t save = pos_;
        SyntaxNode comments = node("");
        skipExtras(comments);
        const std::size_t p = pos_;
        if (at(p) == '[') {
            for (std::size_t q = p + 1; q < text_.size(); ++q) {
                const unsigned char c = at(q);
                if (c == ']') {
                    for (SyntaxNode& comment : comments.children)
                        sink.children.push_back(std::move(comment));
                    sink.children.push_back(token("units", true, p, q + 1));
                    pos_ = q + 1;
                    return true;
                }
                if (!(isBlank(c) || c == '%' || c == '/' || c == '^' || isDigit(c) || isLatin(c)))
                    break;
            }
        }
        pos_ = save;
        return false;
    }

    // ----- statements -----

    SyntaxNode statement()
    {
        if (peekWord() == "set")
            return setStatement();
        if (!peekName())
            fail();
        SyntaxNode typeWord = name("object_type");
        SyntaxNode first = node("declaration");
        skipExtras(first);
        if (!peekName())
            fail();
        // The object's name, or the reference of an attachment.
        SyntaxNode target = node("reference");
        reference(target);
        skipExtras(target);
        const bool plainName =
            target.children.size() == 1 || (target.children.size() > 1 && target.children[1].type == "comment");
        if (peek("<") && !peek("<=")) {
            SyntaxNode attachment = node("attachment");
            typeWord.type = "attachment_object_type";
            attachment.children.push_back(typeWord);
            for (SyntaxNode& c : first.children)
                attachment.children.push_back(std::move(c));
            for (SyntaxNode& c : target.children)
                attachment.children.push_back(std::move(c));
            take(attachment, "<");
            skipExtras(attachment);
            attachment.children.push_back(referenceList());
            expectOrMissing(attachment, ";");
            close(attachment);
            return attachment;
        }
        if (!plainName)
            fail();
        SyntaxNode declaration = node("declaration");
        declaration.children.push_back(typeWord);
        for (SyntaxNode& c : first.children)
            declaration.children.push_back(std::move(c));
        for (SyntaxNode& c : target.children)
            declaration.children.push_back(std::move(c));
        if (peek("(")) {
            declaration.children.push_back(functionParameterList());
            skipExtras(declaration);
        }
        if (at(pos_) == '"') {
            declaration.children.push_back(string("object_comment"));
            skipExtras(declaration);
        }
        expectOrMissing(declaration, "=");
        skipExtras(declaration);
        SyntaxNode assignment = node("assignment");
        // The program's own model text gives an option word as a declaration's value (flag shown = yes:;);
        // the editors' reading takes it as a `flag`.
        if (recover_ && peekName() && at(nameEnd(pos_)) == ':')
            assignment.children.push_back(flag());
        else
            value(assignment);
        close(assignment);
        declaration.children.push_back(std::move(assignment));
        expectOrMissing(declaration, ";");
        close(declaration);
        return declaration;
    }

    SyntaxNode setStatement()
    {
        SyntaxNode statement = node("set_statement");
        statement.children.push_back(name("set_operator"));
        skipExtras(statement);
        if (!peekName())
            fail();
        statement.children.push_back(name("set_target"));
        expectOrMissing(statement, "=");
        skipExtras(statement);
        SyntaxNode initializer = node("set_initializer");
        if (const std::size_t end = quantityUnitsEnd(pos_); end != pos_) {
            initializer.children.push_back(token("quantity_units", true, pos_, end));
            pos_ = end;
        } else if (at(pos_) == '"') {
            initializer.children.push_back(string());
        } else if (peek("(")) {
            initializer.children.push_back(referenceList());
        } else if (peekName()) {
            const std::size_t end = nameEnd(pos_);
            if (at(end) == ':')
                initializer.children.push_back(flag());
            else
                reference(initializer);
        } else {
            fail();
        }
        close(initializer);
        statement.children.push_back(std::move(initializer));
        expectOrMissing(statement, ";");
        close(statement);
        return statement;
    }

    // A units expression behind the "=" of a set statement; p when there is none.
    std::size_t quantityUnitsEnd(std::size_t p) const
    {
        auto firstWordChar = [](unsigned char c) { return c == '%' || c == '1' || isLatin(c); };
        auto wordChar = [](unsigned char c) { return c == '%' || isDigit(c) || isLatin(c); };
        auto separator = [](unsigned char c) { return isBlank(c) || c == '/' || c == '^'; };
        std::size_t q = p;
        while (firstWordChar(at(q)))
            ++q;
        if (q == p)
            return p;
        if (at(q) >= '2' && at(q) <= '9') {
            ++q;
            while (at(q) >= '1' && at(q) <= '9')
                ++q;
        }
        std::size_t end = p;
        while (true) {
            std::size_t s = q;
            while (separator(at(s)))
                ++s;
            if (s == q)
                break;
            std::size_t w = s;
            while (wordChar(at(w)))
                ++w;
            if (w == s)
                break;
            q = w;
            end = w;
        }
        return end;
    }

    SyntaxNode flag()
    {
        SyntaxNode f = node("flag");
        f.children.push_back(name("object_name"));
        if (at(pos_) != ':')
            fail();
        take(f, ":");
        close(f);
        return f;
    }

    SyntaxNode functionParameterList()
    {
        SyntaxNode list = node("function_parameter_list");
        take(list, "(");
        skipExtras(list);
        if (!peek(")")) {
            while (true) {
                SyntaxNode parameter = node("function_parameter");
                skipExtras(list);
                parameter.children.push_back(name("function_parameter_name"));
                if (!unitsAhead(parameter))
                    fail();
                close(parameter);
                list.children.push_back(std::move(parameter));
                skipExtras(list);
                if (!peek(","))
                    break;
                take(list, ",");
            }
        }
        expect(list, ")");
        close(list);
        return list;
    }

    // Items separated by "," up to and including the closing ")", with the extras between them.
    template <typename Item>
    void commaSeparatedUntilClose(SyntaxNode& parent, Item item)
    {
        skipExtras(parent);
        if (!peek(")")) {
            while (true) {
                skipExtras(parent);
                item(parent);
                skipExtras(parent);
                if (!peek(","))
                    break;
                take(parent, ",");
            }
        }
        expect(parent, ")");
    }

    SyntaxNode referenceList()
    {
        SyntaxNode list = node("reference_list");
        if (!peek("("))
            fail();
        take(list, "(");
        commaSeparatedUntilClose(list, [this](SyntaxNode& n) { reference(n); });
        close(list);
        return list;
    }

    // The members of a reference go straight into the parent.
    void reference(SyntaxNode& parent)
    {
        DepthGuard guard(*this);
        parent.children.push_back(name("object_name"));
        while (true) {
            if (at(pos_) == '.') {
                take(parent, ".");
                parent.children.push_back(name("object_child_name"));
                continue;
            }
            std::size_t p = pos_;
            while (isBlank(at(p)))
                ++p;
            if (at(p) != '[')
                return;
            pos_ = p;
            SyntaxNode index = node("list_index");
            take(index, "[");
            skipExtras(index);
            expressionInto(index);
            expect(index, "]");
            close(index);
            parent.children.push_back(std::move(index));
            p = pos_;
            while (isBlank(at(p)))
                ++p;
            if (at(p) == '.') {
                pos_ = p;
                take(parent, ".");
                parent.children.push_back(name("object_child_name"));
            }
        }
    }

    // ----- values and expressions -----

    // A value: a string or an expression, appended to the parent.
    void value(SyntaxNode& parent)
    {
        if (at(pos_) == '"') {
            parent.children.push_back(string());
            return;
        }
        expressionInto(parent);
    }

    // An expression or a conditional; a number with units gives its two tokens to the parent.
    void expressionInto(SyntaxNode& parent, std::optional<SyntaxNode> firstPrimary = std::nullopt)
    {
        DepthGuard guard(*this);
        std::vector<SyntaxNode> parts = logicalOr(std::move(firstPrimary));
        skipExtrasInto(parts);
        if (peek("->")) {
            if (!isLogical(main(parts)))
                fail();
            SyntaxNode conditional = node("conditional_expression");
            moveInto(conditional, parts);
            take(conditional, "->");
            skipExtras(conditional);
            std::vector<SyntaxNode> branch = additive(std::nullopt);
            requireOperand(branch);
            moveInto(conditional, branch);
            expect(conditional, ",");
            skipExtras(conditional);
            expressionInto(conditional);
            close(conditional);
            parent.children.push_back(std::move(conditional));
            return;
        }
        if (isLogical(main(parts)))
            fail();
        moveInto(parent, parts);
    }

    // The parts of one operand: its node, or a number and its units, with comments among them.
    static const SyntaxNode& main(const std::vector<SyntaxNode>& parts)
    {
        for (const SyntaxNode& p : parts)
            if (p.type != "comment")
                return p;
        return parts.front();
    }

    static void moveInto(SyntaxNode& parent, std::vector<SyntaxNode>& parts)
    {
        for (SyntaxNode& p : parts)
            parent.children.push_back(std::move(p));
        parts.clear();
    }

    void skipExtrasInto(std::vector<SyntaxNode>& parts)
    {
        SyntaxNode sink = node("");
        skipExtras(sink);
        for (SyntaxNode& c : sink.children)
            parts.push_back(std::move(c));
    }

    void requireOperand(const std::vector<SyntaxNode>& parts) const
    {
        if (isLogical(main(parts)))
            throw SyntaxError{pos_};
    }

    using Parts = std::vector<SyntaxNode>;

    Parts binary(std::string_view type, Parts left, std::string_view op, Parts right)
    {
        SyntaxNode n = node(type);
        moveInto(n, left);
        n.children.push_back(token(op, false, opStart_, opStart_ + op.size()));
        moveInto(n, right);
        close(n);
        Parts result;
        result.push_back(std::move(n));
        return result;
    }

    std::size_t opStart_ = 0;

    Parts logicalOr(std::optional<SyntaxNode> firstPrimary)
    {
        Parts left = logicalAnd(std::move(firstPrimary));
        while (true) {
            skipExtrasInto(left);
            if (!peek("|"))
                return left;
            const std::size_t opAt = pos_;
            ++pos_;
            Parts right = logicalAnd(std::nullopt);
            if (!isLogical(main(left)) || !isLogical(main(right)))
                throw SyntaxError{opAt};
            opStart_ = opAt;
            left = binary("logical_binary_expression", std::move(left), "|", std::move(right));
        }
    }

    Parts logicalAnd(std::optional<SyntaxNode> firstPrimary)
    {
        Parts left = logicalNot(std::move(firstPrimary));
        while (true) {
            skipExtrasInto(left);
            if (!peek("&"))
                return left;
            const std::size_t opAt = pos_;
            ++pos_;
            Parts right = logicalNot(std::nullopt);
            if (!isLogical(main(left)) || !isLogical(main(right)))
                throw SyntaxError{opAt};
            opStart_ = opAt;
            left = binary("logical_binary_expression", std::move(left), "&", std::move(right));
        }
    }

    Parts logicalNot(std::optional<SyntaxNode> firstPrimary)
    {
        DepthGuard guard(*this);
        if (!firstPrimary) {
            SyntaxNode sink = node("");
            skipExtras(sink);
            if (peek("!") && !peek("!=")) {
                SyntaxNode n = node("logical_unary_expression");
                n.children = std::move(sink.children);
                take(n, "!");
                Parts operand = logicalNot(std::nullopt);
                if (!isLogical(main(operand)))
                    fail();
                moveInto(n, operand);
                close(n);
                Parts result;
                result.push_back(std::move(n));
                return result;
            }
            Parts result = comparison(std::nullopt);
            result.insert(result.begin(), std::make_move_iterator(sink.children.begin()),
                          std::make_move_iterator(sink.children.end()));
            return result;
        }
        return comparison(std::move(firstPrimary));
    }

    std::string_view comparisonOperator() const
    {
        for (std::string_view op : {"==", "!=", ">=", "<=", "<", ">"})
            if (peek(op))
                return op;
        return {};
    }

    Parts comparison(std::optional<SyntaxNode> firstPrimary)
    {
        Parts left = additive(std::move(firstPrimary));
        skipExtrasInto(left);
        const std::string_view op = comparisonOperator();
        if (op.empty())
            return left;
        requireOperand(left);
        const std::size_t opAt = pos_;
        pos_ += op.size();
        Parts right = additive(std::nullopt);
        requireOperand(right);
        opStart_ = opAt;
        Parts result = binary("logical_binary_expression", std::move(left), op, std::move(right));
        skipExtrasInto(result);
        if (!comparisonOperator().empty())
            fail();
        return result;
    }

    Parts additive(std::optional<SyntaxNode> firstPrimary)
    {
        Parts left = multiplicative(std::move(firstPrimary));
        while (true) {
            skipExtrasInto(left);
            if (!(peek("+") || (peek("-") && !peek("->"))))
                return left;
            const std::string_view op = peek("+") ? "+" : "-";
            const std::size_t opAt = pos_;
            ++pos_;
            requireOperand(left);
            Parts right = multiplicative(std::nullopt);
            requireOperand(right);
            opStart_ = opAt;
            left = binary("binary_expression", std::move(left), op, std::move(right));
        }
    }

    Parts multiplicative(std::optional<SyntaxNode> firstPrimary)
    {
        Parts left = unary(std::move(firstPrimary));
        while (true) {
            skipExtrasInto(left);
            if (!(peek("*") || (peek("/") && commentLength(pos_) == 0)))
                return left;
            const std::string_view op = peek("*") ? "*" : "/";
            const std::size_t opAt = pos_;
            ++pos_;
            requireOperand(left);
            Parts right = unary(std::nullopt);
            requireOperand(right);
            opStart_ = opAt;
            left = binary("binary_expression", std::move(left), op, std::move(right));
        }
    }

    Parts unary(std::optional<SyntaxNode> firstPrimary)
    {
        if (firstPrimary) {
            Parts result;
            result.push_back(std::move(*firstPrimary));
            return result;
        }
        Parts leading;
        skipExtrasInto(leading);
        if ((peek("+") || peek("-")) && !peek("->")) {
            SyntaxNode n = node("unary_expression");
            moveInto(n, leading);
            take(n, peek("+") ? "+" : "-");
            skipExtras(n);
            primary(n);
            close(n);
            Parts result;
            result.push_back(std::move(n));
            return result;
        }
        SyntaxNode holder = node("");
        moveInto(holder, leading);
        primary(holder);
        return std::move(holder.children);
    }

    // One primary, appended to the parent (a number with its units as two children).
    void primary(SyntaxNode& parent)
    {
        DepthGuard guard(*this);
        if (const std::size_t end = numberEnd(pos_); end != pos_) {
            parent.children.push_back(token("number", true, pos_, end));
            pos_ = end;
            unitsAhead(parent);
            return;
        }
        if (peek("#")) {
            SyntaxNode n = node("function_parameter_reference");
            take(n, "#");
            skipExtras(n);
            n.children.push_back(name("object_name"));
            close(n);
            parent.children.push_back(std::move(n));
            return;
        }
        if (peek("(")) {
            const std::size_t open = pos_;
            ++pos_;
            SyntaxNode inner = node("");
            skipExtras(inner);
            expressionOrLogicalInto(inner);
            parent.children.push_back(parenthesized(open, std::move(inner)));
            return;
        }
        if (peekName()) {
            SyntaxNode ref = node("function_name");
            reference(ref);
            std::size_t p = pos_;
            while (isBlank(at(p)))
                ++p;
            if (at(p) == '(') {
                pos_ = p;
                close(ref);
                parent.children.push_back(callExpression(std::move(ref)));
                return;
            }
            for (SyntaxNode& c : ref.children)
                parent.children.push_back(std::move(c));
            return;
        }
        fail();
    }

    // Inside parentheses: an expression, a conditional or a bare logical expression.
    void expressionOrLogicalInto(SyntaxNode& holder)
    {
        Parts parts = logicalOr(std::nullopt);
        skipExtrasInto(parts);
        if (peek("->")) {
            SyntaxNode wrapper = node("");
            expressionInto(wrapper, takeSingle(parts, holder));
            moveInto(holder, wrapper.children);
            return;
        }
        moveInto(holder, parts);
    }

    // Leading comments go to the holder; the one main node continues the expression.
    std::optional<SyntaxNode> takeSingle(Parts& parts, SyntaxNode& holder)
    {
        std::optional<SyntaxNode> mainNode;
        for (SyntaxNode& p : parts) {
            if (!mainNode && p.type != "comment")
                mainNode = std::move(p);
            else
                holder.children.push_back(std::move(p));
        }
        parts.clear();
        return mainNode;
    }

    static void moveInto(SyntaxNode& parent, std::vector<SyntaxNode>&& parts)
    {
        for (SyntaxNode& p : parts)
            parent.children.push_back(std::move(p));
    }

    // "(" inner ")" with the "(" at `open`: a logical or an ordinary parenthesized expression.
    SyntaxNode parenthesized(std::size_t open, SyntaxNode inner)
    {
        bool logical = false;
        for (const SyntaxNode& c : inner.children)
            if (c.type != "comment") {
                logical = isLogical(c);
                break;
            }
        SyntaxNode n = node(logical ? "logical_parenthesized_expression" : "parenthesized_expression");
        n.children.push_back(token("(", false, open, open + 1));
        for (SyntaxNode& c : inner.children)
            n.children.push_back(std::move(c));
        expect(n, ")");
        close(n);
        return n;
    }

    SyntaxNode callExpression(SyntaxNode functionName)
    {
        SyntaxNode call = node("call_expression");
        call.children.push_back(std::move(functionName));
        take(call, "(");
        commaSeparatedUntilClose(call, [this](SyntaxNode& n) { argument(n); });
        close(call);
        return call;
    }

    void argument(SyntaxNode& call)
    {
        DepthGuard guard(*this);
        if (peek("#")) {
            // "#" [type] name "=" value, or a parameter reference that starts a positional value.
            std::size_t p = pos_ + 1;
            while (isBlank(at(p)))
                ++p;
            const std::size_t firstEnd = nameEnd(p);
            if (firstEnd != p) {
                std::size_t q = firstEnd;
                while (isBlank(at(q)))
                    ++q;
                const bool typed = nameEnd(q) != q;
                if (typed || (at(q) == '=' && at(q + 1) != '=')) {
                    SyntaxNode n = node("assembly_parameter");
                    take(n, "#");
                    skipExtras(n);
                    if (typed) {
                        n.children.push_back(name("object_type"));
                        skipExtras(n);
                    }
                    n.children.push_back(name("object_name"));
                    expect(n, "=");
                    skipExtras(n);
                    value(n);
                    close(n);
                    call.children.push_back(std::move(n));
                    return;
                }
            }
        }
        if (peekName()) {
            const std::size_t end = nameEnd(pos_);
            if (at(end) == ':') {
                SyntaxNode n = node("positional_parameter");
                n.children.push_back(flag());
                close(n);
                call.children.push_back(std::move(n));
                return;
            }
            std::size_t q = end;
            while (isBlank(at(q)))
                ++q;
            if (at(q) == '=' && at(q + 1) != '=') {
                SyntaxNode n = node("key_parameter");
                n.children.push_back(name("key_parameter_name"));
                expect(n, "=");
                skipExtras(n);
                argumentValue(n);
                close(n);
                call.children.push_back(std::move(n));
                return;
            }
        }
        SyntaxNode n = node("positional_parameter");
        argumentValue(n);
        close(n);
        call.children.push_back(std::move(n));
    }

    // A value, a flag or an unnamed method call.
    void argumentValue(SyntaxNode& parent)
    {
        if (peekName() && at(nameEnd(pos_)) == ':') {
            parent.children.push_back(flag());
            return;
        }
        if (!peek("(")) {
            value(parent);
            return;
        }
        const std::size_t open = pos_;
        ++pos_;
        SyntaxNode inner = node("");
        skipExtras(inner);
        if (at(pos_) == '"') {
            inner.children.push_back(string());
            skipExtras(inner);
            if (peek(")") || peek(","))
                parent.children.push_back(unnamedMethodCall(open, std::move(inner)));
            else
                fail();
            return;
        }
        expressionOrLogicalInto(inner);
        skipExtras(inner);
        if (peek(",")) {
            parent.children.push_back(unnamedMethodCall(open, std::move(inner)));
            return;
        }
        // A parenthesized expression that may go on as an operand.
        SyntaxNode first = parenthesized(open, std::move(inner));
        if (first.type == "logical_parenthesized_expression") {
            SyntaxNode wrapper = node("");
            expressionInto(wrapper, std::move(first));
            moveInto(parent, std::move(wrapper.children));
            return;
        }
        expressionInto(parent, std::move(first));
    }

    SyntaxNode unnamedMethodCall(std::size_t open, SyntaxNode inner)
    {
        SyntaxNode n = node("unnamed_method_call");
        n.children.push_back(token("(", false, open, open + 1));
        std::size_t values = 0;
        for (SyntaxNode& c : inner.children) {
            values += c.type != "comment" ? 1 : 0;
            n.children.push_back(std::move(c));
        }
        const bool lonelyString = values == 1 && n.children.back().type == "string";
        if (!lonelyString && !peek(","))
            fail();
        while (peek(",")) {
            take(n, ",");
            skipExtras(n);
            value(n);
            skipExtras(n);
        }
        expect(n, ")");
        close(n);
        return n;
    }
};

}  // namespace

ModelSyntaxTree ModelSyntaxTree::Parse(std::string_view utf8)
{
    ModelSyntaxTree tree;
    tree.errorOffset_ = utf8.size();
    Parser parser(utf8);
    try {
        parser.parseFile(tree.root_);
    } catch (const SyntaxError& error) {
        tree.hasError_ = true;
        tree.errorOffset_ = error.offset;
    }
    return tree;
}

namespace {

// ERROR nodes stand only at the top level and MISSING tokens only among the children of a top-level
// statement, so a statement is looked at to one level down.
bool holdsError(const SyntaxNode& node, std::int64_t childShift, std::size_t& first)
{
    if (node.type == "ERROR" || node.missing) {
        first = node.startByte;
        return true;
    }
    for (const SyntaxNode& child : node.children)
        if (child.missing) {
            first = static_cast<std::size_t>(child.startByte + childShift);
            return true;
        }
    return false;
}

// UTF-8 of a UTF-16 text (a lone surrogate becomes U+FFFD) with, for each byte offset, the code-unit offset.
void toUtf8(std::u16string_view text, std::string& out, std::vector<std::uint32_t>& unitOf)
{
    out.clear();
    unitOf.clear();
    out.reserve(text.size() + text.size() / 4);
    unitOf.reserve(text.size() + text.size() / 4 + 1);
    auto put = [&](char c, std::size_t unit) {
        out.push_back(c);
        unitOf.push_back(static_cast<std::uint32_t>(unit));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        const std::size_t unit = i;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            put(static_cast<char>(cp), unit);
        } else if (cp < 0x800) {
            put(static_cast<char>(0xC0 | (cp >> 6)), unit);
            put(static_cast<char>(0x80 | (cp & 0x3F)), unit);
        } else if (cp < 0x10000) {
            put(static_cast<char>(0xE0 | (cp >> 12)), unit);
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), unit);
            put(static_cast<char>(0x80 | (cp & 0x3F)), unit);
        } else {
            put(static_cast<char>(0xF0 | (cp >> 18)), unit);
            put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)), unit);
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), unit);
            put(static_cast<char>(0x80 | (cp & 0x3F)), unit);
        }
    }
    unitOf.push_back(static_cast<std::uint32_t>(text.size()));
}

void mapOffsets(SyntaxNode& node, const std::vector<std::uint32_t>& unitOf, std::uint32_t base)
{
    node.startByte = unitOf[node.startByte] + base;
    node.endByte = unitOf[node.endByte] + base;
    for (SyntaxNode& child : node.children)
        mapOffsets(child, unitOf, base);
}

void shift(SyntaxNode& node, std::int64_t delta)
{
    const auto d = static_cast<std::uint32_t>(delta);  // modular: adding it moves either way
    node.startByte += d;
    node.endByte += d;
    for (SyntaxNode& child : node.children) {
        child.startByte += d;
        child.endByte += d;
        for (SyntaxNode& grandchild : child.children)
            shift(grandchild, delta);
    }
}

}  // namespace

void ModelSyntaxTree::noteErrors()
{
    hasError_ = false;
    errorOffset_ = root_.endByte;
    for (const SyntaxNode& child : root_.children) {
        std::size_t first = 0;
        if (holdsError(child, 0, first)) {
            hasError_ = true;
            errorOffset_ = first;
            return;
        }
    }
}

ModelSyntaxTree ModelSyntaxTree::ParseRecovering(std::string_view utf8)
{
    ModelSyntaxTree tree;
    tree.root_ = SyntaxNode{"text_file", 0, static_cast<std::uint32_t>(utf8.size()), true, {}};
    Parser parser(utf8);
    parser.parseStatements(tree.root_.children, [](std::size_t) { return false; });
    tree.noteErrors();
    return tree;
}

ModelSyntaxTree ModelSyntaxTree::ParseUtf16(std::u16string_view text)
{
    ModelSyntaxTree tree;
    std::string utf8;
    std::vector<std::uint32_t> unitOf;
    toUtf8(text, utf8, unitOf);
    tree = ParseRecovering(utf8);
    mapOffsets(tree.root_, unitOf, 0);
    tree.noteErrors();
    return tree;
}

ModelSyntaxTree ModelSyntaxTree::Reparse(ModelSyntaxTree old, std::u16string_view text, const TextEdit& edit)
{
    std::vector<SyntaxNode>& before = old.root_.children;
    // The first top-level node that reaches the edit, and one more before it: a statement that ended
    // without its ";" may take in what was typed behind it.
    std::size_t first = 0;
    while (first < before.size() && before[first].endByte < edit.start)
        ++first;
    if (first > 0)
        --first;
    // How far an unreadable statement reaches can hang on text far behind it (a bracket that it opened and
    // the edit closes, a string or a comment that it left open): the text is read again from the first such
    // statement before the edit, so that the tree is the one that reading the whole text gives. None stands
    // before the first error.
    if (old.hasError_ && first < before.size() && old.errorOffset_ < before[first].startByte) {
        auto i = std::upper_bound(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(first), old.errorOffset_,
                                  [](std::size_t offset, const SyntaxNode& node) { return offset < node.startByte; });
        if (i != before.begin())
            --i;
        for (; i != before.begin() + static_cast<std::ptrdiff_t>(first); ++i)
            if (i->readsBeyond) {
                first = static_cast<std::size_t>(i - before.begin());
                break;
            }
    }
    const std::uint32_t from = first < before.size()
                                   ? std::min<std::uint32_t>(before[first].startByte, edit.start)
                                   : std::min<std::uint32_t>(edit.start, before.empty() ? 0 : before.back().endByte);
    const std::int64_t delta = static_cast<std::int64_t>(edit.newEnd) - static_cast<std::int64_t>(edit.oldEnd);

    ModelSyntaxTree tree;
    tree.root_ = SyntaxNode{"text_file", 0, static_cast<std::uint32_t>(text.size()), true, {}};
    tree.root_.children.assign(std::make_move_iterator(before.begin()),
                               std::make_move_iterator(before.begin() + static_cast<std::ptrdiff_t>(first)));
    // What the contents of each top-level node still lack of their shift (their own offsets are right).
    std::vector<std::int64_t> pending;
    auto oldPending = [&](std::size_t i) { return i < old.pending_.size() ? old.pending_[i] : 0; };
    if (!old.pending_.empty())
        pending.assign(old.pending_.begin(), old.pending_.begin() + static_cast<std::ptrdiff_t>(first));
    else
        pending.assign(first, 0);

    // Old nodes behind the edit, found by their start in the new text.
    std::size_t behind = first;
    while (behind < before.size() && before[behind].startByte < edit.oldEnd)
        ++behind;

    // The tail is read in a window first; when the parse finds its way back onto an old node inside it, the
    // rest of the old tree is taken over shifted. Otherwise the whole tail is read.
    std::string utf8;
    std::vector<std::uint32_t> unitOf;
    std::size_t tailFrom = 0;     // the first node taken over from the old tree
    std::size_t resumedFrom = 0;  // its index in the old tree
    for (std::size_t window : {std::size_t{1} << 16, text.size()}) {
        const std::size_t limit = std::min(text.size(), static_cast<std::size_t>(edit.newEnd) + window);
        const bool whole = limit == text.size();
        std::size_t next = behind;
        toUtf8(text.substr(from, limit - from), utf8, unitOf);
        Parser parser(utf8);
        std::vector<SyntaxNode> parsed;
        std::size_t resumeAt = before.size();
        const bool stopped = parser.parseStatements(parsed, [&](std::size_t byte) {
            const std::int64_t unit = static_cast<std::int64_t>(unitOf[byte]) + from;
            if (unit < edit.newEnd)
                return false;
            while (next < before.size() && static_cast<std::int64_t>(before[next].startByte) + delta < unit)
                ++next;
            if (next < before.size() && static_cast<std::int64_t>(before[next].startByte) + delta == unit) {
                resumeAt = next;
                return true;
            }
            return false;
        });
        if (!stopped && !whole)
            continue;
        for (SyntaxNode& node : parsed) {
            mapOffsets(node, unitOf, from);
            tree.root_.children.push_back(std::move(node));
            pending.push_back(0);
        }
        tailFrom = tree.root_.children.size();
        resumedFrom = resumeAt;
        tree.root_.children.reserve(tree.root_.children.size() + (before.size() - std::min(resumeAt, before.size())));
        pending.reserve(tree.root_.children.size());
        const auto d = static_cast<std::uint32_t>(delta);  // modular: adding it moves either way
        for (std::size_t i = resumeAt; i < before.size(); ++i) {
            tree.root_.children.push_back(std::move(before[i]));
            tree.root_.children.back().startByte += d;
            tree.root_.children.back().endByte += d;
            pending.push_back(oldPending(i) + delta);
        }
        break;
    }
    // The part of the text whose nodes changed: from the first node read again that differs from the old
    // node at its place to the last one that differs from the old node behind the edit, the edit included.
    {
        const auto same = [](const SyntaxNode& a, const SyntaxNode& b, std::int64_t shift) {
            return a.type == b.type && static_cast<std::int64_t>(a.startByte) == b.startByte + shift &&
                   static_cast<std::int64_t>(a.endByte) == b.endByte + shift;
        };
        const std::vector<SyntaxNode>& now = tree.root_.children;
        std::size_t lo = first;
        while (lo < tailFrom && lo < resumedFrom && before[lo].endByte < edit.start && same(now[lo], before[lo], 0))
            ++lo;
        std::size_t hi = tailFrom, oldHi = std::min(resumedFrom, before.size());
        while (hi > lo && oldHi > lo && before[oldHi - 1].startByte >= edit.oldEnd &&
               same(now[hi - 1], before[oldHi - 1], delta)) {
            --hi;
            --oldHi;
        }
        tree.changedStart_ = std::min<std::size_t>(lo < hi ? now[lo].startByte : edit.start, edit.start);
        tree.changedEnd_ = std::max<std::size_t>(lo < hi ? now[hi - 1].endByte : edit.newEnd, edit.newEnd);
    }
    // The first error: in the kept nodes before the edit, in the nodes read again, or in the nodes taken
    // over behind them; the old tree's first error tells where to look without walking every node.
    tree.hasError_ = false;
    tree.errorOffset_ = text.size();
    auto findIn = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::size_t at = 0;
            if (holdsError(tree.root_.children[i], pending[i], at)) {
                tree.hasError_ = true;
                tree.errorOffset_ = at;
                return true;
            }
        }
        return false;
    };
    if (old.hasError_ && old.errorOffset_ < from) {
        tree.hasError_ = true;
        tree.errorOffset_ = old.errorOffset_;
    } else if (!findIn(first, tailFrom)) {
        const bool oldErrorBehind =
            old.hasError_ && resumedFrom < before.size() && old.errorOffset_ >= before[resumedFrom].startByte;
        if (oldErrorBehind) {
            tree.hasError_ = true;
            tree.errorOffset_ = static_cast<std::size_t>(static_cast<std::int64_t>(old.errorOffset_) + delta);
        } else if (old.hasError_) {
            findIn(tailFrom, tree.root_.children.size());
        }
    }
    if (std::any_of(pending.begin(), pending.end(), [](std::int64_t p) { return p != 0; }))
        tree.pending_ = std::move(pending);
    return tree;
}

const SyntaxNode& ModelSyntaxTree::root() const
{
    for (std::size_t i = 0; i < pending_.size(); ++i)
        settle(i);
    pending_.clear();
    return root_;
}

const SyntaxNode& ModelSyntaxTree::topLevel(std::size_t index) const
{
    if (index < pending_.size())
        settle(index);
    return root_.children[index];
}

void ModelSyntaxTree::settle(std::size_t index) const
{
    if (pending_[index] == 0)
        return;
    for (SyntaxNode& child : root_.children[index].children)
        shift(child, pending_[index]);
    pending_[index] = 0;
}
