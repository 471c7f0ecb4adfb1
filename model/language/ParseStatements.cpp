// Statements, declarations, values, constructors, key lists, lists, settings and attachments.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsShell.h"
#include "model/language/DefinedName.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsLexer.h"
#include "model/language/dmsSymbolTF.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Besides meaning "no particular type", 1 is the value that the type, class keyword and flag
// lookups below are tested against for "nothing found".
constexpr int kAny = 1;
// The method code of an object that merely refers to another one.
constexpr int kReference = 7;

// Types whose values ParseValue first tries to read as an expression.
bool IsValueLike(int type)
{
    return type == typecode::VALUE || type == typecode::SENSOR || type == typecode::FUNCTION ||
           type == typecode::SCALAR || type == typecode::dmsMIC || type == typecode::FUNCTION_SENSOR;
}

// A reference made only to carry a named object while a value is read.
bool IsHolder(dmsPassport* object)
{
    return object && (object->IsKindOf(3) || (object->MethodCode() == kReference && object->IsUnnamed()));
}

// Restores a member on leaving a scope.
template <typename T>
struct Restore {
    // Refers to the member itself, while saved holds a copy of its value. The destructor runs on a
    // throw too, so nested readings may change the member freely, as long as the guard does not
    // outlive it.
    T& slot;
    T saved;
    explicit Restore(T& s) : slot(s), saved(s) {}
    ~Restore() { slot = saved; }
};

// The whole state of the lexer at a point of its source, for a look ahead that may have to be taken back:
// PutBack puts the lexer, and the source's position, back where it was taken.
class LexerMark {
public:
    // The source position is stored apart from the reader, because the reader refers to its source
    // through a pointer and a copy of the reader does not hold the source's position. Without a
    // source the position is 0 and PutBack does not use it.
    explicit LexerMark(const dmsLexer& lexer)
        : kind_(lexer.kind), previousKind_(lexer.previousKind), number_(lexer.number),
          previousNumber_(lexer.previousNumber), text_(lexer.text), previousText_(lexer.previousText),
          functionId_(lexer.functionId), previousFunctionId_(lexer.previousFunctionId), unit_(lexer.unit),
          previousUnit_(lexer.previousUnit), reader_(lexer.reader),
          position_(lexer.reader.source ? lexer.reader.source->Tell() : 0), statementStart_(lexer.statementStart),
          tokenStart_(lexer.tokenStart), pushedBack_(lexer.pushedBack)
    {
    }

    void PutBack(dmsLexer& lexer) const
    {
        lexer.kind = kind_;
        lexer.previousKind = previousKind_;
        lexer.number = number_;
        lexer.previousNumber = previousNumber_;
        lexer.text = text_;
        lexer.previousText = previousText_;
        lexer.functionId = functionId_;
        lexer.previousFunctionId = previousFunctionId_;
        lexer.unit = unit_;
        lexer.previousUnit = previousUnit_;
        // The reader goes back first, since the position is then set through the source it points
        // to.
        lexer.reader = reader_;
        if (lexer.reader.source)
            lexer.reader.source->SetPosition(position_);
        lexer.statementStart = statementStart_;
        lexer.tokenStart = tokenStart_;
        lexer.pushedBack = pushedBack_;
    }

private:
    std::uint32_t kind_, previousKind_;
    double number_, previousNumber_;
    std::string text_, previousText_;
    std::int32_t functionId_, previousFunctionId_;
    Unit unit_, previousUnit_;
    dmsCharReader reader_;
    std::int64_t position_, statementStart_, tokenStart_;
    bool pushedBack_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// statements

void dmsSymbolTF::ParseStatement()
{
    // Reads one statement, from its type name to the semicolon. The error is cleared first because
    // ParseDeclaration later takes a nonzero code in error_ for one recorded by a saved binding.
    error_ = dmsErrorTF{};
    if (lexer_.kind != TK_NAME)
        Throw(TF_TYPE_NAME_EXPECTED);
    const int type = dictionary_->FindTypeCode(lexer_.text);
    if (type == kAny)
        Throw(TF_BAD_TYPE);
    // Operators have a grammar of their own and leave this method here, without the declaration
    // list and its semicolon check.
    if (type >= typecode::dmsObjOperator_beg1 && type <= typecode::INLINE_OPERATOR) {
        ParseOperatorStatement(type);
        return;
    }
    // Put back by the destructor of Back on both the normal and the throwing exit, so that a
    // statement read inside another one leaves the outer one's assembly in place.
    dmsPassport* saved = CurrentStatementAssembly();
    struct Back {
        dmsPassport* s;
        ~Back() { SetStatementAssembly(s); }
    } back{saved};
    // ParseElementReference takes this assembly as the scope in which index texts are read.
    SetStatementAssembly(passport_);
    try {
        ParseDeclarationList(type);
    } catch (const dmsErrorTF& error) {
        // A refused declaration is reported where the statement stopped, in the text being read.
        Throw(error.code);
    }
    if (lexer_.kind != TK_SEMICOLON)
        Throw(TF_SEMICOLON);
}

// Reads "type A = ..., B = ...;", where the type holds for every name. Each declaration leaves its
// separator as the current token, and ParseDeclaration moves past it by reading the next one, so a
// comma needs no step of its own here.
void dmsSymbolTF::ParseDeclarationList(int type)
{
    for (;;) {
        if (!ParseDeclaration(type))
            Throw(TF_UNDEFINED);
        if (lexer_.kind == TK_COMMA)
            continue;
        if (lexer_.kind == TK_SEMICOLON)
            return;
        Throw(TF_COMMA_OR_SEMICOLON);
    }
}

// Reads one name with its value, then brings the value into a form that can carry the name:
// holders, element references, plain values and expressions are wrapped or replaced. Naming,
// adoption, listing and verification follow in that order. A null result means the declaration is
// refused, which ParseDeclarationList reports as TF_UNDEFINED.
dmsPassport* dmsSymbolTF::ParseDeclaration(int type)
{
    lexer_.MarkStatement();
    NextThrown();
    // An object of a sub-model takes attachments under its dotted name, the name the writer gives it
    // ("body FL.wheel < (p);"); a dotted name defines nothing.
    const bool dotted = lexer_.kind == TK_DOTTED && !lexer_.pushedBack && lexer_.PeekNonBlank() == '<';
    if (lexer_.kind != TK_NAME && lexer_.kind != TK_LBRACKET && !dotted)
        Throw(TF_IDENTIFIER);
    const std::string name = lexer_.text;
    // Cleared before each declaration, because ParseAttachment sets it and nothing there resets
    // it.
    attachment_ = false;
    dmsPassport* object = ParseNamedDefinition(type, name, nullptr, lexer_.kind);
    if (!object)
        return nullptr;
    // An attachment returns its existing target, which must not be named, wrapped or adopted
    // again.
    if (attachment_)
        return object;

    // A holder serves only while a value is read. A lasting reference object of the same type
    // takes over its slot 0 and its caption, which is copied before the holder is deleted.
    if (object->IsKindOf(3)) {
        dmsPassport* ref = CreateModelObject(object->TypeCode(), kReference);
        if (!ref) {
            DeleteObject(object);
            Throw(TF_BAD_METHOD);
        }
        ref->SetParam(0, object->GetParamRaw(0));
        const std::string caption = object->Caption();
        DeleteObject(object);
        ref->SetCaption(caption);
        Adopt(ref);
        object = ref;
    }
    // A string declared as an element of a list becomes a dmsStringRef over that element. The
    // caption moves to the outer object, the one that gets the declared name.
    if (type == typecode::STRING && object->TypeCode() == typecode::REF_TO_ELEM && object->GetTarget() &&
        object->GetTarget()->TypeCode() == typecode::STRING) {
        auto* ref = new dmsStringRef();
        ref->SetParam(0, object);
        ref->SetCaption(object->Caption());
        object->SetCaption({});
        object = ref;
    }
    if (dmsPassport* target = object->GetTarget(); target && target->TypeCode() == typecode::FLAG) {
        dmsPassport* p0 = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
        // The flag is left as it is only when its slot 0 is a named object and it is its own
        // target. In the other cases a dmsRefFLAG is put over it to carry the name and the
        // caption.
        if (!p0 || p0->IsUnnamed() || target != object) {
            ListObject(object);
            Adopt(object);
            auto* ref = new dmsRefFLAG(kReference);
            ref->SetParam(0, object);
            Adopt(ref);
            ref->SetCaption(object->Caption());
            object->SetCaption({});
            object = ref;
        }
    }
    // A plain value does not take the name itself. For "scalar a = 5;" the value 5 goes into slot
    // 0 of a new SCALAR made with DEFINE, and that object becomes "a"; other types use
    // SCALAR_EXPRSN.
    if (object->TypeCode() == typecode::VALUE) {
        dmsPassport* ref =
            CreateModelObject(type, type == typecode::SCALAR ? methodcode::DEFINE : methodcode::SCALAR_EXPRSN);
        if (!ref) {
            DeleteObject(object);
            Throw(TF_BAD_METHOD);
        }
        ref->SetParam(0, object);
        ref->SetCaption(object->Caption());
        object->SetCaption({});
        object = ref;
    } else if (object->TypeCode() == typecode::EXPRESSION) {
        // An expression is wrapped in the same way, but it is an object of the model in its own
        // right, so it is listed and adopted too.
        ListObject(object);
        dmsPassport* ref = CreateModelObject(type, methodcode::SCALAR_EXPRSN);
        if (!ref) {
            DeleteObject(object);
            Throw(TF_BAD_METHOD);
        }
        ref->SetParam(0, object);
        Adopt(object);
        ref->SetCaption(object->Caption());
        object->SetCaption({});
        object = ref;
    }
    // A value that merely refers to another object defines nothing new, so it is refused unless
    // referring is the default method of its type.
    if (object->MethodCode() == kReference && dictionary_->GetTypeDefaultMethod(type) != kReference) {
        DeleteObject(object);
        return nullptr;
    }
    // ParseClassConstructor has already entered the name when keys followed the parameters.
    if (!object->RawName()) {
        // A name that cannot be entered (in use, or not allowed) refuses the declaration.
        if (dmsNameTable::Register(table_, name, object, true) != 0) {
            DeleteObject(object);
            return nullptr;
        }
    }
    if (!object->GetOwner())
        Adopt(object);
    ListObject(object);
    // Verified once it has its name and owner: VerifyAndBind matches saved bindings by name and
    // updates dependencies by owner.
    if (!VerifyAndBind(object)) {
        // A saved binding that fails has recorded its own code.
        if (error_.code == 0)
            SetError(TF_BUILD_FAILED);
        throw error_;
    }
    // The object list being declared is complete, so later names are no longer judged by the type
    // of its elements.
    if (object == pendingObjList_)
        pendingObjList_ = nullptr;
    return object;
}

// Reads what follows the name: formal arguments, a caption, then either '<' with attachments or
// '=' with a value. An element such as "a[2]" can only head an attachment.
dmsPassport* dmsSymbolTF::ParseNamedDefinition(int type, const std::string& name, dmsPassport* edited,
                                               std::uint32_t nameKind)
{
    const bool elementHead = nameKind == TK_LBRACKET;
    dmsPassport* element = nullptr;
    // The bracket text has to be read before the next token, so the element is resolved here,
    // ahead of knowing whether '<' follows.
    if (elementHead) {
        element = ParseElementReference(name, false);
        Adopt(element);
        if (!VerifyAndBind(element)) {
            DeleteObject(element);
            Throw(TF_BUILD_FAILED);
        }
    }
    // A text-defined object (a function) keeps its definition as written from its name on, comments
    // included: a comment in its head made no object of its own, or each saving wrote it once more.
    const bool textDefined = !elementHead && dictionary_->IsTextDefined(type, kAny);
    // Turns comment keeping on again at every exit, including the throws below.
    struct CommentsKept {
        dmsLexer& l;
        ~CommentsKept() { l.keepComments = true; }
    } commentsKept{lexer_};
    if (textDefined)
        lexer_.keepComments = false;
    NextThrown();

    FormalArgumentList args;
    bool hasArgs = false;
    // Parentheses after the name are formal arguments for text-defined types only; for others they
    // end in the missing '=' error below. In units mode an argument is stored together with the
    // unit the lexer read for it.
    if (lexer_.kind == TK_LPAREN && textDefined) {
        hasArgs = true;
        lexer_.unitsMode = true;
        lexer_.keepComments = false;
        struct Modes {
            dmsLexer& l;
            ~Modes() { l.unitsMode = false; }
        } modes{lexer_};
        // The first pass alone accepts ')' at once: "f()" has no arguments, while "f(x,)" fails
        // for want of a name after the comma.
        for (bool firstPass = true;; firstPass = false) {
            NextThrown();
            if (firstPass && lexer_.kind == TK_RPAREN)
                break;
            if (lexer_.kind != TK_NAME)
                Throw(TF_IDENTIFIER);
            args.push_back({lexer_.text, lexer_.unit});
            NextThrown();
            if (lexer_.kind == TK_RPAREN)
                break;
            if (lexer_.kind != TK_COMMA)
                Throw(TF_CLOSE_PAREN);
        }
        lexer_.unitsMode = false;
        NextThrown();
    }

    std::string caption;
    bool hasCaption = false;
    if (lexer_.kind == TK_STRING) {
        if (elementHead) {
            DeleteObject(element);
            Throw(TF_EQUAL_SIGN);
        }
        caption = lexer_.text;
        hasCaption = true;
        NextThrown();
    }
    if (lexer_.kind == TK_LESS) {
        // A caption belongs to a definition, and an attachment makes none.
        if (hasCaption)
            Throw(TF_BAD_TOKEN);
        // Dotted names are searched among the children of the assembly, plain ones through
        // FindName, which also knows the '~' names.
        dmsPassport* found =
            nameKind == TK_DOTTED ? (passport_ ? passport_->FindChild(name) : nullptr) : FindName(name);
        // An element was built and verified above. A named object still has to exist and fit the
        // type written at the head of the statement.
        dmsPassport* target = element ? element : CheckReference(found, type);
        return ParseAttachment(type, target);
    }
    if (lexer_.kind != TK_ASSIGN || elementHead) {
        if (element)
            DeleteObject(element);
        Throw(TF_EQUAL_SIGN);
    }
    // The value is checked before the object takes its name: its messages name it by this.
    const DefinedNameScope defining(
        passport_ && passport_->GetOwner() && !name.empty() ? FullDottedName(passport_) + "." + name : name);
    lexer_.keepComments = true;
    // An empty argument list is still passed as a list: "f() = ..." reaches ParseFunctionBody,
    // while "f = ..." gives a null and is read by the general path of ParseValue.
    dmsPassport* object = ParseValue(type, name, hasArgs ? &args : nullptr, edited, -1, false);
    if (object && hasCaption)
        object->SetCaption(caption);
    return object;
}

// ---------------------------------------------------------------------------------------------
// values

dmsPassport* dmsSymbolTF::ParsePlainNumber(bool& plain)
{
    // A shortcut for a number that is the whole value, as 5 in "(5, a)", which becomes a dmsValue
    // without the expression parser. When plain stays false, the result is null and the lexer
    // stands where it stood on entry, so the caller can read the same text as an expression.
    plain = false;
    // A negative number is a minus sign and a number token: the number is read ahead and, when an
    // operator follows it, the lexer is put back before the sign for the expression parser.
    const bool negative = lexer_.kind == TK_MINUS;
    std::optional<LexerMark> beforeNumber;
    if (negative) {
        // The lexer is not moved unless a digit or a point follows the sign: "-a" is given back at
        // once.
        const int first = lexer_.PeekNonBlank();
        if (lexer_.pushedBack || !((first >= '0' && first <= '9') || first == '.'))
            return nullptr;
        beforeNumber.emplace(lexer_);
        if (lexer_.NextToken() != 0) {
            // The expression parser will meet the same unreadable number and report it.
            beforeNumber->PutBack(lexer_);
            return nullptr;
        }
    }
    if (lexer_.kind != TK_NUMBER) {
        if (beforeNumber)
            beforeNumber->PutBack(lexer_);
        return nullptr;
    }
    const int next = lexer_.PeekNonBlank();
    // Only a closing parenthesis, a comma or a semicolon ends a plain number. In "5+3" the next
    // character is '+', so the whole goes to the expression parser.
    if (next != ')' && next != ',' && next != ';') {
        if (beforeNumber)
            beforeNumber->PutBack(lexer_);
        return nullptr;
    }
    plain = true;
    auto* value = new dmsValue(lexer_.number);
    value->SetUnit(lexer_.unit);
    // A negative number is converted as a number and then negated, as an expression over it would be (a
    // number that vanishes in SI stays a negative zero); one out of range is refused before the token
    // after it is read, where the expression would have refused it.
    if (negative) {
        if (!value->Update()) {
            DeleteObject(value);
            Throw(TF_BUILD_FAILED);
        }
        value->SetValue(-value->Value());
    }
    // The value has no owner yet, so this failure and the next must delete it here.
    if (const int rc = lexer_.NextToken()) {
        DeleteObject(value);
        Throw(rc);
    }
    value->SetText(NumberText(lexer_.SourceTextSinceMark()));
    if (!VerifyAndBind(value)) {
        DeleteObject(value);
        Throw(TF_BUILD_FAILED);
    }
    // Adopted and listed only when it has been verified, so a refused number leaves nothing in the
    // model.
    Adopt(value);
    ListObject(value);
    return value;
}

// Wraps an object found by name so that it can travel as the value being read. Callers take the
// object out again with Unwrap, or turn the holder into a lasting reference.
dmsPassport* dmsSymbolTF::MakeHolder(int expected, dmsPassport* target)
{
    // A holder is not put inside another one: the object it carries is taken out and the old
    // holder deleted.
    if (target && target->IsKindOf(3)) {
        dmsPassport* inner = target->GetParamRaw(0);
        DeleteObject(target);
        target = inner;
    }
    dmsPassport* holder = nullptr;
    // Outside a list or parameter reading, the holder is a real object of the expected type made
    // by its default method, provided that it has a slot for the target. Otherwise a NullPassport
    // does the carrying.
    if (!currentList_ && dictionary_->IsInlineDefinable(expected)) {
        const int method = dictionary_->GetTypeDefaultMethod(expected);
        if (method != kAny)
            holder = CreateModelObject(expected, method);
        if (holder && holder->SlotCount() < 1) {
            DeleteObject(holder);
            holder = nullptr;
        }
    }
    if (!holder)
        holder = new NullPassport(expected, kReference, 1, std::nullopt, nullptr);
    holder->SetParam(0, target);
    // The slot may end up with another object than the one given, and such an object has not been
    // checked yet. If it fails, the slot is emptied before the holder is deleted, so that the two
    // are separated first.
    dmsPassport* stored = holder->GetParamRaw(0);
    if (stored != target && !VerifyAndBind(stored)) {
        holder->SetParam(0, nullptr);
        DeleteObject(holder);
        Throw(TF_BAD_METHOD);
    }
    // With no expected type to check against, the holder itself has to build.
    if (expected == kAny && !holder->IsKindOf(3) && !VerifyAndBind(holder)) {
        holder->SetParam(0, nullptr);
        DeleteObject(holder);
        Throw(TF_WRONG_TYPE);
    }
    return holder;
}

// Reads one value of type a and leaves the lexer on the token after it. Value-like types try a
// plain number, then an expression; what is left is decided by the kind of the first token. The
// limit and the edited object are handed through to the expression reading.
dmsPassport* dmsSymbolTF::ParseValue(int a, const std::string& name, const FormalArgumentList* args,
                                     dmsPassport* edited, int limit, bool fromKeys)
{
    if (a == typecode::FUNCTION && args)
        return ParseFunctionBody(a, args, edited);
    // A function written directly after '=' is read as a body and keeps the statement mark set
    // earlier; other values set the mark anew, so their text starts at the value.
    const bool functionBody = a == typecode::FUNCTION && !fromKeys && lexer_.kind == TK_ASSIGN;
    if (!functionBody)
        lexer_.MarkStatement();
    NextThrown();
    const ValueReading value{a, edited, limit, functionBody};

    if (IsValueLike(a)) {
        if (a == typecode::VALUE || a == typecode::SENSOR || a == typecode::SCALAR) {
            bool plain = false;
            dmsPassport* number = ParsePlainNumber(plain);
            if (plain)
                return number;
        }
        bool soft = false;
        dmsPassport* result = ReadValueExpression(value, true, soft);
        // A soft failure means that the first operand was no expression, so the value may still be
        // a constructor, a reference or an element and goes on to the switch.
        if (!soft)
            return result;
    }

    switch (lexer_.kind) {
    case TK_STRING: {
        if (a != typecode::STRING && a != kAny)
            Throw(TF_WRONG_TYPE);
        auto* string = new dmsStringDef(lexer_.text);
        NextThrown();
        return string;
    }
    case TK_NUMBER:
    case TK_PLUS:
    case TK_MINUS:
    case TK_BUILTIN:
    case TK_TILDE: {
        // Numbers, signs and built-in functions start an expression, which here can only serve a
        // scalar or a value of any type.
        if (a != typecode::SCALAR && a != kAny)
            Throw(TF_WRONG_TYPE);
        return ReadListedExpression(value);
    }
    case TK_NAME: return ParseNameValue(value, name);
    case TK_DOTTED: {
        // The name is resolved from the lexer's current text, so the next token is read
        // afterwards.
        dmsPassport* holder = MakeHolder(a, ResolveDottedName(a));
        NextThrown();
        return holder;
    }
    case TK_FLAG: {
        if (a != typecode::FLAG && a != kAny)
            Throw(TF_WRONG_TYPE);
        const int code = FlagCodeFor(lexer_.text);
        if (code == kAny)
            Throw(TF_BAD_FLAG);
        auto* flag = new dmsFLAG(code);
        NextThrown();
        return flag;
    }
    case TK_LPAREN: return ParseUnnamedConstructor(a);
    // No value before ')'. ReadListElements takes the null as the end of the list, so "()" is an
    // empty list, while ParseParameters and ParseKeyItem refuse it.
    case TK_RPAREN: return nullptr;
    case TK_LBRACKET: {
        dmsPassport* element = ParseElementPath(lexer_.text, a);
        // A reference to an element, or a flag, is wanted as it is. For other types the element is
        // carried in a NullPassport, which IsHolder recognises by its reference method and missing
        // name.
        if (a == typecode::REF_TO_ELEM || a == typecode::FLAG)
            return element;
        auto* holder = new NullPassport(a, kReference, 1, std::nullopt, nullptr);
        holder->SetParam(0, element);
        return holder;
    }
    default: Throw(TF_BAD_TOKEN);
    }
}

dmsPassport* dmsSymbolTF::ParseFunctionBody(int a, const FormalArgumentList* args, dmsPassport* edited)
{
    // Comments are off for the first token of the body only. The setting goes back before the
    // return code is tested, so a lexer error does not leave it off.
    lexer_.keepComments = false;
    const int rc = lexer_.NextToken();
    lexer_.keepComments = true;
    if (rc)
        Throw(rc);
    try {
        return ParseExpressionValue(a, args, edited, -1, false);
    } catch (const dmsErrorTF& error) {
        // Code 0 marks a first operand that is no expression. There is no other way to read a
        // function body, so this becomes a real error with the source named in it.
        if (error.code != 0)
            throw;
        // The body's first operand is no expression.
        dmsErrorTF bad = error;
        bad.code = TF_BAD_TOKEN;
        NameSource(bad);
        throw bad;
    }
}

// Turns the code 0 of ParseExpressionValue into either a soft result, on which the caller may try
// another reading, or a hard error. Errors with any other code pass through unchanged.
dmsPassport* dmsSymbolTF::ReadValueExpression(const ValueReading& value, bool softAllowed, bool& soft)
{
    soft = false;
    try {
        return ParseExpressionValue(value.expected, nullptr, value.functionBody ? value.edited : nullptr, value.limit,
                                    value.functionBody);
    } catch (const dmsErrorTF& error) {
        if (error.code != 0)
            throw;
        if (softAllowed) {
            soft = true;
            return nullptr;
        }
        // A name that is not defined keeps its own code; any other first operand that is not an
        // expression is a bad token.
        dmsErrorTF hard = error;
        hard.code = softCode_ == TF_UNDEFINED ? TF_UNDEFINED : TF_BAD_TOKEN;
        NameSource(hard);
        throw hard;
    }
}

// For places where nothing but an expression can stand: a soft failure is not allowed, so a failed
// reading throws and is not adopted or listed.
dmsPassport* dmsSymbolTF::ReadListedExpression(const ValueReading& value)
{
    bool soft = false;
    dmsPassport* result = ReadValueExpression(value, false, soft);
    Adopt(result);
    ListObject(result);
    return result;
}

// One token after the name decides: '(' makes it a class keyword; ')', ',' or ';' make it a
// reference to a named object; '=' inside a list makes it a key; everything else starts an
// expression.
dmsPassport* dmsSymbolTF::ParseNameValue(const ValueReading& value, const std::string& name)
{
    const int a = value.expected;
    // Copied because reading the next token replaces the lexer's text.
    const std::string text = lexer_.text;
    NextThrown();
    if (lexer_.kind == TK_LPAREN)
        return ParseClassConstructor(a, name, text);
    if (lexer_.kind == TK_RPAREN || lexer_.kind == TK_COMMA || lexer_.kind == TK_SEMICOLON) {
        dmsPassport* target = FindName(text);
        if (!target)
            Throw(TF_UNDEFINED);
        int t = target->TypeCode();
        // The same rule as in CheckReference: while an object list is being filled, a list is
        // judged by the type of its elements.
        if (pendingObjList_ && t == typecode::OBJ_LIST)
            t = target->GetTargetType();
        if (!dictionary_->IsCompatible(a, t, target))
            Throw(TF_INCOMPATIBLE);
        return MakeHolder(a, target);
    }
    // Noted before PushBack, which makes the name the current token again for the key list or the
    // expression to read.
    const bool keyFollows = lexer_.kind == TK_ASSIGN;
    lexer_.PushBack();
    // The list itself is returned as a sign that keys were read instead of an element;
    // ReadListElements compares the result with its own list.
    if (currentList_ && keyFollows) {
        ParseKeyList(currentList_);
        return currentList_;
    }
    return ReadListedExpression(value);
}

dmsPassport* dmsSymbolTF::ParseClassConstructor(int a, const std::string& name, const std::string& keyword)
{
    lexer_.MarkStatement();
    // The class keyword is looked up for the expected type, then for an object list being filled,
    // then for the type of the elements of the list being read.
    int type = a;
    int method = dictionary_->ResolveClassKeyword(keyword, type);
    if (method == kAny && pendingObjList_) {
        type = typecode::OBJ_LIST;
        method = dictionary_->ResolveClassKeyword(keyword, type);
    }
    if (method == kAny && currentList_ && currentList_->SlotCount() > 0 && currentList_->GetParamRaw(0)) {
        type = currentList_->GetParamRaw(0)->GetTargetType();
        // The elements of a list of plain values are defined as scalars, so the keyword is looked
        // up among the scalar classes.
        if (type == typecode::VALUE)
            type = typecode::SCALAR;
        method = dictionary_->ResolveClassKeyword(keyword, type);
    }
    if (method == kAny)
        Throw(TF_BAD_METHOD);
    dmsPassport* object = CreateModelObject(type, method);
    if (!object)
        ThrowUnmadeClass(type, method);
    try {
        ParseParameters(object);
        // The parameters of the pending object list have been read, so the objects its keys refer
        // to are checked by their own types again.
        if (object == pendingObjList_)
            pendingObjList_ = nullptr;
        // A comma after the last parameter, or a second pair of parentheses, brings keys. The name
        // is entered before they are read, so the object is already known by it; ParseDeclaration
        // then finds it named and does not enter it again.
        if (lexer_.kind == TK_LPAREN || lexer_.kind == TK_COMMA) {
            if (!object->RawName() && !name.empty() && dmsNameTable::Register(table_, name, object, true) != 0)
                Throw(TF_BAD_NAME);
            ParseKeysAfterParameters(object);
        }
    } catch (const dmsErrorTF&) {
        // The caller has not seen the object yet, so a failed constructor has to delete it here.
        DeleteObject(object);
        throw;
    }
    // Passes the closing parenthesis, which the parameters and keys leave as the current token.
    NextThrown();
    return object;
}

// Reads a constructor written as bare parentheses, for which an empty keyword is looked up for the
// expected type. There is no name to enter, and a null answer from the factory is handled as for a
// keyword.
dmsPassport* dmsSymbolTF::ParseUnnamedConstructor(int a)
{
    int type = a;
    const int method = dictionary_->ResolveClassKeyword(std::string(), type);
    // A string is not defined by bare parentheses, even though its class resolves.
    if (method == kAny || (type == typecode::STRING && method == methodcode::DEFINE))
        Throw(TF_BAD_METHOD);
    dmsPassport* object = CreateModelObject(type, method);
    if (!object)
        ThrowUnmadeClass(type, method);
    try {
        ParseParameters(object);
        if (lexer_.kind == TK_LPAREN || lexer_.kind == TK_COMMA)
            ParseKeysAfterParameters(object);
    } catch (const dmsErrorTF&) {
        DeleteObject(object);
        throw;
    }
    NextThrown();
    return object;
}

// ---------------------------------------------------------------------------------------------
// constructors

void dmsSymbolTF::ThrowUnmadeClass(int type, int method)
{
    // The vocabulary knows the keyword but this version of the program cannot make the object yet:
    // say which keyword, before the statement fails.
    if (dictionary_->HasClass(type, method)) {
        const std::string keyword = dictionary_->GetClassKeyword(type, method);
        logUtf8Message("E: Объекты вида «" + keyword + "» эта версия программы пока не строит");
    }
    Throw(TF_BAD_METHOD);
}

// Checks h, gives it a place in the model if it has none, verifies it and puts it in slot i.
// Nothing is stored before these checks pass.
void dmsSymbolTF::StoreParameter(dmsPassport* object, int i, dmsPassport* h)
{
    const int type = object->TypeCode();
    const int method = object->MethodCode();
    if (IsHolder(h))
        h = Unwrap(h);
    if (!h)
        Throw(TF_IDENTIFIER);
    // A flag must be one of the values allowed for this very parameter, not just some known flag.
    const bool flagSlot = dictionary_->GetParamKind(type, method, i) == typecode::FLAG;
    if (dmsPassport* t = h->GetTarget(); flagSlot && t && t->TypeCode() == typecode::FLAG) {
        auto* holder = dynamic_cast<dmsFlagHolder*>(t);
        if (holder && !dictionary_->IsParamFlagValueAllowed(type, method, i, holder->FlagValue()))
            Throw(TF_BAD_FLAG);
    }
    // An object without a name was written in place and has to join the model, while a named one
    // is there already. Plain values are passed over, both here and in the verification below.
    if (!h->RawName() || h->IsUnnamed()) {
        switch (h->TypeCode()) {
        case typecode::VALUE: break;
        case typecode::EXPRESSION:
        case typecode::LIST:
        case typecode::REF_TO_ELEM:
        case typecode::FLAG:
            h->ClearName(false);
            if (!h->GetOwner())
                Adopt(h);
            ListObject(h);
            break;
        default:
            // A type that cannot be defined in place is deleted and refused, since nothing else
            // would refer to the object.
            if (!dictionary_->IsInlineDefinable(h->TypeCode()) && !IsValueLike(h->TypeCode()) &&
                h->TypeCode() != typecode::STRING) {
                DeleteObject(h);
                Throw(TF_BUILD_FAILED);
            }
            h->ClearName(false);
            if (!h->GetOwner())
                Adopt(h);
            ListObject(h);
            break;
        }
    }
    if (h->TypeCode() != typecode::VALUE && !VerifyAndBind(h))
        Throw(TF_BUILD_FAILED);
    object->SetParam(i, h);
    // SetParam may store another object than h, and that one still needs verifying. If it fails,
    // the slot is emptied so that the object does not keep a bad parameter.
    if (dmsPassport* stored = object->GetParamRaw(i); stored != h && stored && !VerifyAndBind(stored)) {
        object->SetParam(i, nullptr);
        Throw(TF_BAD_METHOD);
    }
}

// Reads as many parameters as the dictionary declares for the class. Each turn must leave the
// lexer on ',' or ')'. A class without parameters returns with the current token untouched.
void dmsSymbolTF::ParseParameters(dmsPassport* object)
{
    const int type = object->TypeCode();
    const int method = object->MethodCode();
    const int n = dictionary_->GetDeclaredParamCount(type, method);
    if (n < 1)
        return;
    for (int i = 0; i < n; ++i) {
        const int kind = dictionary_->GetParamKind(type, method, i);
        dmsPassport* h = nullptr;
        if (kind == typecode::REFtoOBJECT) {
            lexer_.MarkStatement();
            NextThrown();
            const int refType = dictionary_->GetParamRefType(type, method, i);
            if (lexer_.kind == TK_NAME)
                h = CheckReference(FindName(lexer_.text), refType);
            else if (lexer_.kind == TK_LBRACKET)
                h = ParseElementPath(lexer_.text, refType);
            else if (lexer_.kind == TK_DOTTED)
                h = ResolveDottedName(refType);
            else
                Throw(TF_IDENTIFIER);
            // ParseElementPath has already read the token after the element, while the two name
            // lookups leave the name as the current token.
            if (lexer_.kind != TK_COMMA && lexer_.kind != TK_RPAREN)
                NextThrown();
        } else if (kind == typecode::LIST && type == typecode::OBJ_LIST) {
            if (lexer_.kind != TK_LPAREN)
                Throw(TF_OPEN_PAREN);
            // An object list nested in another does not take the place of the outer one.
            if (!pendingObjList_)
                pendingObjList_ = object;
            // The closing parenthesis stays current, because the check at the end of this loop
            // expects to see it.
            h = ParseList(kAny, true);
            if (h == currentList_)
                currentList_ = nullptr;
        } else if (kind == typecode::LIST) {
            NextThrown();
            const int refType = dictionary_->GetParamRefType(type, method, i);
            // The word "list" opens a list written in place; without it the parameter must name an
            // existing list.
            if (lexer_.kind == TK_NAME && lexer_.text == "list") {
                NextThrown();
                if (lexer_.kind != TK_LPAREN)
                    Throw(TF_OPEN_PAREN);
                // Here the closing parenthesis of the inner list is passed, so that the loop sees
                // the separator after it. A reference type of 0 means that elements of any type
                // are taken.
                h = ParseList(refType ? refType : kAny, false);
            } else {
                if (lexer_.kind == TK_DOTTED)
                    h = ResolveDottedName(typecode::LIST);
                else if (lexer_.kind == TK_NAME)
                    h = CheckReference(FindName(lexer_.text), typecode::LIST);
                else
                    Throw(TF_IDENTIFIER);
                NextThrown();
            }
        } else {
            lexer_.MarkStatement();
            // The value may be a constructor that reads parameters of its own and changes these
            // members. The guards end with this block, so each parameter starts from the outer
            // settings.
            Restore<dmsPassport*> keepList(currentList_);
            Restore<int> keepType(flagType_), keepMethod(flagMethod_), keepParam(flagParam_);
            // A current list also keeps MakeHolder from making an object of the expected type, so
            // a named object travels in a plain NullPassport.
            if (!currentList_)
                currentList_ = object;
            flagType_ = type;
            flagMethod_ = method;
            flagParam_ = i;
            // A name alone as a value-like parameter is stored as the object: no reference is made to
            // be dropped at once. Not for a function body, which is read as an expression of its own.
            Restore<bool> keepBare(bareNameWanted_);
            bareNameWanted_ = IsValueLike(kind) && !(kind == typecode::FUNCTION && lexer_.kind == TK_ASSIGN);
            h = ParseValue(kind, std::string(), nullptr, nullptr, -1, false);
            bareNameWanted_ = false;
            if (!h)
                Throw(TF_IDENTIFIER);
            // The type that counts is that of the object carried, not that of its holder.
            dmsPassport* t = IsHolder(h) ? h->GetParamRaw(0) : h;
            if (t && !dictionary_->IsCompatible(kind, t->TypeCode(), t))
                Throw(TF_INCOMPATIBLE);
            // A code left over from reading this value would later be taken by ParseDeclaration
            // for that of a saved binding.
            error_ = dmsErrorTF{};
        }
        StoreParameter(object, i, h);
        // With two declared parameters, "(a)" stops here as missing parameters and "(a, b)"
        // returns. In "(a, b, ..." the loop runs out on the second comma, and the caller goes on
        // to the keys.
        if (lexer_.kind == TK_RPAREN) {
            if (i == n - 1)
                return;
            Throw(TF_MISSING_PARAMS);
        }
        if (lexer_.kind != TK_COMMA)
            Throw(TF_COMMA);
    }
}

void dmsSymbolTF::ParseKeysAfterParameters(dmsPassport* object)
{
    NextThrown();
    inParameterList_ = false;
    // Nothing between the separator and ')' is accepted as an empty key part.
    if (lexer_.kind == TK_RPAREN)
        return;
    if (lexer_.kind != TK_NAME && lexer_.kind != TK_PARAM_WORD)
        Throw(TF_IDENTIFIER);
    ParseKeyList(object);
}

// Reads items until one reports that the list is done. A parameter word is a binding when the
// object's type accepts bindings, and any other item is a "key = value" pair. The vector given
// remembers which slots this list has filled, so that a repeated key can be told from a slot's
// earlier content.
void dmsSymbolTF::ParseKeyList(dmsPassport* object)
{
    bool firstBinding = true;
    bool bindings = false;
    std::vector<std::pair<dmsPassport*, int>> given;
    for (;;) {
        if (lexer_.kind == TK_PARAM_WORD &&
            (bindings || (firstBinding && dictionary_->AcceptsParameterBindings(object->TypeCode())))) {
            inParameterList_ = true;
            if (firstBinding) {
                bindings = true;
                firstBinding = false;
                // The object joins the model before its first binding value is read, so it is
                // entered ahead of the objects those values make.
                if (!object->GetOwner())
                    Adopt(object);
                if (!object->IsListed())
                    if (auto* store = dmsObjectStore::Current())
                        store->objectList.Append(object);
            }
            bool done = false;
            ParseBindingItem(object, done);
            if (done)
                return;
            continue;
        }
        bool done = false;
        ParseKeyItem(object, done, given);
        if (done)
            return;
    }
}

// Reads "name = value" or "type name = value". Without a type the value may be of any kind; with
// one, the first word must be a known type name.
void dmsSymbolTF::ParseBindingItem(dmsPassport* object, bool& done)
{
    const std::string word = lexer_.text;
    NextThrown();
    int type = kAny;
    std::string name = word;
    if (lexer_.kind != TK_ASSIGN) {
        type = dictionary_->FindTypeCode(word);
        if (type == kAny)
            Throw(TF_BAD_TYPE);
        if (lexer_.kind != TK_NAME)
            Throw(TF_IDENTIFIER);
        name = lexer_.text;
        NextThrown();
        if (lexer_.kind != TK_ASSIGN)
            Throw(TF_EQUAL_SIGN);
    }
    dmsPassport* v = nullptr;
    // A bare list of objects, possibly typed by "objType" among its elements.
    const bool bareList = (type == kAny || type == typecode::OBJ_LIST) && lexer_.PeekNonBlank() == '(';
    if (bareList) {
        NextThrown();
        // The closing parenthesis is left current and is passed further down, after the list has
        // been given its place in the model.
        v = ParseList(kAny, true);
    } else {
        v = ParseValue(type, std::string(), nullptr, nullptr, -1, true);
    }
    if (!v)
        Throw(TF_BAD_PARAM_VALUE);
    if (bareList) {
        ListObject(v);
        if (!v->GetOwner())
            Adopt(v);
        v->ClearName(false);
        // ParseKeyItem has made an object list around v because of a key among the elements. That
        // object list, not the bare list, becomes the value bound, and the pending mark is cleared
        // so that it does not reach later readings.
        if (pendingObjList_ && !pendingObjList_->IsListed()) {
            dmsPassport* objects = pendingObjList_;
            pendingObjList_ = nullptr;
            ListObject(objects);
            if (!objects->GetOwner())
                Adopt(objects);
            objects->ClearName(false);
            // The elements were read before the key made the object list: type it by the first.
            if (auto* typed = dynamic_cast<dmsObjList*>(objects); typed && v->SlotCount() > 0 && v->GetParamRaw(0)) {
                dmsPassport* first = v->GetParamRaw(0)->GetTarget();
                // Plain values are typed as scalars, so a list that starts with a number becomes a
                // list of scalars.
                if (first)
                    typed->SetElementType(first->TypeCode() == typecode::VALUE ? typecode::SCALAR
                                                                               : first->GetTargetType());
            }
            if (!objects->Update())
                Throw(TF_BAD_PARAM_VALUE);
            v = objects;
        }
        NextThrown();
    } else if (IsHolder(v)) {
        v = Unwrap(v);
    } else {
        ListObject(v);
        if (!v->GetOwner())
            Adopt(v);
        v->ClearName(false);
        // A plain value is taken without a build; everything else must build before it is bound.
        if (v->TypeCode() != typecode::VALUE && !v->Update())
            Throw(TF_BAD_PARAM_VALUE);
    }
    // Kept by name until the sub-model is read, when VerifyAndBind hands each of its named objects
    // to ApplySavedBinding.
    if (auto* model = dynamic_cast<assembly*>(object))
        model->savedBindings.push_back({name, v});
    // No comma means the last binding, which must be followed by ')'.
    if (lexer_.kind != TK_COMMA) {
        if (lexer_.kind != TK_RPAREN)
            Throw(TF_CLOSE_PAREN);
        auto* model = dynamic_cast<assembly*>(object);
        // The sub-model is read here, binding the parameters it defines; a name it does not define is
        // named in the message.
        if (model && !model->savedBindings.empty()) {
            if (!VerifyAndBind(object))
                Throw(TF_BUILD_FAILED);
            // Names still waiting after the sub-model was read found no object there. They are
            // joined as "a, b" into one logged message, and TF_REPORTED is thrown with that
            // message already given.
            if (!model->savedBindings.empty()) {
                std::string names;
                for (const auto& binding : model->savedBindings)
                    names += (names.empty() ? "" : ", ") + binding.name;
                logErrorArg(0, 46, names);
                SetError(TF_REPORTED);
                error_.column = 0;
                throw error_;
            }
        }
        inParameterList_ = false;
        done = true;
        return;
    }
    NextThrown();
}

// Reads one "key = value" item. The value is read by the type of the key alone; whether the
// object's class has such a key is checked afterwards.
void dmsSymbolTF::ParseKeyItem(dmsPassport* object, bool& done, std::vector<std::pair<dmsPassport*, int>>& given)
{
    if (lexer_.kind != TK_NAME && lexer_.kind != TK_PARAM_WORD)
        Throw(TF_IDENTIFIER);
    const int key = dictionary_->FindKeyCode(lexer_.text);
    NextThrown();
    if (lexer_.kind != TK_ASSIGN)
        Throw(TF_EQUAL_SIGN);
    // "objType" among the elements of a list handed to a sub-model makes the list an object list.
    if (key == 1114 && object->TypeCode() == typecode::LIST && inParameterList_ && !pendingObjList_) {
        pendingObjList_ = CreateModelObject(typecode::OBJ_LIST, methodcode::DEFINE);
        if (pendingObjList_)
            pendingObjList_->SetParam(0, object);
    }
    dmsPassport* receiver = object;
    // Keys among the elements belong to the object list around them, not to the bare list of
    // elements.
    if (receiver->TypeCode() == typecode::LIST && pendingObjList_)
        receiver = pendingObjList_;
    dmsPassport* v = nullptr;
    {
        Restore<std::int32_t> keepKey(flagKey_);
        Restore<dmsPassport*> keepList(currentList_);
        // With no current list, a name followed by '=' inside the value is not taken for another
        // key of the outer list.
        currentList_ = nullptr;
        flagKey_ = key;
        v = ParseValue(dictionary_->GetKeyType(key), std::string(), nullptr, nullptr, -1, true);
    }
    if (!v)
        Throw(TF_IDENTIFIER);
    // A negative slot means that this class does not take the key. The value read for it is
    // deleted unless it is listed or named, since the model may then be using it.
    const int slot = dictionary_->FindParamByKey(receiver->TypeCode(), receiver->MethodCode(), key);
    if (slot < 0) {
        if (!v->IsListed() && !v->RawName())
            DeleteObject(v);
        Throw(TF_BAD_KEY);
    }
    if (IsHolder(v)) {
        v = Unwrap(v);
    } else {
        if (v->IsUnnamed())
            v->ClearName(false);
        if (!v->GetOwner())
            Adopt(v);
        // Plain values are stored without being listed or verified here.
        if (v->TypeCode() != typecode::VALUE) {
            ListObject(v);
            if (!VerifyAndBind(v))
                Throw(TF_BUILD_FAILED);
        }
    }
    // As for parameters, the flag must be allowed for this key of this class.
    if (dmsPassport* t = v ? v->GetTarget() : nullptr; t && t->TypeCode() == typecode::FLAG) {
        auto* holder = dynamic_cast<dmsFlagHolder*>(t);
        if (holder &&
            !dictionary_->IsFlagValueAllowedFor(receiver->TypeCode(), receiver->MethodCode(), key, holder->FlagValue()))
            Throw(TF_BAD_FLAG);
    }
    // A key given again takes the later value. The object the earlier one made for it, unnamed and used by
    // nothing else, goes with it: it would stay in the model unused, and a model written and read again
    // would not hold it.
    dmsPassport* replaced = nullptr;
    if (const std::pair<dmsPassport*, int> place{receiver, slot};
        std::find(given.begin(), given.end(), place) != given.end())
        replaced = receiver->GetParamRaw(slot);
    else
        given.push_back(place);
    receiver->SetParam(slot, v);
    // HasUsers is asked after SetParam has put the new value in, so the receiver's own use of the
    // old object no longer counts. Giving the same object twice deletes nothing.
    if (replaced && replaced != v && replaced->IsUnnamed() && !replaced->HasUsers())
        DeleteObject(replaced);
    if (lexer_.kind == TK_COMMA) {
        NextThrown();
        return;
    }
    // The key list ends at the constructor's closing parenthesis; anything else is malformed.
    if (lexer_.kind != TK_RPAREN)
        Throw(TF_CLOSE_PAREN);
    done = true;
}

// The list has no owner while it is read, so a failure must delete it before the error goes on. On
// success it is handed over without an owner, and the caller places it.
dmsPassport* dmsSymbolTF::ParseList(int elementType, bool keepClosing)
{
    auto* list = new dmsList(methodcode::DEFINE);
    try {
        ReadListElements(*list, elementType, keepClosing);
    } catch (const dmsErrorTF&) {
        DeleteObject(list);
        throw;
    }
    return list;
}

void dmsSymbolTF::ReadListElements(dmsList& list, int elementType, bool keepClosing)
{
    // Lists can be nested, and the outer one becomes current again on every exit.
    Restore<dmsPassport*> keepList(currentList_);
    int i = 0;
    int a = elementType;
    // Elements are gathered first and stored at the end: growing the list one slot at a time would
    // copy it once per element.
    std::vector<dmsPassport*> elements;
    auto store = [&] {
        // Grown by the difference, because the first element may already have made a slot: three
        // elements with one slot present add two. An empty list needs none.
        list.GrowParameters(static_cast<int>(elements.size()) - list.SlotCount());
        for (std::size_t k = 0; k < elements.size(); ++k)
            list.SetParam(static_cast<int>(k), elements[k]);
    };
    for (;;) {
        // Set again for each element, since reading one may have changed it.
        currentList_ = &list;
        dmsPassport* e = ParseValue(a, std::string(), nullptr, nullptr, -1, false);
        // ParseNameValue returned the list itself: keys were read instead of an element. They end
        // at ')', so the elements gathered so far are stored and the parenthesis stays current.
        if (e == &list) {
            if (lexer_.kind == TK_RPAREN) {
                store();
                return;
            }
        } else if (e) {
            if (IsHolder(e)) {
                e = Unwrap(e);
            } else if (!e->IsListed()) {
                // An element written in place must be of a type that can live without a name.
                // Otherwise it is deleted, as nothing else refers to it.
                if (!dictionary_->IsInlineDefinable(e->TypeCode()) && !IsValueLike(e->TypeCode()) &&
                    e->TypeCode() != typecode::LIST && e->TypeCode() != typecode::REF_TO_ELEM &&
                    e->TypeCode() != typecode::VALUE && e->TypeCode() != typecode::EXPRESSION &&
                    e->TypeCode() != typecode::FLAG && e->TypeCode() != typecode::STRING &&
                    e->TypeCode() != typecode::OBJ_LIST) {
                    DeleteObject(e);
                    Throw(TF_BUILD_FAILED);
                }
                if (e->IsUnnamed())
                    e->ClearName(false);
                if (!e->GetOwner())
                    Adopt(e);
                ListObject(e);
                // Listed elements skip this block; new ones must be built before the first of them
                // is asked for its target type below.
                if (!VerifyAndBind(e))
                    Throw(TF_BUILD_FAILED);
            }
            elements.push_back(e);
            if (i == 0)
                list.SetElement(0, e);  // a class keyword may be resolved by the first element's type
            // The first element types a pending object list and, through a, the reading of the
            // rest: after a first point, the others must be points. After a number the list is
            // typed as scalars, but the elements are read as of any type, as they also are when
            // the first one is a list.
            if (pendingObjList_ && i == 0) {
                dmsPassport* target = e->GetTarget();
                int t = target ? target->GetTargetType() : kAny;
                if (IsValueLike(t) || t == typecode::OBJ_LIST)
                    t = kAny;
                if (auto* objList = dynamic_cast<dmsObjList*>(pendingObjList_))
                    objList->SetElementType(target ? target->TypeCode() == typecode::VALUE ? typecode::SCALAR
                                                                                           : target->GetTargetType()
                                                   : kAny);
                a = t;
            }
            ++i;
        }
        if (lexer_.kind == TK_COMMA)
            continue;
        if (lexer_.kind == TK_RPAREN) {
            // Also reached by "()", where no element was read and nothing is stored. The caller
            // chooses whether the parenthesis stays current for its own check.
            store();
            if (!keepClosing)
                NextThrown();
            return;
        }
        Throw(TF_CLOSE_PAREN);
    }
}
