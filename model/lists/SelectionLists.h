// The lists that take their elements from the model: "listTypeA", every named object of one type in an
// assembly, and "listT", one object per element number read from a method text. Both name their
// elements "[i]" and keep a "size" member.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/core/DrawServices.h"
#include "model/lists/GeneratedList.h"

class dmsBoolObj;

// The element type named by the object-type flag in parameter k of list: FORCE for "force:", 1 (any)
// for "undefType:", an absent parameter, a parameter that is no flag or a keyword no type has.
int ElementTypeFromFlag(const dmsPassport* list, int k);

// The element types a start list may supply: values, expressions, scalars, sensors, points, vectors
// and nodes.
bool IsStartListType(int type);

// The element-placing steps the selection kinds share, their check frame and their drawing: a list
// drawn highlights the drawings of its elements.
class dmsSelectionList : public dmsGeneratedList, public DrawableHolder {
public:
    dmsSelectionList(int method, int slots);
    ~dmsSelectionList() override;
    // Drops the drawing, checks the list again and, unless it is bound to another list, draws it anew
    // (registered with the current workbench).
    bool Update() override;

protected:
    // The kinds' shared check: the kind's build, then the element-wise fixation carried over to the
    // new elements, then the drawing re-registered with the current workbench (keeping its highlight).
    bool CheckFrame(const std::function<bool()>& build);
    // An internal alias of target named "[i + 1]", a child of the list placed after `after` in the
    // model's object list (appended when null); null, after deleting it, when its check fails.
    dmsPassport* MakeAlias(dmsPassport* target, std::size_t i, dmsPassport* after);
    // Names an object the list made "[i + 1]" and makes it an internal child of the list.
    void AdoptElement(dmsPassport* element, std::size_t i);
    // Deletes every stored element with what the list made for it; the element vector is emptied.
    void DeleteElements();
    // Whether any stored element is used by an object outside the list.
    bool ElementsInUse() const;
    // Stores the elements and refreshes "size".
    void Finish(std::vector<dmsPassport*> elements);
    // Shows the elements made since position from among the stored ones, while a build goes on.
    void ShowMade(const std::vector<dmsPassport*>& elements, std::size_t from);
};

// "listTypeA" (method 117): parameter 0 the assembly, 1 the object-type flag, 2 "subAssembly".
// Rebuilt from scratch on every check: the named objects of exactly that type, in model order.
class dmsAssemblyObjectList : public dmsSelectionList {
public:
    dmsAssemblyObjectList();
    bool Verify() override;
    int GetTargetType() const override { return ElementTypeFromFlag(this, 1); }

private:
    bool Build();
};

// "listT" (method 119): parameter 0 the element-type flag, 1 the method text, 2 the size N, key
// "criterion" a condition of the element number, key "startList" the first elements. Each element
// number k = 1 .. N is read from the method text with "~" standing for k.
class dmsTypeList : public dmsSelectionList {
public:
    dmsTypeList();
    ~dmsTypeList() override;
    bool Verify() override;
    int GetTargetType() const override;

    // One object of type t read from text with k as the element number; null when none (reported).
    dmsPassport* ParseElementText(int t, const std::string& text, std::int32_t k);

private:
    bool Build();
    // Appends the elements of the start list as aliases (at most limit); false after a message.
    bool AddStartList(int t, std::vector<dmsPassport*>& elements, std::size_t limit);
    // Evaluates the criterion for element number k through its criterion object (made on first need);
    // false (reported) when it has no value.
    bool Criterion(const std::string& text, std::int32_t k, bool& holds);
    // Whether a criterion object handed its check on to this list: an object its text names changed.
    bool CriterionReentered() const;
    // Evaluates the criterion for every number again: elements of numbers now left out go, the kept
    // ones move up and keep their objects, numbers now taken get new elements. Refused (5,58), with
    // nothing changed, when an element that would go or move is used by an object outside the list.
    bool CriterionPass(int t, const std::string& s, const std::string& c, std::int64_t n);
    // Only the start list changed: its elements take the first places. A start list longer than the
    // one before replaces as many generated elements and keeps the rest; otherwise the elements after
    // it are generated again. Refused (5,58) while an element is held by an object other than an
    // element reference or a literal list.
    bool StartListUpdate(int t, const std::string& s, std::int64_t n);
    // Deletes the criterion objects of the numbers past n.
    void DropCriteria(std::size_t n);
    // Turns the object read for number k into element(s) appended to elements; false (reported).
    bool PlaceElement(dmsPassport* x, int t, const std::string& text, std::vector<dmsPassport*>& elements);
    // After a successful build: the hidden literal list (an internal child of this list, held in a
    // slot of its own beyond the written parameters, so that this list is its user) is filled anew
    // with every object a child of the list takes as a parameter that lies outside the list. A change
    // or the deletion of such an object reaches this list through it.
    void KeepOutsideObjects();

public:
    // The slot of the hidden literal list, and the list itself (null before the first build).
    static constexpr int kOutsideObjectsSlot = 5;
    dmsList* OutsideObjects() const;

private:
    int elementType_ = 1;
    std::string methodText_;
    std::string criterionText_;
    std::int64_t count_ = -1;
    dmsPassport* startList_ = nullptr;
    int startCount_ = 0;
    bool building_ = false;
    // Per element number (from 1), the object evaluating the criterion and how many elements were made
    // for the number (0 where the criterion left it out).
    std::vector<dmsBoolObj*> criteria_;
    std::vector<std::size_t> madeCounts_;
};
