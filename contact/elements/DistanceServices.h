// The contact machinery's side of the distance sensor: the topology of a construction object (BuildTopology
// without its update step) and the topology pair of two of them, evaluated untracked.
#pragma once

namespace Mekvora::Contact::Model {

// Installs the services into the distance calculators; called where the contact classes are installed.
void InstallContactDistanceServices();

}  // namespace Mekvora::Contact::Model
