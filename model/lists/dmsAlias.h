// Another name for an object (type 1040): everything asked of the alias is answered by the object in
// its parameter 0. Lists name their elements through internal aliases; a model may declare its own.
#pragma once

#include "model/core/dmsPassport.h"

class dmsAlias : public dmsPassport {
public:
    dmsAlias();
    bool Update() override { return Verify(); }
    // Follows parameter 0; refuses (5,85) a declared alias of an unnamed object and (16,94) a change of
    // kind that the alias's users cannot take. A failed check keeps the previous target.
    bool Verify() override;
    int GetTargetType() const override;
    int UpdateLevel() const override { return updateLevel_; }
    int RememberedType() const { return rememberedType_; }

private:
    bool Resolve();

    int rememberedType_ = 1;
    int updateLevel_ = 0;
};

// Registers the maker of aliases (the dictionary keeps their descriptor).
void RegisterAliasFamily();
