// The flexible-mesh arrays: "sensorFLEX" gives the position, velocity and acceleration of one node of a
// flexible body's mesh, "sensorStressFLEX" the stress tensor and the von Mises stress at one stress node.
// Both are expressed in the axes of an optional base node, taken when the array is verified; without
// one they are global.
#pragma once

#include <cstdint>

#include "base/Vector3.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class FlexibleMeshBody;

// The shared part: the body, the node identifier and the base frame.
class dmsFlexMeshArray : public dmsSensorArray {
public:
    FlexibleMeshBody* Body() const { return body_; }
    int NodeId() const { return nodeId_; }
    int NodeIndex() const { return nodeIndex_; }

protected:
    dmsFlexMeshArray(int methodCode, const std::vector<OutputDescriptor>& table);
    // The body, the identifier (the floor of the scalar) and the base frame; a missing body or scalar is
    // refused with (4,12). keepFrame: without a base node the frame stays as it was.
    bool ReadParameters(bool keepFrame);
    // Marks the outputs for evaluation at every output step.
    void RefreshEachStep();

    FlexibleMeshBody* body_ = nullptr;
    int nodeId_ = 0;
    int nodeIndex_ = -1;
    CoordinateFrame base_, inverse_;
};

class dmsFlexMeshVar : public dmsFlexMeshArray, public Mekvora::Semantic<dmsFlexMeshVar> {
public:
    static constexpr int kMethodCode = 4102;
    // The acceleration outputs are averaged over this many steps.
    static constexpr int kAveraging = 3;

    dmsFlexMeshVar();
    // The node of the identifier among the mesh nodes, (20,45) when there is none; the design position.
    bool Verify() override;
    // Registers the node in the body's output mesh.
    bool Fixation() override;
    bool ComputeOutput(int index) override;
};

class dmsFlexMeshStress : public dmsFlexMeshArray, public Mekvora::Semantic<dmsFlexMeshStress> {
public:
    static constexpr int kMethodCode = 4103;

    dmsFlexMeshStress();
    // (20,116) when the body carries no stresses; the node among the stress nodes, (20,45) when absent.
    bool Verify() override;
    // A stress node must have been found: an array whose verification failed never reaches a run.
    bool Fixation() override;
    bool ComputeOutput(int index) override;
};

// Adds the arrays to the maker of sensor arrays.
void InstallFlexMeshSensors();
