// The model classes of contact, flexible bodies, roads, tires and soils, installed once at start-up in the
// order the program needs them (contact templates before the pairs that use them, roads before the tires).
#pragma once

void InstallContactTireAndSoilClasses();
