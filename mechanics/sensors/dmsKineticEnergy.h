// "kEnergy": the total kinetic energy of the bodies of the model, from their solver parts.
#pragma once

#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"

class dmsKineticEnergy : public dmsSensor {
public:
    dmsKineticEnergy();
    // The sum over the flexible bodies of the store (each as its atom gives it, modes included) and the
    // rigid bodies of its body list (parts of flexible nodes left out); no value when a flexible body of
    // the list is no atom.
    void Compute() override;
    // Every body of the store's body list, in the second set.
    DependencySets CollectDependencies() override;
};

// Adds the class to the table of sensor classes by method code.
void InstallKineticEnergySensorKind();
