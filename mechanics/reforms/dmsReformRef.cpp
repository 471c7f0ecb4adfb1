/*
 * Forwards Perform to the target cached by Fixation, while Verify and PerformedReforms read
 * parameter 0 directly.
 */
#include "mechanics/reforms/dmsReformRef.h"

#include "base/MessageLog.h"

dmsReformRef::dmsReformRef() : dmsReform(kMethod, 1) {}

bool dmsReformRef::Fixation()
{
    // Null when the parameter is empty or no reform; Perform then returns false.
    target_ = dynamic_cast<dmsReform*>(GetParam(0));
    return true;
}

bool dmsReformRef::Perform() { return target_ && target_ != this && target_->Perform(); }

bool dmsReformRef::Verify()
{
    if (PerformsItself()) {
        logErrorArg(22, 5, FullName());
        return false;
    }
    return true;
}

void dmsReformRef::PerformedReforms(std::vector<dmsPassport*>& out) const
{
    out.clear();
    if (dmsPassport* target = GetParam(0))
        out.push_back(target);
}
