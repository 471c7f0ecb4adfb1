// Finishing of a record read from a modal neutral file: all modes selected, nodes with null mode shapes
// dropped (interface nodes and the nodes faces draw stay), nodal rotary inertia as radii of inertia, display sizes, SI
// units and the default damping.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "solver/atoms/AtomFlexData.h"

namespace Mekvora::FlexBody {

using UnitFactors = std::unordered_map<std::string, double>;

// The 25 unit names of modal neutral files with their factors to kg, m, s and N.
UnitFactors MakeUnitFactors();

// Throws UnknownUnit when one of the record's four unit names is not in the table.
void FinishModalData(const UnitFactors& units, AtomFlexData& record, const std::set<std::int32_t>& nullShapeNodes);

// The steps of FinishModalData, each on its own.
// The faces then name the nodes' new positions; a face that draws a dropped node is dropped.
void DropNullShapeNodes(AtomFlexData& record, const std::set<std::int32_t>& nullShapeNodes);
void ComputeDisplaySizes(AtomFlexData& record);
void ConvertToSI(const UnitFactors& units, AtomFlexData& record);
void ApplyDefaultDamping(AtomFlexData& record);

struct UnknownUnit : std::out_of_range {
    explicit UnknownUnit(const std::string& name)
        : std::out_of_range("неизвестное имя единицы измерения \"" + name + "\""), unit(name)
    {
    }
    std::string unit;
};

}  // namespace Mekvora::FlexBody
