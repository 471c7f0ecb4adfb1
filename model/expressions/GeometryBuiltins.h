// The built-ins on points, nodes and vectors: worldX, worldY, worldZ (coordinates in the model that
// holds the expression), localX, localY, localZ (in a node's frame) and distancePP.
#pragma once

#include <cstdint>

#include "base/Vector3.h"
#include "model/expressions/BuiltinFunctions.h"

class dmsPassport;

// What the geometry built-ins need of points and vectors (the construction-geometry layer installs it;
// nodes are reached through Nodes()). Without it no object counts as a point or a vector.
struct ObjectGeometryServices {
    bool (*IsPoint)(const dmsPassport* object) = nullptr;
    bool (*IsVector)(const dmsPassport* object) = nullptr;
    // Brings a point, vector or node up to date; false when it cannot be built.
    bool (*BringUpToDate)(dmsPassport* object) = nullptr;
    // The global position of a point, in metres.
    bool (*PointPosition)(dmsPassport* point, Vector3& out) = nullptr;
    // The three global components of a vector.
    bool (*VectorComponents)(dmsPassport* vector, Vector3& out) = nullptr;
};
ObjectGeometryServices& ObjectGeometry();

// The callbacks of ids 219 to 225; null for the other ids.
BuiltinUnitCallback GeometryUnitCallback(std::int32_t id);
BuiltinEvalCallback GeometryEvalCallback(std::int32_t id);
