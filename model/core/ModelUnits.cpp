#include "model/core/ModelUnits.h"

#include <memory>

#include "base/Unit.h"
#include "model/core/assembly.h"

const UnitSystem* ModelUnitSystemOf(const assembly& model) { return model.unitSystem.get(); }

bool SelectModelUnitSystem(assembly& model, std::string_view name)
{
    bool known = false;
    for (const auto& system : unitSystemList())
        known = known || (system && system->name() == name);
    if (!known)
        return false;
    selectUnitSystem(name);
    KeepCurrentUnitSystem(model);
    return true;
}

void SetModelUnitText(assembly& model, int quantity, const std::string& text)
{
    UnitSystem* current = currentUnitSystem();
    if (!current || quantity < 1 || quantity > kQuantityCount)
        return;
    current->text(quantity) = text;
    KeepCurrentUnitSystem(model);
}

void KeepCurrentUnitSystem(assembly& model)
{
    if (const UnitSystem* current = currentUnitSystem())
        model.unitSystem = std::make_shared<const UnitSystem>(*current);
}
