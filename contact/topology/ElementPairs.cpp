#include "contact/topology/ElementPairs.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "contact/geometry/OrientedBoxes.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SpherePairs.h"
#include "contact/pairs/SurfaceSpherePairs.h"
#include "contact/pairs/SurfaceSurfacePairs.h"

namespace Mekvora::Contact::TopologyPair {

SingleGeometryTopLevelPair::~SingleGeometryTopLevelPair() = default;

void SingleGeometryTopLevelPair::Update()
{
    ContactPairPtr made = GeometryPair::Create(first->Geometry(), second->Geometry());
    // The pair's evaluations rely on the class; a dispatch that yields another one is refused here rather than
    // measured with the wrong closed form.
    if (!ExpectedClass(*made)) {
        throw std::logic_error(std::string("unexpected geometry pair class ") + typeid(*made).name());
    }
    geometryPair = std::move(made);
    contactPairs.assign(1, geometryPair);
    registeredPairs = contactPairs;
}

namespace {
template <class T>
bool Is(const GeometryPair::ContactPair& pair)
{
    return dynamic_cast<const T*>(&pair) != nullptr;
}
}  // namespace

template <std::uint64_t I, std::uint64_t J>
bool DiscreteElementDiscreteElement<I, J>::ExpectedClass(const GeometryPair::ContactPair& pair) const
{
    using namespace GeometryPair;
    if constexpr (I == 1 && J == 1) {
        return Is<SphereSphere>(pair);
    } else if constexpr (I == 1 && J == 2) {
        return Is<SphereLineSphere>(pair);
    } else if constexpr (I == 1 && J == 3) {
        return Is<ConvexSurfaceSphere>(pair);
    } else if constexpr (I == 2 && J == 2) {
        return Is<SphereLineSphereLine>(pair);
    } else if constexpr (I == 2 && J == 3) {
        return Is<ParameterizedSurfaceSphereLine>(pair);
    } else {
        static_assert(I == 3 && J == 3);
        return Is<ConvexSurfaceConvexSurface>(pair);
    }
}

namespace {

// The box of a super-ellipsoid's semi-axes where it is placed now; false for a shape that is not one of finite,
// positive semi-axes and exponents. Every point x = a C(u) C(v), y = b S(u) C(v), z = c S(v) of it has
// |C|, |S| <= 1 whatever the positive exponents, so it lies inside that box.
bool ShapeBox(const Geometry::SuperEllipsoid& shape, Geometry::OrientedBox& box)
{
    const Vector3& s = shape.semiAxes;
    const auto positive = [](double x) { return x > 0.0 && x < std::numeric_limits<double>::infinity(); };
    if (!positive(s.x) || !positive(s.y) || !positive(s.z) || !positive(shape.exponentU) ||
        !positive(shape.exponentV)) {
        return false;
    }
    const CoordinateFrame& frame = shape.Placement();
    box.centre = frame.origin;
    box.axes = frame.axes;
    box.halfSizes = s;
    return true;
}

}  // namespace

template <std::uint64_t I, std::uint64_t J>
void DiscreteElementDiscreteElement<I, J>::Update()
{
    SingleGeometryTopLevelPair::Update();
    passing = false;
    if constexpr (I == 3 && J == 3) {
        firstShape = std::dynamic_pointer_cast<const Geometry::SuperEllipsoid>(first->Geometry());
        secondShape = std::dynamic_pointer_cast<const Geometry::SuperEllipsoid>(second->Geometry());
    }
}

template <std::uint64_t I, std::uint64_t J>
bool DiscreteElementDiscreteElement<I, J>::FarApart() const
{
    if (!firstShape || !secondShape || !geometryPair) {
        return false;
    }
    const GeometryPair::ContactPair& pair = *geometryPair;
    if (pair.inContact || pair.freshContact || !(pair.previousDistance > 0.0) ||
        pair.previousDistance == std::numeric_limits<double>::infinity()) {
        return false;
    }
    Geometry::OrientedBox a;
    Geometry::OrientedBox b;
    return ShapeBox(*firstShape, a) && ShapeBox(*secondShape, b) && Geometry::BoxesApart(a, b, FarReach);
}

template <std::uint64_t I, std::uint64_t J>
bool DiscreteElementDiscreteElement<I, J>::EvaluateTracked()
{
    if constexpr (I == 3 && J == 3) {
        if (FarApart()) {
            ++passedOver;
            passing = true;
            return true;
        }
        if (passing) {
            passing = false;
            geometryPair->startPointFound = false;
        }
    }
    return geometryPair->EvaluateTracked();
}

template <std::uint64_t I>
bool DiscreteElementPoint<I>::ExpectedClass(const GeometryPair::ContactPair& pair) const
{
    using namespace GeometryPair;
    if constexpr (I == 1) {
        return Is<SpherePoint>(pair);
    } else if constexpr (I == 2) {
        return Is<SphereLinePoint>(pair);
    } else {
        static_assert(I == 3);
        return Is<ConvexSurfacePoint>(pair);
    }
}

bool PointPoint::ExpectedClass(const GeometryPair::ContactPair& pair) const
{
    return Is<GeometryPair::PointPoint>(pair);
}

template class DiscreteElementDiscreteElement<1, 1>;
template class DiscreteElementDiscreteElement<1, 2>;
template class DiscreteElementDiscreteElement<1, 3>;
template class DiscreteElementDiscreteElement<2, 2>;
template class DiscreteElementDiscreteElement<2, 3>;
template class DiscreteElementDiscreteElement<3, 3>;
template class DiscreteElementPoint<1>;
template class DiscreteElementPoint<2>;
template class DiscreteElementPoint<3>;

}  // namespace Mekvora::Contact::TopologyPair
