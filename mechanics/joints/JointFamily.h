// Start-up wiring of the joint classes: the joint creator's constructors and the model lists' hooks
// that tell rigid joints from constraint joints.
#pragma once

// After the joint vocabulary is registered.
void InstallJointClasses();
