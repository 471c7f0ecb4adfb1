// First forms of the value objects of the model language: plain values, flags, strings, lists,
// object lists, references, element references, comments and expression objects with their parse
// trees. They hold what the model text says; evaluation is added by the evaluator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/MassInertia.h"
#include "base/Unit.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/expressions/vdTreeExpr.h"
#include "model/functions/dmsFunction.h"
#include "model/values/TreeResults.h"
#include "model/variables/dmsBaseVariable.h"

class dmsList;
class dmsObjList;

// A leaf of a derivative tree that stands for a subtree held elsewhere in the same set of derivative
// trees (its index counts into vdDerivativeTrees::shared): evaluated as that subtree, differentiated as it.
inline constexpr std::int32_t kSharedTreeNode = 95;

// The derivative trees of an expression and the subtrees they share. The rule of a function repeats its
// operand (cos(u) u' for sin(u)): a derivative refers to that operand by a shared leaf instead of a copy,
// and the derivative of each node by each argument is made once, so that the trees of deeply nested
// expressions grow with the expression and not with its size to the power of the order.
struct vdDerivativeTrees {
    // 5 of the first order, 15 of the second, 35 of the third.
    std::array<std::unique_ptr<vdTreeExpr>, 5 + 15 + 35> trees;
    // The differentiated tree, copied: the shared leaves never point into a tree that may change.
    std::unique_ptr<vdTreeExpr> source;
    // The derivatives of nodes, each made once and shared by every tree that needs it.
    std::vector<std::unique_ptr<vdTreeExpr>> parts;
    // What each shared leaf stands for, by its index, and the index of each shared subtree.
    std::vector<const vdTreeExpr*> shared;
    std::unordered_map<const vdTreeExpr*, std::int32_t> sharedIndex;
    // The derivative of a node by each argument, once made; null when the node has none.
    std::array<std::unordered_map<const vdTreeExpr*, const vdTreeExpr*>, 5> derivativeOf;
    // The value of each shared subtree in one evaluation, with the argument values it was taken at: a subtree
    // that several nodes refer to is evaluated once per evaluation and arguments, as a copy of it would give.
    struct SharedValue {
        std::uint64_t evaluation = 0;
        std::array<double, 5> arguments{};
        bool valid = false;
        double value = 0.0;
    };
    std::vector<SharedValue> values;
    // The evaluation under way (0: none), and how many have begun.
    std::uint64_t evaluation = 0;
    std::uint64_t evaluations = 0;
};

// The expression part of a model object: the parse tree, the derivative trees built from it, the
// text it was read from and the result of the last evaluation. The evaluator works on it.
struct vdExpression {
    // Derivative trees: 5 of the first order, 15 of the second, 35 of the third.
    static constexpr int kDerivativeTrees = 5 + 15 + 35;
    // What a top-level evaluation answers: whether the units could be deduced, and whether there is a
    // value.
    struct Answer {
        bool completed = false;
        bool valid = false;
    };

    // The validity, kind and value of the last evaluation (the mass-inertia part of a result is
    // handed to the caller and not kept).
    struct StoredResult {
        bool valid = true;
        std::int32_t kind = kTreeScalar;
        double value = 0.0;

        StoredResult& operator=(const dmsTreeResult& from)
        {
            valid = from.valid;
            kind = from.kind;
            value = from.value;
            return *this;
        }
    };

    StoredResult result;
    std::unique_ptr<vdTreeExpr> root;
    // The derivative trees, made on the first request for a derivative: most expressions are never
    // differentiated, so they carry only the pointer.
    std::unique_ptr<vdDerivativeTrees> derivatives;
    std::string text;
    // The model object that holds the expression; null for a bare expression.
    dmsPassport* owner = nullptr;

    vdExpression() = default;
    virtual ~vdExpression() = default;
    vdExpression(const vdExpression&) = delete;
    vdExpression& operator=(const vdExpression&) = delete;

    // Frees the parse tree and every derivative tree; the text stays.
    virtual void Clear();
    virtual dmsPassport* Owner() const { return owner; }
    // Parameter 0 of the owner, taken unresolved, when it is a plain list; null otherwise.
    dmsList* ArgumentList() const;
    static std::unique_ptr<vdTreeExpr> CloneTree(const vdTreeExpr* node);
    // Becomes a copy of other (an edited text parsed apart): its tree, its text and its operands, in
    // an argument list of this expression's own.
    void Assign(const vdExpression& other);

    // Evaluates node into out (made fresh first) with the five argument values (null: zeros); throws
    // MekvoraException after logging where the evaluation cannot go on.
    void EvaluateNode(const vdTreeExpr* node, dmsTreeResult& out, const double* arguments);
    // Deduces the kind and unit of node; logs and throws MekvoraException on a mismatch.
    void DeduceUnits(const vdTreeExpr* node, TreeUnits& out);
    // Deduces the unit of the root, then evaluates it into result.
    Answer CalcWithUnits(Unit& unit, double& value);
    // The same for an expression whose value is a set of mass-inertia characteristics.
    Answer CalcToResult(MassInertia& out);
    // Evaluates the whole tree into out; an evaluator failure makes out invalid.
    void TryEvaluate(dmsTreeResult& out);
    // The largest update level of the objects of the argument list; 0 for none.
    int UpdateLevel() const;
    // A new tree for the partial derivative of node by argument a; null when an operation in it has
    // no derivative.
    std::unique_ptr<vdTreeExpr> Differentiate(const vdTreeExpr* node, int argument) const;
    // The derivative of the given order by i >= j >= k at the five argument values x, from the cached
    // derivative trees (built on first request); false when it has no value. Evaluator failures
    // throw MekvoraException.
    bool EvaluateStored(const vdTreeExpr* node, int order, int i, int j, int k, const double* x, double& value);
    // How many derivatives of node are continuous (0 to 3).
    int SmoothnessOrder(const vdTreeExpr* node) const;
    // The full dotted name of the owner or of its first named user; empty when none is found.
    std::string OwnerName() const;
    // The object a leaf or call node refers to, resolved; null when there is none.
    dmsPassport* NodeObject(const vdTreeExpr* node) const;
    // The common unit of the variables of an object list, for the unit checks of the list built-ins
    // (node is the call); false, after (26,86), when their dimensions differ, and false without a message
    // for a list without variables (the callers check that first).
    static bool EvaluateListArgument(dmsObjList* list, const vdTreeExpr* node, Unit& out);
};

// A short text in place (up to 15 characters, as nearly every number of a model is written), a longer
// one in the heap: 16 bytes where a string takes 32.
class dmsShortText {
public:
    dmsShortText() = default;
    dmsShortText(const dmsShortText&) = delete;
    dmsShortText& operator=(const dmsShortText&) = delete;
    ~dmsShortText() { Release(); }

    std::string_view View() const
    {
        return IsHeap() ? std::string_view(heap_.data, heap_.size) : std::string_view(inline_, bytes_[15]);
    }
    bool empty() const { return View().empty(); }
    void Assign(std::string_view text);
    void clear() { Assign({}); }

private:
    static constexpr unsigned char kHeap = 0xFF;
    bool IsHeap() const { return bytes_[15] == kHeap; }
    void Release();

    struct Heap {
        char* data;
        std::uint32_t size;
    };
    union {
        char inline_[15];
        Heap heap_;
        unsigned char bytes_[16] = {};
    };
};

// A number with its unit and the text it was written as (type 84, method 112). The reader sets unit,
// number and text and then runs Update, which converts the number to SI once. A model holds very many
// of them (every number written in it is one), so a value keeps its unit as a reference to one kept
// copy of each unit used, which also carries the mark of a conversion still to be made.
class dmsValue : public dmsBaseVariable {
public:
    explicit dmsValue(double value = 0.0);
    using dmsBaseVariable::Value;
    double Value() const { return value_; }
    bool Value(double& out) override
    {
        out = value_;
        return true;
    }
    Unit VariableUnit() const override { return UnitOf(); }
    void SetVariableUnit(const Unit& unit) override { KeepUnit(unit, PendingConversion()); }
    // Stores a number; the text is emptied.
    void SetValue(double value);
    const Unit& GetUnitOfValue() const { return UnitOf(); }
    // The unit the next Update reads the number in.
    void SetUnit(const Unit& unit);
    std::string Text() const { return std::string(text_.View()); }
    void SetText(std::string_view text) { text_.Assign(text); }
    // A zero in unit u, internal and a child of owner, with its text generated.
    void InitZero(dmsPassport* owner, const Unit& u);
    // x already in SI; the text is generated ("INF" for an unbounded value), the object internal.
    void SetWithUnit(double x, const Unit& u, bool asReal, bool unbounded);
    static const char* InfinityText() { return "INF"; }

    bool Update() override { return Rebuild(); }
    // Converts the entered number to SI; a run without a unit set since the last one leaves the
    // value alone, so that checking a value twice never rescales it.
    bool Rebuild();
    std::string GetRefText() const override;
    std::string GetValueText() const override { return std::string(text_.View()); }
    bool MatchUnit(const Unit& expected) override;

private:
    static constexpr std::uintptr_t kPendingConversion = 1;
    const Unit& UnitOf() const { return *reinterpret_cast<const Unit*>(unitWord_ & ~kPendingConversion); }
    bool PendingConversion() const { return unitWord_ & kPendingConversion; }
    void SetPendingConversion(bool on)
    {
        unitWord_ = (unitWord_ & ~kPendingConversion) | (on ? kPendingConversion : 0);
    }
    // The unit becomes the kept copy equal to it; the conversion mark as given.
    void KeepUnit(const Unit& unit, bool pending);

    double value_ = 0.0;
    // The kept unit's address, its lowest bit the mark of a conversion still to be made.
    std::uintptr_t unitWord_ = 0;
    dmsShortText text_;
};

// A flag value (type 1038, method 113).
class dmsFLAG : public dmsPassport, public dmsFlagHolder {
public:
    explicit dmsFLAG(std::int32_t flag);
    int FlagValue() const override { return flag_; }
    void SetFlag(std::int32_t flag) { flag_ = flag; }
    bool FlagEquals(int /*index*/, int value) override { return flag_ == value; }
    bool Update() override { return Verify(); }
    // A flag that reaches an object's parameter through a reference flag must be a value that parameter
    // (or its key) allows; else (0,20). A flag used directly is checked where it is read.
    bool Verify() override;

private:
    std::int32_t flag_;
};

// A flag that refers to another flag object (type 1038, method 6 or 7).
class dmsRefFLAG : public dmsPassport, public dmsFlagHolder {
public:
    explicit dmsRefFLAG(int method = methodcode::REFERENCE);
    dmsPassport* GetTarget() override;
    int FlagValue() const override;
    bool Update() override { return Verify(); }
    // False, without a message, when parameter 0 holds no flag or (for a reference) is missing; a void
    // flag and a reference to a parameter not yet bound wait for their binding.
    bool Verify() override;
};

// Strings (type 1022): a text of its own, a reference to another string, or a class-and-library pair.
class dmsString : public dmsPassport {
public:
    using dmsPassport::dmsPassport;
    virtual std::string Text() const { return {}; }
};

class dmsStringDef : public dmsString {
public:
    explicit dmsStringDef(std::string text = {});
    std::string Text() const override { return text_; }
    // The model text has no escapes, so a double quote could never be written back: such a value is
    // refused with a message and the text stays as it was.
    bool SetText(std::string text);
    std::string GetValueText() const override { return text_; }

private:
    std::string text_;
};

// The literal text made for the "void" method: a literal string under the method of the literal.
class dmsStringFile : public dmsStringDef {
public:
    dmsStringFile() = default;
};

class dmsStringRef : public dmsString {
public:
    dmsStringRef();
    dmsPassport* GetTarget() override;
    // The text of the string at the end of the chain of references; empty for a cycle.
    std::string Text() const override;
    bool Update() override { return Verify(); }
    // Reports a chain of references that comes back to itself (5,108).
    bool Verify() override;

private:
    // The object at the end of the chain of references; null when the chain is empty or a cycle,
    // which is then given in chain (from this string to the object met twice).
    const dmsPassport* ChainEnd(std::vector<const dmsPassport*>* chain) const;
};

// "concat( list of strings )": the texts of the strings of parameter 0, an object list, one after another.
class dmsStringCat : public dmsString {
public:
    dmsStringCat();
    std::string Text() const override { return text_; }
    bool Update() override { return Verify(); }
    // Joins the texts; an element that is no string fails with (16,73) and the previous text stays.
    bool Verify() override;

private:
    std::string text_;
};

// "stringClass( class name, library path )": parameter 0 the class name, 1 the library path.
class dmsStringClass : public dmsString {
public:
    dmsStringClass();
    // The model file's name: an assembly given the string reads that file.
    std::string Text() const override;
    // The model file must name the class in its header: (5,107) for an empty class name, (5,104) for a
    // file that cannot be read, (5,105) for another class. False without a message when a parameter is
    // missing.
    bool Verify() override;
    // Updating the object checks the model file again.
    bool Update() override { return Verify(); }
};

// The text of a string object (through references); empty for anything else.
std::string StringTextOf(const dmsPassport* object);

// A plain list of objects (type 82): its elements are its parameters, in order.
class dmsList : public dmsPassport {
public:
    explicit dmsList(int method = methodcode::DEFINE, int expectedType = typecode::ANY);
    // Stores the element at position i, growing the list as needed.
    bool SetElement(int i, dmsPassport* element);
    int Size() const { return SlotCount(); }

    // The element type the list is expected to hold, from the parameter of its first user that holds it
    // (or of the object it is being composed for); ANY when not known. Fixed once known while the model
    // is fixed; asked again at every request in the design state.
    int ExpectedElementType();
    // The object and parameter the list is being composed for in the desktop window.
    void SetComposing(dmsPassport* user, int index)
    {
        composingUser_ = user;
        composingIndex_ = index;
    }
    // How many items the list yields: nested lists count their items, object lists their elements, an
    // empty slot and any other item 1.
    long long ItemCount() const;
    // Removes every item.
    void ClearParameters();
    // The largest update level of the items (0 for none), kept as the list's own.
    void ComputeUpdateLevel();
    int UpdateLevel() const override { return updateLevel_; }
    bool Verify() override
    {
        ComputeUpdateLevel();
        return true;
    }

private:
    int updateLevel_ = 0;
    int expectedType_ = typecode::ANY;
    dmsPassport* composingUser_ = nullptr;
    int composingIndex_ = -1;
};

// A list of model objects of one element type (type 1041); parameter 0 is its plain list.
class dmsObjList : public dmsPassport {
public:
    dmsObjList(int method, int slots);
    // Releases the element-wise fixation (unless the whole model is going).
    ~dmsObjList() override;
    int GetTargetType() const override { return elementType_; }
    int ElementType() const { return elementType_; }
    void SetElementType(int type) { elementType_ = type; }
    // The element of number n (1-based), or null.
    dmsPassport* TargetElement(int n) const;
    int ElementCount() const;
    // Attaches another object list; false when it is this list or attached already.
    bool Attach(dmsPassport* other);
    const std::vector<dmsPassport*>& Attached() const { return attached_; }

    // The elements a list kind stores itself instead of reading them from parameter 0 (generated and
    // computed lists): once stored, element access and the count answer from them.
    const std::vector<dmsPassport*>& StoredElements() const { return elements_; }
    bool StoresElements() const { return storesElements_; }
    // An object being deleted leaves the stored elements and their targets (its place stays, empty,
    // until the list is built again), so that nothing reaches it through the list.
    void ForgetElement(const dmsPassport* object);

    // Whether every element is of a kind compatible with type t (an empty list is); otherwise false,
    // with (16,13) naming the user u and the type's keyword when report is set.
    bool CheckElementTypes(int t, bool report, const dmsPassport* u) const;

    // Element-wise fixation: this list of bodies takes element i of l on its body i. Refused, with
    // nothing fixed, for lists of different lengths, a list of bodies that is itself fixed element-wise,
    // a target that is no body, a list l fixed already or an element that can not be fixed; a body
    // that refuses element i leaves every element free again.
    bool FixElementwise(dmsObjList* l);
    // Ends the element-wise fixation this list takes part in, from either side.
    void ReleaseElementwise();
    // After a check that rebuilt this list (targets: what its elements stood for before), a list
    // fixed element by element takes its old elements off their bodies and fixes its new ones, and a
    // list of bodies fixes its lists anew on its new bodies. False when that is refused: the lists
    // concerned are then free.
    bool RefixElementwise(const std::vector<dmsPassport*>& targets);
    // What the elements stand for, in order (for RefixElementwise).
    std::vector<dmsPassport*> ElementTargets() const;
    enum class Elementwise { None, Bodies, Fixed };
    Elementwise ElementwiseState() const { return elementwise_; }
    // The lists fixed element-wise onto this list of bodies.
    const std::vector<dmsObjList*>& ElementwiseLists() const { return fixedLists_; }
    // The list of bodies this list is fixed onto, and the alias the fixing statement named it by.
    dmsObjList* ElementwiseBodies() const { return bodies_; }
    dmsPassport* ElementwiseAlias() const { return fixedAlias_; }
    void SetElementwiseAlias(dmsPassport* alias) { fixedAlias_ = alias; }

protected:
    // Puts the list in the stored-elements mode; the elements are kept in order, their targets taken.
    void StoreElements(std::vector<dmsPassport*> elements);
    // Appends one element to the stored ones, with its target: a list that makes its elements one after
    // the other shows those made so far to the texts of the next ones.
    void AppendStoredElement(dmsPassport* element);

private:
    // This list, fixed element by element, leaves its list of bodies and is free; its parts stay where
    // they are.
    void LeaveBodies();

    int elementType_ = 1;
    std::vector<dmsPassport*> attached_;
    bool storesElements_ = false;
    std::vector<dmsPassport*> elements_;
    std::vector<dmsPassport*> targets_;
    Elementwise elementwise_ = Elementwise::None;
    std::vector<dmsObjList*> fixedLists_;
    dmsObjList* bodies_ = nullptr;
    dmsPassport* fixedAlias_ = nullptr;
};

// A reference object of a type (method 7): parameter 0 is the object referred to.
class dmsReference : public dmsPassport {
public:
    explicit dmsReference(int type);
    dmsPassport* GetTarget() override;
    bool Verify() override;
};

// A reference to an element of an object list (type 83, method 118): parameter 0 the list,
// parameter 1 the index object; the index text is kept for its reference text. The index is rounded
// half up to an element number.
class dmsElementRef : public dmsPassport {
public:
    dmsElementRef();
    dmsPassport* GetTarget() override;
    std::string GetRefText() const override;
    void SetIndexText(std::string text) { indexText_ = std::move(text); }
    const std::string& IndexText() const { return indexText_; }
    bool Update() override { return Verify(); }
    // Checks the index: a dimensionless variable (16,67) that does not depend on the mechanism (16,68),
    // with a value (16,69) naming an element of the list (16,70; the reference then has no element).
    bool Verify() override;
    int UpdateLevel() const override { return updateLevel_; }
    // The element referred to (as stored in the list), or null.
    dmsPassport* Element() const;
    // The 0-based element index of the last check; -1 when unresolved.
    int ElementIndex() const { return index_; }
    // While the list it refers to is being unbound the index is parked (the reference has no element)
    // and given back when the unbinding is undone.
    void ParkIndex()
    {
        savedIndex_ = index_;
        index_ = -1;
    }
    void RestoreParkedIndex() { index_ = savedIndex_; }

private:
    std::string indexText_;
    int index_ = -1;
    int savedIndex_ = -1;
    int updateLevel_ = 0;
};

// The name the list-element reference goes by in the model language's vocabulary.
using dmsRefToListElem = dmsElementRef;

// A comment of the model text (type 81, method 6), kept with its opening characters.
class dmsComment : public dmsPassport {
public:
    explicit dmsComment(std::string text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The placeholder of an object that the model text names but that could not be made (type 3,
// method 2, no parameters).
class dmsUndefedObject : public dmsPassport {
public:
    dmsUndefedObject() : dmsPassport(3, 2, 0, std::nullopt, nullptr) {}
};

// A scalar defined by a value or an expression (type 1021, method 5): parameter 0 is the definition.
// It keeps no unit of its own and is measured, and valued, as its definition is.
class dmsScalar : public dmsBaseVariable, public VariedScalar {
public:
    dmsScalar() : dmsBaseVariable(typecode::SCALAR, methodcode::DEFINE, 1, std::nullopt, nullptr) {}
    bool CarriedUnit(ModelUnit& out) const override;
    Unit VariableUnit() const override;
    bool Value(double& out) override;
    int UpdateLevel() const override;
    bool Update() override { return Verify(); }
    // A definition that depends on the state of the mechanism is refused (26,98).
    bool Verify() override;

    // Only a scalar defined by a number is varied; the number is set in SI and its text dropped (the
    // scalar itself keeps no value).
    bool CanBeVaried() const override;
    double CurrentScalarValue() const override;
    void SetValue(double value) override;

private:
    dmsBaseVariable* Definition() const;
};

// An expression object (method 115): a variable whose value is its expression; parameter 0 is the
// operand container (a list) the tree refers to, or the one variable it stands for. Type 1 (any)
// gives the expression type 85.
class dmsExpression : public dmsStoredVariable {
public:
    explicit dmsExpression(int type);
    vdExpression expression;
    std::string GetValueText() const override { return expression.text; }
    std::string GetRefText() const override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    int UpdateLevel() const override { return updateLevel_; }

private:
    int updateLevel_ = 0;
};

// A function defined by an expression of up to five formal arguments (type 1020, method 5).
class dmsFuncExpression : public dmsFunction {
public:
    dmsFuncExpression();
    vdExpression expression;
    void SetArgumentUnits(std::vector<Unit> units) { argumentUnits_ = std::move(units); }
    std::string GetValueText() const override { return expression.text; }
    // Whether every declared argument occurs in the tree; the marks of the ones that do are kept.
    bool UsesAllArguments();
    const std::vector<bool>& UsedArguments() const { return usedArguments_; }

    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override { return smoothness_; }
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                     double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;

private:
    // Logs the failure of a derivative of the given order by the ordered indices.
    void ReportDerivative(int code, std::initializer_list<unsigned> indices, double x0, double x1, double x2, double x3,
                          double x4);
    int smoothness_ = 0;
    std::vector<bool> usedArguments_;
};

// The number of arguments of a function object (through references): its argument units.
int FunctionArgumentCount(dmsPassport* function);

// The expression part of an expression or function object, or null.
vdExpression* ExpressionOf(dmsPassport* object);

// Adds the class descriptors of the value families (strings, object lists, colours, scalars) to the
// dictionary's build and their makers to the object factory; call before the dictionary is built.
void RegisterValueClasses();

// Adds the makers of the string and flag classes to the object factory.
void RegisterStringAndFlagMakers();
