// The kernel and the frequency model of one moving atom on the ground, as the small frequency tests build them.
#pragma once

#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "solver/core/CKernel.h"
#include "solver/frequency/FrequencyModel.h"

namespace frequency_test {

// Binds the atom and its part, the ground, gravity and the equation objects into a kernel and a frequency model
// over them; the model is left empty when the kernel cannot start or the model cannot take the atoms.
inline void BuildOneAtomModel(const CalcSettings& settings, Atom& atom, AtomRigid& groundAtom, Part& body,
                              const GravityField& gravity, const std::vector<VDCBase*>& objects,
                              std::unique_ptr<CKernel>& kernel, std::unique_ptr<FrequencyModel>& model)
{
    kernel = std::make_unique<CKernel>(settings);
    kernel->SetAtoms({&atom}, &groundAtom);
    kernel->SetParts({&body});
    kernel->SetGravity(&gravity);
    kernel->SetEquations(objects);
    if (!kernel->Init())
        return;
    model = std::make_unique<FrequencyModel>(settings);
    model->atoms = {&atom};
    model->groundAtom = &groundAtom;
    model->kernel = kernel.get();
    model->SetEquationObjects(objects);
    if (!model->PrepareAtoms())
        model.reset();
}

}  // namespace frequency_test
