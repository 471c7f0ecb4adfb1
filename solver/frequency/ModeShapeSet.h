// ModeShapeSet: the atoms and the shape records of a frequency result, for showing a mode or a
// response at a chosen phase and scale; the run driver measures its sensors through the same step.
#pragma once

#include <cstddef>
#include <vector>

#include "solver/frequency/FrequencyModel.h"

class Atom;

// Puts every atom into shape i (from 1) of the records (mode-major, one record per atom) at phase φ
// and scale s, on top of its current pose: translation and rotation s·Re((Re + i·Im)·e^{iφ}) in the
// atom's axes, the modal coordinates likewise. False, with nothing moved, when there is no shape i.
bool ApplyModeShape(const std::vector<Atom*>& atoms, const std::vector<ModeShapeRecord>& real,
                    const std::vector<ModeShapeRecord>& imaginary, std::size_t i, double phase, double scale);

class ModeShapeSet {
public:
    // Shape i (from 1) at phase φ and scale s on the atoms' current poses; the calculation state
    // learns of the new positions. False when there is no shape i.
    bool ApplyShape(std::size_t i, double phase, double scale);

    std::vector<Atom*> atoms;
    std::vector<ModeShapeRecord> realShapes, imaginaryShapes;
};
