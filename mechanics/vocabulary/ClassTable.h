// Class descriptors made from the generated descriptor tables of the mechanics families.
#pragma once

#include <cstdint>
#include <memory>

#include "mechanics/vocabulary/ClassTableData.h"
#include "model/vocabulary/dmsDictionary.h"

// The descriptor of one row: kinds, keys, descriptions, units text, caption and menu flag; the
// standard key parameters "work", "color", "visible" close it where the row says so.
std::unique_ptr<dmsClassInfo> MakeClassDescriptor(const classTableData::ClassRow& row);

// Appends the descriptors of the table's rows of one type, in table order.
void AppendClassDescriptors(const classTableData::ClassTable& table, int32_t type, dmsClassInfoList& list);

// The row of (type, method), null when the table has none.
const classTableData::ClassRow* FindClassRow(const classTableData::ClassTable& table, int32_t type, int32_t method);
