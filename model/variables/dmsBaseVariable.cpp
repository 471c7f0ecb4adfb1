#include "model/variables/dmsBaseVariable.h"

dmsBaseVariable* AsVariable(dmsPassport* object)
{
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* variable = dynamic_cast<dmsBaseVariable*>(object))
            return variable;
        dmsPassport* next = object->GetTarget();
        if (next == object)
            next = object->GetResolvedTarget();
        if (next == object)
            return nullptr;
        object = next;
    }
    return nullptr;
}
