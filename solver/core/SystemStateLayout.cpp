/*
 * Records pose, velocity and buffer state in vectors that run parallel to the atom and buffer
 * lists, so a record belongs to its atom or buffer by index alone. Capture overwrites the single
 * snapshot held, and Restore only reads it, so one capture can serve several restores. The atoms
 * and buffers are reached through raw pointers and must outlive their use here.
 */
#include "solver/core/SystemStateLayout.h"

#include <algorithm>

#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/equations/InternalVariable.h"

using Mekvora::InternalVariable::InternalVariableBuffer;
using Mekvora::InternalVariable::InternalVariableObject;

SystemStateLayout::SystemStateLayout(const std::vector<Atom*>& atoms,
                                     const std::vector<InternalVariableObject*>& objects)
    : atoms_(atoms)
{
    // The cast yields null for a null entry or an object that is no buffer, so both are skipped.
    for (InternalVariableObject* object : objects)
        if (auto* buffer = dynamic_cast<InternalVariableBuffer*>(object))
            buffers_.push_back(buffer);
    bufferStates_.resize(buffers_.size());
}

void SystemStateLayout::Capture()
{
    poses_.clear();
    velocities_.clear();
    poses_.reserve(atoms_.size());
    velocities_.reserve(atoms_.size());
    for (const Atom* atom : atoms_) {
        const int n = atom->ModeCount();
        DoubleArray modes(n), rates(n);
        if (atom->kind == Atom::Flexible && n > 0) {
            const auto& flex = static_cast<const AtomFlex&>(*atom);
            std::copy_n(flex.q.data(), n, modes.data());
            std::copy_n(flex.qDot.data(), n, rates.data());
        }
        // Every atom gets a record, whatever its kind, because Restore pairs them by index.
        poses_.push_back({atom->Frame(), std::move(modes)});
        velocities_.push_back({atom->velocity, atom->angularVelocity, std::move(rates)});
    }
    const std::size_t count = std::min(buffers_.size(), bufferStates_.size());
    for (std::size_t i = 0; i < count; ++i)
        buffers_[i]->GetState(bufferStates_[i]);
}

void SystemStateLayout::Restore()
{
    // Before the first Capture the record lists are empty, so the minimum is 0 and no atom is
    // touched.
    const std::size_t count = std::min({atoms_.size(), poses_.size(), velocities_.size()});
    for (std::size_t i = 0; i < count; ++i) {
        Atom* atom = atoms_[i];
        const PoseRecord& pose = poses_[i];
        const VelocityRecord& v = velocities_[i];
        if (atom->kind == Atom::Rigid) {
            atom->SetFrame(pose.frame);
            atom->SetVelocities(v.velocity, v.angularVelocity);
        } else if (atom->kind == Atom::Flexible) {
            // A record shorter than the atom's modes (it was frozen or thawed since) keeps its modes.
            const bool modal = pose.modes.count() == atom->ModeCount() && pose.modes.count() > 0;
            atom->SetFrameAndModes(pose.frame, modal ? pose.modes.data() : nullptr);
            // Capture sizes modes and rates with the same count, so the one test covers both.
            atom->SetVelocitiesAndModes(v.velocity, v.angularVelocity, modal ? v.modeRates.data() : nullptr);
        }
    }
    RestoreBuffers();
    // Comes last, so that the callback sees atoms and buffers already restored.
    if (stateChanged)
        stateChanged();
}

void SystemStateLayout::RestoreBuffers()
{
    const std::size_t buffers = std::min(buffers_.size(), bufferStates_.size());
    for (std::size_t i = 0; i < buffers; ++i)
        buffers_[i]->SetState(bufferStates_[i]);
}

// Leaves stateChanged set: a later Restore changes no atom or buffer but still calls it.
void SystemStateLayout::Clear()
{
    bufferStates_.clear();
    buffers_.clear();
    velocities_.clear();
    poses_.clear();
    atoms_.clear();
}
