// dmsFlexBody ("flexBody"): a deformable body described by the reduced finite-element model of its
// template, placed in the mechanism by a node. The model object is at the same time the body's solver
// atom: the atom's frame and modal coordinates are the body's run state. Under itself the body makes,
// once, the "CS0" frame, one node body per interface node, the "Ek", "Eu", "Wd" sensors and the
// "modes" list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/MassInertia.h"
#include "geometry/construction/TableCurveData.h"
#include "flexbody/FlexBodyDisplay.h"
#include "flexbody/FlexResultFields.h"
#include "flexbody/FlexVertexColors.h"
#include "flexbody/FlexibleBodyOnSoil.h"
#include "flexbody/FlexibleMeshBody.h"
#include "mechanics/reforms/ReformTargets.h"
#include "model/core/Semantic.h"
#include "model/values/dmsImage.h"
#include "solver/atoms/AtomFlex.h"

class dmsFEMModel;
class dmsNode;
class dmsNodeFlexCS0;
class dmsBodyNode;
class dmsModeShape;
class dmsFlexBodySensor;

namespace Mekvora::FlexBody {

// The nodes whose motion the run is asked for, and who asked: the atom fills the three per-node arrays
// of the mesh at every evaluation, for the nodes of the atom's three lists. A request key is a node index
// (low 32 bits) and a quantity (high 32 bits): 0 position, 1 velocity, 2 acceleration; a quantity implies
// the lower ones. Requests are made while the model is fixed and never withdrawn during a run.
struct DeformedMesh : AtomFlexMesh {
    using NodeQuantity = std::pair<unsigned, unsigned>;  // node index, quantity
    struct Motion {
        std::vector<Vector3> accelerations, velocities, positions;
    };
    static std::uint64_t Key(unsigned node, unsigned quantity)
    {
        return static_cast<std::uint64_t>(node) | (static_cast<std::uint64_t>(quantity) << 32);
    }

    // What each object asked for, how many requests each (node, quantity) pair has received, and the nodes
    // wanted for each quantity; the atom's list of a quantity holds that quantity's nodes in the same order.
    FlexNodeRegistry registry;

    // Every request dropped and the arrays emptied.
    void Clear();
    // One request: the pair joins the requester's set, its count goes up by one, and the node joins the sets
    // of its quantity and the lower ones (a quantity above 2 joins none).
    void Request(const void* requester, std::uint64_t key);
    // A load file's nodes, all of one quantity, registered at its fixation: the file's set becomes those pairs
    // (a repeated node once), and each is counted and entered as by Request. Registering again replaces the
    // set and counts its pairs again. Negative indexes are passed over.
    void RegisterLoadFile(const void* load_file, const std::vector<std::int32_t>& nodes, unsigned quantity);
    // The positions of the requester's pairs in its set's order (by node, then quantity); empty when it asked
    // for nothing. RequestedMotion gives the accelerations, velocities and positions alike.
    std::vector<Vector3> RequestedPositions(const void* requester) const;
    Motion RequestedMotion(const void* requester) const;
    // The node's current global position while its position is requested.
    bool Position(unsigned node, Vector3& out) const;

private:
    // Appends to the atom's lists the nodes that entered the registry's levels since.
    void FillAtomLists();
};

}  // namespace Mekvora::FlexBody

class dmsFlexBody : public dmsImage,
                    public AtomFlex,
                    public FlexibleMeshBody,
                    public FlexibleBodyOnSoil,
                    public FreezableFlexBody,
                    public Mekvora::Semantic<dmsFlexBody> {
public:
    // The built-in sensors, in the order of the body's sensor table.
    enum SensorIndex { KineticEnergySensor = 0, DeformationEnergySensor = 1, DissipationPowerSensor = 2 };

    dmsFlexBody();
    ~dmsFlexBody() override;

    // Verify; true.
    bool Update() override;
    // The template (17,1), its file unchanged once remembered (17,19), the rigid flag, the atom's data;
    // the parts made once; the parts checked.
    bool Verify() override;
    // The atom takes the interface mode shapes and the node bodies, starts at the base frame; the output
    // mesh is sized to the nodes.
    bool Fixation() override;
    // Back to the base node's frame; the frozen mark from the parameter again.
    void ReleaseFixation() override;
    // Position (24 bytes), axes row-major (72), the modal count n (uint64), n modal coordinates.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads a record of SaveState. Throws std::runtime_error, the body left as it was, when the record is
    // short or carries another number of modal coordinates than the atom has.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // The base node brought up to date, its frame (the identity without one).
    CoordinateFrame BaseFrame() const override;
    // Mass, centre and inertia about the centre (model axes) from the template's data.
    ::MassInertia MassInertia() const;

    // The "CS0" frame and every node body checked; false at the first that fails.
    bool RefreshParts();

    // The built-in sensors' two steps; an index other than 0, 1, 2 throws std::out_of_range.
    bool UpdateSensorValue(int index);
    double SensorValue(int index) const;
    void UpdateKineticEnergy();
    // ½·Σ k_i·q_i²: the strain energy of the modal springs.
    void UpdateDeformationEnergy();
    // Σ c_i·q̇_i².
    void UpdateDissipationPower();

    dmsFEMModel* Template() const { return template_; }
    dmsNode* BaseNode() const { return baseNode_; }
    bool IsRigid() const { return rigid_; }
    bool PartsBuilt() const { return partsBuilt_; }
    dmsNodeFlexCS0* CS0() const { return cs0_; }
    const std::vector<dmsBodyNode*>& InterfaceNodes() const { return interfaceNodes_; }
    const std::vector<dmsModeShape*>& ModeShapeObjects() const { return modeShapes_; }
    dmsFlexBodySensor* BuiltInSensor(int index) const { return sensors_[index]; }
    Mekvora::FlexBody::DeformedMesh& Mesh() { return mesh_; }
    FlexVertexColors& VertexColours() { return colours_; }
    Mekvora::FlexBody::FlexResultFields& ResultFields() { return results_; }
    FlexBodyDisplaySettings& DisplaySettings() { return displaySettings_; }
    const FlexBodyDisplay& Display() const { return display_; }

    // ---- FlexibleMeshBody ----
    const FlexMeshData* MeshData() const override;
    CoordinateFrame CurrentFrame() const override { return Atom::Frame(); }
    int ModeCount() const override { return AtomFlex::ModeCount(); }
    const double* ModalCoordinates() const override { return q.data(); }
    Vector3 OriginVelocity() const override { return velocity; }
    Vector3 AngularVelocity() const override { return angularVelocity; }
    const double* ModalRates() const override { return qDot.data(); }
    void AddOutputNode(const dmsPassport* sensor, int nodeIndex) override;
    bool OutputFor(const dmsPassport* sensor, Vector3& position, Vector3& velocity,
                   Vector3& acceleration) const override;

    // ---- FlexibleBodyOnSoil ----
    const AtomFlexData* ModalData() const override { return modalData; }
    // The faces of the mesh, each as the node positions around it.
    std::vector<std::vector<unsigned>> SurfaceElements() const override;
    // The atom's frame; the mesh lies in it.
    CoordinateFrame BodyFrame() const override { return Atom::Frame(); }
    CoordinateFrame MeshPlacement() const override { return Atom::Frame(); }
    int GeneralizedCoordinateCount() const override { return ModeCount(); }
    void AddLoad(AtomFlexLoad* load) override { AtomFlex::AddLoad(load); }

    // ---- FreezableFlexBody ----
    // Frozen, the atom moves as a rigid body: no modal coordinates in the run (the run is prepared again).
    void SetFrozen(bool frozen) override { this->frozen = frozen ? 1 : 0; }

private:
    friend void CreateFlexBodySystemObjects(dmsFlexBody& body);
    friend void CreateInterfaceNodes(dmsFlexBody& body);
    friend void PrepareFlexBodyRun(dmsFlexBody& body);

    void RebuildMeshData();

    dmsFEMModel* template_ = nullptr;
    dmsNode* baseNode_ = nullptr;
    bool rigid_ = false;
    std::string templatePath_;
    bool partsBuilt_ = false;
    dmsNodeFlexCS0* cs0_ = nullptr;
    dmsFlexBodySensor* sensors_[3] = {nullptr, nullptr, nullptr};
    std::vector<dmsBodyNode*> interfaceNodes_;
    std::vector<dmsModeShape*> modeShapes_;
    double sensorValues_[3] = {0, 0, 0};
    std::unordered_map<int, std::function<void()>> sensorFunctions_;
    std::unordered_map<int, double*> sensorPlaces_;
    Mekvora::FlexBody::DeformedMesh mesh_;
    FlexVertexColors colours_{this};
    Mekvora::FlexBody::FlexResultFields results_{this};
    FlexBodyDisplaySettings displaySettings_;
    FlexBodyDisplay display_{this};
    FlexMeshData meshData_;
    bool meshDataValid_ = false;
};

// The flexible bodies of the model language: registers the creator of type FLEX_BODY.
void InstallFlexibleBodyObjects();
