// The set and inline statements and the settings they apply to the model being read.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/IFixable.h"
#include "model/core/ModelUnits.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsTypeVisibility.h"
#include "project/PathText.h"

namespace {

constexpr int kSet = typecode::SET_OPERATOR;
constexpr int kInline = typecode::INLINE_OPERATOR;

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}

// Letter case does not tell files apart on the systems models are shared with.
std::string Upper1251(std::string s)
{
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || u >= 0xE0)
            c = static_cast<char>(u - 32);
    }
    return s;
}

// The path as it stands, made absolute against the folder current now; a library name, or a folder the
// 8-bit text can not spell, keeps the path as it is.
std::string AbsolutePathText(const std::string& path)
{
    if (path.empty() || path.front() == ':')
        return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(projectstorage::AnsiToPath(path), ec);
    if (ec || projectstorage::AnsiToPath(projectstorage::PathToAnsi(absolute)) != absolute)
        return path;
    return projectstorage::PathToAnsi(absolute);
}

// One text for every spelling of a file's path: "." and ".." read away, letter case ignored.
std::string FileKey(const std::string& path)
{
    return Upper1251(projectstorage::PathToAnsi(projectstorage::AnsiToPath(path).lexically_normal()));
}

// True when the model is read from the file or includes it already: reading it again would repeat
// its objects, or never end. Files are told apart by where they are, not by how they are named: the
// same name written in files of two folders names two files.
bool IsFileInUse(const assembly& model, const std::string& written, const std::string& resolved,
                 const std::string& absolute)
{
    const std::string key = FileKey(absolute);
    if (!model.sourcePath.empty() &&
        (Upper1251(model.sourcePath) == Upper1251(resolved) || FileKey(AbsolutePathText(model.sourcePath)) == key))
        return true;
    return std::any_of(model.inlineAssemblies.begin(), model.inlineAssemblies.end(), [&](const dmsPassport* other) {
        const std::string location = IncludedFileReadPath(other);
        // An inclusion made other than by reading knows only the name it was given.
        if (location.empty())
            return Upper1251(StringTextOf(other->GetParamRaw(0))) == Upper1251(written);
        return FileKey(location) == key;
    });
}

bool IsUnitOperator(int op)
{
    return (op >= dmsOperator::SET_OPERATOR_LENGTH && op <= dmsOperator::SET_OPERATOR_INDUCTION) ||
           op == dmsOperator::SET_OPERATOR_MAGNET_FLUX || op == dmsOperator::SET_OPERATOR_INDUCTANCE;
}

constexpr int kFirstUserType = typecode::dmsObjUserUsual_beg1;
constexpr int kLastUserType = typecode::dmsObjUserUsual_end - 1;
constexpr int kObjectList = typecode::OBJ_LIST;
constexpr short kMaxCheckLevel = 32767;

// A setting that can not be applied: the reader's error, placed by the statement that catches it.
[[noreturn]] void ThrowSettingError(int code) { throw dmsErrorTF{std::string(), code, 0, 0}; }

// The object that fixes this one in place, or none: a fixed object would leave its fixation when a
// caller binds the parameter to something else.
const dmsPassport* FixedTo(dmsPassport* object)
{
    IFixable* fixable = object ? object->GetFixable() : nullptr;
    if (!fixable || !fixable->parent)
        return nullptr;
    const dmsPassport* parent = fixable->parent->Owner();
    return parent ? parent : fixable->body;
}

// Appends a formal parameter after the checks every way of declaring one shares; raises the
// reader's error for an object fixed to another.
bool AddCheckedParameter(dmsPassport* object, assembly* model)
{
    if (const dmsPassport* parent = FixedTo(object)) {
        logErrorArgs2(35, 5, object->GetDottedName(), parent->GetDottedName());
        ThrowSettingError(TF_BUILD_FAILED);
    }
    if (!model->IsFormalParameter(object))
        model->AddParameter(object);
    return true;
}

void LogBadCheckLevel(const assembly* model) { logErrorArg(43, 5, model->GetDottedName()); }

bool SetCheckLevel(double level, assembly* model)
{
    if (!(level >= 0.0) || level > kMaxCheckLevel) {
        LogBadCheckLevel(model);
        return false;
    }
    model->checkLevel = static_cast<short>(level);
    return true;
}

bool IsWordStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0xA8; }

// The check level written as a scalar of the model (a named scalar, an expression of them): read in
// the model, its value taken, and what the reading made for it (the expression, its operand list and
// numbers) dropped again, last made first.
bool ApplyCheckLevelText(const std::string& text, assembly* model)
{
    dmsPassport* owner = CurrentExpansionOwner() ? CurrentExpansionOwner() : model;
    const std::size_t childrenBefore = owner->GetChildren().size();
    int line = 0, column = 0;
    dmsPassport* object = ParseText(typecode::SCALAR, -1, text, line, column, model, -1);
    bool applied = false;
    if (object) {
        dmsBaseVariable* variable = AsVariable(object);
        const int type = object->GetTargetType();
        double level = 0.0;
        if (!variable || (type != typecode::SCALAR && type != typecode::VALUE))
            applied = false;
        else if (!variable->VariableUnit().isDimensionless())
            LogBadCheckLevel(model);
        else if (variable->CurrentValue(level))
            applied = SetCheckLevel(level, model);
    }
    if (auto* store = dmsObjectStore::Current())
        while (owner->GetChildren().size() > childrenBefore)
            store->DeleteObject(owner->GetChildren().back());
    return applied;
}

bool ApplyVisibility(int op, const std::string& text, assembly* model)
{
    dmsPublicTypes types;
    for (int t = kFirstUserType; t <= kLastUserType; ++t)
        types.set(static_cast<std::size_t>(t - kFirstUserType),
                  model->filter.publicTypes.test(static_cast<std::size_t>(t)));
    if (const int code = ApplyTypeVisibility(op, text, types))
        ThrowSettingError(code);
    for (int t = kFirstUserType; t <= kLastUserType; ++t)
        model->filter.publicTypes.set(static_cast<std::size_t>(t),
                                      types.test(static_cast<std::size_t>(t - kFirstUserType)));
    return true;
}

}  // namespace

bool ApplySetting(int statementType, int op, const std::string& text, assembly* model)
{
    if (statementType != kSet || !model)
        return true;
    dmsDictionary* dictionary = dmsDictionary::Instance();
    switch (op) {
    case dmsOperator::SET_OPERATOR_GROUND: {
        dmsPassport* found = model->FindChild(text);
        if (!found)
            ThrowSettingError(TF_UNDEFINED);
        dmsPassport* target = found->GetTarget();
        if (!target || target->TypeCode() != typecode::BODY)
            ThrowSettingError(TF_BAD_TYPE);
        model->ground = target;
        if (auto* store = dmsObjectStore::Current();
            store && (!model->GetOwner() || model->TypeCode() != typecode::ASSEMBLY))
            store->modelLists.ground = found;
        return true;
    }
    case dmsOperator::SET_OPERATOR_UNITS: {
        // The model read keeps the units (and they are current while it is read).
        if (SelectModelUnitSystem(*model, text))
            return true;
        ThrowSettingError(TF_BAD_UNIT_SYSTEM);
    }
    case dmsOperator::SET_OPERATOR_PARAMETER: {
        dmsPassport* found = model->FindChild(text);
        if (!found)
            ThrowSettingError(TF_UNDEFINED);
        if (!found->IsParameter()) {
            logErrorArg(35, 19, found->GetDottedName());
            ThrowSettingError(TF_BAD_PARAM_VALUE);
        }
        return AddCheckedParameter(found, model);
    }
    case dmsOperator::SET_OPERATOR_REMARK: model->remark = text; return true;
    case dmsOperator::SET_OPERATOR_PRIVATE_TYPE:
    case dmsOperator::SET_OPERATOR_PUBLIC_TYPE: return ApplyVisibility(op, text, model);
    case dmsOperator::SET_OPERATOR_PUBLIC_OBJ:
    case dmsOperator::SET_OPERATOR_UNFILTERED: {
        dmsPassport* found = model->FindChild(text);
        if (!found) {
            logError(4, 103);
            return false;
        }
        return ApplyAssemblyParameter(statementType, op, found, model);
    }
    case dmsOperator::SET_OPERATOR_DYNAMICS:
    case dmsOperator::SET_OPERATOR_POSTRACE:
    case dmsOperator::SET_OPERATOR_CONDITION: {
        dmsPassport* found = model->FindChild(text);
        if (!found)
            ThrowSettingError(TF_UNDEFINED);
        // A sub-model's own choice of command does not steer the whole model.
        if (auto* store = dmsObjectStore::Current(); store && store->Root() == model)
            store->SetActiveSetting(found);
        return true;
    }
    case dmsOperator::SET_OPERATOR_DISABLE_CHECK:
    case dmsOperator::SET_OPERATOR_INSIDE_PARAMS: {
        const int flag = dictionary ? dictionary->FindFlagCode(text) : 1;
        const std::string keyword = dictionary ? dictionary->GetFlagKeyword(flag) : std::string();
        bool on = false;
        if (text == "on:" || text == "yes:")
            on = true;
        else if (text == "off:" || text == "no:")
            on = false;
        else
            return false;
        (op == dmsOperator::SET_OPERATOR_DISABLE_CHECK ? model->disableCheck : model->insideParameters) = on;
        return true;
    }
    case dmsOperator::SET_OPERATOR_CHECK_LEVEL: {
        const std::string number = Trim(text);
        double level = 0.0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), level);
        const bool startsWithNumber = result.ec == std::errc() && result.ptr != number.data();
        if (startsWithNumber && result.ptr == number.data() + number.size())
            return SetCheckLevel(level, model);
        // A number with a bare word after it is a number with a unit: the level is a plain count.
        if (startsWithNumber && IsWordStart(static_cast<unsigned char>(*result.ptr))) {
            LogBadCheckLevel(model);
            return false;
        }
        return ApplyCheckLevelText(number, model);
    }
    case dmsOperator::SET_OPERATOR_CLASS: model->className = text; return true;
    case dmsOperator::SET_OPERATOR_DOCUMENT: model->document = text; return true;
    case dmsOperator::SET_OPERATOR_FORM_NAME: model->formName = text; return true;
    case dmsOperator::SET_OPERATOR_MODEL_NAME:
        // Only the model library names a model for its files (a library path): a model file that names itself
        // keeps its own folder as the base of the files its objects name.
        model->modelName = text;
        return true;
    default: break;
    }
    if (IsUnitOperator(op)) {
        // Only the root model's units count; a sub-model's are accepted and left alone.
        if (model->GetOwner())
            return true;
        Unit unit;
        const int quantity = op - dmsOperator::SET_OPERATOR_GROUND;
        if (!parseUnit(unit, text) || quantity < 1 || quantity > kQuantityCount ||
            unit.exponents != baseUnitTable[static_cast<std::size_t>(quantity)].exponents)
            ThrowSettingError(TF_BAD_UNIT);
        SetModelUnitText(*model, quantity, text);
        return true;
    }
    return true;
}

bool ApplyAssemblyParameter(int statementType, int op, dmsPassport* object, assembly* model)
{
    if (statementType != kSet || !model || !object)
        return true;
    switch (op) {
    case dmsOperator::SET_OPERATOR_GROUND:
        if (auto* store = dmsObjectStore::Current())
            store->modelLists.ground = object;
        model->ground = object->GetTarget();
        return true;
    case dmsOperator::SET_OPERATOR_PARAMETER:
    case dmsOperator::SET_OPERATOR_PARAMETERS:
        if (object->IsParameter()) {
            if (object->IsInternal()) {
                logErrorArg(35, 13, object->GetDottedName());
                return false;
            }
            return AddCheckedParameter(object, model);
        }
        if (object->TypeCode() == kObjectList) {
            logErrorArg(35, 20, object->GetDottedName());
        } else {
            const dmsDictionary* dictionary = dmsDictionary::Instance();
            logErrorArg(35, 12, dictionary ? dictionary->GetTypeKeyword(object->TypeCode()) : std::string());
        }
        return false;
    case dmsOperator::SET_OPERATOR_PUBLIC_OBJ:
    case dmsOperator::SET_OPERATOR_UNFILTERED: {
        // A filter names what the enclosing model sees of this one: only its own first-level objects.
        if (object->GetOwner() != model) {
            logError(4, 91);
            return false;
        }
        auto& names =
            op == dmsOperator::SET_OPERATOR_PUBLIC_OBJ ? model->filter.publicObjects : model->filter.nonFilterable;
        if (std::find(names.begin(), names.end(), object) == names.end())
            names.push_back(object);
        if (op == dmsOperator::SET_OPERATOR_PUBLIC_OBJ)
            model->filter.enabled = true;
        return true;
    }
    case dmsOperator::SET_OPERATOR_DYNAMICS:
    case dmsOperator::SET_OPERATOR_POSTRACE:
    case dmsOperator::SET_OPERATOR_CONDITION:
        if (auto* store = dmsObjectStore::Current())
            store->SetActiveSetting(object);
        return true;
    case dmsOperator::SET_OPERATOR_DISABLE_CHECK: {
        auto* flag = dynamic_cast<dmsFLAG*>(object);
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        const std::string keyword = flag && dictionary ? dictionary->GetFlagKeyword(flag->FlagValue()) : std::string();
        if (keyword != "on:" && keyword != "off:")
            return false;
        model->disableCheck = keyword == "on:";
        return true;
    }
    case dmsOperator::SET_OPERATOR_CHECK_LEVEL: {
        if (object->GetTargetType() != typecode::SCALAR)
            return false;
        // The number sits in the definition's value object, below any reference or holder.
        const dmsValue* scalar = nullptr;
        for (dmsPassport* at = object->GetTarget(); at && !scalar;
             at = at->SlotCount() > 0 ? at->GetParamRaw(0) : nullptr)
            scalar = dynamic_cast<const dmsValue*>(at);
        if (!scalar || !scalar->GetUnitOfValue().isDimensionless())
            return false;
        return SetCheckLevel(scalar->Value(), model);
    }
    default: return true;
    }
}

void dmsSymbolTF::ParseOperatorStatement(int type)
{
    NextThrown();
    if (lexer_.kind != TK_NAME)
        Throw(TF_OPERATOR_EXPECTED);
    const int op = dictionary_->FindOperatorCode(type, lexer_.text);
    if (op == dmsOperator::ERROR_OPERATOR)
        Throw(TF_BAD_OPERATOR);
    const int valueType = dictionary_->GetOperatorValueType(type, op);
    assembly* model = SettingsModel();

    if (type == kInline) {
        ParseInlineStatement(valueType, model);
        return;
    }

    NextThrown();
    if (lexer_.kind != TK_ASSIGN)
        Throw(TF_EQUAL_SIGN);

    // A setting that names what is not there fails at the place the statement has reached.
    auto apply = [&](const std::string& text) {
        bool applied = false;
        try {
            applied = ApplySetting(type, op, text, model);
        } catch (const dmsErrorTF& error) {
            Throw(error.code);
        }
        if (!applied)
            Throw(TF_BAD_OPERATOR);
    };
    auto endStatement = [&]() {
        NextThrown();
        if (lexer_.kind != TK_SEMICOLON)
            Throw(TF_SEMICOLON);
    };

    if (op == dmsOperator::SET_OPERATOR_GROUND || op == dmsOperator::SET_OPERATOR_CHECK_LEVEL) {
        if (int rc = lexer_.ReadRestOfStatement())
            Throw(rc);
        apply(lexer_.text);
        return;
    }
    std::string token;
    if (IsUnitOperator(op)) {
        if (lexer_.ReadUnitText() != TF_BRACKET)
            Throw(TF_BAD_UNIT);
        token = Trim(lexer_.text);
        apply(token);
        endStatement();
        return;
    }
    NextThrown();
    if (op >= dmsOperator::SET_OPERATOR_CLASS && op <= dmsOperator::SET_OPERATOR_INSIDE_PARAMS &&
        !onceOnlyKeys_.insert(op).second)
        Throw(TF_ONCE_CLASS + (op - dmsOperator::SET_OPERATOR_CLASS));

    if (valueType == typecode::LIST) {
        ParseNamedObjectList(type, op, model);
        return;
    }
    if (lexer_.kind != TK_STRING && lexer_.kind != TK_FLAG && lexer_.kind != TK_NAME && lexer_.kind != TK_DOTTED)
        Throw(TF_BAD_TOKEN);
    apply(lexer_.text);
    endStatement();
}

void dmsSymbolTF::ParseInlineStatement(int valueType, assembly* model)
{
    dmsPassport* value = ParseValue(valueType, std::string(), nullptr, nullptr, -1, false);
    if (value && IsHolderObject(value))
        value = Unwrap(value);
    if (!value || !VerifyAndBind(value)) {
        // A saved binding that fails has recorded its own code.
        if (error_.code)
            throw error_;
        Throw(TF_BAD_KEY);
    }
    // The statement ends with the value; anything else is malformed text.
    if (lexer_.kind != TK_SEMICOLON)
        Throw(TF_SEMICOLON);
    if (!value->GetOwner()) {
        if (value->IsUnnamed())
            value->ClearName(false);
        if (auto* store = dmsObjectStore::Current())
            store->objectList.Append(value);
        Adopt(value);
    }
    // Adopted like any object of the text it stands in: a statement of an included file belongs to that
    // file's inclusion, so the file is written with it and the including text does not repeat it.
    dmsPassport* included = CreateModelObject(kInline, methodcode::DEFINE);
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Append(included);
    included->SetParam(0, value);
    Adopt(included);
    const std::string path = StringTextOf(value);
    const std::string readPath = ResolveIncludedPath(path);
    // The file goes back where it is read from, whatever folder is current when the model is saved: a
    // path still relative (the including text has no folder of its own) is taken from the folder current now.
    const std::string keptPath = AbsolutePathText(readPath);
    if (model && IsFileInUse(*model, path, readPath, keptPath)) {
        logErrorArg(0, 41, path);
        Throw(TF_BUILD_FAILED);
    }
    if (model) {
        model->inlineAssemblies.insert(included);
        model->inlineFiles.push_back(path);
    }
    SetIncludedFileReadPath(included, keptPath);
    try {
        ReadIncludedFile(included, path);
    } catch (const dmsErrorTF&) {
        // A failed inclusion leaves no trace in the list of included files, so that the file, once
        // mended, may be included again.
        if (model)
            ForgetInclusion(*model, included);
        throw;
    }
}

void dmsSymbolTF::ParseNamedObjectList(int type, int op, assembly* model)
{
    if (lexer_.kind != TK_LPAREN)
        Throw(TF_OPEN_PAREN);
    for (;;) {
        NextThrown();
        if (lexer_.kind != TK_NAME && lexer_.kind != TK_DOTTED)
            Throw(TF_IDENTIFIER);
        dmsPassport* object = model ? model->FindChild(lexer_.text) : nullptr;
        if (!object) {
            // A filter that names a missing object says so before the statement fails (the
            // setting finds nothing and throws nothing).
            if (op == dmsOperator::SET_OPERATOR_PUBLIC_OBJ || op == dmsOperator::SET_OPERATOR_UNFILTERED)
                ApplySetting(type, op, lexer_.text, model);
            Throw(TF_UNDEFINED);
        }
        bool applied = false;
        try {
            applied = ApplyAssemblyParameter(type, op, object, model);
        } catch (const dmsErrorTF& error) {
            Throw(error.code);
        }
        if (!applied)
            Throw(TF_INCOMPATIBLE);
        NextThrown();
        if (lexer_.kind == TK_COMMA)
            continue;
        if (lexer_.kind != TK_RPAREN)
            Throw(TF_CLOSE_PAREN);
        NextThrown();
        if (lexer_.kind != TK_SEMICOLON)
            Throw(TF_SEMICOLON);
        return;
    }
}

std::string dmsSymbolTF::ResolveIncludedPath(const std::string& path) const
{
    namespace fs = std::filesystem;
    fs::path file(path);
    // Library names are found by the model sources, not beside the including file.
    if (!path.empty() && path.front() != ':' && file.is_relative()) {
        if (auto* here = dynamic_cast<saMapFile*>(lexer_.Source()); here) {
            const fs::path folder = fs::path(here->Name()).parent_path();
            if (!folder.empty())
                file = folder / file;
        }
    }
    return file.string();
}

void dmsSymbolTF::ReadIncludedFile(dmsPassport* included, const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(ResolveIncludedPath(path));
    // A file that is being read already would include itself without end.
    for (dmsSymbolTF* context : ActiveParseContexts())
        if (context->lexer_.Source() && context->lexer_.Source()->Name() == file.string())
            Throw(TF_BUILD_FAILED);
    saMapFile source(file.string());
    dmsPassport* savedOwner = CurrentExpansionOwner();
    SetCurrentExpansionOwner(included);
    struct Back {
        dmsPassport* owner;
        ~Back() { SetCurrentExpansionOwner(owner); }
    } back{savedOwner};
    try {
        dmsSymbolTF nested(&source);
        nested.passport_ = passport_;
        nested.table_ = table_;
        nested.ownTable_.reset();
        nested.lexer_.SetSource(&source);
        const bool libraryName = !path.empty() && path.front() == ':';
        // The query must not throw: a name the file system refuses (too long, say) is a file that is not there.
        std::error_code ec;
        if ((!libraryName && !fs::is_regular_file(projectstorage::AnsiToPath(file.string()), ec)) || !source.Open()) {
            logErrorArgs2(3, 0, file.string(), file.parent_path().string());
            Throw(TF_BUILD_FAILED);
        }
        for (;;) {
            const int rc = nested.lexer_.NextToken();
            if (rc == TF_UNEXPECTED_END)
                nested.Throw(rc);
            if (rc == TF_END && nested.lexer_.kind == TK_END)
                break;
            nested.ParseStatement();
        }
    } catch (const dmsErrorTF& error) {
        // The fault is reported where the included text has it.
        if (error.code != 0)
            throw;
        dmsErrorTF failed = error;
        failed.code = TF_BUILD_FAILED;
        if (failed.source.empty())
            failed.source = source.Name();
        throw failed;
    }
    error_ = dmsErrorTF{};
}
