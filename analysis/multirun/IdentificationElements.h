// The model objects of an identification: the identified parameters ("identificationVariable": a
// scalar, its start, a scale factor, optional bounds and an optional normal prior), the reference
// functions ("identificationFunction": a function of one argument that an output sensor must follow
// over an interval of an argument sensor) and the reference values ("identificationValue": the value
// an output sensor must reach). They only check their parameters and keep the values they accepted;
// the identification command reads them.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_set>

#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"

class dmsScalar;
class dmsBaseVariable;
class dmsFunction;

class dmsIdentificationVariable : public dmsPassport, public Mekvora::Semantic<dmsIdentificationVariable> {
public:
    dmsIdentificationVariable();
    bool Update() override { return Verify(); }
    bool Verify() override;

    dmsScalar* x = nullptr;
    double x0 = 0;
    double k = 1;
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    // The normal prior, kept when both its mean and its standard deviation are given.
    bool random = false;
    double expected = 0;
    double deviation = 0;
};

// A scalar and every object that uses it, directly or through others: what moves with it. Made once per
// identified scalar, it answers for every reference what following its users from the scalar would.
using IdentificationFollowers = std::unordered_set<const dmsPassport*>;
IdentificationFollowers FollowersOf(const dmsPassport* scalar);

class dmsIdentificationFunction : public dmsPassport, public Mekvora::Semantic<dmsIdentificationFunction> {
public:
    dmsIdentificationFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // True when the coefficient, both ends and the point count are all the scalar or depend on it.
    bool DependsOn(const dmsPassport* scalar) const;
    // The same, given what moves with the scalar (FollowersOf).
    bool DependsOn(const IdentificationFollowers& followers) const;

    dmsFunction* reference = nullptr;
    dmsBaseVariable* output = nullptr;
    dmsBaseVariable* argument = nullptr;
    double c = 1;
    double lo = 0;
    double hi = 0;
    std::uint64_t points = 0;
};

class dmsIdentificationValue : public dmsPassport, public Mekvora::Semantic<dmsIdentificationValue> {
public:
    dmsIdentificationValue();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // True when the reference value and the coefficient are both the scalar or depend on it.
    bool DependsOn(const dmsPassport* scalar) const;
    // The same, given what moves with the scalar (FollowersOf).
    bool DependsOn(const IdentificationFollowers& followers) const;

    dmsBaseVariable* output = nullptr;
    double reference = 0;
    double c = 1;
};

// A new identification command ("identification"), for the command creator.
dmsPassport* NewIdentificationCommand();

// The makers of the three classes in the object factory (their descriptors are in the command
// vocabulary).
void InstallIdentificationElements();
