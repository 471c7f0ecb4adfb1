/*
 * Passes highlighting and colouring of a structure on to its members and remakes the structure's
 * own drawing. Members are looked up in the model on each call, so nothing here has to be kept in
 * step when children change. Highlighting goes through the members' drawings, while colouring goes
 * through their images and recurses by type code.
 */
#include "geometry/cad/CADStructureDrawObject.h"

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"

namespace Mekvora::Graphics {

namespace {

// A null member, one that is not a DrawableHolder and one without a drawing are all skipped, since
// dynamic_cast of null gives null.
template <class F>
void ForEachMemberDrawing(const dmsPassport& model, F&& f)
{
    for (dmsPassport* member : model.GetChildren()) {
        auto* drawable = dynamic_cast<DrawableHolder*>(member);
        if (DrawObjectBase* drawing = drawable ? drawable->DrawObject() : nullptr)
            f(*drawing);
    }
}

}  // namespace

void DrawObject<CAD_Structure_tag>::highlight(std::uint32_t colour)
{
    ForEachMemberDrawing(*model_, [colour](DrawObjectBase& drawing) { drawing.highlight(colour); });
}

void DrawObject<CAD_Structure_tag>::unhighlight()
{
    // This test must precede the walk, whose dynamic_cast already reads each member.
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (dmsObjectStore::IsDeletingAssembly() || (store && store->clearing))
        return;
    ForEachMemberDrawing(*model_, [](DrawObjectBase& drawing) { drawing.unhighlight(); });
}

DrawObjectPtr CreateCADStructureDrawObject(dmsPassport& structure)
{
    return DrawObjectPtr(new DrawObject<CAD_Structure_tag>(structure));
}

void SetMembersColor(dmsPassport& structure, std::uint32_t color)
{
    for (dmsPassport* member : structure.GetChildren()) {
        // The reference geometry of a project's root keeps its own colours.
        if (member->IsInternal())
            continue;
        if (dmsImage* image = member->AsImage()) {
            // A member with an image is never descended into, even when it refuses the colour.
            if (!image->CanChangeColor())
                continue;
            image->SetColor(color);
            image->RefreshColor();
        } else if (member->TypeCode() == typecode::STRUCTURE) {
            SetMembersColor(*member, color);
        }
    }
}

void RebuildStructureDrawing(assembly& structure)
{
    // A body is redrawn even when it has a partner.
    if (structure.Partner() && structure.TypeCode() != typecode::BODY)
        return;
    structure.RebuildDrawing(structure);
}

bool RebuildStructureFile(assembly& structure)
{
    // The old drawing goes before the check, so a structure that fails Verify is left without one.
    structure.DropDrawObject();
    if (!structure.Verify())
        return false;
    RebuildStructureDrawing(structure);
    return true;
}

void RefreshStructureDrawing(assembly& structure) { RefreshDrawing(structure.DrawObject()); }

}  // namespace Mekvora::Graphics
