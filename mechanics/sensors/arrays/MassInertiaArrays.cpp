/*
 * Provides two arrays of mass and inertia values and one that gives the position of one node
 * relative to another. The mass arrays differ only in how Verify gathers bodies_, from a listed
 * slot or from the owner's contents; both then share ComputeMassInertia, which expresses each body
 * in the node's axes and sums them. The position array turns two node frames into three
 * coordinates and nine cosines. In all three, one computation fills every output, whichever index
 * is asked for. The installer at the end registers the class descriptors and the maker.
 */
#include "mechanics/sensors/arrays/MassInertiaArrays.h"

#include <algorithm>
#include <memory>

#include "geometry/construction/Node.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The order of the rows must match the values array in ComputeMassInertia, which is stored by
// position. The table is built once, on first use.
const std::vector<OutputDescriptor>& MipTable()
{
    static const std::vector<OutputDescriptor> table = [] {
        const Unit kg = UnitFromExponents(1, 0, 0);
        const Unit m = UnitFromExponents(0, 1, 0);
        const Unit kgm2 = UnitFromExponents(1, 2, 0);
        Unit mass = kg;
        mass.quantityCode = kQuantityMass;
        Unit length = m;
        length.quantityCode = kQuantityLength;
        return std::vector<OutputDescriptor>{
            {mass, 2, "mass", "Масса"},
            {length, 2, "Xmc", "Координата X центра масс"},
            {length, 2, "Ymc", "Координата Y центра масс"},
            {length, 2, "Zmc", "Координата Z центра масс"},
            {kgm2, 2, "Ixx", "Осевой момент инерции XX"},
            {kgm2, 2, "Ixy", "Осевой момент инерции XY"},
            {kgm2, 2, "Ixz", "Осевой момент инерции XZ"},
            {kgm2, 2, "Iyy", "Осевой момент инерции YY"},
            {kgm2, 2, "Iyz", "Осевой момент инерции YZ"},
            {kgm2, 2, "Izz", "Осевой момент инерции ZZ"},
        };
    }();
    return table;
}

const std::vector<OutputDescriptor>& PositionTable()
{
    static const std::vector<OutputDescriptor> table = [] {
        Unit length = UnitFromExponents(0, 1, 0);
        length.quantityCode = kQuantityLength;
        const Unit one;
        std::vector<OutputDescriptor> t{
            {length, 2, "x", "Координата X узла Node2 в осях узла Node1"},
            {length, 2, "y", "Координата Y узла Node2 в осях узла Node1"},
            {length, 2, "z", "Координата Z узла Node2 в осях узла Node1"},
        };
        // Node 2's axis is the outer loop, so index 9 (J = 2, I = 0) is cosX1Z2; TakeRelativeFrame
        // stores by the same formula.
        const char* axes[3] = {"X", "Y", "Z"};
        // Index 3 + 3J + I: axis I of node 1 against axis J of node 2.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                t.push_back({one, 2, std::string("cos") + axes[i] + "1" + axes[j] + "2",
                             std::string("Косинус угла между осью ") + axes[i] + " Node1 и " + axes[j] + " Node2"});
        return t;
    }();
    return table;
}

// Null both for an empty slot and for a target that is not a node; the arrays here accept null and
// use a default frame in its place.
dmsNode* NodeIn(dmsPassport* slot) { return slot ? dynamic_cast<dmsNode*>(slot->GetResolvedTarget()) : nullptr; }

// Rᵀ J R for a symmetric tensor given by its six elements.
MassInertia InNodeAxes(const MassInertia& global, const CoordinateFrame& node)
{
    const Matrix3& r = node.axes;
    const Matrix3 j{
        {global.Ixx, global.Ixy, global.Ixz, global.Ixy, global.Iyy, global.Iyz, global.Ixz, global.Iyz, global.Izz}};
    // The tensor is only turned, not moved to the node's origin. For a node turned 90 degrees
    // about Z, its x axis lies along global Y, so the local Ixx is the global Iyy.
    const Matrix3 local = r.transposed() * j * r;
    MassInertia out;
    out.mass = global.mass;
    // The centre of mass, being a point, is shifted as well as turned: with the same node at (1,
    // 0, 0), a centre at (3, 0, 0) becomes (0, -2, 0).
    const Vector3 c = r.transposed() * (Vector3{global.cx, global.cy, global.cz} - node.origin);
    out.cx = c.x;
    out.cy = c.y;
    out.cz = c.z;
    out.Ixx = local.element(0, 0);
    out.Iyy = local.element(1, 1);
    out.Izz = local.element(2, 2);
    out.Ixy = local.element(0, 1);
    out.Ixz = local.element(0, 2);
    out.Iyz = local.element(1, 2);
    return out;
}

}  // namespace

// Frame g as seen from f. The transpose serves as the inverse, which holds only while the axes of
// f are orthonormal. If f sits at (1, 0, 0) turned 90 degrees about Z and g at (1, 2, 0), the
// origin becomes (2, 0, 0).
CoordinateFrame RelativeFrame(const CoordinateFrame& f, const CoordinateFrame& g)
{
    CoordinateFrame out;
    const Matrix3 ft = f.axes.transposed();
    out.origin = ft * (g.origin - f.origin);
    out.axes = ft * g.axes;
    return out;
}

// ---- MIP ----

dmsBodyMIP::dmsBodyMIP() : dmsBodyMIP(kMethodCode, 2) {}

// Lets the assembly array reuse the outputs and the computation with its own method code and a
// single parameter.
dmsBodyMIP::dmsBodyMIP(int methodCode, int paramCount) : dmsSensorArray(methodCode, paramCount, MipTable()) {}

dmsBodyMIP::~dmsBodyMIP() = default;

bool dmsBodyMIP::Verify()
{
    node_ = NodeIn(GetParam(0));
    // Elements of another type refuse the array before the body list is rebuilt or anything is
    // computed.
    if (!functionsupport::CheckElementTypes(this, 1, typecode::BODY))
        return false;
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 1, elements);
    bodies_.clear();
    for (dmsPassport* element : elements) {
        auto* body = element ? dynamic_cast<dmsBody*>(element->GetTarget()) : nullptr;
        // A body listed twice counts once, otherwise its mass and inertia would be added twice;
        // the order of first appearance is kept.
        if (body && std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end())
            bodies_.push_back(body);
    }
    RefreshOutputs();
    return true;
}

void dmsBodyMIP::ComputeMassInertia()
{
    const CoordinateFrame frame = node_ ? node_->m_LSK_in_SKP : CoordinateFrame{};
    // The sum starts afresh on each call, since this runs again for every request and would
    // otherwise pile up on the last result.
    result_ = MassInertia{};
    // Each body is brought into the node's axes before it is added, so the sum works on tensors
    // that share one set of axes.
    for (dmsBody* body : bodies_)
        result_ += InNodeAxes(body->GlobalMassInertia(), frame);
    // result_ keeps the tensor's own off-diagonal elements, while the outputs carry them with the
    // opposite sign: an element of -3 is shown as Ixy = 3.
    ixy_ = -result_.Ixy;
    ixz_ = -result_.Ixz;
    iyz_ = -result_.Iyz;
    const double values[10] = {result_.mass, result_.cx, result_.cy,  result_.cz, result_.Ixx,
                               ixy_,         ixz_,       result_.Iyy, iyz_,       result_.Izz};
    for (int i = 0; i < 10; ++i)
        SetOutput(i, values[i]);
}

void dmsBodyMIP::RefreshOutputs()
{
    // The ten values are set before the base class refreshes, so that it works with the new ones.
    ComputeMassInertia();
    dmsSensorArray::RefreshOutputs();
}

// The index is not needed, because all ten outputs are computed together and stay consistent with
// one another.
bool dmsBodyMIP::ComputeOutput(int /*index*/)
{
    ComputeMassInertia();
    return true;
}

// ---- assemblyMIP ----

dmsAssemblyBodyMIP::dmsAssemblyBodyMIP() : dmsBodyMIP(kMethodCode, 1) {}

// Unlike the listed form, this one has no element check and does not fail: without a current store
// or an owner the body list is simply empty.
bool dmsAssemblyBodyMIP::Verify()
{
    node_ = NodeIn(GetParam(0));
    bodies_.clear();
    dmsObjectStore* store = dmsObjectStore::Current();
    const dmsPassport* container = GetOwner();
    if (store && container) {
        std::vector<dmsPassport*> found;
        store->objectList.CollectByType(typecode::BODY, container, true, found);
        for (dmsPassport* object : found) {
            dmsPassport* target = object->GetTarget();
            auto* body = target ? dynamic_cast<dmsBody*>(target) : nullptr;
            // Nodes can be found under the body type too, and are left out by their method code so
            // that they add nothing to the sum.
            if (!body || body->MethodCode() == dmsMethod::NODE)
                continue;
            // Several objects found may lead to the same target, which must be counted once.
            if (std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end())
                bodies_.push_back(body);
        }
    }
    RefreshOutputs();
    return true;
}

// ---- positionNN ----

dmsPositionNN::dmsPositionNN() : dmsSensorArray(kMethodCode, 2, PositionTable()) {}

dmsPositionNN::~dmsPositionNN() = default;

// Reads the node frames as they stand, so a caller that needs current values has to update the
// nodes first, as ComputeOutput does. A missing node is replaced by the default frame.
void dmsPositionNN::TakeRelativeFrame()
{
    relative_ = RelativeFrame(node1_ ? node1_->m_LSK_in_SKP : CoordinateFrame{},
                              node2_ ? node2_->m_LSK_in_SKP : CoordinateFrame{});
    SetOutput(0, relative_.origin.x);
    SetOutput(1, relative_.origin.y);
    SetOutput(2, relative_.origin.z);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            SetOutput(3 + 3 * j + i, relative_.axes.element(i, j));
}

bool dmsPositionNN::Verify()
{
    node1_ = NodeIn(GetParam(0));
    node2_ = NodeIn(GetParam(1));
    TakeRelativeFrame();
    RefreshOutputs();
    return true;
}

bool dmsPositionNN::ComputeOutput(int /*index*/)
{
    // Both nodes are updated before the frame is taken, so the two positions belong to the same
    // state of the model.
    if (node1_)
        node1_->BringUpToDate();
    if (node2_)
        node2_->BringUpToDate();
    TakeRelativeFrame();
    return true;
}

// ---- descriptors and the maker ----

namespace {

// Fills what the three descriptors have in common; the kind and description of each parameter are
// left to the caller. The count has to agree with the one the array's constructor passes to its
// base.
std::unique_ptr<dmsClassInfo> ArrayClass(const char* keyword, int method, int count)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::SENSOR_ARRAY;
    c->methodCode = method;
    c->declaredParamCount = static_cast<std::uint16_t>(count);
    c->inClassMenu = true;
    return c;
}

void AddMassPositionArrayClasses(dmsClassInfoList& list)
{
    const char* nodeText = "Базовый узел для определения массово-инерционных характеристик";
    auto mip = ArrayClass("MIP", dmsBodyMIP::kMethodCode, 2);
    mip->paramKinds[0] = dmsType::BASE_NODE;
    mip->paramDescriptions[0] = nodeText;
    mip->paramKinds[1] = dmsType::OBJ_LIST;
    mip->paramDescriptions[1] = "Список звеньев";
    // The descriptor is moved into the list, so its parameters must be filled in before this; the
    // local pointer is null afterwards.
    list.push_back(std::move(mip));

    auto assemblyMip = ArrayClass("assemblyMIP", dmsAssemblyBodyMIP::kMethodCode, 1);
    assemblyMip->paramKinds[0] = dmsType::BASE_NODE;
    assemblyMip->paramDescriptions[0] = nodeText;
    list.push_back(std::move(assemblyMip));

    auto position = ArrayClass("positionNN", dmsPositionNN::kMethodCode, 2);
    position->paramKinds[0] = dmsType::BASE_NODE;
    position->paramDescriptions[0] = "Первый узел";
    position->paramKinds[1] = dmsType::BASE_NODE;
    position->paramDescriptions[1] = "Второй узел";
    list.push_back(std::move(position));
}

// The method codes here are the same constants the descriptors carry, so a new array needs both a
// descriptor above and a case here.
dmsPassport* MakeMassPositionArray(int /*type*/, int method)
{
    switch (method) {
    case dmsBodyMIP::kMethodCode: return new dmsBodyMIP();
    case dmsAssemblyBodyMIP::kMethodCode: return new dmsAssemblyBodyMIP();
    case dmsPositionNN::kMethodCode: return new dmsPositionNN();
    default: return nullptr;
    }
}

}  // namespace

void InstallMassPositionArrays()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddMassPositionArrayClasses);
    RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeMassPositionArray);
}
