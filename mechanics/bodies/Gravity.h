// The model's gravity field: one object of type GRAVITY in the root model, a uniform field ("parallel"),
// a central inverse-square field ("central") or a parallel field that weakens with the distance from a
// centre ("parallelVariable"). The solver asks it for the acceleration at the atoms' centres of mass.
#pragma once

#include "base/Vector3.h"
#include "model/core/dmsPassport.h"
#include "solver/core/CKernel.h"

class dmsBaseVariable;

// The acceleration of gravity at a global point, SI.
class GravityBase : public GravityField {
public:
    virtual void Acceleration(const Vector3& position, Vector3& out) const = 0;
    Vector3 AccelerationAt(const Vector3& point) const override
    {
        Vector3 a;
        Acceleration(point, a);
        return a;
    }
};

class gravity : public dmsPassport {
public:
    explicit gravity(int methodCode);
    bool Update() override { return Verify(); }

    static constexpr double kStandardG = 9.80665;
    static constexpr double kEarthRadius = 6371000;
};

class GravityPar : public gravity, public GravityBase {
public:
    GravityPar();
    bool Verify() override;
    // g v with g read anew at every call (the standard value without "g"), v as the vector gives it.
    void Acceleration(const Vector3& position, Vector3& out) const override;
    // The same at every point, and taken without the second virtual call.
    Vector3 AccelerationAt(const Vector3& point) const override
    {
        Vector3 a;
        GravityPar::Acceleration(point, a);
        return a;
    }
    bool Uniform() const override { return true; }

    Vector3 v;

private:
    // The variable the "g" slot last resolved to, kept only when the slot's object is that variable
    // itself: the value is still read at every call (g may follow time or be changed by a reform), only
    // the search for the variable is saved while the slot holds the same object.
    mutable const dmsPassport* gObject_ = nullptr;
    mutable dmsBaseVariable* gVariable_ = nullptr;
    // The object the "g" slot held at its last resolution when that was no shell, its link then and the value it
    // resolved to: while the slot holds that object with that link, that is the slot's value (GetParam's, found
    // without the search).
    mutable const dmsPassport* gSlot_ = nullptr;
    mutable const dmsPassport* gSlotLink_ = nullptr;
    mutable dmsPassport* gSlotValue_ = nullptr;
    // GetParam(1), remembered with the slot's object raw.
    dmsPassport* ResolveStrength(dmsPassport* raw) const;
};

class GravityCentr : public gravity, public GravityBase {
public:
    GravityCentr();
    bool Verify() override;
    // Towards C with g at the distance R0; zero at the centre.
    void Acceleration(const Vector3& position, Vector3& out) const override;

    Vector3 C;
    double R0 = kEarthRadius;
    double g = kStandardG;
};

class GravityParH : public gravity, public GravityBase {
public:
    GravityParH();
    bool Verify() override;
    // Along v normalised with g at the distance R0 from C; zero at the centre.
    void Acceleration(const Vector3& position, Vector3& out) const override;

    Vector3 v;
    Vector3 C;
    double R0 = kEarthRadius;
    double g = kStandardG;
};

// The gravity family's descriptors and maker.
void RegisterGravityFamily();
