// Building the dictionary descriptor of one sensor class: its keyword, method code, positional
// parameters (kind, description and, for references and lists, the referenced or element type) and
// key parameters after them.
#pragma once

#include <initializer_list>
#include <memory>

#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace sensorclass {

struct Param {
    int kind;
    const char* description;
    int refType = 0;
};
struct Key {
    int key;
    const char* description;
};

inline std::unique_ptr<dmsClassInfo> Make(const char* keyword, int method, std::initializer_list<Param> positional,
                                          std::initializer_list<Key> keys, const char* units = "", bool inMenu = true)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::SENSOR;
    c->methodCode = method;
    const int n = static_cast<int>(positional.size());
    c->declaredParamCount = static_cast<std::uint16_t>(n);
    int i = 0;
    for (const Param& p : positional) {
        c->paramKinds[i] = p.kind;
        if (p.refType)
            c->paramKinds[i + n] = p.refType;
        c->paramDescriptions[i] = p.description;
        ++i;
    }
    for (const Key& k : keys) {
        c->paramKeys[i] = k.key;
        c->paramDescriptions[i] = k.description;
        ++i;
    }
    c->paramUnits = units;
    c->inClassMenu = inMenu;
    return c;
}

}  // namespace sensorclass
