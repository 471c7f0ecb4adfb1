// The enumerated list "list" (method 5): the objects written in its literal list, in order, nested
// object lists flattened into it. Each element is an internal alias "[i]" standing for its item; the
// list keeps a "size" member. A list may be fixed on a body, which fixes its elements through it.
#pragma once

#include <functional>
#include <vector>

#include "model/core/IFixable.h"
#include "model/lists/SelectionLists.h"

class dmsList;

class dmsEnumList : public dmsSelectionList, public IFixable {
public:
    explicit dmsEnumList(int elementType = 1);
    ~dmsEnumList() override;

    // Builds the elements from the literal list in parameter 0 (key "objType" the element type flag);
    // a failure keeps the elements the list had.
    bool Verify() override;
    // Opens the list's own dialog and answers at once.
    bool Edit() override;
    // The type fixed by "objType", else the type the first item gives, else that of the first element.
    int GetTargetType() const override;
    int UpdateLevel() const override { return updateLevel_; }
    // Binds a formal list parameter of a sub-model to a list of the calling model (and its "size" to
    // that list's "size"); unbinding with no partner. A refused binding leaves the list unbound.
    bool BindTo(dmsPassport* partner, bool verify, bool force) override;

    // False when the list has elements and the type differs from the one it has.
    bool SetElementType(int type);
    // The items themselves become the elements, without aliases (lists that dialogs build).
    void SetDirectElements() { wrap_ = false; }
    bool WrapsElements() const { return wrap_; }

    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return nullptr; }
    const dmsImage* Image() const override { return nullptr; }
    // Only when the list is free and every element can be fixed.
    bool CanBeFixed() const override;
    // Elements without a fixable part are passed over.
    void ForEachFixable(const std::function<void(IFixable*)>& function) override;
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override;
    void OnFixationChanged() override;
    // Frees every element's fixable part from the list's body.
    void DetachElements();

private:
    bool Build();
    // Unbinding: "size" and the list go free; element references to the list park their indices and
    // get them back when the check after the unbinding fails.
    bool Unbind(dmsPassport* size, bool verify, bool force);
    // Flattens the items of lt into the objects the elements will stand for; false after (16,96) or
    // (35,19).
    bool CollectItems(dmsList* lt, int t, int& c, std::vector<dmsPassport*>& items);
    bool ElementInUse(const dmsPassport* element) const;
    void SetElementsFixation(dmsPassport* toBody, IFixable* toParent);

    bool wrap_ = true;
    int updateLevel_ = 0;
};
