/*
 * Stops the run, performs a list of reforms or moves the model time forward, and registers the
 * constructors of the reform family. The complex reform collects its members in Verify, drops the
 * deleted ones in Perform and performs the rest in list order; a member may itself be complex.
 * InstallReformClasses also calls the installers of the other groups of reforms.
 */
#include "mechanics/reforms/ReformClasses.h"

#include <vector>

#include "base/MessageLog.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/reforms/ReformBodies.h"
#include "mechanics/reforms/ReformSensors.h"
#include "mechanics/reforms/ReformUserLibrary.h"
#include "mechanics/reforms/ReformSwitches.h"
#include "mechanics/reforms/ReformViews.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "model/commands/RunServices.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

// ---- stop ----

dmsReformStop::dmsReformStop() : dmsReform(dmsMethod::REFORM_STOP, 0) {}

bool dmsReformStop::Perform()
{
    RequestStop();
    return true;
}

// ---- complex ----

dmsReformComplex::dmsReformComplex() : dmsReform(dmsMethod::COMPLEX_REFORM, 1) {}

// Gives the targets of the list's elements, so an element that refers to a reform counts as that
// reform; empty elements are skipped.
void dmsReformComplex::PerformedReforms(std::vector<dmsPassport*>& out) const
{
    out.clear();
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 0, elements);
    for (dmsPassport* element : elements)
        if (element)
            out.push_back(element->GetTarget());
}

bool dmsReformComplex::Verify()
{
    if (!functionsupport::CheckElementTypes(this, 0, dmsType::REFORM))
        return false;
    // Perform recurses through the members, so a list that leads back here would never end; it is
    // refused before any member is stored.
    if (PerformsItself()) {
        logErrorArg(22, 5, FullName());
        return false;
    }
    std::vector<dmsPassport*> elements;
    PerformedReforms(elements);
    reforms_.clear();
    for (dmsPassport* element : elements)
        if (auto* reform = dynamic_cast<dmsReform*>(element))
            reforms_.push_back(reform);
    return true;
}

bool dmsReformComplex::Perform()
{
    // A member deleted since the check is left out (its list may still name it): only its address is
    // looked at.
    if (const dmsObjectStore* store = dmsObjectStore::Current())
        std::erase_if(reforms_, [store](const dmsReform* reform) { return !store->dependencyGraph.IsLive(reform); });
    // Members before a failing one stay performed; those after it are not reached.
    for (dmsReform* reform : reforms_)
        if (!reform->Perform())
            return false;
    return true;
}

// ---- changeTime ----

dmsChangeTime::dmsChangeTime() : dmsReform(dmsMethod::CHANGE_TIME, 1) {}

bool dmsChangeTime::Verify()
{
    dmsBaseVariable* value = AsVariable(GetParam(0));
    if (!value || !value->MatchUnit(forceparams::UnitOf("[s]"))) {
        logErrorArg(22, 9, FullName());
        return false;
    }
    double t = 0;
    // The small tolerance lets -1e-9 pass, while -0.001 is refused. A value that cannot be read
    // yet passes here, and Perform fails if it still cannot be read then.
    if (value->CurrentValue(t) && t < -1e-8) {
        logErrorArg(22, 10, FullName());
        return false;
    }
    return true;
}

bool dmsChangeTime::Perform()
{
    dmsBaseVariable* value = AsVariable(GetParam(0));
    double t = 0;
    if (!value || !value->CurrentValue(t))
        return false;
    // Time may stand still but not go back: at 2 s, a value of 2 is taken and 1.5 is refused.
    if (t < currentModelTime) {
        logErrorArg(22, 11, FullName());
        return false;
    }
    // The new time is written first, so whatever the level mark and the status update lead to
    // reads it.
    currentModelTime = t;
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->MarkLevelChanged(1);
    CurrentRunServices().UpdateRunStatus();
    return true;
}

void InstallReformClasses()
{
    SetReformConstructor(dmsMethod::REFORM_STOP, &Make<dmsReformStop>);
    SetReformConstructor(dmsMethod::COMPLEX_REFORM, &Make<dmsReformComplex>);
    SetReformConstructor(dmsMethod::CHANGE_TIME, &Make<dmsChangeTime>);
    InstallSwitchingReforms();
    InstallBodyReforms();
    InstallViewReforms();
    InstallSensorReforms();
    InstallUserLibraryReform();
}
