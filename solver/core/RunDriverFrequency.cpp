// The run driver's frequency analyses: the normal modes and the harmonic (vibration) response of the
// mechanism linearised about its current state, and the shapes put onto the atoms for measuring.
#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/core/CKernel.h"
#include "solver/core/RunDriver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"
#include "solver/frequency/FrequencyModel.h"
#include "solver/frequency/ModeShapeSet.h"

namespace {

// New positions, then new velocities in the calculation state.
void MarkNewState()
{
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    if (marks.newVelocityState)
        marks.newVelocityState();
}

}  // namespace

bool RunDriver::PrepareFrequencyModel()
{
    if (!model) {
        logError(2, 97);
        return false;
    }
    if (!model->PrepareFrequency(*this))
        return false;
    NumericalForceJacobianForAll() = settings.flagNumCalcForceJac_ALL;
    frequencyModel = std::make_unique<FrequencyModel>(settings);
    frequencyModel->atoms = atoms;
    frequencyModel->groundAtom = groundAtom.get();
    frequencyModel->parts = parts;
    frequencyModel->kernel = kernel.get();
    frequencyModel->SetEquationObjects(equationObjects);
    return frequencyModel->PrepareAtoms();
}

void RunDriver::ReleaseFrequencyModel()
{
    frequencyModel.reset();
    Release();
}

bool RunDriver::RebuildFrequencyModel()
{
    if (frequencyModel)
        ReleaseFrequencyModel();
    return PrepareFrequencyModel();
}

void RunDriver::ClearFrequencyResults()
{
    circularFrequencies.clear();
    frequencies.clear();
    naturalFrequencies.clear();
    dampingRatios.clear();
    realShapes.clear();
    imaginaryShapes.clear();
}

bool RunDriver::RunNormalModes(bool damped)
{
    logError(2, 108);
    if (frequencyModel || kernel)
        ReleaseFrequencyModel();
    if (!PrepareFrequencyModel()) {
        ReleaseFrequencyModel();
        return false;
    }
    FrequencyModel& m = *frequencyModel;
    bool r = damped ? m.NaturalModesDamped() : m.NaturalModesUndamped();
    if (r)
        r = m.ExtractResults(circularFrequencies, frequencies, naturalFrequencies, dampingRatios, realShapes,
                             imaginaryShapes);
    else
        logError(2, 140);
    ReleaseFrequencyModel();
    return r;
}

bool RunDriver::RunFrequencyAnalysis(bool damped, const std::vector<double>& frequenciesHz, const SensorProbe& sensors,
                                     std::vector<std::vector<double>>& results)
{
    circularFrequencies.clear();
    for (double f : frequenciesHz)
        circularFrequencies.push_back(2 * std::numbers::pi * f);
    logError(2, 110);
    if (frequencyModel || kernel)
        ReleaseFrequencyModel();
    if (!PrepareFrequencyModel()) {
        ReleaseFrequencyModel();
        return false;
    }
    FrequencyModel& m = *frequencyModel;
    const std::vector<double> omegas = circularFrequencies;
    bool r = damped ? m.ForcedResponseDamped(omegas) : m.ForcedResponseUndamped(omegas);
    if (r) {
        m.ExtractResults(circularFrequencies, frequencies, naturalFrequencies, dampingRatios, realShapes,
                         imaginaryShapes);
        // Every shape is put onto the pose of the linearisation (never onto the previous shape), at
        // phases 0 and π/2: the amplitude of a sensor is the length of its complex response, its value
        // change at phase 0 and at phase π/2 from the value at rest.
        SystemStateLayout snapshot(atoms, {});
        snapshot.stateChanged = &MarkNewState;
        snapshot.Capture();
        std::vector<double> rest, inPhase, quadrature;
        r = !sensors || sensors(rest);
        for (std::size_t i = 1; i <= frequenciesHz.size() && r; ++i) {
            r = ApplyShapeAndMeasure(i, 0, 1, sensors, inPhase);
            snapshot.Restore();
            r = r && ApplyShapeAndMeasure(i, std::numbers::pi / 2, 1, sensors, quadrature);
            snapshot.Restore();
            if (!r || inPhase.size() != rest.size() || quadrature.size() != rest.size()) {
                r = false;
                break;
            }
            std::vector<double> amplitudes(rest.size());
            for (std::size_t k = 0; k < rest.size(); ++k)
                amplitudes[k] = std::hypot(inPhase[k] - rest[k], quadrature[k] - rest[k]);
            results.push_back(std::move(amplitudes));
        }
        snapshot.Restore();
        if (model)
            model->UpdateAttachmentPoints(*this);
    }
    ReleaseFrequencyModel();
    return r;
}

bool RunDriver::ApplyShapeAndMeasure(std::size_t i, double phase, double scale, const SensorProbe& sensors,
                                     std::vector<double>& values)
{
    values.clear();
    if (!ApplyModeShape(atoms, realShapes, imaginaryShapes, i, phase, scale)) {
        logUtf8Message("E: Для частоты возбуждения с номером @1 форма отклика не получена");
        addMessageArg(std::to_string(i));
        return false;
    }
    if (model)
        model->UpdateAttachmentPoints(*this);
    return sensors ? sensors(values) : true;
}
