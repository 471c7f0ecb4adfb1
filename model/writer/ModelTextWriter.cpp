#include "model/writer/ModelTextWriter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/ModelUnits.h"
#include "model/core/dmsModelLists.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/writer/TextFileSave.h"

namespace modeltext {

namespace {

// Where the sub-model defines the object: the place among its children of the child that holds it (the
// object itself, or what it was read with); after every child when the object lies outside the model.
std::size_t DefinitionPlace(const assembly& model, const dmsPassport* object)
{
    const dmsPassport* top = object;
    while (top && top->GetOwner() != &model)
        top = top->GetOwner();
    const auto& children = model.GetChildren();
    return static_cast<std::size_t>(std::find(children.begin(), children.end(), top) - children.begin());
}

constexpr int kComment = typecode::COMMENT;
constexpr int kList = typecode::LIST;
constexpr int kRefToElem = typecode::REF_TO_ELEM;
constexpr int kValue = typecode::VALUE;
constexpr int kExpression = typecode::EXPRESSION;
constexpr int kShell = typecode::dmsSHELL;
constexpr int kGravity = typecode::GRAVITY;
constexpr int kBody = typecode::BODY;
constexpr int kSensor = typecode::SENSOR;
constexpr int kScalar = typecode::SCALAR;
constexpr int kString = typecode::STRING;
constexpr int kMic = typecode::dmsMIC;
constexpr int kFlag = typecode::FLAG;
constexpr int kAlias = typecode::DMS_ALIAS;
constexpr int kObjList = typecode::OBJ_LIST;
constexpr int kInline = typecode::INLINE_OPERATOR;
constexpr int kDefine = 5;
constexpr int kReference = 7;
constexpr int kFlagDef = 113;
constexpr int kExpressionMethod = 115;
constexpr int kIncludeOperator = dmsOperator::INLINE_OPERATOR_FILE;

// Type codes whose "set publicType" statements the writer emits after "set privateType = ALL".
const std::set<int>& PublicTypeCandidates()
{
    static const std::set<int> codes{typecode::SCALAR,
                                     typecode::STRING,
                                     typecode::FUNCTION,
                                     typecode::TENSOR,
                                     typecode::SYMMETRIC_6X6,
                                     typecode::OMEGA_SPECTRUM,
                                     typecode::dmsCOLOR,
                                     typecode::FLAG,
                                     typecode::dmsTRACE,
                                     typecode::CHECK_PRJ,
                                     typecode::BASE_POINT,
                                     typecode::BASE_NODE,
                                     typecode::BASE_VECTOR,
                                     typecode::BASE_LINE,
                                     typecode::BASE_PLANE,
                                     typecode::SOLID,
                                     typecode::SURFACE,
                                     typecode::dmsMIC,
                                     typecode::ROAD,
                                     typecode::SOIL,
                                     typecode::BODY,
                                     typecode::FLEX_BODY,
                                     typecode::JOINT,
                                     typecode::FORCE,
                                     typecode::COMPLEX,
                                     typecode::SENSOR,
                                     typecode::CONDITION,
                                     typecode::MOTION,
                                     typecode::EVENT,
                                     typecode::REFORM,
                                     typecode::MIP_CONTROL,
                                     typecode::MEDIUM,
                                     typecode::GRAVITY,
                                     typecode::LOAD,
                                     typecode::FORCE_LOAD,
                                     typecode::ASSEMBLY,
                                     typecode::OBJ_LIST,
                                     typecode::STRUCTURE,
                                     typecode::BASE_TEMPLATE,
                                     typecode::DMS_ALIAS,
                                     typecode::dmsGROUP,
                                     typecode::PAIR,
                                     typecode::UNDEFINED_OBJECT};
    return codes;
}

std::string Message(int id) { return Frame().FormatMessage(id); }

std::string SectionComment(int titleId) { return "\n" + SeparatorLine() + "\n/\\ " + Message(titleId); }

std::string RelativeName(const dmsPassport* object, const dmsPassport* model)
{
    std::string out;
    object->GetFullName(out, '.', model);
    return out;
}

std::string RootName(const dmsPassport* object)
{
    std::string out;
    object->GetFullName(out, '.', nullptr);
    return out;
}

// True when the object lies below the model, at any depth.
bool IsInside(const dmsPassport* object, const dmsPassport* model)
{
    for (const dmsPassport* owner = object->GetOwner(); owner; owner = owner->GetOwner())
        if (owner == model)
            return true;
    return false;
}

// The object by which the model being written names an object outside it: the one of its own objects (a
// formal parameter, say) that is bound to it; the object itself when there is none.
const dmsPassport* StandIn(const dmsPassport* object, const assembly& model, dmsObjectStore& store)
{
    if (!object || object == &model || IsInside(object, &model))
        return object;
    for (dmsPassport* other : store.objectList.Objects())
        if (other != object && other->TypeCode() == object->TypeCode() && other->ListOrdinal() != -1 &&
            other->GetTarget() == object && IsInside(other, &model))
            return other;
    return object;
}

// The name by which the model being written refers to an object: from the root in the root model, from
// the sub-model in a sub-model's own text (a name from the root could not be read there).
std::string NameIn(const dmsPassport* object, const assembly& model)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->Root() == &model ? RootName(object) : RelativeName(object, &model);
}

// Functions keep their whole definition (name, arguments, expression) as they were last read.
bool IsTextDefined(const dmsDictionary& dictionary, int type, int method)
{
    return dictionary.IsTextDefined(type, method) || (type == typecode::FUNCTION && method == kDefine);
}

bool HasQuote(const std::string& text) { return text.find('"') != std::string::npos; }

// The end of the comment that begins at i ("//", "/\\" to the line end, "/*" past its "*/", "/#" to the end
// of the text), or i when none begins there.
std::size_t CommentEnd(const std::string& text, std::size_t i)
{
    if (text[i] != '/' || i + 1 >= text.size())
        return i;
    const char c = text[i + 1];
    if (c == '/' || c == '\\') {
        const std::size_t end = text.find_first_of("\n\v\r", i + 2);
        return end == std::string::npos ? text.size() : end;
    }
    if (c == '*') {
        const std::size_t close = text.find("*/", i + 2);
        return close == std::string::npos ? text.size() : close + 2;
    }
    return c == '#' ? text.size() : i;
}

// The kept source of a text-defined object without its quoted parts, which would end the statement's own
// quotes early; and the place of its '=' (npos when there is none). Quotes and '=' inside comments are
// text of the comments.
std::string WithoutQuotedParts(const std::string& source, std::size_t& equals)
{
    std::string out;
    equals = std::string::npos;
    for (std::size_t i = 0; i < source.size();) {
        if (const std::size_t end = CommentEnd(source, i); end != i) {
            out.append(source, i, end - i);
            i = end;
        } else if (source[i] == '"') {
            const std::size_t close = source.find('"', i + 1);
            i = close == std::string::npos ? source.size() : close + 1;
        } else {
            if (source[i] == '=' && equals == std::string::npos)
                equals = out.size();
            out.push_back(source[i++]);
        }
    }
    return out;
}

// The objects fixed directly to each body (not through a part of another object), in list order. A write makes the
// index once, at its first body statement: without it every body statement walks the whole object list.
using BodyMembers = std::unordered_map<const dmsPassport*, std::vector<dmsPassport*>>;
struct BodyMembersIndex {
    std::optional<BodyMembers> members;
};
BodyMembersIndex* g_bodyMembers = nullptr;

class BodyMembersScope {
public:
    BodyMembersScope() : previous_(g_bodyMembers) { g_bodyMembers = &index_; }
    ~BodyMembersScope() { g_bodyMembers = previous_; }
    BodyMembersScope(const BodyMembersScope&) = delete;
    BodyMembersScope& operator=(const BodyMembersScope&) = delete;

private:
    BodyMembersIndex index_;
    BodyMembersIndex* previous_;
};

const BodyMembers& IndexedBodyMembers(BodyMembersIndex& index, dmsObjectStore& store)
{
    if (!index.members) {
        index.members.emplace();
        for (dmsPassport* other : store.objectList.Objects()) {
            const IFixable* fixable = other ? other->GetFixable() : nullptr;
            if (fixable && fixable->body && !fixable->parent)
                (*index.members)[fixable->body].push_back(other);
        }
    }
    return *index.members;
}

// One call of the writer: everything it learns lives here and dies with the call.
class Writer {
public:
    Writer(assembly& model, bool withIncludedFiles)
        : model_(model), withIncluded_(withIncludedFiles), dictionary_(*dmsDictionary::Prepare(false)),
          store_(dmsObjectStore::Current())
    {
    }

    bool Run(std::ostream& out);

private:
    struct IncludedFile {
        InlineAssembly* object = nullptr;
        // The name as the statement writes it, and the file it names: the one it was read from.
        std::string path;
        std::string location;
        std::ostringstream text;
    };

    bool SpelledOut(const dmsPassport* o) const;
    void ObjectStep(dmsPassport* o, std::ostream* output, bool writing);
    void Register(dmsPassport* o);
    bool WrittenUser(dmsPassport* o) const;
    void StatementStep(dmsPassport* o, std::ostream& output, bool writing);
    std::string DefinitionText(dmsPassport* o);
    bool LookUp(dmsPassport* object, std::string& text);
    void Missing();
    void Refuse();
    std::string LiteralText(dmsPassport* o);
    void WriteDefinition(dmsPassport* o, const std::string& text, std::ostream& output, bool writing);
    bool PrepareIncludedFiles();
    bool StoreIncludedFiles();
    std::ostream* FixingStream(const IFixable& fixable, std::ostream& current);
    void WriteMemberships(dmsPassport* o, std::ostream& output);

    assembly& model_;
    bool withIncluded_;
    const dmsDictionary& dictionary_;
    dmsObjectStore* store_;
    std::map<const dmsPassport*, std::string> names_;
    // The text written before the next statement, one for each output (a file starts without one).
    std::map<const std::ostream*, std::string> separators_;
    std::string* separator_ = nullptr;
    // The gravity statements, one text for each output: each file writes its own after its objects, so
    // that a gravity of an included file stays in that file and the main text does not define it again.
    std::map<const std::ostream*, std::string> deferred_;
    // The comments running to the end of the text, one for each output, written after all else.
    std::map<const std::ostream*, std::string> tails_;
    // The outputs whose last text written is a comment running to the end of its line: a comment written
    // next starts on a line of its own, or the line comment would take it in when the text is read back.
    std::set<const std::ostream*> lineCommentOpen_;
    // Where the header of the caller's stream ended (-1 without a header): the header's last line feed
    // already starts the line of what follows.
    const std::ostream* headed_ = nullptr;
    std::streampos headerEnd_ = -1;
    std::vector<std::unique_ptr<IncludedFile>> included_;
    // The caller's stream, where the statements of the model's own text go.
    std::ostream* main_ = nullptr;
    bool failed_ = false;
};

// A fixing read from this model's text goes back to the text it was read from, whichever of its two
// objects comes last: a fixing in the main text of an object on a body of an included file stays in the
// main text (the included file can not name the main text's objects), one in an included file stays there.
// A fixing whose included file is no longer included belongs to the main text with the file's objects.
std::ostream* Writer::FixingStream(const IFixable& fixable, std::ostream& current)
{
    if (fixable.fixedIn != &model_)
        return &current;
    if (!fixable.fixedInFile.empty())
        for (const auto& file : included_)
            if (file->path == fixable.fixedInFile)
                return withIncluded_ ? &file->text : nullptr;
    return main_;
}

// The output is the stream of the object's file, or the discarded one when that file is not written: a
// fixing that belongs to another text is sent there all the same.
void Writer::WriteMemberships(dmsPassport* o, std::ostream& output)
{
    WriteMembershipStatements(output, o, dictionary_, model_,
                              [this, &output](const IFixable& fixable) { return FixingStream(fixable, output); });
}

void Writer::Missing()
{
    logError(3, 6);
    flushMessages();
    failed_ = true;
}

void Writer::Refuse()
{
    // A text holding a double quote can not be written in a language without escapes: it would
    // read back as other statements.
    logError(3, 6);
    flushMessages();
    failed_ = true;
}

bool Writer::WrittenUser(dmsPassport* o) const
{
    dmsObjectSet users;
    dmsPassport::CollectUsers(o, users, 1, 1, false);
    for (auto* user : users)
        if (user->ListOrdinal() != -1)
            return true;
    return false;
}

void Writer::Register(dmsPassport* o)
{
    if (WrittenUser(o))
        names_[o] = RelativeName(o, &model_);
}

// Whether the kept text of an expression names an object that is gone: its operand list has lost an
// entry. Written as it stands, the text would name nothing and the model could not be read again.
bool HasLostOperand(dmsPassport* o)
{
    // The list is looked at first: most objects written by their text are plain numbers, with no slot.
    const dmsPassport* operands = o->SlotCount() > 0 ? o->GetParamRaw(0) : nullptr;
    if (!operands || operands->TypeCode() != kList || !ExpressionOf(o))
        return false;
    for (int i = 0; i < operands->SlotCount(); ++i)
        if (!operands->GetParamRaw(i))
            return true;
    return false;
}

std::string Writer::LiteralText(dmsPassport* o)
{
    if (HasLostOperand(o))
        Missing();
    std::string text = o->GetValueText();
    if (text.empty())
        text = o->GetRefText();
    // A number that ends in its point ("2.") keeps a blank after it: a point followed by the ')' of a list
    // is no number.
    if (o->TypeCode() == kValue && !text.empty() && text.back() == '.')
        text += ' ';
    return text;
}

// An unnamed object has no statement of its own: its definition stands wherever it is used. So has an
// object known only by the number a list gave it among its elements ("[1]"), as a list that takes its
// items as they are names the unnamed ones: no statement can declare that name and no text can refer
// to it, while read back the same item is unnamed again.
bool Writer::SpelledOut(const dmsPassport* o) const
{
    if (o->IsUnnamed())
        return true;
    if (o->IsInternal())
        return false;
    const std::optional<std::string> own = o->RawName();
    if (!own || own->empty() || own->front() != '[')
        return false;
    const std::string full = RelativeName(o, &model_);
    return full.empty() || full.front() == '[';
}

bool Writer::LookUp(dmsPassport* object, std::string& text)
{
    if (!object)
        return false;
    auto found = names_.find(object);
    if (found != names_.end()) {
        text = found->second;
        return true;
    }
    // A reference to a list element stands as it was typed, the list by its name here and the index text:
    // its definition ("(L, 2)") reads as no element reference.
    if (auto* element = object->TypeCode() == kRefToElem ? dynamic_cast<dmsElementRef*>(object) : nullptr;
        element && !element->IndexText().empty()) {
        std::string list;
        if (LookUp(element->GetParamRaw(0), list)) {
            text = list + "[" + element->IndexText() + "]";
            names_[object] = text;
            return true;
        }
    }
    // An unnamed object stands for itself wherever it is used; its text is made when first needed,
    // so that parts nobody refers to (an expression's operands) are never spelled out.
    if (SpelledOut(object)) {
        const int type = object->TypeCode();
        if (type == kValue || (type == kExpression && !object->IsInternal())) {
            text = LiteralText(object);
            names_[object] = text;
            return true;
        }
        if (type == kFlag && object->MethodCode() == kFlagDef) {
            if (auto* flag = dynamic_cast<dmsFlagHolder*>(object)) {
                text = dictionary_.GetFlagKeyword(flag->FlagValue());
                names_[object] = text;
                return true;
            }
        }
        if (type != kComment && type != kShell && type != kInline) {
            text = DefinitionText(object);
            names_[object] = text;
            return true;
        }
    }
    return false;
}

std::string Writer::DefinitionText(dmsPassport* o)
{
    const int type = o->TypeCode();
    const int method = o->MethodCode();
    const int n = o->SlotCount();
    const int d = dictionary_.GetDeclaredParamCount(type, method);
    const bool textDefined = IsTextDefined(dictionary_, type, method);
    const std::string classKeyword = dictionary_.GetClassKeyword(type, method);

    int keyFrom = 0, keyTo = 0;  // the key range [keyFrom, keyTo)
    const dmsPassport* keyHolder = o;
    if (d < n && !(type == kObjList && method == kDefine)) {
        keyFrom = d;
        keyTo = n;
    }

    std::string text;
    int p = d;
    if (type == kList) {
        text = "list(";
        p = n;
        keyFrom = keyTo = 0;
        if (o->IsUnnamed() && !o->Users().empty()) {
            dmsPassport* user = o->Users().front();
            if (user && user->TypeCode() == kObjList && user->MethodCode() == kDefine) {
                keyHolder = user;
                keyTo = user->SlotCount();
                keyFrom = keyTo - dictionary_.GetDeclaredParamCount(kObjList, kDefine);
                if (keyFrom < 0)
                    keyFrom = 0;
            }
        }
    } else if (type == kExpression || type == kSensor || type == kScalar || type == kMic) {
        if (!classKeyword.empty()) {
            text = classKeyword + "(";
            p = method == kExpressionMethod ? 0 : d;
        } else if (method == kExpressionMethod) {
            text = LiteralText(o);
            p = 0;
        } else {
            p = d;
        }
    } else if (type == kString && method == kDefine) {
        const std::string value = StringTextOf(o);
        if (HasQuote(value))
            Refuse();
        text = "\"" + value + "\"";
        p = 0;
    } else if (type == kString && method != kReference) {
        text = classKeyword + "(";
    } else if (type == kFlag && method != kFlagDef && o->GetParamRaw(0)) {
        dmsPassport* first = o->GetParamRaw(0);
        // An unnamed reference stands for the flag it refers to.
        while (first->IsUnnamed() && first->MethodCode() == kReference && first->GetParamRaw(0) &&
               first->GetParamRaw(0) != first)
            first = first->GetParamRaw(0);
        if (first->IsUnnamed()) {
            auto* flag = dynamic_cast<dmsFlagHolder*>(first);
            text = flag ? dictionary_.GetFlagKeyword(flag->FlagValue()) : std::string();
        } else {
            text = RelativeName(first, &model_);
        }
        p = 0;
    } else if (type == kFlag && method != kFlagDef) {
        p = d;
    } else if (type == kObjList && method == kDefine) {
        p = d;
    } else if (method == kReference || method == kExpressionMethod) {
        p = method == kExpressionMethod ? 0 : d;
    } else {
        text = classKeyword + "(";
    }
    if (textDefined && method != kExpressionMethod)
        p = 0;
    // Slots beyond the declared ones that carry no key are positional all the same (a class may
    // keep its value in a slot its description does not declare).
    auto keyword = [&](const dmsPassport* holder, int k) {
        return dictionary_.GetKeyKeyword(dictionary_.GetParamKey(holder->TypeCode(), holder->MethodCode(), k));
    };
    // An object the class builds for itself (internal and unnamed, as the sensor of a logical condition)
    // is made again when the definition is read: it is not written.
    auto built = [&](int k) {
        const dmsPassport* slot = o->GetParamRaw(k);
        return slot && slot->IsInternal() && slot->IsUnnamed() && slot->TypeCode() != kValue &&
               slot->TypeCode() != kRefToElem;
    };
    if (p == d && !textDefined && method != kExpressionMethod)
        while (p < n && p >= keyFrom && keyTo > p && keyword(o, p).empty() && !built(p))
            ++p;
    if (keyFrom < p && keyHolder == o)
        keyFrom = p;
    if (p > n)
        p = n;

    // 1. positional parameters
    for (int i = 0; i < p; ++i) {
        dmsPassport* parameter = o->GetParamAt(i, false);
        std::string item;
        if (LookUp(parameter, item)) {
            if (i > 0)
                AppendListItem(text, item);
            else
                text += item;
        } else if (!parameter || (parameter->TypeCode() != kRefToElem && parameter->TypeCode() != kAlias)) {
            Missing();
        }
    }
    // 2. key parameters
    bool firstKey = true;
    for (int k = keyFrom; k < keyTo; ++k) {
        dmsPassport* value = keyHolder->GetParamRaw(k);
        if (!value || keyword(keyHolder, k).empty())
            continue;
        if (value->IsInternal() && value->IsUnnamed() && value->TypeCode() != kRefToElem)
            continue;
        std::string item;
        if (!LookUp(value, item)) {
            Missing();
            continue;
        }
        item = keyword(keyHolder, k) + " = " + item;
        if (p == 0 && firstKey)
            text += item;
        else
            AppendListItem(text, item);
        firstKey = false;
    }
    // 3. bindings of a sub-model instance
    if (auto* instance = dynamic_cast<assembly*>(o); instance && instance->HasRedefinedParameters()) {
        std::vector<dmsPassport*> redefined;
        instance->CollectRedefinedParameters(redefined);
        // In the order the sub-model defines them, which is the order a reading binds them in: a binding
        // given later (in a dialog) is not written elsewhere than where the text read back puts it.
        std::stable_sort(redefined.begin(), redefined.end(), [instance](const dmsPassport* a, const dmsPassport* b) {
            return DefinitionPlace(*instance, a) < DefinitionPlace(*instance, b);
        });
        for (dmsPassport* f : redefined) {
            if (!f->Partner() || !f->HasExternalBinding() || !f->IsAssemblyParameter())
                continue;
            // The body given by name, not the one it stands for: read back, the copy follows it as it did.
            dmsPassport* partner = NamedPartner(f);
            std::string item = "#" + dictionary_.GetTypeKeyword(f->TypeCode()) + " " + f->GetName() + " = ";
            std::string partnerText;
            if (partner->IsUnnamed()) {
                if (!LookUp(partner, partnerText)) {
                    Missing();
                    continue;
                }
            } else {
                partnerText = RelativeName(store_ ? StandIn(partner, model_, *store_) : partner, &model_);
            }
            item += partnerText;
            if (p == 0 && firstKey)
                text += item;
            else
                AppendListItem(text, item);
            firstKey = false;
        }
    }
    // 4. closing parenthesis
    const bool open = !(type == kObjList && method == kDefine) && method != kReference && method != kExpressionMethod &&
                      !(type == kScalar && method != methodcode::INTEGRAL && method != methodcode::SUM_LIST_ELEM &&
                        method != methodcode::COPY) &&
                      !(type == kString && method != methodcode::LIST_OBJ && method != methodcode::STRING_CLASS_NAME);
    if (open)
        text += ")";
    return text;
}

void Writer::WriteDefinition(dmsPassport* o, const std::string& definition, std::ostream& output, bool writing)
{
    const int type = o->TypeCode();
    const std::string t = dictionary_.GetTypeKeyword(type);
    const std::string& caption = o->Caption();
    if (SpelledOut(o)) {
        names_.emplace(o, definition);
        return;
    }
    if (HasQuote(caption))
        Refuse();
    const std::string name = o->GetName();
    const std::string captionPart = caption.empty() ? " = " : " \"" + caption + "\" = ";
    if (IsTextDefined(dictionary_, type, o->MethodCode())) {
        std::size_t eq = std::string::npos;
        const std::string source = WithoutQuotedParts(LiteralText(o), eq);
        if (writing) {
            lineCommentOpen_.erase(&output);
            if (caption.empty()) {
                output << *separator_ << t << ' ' << source << ';';
            } else {
                std::string left = source.substr(0, eq);
                const std::string right = eq == std::string::npos ? std::string() : source.substr(eq + 1);
                if (left.empty() || left.back() != ' ')
                    left += ' ';
                output << *separator_ << t << ' ' << left << '"' << caption << '"' << '=' << right << ';';
            }
        }
    } else if (type == kGravity) {
        // Written after the closing separator line of the file it belongs to, each on a line of its own; the
        // separator pending here belongs to the next statement of the object part.
        deferred_[&output] += "\n" + t + " " + name + captionPart + definition + ";";
    } else if (writing) {
        lineCommentOpen_.erase(&output);
        output << *separator_ << t << ' ' << name << captionPart << definition << ';';
    }
    names_[o] = RelativeName(o, &model_);
    WriteMemberships(o, output);
    if (type != kGravity)
        *separator_ = "\n";
}

void Writer::StatementStep(dmsPassport* o, std::ostream& output, bool writing)
{
    if (o->ListOrdinal() == -1) {
        // Not written here, but a fixing of the main text that names it may be.
        WriteMemberships(o, output);
        Register(o);
        return;
    }
    const int type = o->TypeCode();
    if (SpelledOut(o) && !o->HasUsers() && !o->IsKindOf(2) && type != kComment)
        return;
    switch (type) {
    case kComment: {
        if (writing) {
            const auto* comment = dynamic_cast<const dmsComment*>(o);
            std::string text = comment ? comment->Text() : std::string();
            text = text.substr(0, text.find('\0'));
            // A comment that runs to the end of the text is written last, after the settings, so
            // that it does not take in what follows it when the text is read back.
            if (const auto at = text.find_first_not_of('\n'); at != std::string::npos && text.compare(at, 2, "/#") == 0)
                tails_[&output] += (text[0] == '\n' ? "" : "\n") + text;
            else {
                if (lineCommentOpen_.count(&output) && text[0] != '\n')
                    output << '\n';
                // A comment on a line of its own comes back with a line feed in front, also the one
                // from the first line of a text; the header ends its own line, and a second line
                // feed would add a blank line at every save.
                if (&output == headed_ && headerEnd_ != std::streampos(-1) && output.tellp() == headerEnd_ &&
                    !text.empty() && text[0] == '\n')
                    text.erase(0, 1);
                output << text;
                if (const auto at = text.find_first_not_of('\n');
                    at != std::string::npos && text.compare(at, 2, "//") == 0)
                    lineCommentOpen_.insert(&output);
                else
                    lineCommentOpen_.erase(&output);
            }
        }
        *separator_ += "\n";
        return;
    }
    case kValue: names_[o] = LiteralText(o); return;
    case kExpression:
        if (!o->IsInternal())
            names_[o] = LiteralText(o);
        return;
    case kShell: names_[o] = RelativeName(o, &model_); return;
    case kInline: {
        std::string file;
        if (!LookUp(o->GetParamRaw(0), file)) {
            Missing();
            return;
        }
        if (writing) {
            lineCommentOpen_.erase(&output);
            output << *separator_ << dictionary_.GetTypeKeyword(kInline) << ' '
                   << dictionary_.GetOperatorKeyword(kIncludeOperator) << ' ' << file << ';';
        }
        *separator_ += "\n";
        return;
    }
    default: break;
    }
    if (type == kFlag && o->MethodCode() == kFlagDef) {
        auto* flag = dynamic_cast<dmsFlagHolder*>(o);
        names_[o] = flag ? dictionary_.GetFlagKeyword(flag->FlagValue()) : std::string();
        return;
    }
    if (SpelledOut(o))
        return;  // spelled out where it is used
    WriteDefinition(o, DefinitionText(o), output, writing);
}

void Writer::ObjectStep(dmsPassport* o, std::ostream* output, bool writing)
{
    bool registration = false;
    if (o->IsInternal() || o->IsVerified()) {
        if (o->IsUnnamed())
            return;
        registration = true;
    } else if (!SpelledOut(o) && o->TypeCode() != kComment && !dictionary_.IsDefinitionType(o->TypeCode()) &&
               !dictionary_.GetTypeKeyword(o->TypeCode()).empty()) {
        registration = true;
    }
    if (registration) {
        Register(o);
        if (o->GetTarget() == o)
            return;
    }
    separator_ = &separators_[output];
    StatementStep(o, *output, writing);
}

// Where an included file is written: where it was read from, or, for an inclusion not made by reading, its
// name as given.
std::string IncludedFileLocation(const dmsPassport* inclusion)
{
    std::string location = IncludedFileReadPath(inclusion);
    if (location.empty())
        location = StringTextOf(inclusion->GetParamRaw(0));
    return location;
}

// Two spellings of one path ("a/./b", "a/c/../b") name one file.
bool SameFile(const std::string& a, const std::string& b)
{
    return pathFromText(a).lexically_normal() == pathFromText(b).lexically_normal();
}

bool Writer::PrepareIncludedFiles()
{
    if (model_.inlineFiles.empty())
        return true;
    for (dmsPassport* child : model_.GetChildren()) {
        if (child->TypeCode() != kInline)
            continue;
        auto* inlined = dynamic_cast<InlineAssembly*>(child);
        if (!inlined)
            continue;
        auto file = std::make_unique<IncludedFile>();
        file->object = inlined;
        file->path = StringTextOf(child->GetParamRaw(0));
        // A relative name was found beside the text that names it, not in the current folder.
        file->location = IncludedFileLocation(inlined);
        included_.push_back(std::move(file));
    }
    if (included_.empty() || !withIncluded_)
        return true;

    std::string all, shared;
    for (const auto& file : included_) {
        all += file->location + "\n";
        static const ModelObjectList::Nodes kNoObjects;
        for (dmsPassport* other : store_ ? store_->objectList.Objects() : kNoObjects) {
            auto* model = dynamic_cast<assembly*>(other);
            if (!model || model == &model_ || other->TypeCode() != typecode::ASSEMBLY)
                continue;
            // The same name included by texts of two folders names two files: the files are compared
            // where they were read from.
            bool uses = false;
            for (const dmsPassport* inclusion : model->inlineAssemblies)
                uses = uses || SameFile(IncludedFileLocation(inclusion), file->location);
            if (uses) {
                shared += file->location + "\n";
                break;
            }
        }
    }
    ModelFrame& frame = Frame();
    if (!frame.AskYesNo(frame.FormatMessage(503, all)))
        return false;
    if (!shared.empty() && !frame.AskYesNo(frame.FormatMessage(504, shared)))
        return false;
    // The paths are texts of the model (8-bit); the system takes their file names.
    for (const auto& file : included_)
        MakeCheckedBackup(pathFromText(file->location).string(), pathFromText(file->location + ".bak").string());
    return true;
}

bool Writer::StoreIncludedFiles()
{
    for (const auto& file : included_) {
        // The included files keep the line ends of text files of their home system.
        std::string bytes;
        for (char c : file->text.str()) {
            if (c == '\n')
                bytes += '\r';
            bytes += c;
        }
        if (!SaveFileReplacing(pathFromText(file->location).string(), bytes)) {
            ModelFrame& frame = Frame();
            frame.ShowMessageBox(frame.FormatMessage(505, file->location), 65, 44);
            return false;
        }
    }
    return true;
}

bool Writer::Run(std::ostream& out)
{
    if (!store_)
        return false;
    main_ = &out;
    const BodyMembersScope bodyMembers;
    store_->objectList.NumberForAssembly(&model_);
    if (!PrepareIncludedFiles())
        return false;
    if (!included_.empty()) {
        // The objects of the included files take their places in the numbering, written into their files
        // or not: the statements of the model's own text that name them ("body B < (p);" for a body of an
        // included file) come after them.
        int n = 0;
        for (dmsPassport* o : store_->objectList.Objects()) {
            const bool own = o->ListOrdinal() != -1;
            bool included = false;
            for (const auto& file : included_)
                included = included || file->object->HoldsMember(o);
            o->SetListOrdinal(own || (included && !o->IsInternal()) ? n++ : -1);
        }
    }

    // header
    std::string header;
    const std::pair<const char*, const std::string*> keys[] = {{"remark", &model_.remark},
                                                               {"class", &model_.className},
                                                               {"modelName", &model_.modelName},
                                                               {"document", &model_.document},
                                                               {"formName", &model_.formName}};
    for (const auto& [key, value] : keys) {
        if (value->empty())
            continue;
        if (HasQuote(*value))
            Refuse();
        header += std::string("set ") + key + "=\"" + *value + "\";\n";
    }
    if (model_.insideParameters)
        header += "set insideParameters=yes:;\n";
    if (!header.empty()) {
        out << header << SeparatorLine() << '\n';
        headed_ = &out;
        headerEnd_ = out.tellp();
    }

    // objects
    std::ostringstream discard;
    for (dmsPassport* o : store_->objectList.ToVector()) {
        std::ostream* output = &out;
        for (const auto& file : included_) {
            if (file->object->HoldsMember(o)) {
                output = &file->text;
                break;
            }
        }
        const bool writing = withIncluded_ || output == &out;
        ObjectStep(o, writing ? output : &discard, writing);
    }

    // closing part
    const std::string closing = "\n\n" + SeparatorLine();
    if (dmsPassport* g = model_.ground) {
        if (dmsPassport* listed = store_->modelLists.ground; listed && listed->GetTarget() == g)
            g = listed;
        // A sub-model whose ground is bound to a body of the model around it names its own body.
        out << closing << deferred_[&out] << "\nset ground = " << RelativeName(StandIn(g, model_, *store_), &model_)
            << ';';
    } else if (!deferred_[&out].empty()) {
        out << closing << deferred_[&out];
    }

    std::vector<std::string> settings;
    CollectSettingsStatements(model_, settings);
    for (const auto& statement : settings)
        out << '\n' << statement << ';';
    out << tails_[&out];
    for (const auto& file : included_) {
        if (const std::string& gravity = deferred_[&file->text]; !gravity.empty())
            file->text << closing << gravity;
        file->text << tails_[&file->text];
    }

    if (withIncluded_ && !included_.empty() && !failed_ && !StoreIncludedFiles())
        return false;
    return !failed_;
}

// The model's own units; a model that never chose any is written in the units it is shown in.
void AppendUnitStatements(std::vector<std::string>& list, const dmsDictionary& dictionary, const assembly& model)
{
    const UnitSystem* current = ModelUnitSystemOf(model);
    if (!current)
        current = currentUnitSystem();
    if (!current)
        return;
    list.push_back(SectionComment(81));
    const UnitSystem* nearest = nullptr;
    int fewest = kQuantityCount;
    for (const auto& system : unitSystemList()) {
        if (!system || system->name() == "user")
            continue;
        int differences = 0;
        for (int q = 1; q <= kQuantityCount; ++q)
            if (system->unitName(q) != current->unitName(q))
                ++differences;
        if (differences < fewest) {
            fewest = differences;
            nearest = system.get();
        }
    }
    // The units of a predefined system are written by its name, also when they came back to it through the
    // user's system, whose name no later session knows.
    if (nearest && fewest == 0) {
        list.push_back("set units = " + nearest->name());
        return;
    }
    if (nearest && fewest <= 3) {
        list.push_back("set units = " + nearest->name());
        for (int q = 1; q <= kQuantityCount; ++q)
            if (nearest->unitName(q) != current->unitName(q))
                list.push_back("set " + dictionary.GetOperatorKeyword(dmsOperator::SET_OPERATOR_GROUND + q) + " = " +
                               current->unitName(q));
        return;
    }
    static const std::pair<const char*, int> explicitUnits[] = {
        {"length", 1},     {"angle", 4},        {"mass", 2},        {"time", 3},      {"force", 5},
        {"work", 6},       {"pressure", 7},     {"power", 8},       {"frequency", 9}, {"temperature", 10},
        {"current", 11},   {"voltage", 12},     {"resistance", 13}, {"capacity", 14}, {"charge", 15},
        {"induction", 16}, {"magnet_flux", 18}, {"inductance", 19}};
    for (const auto& [keyword, quantity] : explicitUnits)
        list.push_back(std::string("set ") + keyword + " = " + current->unitName(quantity));
}

std::string JoinNames(const std::vector<dmsPassport*>& objects, const assembly& model)
{
    std::string text;
    for (const dmsPassport* object : objects) {
        if (!object)
            continue;
        if (!text.empty())
            text += ", ";
        text += NameIn(object, model);
    }
    return text;
}

}  // namespace

std::string SeparatorLine() { return "/\\" + std::string(83, '/'); }

void AppendListItem(std::string& text, const std::string& item, int width)
{
    std::string separator;
    if (text.size() + item.size() + 2 < static_cast<std::size_t>(width)) {
        separator = ", ";
    } else if (const auto lf = text.rfind('\n'); lf != std::string::npos) {
        const std::string lastLine = lf + 1 == text.size() ? text : text.substr(lf + 1);
        separator = lastLine.size() + item.size() < static_cast<std::size_t>(width) ? ", " : ",\n\t";
    } else {
        separator = ",\n\t";
    }
    text += separator;
    text += item;
}

int GetEffectiveOrdinal(const dmsPassport* object)
{
    if (!object)
        return -1;
    if ((object->TypeCode() == kRefToElem || object->TypeCode() == kShell) && object->GetParamRaw(0))
        object = object->GetParamRaw(0);
    for (const dmsPassport* o = object; o; o = o->GetOwner())
        if (o->ListOrdinal() != -1)
            return o->ListOrdinal();
    return -1;
}

namespace {

// Whether the object is written before the one of that ordinal.
bool WrittenBefore(const dmsPassport* other, int ordinal)
{
    const int otherOrdinal = other ? GetEffectiveOrdinal(other) : -1;
    return otherOrdinal != -1 && otherOrdinal < ordinal;
}

// Whether the object was fixed by the text of a sub-model that lies inside the model being written.
bool FixedByInnerText(const dmsPassport& object, const IFixable& fixable, const assembly& model)
{
    if (!fixable.fixedIn || fixable.fixedIn == &model)
        return false;
    for (const dmsPassport* owner = object.GetOwner(); owner && owner != &model; owner = owner->GetOwner())
        if (owner == fixable.fixedIn)
            return true;
    return false;
}

// The body that the model's text named when it fixed the object: the body itself, or, for a body of the
// model around a sub-model, the sub-model's body bound to it.
const dmsPassport* BodyNamedBy(const IFixable& fixable, const assembly& model, dmsObjectStore& store)
{
    if (fixable.fixedIn != &model)
        return fixable.body;
    return StandIn(fixable.body, model, store);
}

// The alias a list fixed element by element was named by, if it is written at all.
dmsPassport* WrittenAlias(const dmsObjList& fixed)
{
    dmsPassport* alias = fixed.ElementwiseAlias();
    return alias && GetEffectiveOrdinal(alias) != -1 ? alias : nullptr;
}

// The "<" statements of an object list, each written with the last of the objects it names: the lists
// it takes (attached, or fixed element by element onto it as a list of bodies) and the lists that take
// it. A list fixed element by element is named by the alias its statement used.
template <class Statement>
void WriteListMembership(const dmsObjList& list, int ordinal, dmsObjectStore& store, const assembly& model,
                         const Statement& statement)
{
    // A fixed list is named once it and its alias are written.
    const auto fixedReady = [ordinal](const dmsObjList& fixed) {
        dmsPassport* alias = WrittenAlias(fixed);
        return !alias || WrittenBefore(alias, ordinal);
    };
    const auto fixedName = [&model](const dmsObjList& fixed) {
        dmsPassport* alias = WrittenAlias(fixed);
        return alias ? NameIn(alias, model) : NameIn(&fixed, model);
    };
    std::vector<std::string> members;
    for (const dmsObjList* fixed : list.ElementwiseLists())
        if (WrittenBefore(fixed, ordinal) && fixedReady(*fixed))
            members.push_back(fixedName(*fixed));
    for (const dmsPassport* attached : list.Attached())
        if (WrittenBefore(attached, ordinal))
            members.push_back(NameIn(attached, model));
    if (!members.empty())
        statement(&list, NameIn(&list, model), members);

    if (dmsObjList* bodies = list.ElementwiseBodies(); bodies && WrittenBefore(bodies, ordinal) && fixedReady(list))
        statement(bodies, NameIn(bodies, model), {fixedName(list)});
    for (dmsPassport* other : store.objectList.Objects()) {
        const auto* taker = other->TypeCode() == kObjList ? dynamic_cast<const dmsObjList*>(other) : nullptr;
        if (!taker || taker == &list || !WrittenBefore(taker, ordinal))
            continue;
        const std::vector<dmsPassport*>& attached = taker->Attached();
        if (std::find(attached.begin(), attached.end(), &list) != attached.end())
            statement(taker, NameIn(taker, model), {NameIn(&list, model)});
    }
}

// An alias written after both lists of the element-wise fixation that named it.
template <class Statement>
void WriteAliasMembership(dmsPassport& alias, int ordinal, const assembly& model, const Statement& statement)
{
    const auto* list = dynamic_cast<const dmsObjList*>(alias.GetTarget());
    if (!list || list->ElementwiseAlias() != &alias)
        return;
    dmsObjList* bodies = list->ElementwiseBodies();
    if (WrittenBefore(list, ordinal) && WrittenBefore(bodies, ordinal))
        statement(bodies, NameIn(bodies, model), {NameIn(&alias, model)});
}

}  // namespace

void WriteMembershipStatements(std::ostream& out, dmsPassport* object, const dmsDictionary& dictionary,
                               const assembly& model, const FixingOutput& route)
{
    auto* store = dmsObjectStore::Current();
    if (!object || !store)
        return;
    auto statementTo = [&](std::ostream& to, const dmsPassport* container, const std::string& containerName,
                           const std::vector<std::string>& members) {
        to << '\n' << dictionary.GetTypeKeyword(container->TypeCode()) << ' ' << containerName << " < (";
        for (std::size_t i = 0; i < members.size(); ++i)
            to << (i ? ", " : "") << members[i];
        to << ");";
    };
    auto statement = [&](const dmsPassport* container, const std::string& containerName,
                         const std::vector<std::string>& members) {
        statementTo(out, container, containerName, members);
    };
    auto outputOf = [&](const IFixable& fixable) { return route ? route(fixable) : &out; };
    const int ordinal = GetEffectiveOrdinal(object);

    if (object->TypeCode() == kBody && object->ListOrdinal() >= 0) {
        // Outside a write (a call of its own) the index is made for this body statement alone.
        BodyMembersIndex own;
        const BodyMembers& index = IndexedBodyMembers(g_bodyMembers ? *g_bodyMembers : own, *store);
        // One statement for each text the fixings were read from, in the order of their first member.
        std::vector<std::pair<std::ostream*, std::vector<std::string>>> members;
        auto add = [&](dmsPassport* other) {
            const IFixable* fixable = other->GetFixable();
            std::ostream* to = fixable ? outputOf(*fixable) : &out;
            if (!to)
                return;
            auto at = std::find_if(members.begin(), members.end(), [to](const auto& m) { return m.first == to; });
            if (at == members.end())
                at = members.insert(members.end(), {to, {}});
            at->second.push_back(NameIn(other, model));
        };
        if (const auto found = index.find(object); found != index.end())
            for (dmsPassport* other : found->second)
                if (other != object && WrittenBefore(other, ordinal))
                    add(other);
        // A body of a sub-model bound to a body of the model around it: the objects that the sub-model's
        // text fixed on it are fixed on that other body.
        if (const dmsPassport* bound = object->GetTarget(); bound && bound != object && !IsInside(bound, &model))
            if (const auto found = index.find(bound); found != index.end())
                for (dmsPassport* other : found->second)
                    if (const IFixable* fixable = other->GetFixable();
                        fixable && fixable->fixedIn == &model && WrittenBefore(other, ordinal))
                        add(other);
        for (const auto& [to, names] : members)
            statementTo(*to, object, NameIn(object, model), names);
        return;
    }
    if (auto* list = dynamic_cast<dmsObjList*>(object); list && object->TypeCode() == kObjList) {
        WriteListMembership(*list, ordinal, *store, model, statement);
        return;
    }
    if (object->TypeCode() == typecode::DMS_ALIAS) {
        WriteAliasMembership(*object, ordinal, model, statement);
        return;
    }
    IFixable* fixable = object->GetFixable();
    if (!fixable || !fixable->body || fixable->parent)
        return;
    // An object of a sub-model that the sub-model's own text fixed (on a body bound to one of this model)
    // is fixed again when that text is read: a statement of this model would fix it twice, and the saved
    // model would be refused.
    if (FixedByInnerText(*object, *fixable, model))
        return;
    const dmsPassport* body = BodyNamedBy(*fixable, model, *store);
    if (!WrittenBefore(body, ordinal))
        return;
    if (std::ostream* to = outputOf(*fixable))
        statementTo(*to, body, NameIn(body, model), {NameIn(object, model)});
}

void CollectSettingsStatements(const assembly& model, std::vector<std::string>& list)
{
    const dmsDictionary& dictionary = *dmsDictionary::Prepare(false);
    if (model.disableCheck)
        list.push_back("set disable_check=" + dictionary.GetFlagKeyword(6));
    if (model.checkLevel != -1)
        list.push_back("set check_level=" + std::to_string(model.checkLevel));
    if (!model.FormalParameters().empty()) {
        list.push_back(SectionComment(148));
        std::string text = "set parameters = (";
        bool first = true;
        for (const dmsPassport* parameter : model.FormalParameters()) {
            text += (first ? "" : ", ") + RelativeName(parameter, &model);
            first = false;
        }
        list.push_back(text + ")");
    }
    if (auto* store = dmsObjectStore::Current(); store && !store->activeSettings.empty()) {
        // The root names every active command; a sub-model only those it holds, by their names in it: a
        // command of the model around it has no name in the sub-model's file, which could not be read again.
        const bool isRoot = store->Root() == &model;
        std::vector<std::string> settings;
        for (const dmsPassport* setting : store->activeSettings) {
            if (!isRoot && !IsInside(setting, &model))
                continue;
            const char* keyword = setting->MethodCode() == methodcode::CONDITION_CHANGE ? "set conditionChange = "
                                  : setting->MethodCode() == methodcode::TRACE_POS      ? "set positionTrace = "
                                                                                        : "set dynamics = ";
            settings.push_back(keyword + NameIn(setting, model));
        }
        if (!settings.empty()) {
            list.push_back(SectionComment(295));
            list.insert(list.end(), settings.begin(), settings.end());
        }
    }
    bool filterTitled = false;
    auto filterTitle = [&]() {
        if (!filterTitled)
            list.push_back(SectionComment(202));
        filterTitled = true;
    };
    bool anyPrivate = false;
    for (int code = typecode::PARAMETER; code < typecode::dmsObjUserUsual_end; ++code)
        if (dictionary.IsDefinitionType(code) && !model.filter.publicTypes.test(static_cast<std::size_t>(code)))
            anyPrivate = true;
    if (anyPrivate) {
        filterTitle();
        list.push_back("set privateType = ALL");
        for (int code = typecode::PARAMETER; code < typecode::dmsObjUserUsual_end; ++code)
            if (dictionary.IsDefinitionType(code) && model.filter.publicTypes.test(static_cast<std::size_t>(code)) &&
                PublicTypeCandidates().count(code))
                list.push_back("set publicType = " + dictionary.GetTypeKeyword(code));
    }
    if (const std::string text = JoinNames(model.filter.publicObjects, model); !text.empty()) {
        filterTitle();
        list.push_back("set publicObjects = (" + text + ")");
    }
    if (const std::string text = JoinNames(model.filter.nonFilterable, model); !text.empty()) {
        filterTitle();
        list.push_back("set nonfiltrableObjects = (" + text + ")");
    }
    AppendUnitStatements(list, dictionary, model);
}

bool WriteModelText(std::ostream& out, assembly& model, bool withIncludedFiles)
{
    Writer writer(model, withIncludedFiles);
    return writer.Run(out);
}

bool WriteModelText(std::string& out, assembly& model, bool withIncludedFiles)
{
    std::ostringstream stream;
    const bool ok = WriteModelText(stream, model, withIncludedFiles);
    out = stream.str();
    return ok;
}

bool WriteRootModelText(std::ostream& out, bool withIncludedFiles)
{
    auto* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return false;
    return WriteModelText(out, *store->Root(), withIncludedFiles);
}

void InstallModelTextWriter()
{
    SetModelTextWriter([](const assembly& model, std::string& text) {
        return WriteModelText(text, const_cast<assembly&>(model), false);
    });
}

}  // namespace modeltext
