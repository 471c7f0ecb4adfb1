// Top-level pairs of discrete elements and points: one geometry pair each, no tree. The force calculators and
// the domains treat them like the body pairs; their step lists hold the geometry pair from Update on.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::TopologyPair {

// The common part: Update builds the geometry pair and fills the step lists with it once.
class SingleGeometryTopLevelPair : public TopLevelTopologyPair {
public:
    SingleGeometryTopLevelPair(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner)
        : TopLevelTopologyPair(std::move(first), std::move(second), std::move(owner))
    {
        singleGeometry = true;
    }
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
//
// Two super-ellipsoids (boxes, cylinders, spheres and the general ones) each lie inside the box of their
// semi-axes. Their tracked evaluation passes over the geometry pair while those two boxes lie more than
// FarReach apart (Geometry::SeparatingAxis), the pair is out of contact, not marked fresh, and its last
// evaluation found it apart (a positive, finite distance): evaluating it would then find it apart again, leave it
// out of contact with the same sign for the entry rule, and add no force. A couple that overlaps, touches, comes
// within FarReach or was never evaluated is always evaluated. The first evaluation after such a pass starts its
// search afresh, as the periodic re-search does: its last points are from an older placement, and a search
// continued from them can end on a pair of points that misses the contact.
template <std::uint64_t I, std::uint64_t J>
class DiscreteElementDiscreteElement : public SingleGeometryTopLevelPair {
public:
    using SingleGeometryTopLevelPair::SingleGeometryTopLevelPair;

    // How far apart (metres) the boxes of two super-ellipsoids lie at least for the evaluation to pass over them:
    // the tracking distance, so that a couple coming near is followed at every evaluation from before it is
    // tracked until it leaves again.
    static constexpr double FarReach = GeometryPair::TrackingThreshold;

    void Update() override;
    bool EvaluateTracked() override;

    // Tracked evaluations passed over since the pair was made.
    std::uint64_t passedOver = 0;

protected:
    bool ExpectedClass(const GeometryPair::ContactPair& pair) const override;

private:
    // Whether the tracked evaluation may pass over the geometry pair now (super-ellipsoid couples only).
    bool FarApart() const;

    // The two exact super-ellipsoids, when both elements are super-ellipsoids.
    std::shared_ptr<const Geometry::SuperEllipsoid> firstShape;
    std::shared_ptr<const Geometry::SuperEllipsoid> secondShape;
    bool passing = false;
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
