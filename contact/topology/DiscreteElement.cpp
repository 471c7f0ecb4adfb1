#include "contact/topology/DiscreteElement.h"

#include <algorithm>
#include <numeric>

namespace Mekvora::Contact::Topology {

void DiscreteElement::Update()
{
    const Vector3 values = boundingSize * 1.05;
    std::array<int, 3> order{0, 1, 2};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return boundingSize.element(static_cast<std::uint8_t>(a)) < boundingSize.element(static_cast<std::uint8_t>(b));
    });
    boundingNode = BoundingShape::Create(BoundingShape::SphereShape, values, order, boundingCenter, shared_from_this());
}

bool DiscreteElement::ContainsPoint(const Vector3& global)
{
    return geometry && geometry->ContainsPoint(TransformPoint(global, BodyPlacement()));
}

void Sphere::Update()
{
    boundingNode =
        BoundingShape::Create(BoundingShape::SphereShape, Vector3{}, {0, 1, 2}, boundingCenter, shared_from_this());
    boundingNode->geometry = geometry;
}

void Point::Update()
{
    boundingNode =
        BoundingShape::Create(BoundingShape::PointShape, Vector3{}, {0, 1, 2}, boundingCenter, shared_from_this());
    boundingNode->geometry = geometry;
}

}  // namespace Mekvora::Contact::Topology
