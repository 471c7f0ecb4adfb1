// The unit system of a model. A model keeps its own (assembly::unitSystem): the reader fills it from the
// model's "set units" statements, the user-unit edits of the store change the current model's, the writer
// writes it, and the project manager makes it current. The current unit system of base/Unit.h is the
// working copy of the current model's: every change made here goes to both.
#pragma once

#include <string>
#include <string_view>

class assembly;
class UnitSystem;

// The model's system, null while it keeps none.
const UnitSystem* ModelUnitSystemOf(const assembly& model);

// Makes the named predefined system current and the model's; false (nothing changed) when no system
// has that name.
bool SelectModelUnitSystem(assembly& model, std::string_view name);

// Gives one quantity (1 .. 19) of the current system and of the model's another unit text; a system whose
// unit changes becomes the user's (NameCurrentUnitSystemUser).
void SetModelUnitText(assembly& model, int quantity, const std::string& text);

// The current system, changed in place, is renamed "user" (unless it is so named already) and a copy of it
// takes the place of the user's system at the end of the list of systems; the predefined system it was made
// from keeps its name only in the list, with its own units.
void NameCurrentUnitSystemUser();

// The model keeps the current system as its own (after the current one was changed in place).
void KeepCurrentUnitSystem(assembly& model);
