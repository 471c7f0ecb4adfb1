// Co-simulation costs: one exchange step of the flow-solver driver over a loopback connection with a
// peer that answers at once (microseconds and heap allocations per step, all threads counted), and one
// derivative evaluation of the test model library (dx = -x + K·u) through its wrapper and through a
// generated-model sensor, against the same law written in model text and compiled in.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/AppPaths.h"
#include "base/Unit.h"
#include "cosim/flowvision/Driver.h"
#include "cosim/libraries/GeneratedLibraries.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsDictionary.h"
#include "bench/BenchAllocations.h"
#include "bench/BenchModels.h"

namespace {

using namespace Mekvora::Cosim::FlowVision;

// The peer: reads each step's bytes into a fixed buffer and answers with prepared loads; nothing is
// allocated in its loop.
void Peer(std::uint16_t port, std::size_t regions, std::atomic<bool>& stop)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return;
    }
    std::string answer;
    for (std::size_t r = 0; r < regions; ++r) {
        answer += "MBC_VALUES 8 " + std::to_string(r) + " 88\n";
        std::string array(88, '\0');
        array[0] = 1;
        const std::uint32_t three = 3;
        std::memcpy(&array[1], &three, 4);
        const std::uint16_t types[3] = {1, 4, 5};
        std::size_t at = 8;
        for (std::uint16_t type : types) {
            std::memcpy(&array[at], &type, 2);
            at += 8 + (type == 1 ? 8 : 24);
        }
        answer += array;
    }
    answer += "MBC_CONTINUE 0.01 0 0\n";
    const std::string continueLine = "MBC_CONTINUE ";
    char buffer[65536];
    std::string window;
    window.reserve(1 << 20);
    while (!stop.load()) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        // A step ends with the program's closing line: "MBC_CONTINUE ... 0\n" after the arrays.
        window.append(buffer, static_cast<std::size_t>(n));
        const std::size_t at = window.rfind(continueLine);
        if (at != std::string::npos && window.find('\n', at) != std::string::npos) {
            window.clear();
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }
    close(fd);
}

void BM_CosimLoopbackExchangeStep(benchmark::State& state)
{
    const auto regionCount = static_cast<std::size_t>(state.range(0));
    Driver driver;
    Driver::StartSettings settings;
    settings.regionNames.assign(regionCount, "body");
    auto started = driver.Start(settings);
    std::uint16_t port = 0;
    while (!(port = driver.ListeningPort()))
        std::this_thread::yield();
    std::atomic<bool> stop{false};
    // The set-up bytes are read and ignored by the peer's first recv calls.
    std::thread peer(Peer, port, regionCount, std::ref(stop));
    if (started.get()) {
        state.SkipWithError("no connection");
        stop = true;
        peer.join();
        return;
    }
    Driver::Kinematics kinematics;
    kinematics.orientation = Matrix3::identity();
    std::vector<Driver::RegionData> regions(regionCount);
    // A first step warms the buffers up.
    for (auto& r : regions)
        r = kinematics;
    driver.Exchange(regions, 0.01, 0).get();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        for (auto& r : regions)
            r = kinematics;
        const std::uint64_t before = ContactBenchHeapAllocations();
        auto outcome = driver.Exchange(regions, 0.01, 0).get();
        allocations += ContactBenchHeapAllocations() - before;
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["allocations/step"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    stop = true;
    driver.Terminate();
    peer.join();
}
BENCHMARK(BM_CosimLoopbackExchangeStep)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

std::string TestLibrary() { return (std::filesystem::path(programFolder()) / "sml_model.so").string(); }

void BM_CosimLibraryDerivative(benchmark::State& state)
{
    SimulinkDll dll;
    int code = 0;
    if (!dll.Load(TestLibrary(), code)) {
        state.SkipWithError("sml_model.so is not beside the program (build the cosim tests)");
        return;
    }
    DoubleArray x(1), u(1), dx(1);
    x[0] = 0.25;
    u[0] = 1.5;
    for (auto _ : state) {
        dll.Derivatives(0.0, x, u, dx);
        benchmark::DoNotOptimize(dx[0]);
        x[0] += 1e-12;
    }
}
BENCHMARK(BM_CosimLibraryDerivative)->Unit(benchmark::kNanosecond);

// The library through a generated-model sensor of a fixed model: each read in a new calculation state
// advances the sensor's state by one Runge-Kutta step of 0.01 s (four derivatives and the outputs).
void BM_CosimSensorDerivative(benchmark::State& state)
{
    static const bool prepared = [] {
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        RegisterValueClasses();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
        return true;
    }();
    (void)prepared;
    InstallGeneratedLibraryWrappers();
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* root = new assembly2();
    store->SetRoot(root);
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->available = 0x7F;
    const std::string text = "scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 2;\n"
                             "sensor_array g = simulink(\"" +
                             TestLibrary() + "\", \"u [ ]\", \"y [ ]\", \"K=gain [ ];\", 0.01 [s]);\n";
    try {
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (...) {
        state.SkipWithError("the model did not read");
        return;
    }
    auto* y = dynamic_cast<dmsSensor*>(root->FindChild("g.y"));
    if (!y || !store->FixModel()) {
        state.SkipWithError("no sensor, or the model did not fix (is sml_model.so beside the program?)");
        return;
    }
    double t = 0.0;
    for (auto _ : state) {
        t += 0.01;
        currentModelTime = t;
        dmsObjectStore::MarkLevelChanged(1);
        double value = 0.0;
        y->CurrentValue(value);
        benchmark::DoNotOptimize(value);
    }
    state.counters["derivatives"] = benchmark::Counter(4.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    store->ReleaseModel();
    currentModelTime = 0.0;
    SetSimInstanceFactory(nullptr);
}
BENCHMARK(BM_CosimSensorDerivative)->Unit(benchmark::kMicrosecond);

// The same law written in model text: a sensor of the expression K·u - x over two outside sensors, read once in
// each new calculation state (the expression and both inputs evaluated again).
void BM_CosimModelTextDerivative(benchmark::State& state)
{
    mekvora::bench::PrepareModelFamilies();
    const std::string text = "scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 2;\n"
                             "scalar state = 0.25;\nsensor x = outside(state);\nsensor dx = gain * u - x;\n";
    std::unique_ptr<dmsObjectStore> store;
    try {
        store = mekvora::bench::ReadModelText(text);
    } catch (...) {
        state.SkipWithError("the model did not read");
        return;
    }
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->available = 0x7F;
    assembly* root = store->Root();
    auto* dx = dynamic_cast<dmsSensor*>(root->FindChild("dx"));
    if (!dx || !store->FixModel()) {
        state.SkipWithError("no sensor, or the model did not fix");
        return;
    }
    // 2 · 1.5 − 0.25.
    double first = 0.0;
    if (!dx->CurrentValue(first) || std::fabs(first - 2.75) > 1e-12) {
        state.SkipWithError("the law in model text does not give 2.75");
        return;
    }
    double t = 0.0;
    for (auto _ : state) {
        t += 0.01;
        currentModelTime = t;
        dmsObjectStore::MarkLevelChanged(1);
        double value = 0.0;
        dx->CurrentValue(value);
        benchmark::DoNotOptimize(value);
    }
    store->ReleaseModel();
    currentModelTime = 0.0;
}
BENCHMARK(BM_CosimModelTextDerivative)->Unit(benchmark::kNanosecond);

// The same law compiled into the program, as the floor of the library's cost.
void BM_CosimCompiledDerivative(benchmark::State& state)
{
    double x = 0.25, u = 1.5, K = 2.0, dx = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        dx = -x + K * u;
        benchmark::DoNotOptimize(dx);
        x += 1e-12;
    }
}
BENCHMARK(BM_CosimCompiledDerivative)->Unit(benchmark::kNanosecond);

}  // namespace
