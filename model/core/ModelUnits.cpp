/*
 * Changes the current unit system first and then copies it whole into the model, so the renaming
 * after a changed unit has to come before that copy.
 */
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
    // Index 0 is refused because that text holds the system's name.
    if (!current || quantity < 1 || quantity > kQuantityCount)
        return;
    if (current->text(quantity) != text) {
        current->text(quantity) = text;
        NameCurrentUnitSystemUser();
    }
    KeepCurrentUnitSystem(model);
}

void NameCurrentUnitSystemUser()
{
    UnitSystem* current = currentUnitSystem();
    if (!current || current->name() == "user")
        return;
    auto& systems = unitSystemList();
    // An earlier user entry goes first, so that editing another system later does not leave two at
    // the end.
    if (!systems.empty() && systems.back() && systems.back()->name() == "user")
        systems.pop_back();
    current->text(0) = "user";
    systems.push_back(std::make_unique<UnitSystem>(*current));
}

void KeepCurrentUnitSystem(assembly& model)
{
    // The model gets a separate copy, so later in-place edits reach it only through another call;
    // with no current system it keeps what it had.
    if (const UnitSystem* current = currentUnitSystem())
        model.unitSystem = std::make_shared<const UnitSystem>(*current);
}
