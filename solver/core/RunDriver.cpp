#include "solver/core/RunDriver.h"

#include "solver/atoms/AtomRigid.h"

RunDriver::RunDriver() = default;

RunDriver::~RunDriver() { Clear(); }

AtomRigid& RunDriver::AdoptRigidAtom(std::unique_ptr<AtomRigid> atom)
{
    AtomRigid& adopted = *atom;
    if (atom->ground) {
        groundAtom = std::move(atom);
        return adopted;
    }
    adopted.atomIndex = static_cast<std::int32_t>(atoms.size());
    atoms.push_back(&adopted);
    rigidAtoms_.push_back(std::move(atom));
    return adopted;
}

void RunDriver::Clear()
{
    equationObjects.clear();
    atoms.clear();
    parts.clear();
    rigidAtoms_.clear();
    groundAtom.reset();
}
