// The expression evaluator: unit deduction and evaluation of the parse tree, the top-level
// evaluations that turn evaluator failures into answers, and the copy of an expression.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/expressions/BuiltinFunctions.h"
#include "model/expressions/MassInertiaOperand.h"
#include "model/language/DefinedName.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/core/TypeCodes.h"

namespace {

constexpr double kLn10 = 2.302585092994046;

// The variable an operand stands for (as AsVariable answers it). Numbers, scalars and expressions, nearly
// every operand of a model, are known by their class at once: the general cast searches the classes'
// several bases, which costs more than the rest of a leaf's evaluation.
dmsBaseVariable* OperandVariable(dmsPassport* object)
{
    if (object) {
        const std::type_info& type = typeid(*object);
        if (type == typeid(dmsValue))
            return static_cast<dmsValue*>(object);
        if (type == typeid(dmsScalar))
            return static_cast<dmsScalar*>(object);
        if (type == typeid(dmsExpression))
            return static_cast<dmsExpression*>(object);
    }
    return AsVariable(object);
}

MassInertia Negated(MassInertia m)
{
    m.mass = -m.mass;
    m.Ixx = -m.Ixx;
    m.Iyy = -m.Iyy;
    m.Izz = -m.Izz;
    m.Ixy = -m.Ixy;
    m.Ixz = -m.Ixz;
    m.Iyz = -m.Iyz;
    return m;
}

MassInertia Scaled(MassInertia m, double s)
{
    m.mass *= s;
    m.Ixx *= s;
    m.Iyy *= s;
    m.Izz *= s;
    m.Ixy *= s;
    m.Ixz *= s;
    m.Iyz *= s;
    return m;
}

[[noreturn]] void Fail(int group, int code)
{
    logError(group, code);
    throw MekvoraException();
}

[[noreturn]] void FailNamed(int code, const vdExpression& e)
{
    logErrorArg(26, code, e.OwnerName());
    throw MekvoraException();
}

// The built-in callbacks reach the evaluator through the steps; the first evaluation installs them.
[[gnu::noinline]] void InstallStepsNow()
{
    TreeEvaluatorSteps steps;
    steps.deduceUnits = [](vdExpression& e, const vdTreeExpr* node, TreeUnits& out) { e.DeduceUnits(node, out); };
    steps.evaluateNode = [](vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments) {
        e.EvaluateNode(node, out, arguments);
    };
    steps.ownerName = [](const vdExpression& e) { return e.OwnerName(); };
    SetTreeEvaluatorSteps(steps);
}

inline void InstallSteps()
{
    if (!GetTreeEvaluatorSteps().evaluateNode)
        InstallStepsNow();
}

bool IsWithin(double a, double b) { return std::fabs(b - a) <= zeroTolerance(); }

const vdTreeExpr* LeftOf(const vdTreeExpr* node) { return node->Child(0); }
const vdTreeExpr* RightOf(const vdTreeExpr* node) { return node->Child(1); }

// The built-in of an operation code, or null. Every node of every evaluation asks: the codes of the
// table are looked up once into an array by code.
constexpr std::int32_t kCodes = 256;

using BuiltinCodes = std::array<const BuiltinFunctionEntry*, kCodes>;

[[gnu::noinline]] BuiltinCodes MakeBuiltinsByCode()
{
    BuiltinCodes codes{};
    for (const BuiltinFunctionEntry& entry : BuiltinFunctionTable())
        if (entry.id >= 0 && entry.id < kCodes)
            codes[static_cast<std::size_t>(entry.id)] = &entry;
    return codes;
}

inline const BuiltinCodes& BuiltinsByCode()
{
    static const BuiltinCodes byCode = MakeBuiltinsByCode();
    return byCode;
}

inline const BuiltinFunctionEntry* BuiltinOf(std::int32_t op)
{
    return op >= 0 && op < kCodes ? BuiltinsByCode()[static_cast<std::size_t>(op)] : FindBuiltinFunction(op);
}

// Sums and products evaluate their left operand first and the right one after it, so a left-leaning chain of
// them (a sum of many terms, as the reader builds it) is walked in a loop: the stack depth stays the same for
// a sum of ten terms or of a million.
bool IsChainLink(const vdTreeExpr* node)
{
    return node && (node->op == 43 || node->op == 44 || node->op == 45) && !BuiltinOf(node->op);
}

// The links of a chain from its top down; short chains stay on the stack.
class ChainLinks {
public:
    explicit ChainLinks(const vdTreeExpr* top)
    {
        for (const vdTreeExpr* node = top; IsChainLink(node); node = LeftOf(node)) {
            if (count_ < few_.size())
                few_[count_] = node;
            else
                many_.push_back(node);
            ++count_;
        }
    }
    std::size_t Count() const { return count_; }
    const vdTreeExpr* operator[](std::size_t i) const { return i < few_.size() ? few_[i] : many_[i - few_.size()]; }
    // The operand below the lowest link.
    const vdTreeExpr* Start() const { return count_ ? LeftOf((*this)[count_ - 1]) : nullptr; }

private:
    // Only the first count_ entries are ever read.
    std::array<const vdTreeExpr*, 32> few_;
    std::vector<const vdTreeExpr*> many_;
    std::size_t count_ = 0;
};

// One link of a sum or product: out holds the left operand's value, other the right one's.
void CombineValues(int op, dmsTreeResult& out, const dmsTreeResult& other)
{
    if (op == 45) {
        if (out.kind == kTreeScalar && other.kind == kTreeScalar) {
            out.value *= other.value;
        } else if (out.kind == kTreeScalar) {
            const double s = out.value;
            out = other;
            out.massInertia = Scaled(other.massInertia, s);
        } else if (other.kind == kTreeScalar) {
            out.massInertia = Scaled(out.massInertia, other.value);
        }
        return;
    }
    if (out.kind != other.kind)
        Fail(26, 65);
    if (out.kind == kTreeScalar)
        out.value = op == 43 ? out.value + other.value : out.value - other.value;
    else
        out.massInertia += op == 43 ? other.massInertia : Negated(other.massInertia);
}

// The units of one link of a sum or product from those of its operands; out is fresh.
void CombineUnits(int op, const TreeUnits& left, const TreeUnits& right, TreeUnits& out)
{
    if (op == 45) {
        if (left.kind == kTreeMassInertia || right.kind == kTreeMassInertia) {
            const TreeUnits& scale = left.kind == kTreeMassInertia ? right : left;
            if (scale.kind != kTreeScalar || !scale.unit.isDimensionless())
                Fail(26, 64);
            out.kind = kTreeMassInertia;
            return;
        }
        out.unit = left.unit;
        out.unit *= right.unit;
        return;
    }
    if (left.kind != right.kind)
        Fail(26, 64);
    if (left.kind == kTreeMassInertia) {
        out.kind = kTreeMassInertia;
        return;
    }
    if (!left.unit.sameDimension(right.unit)) {
        logErrorArgs2(5, 12, unitToString(left.unit), unitToString(right.unit));
        throw MekvoraException();
    }
    out.unit = left.unit;
}

}  // namespace

void vdExpression::Clear()
{
    root.reset();
    derivatives.reset();
}

dmsList* vdExpression::ArgumentList() const
{
    dmsPassport* o = Owner();
    if (!o || o->SlotCount() < 1)
        return nullptr;
    dmsPassport* p = o->GetParamRaw(0);
    // A plain list, the operand list of every expression, is known by its class at once.
    if (p && typeid(*p) == typeid(dmsList))
        return static_cast<dmsList*>(p);
    return dynamic_cast<dmsList*>(p);
}

std::unique_ptr<vdTreeExpr> vdExpression::CloneTree(const vdTreeExpr* node)
{
    if (!node)
        return nullptr;
    // Copied with a list of pending nodes rather than by recursion: a long sum is as deep as it has terms.
    auto copy = std::make_unique<vdTreeExpr>();
    std::vector<std::pair<const vdTreeExpr*, vdTreeExpr*>> pending{{node, copy.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->op = from->op;
        to->index = from->index;
        for (int i = 0; i < from->ChildCount(); ++i) {
            const vdTreeExpr* child = from->Child(i);
            to->Add(child ? std::make_unique<vdTreeExpr>() : nullptr);
            if (child)
                pending.emplace_back(child, to->Child(i));
        }
    }
    return copy;
}

dmsPassport* vdExpression::NodeObject(const vdTreeExpr* node) const
{
    const dmsList* list = ArgumentList();
    if (!list || !node || node->index < 0 || node->index >= list->SlotCount())
        return nullptr;
    return list->GetParam(node->index);
}

std::string vdExpression::OwnerName() const
{
    const dmsPassport* o = Owner();
    for (int depth = 0; o && depth < 256; ++depth) {
        if (!o->IsUnnamed())
            return FullDottedName(o);
        o = o->Users().empty() ? nullptr : o->Users().front();
    }
    // An expression checked while its statement is read has no named user yet: the statement names it.
    return NameBeingDefined();
}

int vdExpression::UpdateLevel() const
{
    const dmsList* list = ArgumentList();
    int level = 0;
    if (!list)
        return 0;
    for (int i = 0; i < list->SlotCount(); ++i)
        if (const dmsPassport* p = list->GetParam(i))
            level = std::max(level, p->UpdateLevel());
    return level;
}

namespace {

// The operations over two operands, each apart from EvaluateNode: their records of operand results would
// otherwise enlarge the frame of every node's evaluation, leaves included.

// 11 to 16: the comparisons within the zero tolerance, right operand first.
[[gnu::noinline]] void EvaluateComparison(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out,
                                          const double* arguments)
{
    const vdTreeExpr* a = node->Child(0);
    const vdTreeExpr* b = node->Child(1);
    dmsTreeResult right;
    e.EvaluateNode(b, right, arguments);
    dmsTreeResult left;
    e.EvaluateNode(a, left, arguments);
    if (!right.valid || !left.valid) {
        out.valid = false;
        return;
    }
    const double l = left.value, r = right.value, t = zeroTolerance();
    const bool equal = IsWithin(l, r);
    bool answer = false;
    switch (node->op) {
    case 11: answer = equal; break;
    case 12: answer = !equal; break;
    case 13: answer = l < r - t; break;
    case 14: answer = equal || r - l - t > 0; break;
    case 15: answer = l - t > r; break;
    default: answer = equal || r - l < -t; break;
    }
    out.value = answer ? 1.0 : 0.0;
}

// 43 to 45: a sum, difference or product and the chain of links below it.
[[gnu::noinline]] void EvaluateChain(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out,
                                     const double* arguments)
{
    // Each link answers no value as soon as one of its operands has none.
    const ChainLinks links(node);
    dmsTreeResult other;
    e.EvaluateNode(links.Start(), out, arguments);
    for (std::size_t i = links.Count(); i-- > 0;) {
        if (!out.valid)
            return;
        e.EvaluateNode(RightOf(links[i]), other, arguments);
        if (!other.valid) {
            out.valid = false;
            return;
        }
        CombineValues(links[i]->op, out, other);
    }
}

// 46: the divisor first; one within the zero tolerance of zero fails.
[[gnu::noinline]] void EvaluateQuotient(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out,
                                        const double* arguments)
{
    const vdTreeExpr* a = node->Child(0);
    const vdTreeExpr* b = node->Child(1);
    dmsTreeResult other;
    e.EvaluateNode(b, other, arguments);
    if (!other.valid) {
        out.valid = false;
        return;
    }
    if (other.kind == kTreeScalar && std::fabs(other.value) <= zeroTolerance())
        FailNamed(9, e);
    e.EvaluateNode(a, out, arguments);
    if (!out.valid || other.kind != kTreeScalar)
        return;
    if (out.kind == kTreeScalar)
        out.value /= other.value;
    else
        out.massInertia = Scaled(out.massInertia, 1.0 / other.value);
}

// 71: logical not.
[[gnu::noinline]] void EvaluateNot(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    const vdTreeExpr* a = node->Child(0);
    dmsTreeResult other;
    e.EvaluateNode(a, other, arguments);
    if (!other.valid) {
        out.valid = false;
        return;
    }
    out.value = other.value > 0.5 ? 0.0 : 1.0;
}

// 72 and 73: logical and and or; the right operand only when the left does not decide.
[[gnu::noinline]] void EvaluateAndOr(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out,
                                     const double* arguments)
{
    const vdTreeExpr* a = node->Child(0);
    const vdTreeExpr* b = node->Child(1);
    dmsTreeResult other;
    e.EvaluateNode(a, other, arguments);
    if (!other.valid) {
        out.valid = false;
        return;
    }
    const bool left = other.value > 0.5;
    if (node->op == 72 ? !left : left) {
        out.value = left ? 1.0 : 0.0;
        return;
    }
    // The right operand decides, so its validity is the answer's.
    e.EvaluateNode(b, other, arguments);
    if (!other.valid) {
        out.valid = false;
        return;
    }
    out.value = other.value > 0.5 ? 1.0 : 0.0;
}

}  // namespace

namespace {

// A shared leaf of a derivative tree: the subtree it stands for, evaluated once per evaluation of the
// derivative and argument values (a scalar's value and validity are all a later reference needs).
[[gnu::noinline]] void EvaluateShared(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out,
                                      const double* arguments)
{
    vdDerivativeTrees* s = e.derivatives.get();
    if (!s || node->index < 0 || static_cast<std::size_t>(node->index) >= s->shared.size()) {
        out.valid = false;
        return;
    }
    const auto k = static_cast<std::size_t>(node->index);
    std::array<double, 5> x{};
    if (arguments)
        std::copy(arguments, arguments + 5, x.begin());
    const std::uint64_t evaluation = s->evaluation;
    if (evaluation != 0 && k < s->values.size()) {
        const vdDerivativeTrees::SharedValue& known = s->values[k];
        if (known.evaluation == evaluation && std::memcmp(known.arguments.data(), x.data(), sizeof x) == 0) {
            out.valid = known.valid;
            out.value = known.value;
            return;
        }
    }
    e.EvaluateNode(s->shared[k], out, arguments);
    if (evaluation == 0 || out.kind != kTreeScalar)
        return;
    if (s->values.size() < s->shared.size())
        s->values.resize(s->shared.size());
    s->values[k] = {evaluation, x, out.valid, out.value};
}

}  // namespace

void vdExpression::EvaluateNode(const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    InstallSteps();
    out = dmsTreeResult{};
    if (!node)
        return;
    if (const BuiltinFunctionEntry* entry = BuiltinOf(node->op); entry && entry->evalCallback) {
        entry->evalCallback(*this, node, out, arguments);
        return;
    }
    const vdTreeExpr* a = node->Child(0);
    const vdTreeExpr* b = node->Child(1);
    switch (node->op) {
    case 2: {
        dmsPassport* object = NodeObject(node);
        if (!object)
            return;
        if (object->TypeCode() == typecode::SENSOR) {
            dmsBaseVariable* sensor = AsVariable(object);
            double value = 0.0;
            if (!sensor || !sensor->CurrentValue(value))
                throw MekvoraException();
            out.value = value;
            return;
        }
        if (object->TypeCode() == typecode::dmsMIC) {
            // The construction layer reads the mass object; one that cannot be brought up to date throws.
            out.kind = kTreeMassInertia;
            const MassInertiaOperandReader read = GetMassInertiaOperandReader();
            if (!read || !read(object, out.massInertia))
                throw MekvoraException();
            return;
        }
        if (dmsBaseVariable* variable = OperandVariable(object)) {
            double value = 0.0;
            out.valid = variable->CurrentValue(value);
            out.value = value;
            return;
        }
        if (dmsFunction* function = AsFunction(object)) {
            double value = 0.0;
            function->Calc(&value, 0, 0, 0, 0, 0);
            out.value = value;
        }
        return;
    }
    case 4: out.value = arguments && node->index >= 0 && node->index < 5 ? arguments[node->index] : 0.0; return;
    case 5: out.value = 2.0; return;
    case 91: out.value = 0.0; return;
    case 92: out.value = 1.0; return;
    case 93: out.value = 0.5; return;
    case 94: out.value = kLn10; return;
    case kSharedTreeNode: EvaluateShared(*this, node, out, arguments); return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: EvaluateComparison(*this, node, out, arguments); return;
    case 42:
        EvaluateNode(a, out, arguments);
        if (out.valid) {
            if (out.kind == kTreeMassInertia)
                out.massInertia = Negated(out.massInertia);
            else
                out.value = -out.value;
        }
        return;
    case 43:
    case 44:
    case 45: EvaluateChain(*this, node, out, arguments); return;
    case 46: EvaluateQuotient(*this, node, out, arguments); return;
    case 71: EvaluateNot(*this, node, out, arguments); return;
    case 72:
    case 73: EvaluateAndOr(*this, node, out, arguments); return;
    case 74:
        EvaluateNode(a, out, arguments);
        if (!out.valid)
            return;
        EvaluateNode(out.value > 0.5 ? b : node->Child(2), out, arguments);
        return;
    default: return;
    }
}

void vdExpression::DeduceUnits(const vdTreeExpr* node, TreeUnits& out)
{
    InstallSteps();
    out = TreeUnits{};
    if (!node)
        return;
    if (const BuiltinFunctionEntry* entry = BuiltinOf(node->op); entry && entry->unitCallback) {
        entry->unitCallback(*this, node, out);
        return;
    }
    const vdTreeExpr* a = node->Child(0);
    const vdTreeExpr* b = node->Child(1);
    TreeUnits left, right;
    switch (node->op) {
    case 2: {
        dmsPassport* object = NodeObject(node);
        if (object && object->TypeCode() == typecode::dmsMIC) {
            out.kind = kTreeMassInertia;
            return;
        }
        const dmsBaseVariable* variable = OperandVariable(object);
        if (!variable) {
            logError(0, 22);
            addMessageIntArg(0);
            addMessageIntArg(0);
            addMessageIntArg(0);
            throw MekvoraException();
        }
        out.unit = variable->VariableUnit();
        return;
    }
    case 4: {
        const auto* function = dynamic_cast<const dmsFunction*>(Owner());
        if (function)
            out.unit = function->ArgumentUnit(static_cast<unsigned>(node->index));
        return;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        DeduceUnits(a, left);
        DeduceUnits(b, right);
        if (left.kind != kTreeScalar || right.kind != kTreeScalar)
            FailNamed(63, *this);
        if (!left.unit.sameDimension(right.unit))
            FailNamed(8, *this);
        return;
    case 42: DeduceUnits(a, out); return;
    case 43:
    case 44:
    case 45: {
        const ChainLinks links(node);
        DeduceUnits(links.Start(), left);
        for (std::size_t i = links.Count(); i-- > 0;) {
            DeduceUnits(RightOf(links[i]), right);
            TreeUnits link;
            CombineUnits(links[i]->op, left, right, link);
            left = link;
        }
        out = left;
        return;
    }
    case 46:
        DeduceUnits(a, left);
        DeduceUnits(b, right);
        if (right.kind == kTreeMassInertia)
            Fail(26, 64);
        if (left.kind == kTreeMassInertia) {
            if (!right.unit.isDimensionless())
                Fail(26, 64);
            out.kind = kTreeMassInertia;
            return;
        }
        out.unit = left.unit;
        out.unit /= right.unit;
        return;
    case 72:
    case 73:
        DeduceUnits(a, left);
        if (left.kind != kTreeScalar)
            FailNamed(63, *this);
        DeduceUnits(b, right);
        if (right.kind != kTreeScalar)
            FailNamed(63, *this);
        return;
    case 74: {
        DeduceUnits(a, left);
        if (left.kind != kTreeScalar)
            FailNamed(63, *this);
        DeduceUnits(b, left);
        DeduceUnits(node->Child(2), right);
        if (left.kind != right.kind || !left.unit.sameDimension(right.unit))
            FailNamed(8, *this);
        out = left;
        return;
    }
    default: return;
    }
}

vdExpression::Answer vdExpression::CalcWithUnits(Unit& unit, double& value)
{
    TreeUnits units;
    try {
        DeduceUnits(root.get(), units);
    } catch (const MekvoraException&) {
        result.valid = false;
        return {false, false};
    }
    if (units.kind == kTreeScalar)
        unit = units.unit;
    dmsTreeResult evaluated;
    try {
        EvaluateNode(root.get(), evaluated, nullptr);
    } catch (const MekvoraException&) {
        result = evaluated;
        result.valid = false;
        return {true, false};
    }
    result = evaluated;
    value = evaluated.value;
    return {true, evaluated.valid};
}

vdExpression::Answer vdExpression::CalcToResult(MassInertia& out)
{
    TreeUnits units;
    try {
        DeduceUnits(root.get(), units);
    } catch (const MekvoraException&) {
        result.valid = false;
        return {false, false};
    }
    if (units.kind != kTreeMassInertia)
        return {true, false};
    dmsTreeResult evaluated;
    try {
        EvaluateNode(root.get(), evaluated, nullptr);
    } catch (const MekvoraException&) {
        result = evaluated;
        result.valid = false;
        return {true, false};
    }
    result = evaluated;
    out = evaluated.massInertia;
    return {true, evaluated.valid};
}

void vdExpression::TryEvaluate(dmsTreeResult& out)
{
    out.valid = true;
    try {
        EvaluateNode(root.get(), out, nullptr);
    } catch (const MekvoraException&) {
        out.valid = false;
    }
}

void vdExpression::Assign(const vdExpression& other)
{
    Clear();
    root = CloneTree(other.root.get());
    if (&other != this)
        text = other.text;
    dmsPassport* o = Owner();
    // The text is written back as it stands: what it names keeps its name while it is used, as for an
    // expression read from model text.
    if (o)
        o->SetLocked(true);
    dmsList* list = ArgumentList();
    if (!list && o) {
        list = dynamic_cast<dmsList*>(CreateModelObject(typecode::LIST, methodcode::DEFINE));
        if (!list)
            return;
        o->SetParam(0, list);
        if (dmsPassport* holder = o->GetOwner())
            holder->AddChild(list, true, true);
        list->ClearName(true);
        if (dmsObjectStore* store = dmsObjectStore::Current(); store && o->IsListed())
            store->objectList.InsertBefore(o, list);
    }
    const dmsList* source = other.ArgumentList();
    if (!list || !source || list == source)
        return;
    const int count = source->SlotCount();
    for (int p = 0; p < count; ++p)
        list->SetElement(p, source->GetParamRaw(p));
    // Operands of the old text that the new one no longer uses are let go.
    while (list->SlotCount() > count)
        list->SetParam(list->SlotCount() - 1, nullptr);
}

bool vdExpression::EvaluateListArgument(dmsObjList* list, const vdTreeExpr* /*node*/, Unit& out)
{
    std::vector<Unit> units;
    const int count = list ? list->ElementCount() : 0;
    for (int n = 1; n <= count; ++n) {
        dmsPassport* element = list->TargetElement(n);
        if (dmsBaseVariable* variable = AsVariable(element ? element->GetTarget() : nullptr))
            units.push_back(variable->VariableUnit());
    }
    if (units.empty())
        return false;
    for (std::size_t i = 1; i < units.size(); ++i) {
        if (!units[i].sameDimension(units[i - 1])) {
            logError(26, 86);
            return false;
        }
    }
    out = units.front();
    return true;
}
