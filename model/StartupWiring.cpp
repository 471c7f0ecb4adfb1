// The wiring of the model layers at start-up: it sits above the object core, the reader and the
// dictionary, and installs each into the others.
#include "model/core/StartupWiring.h"

#include <string>
#include <utility>
#include <vector>

#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsPassport.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

void InstallObjectCoreHooks()
{
    dmsObjectHooks hooks;
    hooks.typeCode = [](dmsPassport* o) { return static_cast<int32_t>(o->TypeCode()); };
    hooks.methodCode = [](dmsPassport* o) { return static_cast<int32_t>(o->MethodCode()); };
    hooks.target = [](dmsPassport* o) { return o->GetTarget(); };
    hooks.castTo = [](dmsPassport* o, int32_t type) { return o->CastTo(type); };
    hooks.listElements = [](dmsPassport* o, std::vector<dmsPassport*>& out) {
        auto* list = dynamic_cast<dmsObjList*>(o);
        if (!list)
            return false;
        const int count = list->ElementCount();
        out.clear();
        out.reserve(static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n)
            out.push_back(list->TargetElement(n));
        return true;
    };
    hooks.refText = [](dmsPassport* o) { return o->GetRefText(); };
    // An unnamed object has no dotted name (the dictionary then writes it as its own definition);
    // shells and element references still have one through what they stand for.
    hooks.fullName = [](dmsPassport* o) {
        const int type = o->TypeCode();
        const bool named = o->RawName() || type == typecode::dmsSHELL || type == typecode::REF_TO_ELEM;
        return named ? o->GetDottedName(nullptr) : std::string();
    };
    hooks.paramSlotCount = [](dmsPassport* o) { return o->SlotCount(); };
    hooks.paramSlot = [](dmsPassport* o, int i) { return o->GetParamRaw(i); };
    hooks.flagValue = [](dmsPassport* o, int32_t& value) {
        auto* flag = dynamic_cast<dmsFLAG*>(o);
        if (!flag)
            return false;
        value = flag->FlagValue();
        return true;
    };
    dmsDictionary::SetObjectHooks(std::move(hooks));
    SetTypedValueParser(&ParseTypedValueText);
    // The drawing of a filtered model shows what the user sees listed.
    SetFilteredObjectCollector(
        [](assembly* root, std::vector<dmsPassport*>& out) { ListVisibleObjects(root, 0, out, false); });
    InstallModelReader();
}
