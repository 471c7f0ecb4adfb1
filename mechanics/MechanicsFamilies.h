// Start-up wiring of the mechanics families: their descriptors join the dictionary and their
// creators make the objects of their type codes. A class not built in yet is known by its keyword
// and refused when the text asks for it.
#pragma once

// Before BuildDictionary.
void InstallMechanicsFamilies();
