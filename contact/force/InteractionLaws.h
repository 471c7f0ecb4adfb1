// The normal and friction interaction laws of a contact point: the plain parameter records a contact template
// hands over (in a std::any) and the per-point evaluators the force calculation makes from them. Evaluators read
// their record and the pair's kinematics by reference and allocate nothing.
#pragma once

#include <functional>
#include <limits>
#include <optional>

#include "base/Vector3.h"

namespace Mekvora::Contact::Model {

// Kind codes shared by the templates and the force calculation.
enum NormalLawKind : int { kKelvinVoigt = 0, kExtendedHertz = 1, kRubberLike = 2, kUserDefined = 3 };
enum FrictionLawKind : int { kNoFriction = 0, kBrush = 1, kCoulomb = 2 };

// Placement and velocities of one body of a pair, in global coordinates.
struct BodyMotion {
    CoordinateFrame placement;  // origin and axes (columns = local axes)
    Vector3 velocity;
    Vector3 angularVelocity;
};

// The pair's contact data at one point: the two closest points, the unit normal and the signed distance.
struct ContactPointData {
    Vector3 p1;
    Vector3 p2;
    Vector3 normal;
    double distance = 0.0;
};

// What the evaluators write for one contact point.
struct ContactPointOutput {
    Vector3 point;             // c, the midpoint of p1 and p2
    Vector3 relativeVelocity;  // Δv at c, velocity of B minus velocity of A
    Vector3 normalForce;
    Vector3 frictionForce;
};

// Everything a normal evaluator reads for its point; all references outlive the evaluator.
struct PointInputs {
    const BodyMotion& bodyA;
    const BodyMotion& bodyB;
    const ContactPointData& contact;
    ContactPointOutput& output;
};

// sgn with a dead band of ±1e-8.
inline double DeadBandSign(double x)
{
    if (x - 1e-8 > 0.0)
        return 1.0;
    if (x < -1e-8)
        return -1.0;
    return 0.0;
}

// Writes c and Δv into the output and returns δ = |s| and δ' = -(n · Δv).
struct Deformation {
    double depth = 0.0;
    double rate = 0.0;
};
Deformation ComputePointKinematics(const PointInputs& in);

// Common part of the normal evaluators: the kinematics, the clip and the force vector around a law's F(δ, δ').
class NormalEvaluatorBase {
public:
    NormalEvaluatorBase(const PointInputs& inputs, bool noSticking) : in(inputs), noSticking(noSticking) {}

protected:
    // Writes the output from F = total (clipped at 0 when no sticking is allowed).
    void WriteForce(double total) const;

    PointInputs in;
    bool noSticking;
};

class KelvinVoigt : public NormalEvaluatorBase {
public:
    struct Data {
        double stiffness = 0.0;                               // k [N/m]
        double damping = 0.0;                                 // c [N s/m]
        double d0 = std::numeric_limits<double>::infinity();  // limit deformation [m]
    };
    KelvinVoigt(const Data& record, const PointInputs& inputs, bool noSticking)
        : NormalEvaluatorBase(inputs, noSticking), data(record),
          hasLimit(record.d0 != std::numeric_limits<double>::infinity())
    {
    }
    // False (nothing written but c and Δv) when the law has no value at this point.
    bool Evaluate() const;
    // F(δ, δ'); no value for δ ≥ d0.
    static std::optional<double> Force(const Data& d, double depth, double rate);

    const Data& data;
    bool hasLimit;
};

class ExtendedHertz : public NormalEvaluatorBase {
public:
    struct Data {
        double stiffness = 0.0;  // k [N/m^nU]
        double damping = 0.0;    // c
        double nU = 1.5;         // exponent of δ in the elastic part
        double nDV = 1.0;        // exponent of |δ'| in the viscous part
        double nDP = 0.25;       // exponent of δ in the viscous part
    };
    ExtendedHertz(const Data& record, const PointInputs& inputs, bool noSticking)
        : NormalEvaluatorBase(inputs, noSticking), data(record)
    {
    }
    bool Evaluate() const;
    static double Force(const Data& d, double depth, double rate);

    const Data& data;
};

class RubberLike : public NormalEvaluatorBase {
public:
    struct Data {
        double stiffness = 0.0;  // k [N/m]
        double damping = 0.0;
        double thickness = 0.0;  // h, free rubber layer [m]
        double nDV = 1.0;
        double nDP = 0.25;
    };
    RubberLike(const Data& record, const PointInputs& inputs, bool noSticking)
        : NormalEvaluatorBase(inputs, noSticking), data(record)
    {
    }
    bool Evaluate() const;
    // No value for δ ≥ h.
    static std::optional<double> Force(const Data& d, double depth, double rate);

    const Data& data;
};

// Normal force from two functions supplied by the model (the values layer installs them). An empty function,
// or one that answers with no value, leaves the point without a value.
class UserDefined : public NormalEvaluatorBase {
public:
    struct Data {
        std::function<std::optional<double>(double)> elastic;          // δ [m] → force [N]
        std::function<std::optional<double>(double, double)> damping;  // (δ [m], δ' [m/s]) → force [N]
    };
    UserDefined(const Data& record, const PointInputs& inputs, bool noSticking)
        : NormalEvaluatorBase(inputs, noSticking), data(record)
    {
    }
    bool Evaluate() const;
    static std::optional<double> Force(const Data& d, double depth, double rate);

    const Data& data;
};

// Tangential part of v with respect to the unit normal n.
inline Vector3 TangentialPart(const Vector3& v, const Vector3& n) { return dot(n, n) * v - n * dot(n, v); }

class NoFriction {
public:
    struct Data {};
    NoFriction(const Data&, ContactPointOutput& output) : out(output) {}
    // Writes a zero friction force.
    bool Evaluate() const;

    ContactPointOutput& out;
};

class Coulomb {
public:
    struct Data {
        double muStatic = 0.0;  // static coefficient
        double mu = 0.0;        // sliding coefficient
        double vStick = 0.0;    // breakaway velocity [m/s]
        double vSlide = 0.0;    // sliding velocity [m/s]
    };
    Coulomb(const Data& record, ContactPointOutput& output, const Vector3& normal)
        : data(record), out(output), normal(normal)
    {
    }
    // Friction force −|N| μ(|u|) t from the output's Δv and normal force.
    bool Evaluate() const;
    // μ at tangential speed m. Where the transition band is empty (vSlide − vStick ≤ 1e-8), m ≥ vStick gives mu.
    static double Coefficient(const Data& d, double m);

    const Data& data;
    ContactPointOutput& out;
    const Vector3& normal;
};

class Brush {
public:
    struct Data {
        double mu = 0.0;                // sliding coefficient
        double k_r = 1.3;               // static coefficient = k_r · mu
        double bristleStiffness = 0.0;  // [N/m]
        double bristleDamping = 0.0;    // [N s/m]
    };
    enum State : int { kNoAnchor = 0, kSticking = 1, kSliding = 2 };

    Brush(const Data& record, ContactPointOutput& output, const Vector3& normal, const CoordinateFrame& placementA)
        : data(record), out(output), normal(normal), placementA(placementA)
    {
    }
    // With the second body's placement the bristle runs between two material points, one on each body, set again
    // at the contact point after every step: it stretches by the slip of the bodies alone, not by the contact
    // point moving over them (as it does on a rolling ball or a rocking box).
    Brush(const Data& record, ContactPointOutput& output, const Vector3& normal, const CoordinateFrame& placementA,
          const CoordinateFrame& placementB)
        : data(record), out(output), normal(normal), placementA(placementA), placementB(&placementB)
    {
    }
    // Bristle force from the anchor, limited by the state's friction limit. Without an anchor the point's friction
    // force is zero.
    bool Evaluate();
    // After an accepted step: sets the anchor on first contact, slides it back to the limit when the force exceeds
    // it, and drops it when contact is lost.
    void Step(bool inContact);
    void Reset() { state = kNoAnchor; }
    // The last evaluation's bristle force was held by the friction limit.
    bool Saturated() const { return limit < length(unsaturated) - 1e-8; }

    const Data& data;
    ContactPointOutput& out;
    const Vector3& normal;
    const CoordinateFrame& placementA;
    const CoordinateFrame* placementB = nullptr;

    int state = kNoAnchor;
    Vector3 anchor;     // in the local axes of body A
    Vector3 anchorOnB;  // the bristle's other end in the local axes of body B (with placementB)
    double limit = 0.0;
    Vector3 unsaturated;  // G of the last evaluation
};

}  // namespace Mekvora::Contact::Model
