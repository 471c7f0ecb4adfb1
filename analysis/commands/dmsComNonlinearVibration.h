// "vibrationResponseNL": the vibration analysis of a nonlinear mechanism by time integration. For every
// frequency of a list the command makes an abstract function of the model the harmonic sin(2πf·x1 + x2),
// integrates the motion over a whole number of periods with a dynamics command of its own, takes the
// one-sided spectra of the recorded input and output sensors and keeps, per output, the amplitude ratio to
// the input and the phase difference at the excitation frequency.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/core/Semantic.h"

class dmsAbstractFunction;
class dmsComDynamics;
class dmsComDynamicsProgramm;
class dmsFunctionProgramm;
class dmsBaseVariable;

class dmsComNonlinearVibration : public dmsCommand, public Mekvora::Semantic<dmsComNonlinearVibration> {
public:
    static constexpr int kMethodCode = 5559;
    static constexpr std::int32_t kKindCode = 322;

    dmsComNonlinearVibration();
    ~dmsComNonlinearVibration() override;

    bool Verify() override;
    bool Update() override { return Verify(); }
    // True when every frequency was analysed.
    bool Execute() override;
    bool CanBeNested() const override { return false; }

    bool HasResults() const;

    // The frequency of the run in progress (Hz); 0 outside a run.
    double CurrentFrequency() const { return *frequency_; }
    void SetCurrentFrequency(double f) { *frequency_ = f; }

    const std::vector<double>& Frequencies() const { return frequencies_; }
    std::uint64_t TotalCycles() const { return totalCycles_; }
    std::uint64_t StartCycles() const { return startCycles_; }
    dmsFunctionProgramm* ExcitationProvider() const { return provider_; }

    // Per output, one value per analysed frequency.
    const std::vector<std::vector<double>>& AmplitudeRatios() const { return amplitudeRatios_; }
    const std::vector<std::vector<double>>& PhaseDifferences() const { return phaseDifferences_; }
    const std::vector<std::string>& OutputNames() const { return outputNames_; }
    const std::string& InputName() const { return inputName_; }
    // The unit texts of the amplitude ratios: each output's unit over the input's.
    const std::vector<std::string>& AmplitudeUnitTexts() const { return amplitudeUnits_; }
    // The recorded runs, one per analysed frequency: the frequency, the frame times, the input's values
    // and the outputs' values at them, with the unit texts of the input and the outputs.
    const std::vector<double>& RunFrequencies() const { return runFrequencies_; }
    const std::vector<std::vector<double>>& FrameTimes() const { return frameTimes_; }
    const std::vector<std::vector<double>>& InputHistories() const { return inputHistories_; }
    const std::vector<std::vector<std::vector<double>>>& OutputHistories() const { return outputHistories_; }
    const std::string& InputUnitText() const { return inputUnit_; }
    const std::vector<std::string>& OutputUnitTexts() const { return outputUnits_; }

    // The viewers (object commands 1057-1060): the amplitude, phase and amplitude-phase characteristics
    // and the sensor graphs of one run.
    virtual bool ShowAmplitudeResponse();
    virtual bool ShowPhaseResponse();
    virtual bool ShowAmplitudePhaseResponse();
    virtual bool ShowSensorGraphs();

    // Analyses the records of the run at frequency f (step 5.6 to 5.9): cuts the window after the start
    // cycles, takes the spectra and appends the ratio and phase difference of every output. False, with
    // its message, when the excitation line cannot be found or the input has no amplitude on it.
    bool AnalyseRecords(double f, const std::vector<double>& times, const std::vector<double>& input,
                        const std::vector<std::vector<double>>& outputs);

protected:
    // The records of the run just made: the frame times and the input's and outputs' values at them. The
    // base reads them from the active project's results history; false when there is none.
    virtual bool CollectRecords(std::vector<double>& times, std::vector<double>& input,
                                std::vector<std::vector<double>>& outputs);

private:
    void PrepareRun();
    // Ends a fixed model's calculation and prepares a new one; false when the preparation fails.
    static bool RestartCalculation();
    void ClearResults();

    dmsAbstractFunction* excitation_ = nullptr;
    dmsBaseVariable* input_ = nullptr;
    std::vector<dmsBaseVariable*> outputs_;
    std::vector<double> frequencies_;
    std::uint64_t totalCycles_ = 0;
    std::uint64_t startCycles_ = 0;
    dmsComDynamics* settings_ = nullptr;
    dmsFunctionProgramm* provider_ = nullptr;
    std::unique_ptr<dmsComDynamicsProgramm> dynamics_;
    // Shared with the provider's callbacks.
    std::shared_ptr<double> frequency_ = std::make_shared<double>(0.0);

    std::string inputName_, inputUnit_;
    std::vector<std::string> outputNames_, outputUnits_, amplitudeUnits_;
    std::vector<double> runFrequencies_;
    std::vector<std::vector<double>> inputHistories_;
    std::vector<std::vector<std::vector<double>>> outputHistories_;
    std::vector<std::vector<double>> frameTimes_;
    std::vector<std::vector<double>> spectrumAxes_;
    std::vector<std::vector<std::vector<double>>> outputAmplitudes_, outputPhases_;
    std::vector<std::vector<double>> amplitudeRatios_, phaseDifferences_;
    bool analysed_ = false;
    // The history's frame count before the run in progress.
    std::uint64_t recordMark_ = 0;
};
