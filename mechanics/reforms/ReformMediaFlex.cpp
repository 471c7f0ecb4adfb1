/*
 * Switches jets on or off and freezes or unfreezes flexible bodies, a whole list at a time. Accept
 * turns away elements of the wrong kind; Perform casts the live elements again and applies the
 * direction fixed at construction. Jets end in a broadcast for the list, flexible bodies in a
 * rebuild.
 */
#include "mechanics/reforms/ReformMediaFlex.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "mechanics/reforms/ReformTargets.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsCodes.h"

// ---- media ----

dmsMediumsSwitch::dmsMediumsSwitch(int method, bool on) : dmsListReform(method, dmsType::MEDIUM), on_(on) {}

bool dmsMediumsSwitch::Accept(dmsPassport* element)
{
    if (dynamic_cast<Mekvora::Medium::Jet*>(element))
        return true;
    logErrorArg(36, 32, FullName());
    return false;
}

bool dmsMediumsSwitch::Perform()
{
    // A jet listed twice is switched once, and the list has been read through before any jet
    // changes state.
    std::vector<Mekvora::Medium::Jet*> jets;
    for (dmsPassport* element : LiveElements())
        if (auto* jet = dynamic_cast<Mekvora::Medium::Jet*>(element))
            if (std::find(jets.begin(), jets.end(), jet) == jets.end())
                jets.push_back(jet);
    for (Mekvora::Medium::Jet* jet : jets)
        jet->SetActive(on_);
    BroadcastApplied(ListObject());
    return true;
}

// ---- flexible bodies ----

dmsFlexBodiesFreezing::dmsFlexBodiesFreezing(int method, bool freeze)
    : dmsListReform(method, dmsType::FLEX_BODY), freeze_(freeze)
{
}

bool dmsFlexBodiesFreezing::Accept(dmsPassport* element)
{
    // The FLEX_BODY type alone is not enough: the element must also have the interface that
    // SetFrozen belongs to.
    if (dynamic_cast<FreezableFlexBody*>(element))
        return true;
    logErrorArg(22, 5, FullName());
    return false;
}

bool dmsFlexBodiesFreezing::Perform()
{
    bool changed = false;
    for (dmsPassport* element : LiveElements())
        if (auto* body = dynamic_cast<FreezableFlexBody*>(element)) {
            body->SetFrozen(freeze_);
            changed = true;
        }
    // One rebuild serves the whole list, and none is asked when no live element can be frozen. A
    // body already in the wanted state still counts as changed.
    if (changed)
        RequestRebuild();
    return true;
}

namespace {

// Code and direction are template arguments, so each pair gives a function without parameters that
// can be registered as a constructor.
template <int Method, bool On>
dmsPassport* MakeMediums()
{
    return new dmsMediumsSwitch(Method, On);
}

template <int Method, bool Freeze>
dmsPassport* MakeFreezing()
{
    return new dmsFlexBodiesFreezing(Method, Freeze);
}

}  // namespace

void InstallMediaFlexReforms()
{
    SetReformConstructor(dmsMethod::MEDIUMs_ON, &MakeMediums<dmsMethod::MEDIUMs_ON, true>);
    SetReformConstructor(dmsMethod::MEDIUMs_OFF, &MakeMediums<dmsMethod::MEDIUMs_OFF, false>);
    SetReformConstructor(dmsMethod::FLEX_BODIES_FREEZE, &MakeFreezing<dmsMethod::FLEX_BODIES_FREEZE, true>);
    SetReformConstructor(dmsMethod::FLEX_BODIES_UNFREEZE, &MakeFreezing<dmsMethod::FLEX_BODIES_UNFREEZE, false>);
}
