// The program's side of the flow-solver co-simulation: it listens for the solver, starts the solver
// program when a command is given, accepts one connection, sends the set-up, runs exchange steps and ends
// the connection. All blocking work runs on one worker thread of the driver; the caller gets futures and
// may end the connection from its own thread at any time, which makes a blocked accept, read or write
// fail at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cosim/flowvision/MbcCodec.h"

namespace Mekvora::Cosim::FlowVision {

class Driver {
public:
    using Loads = FlowVision::Loads;
    using Kinematics = FlowVision::Kinematics;
    using RegionData = FlowVision::RegionData;
    using ExchangeResult = FlowVision::ExchangeResult;

    struct StartSettings {
        // The solver program and its argument text; empty: the user starts the solver by hand.
        std::string command;
        std::vector<std::string> regionNames;
        // The listening address (IPv4 or IPv6 text); none listens on 127.0.0.1 only.
        std::optional<std::string> address;
        // 0 lets the system choose (ListeningPort tells which).
        std::uint16_t port = 0;
        // How long the start waits for the solver to connect; none waits until ended. A solver program that
        // fails before it connects (an exit code other than 0, a signal) ends the wait at once, its code in the
        // failure's text; one that ends with code 0 may have handed over to the solver, which is waited for.
        std::optional<double> acceptLimit;
        // How long a step waits for the solver's answer, in seconds.
        double answerLimit = 3600.0;
        // How long a write may stay blocked by a solver that does not read, in seconds.
        double writeLimit = 30.0;
    };

    // Success, or the text of the failure.
    using StartOutcome = std::optional<std::string>;
    // The step's result, or the text of the failure.
    using ExchangeOutcome = std::variant<ExchangeResult, std::string>;

    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    std::future<StartOutcome> Start(const StartSettings& settings);
    // The regions must stay alive and untouched until the future is ready; each must hold Kinematics.
    std::future<ExchangeOutcome> Exchange(std::vector<RegionData>& regions, double stepLength, double modelTime);
    // End the connection with "MBC_ERROR 0 0" or "MBC_TERMINATE 0"; any thread, any time, any number of
    // times. A blocked write is not waited for: the connection is cut first.
    void SendError();
    void Terminate();

    // The port the acceptor is bound to; 0 when it is not listening.
    std::uint16_t ListeningPort() const;

    // The program name and argument text of a command: the first word (double quotes may hold blanks) is
    // the program, a path allowed; everything after the blanks that follow it is one argument.
    struct Command {
        std::string program;
        std::string argument;
    };
    static Command SplitCommand(const std::string& command);
    // The program's file: a name with '/' as given, else the first executable file of that name in the
    // folders of PATH (also with the extensions of PATHEXT when that is set); empty when there is none.
    static std::string FindProgram(const std::string& program);

    class Endpoint;
    class StatePool;

private:
    void Post(std::function<void()> task);
    void RunStart(const StartSettings& settings, std::uint64_t endsBefore);
    ExchangeOutcome RunExchange(std::vector<RegionData>& regions, double stepLength, double modelTime);
    void End(std::string_view message);
    void WorkerLoop();

    // The driver's lock: held while opening, starting the solver and writing; never during a wait for
    // the solver. Timed, so that an end waits a moment for a write in progress before it cuts it.
    mutable std::timed_mutex lock_;
    // Guards only the exchange of the two endpoint pointers (held for a copy, never across I/O), so that an
    // end can cut a connection whose write holds the driver's lock.
    mutable std::mutex endpointLock_;
    void SetEndpoint(std::shared_ptr<Endpoint>& slot, std::shared_ptr<Endpoint> value);
    std::shared_ptr<Endpoint> acceptor_;
    std::shared_ptr<Endpoint> connection_;
    // How many ends there were: a start posted before an end never opens its listener.
    std::atomic<std::uint64_t> ends_{0};
    // The solver program the last start ran (its process number), -1 when none: watched while the start
    // waits for its connection, handed to a reaper when the connection ends.
    std::atomic<int> solver_{-1};
    double writeLimit_ = 30.0;
    double answerLimit_ = 3600.0;
    // The step's scratch, kept between steps (the worker alone uses it).
    std::string out_;
    ReadBuffer in_;

    // Where the futures of the steps keep their shared state: a few blocks reused step after step, so that
    // a step allocates nothing.
    std::shared_ptr<StatePool> statePool_;
    // The step waiting for the worker; steps never overlap, so one place is enough.
    struct ExchangeRequest {
        std::vector<RegionData>* regions = nullptr;
        double stepLength = 0.0;
        double modelTime = 0.0;
        std::promise<ExchangeOutcome> promise;
    };

    std::mutex queueLock_;
    std::condition_variable queueSignal_;
    std::deque<std::function<void()>> queue_;
    std::optional<ExchangeRequest> exchange_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace Mekvora::Cosim::FlowVision
