// Keeping the values and entered texts of the scalars an analysis varies, to put them back afterwards.
#pragma once

#include <string>
#include <vector>

class dmsPassport;

struct ScalarSnapshot {
    std::vector<double> values;      // SI
    std::vector<std::string> texts;  // the entered text of each scalar's number
};

// The current values and texts of the scalars, in order; a scalar that is not defined by a number
// gives 0 and an empty text.
ScalarSnapshot SaveScalarValues(const std::vector<dmsPassport*>& scalars);
// Puts the values back and prepares the model for them, without announcing the project as modified,
// then gives each number its entered text again. False when the model could not be prepared.
bool RestoreScalarValues(const std::vector<dmsPassport*>& scalars, const ScalarSnapshot& snapshot);
