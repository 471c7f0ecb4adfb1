#include "geometry/construction/GlobalSystemDefaults.h"

#include <array>
#include <string_view>

#include "base/Unit.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "model/core/DefaultObjects.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"

namespace {

struct PlaneInfo {
    std::string_view name;
    std::array<double, 9> rows;  // the axes as the columns of a row-major matrix
    std::uint32_t color;
};

constexpr std::array<PlaneInfo, 3> kPlanes{{
    {"planeXY", {1, 0, 0, 0, 1, 0, 0, 0, 1}, kAxisColorZ},
    {"planeXZ", {1, 0, 0, 0, 0, 1, 0, -1, 0}, kAxisColorY},
    {"planeYZ", {0, 0, 1, 1, 0, 0, 0, 1, 0}, kAxisColorX},
}};

struct AxisInfo {
    std::string_view name;
    Vector3 direction;
    std::uint32_t color;
};

const std::array<AxisInfo, 3> kAxes{{
    {"projectX", {1, 0, 0}, kAxisColorX},
    {"projectY", {0, 1, 0}, kAxisColorY},
    {"projectZ", {0, 0, 1}, kAxisColorZ},
}};

// Listed before the anchor, a child of the model, internal, and (named) entered in its name table.
void Place(assembly& model, dmsPassport* anchor, dmsPassport* object, std::string_view name)
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.InsertBefore(anchor, object);
    model.AddChild(object, true, true);
    object->MarkInternal();
    if (!name.empty())
        dmsNameTable::Register(model.EnsureModelNameTable(), name, object, false);
}

}  // namespace

void MakeGlobalSystemDefaults(assembly& model, dmsPassport* anchor)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    const bool rootAxes = !store || !store->Root() || store->Root() == &model;

    auto* node = new dmsNodeSystemCS();
    Place(model, anchor, node, "projectXYZ");
    node->Rebuild();

    std::array<dmsVectorSystemCS*, 3> axes{};
    for (std::size_t i = 0; i < kAxes.size(); ++i) {
        auto* axis = new dmsVectorSystemCS();
        axis->localDirection = kAxes[i].direction;
        Place(model, anchor, axis, kAxes[i].name);
        if (rootAxes) {
            axis->SetColor(kAxes[i].color);
            axis->globalAxis = 1;
        }
        axis->Rebuild();
        axes[i] = axis;
    }
    node->SetAxisVectors(axes[0], axes[1], axes[2]);

    Unit length;
    length.exponents[kLength] = 1;
    length.quantityCode = kQuantityLength;
    auto* value = new dmsValue(0.0);
    value->InitZero(nullptr, length);
    Place(model, anchor, value, {});
    value->Update();

    for (const PlaneInfo& info : kPlanes) {
        auto* plane = new dmsPlaneSystem();
        CoordinateFrame frame;
        for (std::size_t k = 0; k < 9; ++k)
            frame.axes.m[k] = info.rows[k];
        plane->localFrame = frame;
        Place(model, anchor, plane, info.name);
        plane->SetColor(info.color);
        plane->SetVisible(false);
        plane->Rebuild();
    }
}

void RegisterGlobalSystemDefaults() { DefaultMakers().referenceGeometry = &MakeGlobalSystemDefaults; }
