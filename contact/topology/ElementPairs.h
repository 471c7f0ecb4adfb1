// Top-level pairs of discrete elements and points: one geometry pair each, no tree. The force calculators and
// the domains treat them like the body pairs; their step lists hold the geometry pair from Update on.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::TopologyPair {

// The common part: Update builds the geometry pair and fills the step lists with it once.
class SingleGeometryTopLevelPair : public TopLevelTopologyPair {
public:
    using TopLevelTopologyPair::TopLevelTopologyPair;
    ~SingleGeometryTopLevelPair() override;

    // Makes the geometry pair for the two exact geometries and checks that it is of the class the pair
    // measures with (std::logic_error otherwise); contactPairs and registeredPairs then hold exactly it.
    void Update() override;
    ContactPairPtr GeometryPair() const override { return geometryPair; }
    bool Evaluate() override { return geometryPair->Evaluate(); }
    bool EvaluateTracked() override { return geometryPair->EvaluateTracked(); }

    ContactPairPtr geometryPair;

protected:
    // Whether the geometry pair is of the expected class.
    virtual bool ExpectedClass(const GeometryPair::ContactPair& pair) const = 0;
};

// Two discrete elements of topology kinds I <= J (1 sphere, 2 sphere-line, 3 super-ellipsoid).
template <std::uint64_t I, std::uint64_t J>
class DiscreteElementDiscreteElement : public SingleGeometryTopLevelPair {
public:
    using SingleGeometryTopLevelPair::SingleGeometryTopLevelPair;

protected:
    bool ExpectedClass(const GeometryPair::ContactPair& pair) const override;
};

// A discrete element of topology kind I and a point.
template <std::uint64_t I>
class DiscreteElementPoint : public SingleGeometryTopLevelPair {
public:
    using SingleGeometryTopLevelPair::SingleGeometryTopLevelPair;

protected:
    bool ExpectedClass(const GeometryPair::ContactPair& pair) const override;
};

class PointPoint : public SingleGeometryTopLevelPair {
public:
    using SingleGeometryTopLevelPair::SingleGeometryTopLevelPair;

protected:
    bool ExpectedClass(const GeometryPair::ContactPair& pair) const override;
};

extern template class DiscreteElementDiscreteElement<1, 1>;
extern template class DiscreteElementDiscreteElement<1, 2>;
extern template class DiscreteElementDiscreteElement<1, 3>;
extern template class DiscreteElementDiscreteElement<2, 2>;
extern template class DiscreteElementDiscreteElement<2, 3>;
extern template class DiscreteElementDiscreteElement<3, 3>;
extern template class DiscreteElementPoint<1>;
extern template class DiscreteElementPoint<2>;
extern template class DiscreteElementPoint<3>;

}  // namespace Mekvora::Contact::TopologyPair
