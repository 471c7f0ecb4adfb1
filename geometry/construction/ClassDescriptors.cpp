#include "geometry/construction/ClassDescriptors.h"

#include <cstddef>

#include "model/vocabulary/ClassInfoBuilder.h"

namespace geomclass {

std::unique_ptr<dmsClassInfo> StyledClass(int32_t type, int32_t styleKey, const char* keyword, int32_t method,
                                          int32_t caption, const char* units, std::initializer_list<ParamRow> params)
{
    std::size_t declared = 0;
    for (const ParamRow& p : params)
        if (!p.key)
            ++declared;
    classinfo::Builder builder(keyword, type, method, declared);
    for (const ParamRow& p : params) {
        if (p.key)
            builder.Add(classinfo::Key{p.key, p.description});
        else
            builder.Add(classinfo::Positional{p.kind, p.description, p.element});
    }
    builder.Add(classinfo::Key{styleKey, "Стиль"});
    builder.Add(classinfo::Key{dmsKey::keyCOLOR, "Цвет"});
    builder.Add(classinfo::Key{dmsKey::keyVISIBLE, "Видимость"});
    auto c = builder.Finish(units, caption);
    c->inClassMenu = true;
    return c;
}

}  // namespace geomclass
