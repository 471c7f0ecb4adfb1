// What the model layers install into one another at start-up, before the first store is made. The
// object core only declares the seam: the wiring is defined above it (model/StartupWiring.cpp), where
// the reader may be named.
#pragma once

// Gives the dictionary its view of model objects (codes, targets, casts, names, raw parameter slots,
// object-list elements, flag values), the native dialogs their typed-value parser, and the object core
// its model-file reader and model text parser.
void InstallObjectCoreHooks();
