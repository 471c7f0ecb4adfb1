// Hooke-Jeeves optimisation: the pattern search finds values of the varied scalars that minimise (or
// maximise) one sensor after a study command has run, and writes its iterations into a result table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/multirun/dmsVectorCommand.h"

// "optimizeHookeJeeves".
class dmsComOptimizeHookeJeeves : public dmsVectorCommand {
public:
    static constexpr std::int32_t kKindCode = 312;

    dmsComOptimizeHookeJeeves();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // True whatever the outcome of the search (the outcome is reported and kept in success).
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();

    Mekvora::NLSolver::ObjectiveData MakeObjectiveData();
    Mekvora::NLSolver::CallbackData MakeCallbackData();
    Mekvora::NLSolver::CallbackStopFunction MakeCallbackStopFunction();
    void Prepare();
    void WriteResults();

    double tolerance = 0;
    std::uint64_t iterationLimit = 0;
    int maximise = 0;
    std::vector<dmsPassport*> objective;  // the one sensor
    std::string sensorName, sensorUnit;
    // Iteration record beside the points: optimiser values, sensor values, step and constraint measures.
    std::vector<double> values, sensorValues, stepMeasures, constraintMeasures;

private:
    dmsCommand* StudyCommand() const;
};
