// The begin and end points some lines publish as child points ("BeginPoint" and "EndPoint"): made once
// on the first binding, placed from the line's local begin and end through its frame.
#pragma once

#include "base/Vector3.h"

class dmsLine;
class dmsPointGeomChild;

struct LineEndPoints {
    Vector3 beginInLSK;
    Vector3 endInLSK;
    dmsPointGeomChild* begin = nullptr;
    dmsPointGeomChild* end = nullptr;

    // The two children, when they do not exist yet: the line gets a name table of its own first.
    void Create(dmsLine& line, bool visible, int pointStyle);
    // Each child at R·local + o of the frame.
    void Place(const CoordinateFrame& frame) const;
    // The children's own rebuild, begin first; their failures are their own to report.
    void Rebuild() const;
};
