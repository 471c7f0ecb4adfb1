// Another name for an object (type 1040): everything asked of the alias is answered by the object in
// its parameter 0. Lists name their elements through internal aliases; a model may declare its own.
#pragma once

#include <functional>
#include <vector>

#include "model/core/IFixable.h"
#include "model/core/dmsPassport.h"

class dmsAlias : public dmsPassport, public IFixable {
public:
    dmsAlias();
    ~dmsAlias() override;
    bool Update() override { return Verify(); }
    // Follows parameter 0; refuses (5,85) a declared alias of an unnamed object and (16,94) a change of
    // kind that the alias's users cannot take. A failed check keeps the previous target.
    bool Verify() override;
    int GetTargetType() const override;
    int UpdateLevel() const override { return updateLevel_; }
    int RememberedType() const { return rememberedType_; }

    // Fixing the alias on a body fixes what it stands for; a target without a fixable part is passed
    // over.
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override;
    const dmsImage* Image() const override { return const_cast<dmsAlias*>(this)->Image(); }
    bool CanBeFixed() const override;
    void ForEachFixable(const std::function<void(IFixable*)>& function) override;
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override;
    void OnFixationChanged() override;

private:
    bool Resolve();
    // The fixable part of the object the alias stands for; null when it has none.
    IFixable* TargetPart() const;
    void FixTarget(dmsPassport* toBody, IFixable* toParent);

    int rememberedType_ = 1;
    int updateLevel_ = 0;
};

// Registers the maker of aliases (the dictionary keeps their descriptor).
void RegisterAliasFamily();
