#include "analysis/multirun/MultiRunVocabulary.h"

#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "model/vocabulary/dmsCodes.h"

dmsPassport* CreateMultiRunCommand(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::PARAMETRIC_SWEEP: return new dmsComParametricSweep();
    case dmsMethod::MONTE_CARLO: return new dmsComMonteCarlo();
    case dmsMethod::SENSITIVITY: return new dmsComSensitivity();
    case dmsMethod::SENSITIVITY_HC: return new dmsComSensitivityHC();
    default: return nullptr;
    }
}

void InstallMultiRunFamilies()
{
    InstallOptimisationElements();
    InstallIdentificationElements();
}
