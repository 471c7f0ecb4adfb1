// A flexible body on a deformable soil: the surface data of the body's mesh (its surface elements,
// their node lists, the per-element contact state and the mesh placement) and the interaction model
// that presses each surface element into the soil and gathers the reaction at the element's nodes.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "mechanics/soil/SoilInteraction.h"
#include "solver/atoms/AtomFlexData.h"

class dmsPassport;

namespace Mekvora::Soil {

// A node that carries soil force: its mesh index and the force on it in global axes.
struct FlexContactNode {
    unsigned node = 0;
    Vector3 force;
};

// The contact state of one surface element.
struct FlexElementState {
    double sinkage = 0.0;
    bool inContact = false;
};

// The triangles a soil that keeps points sees of a flexible body's surface elements: three nodes make one
// triangle, four nodes two, split along the diagonal from the second to the fourth node; five or more nodes
// make none and set `polygons`; fewer than three make nothing.
struct FlexTriangulation {
    std::vector<std::array<unsigned, 3>> triangles;
    bool polygons = false;
};
FlexTriangulation TriangulateFlexElements(const std::vector<std::vector<unsigned>>& elements);

class FlexSoilSurfaceData {
public:
    FlexSoilSurfaceData(dmsPassport* soil, const AtomFlexData* modal, std::vector<std::vector<unsigned>> elements);

    // Sizes the per-element state and the node forces; false when the body has no mesh, no surface
    // element, an element of fewer than three nodes or a node outside the mesh.
    bool Build();
    // The triangle surface of the body (undeformed nodes, bounding sphere of their box, triangles of
    // TriangulateFlexElements), following the modal coordinates given; true when the mesh had polygons of five
    // or more nodes, which take no part in the contact.
    bool BuildFlexSurface(const double* modalCoordinates, std::size_t modeCount);
    const std::shared_ptr<Contact::FlexSurface>& Surface() const { return flexSurface_; }
    // The soil's mechanics for the run.
    void BindSoils();
    // The run state goes: contact state, node forces and the soil binding.
    void Release();
    // Where the body (x_ref, R) and its mesh (O_m, M) are now.
    void SetPlacement(const CoordinateFrame& body, const CoordinateFrame& mesh);

    // O_m + M·x_node.
    Vector3 NodePosition(unsigned node) const;
    // Mode i's translational shape at the node, in body axes.
    Vector3 ModeShape(unsigned mode, unsigned node) const;

    const AtomFlexData* Modal() const { return modal_; }
    const SoilModel* Soil() const { return soilModel_; }
    const std::vector<std::vector<unsigned>>& Elements() const { return elements_; }
    std::vector<FlexElementState>& ElementStates() { return states_; }
    const std::vector<FlexContactNode>& ContactNodes() const { return contactNodes_; }
    const CoordinateFrame& BodyFrame() const { return bodyFrame_; }
    const CoordinateFrame& MeshPlacement() const { return meshPlacement_; }

    // For the model: the node forces of one evaluation, then the list of the nodes that carry one.
    void ClearNodeForces();
    void AddNodeForce(unsigned node, const Vector3& force) { nodeForces_[node] += force; }
    void CollectContactNodes();

private:
    dmsPassport* soil_;
    const AtomFlexData* modal_;
    const SoilModel* soilModel_ = nullptr;
    std::vector<std::vector<unsigned>> elements_;
    std::vector<FlexElementState> states_;
    std::vector<Vector3> nodeForces_;
    std::vector<FlexContactNode> contactNodes_;
    CoordinateFrame bodyFrame_;
    CoordinateFrame meshPlacement_;
    std::shared_ptr<Contact::FlexSurface> flexSurface_;
};

// Each surface element below the soil carries the pressure of its centre's sinkage over its face
// projected on the soil's base plane (faces that look into the ground), shared equally by its nodes.
class FlexPressInteractionModel {
public:
    FlexPressInteractionModel(FlexSoilSurfaceData& data, std::vector<FlexElementState>& elementData,
                              SensorValues& values);

    // Six values per surface element (force, then moment about the element's centre; global axes),
    // the node forces and the sensor values (resultant and its moment about x_ref in the soil's base
    // axes, the deepest sinkage). False without a soil.
    bool Compute();
    void SetActive(bool on);
    bool Active() const { return active_; }
    void StepNotification(bool /*beforeOutput*/) {}
    const std::vector<double>& Results() const { return results_; }

private:
    FlexSoilSurfaceData& data_;
    std::vector<FlexElementState>& states_;
    SensorValues& values_;
    std::vector<double> results_;
    bool active_ = true;
};

// The flexible body on soils that keep their points. Each contact point's load (its share of the soil triangles'
// forces around it, less the soil's damping of the body surface's velocity there) goes to the three nodes of the
// body triangle it lies under, by its barycentric weights; the sums make the soils' reactions (moments about the
// surface frame's origin) and the sensor values. The surface is the body's mesh at its placement, the last entry
// of `frames`, deformed by the modal coordinates; a node moves with v0 + w x (R x) + R u', where v0 and w are the
// last entries of `velocities` and `angularVelocities` and u' the surface's modal rates times the node's mode
// translations.
class FlexBodyInteractionModel : public BaseInteraction<1> {
public:
    FlexBodyInteractionModel(const CommonCalcData& common, std::shared_ptr<Contact::FlexSurface> surface,
                             SensorValues& values);
    bool Calculate() override;
    // The soil force on every node of the mesh in the last Calculate, global axes.
    const std::vector<Vector3>& NodalForces() const { return nodalForces_; }

    // The velocity of node m of the surface, global axes.
    Vector3 NodeVelocity(std::uint64_t node) const;

private:
    void IntegratePointLoads(bool shear);
    void DistributeToSoils();

    std::shared_ptr<Contact::FlexSurface> flexSurface_;
    std::vector<Vector3> nodalForces_;
};

}  // namespace Mekvora::Soil
