// What the object core installs into its neighbours at start-up, before the first store is made.
#pragma once

// Gives the dictionary its view of model objects (codes, targets, casts, names, raw parameter slots,
// object-list elements, flag values) and the native dialogs their typed-value parser.
void InstallObjectCoreHooks();
