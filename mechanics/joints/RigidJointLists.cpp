/*
 * Turns the slots of a rigid joint into the list of bodies to weld. Both Verify methods run the
 * image check first, resolve the slot entries to bodies and log an error where the entries will
 * not do. One keeps every distinct body, the other measures distances between global origins and
 * keeps a single candidate beside the first body. On success both finish with DependOnBodies and
 * then InitActiveState, which follow the filling of the body list.
 */
#include "mechanics/joints/RigidJointLists.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Gives null for a null element, an unresolved one and a target of another class alike, so callers
// need a single test.
dmsBody* AsBody(dmsPassport* element)
{
    dmsPassport* target = element ? element->GetResolvedTarget() : nullptr;
    return dynamic_cast<dmsBody*>(target);
}

}  // namespace

// ---- "rigid": the list in slot 0 ----

dmsRigidJointList::dmsRigidJointList() : dmsJointRigid(dmsMethod::JOINT_RIGID) {}

bool dmsRigidJointList::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<dmsPassport*> elements;
    const bool listed = functionsupport::SlotListElements(this, 0, elements);
    if (listed && !functionsupport::CheckElementTypes(this, 0, dmsType::BODY))
        return false;
    // Entries that are no body objects never reach the welding, nor does a body twice.
    std::vector<dmsBody*> found;
    for (dmsPassport* element : elements)
        if (dmsBody* body = AsBody(element); body && std::find(found.begin(), found.end(), body) == found.end())
            found.push_back(body);
    // Duplicates are gone by now: entries A, B, A leave two bodies and pass, while A, A leaves one
    // and fails.
    if (found.size() < 2) {
        logErrorArg(18, 43, FullDottedName(this));
        return false;
    }
    bodies = std::move(found);
    DependOnBodies();
    InitActiveState();
    return true;
}

// ---- "rigid2": the first body in slot 0, the candidates in slot 1 ----

dmsRigidJointList2::dmsRigidJointList2() : dmsJointRigid(dmsMethod::JOINT_RIGID2) {}

bool dmsRigidJointList2::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<dmsPassport*> elements;
    if (functionsupport::SlotListElements(this, 1, elements) &&
        !functionsupport::CheckElementTypes(this, 1, dmsType::BODY))
        return false;
    std::vector<dmsBody*> candidates;
    // Unlike the plain list, which skips such entries, one candidate that resolves to no body
    // fails the whole joint.
    for (dmsPassport* element : elements) {
        dmsBody* body = AsBody(element);
        if (!body) {
            logErrorArgs2(18, 56, FullDottedName(this), FullDottedName(element ? element->GetTarget() : element));
            return false;
        }
        candidates.push_back(body);
    }
    dmsBody* first = SlotCount() > 0 ? AsBody(GetParam(0)) : nullptr;
    if (!first) {
        logErrorArg(18, 7, FullDottedName(this));
        return false;
    }
    // Without candidates there is no second body to weld.
    if (candidates.empty()) {
        logErrorArg(18, 43, FullDottedName(this));
        return false;
    }
    bodies.assign(1, first);
    DependOnBodies();
    // Of candidates at nearly equal distances the earlier one stays.
    const Vector3 origin = first->globalFrame().origin;
    double best = std::numeric_limits<double>::infinity();
    dmsBody* nearest = nullptr;
    for (dmsBody* body : candidates) {
        double e = length(body->globalFrame().origin - origin);
        if (std::fabs(e) <= 1e-8)
            e = 0;
        // A candidate must be nearer by more than 1e-8 to replace the current one: after 0.5, a
        // distance of 0.499999995 changes nothing. The infinite start lets the first finite
        // distance in.
        if (e < best - 1e-8) {
            best = e;
            nearest = body;
        }
    }
    // The first body lies at distance 0 from itself, so it wins when it is listed among the
    // candidates, unless an earlier candidate shares its origin and already holds the 0.
    if (nearest == first) {
        logError(18, 51);
        addMessageArg(FullDottedName(this));
        addMessageArg(FullDottedName(nearest));
        addMessageArg(FullDottedName(first));
        return false;
    }
    bodies.push_back(nearest);
    DependOnBodies();
    InitActiveState();
    return true;
}
