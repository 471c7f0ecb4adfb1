/*
 * Keeps program-made geometry in the coordinates of the enclosing assembly and derives the global
 * form from it on recompute, taking the local values as global when no assembly frame exists. The
 * local members therefore have to be set before the object recomputes. A system node and its axis
 * vectors hold raw pointers to each other, and whichever is destroyed first clears the link on the
 * other side. The child point of a line stores no local geometry and depends on its owner to write
 * its position.
 */
#include "geometry/construction/NodeGlobalSystem.h"

#include <utility>

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/NodeInputs.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// The frame of the enclosing assembly (the root as fallback); null when there is none, so that the
// local geometry is taken as global.
const CoordinateFrame* EnclosingFrame(const dmsPassport& object, CoordinateFrame& storage)
{
    // The result points into storage, so the caller's variable must live as long as the frame is
    // used.
    return nodeinputs::AssemblyFrame(object, storage) ? &storage : nullptr;
}

}  // namespace

// ---- node ----

dmsNodeSystemCS::dmsNodeSystemCS() : SystemCommon<dmsNode>(dmsMethod::CONST_METHOD, 0) {}

dmsNodeSystemCS::~dmsNodeSystemCS()
{
    // A vector may since have been given to another node; only links that still lead back here are
    // cleared.
    for (dmsVectorSystemCS* vector : axes_)
        if (vector && vector->owningNode == this)
            vector->owningNode = nullptr;
}

void dmsNodeSystemCS::SetAxisVectors(dmsVectorSystemCS* x, dmsVectorSystemCS* y, dmsVectorSystemCS* z)
{
    axes_[0] = x;
    axes_[1] = y;
    axes_[2] = z;
    for (dmsVectorSystemCS* vector : axes_)
        if (vector)
            vector->owningNode = this;
}

// Runs through all three slots without stopping at a match, so a vector linked to two axes is
// dropped from both.
void dmsNodeSystemCS::ForgetAxisVector(const dmsVectorSystemCS* vector)
{
    for (dmsVectorSystemCS*& link : axes_)
        if (link == vector)
            link = nullptr;
}

bool dmsNodeSystemCS::Compute()
{
    SetFrameRelative(localFrame);
    return true;
}

// ---- vector ----

dmsVectorSystemCS::dmsVectorSystemCS() : SystemCommon<dmsVector>(dmsMethod::CONST_METHOD, 0) {}

dmsVectorSystemCS::~dmsVectorSystemCS()
{
    // Without this the node would keep a dangling pointer, which its own destructor would later
    // read.
    if (owningNode)
        owningNode->ForgetAxisVector(this);
}

bool dmsVectorSystemCS::Compute()
{
    CoordinateFrame storage;
    if (const CoordinateFrame* a = EnclosingFrame(*this, storage)) {
        // A direction is only turned, while a start point is also moved. In an unturned assembly
        // at (1, 0, 0), direction (1, 0, 0) stays and start (0, 0, 0) becomes (1, 0, 0).
        direction = a->axes * localDirection;
        startPoint = a->toGlobal(localStart);
    } else {
        direction = localDirection;
        startPoint = localStart;
    }
    return true;
}

// ---- plane ----

dmsPlaneSystem::dmsPlaneSystem() : SystemCommon<dmsPlane>(dmsMethod::CONST_METHOD, 0)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SystemPlane));
}

bool dmsPlaneSystem::Compute()
{
    CoordinateFrame storage;
    const CoordinateFrame* a = EnclosingFrame(*this, storage);
    frame = a ? CoordinateFrame::Compose(*a, localFrame) : localFrame;
    return true;
}

// ---- points ----

dmsPointSystem::dmsPointSystem() : SystemCommon<BasePoint>(typecode::BASE_POINT, dmsMethod::CONST_METHOD, 0)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Point));
}

bool dmsPointSystem::Recompute()
{
    LocalToGlobal(localCoordinates);
    return true;
}

dmsPointGeomChild::dmsPointGeomChild(dmsPassport* owner, std::string name)
    : BasePoint(typecode::BASE_POINT, dmsMethod::CONST_METHOD, 1)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Point));
    // Without an owner the point stays bare: no parameter, no list entry, no name and no
    // dependency.
    if (!owner)
        return;
    // Slot 0 is the point's only link to its owner; CollectDependencies and Recompute both read it
    // back from there.
    SetParam(0, owner);
    owner->AddChild(this, false, false);
    MarkInternal();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store)
        store->objectList.Append(this);
    if (!name.empty())
        dmsNameTable::Register(owner->GetNameTable(), name, this, false);
    if (store)
        store->dependencyGraph.SetDependencies(this, {owner});
}

// The sets stay empty when the owner is missing, is no geometry or has no image.
DependencySets dmsPointGeomChild::CollectDependencies()
{
    dmsPassport* owner = GetParamRaw(0);
    dmsImage* image = owner && owner->AsBaseGeom() ? owner->AsImage() : nullptr;
    return image ? image->CollectDependencies() : DependencySets{};
}

bool dmsPointGeomChild::Recompute()
{
    // With no store or an unfixed model this succeeds and leaves the position as it was. In a
    // fixed model a missing owner, or one that cannot be brought up to date, makes the point fail
    // too.
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->IsFixed())
        return true;
    dmsPassport* owner = GetParamRaw(0);
    BaseGeom* geom = owner ? owner->AsBaseGeom() : nullptr;
    return geom && geom->BringUpToDate();
}
