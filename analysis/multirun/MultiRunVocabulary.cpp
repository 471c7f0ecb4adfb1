/*
 * Maps method codes to new command objects and installs the element makers those commands rely on.
 * The two functions are independent: the installer registers elements only, while commands are
 * made on request by the switch.
 */
#include "analysis/multirun/MultiRunVocabulary.h"

#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "model/vocabulary/dmsCodes.h"

dmsPassport* CreateMultiRunCommand(int methodCode)
{
    // Each call makes a fresh object and nothing here keeps a pointer to it, so the caller takes
    // charge of it. A code outside the group gives null, which the caller must test for.
    switch (methodCode) {
    case dmsMethod::IDENTIFICATION: return NewIdentificationCommand();
    case dmsMethod::PARAMETRIC_SWEEP: return new dmsComParametricSweep();
    case dmsMethod::BOUNDARY_PROBLEM: return new dmsComBoundaryProblem();
    case dmsMethod::OPT_HOOKEJEEVES: return new dmsComOptimizeHookeJeeves();
    case dmsMethod::OPT_COMPLEX: return new dmsComOptimizeComplex();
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
