// The solid constructions whose kernel builds need the line family (extrusion, pyramid, revolution,
// link, sweep, sphere along a guide line). They read and write like every solid, and their check
// says plainly that the construction is not supported yet, so no body or mass is ever pretended.
#pragma once

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/solids/Solid.h"

class dmsSolidPending : public dmsSolid {
public:
    dmsSolidPending(int methodCode, int paramCount, DrawObjectKind kind);

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
};
