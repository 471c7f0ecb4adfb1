// The aerodynamic data array ("aero"): how a body meets a medium, seen from a node that carries the
// body's axes: its speed relative to the medium, the medium's state at the node, the Mach number, the
// angles of attack and sideslip, the spatial angle of attack and the aerodynamic roll angle, the body's
// angular velocity relative to the medium and the medium's own swirl. Each output computes only what it
// needs.
#pragma once

#include "base/Vector3.h"
#include "mechanics/sensors/arrays/MediumFlowInterface.h"
#include "mechanics/sensors/arrays/MediumInterface.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class dmsBody;
class dmsNode;

class dmsAeroData : public dmsSensorArray, public Mekvora::Semantic<dmsAeroData> {
public:
    static constexpr int kMethodCode = 4104;
    // V, ro, a, p, T, Mach, alpha, beta, alphaSpace, phiSpace, Wx, Wy, Wz, WMx, WMy, WMz.
    static constexpr int kOutputCount = 16;

    dmsAeroData();

    // The body, the node and a medium that has both a state and a motion; anything else is refused with
    // (4,12) before any value is asked for. The medium's state at the node becomes the design values.
    bool Verify() override;
    bool ComputeOutput(int index) override;

private:
    // The node's frame now; false without a node.
    bool NodeFrame(CoordinateFrame& frame) const;
    // The medium's velocity as the node's point sees it; false when the medium gives none there.
    bool FlowVelocity(const CoordinateFrame& frame, Vector3& w) const;
    // One of ro, a, p, T at the point.
    bool MediumState(int index, const Vector3& at);

    dmsBody* body_ = nullptr;
    dmsNode* node_ = nullptr;
    Mekvora::Medium::MediumBase* medium_ = nullptr;
    Mekvora::Medium::MediumFlow* flow_ = nullptr;
};

// Adds the array to the maker of sensor arrays.
void InstallAeroArrays();
