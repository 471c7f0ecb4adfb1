// The reforms that switch jet media on and off ("mediumOn", "mediumOff") and freeze or release the
// deformation of flexible bodies ("flexBodiesFreeze", "flexBodiesUnFreeze").
#pragma once

#include "mechanics/reforms/ReformSwitches.h"
#include "model/core/Semantic.h"

// Every element must be a jet medium, else (36,32); a jet listed twice is switched once. The solver
// model stays as it is.
class dmsMediumsSwitch : public dmsListReform {
public:
    dmsMediumsSwitch(int method, bool on);
    bool Perform() override;

protected:
    bool Accept(dmsPassport* element) override;

private:
    bool on_;
};

// Every element must be a flexible body that can be frozen, else (22,5). Freezing changes the
// equations: the solver model is rebuilt.
class dmsFlexBodiesFreezing : public dmsListReform {
public:
    dmsFlexBodiesFreezing(int method, bool freeze);
    bool Perform() override;

protected:
    bool Accept(dmsPassport* element) override;

private:
    bool freeze_;
};

// Registers the four reforms' constructors.
void InstallMediaFlexReforms();
