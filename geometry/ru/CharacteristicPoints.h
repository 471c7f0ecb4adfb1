// Characteristic points of a body for picking: vertices and the centres of circular and elliptic edges.
#pragma once

#include <vector>

#include "base/Vector3.h"
#include "platform/geomkernel/Topols.h"

namespace ru {
// Writes the flag only when the sampling succeeds: true when the edge's samples lie on one plane
// (or on one straight line for an open edge).
RGK::Common::Result check_is_edge_planar(const RGK::Common::Context& context, const RGK::Topols::Edge& edge,
                                         bool& planar);
// Sorted (x, then y, then z) and without near duplicates; the list is replaced only on success.
RGK::Common::Result get_characteristic_points(const RGK::Common::Context& context, const RGK::Topols::Body& body,
                                              std::vector<Vector3>& points);
}  // namespace ru
