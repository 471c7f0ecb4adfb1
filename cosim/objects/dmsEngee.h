// The co-simulation object of a model running in an outside tool reached through its model library
// ("engee"): at fixed steps of model time it hands the values of chosen sensors to the library and shows
// the model's outputs as sensors of its own. The library is loaded at the first fixation, only from the
// model's or the program's folder; the connection and each exchange run as background tasks that own
// their data, and the library is never let go while one runs.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Unit.h"
#include "cosim/objects/dmsCosimulation.h"

namespace boost::dll {
class shared_library;
}

class dmsSensor;
class dmsReformProgramm;
class dmsEventProgramm;

class dmsEngee : public dmsCosimulation, public Mekvora::Semantic<dmsEngee> {
public:
    dmsEngee();
    ~dmsEngee() override;

    bool Update() override { return Verify(); }
    // Opens the object's set-up dialog without blocking (the interface's, through its opener).
    bool Edit() override;
    // The paths, the input and output pairs, the output sensors and the auxiliary objects; nothing is
    // loaded here.
    bool Verify() override;
    // Loads the library if needed, asks it for its sizes and interval, checks the lists against them,
    // sets the exchange timing and connects.
    bool Fixation() override;
    void ReleaseFixation() override { Disconnect(0); }

    bool LoadModelLibrary();
    bool QueryModel();
    bool Connect();
    void Disconnect(int mode);
    bool exchange_call_function();

    bool LibraryLoaded() const { return library_ != nullptr; }

    std::string dllPath;
    std::string configPath;
    std::int64_t inputCount = 0;
    std::int64_t outputCount = 0;
    std::vector<double> inputValues;
    std::vector<double> outputValues;
    double exchangeInterval = -1.0;
    bool outputsValid = false;
    std::vector<std::pair<dmsSensor*, std::string>> inputPairs;
    std::vector<std::pair<std::string, std::string>> outputPairs;
    std::vector<dmsSensor*> outputSensors;
    dmsReformProgramm* exchangeReform = nullptr;
    dmsEventProgramm* exchangeEvent = nullptr;

    struct EntryPoints;

private:
    // Waits for a running exchange task; its result is dropped.
    void FinishTask();
    void FreeLibrary();

    std::unique_ptr<boost::dll::shared_library> library_;
    std::unique_ptr<EntryPoints> entries_;
    std::vector<Unit> inputUnits_;
    std::vector<Unit> outputUnits_;
    bool verified_ = false;
    // The running exchange: its outputs, or the code of its failure.
    std::future<std::variant<std::vector<double>, int>> task_;
};
