// The maker of the command sequence, the condition change and the position trace (their descriptors
// are in the command vocabulary).
#pragma once

class dmsPassport;

// The command of one of those method codes; null for any other.
dmsPassport* CreateConditionCommand(int methodCode);
