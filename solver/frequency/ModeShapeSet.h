// ModeShapeSet: the atoms and the shape records of a frequency result, for showing a mode or a
// response at a chosen phase and scale; the run driver measures its sensors through the same step.
#pragma once

#include <cstddef>
#include <vector>

#include "solver/core/SystemStateLayout.h"
#include "solver/frequency/FrequencyModel.h"

class Atom;

// Puts every atom into shape i (from 1) of the records (mode-major, one record per atom) at phase φ
// and scale s, on top of its current pose: translation and rotation s·Re((Re + i·Im)·e^{iφ}) in the
// atom's axes, the modal coordinates likewise. False, with nothing moved, when there is no shape i.
bool ApplyModeShape(const std::vector<Atom*>& atoms, const std::vector<ModeShapeRecord>& real,
                    const std::vector<ModeShapeRecord>& imaginary, std::size_t i, double phase, double scale);

// The harmonic response i (from 1) of circular frequency ω, x(t) = Re(X·e^{iωt}), at phase φ = ωt and
// scale s, put on top of the rest state the layout captured (its poses and velocities, atoms in the
// layout's order): translation and rotation s·Re(X·e^{iφ}) in the atom's rest axes, the velocities
// s·ω·Re(i·X·e^{iφ}) = s·ω·(−sin φ·Re − cos φ·Im) in the same axes added to the rest velocities, the
// modal coordinates and rates likewise added to the rest ones. The calculation state learns of new
// positions, then of new velocities. False, with nothing moved, when there is no response i or the
// layout does not hold every atom.
bool ApplyResponseState(const std::vector<Atom*>& atoms, const SystemStateLayout& rest,
                        const std::vector<ModeShapeRecord>& real, const std::vector<ModeShapeRecord>& imaginary,
                        std::size_t i, double phase, double scale, double omega);

// The scale at which response i stays small on a model of the given size: its largest rotation (rad)
// and its largest translation divided by the size, over all atoms and interface nodes and both
// parts of the response, at most `smallness`. 1 for a response that moves nothing; 0 when a record
// is not finite or there is no response i.
double SmallResponseScale(const std::vector<Atom*>& atoms, const std::vector<ModeShapeRecord>& real,
                          const std::vector<ModeShapeRecord>& imaginary, std::size_t i, double modelSize,
                          double smallness);

class ModeShapeSet {
public:
    // Shape i (from 1) at phase φ and scale s on the atoms' current poses; the calculation state
    // learns of the new positions. False when there is no shape i.
    bool ApplyShape(std::size_t i, double phase, double scale);

    std::vector<Atom*> atoms;
    std::vector<ModeShapeRecord> realShapes, imaginaryShapes;
};
