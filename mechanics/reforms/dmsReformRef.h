// dmsReformRef: a reform that stands for another reform given as its parameter 0 (written in model
// text by reference, so it has no keyword of its own).
#pragma once

#include "mechanics/reforms/dmsReform.h"

class dmsReformRef : public dmsReform {
public:
    static constexpr int kMethod = 7;

    dmsReformRef();
    // (22,5) when the referenced reform leads back to this one.
    bool Verify() override;
    void PerformedReforms(std::vector<dmsPassport*>& out) const override;
    // target := parameter 0 as a reform (a new parameter takes effect at the next fixation).
    bool Fixation() override;
    // The target's action; false without a target.
    bool Perform() override;

    dmsReform* Target() const { return target_; }

protected:
    // It acts through its target only.
    bool ActsOnMotion() const override { return false; }

private:
    dmsReform* target_ = nullptr;
};
