#include "analysis/multirun/MultiRunVocabulary.h"

#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "model/vocabulary/dmsCodes.h"

dmsPassport* CreateMultiRunCommand(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::IDENTIFICATION: return NewIdentificationCommand();
    case dmsMethod::PARAMETRIC_SWEEP: return new dmsComParametricSweep();
    default: return nullptr;
    }
}

void InstallMultiRunFamilies()
{
    InstallOptimisationElements();
    InstallIdentificationElements();
}
