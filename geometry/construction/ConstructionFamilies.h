// The start-up wiring of the construction families: each family registers its descriptors and its
// object makers, and installs the hooks through which model code reaches construction objects. The
// program and the test fixtures call this once, before the dictionary is built.
#pragma once

void InstallConstructionFamilies();
// The points and vectors the geometry built-ins of expressions read (called by the above).
void InstallExpressionGeometry();
