// Class descriptors made from the generated descriptor tables of the mechanics families.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "mechanics/vocabulary/ClassTableData.h"
#include "model/vocabulary/dmsDictionary.h"

// The descriptor of one row: kinds, keys, descriptions, units text, caption and menu flag; the
// standard key parameters close it where the row says so.
std::unique_ptr<dmsClassInfo> MakeClassDescriptor(const classTableData::ClassRow& row);

// Appends the descriptors of the table's rows of one type, in table order.
void AppendClassDescriptors(const classTableData::ClassTable& table, int32_t type, dmsClassInfoList& list);

// The row of (type, method), null when the table has none.
const classTableData::ClassRow* FindClassRow(const classTableData::ClassTable& table, int32_t type, int32_t method);

class dmsPassport;

// A constructor of one model class: a new object with its default state, unnamed and unplaced.
using ModelObjectConstructor = dmsPassport* (*)();

// The constructors of a family's classes, filled at start-up by the libraries that hold the classes.
// A class that has no constructor yet is known by its descriptor, and nothing is made for it.
class ConstructorTable {
public:
    explicit ConstructorTable(const classTableData::ClassTable& classes) : classes_(classes) {}
    // False when the family has no class (type, method); a null constructor empties the slot.
    bool Set(int32_t type, int32_t method, ModelObjectConstructor make);
    // The new object, or null for a pair without a constructor.
    dmsPassport* Make(int32_t type, int32_t method) const;

private:
    const classTableData::ClassTable& classes_;
    mutable std::mutex mutex_;
    std::map<std::pair<int32_t, int32_t>, ModelObjectConstructor> constructors_;
};
