// What the flexible-mesh sensors need of a flexible body: the mesh part of its modal data, the body
// frame, its modal coordinates, and the output mesh in which the body keeps, during a run, the global
// position, velocity and acceleration of the nodes sensors asked for. The flexible body object
// implements it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Vector3.h"

class dmsPassport;

// The mesh part of a flexible body's modal data.
struct FlexMeshData {
    std::vector<std::int32_t> nodeIds;        // in mesh order
    std::vector<Vector3> nodeCoordinates;     // undeformed, body frame, one per node
    bool hasStress = false;                   // the body's file carries modal stresses
    std::vector<std::int32_t> stressNodeIds;  // s stress nodes
    // Six values (xx, yy, zz, xy, xz, yz) per stress mode k and stress node j, entry k·s + j.
    std::vector<double> modalStress;
    // For every mode of the body's atom, its index k in the stress table.
    std::vector<int> stressModeIndex;

    std::size_t StressNodeCount() const { return stressNodeIds.size(); }
};

class FlexibleMeshBody {
public:
    virtual ~FlexibleMeshBody() = default;
    // Null while the body has no data.
    virtual const FlexMeshData* MeshData() const = 0;
    // The body frame: a mesh point x (body frame) lies at origin + axes·x.
    virtual CoordinateFrame BaseFrame() const = 0;
    // The body's frame as it is now, in whose axes the modal stresses are given: during a run the atom's
    // frame; the base frame by default.
    virtual CoordinateFrame CurrentFrame() const { return BaseFrame(); }
    // The modal coordinates q of the body's atom (ModeCount of them).
    virtual int ModeCount() const = 0;
    virtual const double* ModalCoordinates() const = 0;
    // Registers a sensor with a mesh node (index) so that the body keeps that node's global position,
    // velocity and acceleration during a run.
    virtual void AddOutputNode(const dmsPassport* sensor, int nodeIndex) = 0;
    // The global position, velocity and acceleration of the node registered for the sensor; false when
    // the sensor is not registered.
    virtual bool OutputFor(const dmsPassport* sensor, Vector3& position, Vector3& velocity,
                           Vector3& acceleration) const = 0;
};
