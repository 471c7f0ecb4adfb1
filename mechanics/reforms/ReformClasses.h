// The reform classes of the model language that need nothing beyond the model core: stop, complex,
// change of time, and the installer of every reform class into the reform family's creator.
#pragma once

#include <vector>

#include "mechanics/reforms/dmsReform.h"
#include "model/core/Semantic.h"

// Asks the run to stop after the current event.
class dmsReformStop : public dmsReform, public Mekvora::Semantic<dmsReformStop> {
public:
    dmsReformStop();
    bool Update() override { return true; }
    bool Perform() override;

protected:
    // The run ends after the event; what it integrated up to there stays as it was.
    bool ActsOnMotion() const override { return false; }
};

// Performs a list of reforms in order; the first failure ends it.
class dmsReformComplex : public dmsReform, public Mekvora::Semantic<dmsReformComplex> {
public:
    dmsReformComplex();
    // The list's element check, then (22,5) when the list leads back to this reform.
    bool Verify() override;
    bool Perform() override;
    void PerformedReforms(std::vector<dmsPassport*>& out) const override;

protected:
    // It acts through its members only.
    bool ActsOnMotion() const override { return false; }

private:
    std::vector<dmsReform*> reforms_;
};

// Sets the model time forward to a value.
class dmsChangeTime : public dmsReform, public Mekvora::Semantic<dmsChangeTime> {
public:
    dmsChangeTime();
    // (22,9) a value that is no time, (22,10) one below -1e-8.
    bool Verify() override;
    // (22,11) for a time below the current one.
    bool Perform() override;
};

// Puts every reform class into the reform family's creator.
void InstallReformClasses();
