#include "flexbody/FlexBodyNodes.h"

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "flexbody/dmsFlexBody.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"

namespace {

bool ModelFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

// Makes child an internal child of owner, appended to the model's object list, named in owner's table.
void AdoptPart(dmsPassport& owner, dmsPassport* child, const std::string& name)
{
    child->MarkInternal();
    owner.AddChild(child, true, true);
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Append(child);
    dmsNameTable::Register(owner.EnsureNameTable(), name, child, false);
}

}  // namespace

// ---- the shared frame steps ----

bool dmsFlexBodyFrame::Verify()
{
    if (!dmsNode::Verify())
        return false;
    SetUpdateLevel(2);
    if (!BringUpToDate())
        return false;
    return CheckNoUserCycle(this);
}

bool dmsFlexBodyFrame::Update()
{
    if (!Rebuild())
        return false;
    SetUpdateLevel(2);
    if (!BringUpToDate())
        return false;
    return CheckNoUserCycle(this);
}

// ---- "CS0" ----

dmsNodeFlexCS0::dmsNodeFlexCS0(dmsFlexBody* body) : dmsFlexBodyFrame(methodcode::NODE_FLEX_CS0, 0), flexBody(body) {}

bool dmsNodeFlexCS0::Compute()
{
    if (!flexBody)
        return false;
    CoordinateFrame parent;
    if (ModelFixed()) {
        localFrame = CoordinateFrame{flexBody->CurrentMassCentre(), Matrix3::identity()};
        parent = flexBody->Atom::Frame();
    } else {
        parent = flexBody->BaseFrame();
        if (const AtomFlexData* data = flexBody->modalData)
            localFrame = CoordinateFrame{data->centerOfMass, Matrix3::identity()};
    }
    m_LSK_in_SKP = CoordinateFrame::Compose(parent, localFrame);
    return true;
}

// ---- "CS" ----

dmsNodeFlex::dmsNodeFlex(dmsBodyNode* node, std::string owner)
    : dmsFlexBodyFrame(methodcode::NODE_FLEX, 0), interfaceNode(node), ownerName(std::move(owner))
{
}

DependencySets dmsNodeFlex::CollectDependencies()
{
    DependencySets sets;
    if (interfaceNode)
        sets.bodies.insert(static_cast<Part*>(interfaceNode));
    return sets;
}

bool dmsNodeFlex::Compute()
{
    if (!interfaceNode)
        return false;
    if (ModelFixed() && interfaceNode->atom) {
        m_LSK_in_SKP = interfaceNode->globalFrame();
        return true;
    }
    const dmsFlexBody* body = interfaceNode->FlexBody();
    const CoordinateFrame base = body ? body->BaseFrame() : CoordinateFrame{};
    m_LSK_in_SKP = CoordinateFrame::Compose(base, localFrame);
    return true;
}

// ---- node body ----

dmsBodyNode::dmsBodyNode(dmsFlexBody* body, int nodeIndex)
    : dmsBody(methodcode::NODE, 0), flexBody_(body), nodeIndex_(nodeIndex)
{
    partKind = Part::FlexNode;
    massVaries = 0;
    atom = body;
    indexInAtom = nodeIndex;
}

dmsBodyNode::~dmsBodyNode() { DropDrawObject(); }

CoordinateFrame dmsBodyNode::LocalFrame() const { return nodeCS_ ? nodeCS_->localFrame : CoordinateFrame{}; }

CoordinateFrame dmsBodyNode::DesignFrame() const
{
    const CoordinateFrame base = flexBody_ ? flexBody_->BaseFrame() : CoordinateFrame{};
    return CoordinateFrame::Compose(base, LocalFrame());
}

dmsNodeFlex* dmsBodyNode::CreateNodeCS(const Vector3& a)
{
    if (!nodeCS_) {
        nodeCS_ = new dmsNodeFlex(this, GetName());
        AdoptPart(*this, nodeCS_, "CS");
        nodeCS_->SetCaption(fromUtf8("Система координат интерфейсного узла"));
    }
    nodeCS_->localFrame = CoordinateFrame{a, Matrix3::identity()};
    nodeCS_->Update();
    return nodeCS_;
}

bool dmsBodyNode::Update()
{
    if (!dmsImage::Verify())
        return false;
    DropDrawObject();
    Vector3 a;
    if (flexBody_ && flexBody_->modalData) {
        const AtomFlexData& data = *flexBody_->modalData;
        if (nodeIndex_ >= 0 && static_cast<std::size_t>(nodeIndex_) < data.interfaceNodeIndices.size()) {
            const auto at = static_cast<std::size_t>(data.interfaceNodeIndices[static_cast<std::size_t>(nodeIndex_)]);
            if (at < data.nodeCoordinates.size())
                a = data.nodeCoordinates[at];
        }
    }
    CreateNodeCS(a);
    RebuildDrawing(*this);
    return Verify();
}

bool dmsBodyNode::Verify()
{
    if (nodeCS_ && !nodeCS_->Verify())
        return false;
    Motion().globalFrame = DesignFrame();
    return true;
}

void dmsBodyNode::ReleaseFixation()
{
    Motion().globalFrame = DesignFrame();
    dmsBody::ReleaseFixation();
}

Vector3 dmsBodyNode::GeometricCentre()
{
    if (!nodeCS_)
        return globalFrame().origin;
    nodeCS_->BringUpToDate();
    return nodeCS_->get_LSK_in_SKP().origin;
}

// ---- makers ----

std::string InterfaceNodeName(int nodeNumber) { return "ID_" + std::to_string(nodeNumber); }

dmsNodeFlexCS0* CreateFlexBodyCS0(dmsFlexBody& body)
{
    auto* node = new dmsNodeFlexCS0(&body);
    AdoptPart(body, node, "CS0");
    node->SetCaption(fromUtf8("Система координат центра масс упругого тела"));
    node->Update();
    return node;
}

void CreateInterfaceNodes(dmsFlexBody& body)
{
    const AtomFlexData* data = body.modalData;
    const int count = data ? data->interfaceNodeCount : 0;
    body.interfaceNodes_.assign(static_cast<std::size_t>(count > 0 ? count : 0), nullptr);
    for (int k = 0; k < count; ++k) {
        auto* node = new dmsBodyNode(&body, k);
        const auto at = static_cast<std::size_t>(k);
        const int number = at < data->interfaceNodeIds.size() ? data->interfaceNodeIds[at] : k;
        AdoptPart(body, node, InterfaceNodeName(number));
        node->SetCaption(fromUtf8("Интерфейсный узел упругого тела"));
        body.interfaceNodes_[at] = node;
        node->Update();
    }
}
