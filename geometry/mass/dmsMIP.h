// Mass-inertia parameters (type 1025): construction objects that add a mass, its centre and its
// inertia to the body they are fixed on. dmsMIP keeps the frames (the mass's own axes in the global
// system, and relative to its body while the model is fixed) and the shared steps; the kinds supply
// their mass record.
#pragma once

#include "base/SymMatrix3.h"
#include "geometry/mass/BaseMIP.h"
#include "model/variables/Transformer.h"
#include "model/variables/dmsSensor.h"

class dmsMIP;

// The built-in "mass" sensor of a mass object (a child of it, in kg): valid when the object can be brought
// up to date, and then its current mass; 0 otherwise.
class dmsMIPMassSensor : public dmsSensor {
public:
    explicit dmsMIPMassSensor(dmsMIP* mip);
    void Compute() override;

private:
    dmsMIP* mip_;
};

class dmsMIP : public BaseMIP {
public:
    dmsMIP(int methodCode, int paramCount);

    // The first update makes the built-in "mass" sensor; then the object is rebuilt and the sensor takes
    // the mass.
    bool Update() override;
    // Checked and computed, then the mass as it stands; the drawing follows as for every construction.
    bool Verify() override;
    bool Fixation() override;
    void ReleaseFixation() override;
    // The current mass, 8 bytes.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the 8 bytes back into the current mass; throws std::runtime_error on a short record.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // centre := o + R c, inertia R I Rᵀ, with (o, R) the global frame expressed in the given one.
    MassInertia MassInertiaIn(const CoordinateFrame& frame) override;
    // Whether the mass may change during a run: a mass control (switched on, or any when `all`) refers
    // to the object. None exist yet in this tree, so no kind varies.
    virtual bool HasVariableMass(bool all) const;
    virtual bool AcceptsMassControl() const { return false; }
    virtual double InitialMass() const { return mass_; }
    virtual double Mass() const { return mass_; }
    virtual void AddMass(double /*dm*/) {}
    // Global frame := the parent's current frame ∘ the relative frame taken at fixation.
    void UpdateGlobalCenter();

    const CoordinateFrame& GlobalFrame() const { return globalFrame_; }
    dmsMIPMassSensor* MassSensor() const { return massSensor_; }

protected:
    // The kind's mass step (before the placement); true in the base.
    virtual bool UpdateCurrentMass() { return true; }
    // The kind's placement step in a free or design-state object.
    virtual bool UpdateFrame() { return true; }
    // Whether the kind's current mass is its initial mass plus its mass controls while the model is fixed.
    virtual bool FollowsMassControls() const { return false; }
    bool Recompute() override;

    CoordinateFrame globalFrame_;
    CoordinateFrame savedFrame_;
    CoordinateFrame relativeFrame_;
    double mass_ = 0;  // current mass
    Vector3 centre_;   // in the own axes
    SymMatrix3 inertia_;

private:
    void MakeSensors();
    dmsMIPMassSensor* massSensor_ = nullptr;  // a child
};

// The run's watch over a mass that mass controls change: one switch whose value is minus the current
// mass, so that it fires when the mass goes below zero; firing reports (31,4) and stops the run.
class MassWatch : public Transformer {
public:
    explicit MassWatch(dmsMIP& mip);
    // Watched while the mass may change during the run.
    bool IsActive() override;
    bool Value(std::int32_t channel, double& value) override;
    bool Fire(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed) override;

private:
    dmsMIP& mip_;
};

// "massPoint": a mass at a point, no rotational inertia.
class dmsMIPPoint : public dmsMIP, public MassWatch {
public:
    dmsMIPPoint();
    bool AcceptsMassControl() const override { return true; }
    double InitialMass() const override { return designMass_; }
    void AddMass(double dm) override { mass_ += dm; }
    void ReleaseFixation() override;

protected:
    bool BindParameters() override;
    bool UpdateFrame() override;
    bool FollowsMassControls() const override { return true; }

private:
    double designMass_ = 0;
};

// "massNode": a mass with a tensor in the axes of a node, centred at the node's origin.
class dmsMIPNode : public dmsMIP {
public:
    dmsMIPNode();

protected:
    bool BindParameters() override;
    bool UpdateFrame() override;
};

// "mirror": the mirror image of another mass in a plane, taken in global coordinates at the check.
class dmsMIPMirror : public dmsMIP, public MassWatch {
public:
    dmsMIPMirror();
    bool HasVariableMass(bool all) const override;
    bool AcceptsMassControl() const override;
    double InitialMass() const override { return designMass_; }
    void AddMass(double dm) override { mass_ += dm; }
    void ReleaseFixation() override;

protected:
    bool BindParameters() override;
    bool FollowsMassControls() const override { return true; }

private:
    double designMass_ = 0;
};

// The mass objects' maker for type 1025: massPoint, massNode, mirror, varMIP_1, varMIP_2, the reference and
// the expression.
dmsPassport* CreateMipObject(int typeCode, int methodCode);
void RegisterMipFamily();
