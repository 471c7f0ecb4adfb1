// Two elements of simple law: the outer force, which carries wrenches set from outside the element
// to a list of bodies at their nodes, and the two-vector moment, a bending spring that tends to align
// an axis fixed in the first body with one fixed in the second.
#pragma once

#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "solver/core/Wrench.h"

// forceOuterRB: wrench i of the list acts on body i at node i (global, force then moment at the
// node's origin). The list exists between fixation and release; whoever drives the element writes it.
class dmsForceOuterRB : public dmsForceElement {
public:
    dmsForceOuterRB();
    bool Verify() override;
    bool Update() override { return Verify(); }
    bool Fixation() override;
    void ReleaseFixation() override;

    std::size_t Count() const { return count_; }
    std::vector<Wrench>& Wrenches() { return wrenches_; }

protected:
    // Copies the list into the blocks; an element that is off applies nothing.
    bool EvaluateActiveForces() override;

private:
    std::size_t count_ = 0;
    std::vector<Wrench> wrenches_;
};

// moment2V: the angle γ between the axes a1 and a2 gives the moment m n, n = a1 × a2 / |a1 × a2|,
// with m = k1 γ up to φmax and k2 (π - γ) beyond (k1 = Mmax/φmax, k2 = Mmax/(π - φmax)); damping
// subtracts c k1 (ω1 - ω2). Body 1 takes +M, body 2 -M.
class dmsMoment2V : public dmsForceElement {
public:
    dmsMoment2V();
    bool Verify() override;
    bool Update() override;
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override;

    // The angle between the two axes at the last evaluation (or at the design position after Verify).
    double Angle() const { return angle_; }

    double k1 = 0;
    double k2 = 0;
    double damping = 0;
    bool dampingOn = false;
    double maxMoment = 0;
    double maxAngle = 0;

protected:
    bool EvaluateActiveForces() override;

private:
    double angle_ = 0;
};

void RegisterOuterAndBending();
