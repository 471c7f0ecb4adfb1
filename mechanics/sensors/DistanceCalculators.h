// The two calculators of the shortest distance between two construction objects and their closest
// points: one asks the geometry kernel's distance query, the other evaluates contact topologies of the
// two objects with the contact machinery. The contact machinery is reached only through the services
// it installs (SetDistanceContactServices); without them the contact calculator cannot bind.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "platform/geomkernel/Utils.h"

class BaseGeom;

namespace Mekvora::Distance {

// The result of one evaluation, in global coordinates.
struct DistanceResult {
    Vector3 first;
    Vector3 second;
    double distance = 0.0;
    bool valid = false;
};

// What both calculators offer the distance sensor.
class DistanceCalculatorBase {
public:
    virtual ~DistanceCalculatorBase() = default;
    // Binds the two objects; (20,117) with the sensor's name and false when an object cannot be used.
    virtual bool Bind(const std::string& sensorName, BaseGeom* first, BaseGeom* second) = 0;
    // Never reports: a failed evaluation gives a result that is not valid.
    virtual DistanceResult Evaluate() = 0;
    // Once per accepted step (the contact kind's step counter); nothing for the kernel kind.
    virtual void AdvanceStep() {}
};

// ---- the contact machinery's side ----

// The contact topology of one construction object, placed in the global system.
class DistanceTopology {
public:
    virtual ~DistanceTopology() = default;
    // Where the topology was put when it was built (global).
    virtual CoordinateFrame BodyPlacement() const = 0;
    virtual void SetPlacement(const CoordinateFrame& placement) = 0;
};

// One geometry pair of a topology pair after an evaluation: its closest points and their distance.
struct GeometryPairDistance {
    Vector3 first;
    Vector3 second;
    double distance = 0.0;
};

// The topology pair of the two objects' topologies.
class DistanceTopologyPair {
public:
    virtual ~DistanceTopologyPair() = default;
    // Evaluates every geometry pair at the current placements; may throw a std::exception.
    virtual void Evaluate() = 0;
    // The geometry pairs in their list order, as the last evaluation left them.
    virtual std::vector<GeometryPairDistance> GeometryPairs() const = 0;
    // The per-step counter of the global-minimum search of every geometry pair.
    virtual void AdvanceStep() = 0;
};

struct DistanceContactServices {
    // The topology of an object; null for an object of a kind that has none.
    std::function<std::unique_ptr<DistanceTopology>(BaseGeom*)> buildTopology;
    // The pair of two topologies (both outlive it).
    std::function<std::unique_ptr<DistanceTopologyPair>(DistanceTopology&, DistanceTopology&)> createPair;
};

// Installs the contact machinery's services (empty services uninstall them).
void SetDistanceContactServices(DistanceContactServices services);
bool HasDistanceContactServices();

// The contact-topology calculator.
class MekvoraDistance : public DistanceCalculatorBase {
public:
    bool Bind(const std::string& sensorName, BaseGeom* first, BaseGeom* second) override;
    // Places both topologies on their bodies, evaluates the pair and takes the geometry pair of the
    // smallest distance (a later one only when it is nearer by more than 1e-8). An evaluation that
    // throws logs its text and gives zeros, not valid; a pair without geometry pairs gives zeros, valid.
    DistanceResult Evaluate() override;
    void AdvanceStep() override;

private:
    struct Side {
        BaseGeom* object = nullptr;
        std::unique_ptr<DistanceTopology> topology;
        CoordinateFrame relative;
        std::function<void()> updater;
    };
    void BindSide(Side& side);

    Side first_;
    Side second_;
    std::unique_ptr<DistanceTopologyPair> pair_;
};

// The geometry kernel's calculator: the first object's kernel entity in its own frame F and the second
// object's expressed in F, with the closest points mapped back from F.
class KernelEntityDistance : public DistanceCalculatorBase {
public:
    bool Bind(const std::string& sensorName, BaseGeom* first, BaseGeom* second) override;
    // Valid when the kernel's query succeeds; the distance and points it reports are kept either way.
    DistanceResult Evaluate() override;

private:
    BaseGeom* first_ = nullptr;
    BaseGeom* second_ = nullptr;
    std::optional<RGK::Utils::DistanceCalculator::Entity> entity_;
};

}  // namespace Mekvora::Distance
