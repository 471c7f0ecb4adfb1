// The reduced modal data of a flexible body, as the flexible atom and its inertia read it, and the two
// records a flexible atom exchanges with loads and output sensors. The flexible-body subsystem fills
// AtomFlexData from its files; the solver only reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/DoubleArray.h"
#include "base/Vector3.h"

struct AtomFlexData {
    // ---- mesh and mode shapes ----
    unsigned int nodeCount = 0;
    std::vector<double> nodeCoordinates;  // three per node, body frame
    std::vector<double> modeShapes;       // six per mode and node: tx, ty, tz, rx, ry, rz
    std::vector<int> modePositions;       // for each of the n modes, its position in modeShapes
    std::vector<std::int32_t> nodeIds;
    bool hasStrainModes = false;
    bool hasStressModes = false;

    // ---- inertia invariants ----
    unsigned int n = 0;  // mode count
    double mass = 0.0;
    Matrix3 D0;                         // first moment of mass, skew-symmetric: m·[c]×
    double J0[6] = {0, 0, 0, 0, 0, 0};  // xx, yy, zz, xy, xz, yz
    std::vector<Vector3> P0, A, B;      // per mode
    std::vector<Matrix3> C, K;          // per mode
    std::vector<Vector3> V;             // per pair of modes, index i + j·n
    std::vector<Matrix3> W;             // per pair of modes, index i + j·n
    int updateMode = 0;                 // 0 none, 1 first order, 2 first and second order
    bool withoutKTerms = false;         // leaves the K terms out of the quadratic velocity terms
    bool inertiaDependsOnDeformation = false;

    // ---- modal stiffness and damping (diagonals, n each) ----
    DoubleArray stiffness;
    DoubleArray damping;
};

// A load on a flexible atom: after Evaluate it holds a wrench (force and moment in atom axes about the
// atom origin) and n modal forces.
class AtomFlexLoad {
public:
    virtual ~AtomFlexLoad() = default;
    virtual void Evaluate() = 0;

    Vector3 force;
    Vector3 moment;
    DoubleArray modalForces;
};

// The output mesh of a flexible body: nodes whose global position, velocity and acceleration are wanted
// (node indices), and the three values per node that the atom fills.
struct AtomFlexMesh {
    std::vector<unsigned int> positionNodes, velocityNodes, accelerationNodes;
    std::vector<double> positions, velocities, accelerations;  // three per node of the body
};
