// Vectors of the model (type 1010): a unit direction and the start point it is drawn from, built by
// one of a dozen constructions (coordinates, node axes, two points, cross product, turn, projection,
// mirror, reverse, copy, the line of two planes) or as a reference. dmsVector holds the results and
// follows the body the vector is fixed on; each construction class binds its inputs and computes.
#pragma once

#include <initializer_list>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/VectorInputs.h"

class dmsVector : public BaseGeom {
public:
    dmsVector(int methodCode, int paramCount);
    ~dmsVector() override;

    // On a body: the design values and the body-local copies are taken; true in every case.
    bool Fixation() override;
    // On a body the design values return; then the vector is brought up to date.
    void ReleaseFixation() override;

    // The start point by the shared rule: the "point" key when given, else the start of a vector or
    // the origin of a node in slot 0, else unchanged. False when an object it reads fails.
    bool UpdateStartPoint();
    // startPoint := p given in the enclosing assembly's frame.
    void SetStartPointInAssembly(const Vector3& p);
    // direction := d given in the enclosing assembly's frame.
    void SetDirectionInAssembly(const Vector3& d);
    // direction and startPoint from their body-local copies and the body's current frame.
    void ApplyBodyPose();

    Vector3 direction;
    Vector3 designDirection;
    Vector3 bodyLocalDirection;
    Vector3 startPoint;
    Vector3 designStartPoint;
    Vector3 bodyLocalStartPoint;

protected:
    // Binds the class's inputs and remembers the slots they came from.
    bool BindParameters() override;
    virtual bool BindVectorParameters() { return true; }
    // Follows the body while fixed on one in a fixed model; else the class's construction, unless an
    // input slot changed since the inputs were bound.
    bool Recompute() override;
    virtual bool Compute() = 0;

    // Index of the "point" key in the class's descriptor, -1 without one.
    int PointKeyIndex() const;
    // The "point" key's object when it is given, else null.
    BaseGeom* GivenStartPoint() const;
    // Reads the given "point" into startPoint; false when it fails. fallback is used when not given.
    bool StartPointFromKey(const Vector3* fallback);
    // Logs (10,0), (10,1) or the missing-parameter message for this vector and answers false.
    bool Fail(int code) const;
    // A required parameter slot that is empty or holds another kind: (10,2), where the other families log (5,1).
    bool MissingParameter() const;
    // False when an input was never bound (the object was computed before a successful check).
    static bool AllBound(std::initializer_list<const void*> inputs);
    // Merges the sets of the "point" key when it is given.
    void AddStartPointDependencies(DependencySets& sets);

private:
    BindingSnapshot binding;
};

// The shared base of the construction classes.
template <class T>
class VectorCommon : public dmsVector {
public:
    using dmsVector::dmsVector;
};

// A construction from two inputs of slots 0 and 1: it depends on their geometry and on the "point" key.
template <class T, class First, class Second>
class VectorOfTwo : public VectorCommon<T> {
public:
    using VectorCommon<T>::VectorCommon;

protected:
    void CollectParameterDependencies(DependencySets& sets) override
    {
        sets.AddGeomDependenciesOf(first);
        sets.AddGeomDependenciesOf(second);
        this->AddStartPointDependencies(sets);
    }
    // Keeps the inputs; (10,2) and false when either is missing.
    bool BindInputs(First* a, Second* b)
    {
        first = a;
        second = b;
        return a && b ? true : this->MissingParameter();
    }
    // Both inputs were bound ((10,2) otherwise) and are brought up to date; false when not.
    bool InputsCurrent()
    {
        if (!this->AllBound({first, second}))
            return this->MissingParameter();
        return first->BringUpToDate() && second->BringUpToDate();
    }

    First* first = nullptr;
    Second* second = nullptr;
};

// "vector": three coordinates in the enclosing assembly's frame.
class dmsVectorDef : public VectorCommon<dmsVectorDef> {
public:
    dmsVectorDef();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsPassport* coordinates[3] = {nullptr, nullptr, nullptr};
};

// "vectorX", "vectorY", "vectorZ": an axis of a node (axis 0, 1 or 2).
class dmsVectorAxis : public VectorCommon<dmsVectorAxis> {
public:
    explicit dmsVectorAxis(int methodCode);

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* node = nullptr;
    int axis = 0;
};
class dmsVectorX : public dmsVectorAxis {
public:
    dmsVectorX();
};
class dmsVectorY : public dmsVectorAxis {
public:
    dmsVectorY();
};
class dmsVectorZ : public dmsVectorAxis {
public:
    dmsVectorZ();
};

// "vectorPP": from the first point to the second.
class dmsVectorPP : public VectorOfTwo<dmsVectorPP, BaseGeom, BaseGeom> {
public:
    dmsVectorPP();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
};

// "vectorVXV": the cross product of two vectors.
class dmsVectorVXV : public VectorOfTwo<dmsVectorVXV, dmsVector, dmsVector> {
public:
    dmsVectorVXV();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
};

// "rotate": a vector turned about an axis vector by an angle.
class dmsVectorRotV : public VectorCommon<dmsVectorRotV> {
public:
    dmsVectorRotV();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* source = nullptr;
    dmsVector* axis = nullptr;
    dmsPassport* angle = nullptr;
};

// "vectorToPlane": a vector (first) projected onto the plane normal to a second vector (second).
class dmsVectorToPlane : public VectorOfTwo<dmsVectorToPlane, dmsVector, dmsVector> {
public:
    dmsVectorToPlane();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
};

// "mirror": a vector (first) mirrored in a plane (second).
class dmsVectorMirror : public VectorOfTwo<dmsVectorMirror, dmsVector, BaseGeom> {
public:
    dmsVectorMirror();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
};

// "reverse": the opposite of a vector.
class dmsVectorReverse : public VectorCommon<dmsVectorReverse> {
public:
    dmsVectorReverse();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* source = nullptr;
};

// "vectorN": three coordinates in a node's frame.
class dmsVectorN : public VectorCommon<dmsVectorN> {
public:
    dmsVectorN();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* node = nullptr;
    dmsPassport* coordinates[3] = {nullptr, nullptr, nullptr};
};

// "copy": the source's direction taken when the copy is checked; the start point keeps following.
class dmsVectorCopy : public VectorCommon<dmsVectorCopy> {
public:
    dmsVectorCopy();
    // The direction is taken once; only a given start point is followed.
    int LevelFromParameters() const override;

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* source = nullptr;
};

// "vectorFromPlanes": the direction of the line two planes have in common.
class dmsVectorFromPlanes : public VectorOfTwo<dmsVectorFromPlanes, BaseGeom, BaseGeom> {
public:
    dmsVectorFromPlanes();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
};

// A reference to another vector: its direction and start point.
class dmsVectorRef : public dmsVector {
public:
    dmsVectorRef();

protected:
    bool BindVectorParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}

private:
    dmsVector* target = nullptr;
};

// The vector an object stands for (itself or its reference's target), or null.
dmsVector* AsVector(dmsPassport* object);
