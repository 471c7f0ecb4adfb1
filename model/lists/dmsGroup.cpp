/*
 * Gathers the objects of a literal list so that they are fixed, searched and drawn as one. Verify
 * frees the old members, takes the new ones from parameter 0, fixes them on the group's body and
 * then rebuilds the drawing. The fixation methods all work on the members taken by the last check,
 * so a changed literal list has no effect on them until Verify runs again. The registration at the
 * end makes the class known to the dictionary and to the object factory.
 */
#include "model/lists/dmsGroup.h"

#include <memory>

#include "model/core/TypeCodes.h"
#include "model/lists/GroupDrawObject.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsDictionary.h"

dmsGroup::dmsGroup() : dmsImage(typecode::dmsGROUP, methodcode::DEFINE, 1, std::nullopt, nullptr)
{
    SetDrawObjectCreator(&Mekvora::Graphics::CreateGroupDrawObject);
}

dmsGroup::~dmsGroup() { DetachFromBody(); }

void dmsGroup::SetMembersFixation(dmsPassport* toBody, IFixable* toParent)
{
    for (dmsPassport* member : members_)
        if (IFixable* part = member ? member->GetFixable() : nullptr) {
            part->body = toBody;
            part->parent = toParent;
            part->OnFixationChanged();
        }
}

bool dmsGroup::Verify()
{
    // The old members must be freed before the list is cleared, or an object dropped from the
    // group would keep its body.
    if (body)
        SetMembersFixation(nullptr, nullptr);
    if (!dmsImage::Verify())
        return false;
    literalList_ = GetParam(0);
    members_.clear();
    if (literalList_) {
        members_.reserve(static_cast<std::size_t>(literalList_->SlotCount()));
        for (int i = 0; i < literalList_->SlotCount(); ++i) {
            dmsPassport* item = literalList_->GetParamRaw(i);
            if (!item)
                continue;
            // A shell is replaced by the object it stands for; other items become members as they
            // are, without being resolved.
            members_.push_back(item->TypeCode() == typecode::dmsSHELL ? item->GetTarget() : item);
        }
    }
    if (body)
        SetMembersFixation(body, this);
    // The drawing passes highlighting on to the members just taken.
    RebuildDrawing(*this);
    return true;
}

bool dmsGroup::CanBeFixed() const
{
    if (body)
        return false;
    for (dmsPassport* member : members_) {
        IFixable* part = member ? member->GetFixable() : nullptr;
        // A null member or one without a fixable part makes the whole group unfixable, while a
        // free group with no members can be fixed.
        if (!part || !part->CanBeFixed())
            return false;
    }
    return true;
}

void dmsGroup::ForEachFixable(const std::function<void(IFixable*)>& function)
{
    function(this);
    for (dmsPassport* member : members_)
        if (IFixable* part = member ? member->GetFixable() : nullptr)
            part->ForEachFixable(function);
}

dmsPassport* dmsGroup::CollectByType(int typeCode, std::vector<dmsPassport*>& out)
{
    if (TypeCode() == typeCode)
        out.push_back(this);
    for (dmsPassport* member : members_)
        if (IFixable* part = member ? member->GetFixable() : nullptr)
            part->CollectByType(typeCode, out);
    return nullptr;
}

void dmsGroup::OnFixationChanged() { SetMembersFixation(body, this); }

namespace {

void AddGroupClass(dmsClassInfoList& list)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = "group";
    c->typeCode = typecode::dmsGROUP;
    c->methodCode = methodcode::DEFINE;
    c->declaredParamCount = 1;
    c->paramKinds[0] = typecode::LIST;
    c->paramKinds[1] = typecode::ANY;
    c->paramDescriptions[0] = "Список объектов группы";
    c->captionId = 9547;
    c->inClassMenu = true;
    list.push_back(std::move(c));
}

dmsPassport* MakeGroup(int type, int method)
{
    // Both codes must match; for another method of the same type the answer is null.
    return type == typecode::dmsGROUP && method == methodcode::DEFINE ? new dmsGroup() : nullptr;
}

}  // namespace

void RegisterGroupFamily()
{
    // The descriptor and the maker are entered separately but name the same type and method codes,
    // so a change to either code has to be made in both.
    RegisterClassFamily(dmsClassFamily::Group, &AddGroupClass);
    RegisterObjectCreator(typecode::dmsGROUP, &MakeGroup);
}
