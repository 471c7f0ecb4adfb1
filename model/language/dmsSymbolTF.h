// The model text reader: a parsing context binds a text source to the passport in whose name the
// text is read (its name table is the symbol table) and turns statements, definitions and values
// into model objects. The reader has one error type, dmsErrorTF (dmsFileError for a source that does
// not open): a reading procedure throws it (code, source, line, column) where it finds a fault, and the
// entry points catch it. A null answer from a procedure means that nothing was there to read (an empty
// element, a closing parenthesis), never a fault.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/Unit.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsLexer.h"
#include "model/language/saFile.h"

class dmsPassport;
class dmsNameTable;
class dmsDictionary;
class dmsList;
class dmsObjectStore;
class assembly;
struct vdTreeExpr;

struct FormalArgument {
    std::string name;
    Unit unit;
};
using FormalArgumentList = std::vector<FormalArgument>;

class dmsSymbolTF;

class dmsTF {
public:
    dmsTF();
    virtual ~dmsTF();
    // Reads a whole model text into the model through a context of its own.
    virtual assembly* ReadModel(saFile& source, assembly* model);

protected:
    std::unique_ptr<dmsSymbolTF> context_;
};

class dmsSymbolTF : public dmsTF {
public:
    explicit dmsSymbolTF(saFile* source = nullptr, std::int32_t elementNumber = -1);
    ~dmsSymbolTF() override;
    dmsSymbolTF(const dmsSymbolTF&) = delete;
    dmsSymbolTF& operator=(const dmsSymbolTF&) = delete;

    assembly* ReadModel(saFile& source, assembly* model) override;
    // One definition (a name and its definition) in the context of the passport.
    dmsPassport* ParseDefinition(int type, dmsPassport* passport, dmsPassport* edited);
    // One value of the expected type; null without an error for an empty text.
    dmsPassport* ParseValueText(int type, dmsPassport* passport, int creationLimit);
    dmsPassport* SetContext(dmsPassport* passport);

    dmsLexer& Lexer() { return lexer_; }
    dmsPassport* Passport() const { return passport_; }
    dmsNameTable* SymbolTable() const { return table_; }
    std::int32_t ElementNumber() const { return elementNumber_; }

    // The expression reader (public for the value parser's callers and tests).
    dmsPassport* ParseExpressionValue(int expected, const FormalArgumentList* args, dmsPassport* defined, int limit,
                                      bool defineGiven);

private:
    friend class ExpressionParser;
    friend dmsPassport* ParseText(int, int, const std::string&, int&, int&, dmsPassport*, std::int32_t);

    // Records (source, code, line, column) at the reading position; a soft failure (code 0) records no
    // source.
    void SetError(int code);
    // The name of the source being read (for a text in memory, the text).
    std::string SourceName() const;
    // Names the source in an error that has none (a soft failure turned into a fault).
    void NameSource(dmsErrorTF& error) const;
    // Records the fault and throws it.
    [[noreturn]] void Throw(int code);
    // Throws for a class the factory did not make, naming its keyword when the vocabulary knows it.
    [[noreturn]] void ThrowUnmadeClass(int type, int method);
    void NextThrown();  // NextToken; a nonzero code is thrown
    void UseTableOf(dmsPassport* passport);

    void ParseStatement();
    void ParseDeclarationList(int type);
    dmsPassport* ParseDeclaration(int type);
    dmsPassport* ParseNamedDefinition(int type, const std::string& name, dmsPassport* edited, std::uint32_t nameKind);
    dmsPassport* ParseValue(int expected, const std::string& name, const FormalArgumentList* args, dmsPassport* edited,
                            int limit, bool fromKeys);
    // The steps of ParseValue. A value reading knows the type expected, the object edited, the creation
    // limit and whether it reads the body of a function definition.
    struct ValueReading {
        int expected;
        dmsPassport* edited;
        int limit;
        bool functionBody;
    };
    // The body of a function with formal arguments.
    dmsPassport* ParseFunctionBody(int expected, const FormalArgumentList* args, dmsPassport* edited);
    // An expression; a soft failure (where softAllowed) leaves the value to be read another way.
    dmsPassport* ReadValueExpression(const ValueReading& value, bool softAllowed, bool& soft);
    // An expression read in place of an object: it joins the model and its object list.
    dmsPassport* ReadListedExpression(const ValueReading& value);
    // A value that starts with a name: a class constructor, a named object, a key list, an expression.
    dmsPassport* ParseNameValue(const ValueReading& value, const std::string& name);
    dmsPassport* ParseClassConstructor(int expected, const std::string& name, const std::string& keyword);
    dmsPassport* ParseUnnamedConstructor(int expected);
    void ParseParameters(dmsPassport* object);
    void ParseKeysAfterParameters(dmsPassport* object);
    void ParseKeyList(dmsPassport* object);
    // One item of a key list from its first token on: a "#" binding of a formal parameter, or a key
    // and its value. done: the list ended at its closing parenthesis.
    void ParseBindingItem(dmsPassport* object, bool& done);
    // given: the (receiver, slot) places the key list has filled so far.
    void ParseKeyItem(dmsPassport* object, bool& done, std::vector<std::pair<dmsPassport*, int>>& given);
    // A parenthesised list of values; freed when its reading fails.
    dmsPassport* ParseList(int elementType, bool keepClosing);
    void ReadListElements(dmsList& list, int elementType, bool keepClosing);
    // The set and inline statements throw the reader's error where they find a fault.
    void ParseOperatorStatement(int type);
    // An "inline" statement after its operator: the file named is included and read in place.
    void ParseInlineStatement(int valueType, assembly* model);
    // A setting that takes a parenthesised list of the model's objects, each applied in turn.
    void ParseNamedObjectList(int type, int op, assembly* model);
    dmsPassport* ParseAttachment(int type, dmsPassport* target);
    dmsPassport* ParseElementReference(const std::string& name, bool listIt);
    dmsPassport* ParseElementPath(const std::string& name, int expected);
    dmsPassport* ResolveDottedName(int expected);
    dmsPassport* FindName(const std::string& name);
    dmsPassport* CheckReference(dmsPassport* object, int expected);
    dmsPassport* ParsePlainNumber(bool& plain);
    dmsPassport* MakeHolder(int expected, dmsPassport* target);
    void StoreParameter(dmsPassport* object, int i, dmsPassport* value);
    bool VerifyAndBind(dmsPassport* object);
    void Adopt(dmsPassport* object);
    void ListObject(dmsPassport* object);
    void DeleteObject(dmsPassport* object);
    dmsPassport* Unwrap(dmsPassport* holder);
    int FlagCodeFor(const std::string& keyword);
    assembly* SettingsModel() const;
    void ReadIncludedFile(dmsPassport* inlineObject, const std::string& path);
    // The file an inline statement names, found beside the file being read when it is relative.
    std::string ResolveIncludedPath(const std::string& path) const;
    // The included file being read, as its inline statement names it; empty in the model's own text.
    std::string IncludedFileBeingRead() const;
    static bool IsHolderObject(dmsPassport* object);

    // What one statement (or one value read alone) made: when it is refused, the objects it made that
    // are neither listed in the store nor used by an object that stays are freed.
    class StatementJournal;

    dmsLexer lexer_;
    // The fault this reading found last (source, code, line, column); what the entry points throw.
    dmsErrorTF error_;
    dmsDictionary* dictionary_ = nullptr;
    dmsPassport* passport_ = nullptr;
    std::unique_ptr<dmsNameTable> ownTable_;
    dmsNameTable* table_ = nullptr;
    saFile* source_ = nullptr;
    bool inParameterList_ = false;
    bool attachment_ = false;      // the last declaration attached objects instead of defining one
    bool anyOperandType_ = false;  // inside the arguments of objectState
    bool firstOperand_ = false;
    // Set by the parameter reader for the value it reads next: a name alone is answered as the object
    // itself, the parameter taking it as it would take the object out of a reference. Taken (cleared)
    // by the first expression read.
    bool bareNameWanted_ = false;
    std::int32_t softCode_ = 0;  // the code a soft failure of the first operand stands for
    std::int32_t elementNumber_ = -1;
    dmsPassport* currentList_ = nullptr;
    dmsPassport* pendingObjList_ = nullptr;
    std::unordered_set<std::int32_t> onceOnlyKeys_;
    // Where a flag keyword read by ParseValue is resolved: a key, or a parameter of a class.
    std::int32_t flagKey_ = 0;
    int flagType_ = 0, flagMethod_ = 0, flagParam_ = -1;
};

// One value held in a string, read in the passport's context; reader errors are reported quietly
// (their line and column returned) and give null.
dmsPassport* ParseText(int type, int creationLimit, const std::string& text, int& line, int& column,
                       dmsPassport* passport, std::int32_t elementNumber);

// Logs the message of a reader error; answers whether the frame showed the source.
bool ReportParseError(dmsObjectStore* store, const dmsErrorTF& error, bool quiet);

// While it lives, the reader's messages name the source file `source` as `shown`: a text read from a copy
// (an editor's temporary file of the project's model) is said to be the file the user opened. The source
// given to the frame for its correction stays the file read.
class ShownSourceName {
public:
    ShownSourceName(std::string source, std::string shown);
    ~ShownSourceName();
    ShownSourceName(const ShownSourceName&) = delete;
    ShownSourceName& operator=(const ShownSourceName&) = delete;

    // The name messages give the source.
    static const std::string& Of(const std::string& source);

private:
    std::string source_, shown_;
    const ShownSourceName* outer_;
};
// The message number (group 0) that ReportParseError logs for a code; 0 for none.
int ParseErrorMessageNumber(int code, int column, bool quiet);

const std::vector<dmsSymbolTF*>& ActiveParseContexts();
dmsPassport* CurrentStatementAssembly();
void SetStatementAssembly(dmsPassport* passport);
dmsPassport* CurrentExpansionOwner();
void SetCurrentExpansionOwner(dmsPassport* owner);

// Settings of set statements applied to the model being read. Both throw the reader's error (its code;
// the statement gives it its place) where the setting names something that is not there or not usable;
// false when refused.
bool ApplySetting(int statementType, int operatorCode, const std::string& text, assembly* model);
bool ApplyAssemblyParameter(int statementType, int operatorCode, dmsPassport* object, assembly* model);
