// The builder of a class descriptor from its rows: positional parameters (each with the element type of a
// list or the type a reference refers to, kept in the slot plus the declared count), then key parameters,
// each in the order given, then the units text and the caption. The families keep their own tables of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/vocabulary/dmsDictionary.h"

namespace classinfo {

struct Positional {
    int32_t type;
    const char* description;  // null: the slot has no description
    int32_t refersTo = 0;     // the element type of a list or the type a reference refers to; 0: none
};

struct Key {
    int32_t key;
    const char* description;
};

// Writes the slots of one descriptor in the order they are added.
class Builder {
public:
    Builder(const char* keyword, int32_t type, int32_t method, std::size_t declared);

    void Add(const Positional& p);
    void Add(const Key& k);
    // The descriptor with the units text and the caption; its flags are the caller's.
    std::unique_ptr<dmsClassInfo> Finish(const char* units, int32_t caption);

private:
    std::unique_ptr<dmsClassInfo> info_;
    int next_ = 0;
};

}  // namespace classinfo
