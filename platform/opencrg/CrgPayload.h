// The data definition of an OpenCRG file (which channel is which column, the u and v axes) and the reading
// of its payload, text (LRFI, LDFI) or big-endian binary (KRBI, KDBI), checked record by record.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/opencrg/CrgHeader.h"

namespace Mekvora::OpenCrg {

enum class ColumnKind { U, Phi, Slope, Banking, Section };

// A column of the payload.
struct Column {
    ColumnKind kind;
    std::size_t line;
    bool hasV = false;
    double v = 0;
};

// Where a channel's values come from: a column of the payload, or a virtual channel of the definition whose
// value at record i is start + i * increment.
struct Source {
    int column = -1;
    bool isVirtual = false;
    double start = 0, increment = 0;
    std::size_t line = 0;
    bool hasV = false;  // long sections: a v given in the channel's name
    double v = 0;

    bool given() const { return column >= 0 || isVirtual; }
    double at(const double* record, std::size_t index) const
    {
        return column >= 0 ? record[column] : start + increment * static_cast<double>(index);
    }
};

struct Layout {
    std::vector<Column> columns;       // the payload's columns, in record order
    std::vector<int> sections;         // payload columns of the long sections, right to left
    std::vector<Source> longSections;  // every long section, payload or virtual, right to left
    Source phi, slope, banking;
    int uColumn = -1, phiColumn = -1, slopeColumn = -1, bankingColumn = -1;
    bool implicitU = false;
    double uStart = 0, uIncrement = 0;  // an increment of 0: (REFERENCE_LINE_END_U - start) over the records
    double uEnd = 0;
    std::size_t declaredU = 0;  // 0: as many records as the payload holds
    // v: equally spaced from vMin by vIncrement, or at the long sections' own positions (vNodes, increasing),
    // when vIncrement is the step that samples every one of them.
    double vMin = 0, vIncrement = 0;
    bool uniformV = true;
    std::vector<double> vNodes;
    // Start point of the reference line from virtual channels, where the keys give none.
    bool hasStartX = false, hasStartY = false;
    double startX = 0, startY = 0;
};

// The columns and axes of the header's data definition; throws ReadError.
Layout layoutOf(const Header& h);
// Reads the payload record after record, single-precision kinds rounded to floats, and gives each record once it
// is checked to take (its values in column order, and its index from 0); answers the count of records. Throws
// ReadError.
std::size_t readPayload(const Header& h, const Layout& layout,
                        const std::function<void(const double* record, std::size_t index)>& take);

}  // namespace Mekvora::OpenCrg
