// What a load on a flexible body needs of the body: its modal data, its surface elements, where the
// body and its mesh are, how many generalized coordinates it has, and the list its solver atom
// collects loads from. The flexible body object implements it.
#pragma once

#include <vector>

#include "base/Vector3.h"
#include "solver/atoms/AtomFlexData.h"

class FlexibleBodyOnSoil {
public:
    virtual ~FlexibleBodyOnSoil() = default;
    // Mesh nodes and mode shapes; null while the body has none.
    virtual const AtomFlexData* ModalData() const = 0;
    // The surface elements of the mesh, each a list of node indices around its face (counter-clockwise
    // seen from outside).
    virtual std::vector<std::vector<unsigned>> SurfaceElements() const = 0;
    // The body frame: origin the reference point x_ref, axes R (columns = the body's axes, global).
    virtual CoordinateFrame BodyFrame() const = 0;
    // The mesh placement: a node at x_node of the mesh lies at O_m + M·x_node.
    virtual CoordinateFrame MeshPlacement() const = 0;
    virtual int GeneralizedCoordinateCount() const = 0;
    // The body's current modal coordinates (GeneralizedCoordinateCount of them), owned by its solver state; null
    // while the body has none (rigid, frozen or not in a run).
    virtual const double* ModalCoordinates() const { return nullptr; }
    // The velocity of the body frame's origin and the body's angular velocity (global), and the rates of its modal
    // coordinates (GeneralizedCoordinateCount of them; null while it has none): the soil damps the motion of the
    // body's surface with them.
    virtual Vector3 OriginVelocity() const { return {}; }
    virtual Vector3 AngularVelocity() const { return {}; }
    virtual const double* ModalRates() const { return nullptr; }
    // Registers a load for the run; the body's solver atom evaluates it.
    virtual void AddLoad(AtomFlexLoad* load) = 0;
};
