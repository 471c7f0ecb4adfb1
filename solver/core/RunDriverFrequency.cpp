// The run driver's frequency analyses: the normal modes and the harmonic (vibration) response of the
// mechanism linearised about its current state, and the shapes put onto the atoms for measuring.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/RunDriver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"
#include "solver/frequency/FrequencyModel.h"
#include "solver/frequency/ModeShapeSet.h"

namespace {

// The largest rotation, and the largest translation over the model's size, of a response put onto the
// model for measuring its sensors.
constexpr double kResponseSmallness = 1e-4;

// The diagonal of the box around the atoms' origins and their parts' origins (the ground's included);
// 1 for a model without extent.
double ModelSize(const std::vector<Atom*>& atoms, const Atom* ground)
{
    bool any = false;
    Vector3 low, high;
    auto take = [&](const Vector3& p) {
        if (!any) {
            low = high = p;
            any = true;
            return;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    };
    auto takeAtom = [&](const Atom& atom) {
        take(atom.position);
        for (const Part* part : atom.parts)
            if (part)
                take(part->globalFrame().origin);
    };
    for (const Atom* atom : atoms)
        if (atom)
            takeAtom(*atom);
    if (ground)
        takeAtom(*ground);
    const double size = any ? length(high - low) : 0.0;
    return size > 0 && std::isfinite(size) ? size : 1.0;
}

// No response shape for the excitation numbered i (from 1).
void LogNoResponse(std::size_t i)
{
    logUtf8Message("E: Для частоты возбуждения с номером @1 форма отклика не получена");
    addMessageArg(std::to_string(i));
}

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
        // Every response is put onto the state of the linearisation (never onto the previous one) at a
        // small scale s, forwards and backwards, at phases 0 and π/2: a sensor's linear response in
        // phase and in quadrature is its central difference (value(+s) − value(−s)) / 2s, its
        // amplitude the length of the two. Linear sensors read the full response to rounding; the
        // others read their linearisation instead of the value of a model thrown far from its state.
        SystemStateLayout snapshot(atoms, {});
        snapshot.stateChanged = &MarkNewState;
        snapshot.Capture();
        const double size = ModelSize(atoms, groundAtom.get());
        std::vector<double> plus, minus;
        for (std::size_t i = 1; i <= frequenciesHz.size() && r; ++i) {
            const double s = SmallResponseScale(atoms, realShapes, imaginaryShapes, i, size, kResponseSmallness);
            if (!(s > 0)) {
                LogNoResponse(i);
                r = false;
                break;
            }
            std::vector<double> parts[2];
            for (int q = 0; q < 2 && r; ++q) {
                const double phase = q * std::numbers::pi / 2;
                snapshot.Restore();
                r = ApplyShapeAndMeasure(i, phase, s, sensors, plus);
                snapshot.Restore();
                r = r && ApplyShapeAndMeasure(i, phase, -s, sensors, minus);
                if (!r || plus.size() != minus.size()) {
                    r = false;
                    break;
                }
                parts[q].resize(plus.size());
                for (std::size_t k = 0; k < plus.size(); ++k)
                    parts[q][k] = (plus[k] - minus[k]) / (2 * s);
            }
            if (!r || parts[0].size() != parts[1].size()) {
                r = false;
                break;
            }
            std::vector<double> amplitudes(parts[0].size());
            for (std::size_t k = 0; k < amplitudes.size(); ++k)
                amplitudes[k] = std::hypot(parts[0][k], parts[1][k]);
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
    // The response moves the atoms from their current state, positions and velocities alike.
    SystemStateLayout current(atoms, {});
    current.Capture();
    const double omega = i >= 1 && i <= circularFrequencies.size() ? circularFrequencies[i - 1] : 0.0;
    if (!ApplyResponseState(atoms, current, realShapes, imaginaryShapes, i, phase, scale, omega)) {
        LogNoResponse(i);
        return false;
    }
    if (model)
        model->UpdateAttachmentPoints(*this);
    return sensors ? sensors(values) : true;
}
