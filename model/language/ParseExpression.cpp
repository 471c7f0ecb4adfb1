// Expressions of the model language: conditionals, logical operators, comparisons, sums, products,
// signs and operands, parsed into a tree over an operand container.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <typeinfo>
#include <utility>

#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/expressions/BuiltinFunctions.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

using Tree = std::unique_ptr<vdTreeExpr>;

namespace {

// dynamic_cast<dmsValue*>, with the classes found to be no value kept: the cast through the several
// bases of a body or a point costs more than the rest of the reading of a name.
dmsValue* AsValue(dmsPassport* object)
{
    if (!object)
        return nullptr;
    const std::type_info* type = &typeid(*object);
    if (*type == typeid(dmsValue))
        return static_cast<dmsValue*>(object);
    struct NoValue {
        const std::type_info* type = nullptr;
        std::ptrdiff_t fromTop = 0;
    };
    constexpr std::size_t kSlots = 32;
    // Reading is single-threaded; one table a thread all the same.
    thread_local std::array<NoValue, kSlots> known{};
    const std::ptrdiff_t fromTop = reinterpret_cast<char*>(object) - static_cast<char*>(dynamic_cast<void*>(object));
    NoValue& slot =
        known[((reinterpret_cast<std::uintptr_t>(type) >> 4) ^ static_cast<std::uintptr_t>(fromTop)) % kSlots];
    if (slot.type == type && slot.fromTop == fromTop)
        return nullptr;
    auto* value = dynamic_cast<dmsValue*>(object);
    if (!value)
        slot = {type, fromTop};
    return value;
}

// The reference an operand that stands alone is read as.
dmsPassport* OperandReference(int expected, dmsPassport* object)
{
    dmsPassport* ref = expected == typecode::ANY ? nullptr : CreateModelObject(expected, methodcode::REFERENCE);
    if (ref && (ref->MethodCode() != methodcode::REFERENCE || ref->SlotCount() < 1)) {
        delete ref;
        ref = nullptr;
    }
    if (!ref)
        ref = new NullPassport(expected, 7, 1, std::nullopt, nullptr);
    ref->SetParam(0, object);
    return ref;
}

}  // namespace

class ExpressionParser {
public:
    ExpressionParser(dmsSymbolTF& context, int expected, const FormalArgumentList* args, dmsList* container, int limit)
        : c_(context), lexer_(context.lexer_), expected_(expected), args_(args), container_(container), limit_(limit)
    {
    }

    bool Conditional(Tree& node)
    {
        const Nesting nesting(*this);
        if (!Or(node))
            return false;
        if (lexer_.kind != TK_LESS_EQUAL)
            c_.Throw(TF_ARROW);
        Advance();
        Tree value = Sum(nullptr);
        if (lexer_.kind != TK_COMMA)
            c_.Throw(TF_COMMA);
        Advance();
        Tree otherwise;
        Conditional(otherwise);
        node = vdTreeExpr::Node(74, std::move(node), std::move(value), std::move(otherwise));
        return false;
    }

    // A name alone as a value (the token after it ends the value: a comma, a closing parenthesis, a
    // semicolon) is read as the expression reader reads it, to a reference to the object, without the
    // operand list that reader makes and drops. Null, with nothing read, where the expression reader
    // would make more of it (an expression, a call, the value itself) or refuse it.
    static dmsPassport* NameAlone(dmsSymbolTF& context, int expected, int limit)
    {
        dmsLexer& lexer = context.lexer_;
        const bool bare = std::exchange(context.bareNameWanted_, false);
        if (lexer.kind != TK_NAME || lexer.pushedBack || lexer.text.find('~') != std::string::npos)
            return nullptr;
        const int next = lexer.PeekNonBlank();
        if (next != ',' && next != ')' && next != ';')
            return nullptr;
        dmsPassport* object = dmsNameTable::Find(context.table_, lexer.text);
        // A holder is stored as what it holds: left to the expression reader.
        if (!object || object->IsKindOf(3) || (limit != -1 && object->ListOrdinal() >= limit))
            return nullptr;
        const dmsDictionary* dictionary = context.dictionary_;
        ExpressionParser parser(context, expected, nullptr, nullptr, limit);
        const int chosen = parser.OperandKind(object);
        if (!chosen ||
            (chosen == typecode::OBJ_LIST && expected != typecode::ANY &&
             !dictionary->IsCompatible(expected, object->GetTargetType(), object)) ||
            (chosen == typecode::FUNCTION && object->GetTarget()->TypeCode() == typecode::FUNCTION))
            return nullptr;
        if (AsValue(object) || !(dictionary->IsCompatible(expected, object->TypeCode(), object) ||
                                 object->TypeCode() == typecode::OBJ_LIST))
            return nullptr;
        context.firstOperand_ = false;
        context.softCode_ = 0;
        // The token after the name is read as within an expression: a comment there is not kept.
        lexer.keepComments = false;
        const int rc = lexer.NextToken();
        lexer.keepComments = true;
        if (rc)
            context.Throw(rc);
        return bare ? object : OperandReference(expected, object);
    }

private:
    // Nested brackets, calls and conditionals recurse; a bound on the depth keeps a pathological text from
    // exhausting the stack. Real models stay far below it.
    static constexpr int kMaxNesting = 500;

    class Nesting {
    public:
        explicit Nesting(ExpressionParser& parser) : parser_(parser)
        {
            if (++parser_.nesting_ > kMaxNesting) {
                --parser_.nesting_;
                parser_.c_.Throw(TF_GENERAL);
            }
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ExpressionParser& parser_;
    };

    // Reads the token after an operator (clearing the first-operand mark).
    void Advance()
    {
        c_.firstOperand_ = false;
        c_.NextThrown();
    }

    bool Or(Tree& node)
    {
        const Nesting nesting(*this);
        if (!And(node))
            return false;
        if (lexer_.kind == TK_OR) {
            Advance();
            Tree rhs;
            if (!Or(rhs))
                c_.Throw(TF_LOGICAL);
            node = vdTreeExpr::Node(73, std::move(node), std::move(rhs));
        }
        return true;
    }

    bool And(Tree& node)
    {
        if (!Not(node))
            return false;
        if (lexer_.kind == TK_AND) {
            Advance();
            Tree rhs;
            if (!And(rhs))
                c_.Throw(TF_LOGICAL);
            node = vdTreeExpr::Node(72, std::move(node), std::move(rhs));
        }
        return true;
    }

    bool Not(Tree& node)
    {
        if (lexer_.kind == TK_GREATER) {
            Advance();
            Tree sub;
            if (!Relation(sub))
                c_.Throw(TF_LOGICAL);
            node = vdTreeExpr::Node(71, std::move(sub));
            return true;
        }
        return Relation(node);
    }

    bool Relation(Tree& node)
    {
        Tree sum;
        if (lexer_.kind == TK_LPAREN) {
            c_.NextThrown();
            Tree inner;
            const bool logical = Or(inner);
            if (lexer_.kind != TK_RPAREN)
                c_.Throw(TF_CLOSE_PAREN);
            c_.NextThrown();
            if (logical) {
                node = std::move(inner);
                return true;
            }
            sum = Sum(std::move(inner));
        } else {
            sum = Sum(nullptr);
        }
        int op = 0;
        switch (lexer_.kind) {
        case TK_LESS: op = 13; break;
        case TK_LESS_EQUAL: op = 14; break;
        case TK_GREATER: op = 15; break;
        case TK_GREATER_EQUAL: op = 16; break;
        case TK_EQUAL: op = 11; break;
        case TK_NOT_EQUAL: op = 12; break;
        default: node = std::move(sum); return false;
        }
        Advance();
        Tree rhs = Sum(nullptr);
        node = vdTreeExpr::Node(op, std::move(sum), std::move(rhs));
        return true;
    }

    // Terms after "+" join the first term, terms after "-" are summed apart and subtracted once.
    Tree Sum(Tree firstFactor)
    {
        const Nesting nesting(*this);
        Tree plus = Product(std::move(firstFactor));
        Tree minus;
        while (lexer_.kind == TK_PLUS || lexer_.kind == TK_MINUS) {
            const bool add = lexer_.kind == TK_PLUS;
            Advance();
            Tree term = Product(nullptr);
            if (add)
                plus = vdTreeExpr::Node(43, std::move(plus), std::move(term));
            else
                minus = minus ? vdTreeExpr::Node(43, std::move(minus), std::move(term)) : std::move(term);
        }
        if (minus)
            plus = vdTreeExpr::Node(44, std::move(plus), std::move(minus));
        return plus;
    }

    // The same regrouping for "*" and "/".
    Tree Product(Tree first)
    {
        Tree numerator;
        if (first) {
            numerator = std::move(first);
        } else {
            numerator = Factor();
            c_.NextThrown();
        }
        Tree denominator;
        while (lexer_.kind == TK_STAR || lexer_.kind == TK_SLASH) {
            const bool multiply = lexer_.kind == TK_STAR;
            Advance();
            Tree factor = Factor();
            c_.NextThrown();
            if (multiply)
                numerator = vdTreeExpr::Node(45, std::move(numerator), std::move(factor));
            else
                denominator =
                    denominator ? vdTreeExpr::Node(45, std::move(denominator), std::move(factor)) : std::move(factor);
        }
        if (denominator)
            numerator = vdTreeExpr::Node(46, std::move(numerator), std::move(denominator));
        return numerator;
    }

    Tree Factor()
    {
        if (lexer_.kind == TK_PLUS) {
            Advance();
        } else if (lexer_.kind == TK_MINUS) {
            Advance();
            return vdTreeExpr::Node(42, Operand());
        }
        return Operand();
    }

    int AddOperand(dmsPassport* object)
    {
        for (int i = 0; i < container_->SlotCount(); ++i)
            if (container_->GetParamRaw(i) == object)
                return i;
        const int index = container_->SlotCount();
        container_->SetElement(index, object);
        return index;
    }

    // A failure of the first operand tells the value reader that the text is no expression.
    [[noreturn]] void RefuseOperand(int code, bool soft)
    {
        if (soft)
            c_.softCode_ = code;
        c_.Throw(soft ? 0 : code);
    }

    Tree NewValueOperand(double number, const Unit& unit, std::string text)
    {
        auto* value = new dmsValue(number);
        value->SetUnit(unit);
        value->SetText(std::move(text));
        if (!value->Update()) {
            delete value;
            c_.Throw(TF_BUILD_FAILED);
        }
        c_.Adopt(value);
        c_.ListObject(value);
        return vdTreeExpr::Leaf(2, AddOperand(value));
    }

    bool Accepts(int required, dmsPassport* object)
    {
        return c_.dictionary_->IsCompatible(required, object->GetTargetType(), object) ||
               c_.dictionary_->IsCompatible(required, object->TypeCode(), object);
    }

    // The kind a named operand is taken as; 0 when it is none of them.
    int OperandKind(dmsPassport* object)
    {
        if (c_.anyOperandType_)
            return object->TypeCode();
        // The kinds an operand is taken as, in order of preference (a fixed table: no allocation per
        // operand).
        const std::array<int, 6> general = {
            typecode::FUNCTION,
            (expected_ == typecode::FUNCTION || expected_ == typecode::SCALAR) ? typecode::SCALAR : typecode::SENSOR,
            typecode::BASE_POINT,
            typecode::BASE_NODE,
            typecode::BASE_VECTOR,
            typecode::OBJ_LIST};
        static constexpr std::array<int, 2> mass = {typecode::FUNCTION, typecode::dmsMIC};
        const std::span<const int> order =
            expected_ == typecode::dmsMIC ? std::span<const int>(mass) : std::span<const int>(general);
        for (int type : order)
            if (type == typecode::OBJ_LIST ? object->TypeCode() == typecode::OBJ_LIST : Accepts(type, object))
                return type;
        return 0;
    }

    Tree NameOperand(bool soft)
    {
        const bool dotted = lexer_.kind == TK_DOTTED;
        const std::string& name = lexer_.text;  // looked up before the next token
        dmsPassport* object = dotted ? (c_.passport_ ? c_.passport_->FindChild(name) : nullptr) : c_.FindName(name);
        if (!object)
            RefuseOperand(TF_UNDEFINED, soft);
        if (limit_ != -1 && object->ListOrdinal() >= limit_)
            c_.Throw(TF_UNDEFINED);
        const int chosen = OperandKind(object);
        if (!chosen)
            RefuseOperand(TF_INCOMPATIBLE, soft);
        if (chosen == typecode::OBJ_LIST && expected_ != typecode::ANY &&
            !c_.dictionary_->IsCompatible(expected_, object->GetTargetType(), object))
            RefuseOperand(TF_INCOMPATIBLE, soft);
        if (chosen != typecode::FUNCTION || object->GetTarget()->TypeCode() != typecode::FUNCTION)
            return vdTreeExpr::Leaf(2, AddOperand(object));

        // A function object is called with its arguments.
        c_.NextThrown();
        if (lexer_.kind != TK_LPAREN) {
            if (soft) {
                lexer_.PushBack();
                c_.Throw(0);
            }
            c_.Throw(TF_OPEN_PAREN);
        }
        const int count = FunctionArgumentCount(object);
        auto call = vdTreeExpr::Leaf(3, AddOperand(object));
        if (count == 0) {
            c_.NextThrown();
        } else {
            for (int k = 0; k < count; ++k) {
                c_.NextThrown();
                call->Add(Sum(nullptr));
                if (k < count - 1 && lexer_.kind != TK_COMMA)
                    c_.Throw(TF_COMMA);
            }
        }
        if (lexer_.kind != TK_RPAREN)
            c_.Throw(TF_CLOSE_PAREN);
        return call;
    }

    Tree Operand()
    {
        const bool soft = c_.firstOperand_ && !args_;
        c_.firstOperand_ = false;
        switch (lexer_.kind) {
        case TK_NUMBER: return NewValueOperand(lexer_.number, lexer_.unit, NumberText(lexer_.CurrentTokenText()));
        case TK_NAME:
        case TK_DOTTED: return NameOperand(soft);
        case TK_FLAG: {
            const int code = c_.dictionary_->FindFlagCode(lexer_.text);
            if (code == 1)
                RefuseOperand(TF_BAD_FLAG, soft);
            auto* flag = new dmsFLAG(code);
            c_.Adopt(flag);
            c_.ListObject(flag);
            return vdTreeExpr::Leaf(2, AddOperand(flag));
        }
        case TK_LPAREN: {
            c_.NextThrown();
            Tree sum = Sum(nullptr);
            if (lexer_.kind != TK_RPAREN)
                c_.Throw(TF_CLOSE_PAREN);
            return sum;
        }
        case TK_BUILTIN: {
            const int id = lexer_.functionId;
            if (id == kBuiltinCurrentPlatform) {
                c_.NextThrown();
                if (lexer_.kind != TK_RPAREN)
                    c_.Throw(TF_CLOSE_PAREN);
                return vdTreeExpr::Leaf(5, 0);
            }
            const BuiltinFunctionEntry* entry = FindBuiltinFunction(id);
            const int count = entry && entry->argumentCount > 0 ? entry->argumentCount : 1;
            auto call = vdTreeExpr::Leaf(id, 0);
            const bool savedAny = c_.anyOperandType_;
            c_.anyOperandType_ = id == kBuiltinObjectState;
            for (int k = 0; k < count; ++k) {
                c_.NextThrown();
                call->Add(Sum(nullptr));
                if (k < count - 1 && lexer_.kind != TK_COMMA)
                    c_.Throw(TF_COMMA);
            }
            c_.anyOperandType_ = savedAny;
            if (lexer_.kind != TK_RPAREN)
                c_.Throw(TF_CLOSE_PAREN);
            return call;
        }
        case TK_PARAM_WORD: {
            if (args_) {
                for (std::size_t k = 0; k < args_->size(); ++k)
                    if ((*args_)[k].name == lexer_.text)
                        return vdTreeExpr::Leaf(4, static_cast<std::int32_t>(k));
            }
            RefuseOperand(TF_BAD_TOKEN, soft);
        }
        case TK_LBRACKET: {
            // An element of a list, or a member of one, is judged as a named operand is: a sensor reached so stands
            // where the expression takes a sensor. An element that is not there yet (an empty list) is checked when
            // the model is verified.
            dmsPassport* element = c_.ParseElementPath(lexer_.text, typecode::ANY);
            lexer_.PushBack();
            if (const dmsPassport* target = element->GetTarget(); target && target != element && !OperandKind(element))
                RefuseOperand(TF_INCOMPATIBLE, soft);
            return vdTreeExpr::Leaf(2, AddOperand(element));
        }
        case TK_RBRACKET: {
            dmsPassport* object = c_.FindName(lexer_.text);
            if (!object)
                RefuseOperand(TF_UNDEFINED, soft);
            return vdTreeExpr::Leaf(2, AddOperand(object));
        }
        case TK_TILDE: return NewValueOperand(c_.elementNumber_, Unit{}, std::to_string(c_.elementNumber_));
        default: RefuseOperand(TF_OPERAND, soft);
        }
    }

    dmsSymbolTF& c_;
    dmsLexer& lexer_;
    int expected_;
    const FormalArgumentList* args_;
    dmsList* container_;
    int limit_;
    int nesting_ = 0;
};

namespace {

// A tree that is one operand (perhaps negated) makes no expression object.
dmsPassport* TrySimpleValue(dmsDictionary* dictionary, int expected, const vdTreeExpr* tree, dmsList* container)
{
    const vdTreeExpr* leaf = nullptr;
    bool negated = false;
    if (tree->op == 2 && tree->ChildCount() == 0) {
        leaf = tree;
    } else if (tree->op == 42 && tree->ChildCount() == 1 && tree->Child(0)->op == 2 &&
               tree->Child(0)->ChildCount() == 0) {
        leaf = tree->Child(0);
        negated = true;
    }
    if (!leaf)
        return nullptr;
    dmsPassport* object = container->GetParamRaw(leaf->index);
    if (!object)
        return nullptr;
    if (auto* value = AsValue(object)) {
        if (negated)
            value->SetValue(-value->Value());
        return value;
    }
    if (negated)
        return nullptr;
    if (dictionary->IsCompatible(expected, object->TypeCode(), object) || object->TypeCode() == typecode::OBJ_LIST)
        return OperandReference(expected, object);
    return nullptr;
}

}  // namespace

dmsPassport* dmsSymbolTF::ParseExpressionValue(int expected, const FormalArgumentList* args, dmsPassport* defined,
                                               int limit, bool defineGiven)
{
    if (args)
        limit = defined ? defined->ListOrdinal() : -1;
    else if (!defineGiven)
        if (dmsPassport* alone = ExpressionParser::NameAlone(*this, expected, limit))
            return alone;
    auto* container = new dmsList(methodcode::DEFINE);
    container->ClearName(false);
    Adopt(container);
    container->Update();

    firstOperand_ = true;
    softCode_ = 0;
    lexer_.keepComments = false;
    const std::int64_t mark = lexer_.statementStart;
    Tree tree;
    try {
        ExpressionParser parser(*this, expected, args, container, limit);
        parser.Conditional(tree);
    } catch (...) {
        lexer_.keepComments = true;
        firstOperand_ = false;
        DeleteObject(container);
        throw;
    }
    firstOperand_ = false;
    lexer_.keepComments = true;
    lexer_.statementStart = mark;
    std::string text;
    lexer_.ReadStatementText(text);

    if (!args && !defineGiven) {
        if (dmsPassport* simple = TrySimpleValue(dictionary_, expected, tree.get(), container)) {
            DeleteObject(container);
            if (auto* value = AsValue(simple))
                value->SetText(NumberText(std::move(text)));
            return simple;
        }
    }

    dmsPassport* result = nullptr;
    if (args || defineGiven) {
        if (defined) {
            result = defined;
        } else if (container->SlotCount() == 1 && text.empty() && container->GetParamRaw(0) &&
                   container->GetParamRaw(0)->TypeCode() == typecode::FUNCTION) {
            result = new dmsReference(typecode::FUNCTION);
            result->SetParam(0, container->GetParamRaw(0));
            DeleteObject(container);
            container = nullptr;
            return result;
        } else {
            result = new dmsFuncExpression();
        }
    } else {
        int type = typecode::SCALAR;
        if (expected == typecode::SENSOR || expected == typecode::FUNCTION_SENSOR) {
            type = typecode::SENSOR;
        } else if (expected == typecode::FUNCTION || expected == typecode::SCALAR) {
            type = typecode::SCALAR;
        } else if (expected == typecode::dmsMIC) {
            type = typecode::dmsMIC;
        } else {
            for (int i = 0; i < container->SlotCount(); ++i) {
                dmsPassport* p = container->GetParamRaw(i);
                if (!p)
                    continue;
                if (p->GetTargetType() == typecode::SENSOR && p->UpdateLevel() != 0) {
                    type = typecode::SENSOR;
                    break;
                }
                if (p->GetTargetType() == typecode::dmsMIC) {
                    type = typecode::dmsMIC;
                    break;
                }
            }
        }
        // Sensor expressions are made by the sensor family when it has a class of its own for them.
        if (type == typecode::SENSOR)
            result = CreateModelObject(typecode::SENSOR, methodcode::SCALAR_EXPRSN);
        // So are mass expressions, by the mass family.
        if (type == typecode::dmsMIC)
            result = CreateModelObject(typecode::dmsMIC, methodcode::SCALAR_EXPRSN);
        if (!result)
            result = new dmsExpression(type);
    }
    ListObject(container);
    result->SetParam(0, container);
    ListObject(result);
    if (vdExpression* expression = ExpressionOf(result)) {
        expression->Clear();
        expression->root = std::move(tree);
        expression->text = std::move(text);
        // The text names what the expression uses, and is written back as it stands: what it names keeps
        // its name while it is used, as what a function uses does, or the saved text would name nothing.
        result->SetLocked(true);
    }
    // An expression object (nearly every result) is no function: the cast through the bases is spared.
    auto* function = typeid(*result) == typeid(dmsExpression) ? nullptr : dynamic_cast<dmsFuncExpression*>(result);
    if (function) {
        std::vector<Unit> units;
        if (args)
            for (const auto& a : *args)
                units.push_back(a.unit);
        function->SetArgumentUnits(std::move(units));
    }
    if (!args && (result->TypeCode() == typecode::SENSOR || result->TypeCode() == typecode::SCALAR)) {
        if (!result->GetOwner())
            Adopt(result);
        if (!result->UpdateDependencies() || !result->Update())
            Throw(TF_BUILD_FAILED);
    }
    return result;
}
