/*
 * Implements the value objects of the model: scalars, numbers, flags, strings, lists, references
 * and expressions. A scalar passes requests for its value, unit and update level on to the
 * definition in parameter 0, and a reference answers with the target of the object it names, or
 * with itself when it names none. An object list either reads the slots of its parameter or keeps
 * elements of its own together with their targets. Free functions find the text, argument count or
 * expression behind an arbitrary object, and RegisterValueClasses enters the class families.
 */
#include "model/values/ModelValues.h"

#include "model/lists/ListKinds.h"
#include "model/values/ScalarClasses.h"

#include "model/functions/FunctionKinds.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/dmsColor.h"
#include "model/vocabulary/dmsDictionary.h"

// Answers false, leaving out untouched, when the definition is empty, the scalar itself or an
// object of type SCALAR; otherwise the answer is the definition's own.
bool dmsScalar::CarriedUnit(ModelUnit& out) const
{
    const dmsPassport* definition = GetParam(0);
    if (!definition || definition == this || definition->TypeCode() == typecode::SCALAR)
        return false;
    return definition->GetUnit(out);
}

dmsBaseVariable* dmsScalar::Definition() const
{
    dmsPassport* definition = GetParam(0);
    if (!definition || definition == this)
        return nullptr;
    // A number or an expression, nearly every definition, is known by its class at once; the general
    // cast searches the classes' several bases and costs more than reading the value.
    const std::type_info& type = typeid(*definition);
    // typeid matches the exact class only, which is what makes the static cast valid; an object of
    // a derived class falls through to AsVariable.
    if (type == typeid(dmsValue))
        return static_cast<dmsValue*>(definition);
    if (type == typeid(dmsExpression))
        return static_cast<dmsExpression*>(definition);
    return AsVariable(definition);
}

Unit dmsScalar::VariableUnit() const
{
    const dmsBaseVariable* definition = Definition();
    return definition && definition != this ? definition->VariableUnit() : Unit{};
}

bool dmsScalar::Value(double& out)
{
    dmsBaseVariable* definition = Definition();
    if (!definition || definition == this)
        return false;
    return definition->CurrentValue(out);
}

bool dmsScalar::Verify()
{
    const dmsPassport* definition = GetParam(0);
    // A scalar without a definition passes the check, yet Value still answers false for it.
    if (!definition || definition == this)
        return true;
    if (definition->UpdateLevel() != 0) {
        logErrorArg(26, 98, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsScalar::CanBeVaried() const { return dynamic_cast<const dmsValue*>(GetParam(0)) != nullptr; }

// 0.0 stands for a true zero as well as for a missing value; a caller that has to tell them apart
// must use Value.
double dmsScalar::CurrentScalarValue() const
{
    double value = 0.0;
    return const_cast<dmsScalar*>(this)->Value(value) ? value : 0.0;
}

// Takes effect only when the definition is a dmsValue, the same condition that CanBeVaried tests;
// with an expression or an empty slot the call does nothing and reports nothing.
void dmsScalar::SetValue(double value)
{
    if (auto* number = dynamic_cast<dmsValue*>(GetParam(0)))
        number->SetValue(value);
}

int dmsScalar::UpdateLevel() const
{
    const dmsPassport* definition = GetParam(0);
    // The comparison with this stops a scalar that is its own definition from calling this method
    // without end.
    return definition && definition != this ? definition->UpdateLevel() : 0;
}

dmsValue::dmsValue(double value)
    : dmsBaseVariable(typecode::VALUE, methodcode::VALUE_DEF, 0, std::nullopt, nullptr), value_(value)
{
    KeepUnit(Unit{}, false);
}

dmsFLAG::dmsFLAG(std::int32_t flag)
    : dmsPassport(typecode::FLAG, methodcode::FLAG_DEF, 0, std::nullopt, nullptr), flag_(flag)
{
}

dmsRefFLAG::dmsRefFLAG(int method) : dmsPassport(typecode::FLAG, method, 1, std::nullopt, nullptr) {}

dmsPassport* dmsRefFLAG::GetTarget()
{
    dmsPassport* p = GetParamRaw(0);
    return p ? p->GetTarget() : this;
}

int dmsRefFLAG::FlagValue() const
{
    dmsPassport* t = const_cast<dmsRefFLAG*>(this)->GetTarget();
    // GetTarget answers this object for an empty slot, so that case reads as flag 0, as does a
    // target that holds no flag.
    if (t == this)
        return 0;
    auto* holder = dynamic_cast<dmsFlagHolder*>(t);
    return holder ? holder->FlagValue() : 0;
}

dmsStringDef::dmsStringDef(std::string text)
    : dmsString(typecode::STRING, methodcode::DEFINE, 0, std::nullopt, nullptr), text_(std::move(text))
{
}

dmsStringRef::dmsStringRef() : dmsString(typecode::STRING, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}

// Finds the object at the end of a chain of string references, or null for an empty slot or a
// loop. The two null cases differ in chain: it is filled only for a loop and left as it was
// otherwise, which is how Verify tells them apart.
const dmsPassport* dmsStringRef::ChainEnd(std::vector<const dmsPassport*>* chain) const
{
    std::vector<const dmsPassport*> seen{this};
    const dmsPassport* at = GetParamRaw(0);
    while (at) {
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) {
            // The repeated object is added a second time so that the list shows the loop closed: A
            // referring to B and B to A gives A, B, A.
            seen.push_back(at);
            if (chain)
                *chain = std::move(seen);
            return nullptr;
        }
        seen.push_back(at);
        // String references are stepped through by their raw parameter. Their GetTarget would
        // start another ChainEnd, and on a loop these calls would nest without end before seen
        // could catch the repeat.
        if (at->TypeCode() == typecode::STRING && at->MethodCode() == methodcode::REFERENCE) {
            at = at->GetParamRaw(0);
            continue;
        }
        dmsPassport* target = const_cast<dmsPassport*>(at)->GetTarget();
        // An object that is its own target, or has none, is the end of the chain.
        if (!target || target == at)
            return at;
        at = target;
    }
    return nullptr;
}

dmsPassport* dmsStringRef::GetTarget()
{
    const dmsPassport* end = ChainEnd(nullptr);
    return end ? const_cast<dmsPassport*>(end) : this;
}

std::string dmsStringRef::Text() const
{
    const dmsPassport* end = ChainEnd(nullptr);
    return end ? StringTextOf(end) : std::string();
}

bool dmsStringRef::Verify()
{
    std::vector<const dmsPassport*> chain;
    // Passes when an end was found or when the chain just stops at an empty slot; only a loop
    // leaves chain filled.
    if (ChainEnd(&chain) || chain.empty())
        return true;
    // A string that refers to itself through other strings has no text: say which objects close the loop.
    std::string cycle;
    for (const dmsPassport* p : chain) {
        if (!cycle.empty())
            cycle += " -> ";
        cycle += FullDottedName(p);
    }
    logErrorArgs2(5, 108, FullDottedName(this), cycle);
    return false;
}

dmsStringClass::dmsStringClass() : dmsString(typecode::STRING, methodcode::STRING_CLASS_NAME, 2, std::nullopt, nullptr)
{
}

std::string dmsStringClass::Text() const { return StringTextOf(GetParamRaw(1)); }

// Follows targets until a string object is met and asks that for its text. The limit of 64 steps
// ends the walk when targets lead round in a circle; the text is then empty, as it is for null or
// an object with no string behind it.
std::string StringTextOf(const dmsPassport* object)
{
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* s = dynamic_cast<const dmsString*>(object))
            return s->Text();
        dmsPassport* t = const_cast<dmsPassport*>(object)->GetTarget();
        if (t == object)
            break;
        object = t;
    }
    return {};
}

bool dmsList::SetElement(int i, dmsPassport* element)
{
    if (i < 0)
        return false;
    // Grows just enough for slot i to exist: with 3 slots and i = 5 it adds 5 + 1 - 3 = 3, making
    // 6.
    if (i >= SlotCount())
        GrowParameters(i + 1 - SlotCount());
    return SetParam(i, element);
}

dmsObjList::dmsObjList(int method, int slots) : dmsPassport(typecode::OBJ_LIST, method, slots, std::nullopt, nullptr) {}

// Counts the stored elements once any have been stored, even if the stored list is empty; before
// that, the slots of the list in parameter 0, with empty slots included.
int dmsObjList::ElementCount() const
{
    if (storesElements_)
        return static_cast<int>(targets_.size());
    dmsPassport* list = GetParamRaw(0);
    return list ? list->SlotCount() : 0;
}

bool dmsObjList::Attach(dmsPassport* other)
{
    // Null, the list itself and an object already attached are refused, so attached_ holds no
    // duplicates.
    if (!other || other == this || std::find(attached_.begin(), attached_.end(), other) != attached_.end())
        return false;
    attached_.push_back(other);
    return true;
}

// Replaces the stored elements and switches the list to them for good, since storesElements_ is
// not cleared here. targets_ runs parallel to elements_: a null element keeps its place as a null
// target, so the numbering holds. Targets are resolved now, and a later change of an element's
// target is not seen until the elements are stored again.
void dmsObjList::StoreElements(std::vector<dmsPassport*> elements)
{
    storesElements_ = true;
    elements_ = std::move(elements);
    targets_.clear();
    for (dmsPassport* element : elements_)
        targets_.push_back(element ? element->GetTarget() : nullptr);
}

void dmsObjList::AppendStoredElement(dmsPassport* element)
{
    storesElements_ = true;
    elements_.push_back(element);
    targets_.push_back(element ? element->GetTarget() : nullptr);
}

// Entries are set to null rather than erased, so the remaining elements keep their numbers. Both
// lists are searched because the object may be the target of an element that is a different
// object.
void dmsObjList::ForgetElement(const dmsPassport* object)
{
    if (!object)
        return;
    for (dmsPassport*& element : elements_)
        if (element == object)
            element = nullptr;
    for (dmsPassport*& target : targets_)
        if (target == object)
            target = nullptr;
}

// n counts from 1. Stored elements come back as the targets resolved when they were stored,
// whereas an element read from parameter 0 comes back as the raw slot content, which the caller
// has to resolve. A number out of range gives null.
dmsPassport* dmsObjList::TargetElement(int n) const
{
    if (storesElements_)
        return n >= 1 && n <= static_cast<int>(targets_.size()) ? targets_[n - 1] : nullptr;
    dmsPassport* list = GetParamRaw(0);
    if (!list || n < 1 || n > list->SlotCount())
        return nullptr;
    return list->GetParamRaw(n - 1);
}

dmsReference::dmsReference(int type) : dmsPassport(type, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}

dmsPassport* dmsReference::GetTarget()
{
    dmsPassport* p = GetParamRaw(0);
    return p ? p->GetTarget() : this;
}

bool dmsReference::Verify() { return VerifyPlainReference(this); }

dmsElementRef::dmsElementRef()
    : dmsPassport(typecode::REF_TO_ELEM, methodcode::REF_TO_LIST_ELEM, 2, std::nullopt, nullptr)
{
}

std::string dmsElementRef::GetRefText() const
{
    std::string out;
    if (dmsPassport* list = GetParamRaw(0))
        out = list->GetRefText();
    // A list with the text "L" and the index text "i+1" give "L[i+1]"; with no list set, only
    // "[i+1]" remains.
    return out + "[" + indexText_ + "]";
}

dmsComment::dmsComment(std::string text)
    : dmsPassport(typecode::COMMENT, methodcode::VOIDdms, 0, std::nullopt, nullptr), text_(std::move(text))
{
}

// Type 1 is replaced by 85 and other types are kept as given. The embedded expression receives the
// address of this object as its owner.
dmsExpression::dmsExpression(int type) : dmsStoredVariable(type == 1 ? 85 : type, 115, 1, std::nullopt, nullptr)
{
    expression.owner = this;
}

dmsFuncExpression::dmsFuncExpression() : dmsFunction(5, 1)
{
    expression.owner = this;
    SetLocked(true);
}

// Answers 0 for null, for a chain of targets that ends without a function, and after 64 steps,
// which keeps circular targets from looping forever.
int FunctionArgumentCount(dmsPassport* function)
{
    for (int depth = 0; function && depth < 64; ++depth) {
        if (auto* f = dynamic_cast<dmsFunction*>(function))
            return f->ArgumentCount();
        dmsPassport* t = function->GetTarget();
        if (t == function)
            break;
        function = t;
    }
    return 0;
}

// The pointer leads into the object passed in, so it is valid only as long as that object lives;
// null means the object has no expression.
vdExpression* ExpressionOf(dmsPassport* object)
{
    if (auto* e = dynamic_cast<dmsExpression*>(object))
        return &e->expression;
    if (auto* f = dynamic_cast<dmsFuncExpression*>(object))
        return &f->expression;
    // Classes of other families that are expressions themselves (the expression sensor).
    if (auto* e = dynamic_cast<vdExpression*>(object))
        return e;
    return nullptr;
}

namespace {

std::unique_ptr<dmsClassInfo> MakeValueClass(const char* keyword, int type, int method,
                                             std::initializer_list<int> kinds)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = type;
    c->methodCode = method;
    // The declared count comes from kinds alone; a kind written into the result afterwards does
    // not raise it.
    c->declaredParamCount = static_cast<std::uint16_t>(kinds.size());
    int i = 0;
    for (int kind : kinds) {
        c->paramKinds[i] = kind;
        c->paramDescriptions[i] = "";
        ++i;
    }
    return c;
}

void AddStringClasses(dmsClassInfoList& list)
{
    const struct {
        const char* keyword;
        int method;
        int captionId;
    } classes[] = {
        {"concat", methodcode::LIST_OBJ, 11307},
        {"", methodcode::DEFINE, 9111},
        {"stringClass", methodcode::STRING_CLASS_NAME, 9226},
        {"", methodcode::REFERENCE, 4199},
        {"", methodcode::VOIDdms, 9381},
    };
    for (const auto& c : classes) {
        std::unique_ptr<dmsClassInfo> info;
        if (c.method == methodcode::LIST_OBJ) {
            info = MakeValueClass(c.keyword, typecode::STRING, c.method, {typecode::OBJ_LIST});
            info->paramDescriptions[0] = "Список объединяемых строк";
            // Written past the declared count, so concat still declares a single parameter, the
            // list.
            info->paramKinds[1] = typecode::STRING;  // the list holds strings
        } else if (c.method == methodcode::STRING_CLASS_NAME) {
            info = MakeValueClass(c.keyword, typecode::STRING, c.method, {typecode::STRING, typecode::STRING});
            info->paramDescriptions[0] = "Имя класса";
            info->paramDescriptions[1] = "Имя модели";
        } else {
            info = MakeValueClass(c.keyword, typecode::STRING, c.method, {typecode::STRING});
            info->paramDescriptions[0] = c.method == methodcode::REFERENCE ? "строка" : "Строка";
        }
        info->captionId = c.captionId;
        info->inClassMenu = true;
        list.push_back(std::move(info));
    }
}

}  // namespace

void RegisterValueClasses()
{
    RegisterClassFamily(dmsClassFamily::String, &AddStringClasses);
    RegisterListFamily();
    RegisterColorClasses();
    RegisterFunctionFamily();
    RegisterScalarClasses();
    RegisterStringAndFlagMakers();
}

// A text with a double quote is refused with a message, and the previous text stays in place.
bool dmsStringDef::SetText(std::string text)
{
    if (text.find('"') != std::string::npos) {
        logError(4, 134);
        return false;
    }
    text_ = std::move(text);
    return true;
}
