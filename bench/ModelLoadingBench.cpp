// Reading generated model texts of 10k, 100k and 1M statements into an empty root, the way a project's
// model file is read: named scalars with units, expressions over the objects read before, a model of
// points, bodies and joints on such scalars, many values the expression reader refuses softly (read as
// classes after), and one long sum. Run with --benchmark_filter=ModelLoading; compare the
// CPU column between sizes. Reported: the time of the read, the time of clearing the store afterwards, the heap the
// model holds once read (per statement) and the process's peak resident size, at the end of the read and
// over the whole run (the clearing included). On a shared machine the wall time follows
// the load: read_cpu_s (the process's CPU time of the read) and stmts_per_cpu_s are the figures to compare between
// sizes and between runs. The peak resident size is the process's own: run one size per process
// (--benchmark_filter=ModelLoadingStatements/100000/) to read the peak of that size alone. Two more: links that
// share one ground, axis and tensor (the users of those grow with the model), and the program itself reading
// 1M mixed statements in its batch form (its whole process's CPU time and peak resident size).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "bench/BenchModels.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Statements of three kinds in turn: a named scalar with a unit, an expression over two scalars read
// before it, and a string; every object has a name of its own.
std::string StatementsText(int statements)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(statements) * 32);
    for (int i = 0; i < statements; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0: text += "scalar a" + n + " = " + n + ".5 [ m ];\n"; break;
        case 1:
            text +=
                "scalar b" + n + " = a" + std::to_string(i - 1) + " * 2 + a" + std::to_string(i / 2 / 3 * 3) + ";\n";
            break;
        default: text += "string s" + n + " = \"text " + n + "\";\n"; break;
        }
    }
    return text;
}

// A model of real objects, five statements a link: a scalar with a unit, an expression over it and a
// scalar read long before, a point on the two, a body, and a spherical joint of the body to the one
// before it (the first to a body of its own) at the point.
std::string MixedText(int statements)
{
    std::string text = "body B = body();\n";
    text.reserve(static_cast<std::size_t>(statements) * 40);
    for (int i = 0; i < statements; ++i) {
        const int link = i / 5;
        const std::string n = std::to_string(link);
        switch (i % 5) {
        case 0: text += "scalar a" + n + " = " + n + ".5 [ m ];\n"; break;
        case 1: text += "scalar b" + n + " = a" + n + " * 2 + a" + std::to_string(link / 2) + ";\n"; break;
        case 2: text += "point p" + n + " = point(a" + n + ", b" + n + ", 0 [m]);\n"; break;
        case 3: text += "body B" + n + " = body();\n"; break;
        default:
            text += "joint J" + n + " = spherical(" + (link == 0 ? std::string("B") : "B" + std::to_string(link - 1)) +
                    ", B" + n + ", p" + n + ");\n";
            break;
        }
    }
    return text;
}

// Lists and sums over them, two statements a pair: each sum starts with a class name, which the
// expression reader refuses softly before the value is read as a class (the reading of many such
// statements from a text in memory stays linear). Each sum has a list of its own: the users of one
// shared list would grow with the model.
std::string SoftRefusalText(int statements)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(statements) * 36);
    for (int i = 0; i < statements / 2; ++i) {
        const std::string n = std::to_string(i);
        text += "list L" + n + " = list( 1, 2, 3 );\nscalar s" + n + " = sumList( L" + n + ", 1, 2 );\n";
    }
    return text;
}

// Links that share what a model of many alike parts shares: one ground body, one axis vector and one inertia
// tensor, each used by every link (so their lists of users grow with the model), seven statements a link: a
// scalar, a point on it, a mass node at the point, a mass on the shared tensor, a body, its points, and a
// hinge to the ground about the shared axis.
std::string SharedUsersText(int links)
{
    std::string text = "body base = body();\nvector axis = vector(0, 1, 0);\n"
                       "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n";
    text.reserve(static_cast<std::size_t>(links) * 260);
    for (int i = 0; i < links; ++i) {
        const std::string n = std::to_string(i);
        text += "scalar x" + n + " = " + n + ".5 [m];\n";
        text += "point c" + n + " = point(x" + n + ", 0 [m], 0 [m]);\n";
        text += "node n" + n + " = node(c" + n + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        text += "MIP m" + n + " = massNode(n" + n + ", 1 [kg], inertia);\n";
        text += "body B" + n + " = body();\n";
        text += "body B" + n + " < (c" + n + ", n" + n + ", m" + n + ");\n";
        text += "joint J" + n + " = rotational(base, B" + n + ", c" + n + ", axis);\n";
    }
    return text;
}

// A few scalars and one sum of many terms over them.
std::string SumText(int terms)
{
    std::string text = "scalar x0 = 1, x1 = 2, x2 = 3;\nscalar total = x0";
    text.reserve(static_cast<std::size_t>(terms) * 6);
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? " + x1" : " + x2";
    text += ";\n";
    return text;
}

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The text is handed to the reader as a file's bytes are (the last iteration takes it over: one copy of
// the text lives while it is read).
void ReadText(benchmark::State& state, std::string text, int statements)
{
    mekvora::bench::PrepareModelFamilies();
    double clearSeconds = 0;
    double heldBytes = 0;
    double readCpuSeconds = 0;
    double readPeakMegabytes = 0;
    benchmark::IterationCount done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        auto source = std::make_unique<saSFile>(++done == state.max_iterations ? std::move(text) : text);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        const double cpuStart = mekvora::bench::ProcessCpuSeconds();

        try {
            dmsTF reader;
            reader.ReadModel(*source, root);
        } catch (const dmsErrorTF& e) {
            state.SkipWithError(("the generated model was refused, code " + std::to_string(e.code) + " at line " +
                                 std::to_string(e.line))
                                    .c_str());
            return;
        }

        readCpuSeconds = mekvora::bench::ProcessCpuSeconds() - cpuStart;
        state.PauseTiming();
        heldBytes = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
        readPeakMegabytes = PeakResidentMegabytes();
        // The text goes with the read, as a file's bytes do.
        source.reset();
        truncateMessages(0);
        const auto start = std::chrono::steady_clock::now();
        store.reset();
        clearSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["statements"] = statements;
    state.counters["clear_s"] = clearSeconds;
    state.counters["read_cpu_s"] = readCpuSeconds;
    state.counters["stmts_per_cpu_s"] = readCpuSeconds > 0 ? statements / readCpuSeconds : 0;
    state.counters["held_B_per_stmt"] = heldBytes / statements;
    state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
    state.counters["read_peak_RSS_MB"] = readPeakMegabytes;
    state.SetItemsProcessed(state.iterations() * statements);
}

void BM_ModelLoadingStatements(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, StatementsText(statements), statements);
}

void BM_ModelLoadingMixed(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, MixedText(statements), statements);
}

void BM_ModelLoadingSoftRefusals(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, SoftRefusalText(statements), statements);
}

void BM_ModelLoadingSharedUsers(benchmark::State& state)
{
    const int links = static_cast<int>(state.range(0));
    ReadText(state, SharedUsersText(links), links * 7 + 3);
    state.counters["links"] = links;
}

// The program itself (build/bin/MekvoraSuite beside this benchmark, or $MEKVORA_PROGRAM) reading a model file
// of the mixed statements in its batch form ("^model.mlr[hide]", no command: read, then close), as a user's
// model file is read: the CPU time and the peak resident size of the whole process, the start and the exit
// included.
void BM_ModelLoadingProgramBatch(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    std::error_code ec;
    const char* given = std::getenv("MEKVORA_PROGRAM");
    const std::filesystem::path program =
        given ? std::filesystem::path(given)
              : std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "MekvoraSuite";
    if (!std::filesystem::exists(program, ec)) {
        state.SkipWithError(("no program at " + program.string()).c_str());
        return;
    }
    char pattern[] = "/tmp/mekvora-load-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        std::ofstream out(folder / "model.mlr", std::ios::binary);
        out << MixedText(statements);
    }
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    int exitCode = -1;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(126);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("APPDATA", folder.c_str(), 1);
            ::setenv("TMPDIR", folder.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(program.c_str(), program.c_str(), "^model.mlr[hide]", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    std::filesystem::remove_all(folder, ec);
    if (exitCode != 0)
        state.SkipWithError(("the program ended with " + std::to_string(exitCode)).c_str());
    state.counters["statements"] = statements;
    state.counters["process_cpu_s"] = cpuSeconds;
    state.counters["process_peak_RSS_MB"] = peakMegabytes;
}

void BM_ModelLoadingLongSum(benchmark::State& state)
{
    const int terms = static_cast<int>(state.range(0));
    ReadText(state, SumText(terms), terms);
}

BENCHMARK(BM_ModelLoadingStatements)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ModelLoadingMixed)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ModelLoadingSoftRefusals)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// The shared objects' users grow with the model: the reading stays linear in the links (28,571 and 114,284
// links are 200k and 800k statements).
BENCHMARK(BM_ModelLoadingSharedUsers)
    ->Arg(28571)
    ->Arg(114284)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ModelLoadingProgramBatch)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The value of a sum is evaluated by recursion over its terms (one level per term), so the sum stays
// within what the default stack holds: about 30,000 terms overflow it.
BENCHMARK(BM_ModelLoadingLongSum)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
