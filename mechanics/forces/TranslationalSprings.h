// Translational springs between two bodies, with optional relative damping (the key "damp" gives a
// damping time: the damping force is the stiffness, or the characteristic's slope, times that time
// times the rate of the spring's length). Directed springs (springTrans, springTransForce) act along
// the x axis of the first body's attachment frame, which carries the user's vector; point springs
// (spring, springForce) act along the line through the two attachment points. A positive force pulls
// the bodies towards each other.
#pragma once

#include "mechanics/forces/dmsForceElement.h"
#include "model/variables/ValueSource.h"

// What the four springs share: the damping keys, the two ways of binding and the solver's view of
// their derivatives.
class dmsTranslationalSpring : public dmsForceElement {
public:
    dmsTranslationalSpring(int methodCode, int paramCount);

    bool SupportsImplicit() const override { return true; }
    // Depends on the attachment positions, on the velocities only with damping on; no rotation
    // dependence of the second block (directed springs) or of either block (point springs).
    bool DeclareForceDependencies() override;

    double DampingTime() const { return dampingTime_; }
    bool DampingOn() const { return dampingOn_; }

    // The derivatives in closed form: zero while the spring is off, else those of its law at the current ends
    // (JacobianAt).
    bool ComputeForceJacobianAnalytic() override;

protected:
    // True for the springs whose law gives its derivatives in closed form (ComputeForceJacobianAnalytic).
    virtual bool HasAnalyticDerivatives() const { return false; }
    // Damping time from the key in slot i: (19,5) wrong dimension, (19,6) negative.
    bool ReadDamping(int slot);
    // Both attachment frames at the given points with their x axis along the vector.
    void BindDirected(int body1, int point1, int vector, int body2, int point2);
    // The attachment points are the points themselves.
    void BindPointSpring(int body1, int point1, int body2, int point2);
    // The end of every check: the on/off state from "work" and the drawing refreshed; true.
    bool FinishVerify();
    // The end of the four springs' checks: the damping key in dampSlot, the bodies bound in the slots of a
    // directed spring (body, point, vector, body, point) or of a point spring (body, point, body, point), then
    // FinishVerify.
    bool BindAndFinish(int dampSlot, bool directed);
    // Update: the check, then the conflict of a free length with an initial force ((19,38)).
    bool UpdateWithKeys(int lengthSlot, int forceSlot);
    bool IsGiven(int slot) const;
    // (19,51) naming the element; false.
    bool CannotEvaluate() const;
    // The two attachment blocks, the first one's x axis (the direction of a directed spring) and the
    // separation of the attachments.
    struct Ends {
        VDCBodyBlock& b1;
        VDCBodyBlock& b2;
        Vector3 e, d;
    };
    Ends AttachmentEnds();
    // The law's derivatives at the ends, stored for the solver: given by the springs with HasAnalyticDerivatives.
    virtual bool JacobianAt(const Ends& ends);

    bool directed_ = false;
    double dampingTime_ = 0;
    bool dampingOn_ = false;
};

// springTrans: F = c (d·e - l0), plus c τ d(d·e)/dt with damping.
class dmsSpringTrans : public dmsTranslationalSpring {
public:
    dmsSpringTrans();
    bool Verify() override;
    bool Update() override;

    double stiffness = 0;
    double freeLength = 0;  // signed, along the direction

protected:
    bool HasAnalyticDerivatives() const override { return true; }
    bool JacobianAt(const Ends& ends) override;
    bool EvaluateActiveForces() override;
};

// springTransForce: F = f(d·e - s_i), plus τ f'(s) d(d·e)/dt with damping.
class dmsSpringTransForce : public dmsTranslationalSpring {
public:
    dmsSpringTransForce();
    bool Verify() override;
    bool Update() override;

    double initialDistance = 0;
    ValueSource characteristic;

protected:
    bool HasAnalyticDerivatives() const override { return true; }
    // f'(s) and, with damping, f''(s) give the derivatives in closed form.
    bool JacobianAt(const Ends& ends) override;
    bool EvaluateActiveForces() override;
};

// spring: F = c (L - L0), plus c τ dL/dt with damping.
class dmsSpringSimple : public dmsTranslationalSpring {
public:
    dmsSpringSimple();
    bool Verify() override;
    bool Update() override;

    double minimumLength = 0;
    double stiffness = 0;
    double freeLength = 0;

protected:
    bool HasAnalyticDerivatives() const override { return true; }
    bool JacobianAt(const Ends& ends) override;
    // For springs that share this law and find their stiffness otherwise.
    dmsSpringSimple(int methodCode, int paramCount);
    bool EvaluateActiveForces() override;

private:
    // False, with the message (19,16), when points at distance l are too close for a spring of
    // non-zero free length: closer than the minimum length, or meeting.
    bool LengthAllowed(double l) const;
};

// springForce: F = f(L - s_i), plus τ f'(s) dL/dt with damping.
class dmsSpringForce : public dmsTranslationalSpring {
public:
    dmsSpringForce();
    bool Verify() override;
    bool Update() override;

    double minimumLength = 0;
    double initialDistance = 0;
    bool displacementMode = true;
    ValueSource characteristic;

protected:
    bool HasAnalyticDerivatives() const override { return true; }
    // The derivatives of the force along the line of the points in closed form.
    bool JacobianAt(const Ends& ends) override;
    bool EvaluateActiveForces() override;

private:
    // The refusals at points distance l apart that come too close or meet, shared by the
    // evaluation and the derivatives: false (message logged) when refused; else noLine tells
    // whether the points meet, where the force is zero.
    bool CheckShortLine(double l, bool& noLine) const;
};

// Gives the force-element creator the constructors of the four springs.
void RegisterTranslationalSprings();
