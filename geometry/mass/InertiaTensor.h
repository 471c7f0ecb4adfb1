// Inertia tensors (type 1024): the moments of inertia of a mass about its own axes, as a full
// tensor ("tensor") or as three principal moments ("mainTensor"). They keep nothing of their own:
// every request reads the scalar parameters' current values.
#pragma once

#include "base/SymMatrix3.h"
#include "model/core/dmsPassport.h"

class dmsTensor : public dmsPassport {
public:
    using dmsPassport::dmsPassport;
    // Every given parameter has the dimension kg m² ((29,0) naming the tensor otherwise) and a value.
    bool Verify() override;
    bool Update() override { return Verify(); }
    // The tensor in kg m²; false when a parameter has no value (an absent one counts as 0).
    virtual bool InertiaTensor(SymMatrix3& out) = 0;

protected:
    // The value of parameter i; an empty slot gives 0.
    bool ParameterValue(int i, double& out) const;
};

// "tensor": Ixx, Ixy, Ixz, Iyy, Iyz, Izz; the products are entered as positive centrifugal moments and
// carried with the opposite sign.
class dmsTensorDef : public dmsTensor {
public:
    dmsTensorDef();
    bool InertiaTensor(SymMatrix3& out) override;
};

// "mainTensor": the three principal moments.
class dmsTensorMain : public dmsTensor {
public:
    dmsTensorMain();
    bool InertiaTensor(SymMatrix3& out) override;
};

// The tensor an object stands for (itself or a reference's target); null for anything else.
dmsTensor* AsTensor(dmsPassport* object);

void RegisterTensorFamily();
