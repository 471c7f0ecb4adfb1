// A group ("group", type 1027): existing model objects gathered under one name, so that they are
// drawn, highlighted and fixed on a body together. Any objects may be members; the group never owns
// them.
#pragma once

#include <vector>

#include "model/core/IFixable.h"
#include "model/values/dmsImage.h"

class dmsGroup : public dmsImage, public IFixable {
public:
    dmsGroup();
    ~dmsGroup() override;
    // Takes the members anew from the literal list in parameter 0 (a wrapper stands for its object);
    // members of a group fixed on a body are released first and fixed through the group again after.
    bool Verify() override;
    bool Update() override { return Verify(); }
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    dmsImage* AsImage() override { return this; }
    const std::vector<dmsPassport*>& Members() const { return members_; }

    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return this; }
    const dmsImage* Image() const override { return this; }
    // Only when every member can be fixed (a member without a fixable part cannot).
    bool CanBeFixed() const override;
    void ForEachFixable(const std::function<void(IFixable*)>& function) override;
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override;
    void OnFixationChanged() override;

private:
    void SetMembersFixation(dmsPassport* toBody, IFixable* toParent);

    dmsPassport* literalList_ = nullptr;
    std::vector<dmsPassport*> members_;
};

// Registers the descriptor of "group" and its maker (before BuildDictionary).
void RegisterGroupFamily();
