// Two elements of simple law: the outer force, which carries wrenches set from outside the element
// to a list of bodies at their nodes, and the two-vector moment, a bending spring that tends to align
// an axis fixed in the first body with one fixed in the second.
#pragma once

#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "model/variables/dmsSensor.h"
#include "solver/core/Wrench.h"

class dmsMoment2V;

// A sensor the two-vector moment offers on itself: it reads the element's value of its channel
// (channel 0: the angle "gamma").
class dmsMoment2VSensor : public dmsSensor {
public:
    dmsMoment2VSensor(dmsMoment2V* element, int channel);
    void Compute() override;
    int Channel() const { return channel_; }

private:
    dmsMoment2V* element_;
    int channel_;
};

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
    // The value of a channel of the element's sensors (0: the angle); 0 for another channel.
    double ChannelValue(int channel) const { return channel == 0 ? angle_ : 0.0; }
    // The sensor "gamma", made by the first Update; null until then.
    dmsMoment2VSensor* AngleSensor() const { return sensor_; }

    double k1 = 0;
    double k2 = 0;
    double damping = 0;
    bool dampingOn = false;
    double maxMoment = 0;
    double maxAngle = 0;

protected:
    bool EvaluateActiveForces() override;

private:
    // Makes the element's sensors once: internal children, named in the element's name table,
    // listed in the store and depending on the element.
    void MakeSensors();

    double angle_ = 0;
    dmsMoment2VSensor* sensor_ = nullptr;
    bool sensorsMade_ = false;
};

void RegisterOuterAndBending();
