// dmsShell: the wrapper that stands for an object reached through an alias or a sub-model and
// re-resolves it by name in its container when verified.
#pragma once

#include <string>

#include "model/core/IFixable.h"
#include "model/core/dmsPassport.h"

class dmsShell : public dmsPassport, public IFixable {
public:
    dmsShell(dmsPassport* container, dmsPassport* referent, std::string text);
    ~dmsShell() override = default;

    bool IsUnnamed() const override { return false; }
    bool Update() override { return Verify(); }
    bool Verify() override;
    dmsPassport* CastTo(int typeCode) override;
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }

    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return nullptr; }
    const dmsImage* Image() const override { return nullptr; }
    bool CanBeFixed() const override;
    void ForEachFixable(const std::function<void(IFixable*)>& function) override;
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override;
    void OnFixationChanged() override;

    const std::string& DisplayText() const { return displayText_; }
    dmsPassport* LastContainer() const { return lastContainer_; }

private:
    dmsPassport* lastContainer_ = nullptr;
    std::string displayText_;
};
