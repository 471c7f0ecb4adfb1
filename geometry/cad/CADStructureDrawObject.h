// The drawing of a CAD structure (a structure file or an MCT structure): nothing of its own in the
// scene; highlighting it highlights the drawings of everything in it, nested structures down to their
// elements, so that picking a structure shows all of it.
#pragma once

#include <cstdint>

#include "model/core/DrawServices.h"

class assembly;
class dmsPassport;

namespace Mekvora::Graphics {

struct CAD_Structure_tag {};

template <class Tag>
class DrawObject;

template <>
class DrawObject<CAD_Structure_tag> : public DrawObjectBase {
public:
    explicit DrawObject(dmsPassport& model) : model_(&model) {}

    // The drawing of each member that has one, in child order (a nested structure passes it on).
    void highlight(std::uint32_t colour) override;
    // The same, except while the store deletes the whole model or an assembly: members may be gone.
    void unhighlight() override;
    dmsPassport* model() const { return model_; }

private:
    dmsPassport* model_;
};

// A fresh structure drawing of the object.
DrawObjectPtr CreateCADStructureDrawObject(dmsPassport& structure);

// Makes the structure's drawing anew (registered, coloured, attached, masked), unless it is bound to an
// object of another model, which is drawn instead.
void RebuildStructureDrawing(assembly& structure);
// The rebuild of a structure read from a file: the old drawing goes, the structure is verified and, if
// sound, drawn anew.
bool RebuildStructureFile(assembly& structure);
// The colour setter of structures: every drawable member whose colour may be changed takes the
// colour and shows it; a member that is a structure passes it on to its own members.
void SetMembersColor(dmsPassport& structure, std::uint32_t color);

// After a check: the structure's drawing (when it has one) is taken out of the workbench, updated and
// registered again, and highlighted again when it was the highlighted one.
void RefreshStructureDrawing(assembly& structure);

}  // namespace Mekvora::Graphics
