// The maker of the commands that run a model many times, and the installer of the elements they use
// (their descriptors are in the command vocabulary).
#pragma once

class dmsPassport;

// The makers of the design variables, constraints and identification elements the commands use.
void InstallMultiRunFamilies();
// The command of a method code of this group; null for any other.
dmsPassport* CreateMultiRunCommand(int methodCode);
