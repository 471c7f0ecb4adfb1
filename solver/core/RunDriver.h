// RunDriver: the solver's run record owned by the object store while a model is fixed for calculation.
// This first form holds the default run settings and the atoms (groups of bodies the solver integrates
// as one); the run machinery grows on it.
#pragma once

#include <array>
#include <vector>

class dmsPassport;

struct RunDriver {
    struct Atom {
        bool inertial = false;
        std::vector<dmsPassport*> bodies;
    };

    // The default run settings, in the order the store makes them.
    std::array<double, 6> runSettings{0.01, 0.0001, 0.1, 0.01, 0.001, 0.001};
    int runOrder = 4;
    std::vector<Atom> atoms;

    // Frees the solver model before the record itself is freed.
    void Clear() { atoms.clear(); }
};
