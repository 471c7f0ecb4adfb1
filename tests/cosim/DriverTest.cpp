// The driver over a real loopback connection with the test peer: set-up bytes, steps with loads, ends
// from the caller's thread while the driver waits, refusals of a misbehaving peer (silence, a peer that
// does not read, a broken connection), the one-connection listener, and starting the peer by command.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cosim/flowvision/Driver.h"
#include "tests/cosim/peers/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using namespace Mekvora::Cosim::FlowVision;
using cosimtest::LoopbackPeer;
using mekvora::test::TempDir;

namespace {

using namespace std::chrono_literals;

// A future of the driver, waited for at most `limit`: far longer than any answer takes on a loaded machine, far
// shorter than the driver's own limits of an hour.
template <class T>
T Take(std::future<T>& future, std::chrono::seconds limit = 60s)
{
    if (future.wait_for(limit) != std::future_status::ready)
        throw std::runtime_error("the driver did not answer in time");
    return future.get();
}

// The driver's listening port once it listens, 0 when it did not within a minute.
std::uint16_t WaitForPort(const Driver& driver)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::uint16_t port = driver.ListeningPort())
            return port;
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

std::string ErrorOf(const Driver::ExchangeOutcome& outcome)
{
    const auto* text = std::get_if<std::string>(&outcome);
    return text ? *text : std::string();
}

// A driver started on port 0 with a connected peer that has read the set-up.
struct Connected {
    Driver driver;
    LoopbackPeer peer;
    std::string setup;

    explicit Connected(std::vector<std::string> names, double answerLimit = 3600.0)
    {
        Driver::StartSettings settings;
        settings.regionNames = std::move(names);
        settings.answerLimit = answerLimit;
        auto started = driver.Start(settings);
        const std::uint16_t port = WaitForPort(driver);
        if (!port || !peer.Connect(port))
            throw std::runtime_error("no connection");
        const auto outcome = Take(started);
        if (outcome)
            throw std::runtime_error(*outcome);
    }
};

Driver::Kinematics KinematicsAt(double x)
{
    Driver::Kinematics k;
    k.position = {x, 0, 0};
    k.orientation = Matrix3::identity();
    return k;
}

std::uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST(FlowDriver, SetUpThenThreeStepsWithLoads)
{
    Connected c({"A", "BC", ""});
    const std::string setup = "MBC_REGIONNAME 0 1\nAMBC_REGIONNAME 1 2\nBCMBC_REGIONNAME 2 0\nMBC_INITDONE 0\n";
    EXPECT_EQ(c.peer.Read(setup.size()), setup);

    std::vector<Driver::RegionData> regions(3);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        for (int r = 0; r < 3; ++r)
            regions[r] = KinematicsAt(10 * step + r);
        auto future = c.driver.Exchange(regions, 0.01, 0.01 * step);
        // The peer sees each region's line and array, then the closing line.
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(c.peer.ReadLine(), "MBC_VALUES 7 " + std::to_string(r) + " 136\n");
            const std::string array = c.peer.Read(136);
            double x;
            std::memcpy(&x, array.data() + 32, 8);
            EXPECT_EQ(x, 10 * step + r);
        }
        EXPECT_EQ(c.peer.ReadLine(), "MBC_CONTINUE 0.01 " + FormatReal(0.01 * step) + " 0\n");
        std::string answer;
        for (int r = 0; r < 3; ++r)
            answer += cosimtest::ValuesLine(r) + cosimtest::Loads(step, r, 1, 0, 0, -r);
        c.peer.Send(answer + "MBC_CONTINUE 0.01 0 0\n");
        const auto outcome = Take(future);
        ASSERT_TRUE(std::holds_alternative<ExchangeResult>(outcome)) << ErrorOf(outcome);
        EXPECT_EQ(std::get<ExchangeResult>(outcome), ExchangeResult::Values);
        for (int r = 0; r < 3; ++r) {
            const auto& loads = std::get<Driver::Loads>(regions[r]);
            EXPECT_EQ(loads.force.x, step);
            EXPECT_EQ(loads.force.y, r);
            EXPECT_EQ(loads.moment.z, -r);
        }
    }
    c.driver.Terminate();
    EXPECT_EQ(c.peer.ReadToEnd(), "MBC_TERMINATE 0\n");
    // A second end does nothing.
    c.driver.Terminate();
}

TEST(FlowDriver, ContinueAndTerminateAnswers)
{
    Connected c({"A"});
    c.peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
    std::vector<Driver::RegionData> regions{KinematicsAt(5)};
    auto first = c.driver.Exchange(regions, 0.5, 0);
    c.peer.Send("MBC_CONTINUE 0.5 0 0\n");
    const auto a = Take(first);
    ASSERT_TRUE(std::holds_alternative<ExchangeResult>(a)) << ErrorOf(a);
    EXPECT_EQ(std::get<ExchangeResult>(a), ExchangeResult::Continue);
    EXPECT_EQ(std::get<Driver::Kinematics>(regions[0]).position.x, 5);

    auto second = c.driver.Exchange(regions, 0.5, 0.5);
    c.peer.Send("MBC_TERMINATE 0\n");
    const auto b = Take(second);
    ASSERT_TRUE(std::holds_alternative<ExchangeResult>(b)) << ErrorOf(b);
    EXPECT_EQ(std::get<ExchangeResult>(b), ExchangeResult::Terminate);
}

TEST(FlowDriver, TerminateWhileWaitingForThePeerSendsNothing)
{
    Driver driver;
    Driver::StartSettings settings;
    settings.regionNames = {"A"};
    auto started = driver.Start(settings);
    ASSERT_NE(WaitForPort(driver), 0);
    driver.Terminate();
    const auto outcome = Take(started);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("accept", 0), 0u) << *outcome;
    EXPECT_EQ(driver.ListeningPort(), 0);
    // The driver can be started again after an end.
    auto again = driver.Start(settings);
    ASSERT_NE(WaitForPort(driver), 0);
    driver.SendError();
    EXPECT_TRUE(Take(again));
}

TEST(FlowDriver, TerminateDuringAStepReachesThePeerAndFailsTheStep)
{
    Connected c({"A"});
    c.peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
    std::vector<Driver::RegionData> regions{KinematicsAt(1)};
    auto future = c.driver.Exchange(regions, 0.1, 0);
    c.peer.ReadLine();
    c.peer.Read(136);
    c.peer.ReadLine();
    c.driver.Terminate();
    EXPECT_EQ(c.peer.ReadToEnd(), "MBC_TERMINATE 0\n");
    const std::string error = ErrorOf(Take(future));
    EXPECT_TRUE(error.rfind("read_until", 0) == 0 || error.rfind("read", 0) == 0) << error;
}

TEST(FlowDriver, SendErrorEndsWithTheErrorLine)
{
    Connected c({});
    EXPECT_EQ(c.peer.Read(15), "MBC_INITDONE 0\n");
    c.driver.SendError();
    EXPECT_EQ(c.peer.ReadToEnd(), "MBC_ERROR 0 0\n");
}

TEST(FlowDriver, BusyPortFailsAtBind)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);

    Driver driver;
    Driver::StartSettings settings;
    settings.port = ntohs(address.sin_port);
    auto started = driver.Start(settings);
    const auto outcome = Take(started);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("bind", 0), 0u) << *outcome;
    close(fd);
}

TEST(FlowDriver, ListensOnLoopbackAndTakesNoSecondConnection)
{
    Driver driver;
    Driver::StartSettings settings;
    auto started = driver.Start(settings);
    const std::uint16_t port = WaitForPort(driver);
    ASSERT_NE(port, 0);
    // The listener is bound to 127.0.0.1: no other address of the machine reaches it. Its own address
    // is what the kernel reports for the listening socket on that port.
    bool loopbackOnly = false;
    {
        std::ifstream tcp("/proc/net/tcp");
        char hexPort[8];
        std::snprintf(hexPort, sizeof hexPort, "%04X", port);
        std::string line;
        while (std::getline(tcp, line))
            if (line.find(std::string(":") + hexPort + " 00000000:0000 0A") != std::string::npos)
                loopbackOnly = line.find("0100007F:" + std::string(hexPort)) != std::string::npos;
    }
    EXPECT_TRUE(loopbackOnly);
    LoopbackPeer first;
    ASSERT_TRUE(first.Connect(port));
    ASSERT_FALSE(Take(started));
    LoopbackPeer second;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST(FlowDriver, RefusesAMisbehavingPeer)
{
    // Silence past the answer limit.
    {
        Connected c({}, 1.0);
        c.peer.Read(15);
        std::vector<Driver::RegionData> none;
        auto future = c.driver.Exchange(none, 0.1, 0);
        // The step ends by the answer limit of its settings, and says so; Take would not wait out the default.
        const std::string error = ErrorOf(Take(future));
        EXPECT_EQ(error.rfind("read_until", 0), 0u) << error;
        EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    }
    // A connection broken inside a payload.
    {
        Connected c({"A"});
        c.peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
        std::vector<Driver::RegionData> regions{KinematicsAt(0)};
        auto future = c.driver.Exchange(regions, 0.1, 0);
        c.peer.Send(cosimtest::ValuesLine(0) + cosimtest::Loads(1, 2, 3, 4, 5, 6).substr(0, 30));
        c.peer.Close();
        const std::string error = ErrorOf(Take(future));
        EXPECT_EQ(error.rfind("read:", 0), 0u) << error;
    }
    // A record that holds loads: the regions before it are sent, then the step fails.
    {
        Connected c({"A", "B"});
        c.peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_REGIONNAME 1 1\nBMBC_INITDONE 0\n").size());
        std::vector<Driver::RegionData> regions{KinematicsAt(0), Driver::Loads{}};
        auto future = c.driver.Exchange(regions, 0.1, 0);
        EXPECT_FALSE(ErrorOf(Take(future)).empty());
        EXPECT_EQ(c.peer.ReadLine(), "MBC_VALUES 7 0 136\n");
        c.driver.Terminate();
        EXPECT_EQ(c.peer.ReadToEnd().substr(136), "MBC_TERMINATE 0\n");
    }
}

TEST(FlowDriver, APeerThatDoesNotReadCannotHoldTheDriver)
{
    Driver driver;
    Driver::StartSettings settings;
    settings.writeLimit = 1.0;
    // Set-up text of several megabytes: far beyond what the socket buffers take.
    settings.regionNames.assign(200000, std::string(40, 'r'));
    auto started = driver.Start(settings);
    const std::uint16_t port = WaitForPort(driver);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(port, 4096));
    const auto outcome = Take(started);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("write", 0), 0u) << *outcome;

    // An end while a write is blocked does not wait out the write's limit (an hour, far beyond what Take waits).
    Driver blocked;
    settings.writeLimit = 3600.0;
    auto again = blocked.Start(settings);
    const std::uint16_t port2 = WaitForPort(blocked);
    LoopbackPeer idle;
    ASSERT_TRUE(idle.Connect(port2, 4096));
    // The set-up has begun to arrive: the connection is taken and the driver is writing.
    ASSERT_EQ(idle.Read(1), "M");
    std::this_thread::sleep_for(300ms);
    blocked.Terminate();
    const auto ended = Take(again);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->rfind("write", 0), 0u) << *ended;
}

TEST(FlowDriver, CommandSplitsIntoProgramAndOneArgument)
{
    struct Case {
        const char* command;
        const char* program;
        const char* argument;
    };
    const Case cases[] = {
        {"peer --batch", "peer", "--batch"},
        {"peer  a b", "peer", "a b"},
        {"/opt/fv.2/peer.bin x", "/opt/fv.2/peer.bin", "x"},
        {"\"/opt/my solver/peer\" -p \"a b\"", "/opt/my solver/peer", "-p \"a b\""},
        {" peer", "", "peer"},
        {"peer", "peer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Driver::Command split = Driver::SplitCommand(c.command);
        EXPECT_EQ(split.program, c.program);
        EXPECT_EQ(split.argument, c.argument);
    }
}

TEST(FlowDriver, StartsThePeerByItsCommand)
{
    TempDir folder;
    const std::filesystem::path bin = folder.path() / "bin";
    const std::filesystem::path dotted = folder.path() / "fv.2" / "peer.v1.exe";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dotted.parent_path());
    std::filesystem::copy_file(MBC_PEER_PROGRAM, bin / "mbc_peer");
    std::filesystem::copy_file(MBC_PEER_PROGRAM, dotted);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    struct Case {
        std::string command;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"mbc_peer --batch", {"--batch"}},
        {"mbc_peer  a b", {"a b"}},
        {dotted.string() + " x", {"x"}},
        {"mbc_peer", {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::filesystem::path argsFile = folder.path() / ("args" + std::to_string(index++));
        const std::uint16_t port = FreePort();
        setenv("MBC_PEER_ARGS", argsFile.c_str(), 1);
        setenv("MBC_PEER_PORT", std::to_string(port).c_str(), 1);
        Driver driver;
        Driver::StartSettings settings;
        settings.command = c.command;
        settings.port = port;
        settings.acceptLimit = 20.0;
        auto started = driver.Start(settings);
        const auto outcome = Take(started);
        EXPECT_FALSE(outcome) << *outcome;
        std::vector<std::string> seen;
        for (int i = 0; i < 6000 && !std::filesystem::exists(argsFile); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(argsFile);
        for (std::string line; std::getline(in, line);)
            seen.push_back(line);
        EXPECT_EQ(seen, c.arguments);
        driver.Terminate();
    }
    unsetenv("MBC_PEER_ARGS");
    unsetenv("MBC_PEER_PORT");

    // A program that is nowhere: the start says so, and the listener stays until the end.
    Driver driver;
    Driver::StartSettings settings;
    settings.command = "no_such_solver_program --batch";
    auto missing = driver.Start(settings);
    const auto outcome = Take(missing);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, "Не удалось найти исполняемый файл команды \"no_such_solver_program\"!");
    EXPECT_NE(driver.ListeningPort(), 0);
    driver.Terminate();
    EXPECT_EQ(driver.ListeningPort(), 0);
    setenv("PATH", oldPath.c_str(), 1);
}

// A solver program that fails before it connects ends the start at once, whatever the accept limit (none
// here), with the program's exit code (other than 0) or the signal that ended it.
TEST(FlowDriver, ASolverThatEndsBeforeConnectingEndsTheStartWithItsCode)
{
    TempDir folder;
    const struct {
        const char* script;
        const char* said;
    } cases[] = {
        {"#!/bin/sh\nexit 7\n", "завершилась с кодом 7, не подключившись"},
        {"#!/bin/sh\nkill -9 $$\n", "завершилась по сигналу 9, не подключившись"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::filesystem::path solver = folder.path() / ("solver" + std::to_string(index++));
        mekvora::test::writeFile(solver, c.script);
        std::filesystem::permissions(solver, std::filesystem::perms::owner_all);
        Driver driver;
        Driver::StartSettings settings;
        settings.command = solver.string();
        auto started = driver.Start(settings);
        const auto outcome = Take(started);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->rfind("Программа решателя \"" + solver.string() + "\" ", 0), 0u) << *outcome;
        EXPECT_NE(outcome->find(c.said), std::string::npos) << *outcome;
        driver.Terminate();
        EXPECT_EQ(driver.ListeningPort(), 0);
    }
}

// A solver command that is a launcher: it starts the solver in the background and ends at once with code 0. The
// start goes on waiting, and the solver, let go only once the launcher has ended and the driver has taken its exit
// status, connects and gets the set-up.
TEST(FlowDriver, ALauncherThatHandsOverAndEndsWithCodeZeroLeavesTheWaitToTheSolver)
{
    TempDir folder;
    const std::filesystem::path launcher = folder.path() / "launcher";
    const std::filesystem::path go = folder.path() / "go";
    const std::filesystem::path pidFile = folder.path() / "launcher.pid";
    // The background solver waits for the go file; it gives up when the folder is gone, and keeps none of the
    // test's outputs open.
    mekvora::test::writeFile(launcher, "#!/bin/sh\n( while [ ! -e '" + go.string() + "' ]; do [ -d '" +
                                           folder.path().string() + "' ] || exit 0; sleep 0.01; done; exec '" +
                                           MBC_PEER_PROGRAM + "' ) </dev/null >/dev/null 2>&1 &\necho $$ > '" +
                                           pidFile.string() + ".part'\nmv '" + pidFile.string() + ".part' '" +
                                           pidFile.string() + "'\nexit 0\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const std::uint16_t port = FreePort();
    unsetenv("MBC_PEER_ARGS");
    setenv("MBC_PEER_PORT", std::to_string(port).c_str(), 1);
    Driver driver;
    Driver::StartSettings settings;
    settings.command = launcher.string();
    settings.port = port;
    settings.regionNames = {"A"};
    auto started = driver.Start(settings);

    // The launcher has ended and its exit status has been taken: it is no longer a child of this process.
    pid_t pid = 0;
    for (int i = 0; i < 60000 && !pid; ++i) {
        if (std::filesystem::exists(pidFile))
            pid = std::stoi(mekvora::test::readFile(pidFile));
        else
            std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(pid, 0);
    const auto stillOurs = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return false;
        // pid (name) state ppid ...
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        return parent == static_cast<long>(getpid());
    };
    for (int i = 0; i < 60000 && stillOurs(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(stillOurs());
    mekvora::test::writeFile(go, "");

    const auto outcome = Take(started);
    EXPECT_FALSE(outcome) << *outcome;
    driver.Terminate();
    unsetenv("MBC_PEER_PORT");
}

TEST(FlowDriver, DestroyedWhileAStepWaits)
{
    auto driver = std::make_unique<Driver>();
    Driver::StartSettings settings;
    settings.regionNames = {"A"};
    auto started = driver->Start(settings);
    const std::uint16_t port = WaitForPort(*driver);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_FALSE(Take(started));
    std::vector<Driver::RegionData> regions{KinematicsAt(0)};
    auto step = driver->Exchange(regions, 0.1, 0);
    peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
    // The step has been written: the worker waits for the answer.
    EXPECT_EQ(peer.ReadLine(), "MBC_VALUES 7 0 136\n");
    // The driver goes while its worker waits for the answer: the wait is cut, the step ends with an error,
    // and its future outlives the driver.
    driver.reset();
    const std::string error = ErrorOf(Take(step));
    EXPECT_EQ(error.rfind("read", 0), 0u) << error;
}

TEST(FlowDriver, AnEndRightAfterTheStartLeavesNothingListening)
{
    // Whether the end comes before or after the worker opened the listener, the start fails at "accept"
    // and nothing stays open.
    Driver driver;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        Driver::StartSettings settings;
        auto started = driver.Start(settings);
        driver.Terminate();
        const auto outcome = Take(started);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->rfind("accept", 0), 0u) << *outcome;
        EXPECT_EQ(driver.ListeningPort(), 0);
    }
}

// Without a solver command, a bounded wait for the solver ends with the accept's time-out, and leaves the
// program's other children alone: the exit status of one that ended meanwhile is still its owner's to take.
TEST(FlowDriver, ABoundedWaitWithoutACommandTimesOutAndTakesNoOtherChild)
{
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        _exit(7);
    Driver driver;
    Driver::StartSettings settings;
    settings.acceptLimit = 0.3;
    auto started = driver.Start(settings);
    const auto outcome = Take(started);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("accept: ", 0), 0u) << *outcome;
    EXPECT_NE(outcome->find("timed out"), std::string::npos) << *outcome;
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    driver.Terminate();
}

// A co-simulation run again on the same port right after the first one ended: the first connection, which the
// program closed, lingers in the system for a while, and that must not keep the second from listening. Another
// program that listens on the port still makes the start fail at bind, whatever options it set.
TEST(FlowDriver, ARunAgainOnTheSamePortListensWhileTheEndedConnectionLingers)
{
    Driver::StartSettings settings;
    settings.port = FreePort();
    settings.regionNames = {"A"};
    Driver driver;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto started = driver.Start(settings);
        LoopbackPeer peer;
        ASSERT_TRUE(peer.Connect(settings.port));
        const auto outcome = Take(started);
        ASSERT_FALSE(outcome) << *outcome;
        EXPECT_EQ(peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size()),
                  "MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n");
        // The program ends the connection first, so its side is the one that lingers.
        driver.Terminate();
        EXPECT_EQ(peer.ReadToEnd(), "MBC_TERMINATE 0\n");
    }

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(settings.port);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    auto refused = driver.Start(settings);
    const auto outcome = Take(refused);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("bind", 0), 0u) << *outcome;
    close(fd);
    driver.Terminate();
}

// A start while a connection is still open (the conditions of a calculation solved again before it ended)
// fails at once at "open", as it does while the listener is open: it opens no second listener beside the
// connection, and the solver already connected still gets the end of its connection.
TEST(FlowDriver, AStartWhileConnectedFailsAtOpenAndListensNowhere)
{
    Driver::StartSettings settings;
    settings.port = FreePort();
    Driver driver;
    auto started = driver.Start(settings);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(settings.port));
    ASSERT_FALSE(Take(started));
    EXPECT_EQ(peer.Read(15), "MBC_INITDONE 0\n");
    auto again = driver.Start(settings);
    if (again.wait_for(60s) != std::future_status::ready) {
        driver.Terminate();
        FAIL() << "the second start waits for a second connection";
    }
    const auto outcome = again.get();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("open", 0), 0u) << *outcome;
    EXPECT_EQ(driver.ListeningPort(), 0);
    driver.SendError();
    EXPECT_EQ(peer.ReadToEnd(), "MBC_ERROR 0 0\n");
}
