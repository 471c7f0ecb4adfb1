#include "mechanics/sensors/dmsKineticEnergy.h"

#include "mechanics/sensors/SensorKinds.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/Part.h"

dmsKineticEnergy::dmsKineticEnergy() : dmsSensor(methodcode::ENERGY_K_ALL, 0)
{
    Unit energy;
    energy.exponents[kMass] = 1;
    energy.exponents[kLength] = 2;
    energy.exponents[kTime] = -2;
    SetVariableUnit(energy);
    SetChannel(3);
}

void dmsKineticEnergy::Compute()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store) {
        SetComputed(0.0, false);
        return;
    }
    // A flexible body's energy is its atom's (rigid motion and modes); its node parts are left out of
    // the rigid bodies below.
    double energy = 0.0;
    for (dmsPassport* body : store->modelLists.flexBodies) {
        const auto* atom = dynamic_cast<const AtomFlex*>(body);
        if (!atom) {
            SetComputed(0.0, false);
            return;
        }
        if (atom->modalData)
            energy += atom->KineticEnergy();
    }
    for (dmsPassport* body : store->modelLists.bodies) {
        const auto* part = dynamic_cast<const Part*>(body);
        if (part && part->partKind != Part::FlexNode)
            energy += part->KineticEnergy();
    }
    SetComputed(energy, true);
}

DependencySets dmsKineticEnergy::CollectDependencies()
{
    DependencySets sets;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsPassport* body : store->modelLists.bodies)
            sets.second.insert(body);
    return sets;
}

void InstallKineticEnergySensorKind()
{
    RegisterSensorKind(methodcode::ENERGY_K_ALL, [](int) -> dmsPassport* { return new dmsKineticEnergy(); });
}
