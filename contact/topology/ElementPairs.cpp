#include "contact/topology/ElementPairs.h"

#include <stdexcept>
#include <string>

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
