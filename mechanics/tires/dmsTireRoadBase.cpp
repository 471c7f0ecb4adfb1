#include "mechanics/tires/dmsTireRoadBase.h"

#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"

bool dmsTireRoadBase::SetSolverCoupling()
{
    dependsOnPositions = 1;
    dependsOnVelocities = 1;
    poseParts.clear();
    velocityParts.clear();
    integratedSensors.clear();
    for (int i = 0; i < BodyCount(); ++i) {
        VDCBodyBlock& block = Block(i);
        const bool ground = block.part == nullptr || block.part->atom == nullptr || block.part->atom->ground != 0;
        block.translationDependence = ground ? 0 : 1;
        block.rotationDependence = ground ? 0 : 1;
    }
    return true;
}
