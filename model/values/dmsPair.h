// The pair literal of the model language, "( first , second )" (type 1053): the points of
// piecewise-linear functions are pairs. Its members are reachable by name as "first" and "second".
// A pair of drawable objects (points, nodes) has a drawing that passes highlighting on to both; the pair
// itself stays a value, no drawable object (AsImage answers none), read, shown and coloured as before.
#pragma once

#include "model/core/DrawServices.h"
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
    // The drawing that highlights the members: made, and registered with the current workbench, while a
    // member is an object of a drawable class (one that makes drawings); none for a pair of numbers.
    Mekvora::Graphics::DrawObjectBase* DrawObject() const { return drawing_.get(); }

private:
    bool MakeAlias(dmsAlias*& alias, dmsPassport* member, const char* name);
    void UpdateDrawing();

    dmsPassport* first_ = nullptr;
    dmsPassport* second_ = nullptr;
    dmsAlias* firstAlias_ = nullptr;
    dmsAlias* secondAlias_ = nullptr;
    Mekvora::Graphics::DrawObjectPtr drawing_;
};

// Registers the pair's descriptor and maker (before BuildDictionary).
void RegisterPairFamily();
