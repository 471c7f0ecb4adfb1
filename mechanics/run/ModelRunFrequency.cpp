// The model side of the frequency analyses: the solver model of a dynamic run with the joints and the
// motions in constraint form, as the linearisation needs them.
#include <algorithm>

#include "mechanics/run/ModelRun.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

bool ModelRun::PrepareFrequency(RunDriver& driver)
{
    if (!Prepare(driver))
        return false;
    const dmsModelLists& lists = store_.modelLists;
    auto listed = [](const auto& list, const dmsPassport* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    for (VDCBase* object : driver.equationObjects) {
        const auto* passport = dynamic_cast<const dmsPassport*>(object);
        if (passport && (listed(lists.jointConstraints, passport) || listed(lists.motions, passport)))
            object->UseConstraintForm();
    }
    driver.kernel = std::make_unique<CKernel>(driver.settings);
    CKernel& kernel = *driver.kernel;
    kernel.SetAtoms(driver.atoms, driver.groundAtom.get());
    kernel.SetParts(driver.parts);
    kernel.SetGravity(dynamic_cast<const GravityField*>(store_.modelLists.gravity));
    kernel.SetEquations(driver.equationObjects);
    const bool ready = kernel.Init();
    RefreshSolverState(driver);
    return ready;
}
