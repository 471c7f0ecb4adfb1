// The three object sensors of a two-object contact element: "gap" (the signed distance of the element's first
// contact pair), "delta" (its penetration depth) and "Fn" (the normal force along its contact normal). They are
// internal children of the element, computed by the run after every step, never written to model text and
// deleted with the element.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/Unit.h"
#include "model/variables/dmsSensor.h"

class dmsContactForce;

// One entry of the sensor table.
struct ContactSensorInfo {
    Unit unit;
    // The calculation-state channel of the sensor's cache.
    int channel = 0;
    const char* name = "";
    // UTF-8.
    const char* description = "";
};

// "gap", "delta", "Fn", in index order.
const std::array<ContactSensorInfo, 3>& ContactSensorTable();

namespace Mekvora {
class SystemSensors;
}

class dmsContactSensor : public dmsSensor {
public:
    dmsContactSensor(Mekvora::SystemSensors* owner, int index);
    // The owner measures all three values at once; no value while there is no contact pair in contact.
    void Compute() override;
    int Index() const { return index_; }

private:
    Mekvora::SystemSensors* owner_;
    int index_;
};

namespace Mekvora {

// The sensor part of a two-object contact element.
class SystemSensors {
public:
    explicit SystemSensors(dmsContactForce& element);
    virtual ~SystemSensors() = default;
    SystemSensors(const SystemSensors&) = delete;
    SystemSensors& operator=(const SystemSensors&) = delete;

    // Makes the three sensors as internal children of the element, named in its own name table, listed in the
    // store and depending on the element alone.
    void CreateSensors();
    // The three values of the first geometry pair of the calculator's first evaluated entry; false (values kept)
    // when the element is switched off, or there is no calculator, no entry, or no pair in contact in the first
    // entry.
    bool Measure();
    // The stored value of the sensor index.
    double StoredValue(int index) const { return *sensorValues.at(index); }

    std::array<ContactSensorInfo, 3> sensorTable;
    std::array<dmsContactSensor*, 3> sensors{};
    double gap = std::numeric_limits<double>::max();
    double depth = 0.0;
    double normalForce = 0.0;
    std::unordered_map<int, double*> sensorValues;
    bool sensorsCreated = false;

private:
    dmsContactForce& element_;
};

}  // namespace Mekvora
