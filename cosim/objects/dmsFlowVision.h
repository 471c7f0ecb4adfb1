// The flow-solver co-simulation object ("flowVision"): the bodies of its "forceOutRigid" elements are
// the exchange regions. When the initial conditions are solved it waits for the solver's connection; at
// every exchange step of model time it sends each region's position and orientation in the exchange
// frame and hands the received force and moment, turned into global axes, to the force elements.
#pragma once

#include <string>
#include <vector>

#include "base/Vector3.h"
#include "cosim/flowvision/Driver.h"
#include "cosim/objects/dmsCosimulation.h"

class dmsForceElement;
class dmsReformProgramm;
class dmsConditionBeforeProgramm;
class dmsEventProgramm;

class dmsFlowVision : public dmsCosimulation, public Mekvora::Semantic<dmsFlowVision> {
public:
    dmsFlowVision();
    ~dmsFlowVision() override;

    bool Update() override { return Verify(); }
    // Opens the object's set-up dialog without blocking (the interface's, through its opener).
    bool Edit() override;
    // (48,3) warns of an empty command; (48,1), (48,2), (26,132), (26,133) refuse; a missing node or
    // step scalar refuses too. The first success makes the four auxiliary objects.
    bool Verify() override;
    // Exchanges at model times 0, step, 2·step, ...
    bool Fixation() override;
    // Ends the connection with "MBC_TERMINATE 0".
    void ReleaseFixation() override;
    bool SetActive(bool active) override;

    // The reforms' two actions.
    bool WaitForConnection();
    bool ExchangeStep();

    // The names of the regions in region order.
    std::vector<std::string> RegionNames() const;
    std::size_t RegionCount() const;

    // The address to listen on; empty listens on 127.0.0.1. How long the run waits for the solver to connect
    // (when no box lets the user cancel) and for its answers are the calculation settings
    // "FlowVisionCosim_acceptLimit" and "FlowVisionCosim_answerLimit".
    std::string listenAddress;

    std::string solverCommand;
    CoordinateFrame exchangeFrame;
    std::vector<dmsForceElement*> forceElements;
    double stepLength = 0.0;
    dmsReformProgramm* waitReform = nullptr;
    dmsConditionBeforeProgramm* beforeCondition = nullptr;
    dmsReformProgramm* exchangeReform = nullptr;
    dmsEventProgramm* exchangeEvent = nullptr;
    Mekvora::Cosim::FlowVision::Driver driver;
    std::vector<Mekvora::Cosim::FlowVision::RegionData> regions;
};
