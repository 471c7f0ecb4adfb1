// The maker of the frequency-analysis commands: "normalModes", "vibrationResponse" and
// "vibrationResponseNL" (their descriptors are in the command vocabulary).
#pragma once

class dmsPassport;

// The command of one of those method codes; null for any other.
dmsPassport* CreateFrequencyCommand(int methodCode);
