// The link-force array ("forces"): the force and the moment that one link (a joint, force element or
// other equation object) exerts on one body, reduced to a node and projected on the node's axes, for
// strength calculations. The node is either followed as it moves or copied into the body at the start of
// the run. Every output may be averaged over the last accepted steps.
#pragma once

#include "base/Vector3.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class VDCBase;
class dmsBody;
class dmsNode;

class dmsStrengthBody : public dmsSensorArray, public Mekvora::Semantic<dmsStrengthBody> {
public:
    static constexpr int kMethodCode = 4110;
    // F, Fx, Fy, Fz, M, Mx, My, Mz.
    static constexpr int kOutputCount = 8;

    dmsStrengthBody();

    // The link, body and node; (20,115) when the link is no equation object; a missing body or node is
    // refused with (4,12). The averaging count of "valueAveraging" (a value with a unit or a negative one
    // is refused without a message).
    bool Verify() override;
    // The link's block on the body, (20,4) when the link does not act on it; the node copied into the
    // body when it is locked; the averaging windows emptied.
    bool Fixation() override;
    void ReleaseFixation() override;
    bool ComputeOutput(int index) override;

    bool NodeLocked() const { return locked_; }
    int AveragingCount() const { return averaging_; }

private:
    // The measuring frame now: the body-held copy of the node, or the node itself.
    bool UpdateFrame();
    void ClearResults();

    VDCBase* link_ = nullptr;
    dmsBody* body_ = nullptr;
    dmsNode* node_ = nullptr;
    bool locked_ = true;
    int averaging_ = 0;
    int block_ = -1;
    CoordinateFrame nodeInBody_;
    CoordinateFrame frame_;
};

// Adds the array to the maker of sensor arrays.
void InstallStrengthArrays();
