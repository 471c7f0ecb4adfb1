// The base of the prescribed motions: one scalar equation on the bodies of the sensors a motion refers
// to. It keeps the on/off switches taken from the "work" key, the binding of the attachment blocks to
// the sensors' bodies, the registration with those bodies at fixation and the state record of results
// frames; the concrete motions supply their checks and the four equation operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "mechanics/binding/BodyBinding.h"
#include "model/core/dmsPassport.h"
#include "solver/equations/VDCBase.h"

class dmsBody;
class dmsSensor;

class dmsMotion : public dmsPassport, public VDCBase {
public:
    // Parameter slots from the class's descriptor; level 4, both switches off, one equation.
    explicit dmsMotion(int methodCode);
    ~dmsMotion() override;

    // ---- dmsPassport ----
    bool Update() override { return Verify(); }
    // Fills the attachment blocks and registers the motion with the body of every block that has one;
    // false, with (21,37), while a deleted body has left the motion unbound or a sensor it was checked
    // with is no longer what its parameters give (deleted since, with its owner): until its next check.
    bool Fixation() override;
    // Back to the initial switch; the blocks are filled again from the design positions.
    void ReleaseFixation() override;
    // Int32 1 when off; otherwise 0, the block count, 30 doubles per block and the flag word.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads a record of SaveState. Throws std::runtime_error, the motion left as it was, when the record
    // is shorter than it says or names another number of blocks.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // ---- the motion ----
    virtual bool UsesPositionLevel() const = 0;
    virtual bool UsesVelocityLevel() const = 0;
    // Appends the bodies the equation involves (null where a sensor reports none).
    virtual void CollectBodies(std::vector<dmsPassport*>& out) const = 0;
    std::vector<dmsPassport*> Bodies() const;

    // On unless the "work" key holds "off:"; both switches and the element's on bit.
    void InitEnabledState();
    // The current switch and the on bit; the initial switch stays.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled_; }
    bool InitiallyEnabled() const { return initialEnabled_; }
    // Dependency level of the regulated sensor: 2 position, 3 velocity, 4 acceleration.
    int Level() const { return level_; }

    // ---- VDCBase ----
    void ObjectName(std::string& out) const override;

    // The bound bodies (their attachment frames, global at design, are the binding's points).
    std::vector<dmsBody*> BoundBodies() const;
    // A deleted body it is bound to unbinds the motion: no block keeps a body.
    void ForgetBody(const dmsBody* body);

    // How a restored frame reports a motion whose switch it changed (the results history installs it).
    static void SetChangeReporter(std::function<void(dmsPassport*)> reporter);

protected:
    // The shared steps of Verify after a class's own checks: sizes one equation over bodyCount blocks,
    // sets the element bits (on top of bit 4) and the equation bits (on top of 1, 2 and 128), takes
    // the attachment frames from the sensors, binds the bodies when none is missing and reads "work".
    void BindEquation(int bodyCount, std::uint32_t elementLevelBits, std::uint32_t equationLevelBits,
                      const std::vector<std::pair<dmsSensor*, int>>& frameSources);
    // Writes the sensor's Jacobian row into equation 0 of the blocks from offset on (global and atom
    // rows, over the attachment points); false when the sensor has none. With shift, the correction
    // its acceleration term needs for those points (SensorEquationRows.h).
    bool WriteSensorRow(dmsSensor& sensor, int offset, double* shift = nullptr);
    // The sensor's acceleration term over the attachment points of the blocks from offset on. With
    // writeRow, its Jacobian row is written into those blocks first; without, the rows the blocks hold
    // (an argument's row scaled by the law's slope) stay as they are.
    bool SensorAccelerationTerm(dmsSensor& sensor, int offset, double& g, bool writeRow = true);
    // (21, code) with the full dotted name; false.
    bool Fail(int code) const;
    // The resolved sensor in slot index; null when there is none.
    dmsSensor* SensorParam(int index) const;
    // Whether the sensors the last check kept are those the parameters give now. A sensor deleted since
    // (a joint's angle that went with its joint) leaves its slot empty while the motion still holds it;
    // only the pointers are compared, the sensors kept are not reached.
    virtual bool HoldsCheckedSensors() const { return true; }

    int level_ = 4;
    bool initialEnabled_ = false;
    bool enabled_ = false;

private:
    // The blocks from the binding; nothing while the binding is not one body per block.
    bool FillBodyBlocks();
    void ReportChanged();

    VDCBodyBinding binding_{*this};
    bool lostBody_ = false;
};

// The sensor a motion's parameter regulates or reads: references followed to their sensor, and a named
// sensor that only stands for another one (an expression sensor of one name, as the editor makes it for
// "crankPin.gamma") followed to that one, which gives the derivatives and the Jacobian row the motion needs.
dmsSensor* MotionSensor(dmsPassport* object);
// The dependency level a sensor reports (0 none, 1 time, 2 position, 3 velocity, 4 acceleration).
int SensorLevel(const dmsSensor& sensor);
// Hooks of the model lists: a motion, and its equation interface (null for anything else).
bool IsMotionObject(const dmsPassport* object);
VDCBase* MotionEquationObject(dmsPassport* object);
