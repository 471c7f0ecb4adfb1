/*
 * Drops an inclusion's bookkeeping from its enclosing model, removing one matching file path at
 * most.
 */
#include "model/loading/Inclusions.h"

#include <algorithm>

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/values/ModelValues.h"

bool ForgetInclusion(assembly& enclosing, dmsPassport* inclusion)
{
    if (!inclusion || inclusion->TypeCode() != typecode::INLINE_OPERATOR)
        return false;
    const bool known = enclosing.inlineAssemblies.erase(inclusion) != 0;
    const std::string path = StringTextOf(inclusion->GetParamRaw(0));
    // The latest entry of the file is the one this inclusion made.
    auto& files = enclosing.inlineFiles;
    const auto found = std::find(files.rbegin(), files.rend(), path);
    const bool listed = found != files.rend();
    // A reverse iterator's base() lies one element past it, so next() is needed to erase the entry
    // that was found.
    if (listed)
        files.erase(std::next(found).base());
    return known || listed;
}
