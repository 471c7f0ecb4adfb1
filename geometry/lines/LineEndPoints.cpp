/*
 * Creates, places and rebuilds the two end-point children of a line, with the local positions kept
 * here and the global ones written into the children.
 */
#include "geometry/lines/LineEndPoints.h"

#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/lines/Line.h"

void LineEndPoints::Create(dmsLine& line, bool visible, int pointStyle)
{
    // Create may run at each binding; begin alone is a sufficient guard because the loop below
    // sets both pointers.
    if (begin)
        return;
    line.EnsureNameTable();
    for (auto [slot, name] : {std::pair{&begin, "BeginPoint"}, std::pair{&end, "EndPoint"}}) {
        auto* child = new dmsPointGeomChild(&line, name);
        child->SetVisible(visible);
        child->pointStyle = pointStyle;
        child->SetUpdateLevel(0);
        *slot = child;
    }
}

void LineEndPoints::Place(const CoordinateFrame& frame) const
{
    if (begin)
        begin->position = frame.toGlobal(beginInLSK);
    if (end)
        end->position = frame.toGlobal(endInLSK);
}

void LineEndPoints::Rebuild() const
{
    if (begin)
        begin->Rebuild();
    if (end)
        end->Rebuild();
}
