// RunDriver: the run machinery of one fixed model, owned by the object store while the model is fixed.
// It holds the run settings and the prepared solver model: the atoms (groups of bodies integrated as
// one), the ground atom, the parts of all bodies in atoms and the equation objects. The solver sees
// only this prepared data and the Part/VDCBase interfaces, never the model objects themselves.
#pragma once

#include <memory>
#include <vector>

#include "solver/core/DynamicsRunParameters.h"

class Atom;
class AtomRigid;
class Part;
class VDCBase;

struct RunDriver {
    RunDriver();
    ~RunDriver();
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // Takes a rigid atom made by the preparation: the ground atom is kept apart, any other is listed
    // with its index set to its position in the list.
    AtomRigid& AdoptRigidAtom(std::unique_ptr<AtomRigid> atom);
    // Frees the solver model before the record itself is freed.
    void Clear();

    bool prepared = true;
    // Copied from the dynamics command before every run.
    DynamicsRunParameters runSettings;
    // The atoms of the current solver model in run order: flexible atoms (owned by their bodies)
    // first, then the rigid atoms made by the preparation.
    std::vector<Atom*> atoms;
    std::vector<Part*> parts;
    std::unique_ptr<AtomRigid> groundAtom;
    std::vector<VDCBase*> equationObjects;

private:
    std::vector<std::unique_ptr<AtomRigid>> rigidAtoms_;
};
