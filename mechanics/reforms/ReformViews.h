// Reforms that change what the model shows (visibility of objects, colour of bodies) and the values
// of integral sensors, and the reforms whose objects this version does not build yet.
#pragma once

#include "mechanics/reforms/ReformSwitches.h"
#include "model/core/Semantic.h"

// "show" / "hide": every element must be drawable ((22,12) otherwise). Perform sets the visibility of
// each element that does not have it yet; after the run each element takes its own visibility again.
class dmsVisibleReform : public dmsListReform {
public:
    dmsVisibleReform(int method, bool show);
    bool Perform() override;
    void ReleaseFixation() override;

protected:
    bool Accept(dmsPassport* element) override;
    // What is shown only.
    bool ActsOnMotion() const override { return false; }

private:
    bool show_;
};

// "changeColor": the colour of the listed bodies; after the run each takes its own colour again.
class dmsChangeColor : public dmsListReform, public Mekvora::Semantic<dmsChangeColor> {
public:
    dmsChangeColor();
    bool Perform() override;
    void ReleaseFixation() override;

protected:
    // What is shown only.
    bool ActsOnMotion() const override { return false; }
};

// "integralsNull": every value of the listed integral sensors := 0 ((22,0) for another sensor).
class dmsReformIntegralsNull : public dmsListReform, public Mekvora::Semantic<dmsReformIntegralsNull> {
public:
    dmsReformIntegralsNull();
    bool Perform() override;

protected:
    bool Accept(dmsPassport* element) override;
};

// A reform of a kind this version does not build: it says so at Verify and never
// performs.
class dmsReformNotBuilt : public dmsReform {
public:
    explicit dmsReformNotBuilt(int method) : dmsReform(method, 1) {}
    bool Verify() override;
    bool Perform() override;
};

void InstallViewReforms();
