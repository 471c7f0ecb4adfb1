// The pair literal of the model language, "( first , second )" (type 1053): the points of
// piecewise-linear functions are pairs. Its members are reachable by name as "first" and "second".
#pragma once

#include "model/core/dmsPassport.h"

class dmsAlias;

class dmsPair : public dmsPassport {
public:
    dmsPair();
    bool Update() override { return Verify(); }
    // Records the members and names them through the internal aliases "first" and "second", made once
    // and pointed at the current members on every later check.
    bool Verify() override;
    std::string GetRefText() const override;
    dmsPassport* First() const { return first_; }
    dmsPassport* Second() const { return second_; }
    // Whether the members are of the types t1 and t2; otherwise (26,99) naming the function f (for an
    // absent member whatever report says).
    bool CheckMemberKinds(int t1, int t2, const dmsPassport* f, bool report) const;

private:
    bool MakeAlias(dmsAlias*& alias, dmsPassport* member, const char* name);

    dmsPassport* first_ = nullptr;
    dmsPassport* second_ = nullptr;
    dmsAlias* firstAlias_ = nullptr;
    dmsAlias* secondAlias_ = nullptr;
};

// Registers the pair's descriptor and maker (before BuildDictionary).
void RegisterPairFamily();
