// Point-line force elements: one attached point on a body pushed across a smooth line through a list of points,
// each on a body of its own. The elastic transverse force comes from user functions of the offset (and
// of listed sensors), the transverse relative motion is damped, sliding along the line meets friction,
// and the opposite action is spread over the line points around the closest point with no net force
// and no net moment. The element watches its own working range and switches itself off when the attached point
// runs off an open line.
#pragma once

#include <cstdint>
#include <vector>

#include "model/variables/Transformer.h"
#include "mechanics/forces/PointLineGeometry.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsSensor.h"

class dmsForcePointLine;
class dmsBaseVariable;

// An offset the element publishes ("delta", "delta1", "delta2"): computed by the element for the
// current state, not valid while the element cannot measure it.
class dmsPointLineSensor : public dmsSensor {
public:
    dmsPointLineSensor(dmsForcePointLine* element, int index);
    void Compute() override;
    int Index() const { return index_; }

private:
    dmsForcePointLine* element_;
    int index_;
};

class dmsForcePointLine : public dmsForceElement, public Transformer {
public:
    // Where the parameters common to both kinds sit in the slots of a kind.
    struct Slots {
        int sensors, zone, frictionCoefficient, frictionFunction, damping, count;
    };

    ~dmsForcePointLine() override;

    bool Update() override;
    bool Fixation() override;
    // The design on/off state comes back and the line follows the design positions again.
    void ReleaseFixation() override;
    // On fails with (19,58) when the attached point is off the line; off logs (19,44) with the model time.
    // Neither check runs while the element takes its initial state (verification, release).
    bool SetActive(bool on) override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    bool SupportsImplicit() const override { return true; }
    // The solver's coupling: positions always, velocities through a constant damping only.
    bool DeclareForceDependencies() override;
    // The bodies the listed sensors measure: the transverse forces and the friction read them.
    void DifferencedSensorParts(std::vector<Part*>& parts) const override;

    // ---- the working-range watch ----
    // Armed while the element is on and its line is open.
    bool IsActive() override;
    // s / s_(n-1), the place of the closest point along the line.
    bool Value(std::int32_t channel, double& value) override;
    // Switches the element to the opposite state and tells the windows.
    bool Fire(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed) override;

    // The friction force on the attached point along the line's tangent; false after (19,51).
    virtual bool LongitudinalFriction(Vector3& out) = 0;
    // The value of the object sensor of that index for the current state; false when not valid.
    virtual bool SensorValue(int index, double& value) = 0;

    // The line through the current positions; (19,62) when report is set and it cannot be made.
    bool BuildLineSpline(bool report);
    Vector3 LinePointAt(double s) const { return line_.LinePointAt(s); }
    double MinSegmentLength() const { return line_.MinSegmentLength(); }

    bool LineIsClosed() const { return line_.closedLine; }
    double ClosestParameter() const { return line_.s; }
    const Vector3& ClosestPoint() const { return line_.closest; }
    const std::vector<double>& Knots() const { return line_.knots; }
    const std::vector<double>& ZoneShares() const { return shares_; }
    double ZoneWidth() const { return zoneWidth_; }
    std::size_t LinePointCount() const { return linePoints_.size(); }
    // The stored longitudinal velocity and unit tangent of the last evaluation.
    double LongitudinalVelocity() const { return longitudinalVelocity_; }
    dmsPointLineSensor* ObjectSensor(int index) const;

    // The drawing is made for one knot count (its path has a fixed number of vertices): it stays while its
    // draw_style holds the current count, else a new one is made.
    void UpdateDrawObjectKind();
    // After a successful check: the drawing leaves the workbench's registry, is made anew when the knot
    // count changed, updated, registered again with its colour, attachment and mask, and highlighted again
    // when it was.
    void RefreshDrawObject();

protected:
    dmsForcePointLine(int methodCode, const Slots& slots);

    // The checks both kinds share, after the kind's own: the line, the damping, the binding.
    bool VerifyLine();
    // The sensors listed in the sensor slot (checked for their type) and their units.
    bool ReadSensorList(std::vector<Unit>& units);
    // The listed sensors' current values into args from index first on; false after (19,51).
    bool ReadSensorValues(std::vector<double>& args, std::size_t first);
    // A function source must give (19,52)-free, (19,17)-free zero at zero arguments.
    bool ZeroAtZero(const ValueSource& source, std::size_t argumentCount, dmsPassport* function);
    // forceZone (19,61) and the friction keys (19,88), (19,89), (19,174), (19,52), (19,17).
    bool ReadZoneAndFriction(std::vector<Unit> frictionArguments);

    // Steps of an evaluation: the line from the blocks and the closest point ((19,58) when none) ...
    bool LocateOnLine();
    // ... then the spread of a d plus damping and friction over the bodies, and the shape checks.
    bool FinishEvaluation(double a, const Vector3& d);
    // The friction by coefficient K for the normal force N, or by the friction function with args.
    Vector3 FrictionByCoefficient(double normalForce) const;
    bool FrictionByFunction(std::vector<double>& args, Vector3& out);

    // The positions the geometry works on: from the per-body blocks once the element is bound to its
    // bodies (they follow the bodies during a run and hold the design positions otherwise), else from
    // the point objects.
    void GatherPositions(bool fromBlocks);
    bool ModelFixed() const;

    Slots slots_;
    PointLineGeometry line_;
    Vector3 p0_{};
    std::vector<Vector3> linePoints_;
    std::vector<double> segmentLengths_;
    std::vector<double> shares_;
    std::vector<PointLineGeometry::Wrench> wrenches_;
    std::vector<dmsPassport*> attachments_;
    std::vector<dmsBaseVariable*> sensors_;
    std::vector<double> sensorValues_;
    double zoneWidth_ = 0;
    bool zoneGiven_ = false;

    bool dampingGiven_ = false;
    bool dampingConstant_ = false;
    double dampingCoefficient_ = 0;
    ValueSource damping_;

    bool frictionByCoefficient_ = true;
    double frictionCoefficient_ = 0;
    ValueSource friction_;
    std::vector<double> frictionArgs_;

    Vector3 tangent_{};
    double longitudinalVelocity_ = 0;
    double totalForce_ = 0;
    Vector3 totalDirection_{};
    // The current transverse force, for the friction by coefficient.
    double normalForce_ = 0;

    std::vector<dmsPointLineSensor*> objectSensors_;
    bool sensorsMade_ = false;
    bool takingInitialState_ = false;

private:
    // The object sensors of the kind: names, descriptions; made once by the first Update.
    void CreateObjectSensors();
    virtual std::vector<std::pair<const char*, const char*>> SensorDescriptors() const = 0;
    bool DampingAndFriction(Vector3& out);
    void CheckSegmentJumps();
};

// "forcePointLine1": one transverse force towards the closest line point, a function of the distance.
class dmsForcePointLine1 : public dmsForcePointLine {
public:
    dmsForcePointLine1();
    bool Verify() override;
    bool Fixation() override;
    bool LongitudinalFriction(Vector3& out) override;
    bool SensorValue(int index, double& value) override;
    // delta := |P0 - C| on the current line; false when off or no closest point.
    bool UpdateDelta();

    double delta = 0;
    double force = 0;
    ValueSource transverse;

protected:
    bool EvaluateActiveForces() override;

private:
    std::vector<std::pair<const char*, const char*>> SensorDescriptors() const override;
    std::vector<double> args_;
};

// "forcePointLine2": two transverse forces along body-carried directions normal to the line, each a
// function of the signed offset along its own direction.
class dmsForcePointLine2 : public dmsForcePointLine {
public:
    dmsForcePointLine2();
    bool Verify() override;
    bool Fixation() override;
    bool LongitudinalFriction(Vector3& out) override;
    bool SensorValue(int index, double& value) override;
    // e1 and e2 from the two body-carried vectors and the line's tangent: (19,63), (19,64), (19,65).
    bool UpdateForceDirections();
    // The signed offsets along e1 and e2; false when off (or, outside an evaluation, when the model is
    // not fixed).
    bool UpdateDelta1(bool evaluating = false);
    bool UpdateDelta2(bool evaluating = false);

    double delta1 = 0, delta2 = 0;
    double force1 = 0, force2 = 0;
    Vector3 e1{}, e2{};
    ValueSource transverse1, transverse2;

protected:
    bool EvaluateActiveForces() override;

private:
    std::vector<std::pair<const char*, const char*>> SensorDescriptors() const override;
    // The two user vectors in the axes of the attached point's attachment, fixed there at verification and
    // fixation so that they turn with the attached point's body.
    void CarryVectors();
    bool UpdateDelta(const Vector3& e, double& out, bool evaluating);
    Vector3 carried1_{}, carried2_{};
    std::vector<double> args_;
};

// Gives the force-element creator the constructors of both kinds.
void RegisterPointLineForces();
