#include "contact/elements/ContactSensors.h"

#include <algorithm>
#include <cmath>

#include "base/TextCodec.h"
#include "contact/elements/ContactForce.h"
#include "contact/topology/TopologyPair.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"

const std::array<ContactSensorInfo, 3>& ContactSensorTable()
{
    static const std::array<ContactSensorInfo, 3> table = {{
        {forceparams::UnitOf("[m]"), 5, "gap", "Зазор в контактной паре"},
        {forceparams::UnitOf("[m]"), 5, "delta", "Глубина контакта"},
        {forceparams::UnitOf("[N]"), 2, "Fn", "Проекция вектора нормальной силы в контакте"},
    }};
    return table;
}

dmsContactSensor::dmsContactSensor(Mekvora::SystemSensors* owner, int index)
    : dmsSensor(methodcode::PROGRAMM), owner_(owner), index_(index)
{
}

void dmsContactSensor::Compute()
{
    const bool valid = owner_ && owner_->Measure();
    SetComputed(valid ? owner_->StoredValue(index_) : 0.0, valid);
    MarkCurrent();
}

namespace Mekvora {

SystemSensors::SystemSensors(dmsContactForce& element) : sensorTable(ContactSensorTable()), element_(element)
{
    sensorValues = {{0, &gap}, {1, &depth}, {2, &normalForce}};
}

void SystemSensors::CreateSensors()
{
    for (int i = 0; i < 3; ++i) {
        const ContactSensorInfo& info = sensorTable[static_cast<std::size_t>(i)];
        auto* sensor = new dmsContactSensor(this, i);
        sensor->SetVariableUnit(info.unit);
        sensor->SetChannel(static_cast<std::uint64_t>(info.channel));
        sensor->MarkInternal();
        element_.AddChild(sensor, true, true);
        dmsNameTable::Register(element_.EnsureNameTable(), info.name, sensor, false);
        if (auto* store = dmsObjectStore::Current()) {
            store->objectList.Append(sensor);
            store->dependencyGraph.SetDependencies(sensor, {&element_});
        }
        sensor->SetCaption(fromUtf8(info.description));
        sensors[static_cast<std::size_t>(i)] = sensor;
    }
    sensorsCreated = true;
}

bool SystemSensors::Measure()
{
    // A switched-off element applies nothing; its pairs keep what their last evaluation found, which is no
    // measurement now.
    if (element_.SwitchedOff())
        return false;
    const Contact::IForceCalculator* calculator = element_.Calculator();
    if (!calculator || !calculator->manifold)
        return false;
    const auto& entries = calculator->manifold->evaluatedPairs.pairs;
    if (entries.empty())
        return false;
    const auto* first = dynamic_cast<const Contact::TopologyPair::TopLevelTopologyPair*>(entries.front().get());
    if (!first || first->contactPairs.empty())
        return false;
    // The first pair in contact: the pairs of a solid's faces, edges and vertices come in the order of its topology,
    // and the first of them may be far off while another touches (a box lying on a plane measured its top face,
    // 0.1 m above the plane, and no force).
    const auto& pairs = first->contactPairs;
    const auto touching =
        std::find_if(pairs.begin(), pairs.end(), [](const auto& pair) { return pair && pair->inContact; });
    if (touching == pairs.end())
        return false;
    const Contact::TopologyPair::ContactPairPtr& pair = *touching;
    const double d = pair->distance;
    gap = d;
    depth = d < -1e-8 ? std::abs(d) : 0.0;
    normalForce = calculator->PairNormalForce(pair);
    return true;
}

}  // namespace Mekvora
