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
// Applies the values (SI) with notification and prepares the model, as ApplyVariedValues does; a number entered
// with a unit then shows its new value in that unit ("0.98 [kN/m]"), not in the system's. The entered texts are
// the numbers' own, or those kept before a run whose trial values emptied them. False when the model could not be
// prepared.
bool ApplyVariedValuesInEnteredUnits(const std::vector<dmsPassport*>& scalars, const std::vector<double>& values,
                                     const std::vector<std::string>* enteredTexts = nullptr);
// The unit a scalar's number was entered in ("[kN/m]"), when it has one of the scalar's dimension; else empty.
std::string EnteredUnitOfSameDimension(dmsPassport* scalar);
