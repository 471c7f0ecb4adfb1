// "kEnergy": the total kinetic energy of the bodies of the model, from their solver parts.
#pragma once

#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"

class dmsKineticEnergy : public dmsSensor {
public:
    dmsKineticEnergy();
    // The sum over the rigid bodies of the store's body list (parts of flexible nodes left out). A model
    // with flexible bodies has no value: their energies are not summed here yet.
    void Compute() override;
    // Every body of the store's body list, in the second set.
    DependencySets CollectDependencies() override;
};

// Adds the class to the table of sensor classes by method code.
void InstallKineticEnergySensorKind();
