// A stand-in topology pair that only carries its identity, for the pair caches.
#pragma once

#include "contact/domains/TopologyPairCache.h"

namespace DomainTests {

class Marker : public Mekvora::Contact::TopologyPair::BaseTopologyPair {
public:
    Marker() : BaseTopologyPair({}) {}
    void Update() override {}
    Mekvora::Contact::Domain::TopologyPtr FirstTopology() const override { return {}; }
    Mekvora::Contact::Domain::TopologyPtr SecondTopology() const override { return {}; }
    Mekvora::Contact::TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
};

}  // namespace DomainTests
