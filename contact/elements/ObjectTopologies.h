// The contact topologies of model objects: free builders that turn solids, surfaces, lines, planes and points
// into placed contact topologies, and the special shapes of the plane and groove elements (the strip swept by a
// line, a sphere about a point, flat and round grooves, the axis line). Every builder answers an empty pointer
// when the object cannot take part in contact and logs nothing itself: the caller reports it.
#pragma once

#include <memory>

#include "base/Vector3.h"
#include "contact/geometry/Grooves.h"
#include "contact/topology/ContactTopology.h"

class dmsPassport;

namespace Mekvora::Contact::Model {

using Topology::TopologyPtr;

// The topology of any object a contact element may name, chosen by its type and, for solids, its method; with
// `update` set a made topology is also updated (bounding shapes built).
TopologyPtr BuildTopology(dmsPassport* object, bool update);

// The strip swept by a line along a global direction D, 50 lengths of d = Rᵀ D (D in the line's axes) to each
// side of the line, facing T × D (T the line's tangent).
TopologyPtr MakePlaneStripTopology(dmsPassport* line, const Vector3& direction);

TopologyPtr MakeSphereTopology(const Vector3& centre, double radius);
// A sphere about the current global position of a point.
TopologyPtr MakeSphereAtPoint(dmsPassport* point, double radius);
TopologyPtr MakePointTopology(dmsPassport* point);

// Discrete elements of the primitive solids, placed and sized as the solids are.
TopologyPtr MakeBoxTopology(dmsPassport* solid);
// Empty for coincident end points: such a solid has no axis.
TopologyPtr MakeCylinderTopology(dmsPassport* solid);
TopologyPtr MakeSphereLineTopology(dmsPassport* solid);
TopologyPtr MakeSuperEllipsoidTopology(dmsPassport* solid);
// A moved, turned or mirrored copy whose kernel body is a single sphere face: the analytic sphere; else empty.
TopologyPtr MakeDerivedSphereTopology(dmsPassport* solid);

// The groove along a line (flat: walls offset across the direction of `vector`; round: a pipe about the line),
// its profile the gap function of the element, with open or closed ends. The flat groove holds the element's
// pin: the axis line below touches its walls at the line's middle, the pin's given point.
TopologyPtr MakeFlatGrooveTopology(dmsPassport* line, dmsPassport* vector, const Geometry::GrooveProfile& profile,
                                   double radius, bool closedAtStart, bool closedAtEnd);
TopologyPtr MakeRoundGrooveTopology(dmsPassport* line, const Geometry::GrooveProfile& profile, double radius,
                                    bool closedAtStart, bool closedAtEnd);
// A straight segment from -50 v to +50 v about a point, in global directions (v is not turned).
TopologyPtr MakeAxisLineTopology(dmsPassport* point, dmsPassport* vector);

}  // namespace Mekvora::Contact::Model
