// First forms of the value objects of the model language: plain values, flags, strings, lists,
// object lists, references, element references, comments and expression objects with their parse
// trees. They hold what the model text says; evaluation is added by the evaluator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"

// One node of an expression's parse tree. Leaves of operation 2 point into the expression's operand
// container by index; 4 is a formal argument by position; calls carry the function id.
struct vdTreeExpr {
    static constexpr int kMaxChildren = 5;

    std::int32_t op = 0;
    std::int32_t index = 0;
    std::int32_t childCount = 0;
    std::array<std::unique_ptr<vdTreeExpr>, kMaxChildren> child;

    static std::unique_ptr<vdTreeExpr> Leaf(std::int32_t op, std::int32_t index);
    static std::unique_ptr<vdTreeExpr> Node(std::int32_t op, std::unique_ptr<vdTreeExpr> a,
                                            std::unique_ptr<vdTreeExpr> b = nullptr,
                                            std::unique_ptr<vdTreeExpr> c = nullptr);
    // Appends a child; false when the node is full.
    bool Add(std::unique_ptr<vdTreeExpr> node);
    // A compact prefix form for diagnostics: leaves as "#index" (2), "$index" (4), operations as
    // "(op child ...)".
    std::string Describe() const;
};

// The expression part of an expression object: the tree and the text it was read from.
struct vdExpression {
    std::unique_ptr<vdTreeExpr> root;
    std::string text;
    void Clear()
    {
        root.reset();
        text.clear();
    }
};

// A number with its unit and the text it was written as (type 84, method 112).
class dmsValue : public dmsPassport {
public:
    explicit dmsValue(double value = 0.0);
    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }
    const Unit& GetUnitOfValue() const { return unit_; }
    void SetUnit(const Unit& unit) { unit_ = unit; }
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    std::string GetValueText() const override { return text_; }
    bool CarriedUnit(ModelUnit& out) const override
    {
        out = unit_;
        return true;
    }

private:
    double value_ = 0.0;
    Unit unit_;
    std::string text_;
};

// A flag value (type 1038, method 113).
class dmsFLAG : public dmsPassport, public dmsFlagHolder {
public:
    explicit dmsFLAG(std::int32_t flag);
    int FlagValue() const override { return flag_; }
    void SetFlag(std::int32_t flag) { flag_ = flag; }
    bool FlagEquals(int /*index*/, int value) override { return flag_ == value; }

private:
    std::int32_t flag_;
};

// A flag that refers to another flag object (type 1038, method 6 or 7).
class dmsRefFLAG : public dmsPassport, public dmsFlagHolder {
public:
    explicit dmsRefFLAG(int method = methodcode::REFERENCE);
    dmsPassport* GetTarget() override;
    int FlagValue() const override;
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

class dmsStringRef : public dmsString {
public:
    dmsStringRef();
    dmsPassport* GetTarget() override;
    std::string Text() const override;
};

// "stringClass( class name, library path )": parameter 0 the class name, 1 the library path.
class dmsStringClass : public dmsString {
public:
    dmsStringClass();
    std::string Text() const override;
};

// The text of a string object (through references); empty for anything else.
std::string StringTextOf(const dmsPassport* object);

// A plain list of objects (type 82): its elements are its parameters, in order.
class dmsList : public dmsPassport {
public:
    explicit dmsList(int method = methodcode::DEFINE);
    // Stores the element at position i, growing the list as needed.
    bool SetElement(int i, dmsPassport* element);
    int Size() const { return SlotCount(); }
};

// A list of model objects of one element type (type 1041); parameter 0 is its plain list.
class dmsObjList : public dmsPassport {
public:
    dmsObjList(int method, int slots);
    int GetTargetType() const override { return elementType_; }
    int ElementType() const { return elementType_; }
    void SetElementType(int type) { elementType_ = type; }
    // The element of number n (1-based), or null.
    dmsPassport* TargetElement(int n) const;
    int ElementCount() const;
    // Attaches another object list; false when it is this list or attached already.
    bool Attach(dmsPassport* other);
    const std::vector<dmsPassport*>& Attached() const { return attached_; }

private:
    int elementType_ = 1;
    std::vector<dmsPassport*> attached_;
};

// A reference object of a type (method 7): parameter 0 is the object referred to.
class dmsReference : public dmsPassport {
public:
    explicit dmsReference(int type);
    dmsPassport* GetTarget() override;
};

// A reference to an element of an object list (type 83, method 118): parameter 0 the list,
// parameter 1 the index object; the index text is kept for its reference text.
class dmsElementRef : public dmsPassport {
public:
    dmsElementRef();
    dmsPassport* GetTarget() override;
    std::string GetRefText() const override;
    void SetIndexText(std::string text) { indexText_ = std::move(text); }
    const std::string& IndexText() const { return indexText_; }

private:
    std::string indexText_;
};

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
// It keeps no unit of its own and is measured in the unit of its definition.
class dmsScalar : public dmsPassport {
public:
    dmsScalar() : dmsPassport(typecode::SCALAR, methodcode::DEFINE, 1, std::nullopt, nullptr) {}
    bool CarriedUnit(ModelUnit& out) const override;
};

// An expression object (method 115): parameter 0 is the operand container (a list), the tree refers
// to its elements. Type 1 (any) gives the expression type 85.
class dmsExpression : public dmsPassport {
public:
    explicit dmsExpression(int type);
    vdExpression expression;
    std::string GetValueText() const override { return expression.text; }
};

// A function defined by an expression of formal arguments (type 1020, method 5).
class dmsFuncExpression : public dmsPassport {
public:
    dmsFuncExpression();
    vdExpression expression;
    void SetArgumentUnits(std::vector<Unit> units) { argumentUnits_ = std::move(units); }
    const std::vector<Unit>& ArgumentUnits() const { return argumentUnits_; }
    std::string GetValueText() const override { return expression.text; }

private:
    std::vector<Unit> argumentUnits_;
};

// The number of arguments of a function object (through references): its argument units.
int FunctionArgumentCount(dmsPassport* function);

// The expression part of an expression or function object, or null.
vdExpression* ExpressionOf(dmsPassport* object);

// Adds the class descriptors of the value families (strings, object lists) to the dictionary's
// build; call before the dictionary is built.
void RegisterValueClasses();
